// Test entry points of the motion planner: they plan a motion over a shape and draw it as
// lines coloured by speed. No action, button or signal invokes them; they are reached by
// name through the controller's meta-object.
#include "controller/centralwindowcontroller.h"

#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/motioncolours.h"
#include "geometry/pathflattening.h"
#include "job/polygonordering.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/plotproperties.h"
#include "planner/motionpolygon.h"
#include "planner/plannerlog.h"
#include "planner/velocitysmoother.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <cmath>

using trajectoryPlanner::Line2D;
using trajectoryPlanner::MotionSplinePath;
using trajectoryPlanner::Point2D;
using trajectoryPlanner::VelocityPoint;

namespace {

QPen motionPen(const QColor &colour, int width)
{
    QPen pen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width in device pixels, so the lines look equally thick at every
    // zoom.
    pen.setCosmetic(true);
    return pen;
}

// The built-in arc: 16 points every 9 degrees on a circle of radius 10, closed by the chord.
QPolygonF builtInArc()
{
    QPolygonF arc;
    for (int k = 0; k <= 15; ++k)
        arc << QPointF(10 * std::cos(k * 2 * M_PI / 40), 10 * std::sin(k * 2 * M_PI / 40));
    // The last computed point lies at 135 degrees, about (-7.07, 7.07). Repeating the first point
    // (10, 0) makes 17 points and draws the chord back.
    arc << arc.first();
    return arc;
}

void drawMotionStates(QGraphicsScene *scene, const SampleStore<MotionState> &states, double limit)
{
    // Testing j + 1 keeps the unsigned size from wrapping, so a store of no state or one state
    // draws nothing.
    for (size_t j = 0; j + 1 < states.size(); ++j) {
        const MotionState &a = states[j], &b = states[j + 1];
        scene->addLine(QLineF(a.Px, a.Py, b.Px, b.Py),
                       motionPen(motionSpeedColour(std::hypot(b.Vx, b.Vy), limit), 2));
    }
}

// The limit must be above 0: testJerkCode passes 20 for the arc and refuses other limits of 0 or
// less.
void planAndDraw(QGraphicsScene *scene, const QPolygonF &polygon, double limit, int outlineWidth)
{
    const MotionPolygon plan(polygon, limit, 0.8, 5000, 500000);
    // The grey outline goes in first, so the speed lines added after it are painted on top.
    scene->addPolygon(polygon, motionPen(Qt::gray, outlineWidth), Qt::NoBrush);
    drawMotionStates(scene, plan.motionStates, limit);
}

// Gathers what filteredVelocityPoints takes. Both tolerances are fixed here, so testMotion and
// calculateAndVisualizeMotion plan with the same ones.
MotionSplinePath splinePath(const std::vector<Point2D> &points, double vMax, double aMax, double jMax)
{
    MotionSplinePath path;
    path.points = points;
    path.vMax = vMax;
    path.aMax = aMax;
    path.jMax = jMax;
    path.cornerTolerance = 0.08;
    path.contourTolerance = 0.05;
    return path;
}

} // namespace

// The hue falls as the speed rises. At rest it is 355, at half the limit 227 and at the limit 100.
// The limit must not be 0, as the speed is divided by it.
QColor motionSpeedColour(double speed, double limit)
{
    // QColor takes hues from 0 to 359 only. Without the clamp a speed of 1.5 times the limit would
    // give -27.
    const int hue = std::clamp(int(255 - speed / limit * 255 + 100), 0, 359);
    return QColor::fromHsv(hue, 255, 255, 255);
}

void CentralWindowController::testJerkCode()
{
    if (!currentScene)
        return;
    if (currentScene->selectionList.isEmpty()) {
        planAndDraw(currentScene, builtInArc(), 20, 1);
        return;
    }
    // Only the first selected item is planned, and the cast gives null when it is not a plot
    // object.
    auto *object = dynamic_cast<MV_PlotObject *>(currentScene->selectionList.first());
    if (!object)
        return;
    // An object without plot properties gets a limit of 0 and so ends at the check below.
    const double limit = object->plotProperties ? object->plotProperties->outline.CuttingSpeed : 0;
    // The path is mapped to the scene before it is cut into polygons, so the drawn lines fall on
    // the object with its move, turn and scale applied.
    const QList<QPolygonF> polygons = orderPolygonsByChain(getPolygonsFromPath(object->sceneTransform().map(object->path())));
    qDebug() << "CentralWindowController::testJerkCode" << polygons.size();
    if (limit <= 0) {
        // Every planner limit divides by the speed limit.
        qDebug() << "CentralWindowController::testJerkCode: no motion planned for the speed limit" << limit;
        return;
    }
    // At width 3 the outline shows on both sides of the speed lines, which are 2 wide.
    for (const QPolygonF &polygon : polygons)
        planAndDraw(currentScene, polygon, limit, 3);
}

