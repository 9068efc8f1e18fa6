// Drawing tools: two clicks per shape with a rubber band between them, one Add undo step per
// shape, cancelling with another button, and the text tool.
#include "canvas/editingparts.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/sketcher.h"
#include "canvasevents.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QtMath>
#include <memory>

namespace {

using canvastest::near;
using canvastest::sendMouse;

// An empty document shown at 4 pixels per millimetre around (50, 50).
struct DrawingCanvas {
    // The view is declared after the scene, so it is destroyed first and never refers to a scene
    // that is already gone.
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<MV_QGraphicsView> view;
    // Borrowed from the scene in the constructor; this struct does not delete it.
    Sketcher *sketcher = nullptr;

    DrawingCanvas()
    {
        scene = std::make_unique<MV_QGraphicsScene>(QRectF(-10000, -10000, 20000, 20000));
        // The editing parts are attached before scene->sketcher is read. Keep this order, as the
        // pointer is copied only once.
        attachEditingParts(scene.get());
        sketcher = scene->sketcher;
        view = std::make_unique<MV_QGraphicsView>();
        view->setScene(scene.get());
        view->resize(800, 600);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        // At this scale one pixel covers 0.25 mm, so a point sent as a mouse position can land up
        // to about 0.13 mm away on each axis. centerOn follows the scaling and so works with the
        // final transform.
        view->setTransform(QTransform::fromScale(4, 4));
        view->centerOn(50, 50);
    }
    QWidget *vp() const { return view->viewport(); }
    // The viewport pixel of a scene point, and the scene point that pixel maps back to.
    QPoint at(const QPointF &p) const { return view->mapFromScene(p); }
    // Mouse events carry whole pixels, so the tool receives this point and not p itself. Tests
    // that compare geometry to 1e-9 take their expected points from here, since a raw point
    // between two pixels would be off by a fraction of a millimetre.
    QPointF snapped(const QPointF &p) const { return view->mapToScene(at(p)); }
    // A whole click: the release still names its button but reports none held, as Qt does for a
    // real mouse. Shapes are thus drawn with two separate clicks, not by dragging.
    void press(const QPointF &p, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(vp(), QEvent::MouseButtonPress, at(p), button, button);
        sendMouse(vp(), QEvent::MouseButtonRelease, at(p), button, Qt::NoButton);
    }
    // A move with no button held, which is how the rubber band follows the mouse between the two
    // clicks.
    void hover(const QPointF &p) { sendMouse(vp(), QEvent::MouseMove, at(p), Qt::NoButton, Qt::NoButton); }
    // Lists the shapes from bottom to top, so among items with equal z values a newer one comes
    // after an older one. The type check is what makes the static_cast valid.
    QList<MV_DrawingItem *> drawings() const
    {
        QList<MV_DrawingItem *> found;
        for (QGraphicsItem *item : scene->items(Qt::AscendingOrder))
            if (item->type() == ItemType::Drawing)
                found << static_cast<MV_DrawingItem *>(item);
        return found;
    }
};

// Two opposite corners fix the whole rectangle. Nothing is normalized here, so callers build the
// expected rectangle with its upper left corner first, the way path bounds come out.
bool nearRect(const QRectF &a, const QRectF &b, double eps)
{
    return near(a.topLeft(), b.topLeft(), eps) && near(a.bottomRight(), b.bottomRight(), eps);
}

} // namespace

class TestSketcher : public QObject
{
    Q_OBJECT

private slots:
    void twoClicksDrawShape_data();
    void twoClicksDrawShape();
    void clicksWithoutMoveLeaveTinyShape_data();
    void clicksWithoutMoveLeaveTinyShape();
    void rectangleDrawnUpAndLeft();
    void otherButtonCancelsShapeBeingDrawn_data();
    void otherButtonCancelsShapeBeingDrawn();
    void otherButtonNeverDeletesFinishedShape();
    void toolChangeForgetsShape();
    void toolChangeThroughSetModeForgetsShape();
    void undoRemovesShapeAndRubberBandStops();
    void textToolPlacesTextAndDoubleClickEdits();
};

