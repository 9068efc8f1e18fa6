#include "canvas/sketcher.h"

#include "model/itemtypes.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_qgraphicsscene.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QtMath>

namespace {

// Radius of a circle or polygon at its first click: the length of (0.1, 0.1).
qreal startRadius()
{
    return Sketcher::StartOffset * M_SQRT2;
}

QPointF startCorner(const QPointF &click)
{
    return click + QPointF(Sketcher::StartOffset, Sketcher::StartOffset);
}

// A straight two-point path.
QPainterPath linePathOf(const QPointF &from, const QPointF &to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void moveLineEnd(MV_GraphicsLineItem *item, const QPointF &to)
{
    item->endPoint = to;
    item->line.setP2(to);
    if (item->linePath.elementCount() > 0)
        item->linePath.setElementPositionAt(item->linePath.elementCount() - 1, to.x(), to.y());
    item->setPath(item->linePath);
}

} // namespace

Sketcher::Sketcher(QObject *parent)
    : SketchTool(parent), scene(qobject_cast<MV_QGraphicsScene *>(parent))
{
}

void Sketcher::setMode(int newMode)
{
    if (newMode != mode)
        forgetShape();
    mode = newMode;
}

void Sketcher::forgetShape()
{
    pressPoints.clear();
    currentLine = nullptr;
    currentCircle = nullptr;
    currentRect = nullptr;
    currentPolygon = nullptr;
    m_shapeMode = SketchSelect;
}

void Sketcher::followMode()
{
    const bool drawing = !pressPoints.isEmpty() || currentLine || currentCircle || currentRect
                         || currentPolygon;
    if (drawing && mode != m_shapeMode) {
        forgetShape();
        return;
    }
    // An undo can take the shape being drawn out of the document; it is not drawn on.
    auto outOfScene = [this](QGraphicsItem *item) { return item && item->scene() != scene; };
    if (outOfScene(currentLine) || outOfScene(currentCircle) || outOfScene(currentRect)
        || outOfScene(currentPolygon))
        forgetShape();
}

void Sketcher::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "Sketcher::mousePressEvent" << mode << event->scenePos();
    followMode();
    if (event->button() == Qt::LeftButton)
        pressPoints.append(event->scenePos());
    else
        pressPoints.clear();
    switch (mode) {
    case SketchLine:
        buildLine();
        break;
    case SketchEllipse:
        buildCircle();
        break;
    case SketchRectangle:
        buildRectangle();
        break;
    case SketchPolygon:
        buildPolygon();
        break;
    default:
        return;
    }
    // A click of a drawing tool draws and selects nothing else: the view starts no selection
    // band from it.
    if (event->button() == Qt::LeftButton)
        event->accept();
}

void Sketcher::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    followMode();
    if (pressPoints.isEmpty())
        return;
    const QPointF p = event->scenePos();
    switch (mode) {
    case SketchLine:
        if (currentLine)
            moveLineEnd(currentLine, p);
        break;
    case SketchEllipse:
        if (currentCircle) {
            const qreal r = QLineF(currentCircle->center, p).length();
            currentCircle->xRadius = r;
            currentCircle->yRadius = r;
            currentCircle->setPath(currentCircle->buildPath());
        }
        break;
    case SketchRectangle:
        if (currentRect) {
            // Width and height turn negative left of or above the first click; the path is
            // built from the normalised rectangle.
            currentRect->rect.setWidth(p.x() - currentRect->rect.x());
            currentRect->rect.setHeight(p.y() - currentRect->rect.y());
            currentRect->setPath(currentRect->buildPath());
        }
        break;
    case SketchPolygon:
        if (currentPolygon) {
            currentPolygon->radius = QLineF(currentPolygon->center, p).length();
            currentPolygon->setPath(currentPolygon->buildPath());
        }
        break;
    default:
        break;
    }
}