void CentralWindowController::testMotion(QPolygonF poly)
{
    std::vector<Point2D> points;
    for (const QPointF &p : qAsConst(poly)) {
        // Coordinates are cut, not rounded, to three decimals: 1.23456 becomes 1.234 and -1.2346
        // becomes -1.234.
        const double x = std::trunc(p.x() * 1000) / 1000, y = std::trunc(p.y() * 1000) / 1000;
        points.emplace_back(x, y);
        qDebug().noquote() << QStringLiteral("Point2D(%1,%2),").arg(x, 0, 'f', 8).arg(y, 0, 'f', 8);
    }
    if (points.size() < 2) {
        qDebug() << "CentralWindowController::testMotion: a motion needs two points, got" << points.size();
        return;
    }
    // Points on a straight stretch are dropped.
    if (points.size() != 2) {
        // The index stays put after a removal, so the same start point is tested against the next
        // neighbour. For A, B, C, D in line, B goes, then C, and A, D remain.
        for (size_t i = 0; i + 2 < points.size();) {
            const double a1 = Line2D(points[i], points[i + 1]).angle;
            const double a2 = Line2D(points[i + 1], points[i + 2]).angle;
            qDebug().noquote() << QStringLiteral(" OO Line Angles(%1,%2),").arg(a1, 0, 'f', 8).arg(a2, 0, 'f', 8);
            if (std::abs(a1 - a2) < 0.001)
                points.erase(points.begin() + long(i) + 1);
            else
                ++i;
        }
    }
    // The speed limit of 30 given here is the same 30 that scales the colours below.
    const std::vector<VelocityPoint> motion = filteredVelocityPoints(splinePath(points, 30, 3000, 50000));
    MV_QGraphicsView *view = centralWindow && centralWindow->pathPlanningWidget
                                 ? centralWindow->pathPlanningWidget->previewGroupBox->previewView
                                 : nullptr;
    if (!view)
        return;
    for (size_t k = 1; k < motion.size(); ++k) {
        const float speed = float(motion[k].velocity.norm);
        // This gives 255 at rest, 127 at speed 15 and 0 at 30. A speed of 33 gives -25, which is
        // out of range, so the line keeps the red set below.
        const int f = int(255 - speed / 30 * 255);
        QColor colour(255, 25, 25);
        if (f >= 0 && f <= 255)
            colour = QColor::fromHsv(f + 100, 255, 100, 255);
        else
            qDebug() << "MV_G01_Segment::" << speed << 30 << f;
        const Point2D &a = motion[k - 1].position, &b = motion[k].position;
        // Both lists grow together, so a line and its colour share one index.
        view->overlayLines.append(QLineF(a.x, a.y, b.x, b.y));
        view->overlayLineColors.append(colour);
    }
}

void CentralWindowController::calculateAndVisualizeMotion(QPainterPath combinedPath, double maxSpeed,
                                                          double maxAcceleration, double maxJerk)
{
    qDebug() << "Start calculateAndVisualizeMotion";
    std::vector<Point2D> points;
    for (int i = 0; i < combinedPath.elementCount(); ++i) {
        const QPainterPath::Element e = combinedPath.elementAt(i);
        // Only moves and line ends are taken. Curve elements are passed over, and separate
        // subpaths run on as one list of points.
        if (e.isMoveTo() || e.isLineTo())
            points.emplace_back(e.x, e.y);
    }
    qDebug() << "Extracted points:" << points.size();
    const MotionSplinePath path = splinePath(points, maxSpeed, maxAcceleration, maxJerk);
    qDebug() << "MotionSplinePath created";
    double totalTime = 0;
    for (size_t i = 1; i < path.samples.size(); ++i)
        totalTime += std::max(0.0, path.samples[i].partTime - path.samples[i - 1].partTime);
    qDebug() << "Total motion time calculated:" << totalTime;
    // This check has to come before the planner and the colours, since motionSpeedColour divides
    // by maxSpeed.
    if (points.empty() || maxSpeed <= 0) {
        qDebug() << "calculateAndVisualizeMotion: nothing to plan (points, speed limit)" << points.size() << maxSpeed;
        return;
    }
    const std::vector<VelocityPoint> motion = filteredVelocityPoints(path);
    qDebug() << "Smoothed velocity points:" << motion.size();
    // showCurrentPreview makes this scene on its first call, so it is null until then.
    if (!previewScene) {
        qDebug() << "calculateAndVisualizeMotion: no tool-path preview to draw in";
        return;
    }
    // Each line takes the speed at its start, while drawMotionStates uses the speed at the end.
    // The lines stay until hideCurrentPreview clears the scene.
    for (size_t j = 0; j + 1 < motion.size(); ++j) {
        const Point2D &a = motion[j].position, &b = motion[j + 1].position;
        previewScene->addLine(QLineF(a.x, a.y, b.x, b.y),
                              motionPen(motionSpeedColour(motion[j].velocity.norm, maxSpeed), 2));
    }
    qDebug() << "Motion visualization complete";
}