void TestSketcher::twoClicksDrawShape_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shapeKind");
    // clicksWithoutMoveLeaveTinyShape runs on these rows too, so a new tool needs a case in the
    // switches of both tests; without one its row would run with the geometry unchecked.
    QTest::newRow("line") << int(SketchLine) << "Line" << 1;
    QTest::newRow("circle") << int(SketchEllipse) << "Circle" << 2;
    QTest::newRow("rectangle") << int(SketchRectangle) << "Rectangle" << 3;
    QTest::newRow("hexagon") << int(SketchPolygon) << "Polygon" << 4;
}

void TestSketcher::twoClicksDrawShape()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(int, shapeKind);
    DrawingCanvas canvas;
    canvas.sketcher->mode = mode;
    QSignalSpy added(canvas.sketcher, &Sketcher::sketchAdded);

    const QPointF c = canvas.snapped(QPointF(40, 40));
    const QPointF p = canvas.snapped(QPointF(70, 60));
    canvas.press(c);
    // The first click alone pushes the Add step, while sketchAdded waits for the second. The count
    // is still 1 after that second click, so a single undo removes the whole shape.
    QCOMPARE(canvas.scene->undoStack->count(), 1);
    QCOMPARE(canvas.scene->undoStack->text(0), QString("Add Drawing"));
    QCOMPARE(added.count(), 0);
    canvas.hover(QPointF(55, 45));
    canvas.hover(p);
    canvas.press(p);

    QCOMPARE(added.count(), 1);
    QCOMPARE(canvas.scene->undoStack->count(), 1);
    // No first point may stay behind, or the next click would be taken as the end of a shape.
    QVERIFY(canvas.sketcher->pressPoints.isEmpty());
    const QList<MV_DrawingItem *> drawings = canvas.drawings();
    QCOMPARE(drawings.size(), 1);
    MV_DrawingItem *item = drawings.first();
    QCOMPARE(item->name, name);
    QCOMPARE(item->shapeKind, shapeKind);
    QCOMPARE(item->plotMode, 2);
    // The checks below compare path coordinates with scene points directly, which works only while
    // the item has no transform of its own.
    QVERIFY(item->transform().isIdentity());
    QVERIFY(!item->strokePath().isEmpty());

    // The distance between the clicks is the radius of circle and hexagon alike: 30 across and 20
    // down give about 36.06.
    const qreal r = QLineF(c, p).length();
    const QRectF bounds = item->itemPath.boundingRect();
    switch (mode) {
    case SketchLine: {
        auto *line = static_cast<MV_GraphicsLineItem *>(item);
        QVERIFY(near(line->endPoint, p));
        QVERIFY(near(line->line.p1(), c));
        QCOMPARE(item->itemPath.elementCount(), 2);
        QVERIFY(near(item->itemPath.elementAt(0), c));
        QVERIFY(near(item->itemPath.elementAt(1), p));
        break;
    }
    case SketchEllipse: {
        auto *circle = static_cast<MV_GraphicsCircleItem *>(item);
        QVERIFY(near(circle->center, c));
        // Equal radii show that the first click is the centre of a true circle, not the corner of
        // a box with an ellipse fitted into it.
        QVERIFY(qAbs(circle->xRadius - r) < 1e-9 && qAbs(circle->yRadius - r) < 1e-9);
        QVERIFY(nearRect(bounds, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 1e-6));
        break;
    }
    case SketchRectangle:
        QVERIFY(nearRect(bounds, QRectF(c, p), 1e-9));
        break;
    case SketchPolygon: {
        auto *polygon = static_cast<MV_GraphicsPolygonItem *>(item);
        QCOMPARE(polygon->sideCount, 6);
        QVERIFY(qAbs(polygon->radius - r) < 1e-9);
        // Six corners and the first again; the first lies straight right of the centre.
        QCOMPARE(item->itemPath.elementCount(), 7);
        // The second click lies about 34 degrees below the horizontal, yet corner 0 stays level
        // with the centre: the click sets the size and does not turn the hexagon. Corner 1 is 60
        // degrees further on, at about (0.5 r, 0.866 r), which is below the centre because y grows
        // downwards.
        QVERIFY(near(item->itemPath.elementAt(0), c + QPointF(r, 0), 1e-9));
        QVERIFY(near(item->itemPath.elementAt(1), c + QPointF(r / 2, r * qSqrt(3) / 2), 1e-9));
        QVERIFY(near(item->itemPath.elementAt(6), item->itemPath.elementAt(0), 1e-9));
        break;
    }
    }

    // The next click starts a new shape instead of touching the finished one.
    canvas.press(canvas.snapped(QPointF(10, 10)));
    // The mode is still set after a finished shape, so this single click already adds an item and
    // its own undo step.
    QCOMPARE(canvas.drawings().size(), 2);
    QCOMPARE(canvas.scene->undoStack->count(), 2);
}