void Sketcher::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "Sketcher::mouseReleaseEvent" << mode << event->scenePos();
    if (event->button() != Qt::LeftButton)
        return;
    releasePoints.append(event->scenePos());
    if (mode == SketchLine)
        applyReleasePoints();
}

void Sketcher::applyReleasePoints()
{
    if (!currentLine) {
        releasePoints.clear();
        return;
    }
    if (releasePoints.size() == 1) {
        currentLine->line.setP1(releasePoints.first());
    } else if (releasePoints.size() == 2) {
        currentLine->line.setP2(releasePoints.last());
        releasePoints.clear();
    }
}

template <typename Item, typename Build>
bool Sketcher::clickStep(QPointer<Item> &current, const QString &name, int shapeKind, Build build)
{
    if (!scene)
        return false;
    if (pressPoints.isEmpty()) {
        // Another button: cancel the shape being drawn; a finished one is never touched.
        if (!current)
            return false;
        Item *cancelled = current;
        forgetShape();
        scene->deleteItem(cancelled);
        return true;
    }
    if (pressPoints.size() == 1) {
        // What was selected is let go while a shape is drawn; the finished shape is selected.
        scene->clearSelection();
        auto *item = new Item();
        item->name = name;
        item->shapeKind = shapeKind;
        build(item, pressPoints.first());
        item->update();
        item->setPlotMode(PlotOutline);
        item->update();
        item->createTreeItem();
        current = item;
        m_shapeMode = mode;
        scene->addPlotObject(item);
        return false;
    }
    if (pressPoints.size() == 2) {
        Item *finished = current;
        forgetShape();
        // The shape took its size after its Add step: saved in between, the file holds it as
        // it was then.
        if (finished && finished->scene() == scene && scene->undoStack->isClean())
            scene->markChanged();
        // The finished shape becomes the selection, so the panels show it as drawn.
        if (finished && finished->scene() == scene)
            scene->selectItems({finished});
        emit sketchAdded();
    }
    return false;
}

void Sketcher::buildLine()
{
    // A second click on the first one keeps the line's 0.1 mm start extent rather than
    // shrinking it to nothing.
    if (pressPoints.size() == 2 && currentLine && pressPoints.last() != pressPoints.first())
        moveLineEnd(currentLine, pressPoints.last());
    // Cancelling a line leaves the line tool on.
    clickStep(currentLine, QStringLiteral("Line"), MV_DrawingItem::LineShape,
              [](MV_GraphicsLineItem *item, const QPointF &c) {
                  item->endPoint = startCorner(c);
                  item->line = QLineF(c, item->endPoint);
                  item->linePath = linePathOf(c, item->endPoint);
                  item->setPath(item->linePath);
              });
}

void Sketcher::buildCircle()
{
    const bool cancelled = clickStep(currentCircle, QStringLiteral("Circle"), MV_DrawingItem::CircleShape,
                                     [](MV_GraphicsCircleItem *item, const QPointF &c) {
                                         item->center = c;
                                         item->xRadius = item->yRadius = startRadius();
                                         item->setPath(item->buildPath());
                                     });
    if (cancelled)
        emit sketchAdded();
}

void Sketcher::buildRectangle()
{
    const bool cancelled = clickStep(currentRect, QStringLiteral("Rectangle"), MV_DrawingItem::RectangleShape,
                                     [](MV_GraphicsRectItem *item, const QPointF &c) {
                                         item->rect = QRectF(c, startCorner(c));
                                         item->xRadius = item->yRadius = 0;
                                         item->setPath(item->buildPath());
                                     });
    if (cancelled)
        emit sketchAdded();
}

void Sketcher::buildPolygon()
{
    const bool cancelled = clickStep(currentPolygon, QStringLiteral("Polygon"), MV_DrawingItem::PolygonShape,
                                     [](MV_GraphicsPolygonItem *item, const QPointF &c) {
                                         item->center = c;
                                         item->radius = startRadius();
                                         item->sideCount = 6;
                                         item->setPath(item->buildPath());
                                     });
    if (cancelled)
        emit sketchAdded();
}