void TestSketcher::clicksWithoutMoveLeaveTinyShape_data()
{
    twoClicksDrawShape_data();
}

void TestSketcher::clicksWithoutMoveLeaveTinyShape()
{
    QFETCH(int, mode);
    DrawingCanvas canvas;
    canvas.sketcher->mode = mode;
    const QPointF c = canvas.snapped(QPointF(30, 20));
    // Both clicks hit the same pixel with no move between them. The shape then keeps a small
    // starting size instead of collapsing to nothing.
    canvas.press(c);
    canvas.press(c);
    const QList<MV_DrawingItem *> drawings = canvas.drawings();
    QCOMPARE(drawings.size(), 1);
    const QRectF bounds = drawings.first()->itemPath.boundingRect();
    // The starting far point is (0.1, 0.1) away from the first click. As a radius that is
    // sqrt(0.01 + 0.01), about 0.1414, so circle and hexagon are about 0.283 wide.
    const double r = 0.1 * M_SQRT2;
    switch (mode) {
    case SketchLine:
        QVERIFY(nearRect(bounds, QRectF(c, c + QPointF(0.1, 0.1)), 1e-9));
        break;
    case SketchEllipse:
        QVERIFY(nearRect(bounds, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 1e-9));
        break;
    case SketchRectangle:
        QVERIFY(nearRect(bounds, QRectF(c, c + QPointF(0.1, 0.1)), 1e-9));
        break;
    case SketchPolygon:
        QVERIFY(near(drawings.first()->itemPath.elementAt(0), c + QPointF(r, 0), 1e-12));
        QVERIFY(qAbs(bounds.width() - 2 * r) < 1e-9);
        break;
    }
}

void TestSketcher::rectangleDrawnUpAndLeft()
{
    DrawingCanvas canvas;
    canvas.sketcher->mode = SketchRectangle;
    const QPointF c = canvas.snapped(QPointF(60, 60));
    const QPointF p = canvas.snapped(QPointF(30, 40));
    canvas.press(c);
    canvas.hover(p);
    auto *rect = static_cast<MV_GraphicsRectItem *>(canvas.drawings().first());
    // The stored rectangle keeps the direction of drawing, here about -30 by -20, while the bounds
    // of its path come out positive. The expected rectangle therefore starts at p, the upper left
    // corner.
    QVERIFY(rect->rect.width() < 0 && rect->rect.height() < 0);
    QVERIFY(nearRect(rect->itemPath.boundingRect(), QRectF(p, c), 1e-9));
    canvas.press(p);
    QVERIFY(nearRect(rect->itemPath.boundingRect(), QRectF(p, c), 1e-9));
}

void TestSketcher::otherButtonCancelsShapeBeingDrawn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("announced");
    // The line tool stays on after a cancel; the others report so the tool goes off.
    QTest::newRow("line") << int(SketchLine) << false;
    QTest::newRow("circle") << int(SketchEllipse) << true;
    QTest::newRow("rectangle") << int(SketchRectangle) << true;
    QTest::newRow("polygon") << int(SketchPolygon) << true;
}

void TestSketcher::otherButtonCancelsShapeBeingDrawn()
{
    QFETCH(int, mode);
    QFETCH(bool, announced);
    DrawingCanvas canvas;
    canvas.sketcher->mode = mode;
    QSignalSpy added(canvas.sketcher, &Sketcher::sketchAdded);
    canvas.press(QPointF(40, 40));
    canvas.hover(QPointF(60, 60));
    QCOMPARE(canvas.drawings().size(), 1);
    canvas.press(QPointF(60, 60), Qt::RightButton);

    QVERIFY(canvas.drawings().isEmpty());
    // One step is the Add from the first click, the other the removal by the cancel, so cancelling
    // can itself be undone.
    QCOMPARE(canvas.scene->undoStack->count(), 2);
    QCOMPARE(added.count(), announced ? 1 : 0);
    QVERIFY(canvas.sketcher->pressPoints.isEmpty());
    // Undoing the cancel brings the shape back as the rubber band left it.
    canvas.scene->undoStack->undo();
    QCOMPARE(canvas.drawings().size(), 1);
    // A second cancel finds nothing to delete.
    canvas.press(QPointF(50, 50), Qt::RightButton);
    QCOMPARE(canvas.drawings().size(), 1);
    // The earlier undo left the index at 1. Had the second cancel deleted the shape, its new step
    // would have moved the index to 2.
    QCOMPARE(canvas.scene->undoStack->index(), 1);
}

void TestSketcher::otherButtonNeverDeletesFinishedShape()
{
    DrawingCanvas canvas;
    // The mode value doubles as the number of shapes drawn so far, so this list must run through
    // the values 1 to 4 in order. It also shifts the shapes apart: the first starts at x = 30, the
    // last at x = 60.
    for (int mode : {int(SketchLine), int(SketchEllipse), int(SketchRectangle), int(SketchPolygon)}) {
        canvas.sketcher->mode = mode;
        canvas.press(QPointF(20 + 10 * mode, 20));
        canvas.press(QPointF(25 + 10 * mode, 30));
        // Created after both clicks, so the signal for the finished shape is not counted and only
        // the other buttons could raise the count.
        QSignalSpy added(canvas.sketcher, &Sketcher::sketchAdded);
        canvas.press(QPointF(25, 25), Qt::RightButton);
        canvas.press(QPointF(25, 25), Qt::MiddleButton);
        QCOMPARE(added.count(), 0);
        QCOMPARE(canvas.drawings().size(), mode);
    }
    QCOMPARE(canvas.scene->undoStack->count(), 4);
}

void TestSketcher::toolChangeForgetsShape()
{
    DrawingCanvas canvas;
    QSignalSpy added(canvas.sketcher, &Sketcher::sketchAdded);
    canvas.sketcher->mode = SketchEllipse;
    canvas.press(QPointF(40, 40));
    canvas.hover(QPointF(50, 40));
    auto *circle = static_cast<MV_GraphicsCircleItem *>(canvas.drawings().first());
    // The radius as the hover left it, about 10; it must survive everything done with the
    // rectangle tool below.
    const qreal radius = circle->xRadius;

    // The action handlers write the mode directly.
    canvas.sketcher->mode = SketchRectangle;
    // If the sketcher went on with the circle's first point, this move would stretch the circle to
    // a radius of about 57.
    canvas.hover(QPointF(80, 80));
    QCOMPARE(circle->xRadius, radius);
    const QPointF c = canvas.snapped(QPointF(20, 20));
    canvas.press(c);
    QCOMPARE(added.count(), 0);
    QCOMPARE(canvas.drawings().size(), 2);
    // Only the rectangle's first click is held. Had the circle's click been kept, this press would
    // have counted as the second one and finished a shape.
    QCOMPARE(canvas.sketcher->pressPoints.size(), 1);
    // A right press now cancels the rectangle only; the circle stays.
    canvas.press(QPointF(30, 30), Qt::RightButton);
    QCOMPARE(canvas.drawings(), QList<MV_DrawingItem *>{circle});
    QCOMPARE(circle->xRadius, radius);
}

void TestSketcher::toolChangeThroughSetModeForgetsShape()
{
    DrawingCanvas canvas;
    canvas.sketcher->setMode(SketchLine);
    canvas.press(QPointF(40, 40));
    canvas.hover(QPointF(50, 45));
    // Off and on again between two clicks: the half-drawn line is kept as it is.
    canvas.sketcher->setMode(SketchSelect);
    canvas.sketcher->setMode(SketchLine);
    // setMode has to drop the point and the line itself: the mode ends up the same as before, so
    // comparing modes at the next click could not reveal the change.
    QVERIFY(canvas.sketcher->pressPoints.isEmpty());
    QVERIFY(!canvas.sketcher->currentLine);
    canvas.press(QPointF(10, 10));
    QCOMPARE(canvas.drawings().size(), 2);
}

void TestSketcher::undoRemovesShapeAndRubberBandStops()
{
    DrawingCanvas canvas;
    canvas.sketcher->mode = SketchPolygon;
    canvas.press(QPointF(40, 40));
    canvas.press(QPointF(50, 40));
    QCOMPARE(canvas.drawings().size(), 1);
    canvas.scene->undoStack->undo();
    QVERIFY(canvas.drawings().isEmpty());
    canvas.scene->undoStack->redo();
    QCOMPARE(canvas.drawings().size(), 1);

    // Undo while a shape is being drawn: the next click starts afresh.
    canvas.press(QPointF(10, 10));
    // The shape goes while its first click is still waiting for a second. The hover then has
    // nothing to resize, and the press at (20, 20) counts as a first click: the list holds the
    // redone hexagon and the new shape, and pressPoints one point instead of two.
    canvas.scene->undoStack->undo();
    canvas.hover(QPointF(30, 30));
    canvas.press(QPointF(20, 20));
    QCOMPARE(canvas.drawings().size(), 2);
    QCOMPARE(canvas.sketcher->pressPoints.size(), 1);
}

void TestSketcher::textToolPlacesTextAndDoubleClickEdits()
{
    DrawingCanvas canvas;
    QSignalSpy added(canvas.sketcher, &Sketcher::sketchAdded);
    canvas.sketcher->mode = SketchText;
    const QPointF c = canvas.snapped(QPointF(30, 40));
    canvas.press(c);
    // A text needs one click only, so the signal comes without a second press.
    QCOMPARE(added.count(), 1);
    MV_TextItem *text = nullptr;
    for (QGraphicsItem *item : canvas.scene->items())
        if (item->type() == ItemType::Text)
            text = static_cast<MV_TextItem *>(item);
    QVERIFY(text);
    // Accepts the click point either as the item's position or as the place its origin maps to, so
    // the test does not depend on which of the two holds the offset.
    QVERIFY(near(text->scenePos(), c) || near(text->sceneTransform().map(QPointF()), c));
    QVERIFY(!text->textItem->toPlainText().isEmpty());

    // The text tool is switched off by hand, so it is no longer on when the double click arrives.
    canvas.sketcher->mode = SketchSelect;
    // Beside the centre, where the selection box has its pivot handle.
    const QRectF r = text->sceneBoundingRect();
    const QPoint inside = canvas.at(QPointF(r.left() + r.width() / 4, r.center().y()));
    QTest::mouseDClick(canvas.vp(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(text->textItem->textInteractionFlags(), Qt::TextEditorInteraction);
}

VT_REGISTER_TEST(TestSketcher);
#include "tst_sketcher.moc"
