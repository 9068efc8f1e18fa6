/*
 * Exercises the selection box of a document scene through the view: moving, scaling, rotating,
 * clicking and nudging two rectangles with synthetic events. A Canvas sets up scene, view and
 * objects and offers gestures in scene coordinates, which it converts to viewport pixels. Gestures
 * that change the objects are checked twice, by the resulting geometry and by a single undo entry
 * that restores the transforms exactly. The crop box is tried last, as a frame that reacts to the
 * same handles but must leave the objects and the history alone.
 */
#include "canvas/editingparts.h"
#include "canvas/mv_cropbox.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionbox.h"
#include "canvasevents.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "testregistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace {

using canvastest::near;
using canvastest::sendMouse;

// The outline is in scene coordinates and the transform starts as identity, so later transforms
// hold nothing but what the gestures did. The caller has to hand the object to a scene.
MV_DrawingItem *rectObject(const QRectF &rect, const QString &name)
{
    QPainterPath path;
    path.addRect(rect);
    return new MV_DrawingItem(path, name, QTransform());
}

// A document scene shown at 4 pixels per millimetre with two rectangles:
// A (10,10)-(50,30) and B (70,10)-(90,50).
struct Canvas {
    // Comes before the view so that the view is destroyed first and does not outlive the scene it
    // shows.
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<MV_QGraphicsView> view;
    MV_DrawingItem *a = nullptr;
    MV_DrawingItem *b = nullptr;

    Canvas()
    {
        scene = std::make_unique<MV_QGraphicsScene>(QRectF(-10000, -10000, 20000, 20000));
        attachEditingParts(scene.get());
        a = rectObject(QRectF(10, 10, 40, 20), "A");
        b = rectObject(QRectF(70, 10, 20, 40), "B");
        scene->addPlotObject(a);
        scene->addPlotObject(b);
        // Adding objects may leave entries of its own; after clearing, the tests can count from
        // zero.
        scene->undoStack->clear();
        view = std::make_unique<MV_QGraphicsView>();
        view->setScene(scene.get());
        view->resize(900, 700);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->setTransform(QTransform::fromScale(4, 4));
        // Centred on the middle of A and B together, (50, 30), after the scale has been set,
        // because centring depends on it.
        view->centerOn(50, 30);
    }
    MV_SelectionBox *box() const { return scene->selectionBox; }
    QWidget *vp() const { return view->viewport(); }
    QPoint at(const QPointF &scenePos) const { return view->mapFromScene(scenePos); }
    void selectBoth() { scene->selectItems({a, b}); }
    // Moves in equal steps as a real drag does, the last one landing exactly on to. From (60,30)
    // to (72.5,25) in four steps x goes 63.125, 66.25, 69.375, 72.5. At 4 pixels per unit each end
    // is rounded by up to 0.125, so a distance can be 0.25 off.
    void drag(const QPointF &from, const QPointF &to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4)
    {
        sendMouse(vp(), QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton, mods);
        for (int i = 1; i <= steps; ++i)
            sendMouse(vp(), QEvent::MouseMove, at(from + (to - from) * (double(i) / steps)), Qt::NoButton,
                      Qt::LeftButton, mods);
        sendMouse(vp(), QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton, mods);
    }
    // Press and release without a move in between, and quickly enough to count as a click.
    void click(const QPointF &pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        sendMouse(vp(), QEvent::MouseButtonPress, at(pos), Qt::LeftButton, Qt::LeftButton, mods);
        sendMouse(vp(), QEvent::MouseButtonRelease, at(pos), Qt::LeftButton, Qt::NoButton, mods);
    }
    // The id doubles as the index into the box's handle list. Read it again after a gesture, since
    // the handles move with the box.
    QPointF handlePos(int id) const { return box()->handleList.at(id)->scenePos(); }
    // Calls the box's handler directly and so works without keyboard focus or an active window.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent ev(QEvent::KeyPress, k, mods);
        box()->keyPressEvent(&ev);
    }
};

// Comparing two opposite corners covers both position and size. The small default suits computed
// results; after mouse gestures a wider eps is needed for the pixel rounding.
bool nearRect(const QRectF &r, const QRectF &s, double eps = 1e-6)
{
    return near(r.topLeft(), s.topLeft(), eps) && near(r.bottomRight(), s.bottomRight(), eps);
}

// After a gesture: exactly one new history entry with the given text, and undo and redo give
// back the transforms from before and after the gesture exactly.
void checkOneUndoStep(Canvas &c, const QString &text, const QTransform &beforeA, const QTransform &beforeB)
{
    QCOMPARE(c.scene->undoStack->count(), 1);
    QCOMPARE(c.scene->undoStack->text(0), text);
    const QTransform afterA = c.a->transform();
    const QTransform afterB = c.b->transform();
    c.scene->undoStack->undo();
    QCOMPARE(c.a->transform(), beforeA);
    QCOMPARE(c.b->transform(), beforeB);
    c.scene->undoStack->redo();
    QCOMPARE(c.a->transform(), afterA);
    QCOMPARE(c.b->transform(), afterB);
}

} // namespace

// Each test makes its own Canvas, so selection, box mode and history start afresh every time.
class TestSelectionBox : public QObject
{
    Q_OBJECT
private slots:
    void boxFitsSelection()
    {
        Canvas c;
        c.selectBoth();
        QVERIFY(c.box()->isVisible());
        QVERIFY(nearRect(c.box()->sceneBoundingRect(), c.a->sceneBoundingRect().united(c.b->sceneBoundingRect())));
        QVERIFY(near(c.handlePos(MV_SelectionHandle::Centre), c.box()->sceneBoundingRect().center()));
        QVERIFY(near(c.handlePos(MV_SelectionHandle::BottomRight), c.box()->sceneBoundingRect().bottomRight()));
        // Mode 0 is scaling and 1 is rotating; a new box starts in 0.
        QCOMPARE(c.box()->transformMode, 0);
        c.scene->clearSelection();
        QVERIFY(!c.box()->isVisible());
    }

    void moveIsOneUndoStep()
    {
        Canvas c;
        c.selectBoth();
        const QTransform a0 = c.a->transform(), b0 = c.b->transform();
        const QRectF before = c.a->sceneBoundingRect();
        // Starts in the gap between A and B, where only the box can take the press.
        c.drag(QPointF(60, 30), QPointF(72.5, 25));
        QVERIFY(nearRect(c.a->sceneBoundingRect(), before.translated(12.5, -5), 0.3));
        checkOneUndoStep(c, "Transform Move", a0, b0);
    }

    void boxStaysAboveObjectsOfLargeDesigns()
    {
        Canvas c;
        c.a->setZValue(1500); // the row index of an object in a design of more than 1000 objects
        c.selectBoth();
        const QRectF before = c.b->sceneBoundingRect();
        // Pressed on A, whose z value is now 1500. Presses go to the topmost item first, so unless
        // the box lies higher still A would get this one.
        c.drag(QPointF(20, 20), QPointF(30, 20));
        QVERIFY(c.a->isSelected() && c.b->isSelected());
        QVERIFY(nearRect(c.b->sceneBoundingRect(), before.translated(10, 0), 0.3));
    }

    void moveWithShiftLocksAxis()
    {
        Canvas c;
        c.selectBoth();
        const QRectF before = c.b->sceneBoundingRect();
        // The pointer goes 15 across and 5 up. The longer direction wins and the other is dropped
        // entirely, hence the strict limit on top and the loose one on left.
        c.drag(QPointF(60, 30), QPointF(75, 25), Qt::ShiftModifier);
        const QRectF after = c.b->sceneBoundingRect();
        QVERIFY(qAbs(after.top() - before.top()) < 1e-9);
        QVERIFY(qAbs(after.left() - before.left() - 15) < 0.3);
    }

    void dragBackToStartMakesNoCommand()
    {
        Canvas c;
        c.selectBoth();
        sendMouse(c.vp(), QEvent::MouseButtonPress, c.at(QPointF(60, 30)), Qt::LeftButton, Qt::LeftButton);
        sendMouse(c.vp(), QEvent::MouseMove, c.at(QPointF(70, 40)), Qt::NoButton, Qt::LeftButton);
        // Returns to the very pixel of the press, so the total offset is zero although the objects
        // have moved in between. An entry here would be an undo step with no effect.
        sendMouse(c.vp(), QEvent::MouseMove, c.at(QPointF(60, 30)), Qt::NoButton, Qt::LeftButton);
        sendMouse(c.vp(), QEvent::MouseButtonRelease, c.at(QPointF(60, 30)), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(c.scene->undoStack->count(), 0);
    }

    void scaleByHandle_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QRectF>("expected");
        // The selection spans (10,10)-(90,50).
        QTest::newRow("uniform about the opposite corner")
            << int(MV_SelectionHandle::BottomRight) << QPointF(80, 40) << 0 << QRectF(10, 10, 160, 80);
        // Shift frees the two directions from each other: the corner ends at (50,90), giving 40 /
        // 80 = 0.5 across and 80 / 40 = 2 down.
        QTest::newRow("free corner") << int(MV_SelectionHandle::BottomRight) << QPointF(-40, 40)
                                     << int(Qt::ShiftModifier) << QRectF(10, 10, 40, 80);
        // An edge handle scales across its edge only. The pointer's 13 units downwards are
        // ignored, and 120 / 80 widens the selection by 1.5.
        QTest::newRow("free right edge") << int(MV_SelectionHandle::RightMiddle) << QPointF(40, 13)
                                         << int(Qt::ShiftModifier) << QRectF(10, 10, 120, 40);
        // Alt measures from the pivot at (50,30) instead: the corner's distance grows from 40 to
        // 80 across and from 20 to 40 down. Both sides move, so the left edge lands at 50 - 80 =
        // -30.
        QTest::newRow("uniform about the pivot (Alt)")
            << int(MV_SelectionHandle::BottomRight) << QPointF(40, 20) << int(Qt::AltModifier)
            << QRectF(-30, -10, 160, 80);
        // The corner passes beyond the fixed one to (-70,-30), which gives -80 / 80 and -40 / 40.
        // The factor -1 flips the selection and keeps its size.
        QTest::newRow("mirror through the opposite corner")
            << int(MV_SelectionHandle::BottomRight) << QPointF(-160, -80) << 0 << QRectF(-70, -30, 80, 40);
    }
    void scaleByHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, offset);
        QFETCH(int, modifiers);
        QFETCH(QRectF, expected);
        Canvas c;
        c.selectBoth();
        const QTransform a0 = c.a->transform(), b0 = c.b->transform();
        const QPointF from = c.handlePos(handle);
        c.drag(from, from + offset, Qt::KeyboardModifiers(modifiers));
        const QRectF united = c.a->sceneBoundingRect().united(c.b->sceneBoundingRect());
        // Wider than for moves, since a uniform scale can carry an error over: 0.25 in the height
        // of 40 is 0.5 in the width of 80.
        QVERIFY2(nearRect(united, expected, 0.6), qPrintable(QString("%1 %2 %3 %4")
                                                                  .arg(united.x())
                                                                  .arg(united.y())
                                                                  .arg(united.width())
                                                                  .arg(united.height())));
        checkOneUndoStep(c, "Transform Scale", a0, b0);
    }

    void handleOntoPivotLeavesSelection()
    {
        Canvas c;
        c.selectBoth();
        const QRectF before = c.a->sceneBoundingRect();
        const QPointF from = c.handlePos(MV_SelectionHandle::BottomRight);
        // Dragged exactly onto the opposite corner: a zero factor is refused.
        c.drag(from, c.handlePos(MV_SelectionHandle::TopLeft), Qt::NoModifier, 1);
        QVERIFY(nearRect(c.a->sceneBoundingRect(), before));
        QCOMPARE(c.scene->undoStack->count(), 0);
    }

    void clickTogglesRotateModeAndRotates()
    {
        Canvas c;
        c.selectBoth();
        c.click(QPointF(20, 20)); // on A, already selected
        QCOMPARE(c.box()->transformMode, 1);
        QVERIFY(c.a->isSelected() && c.b->isSelected());
        QVERIFY(c.box()->isVisible());
        const QTransform a0 = c.a->transform(), b0 = c.b->transform();
        const QPointF centre = c.handlePos(MV_SelectionHandle::Centre);
        const QPointF from = c.handlePos(MV_SelectionHandle::RightMiddle);
        // A quarter turn of the pointer about the centre, counter-clockwise on screen.
        const QPointF to = centre + QPointF(0, -(from.x() - centre.x()));
        c.drag(from, to, Qt::NoModifier, 8);
        const QPointF bCentre = c.b->sceneBoundingRect().center();
        // B's centre starts at (80,30), 30 to the right of the box's centre, and so ends 30 above
        // it at (50,0). Its width becomes its former height, 40.
        const QPointF expected = centre + QPointF(0, -(80 - centre.x()));
        QVERIFY(near(bCentre, expected, 0.5));
        QVERIFY(qAbs(c.b->sceneBoundingRect().width() - 40) < 0.5);
        checkOneUndoStep(c, "Transform Rotate", a0, b0);
        // A second click on a selected object returns to scale mode.
        c.scene->selectItems({c.a});
        // Away from the centre handle, which takes presses of its own.
        const QPointF onA = c.a->sceneBoundingRect().topLeft() + QPointF(5, 5);
        c.click(onA);
        QCOMPARE(c.box()->transformMode, 1);
        c.click(onA);
        QCOMPARE(c.box()->transformMode, 0);
    }

    void pivotMovesAndDoubleClickReturnsIt()
    {
        Canvas c;
        c.selectBoth();
        MV_SelectionHandle *centre = c.box()->handleList.at(MV_SelectionHandle::Centre);
        // Only the point that rotation and Alt-scaling refer to is moved. The objects stay put, so
        // nothing goes into the history.
        c.drag(c.handlePos(MV_SelectionHandle::Centre), QPointF(30, 40));
        QVERIFY(near(centre->scenePos(), QPointF(30, 40), 0.3));
        QCOMPARE(c.scene->undoStack->count(), 0);
        // Kept as a pixel before the double click, because the handle jumps away from under the
        // pointer while the release still comes at the old place.
        const QPoint p = c.at(centre->scenePos());
        sendMouse(c.vp(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(c.vp(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // (50,30) is the centre of the selection's bounds. It is computed and not taken from the
        // pointer, so no pixel tolerance is passed.
        QVERIFY(near(centre->scenePos(), QPointF(50, 30)));
        QCOMPARE(c.box()->activeHandle, centre);
    }

    void clicksChangeSelection()
    {
        Canvas c;
        c.selectBoth();
        // Plain click on an empty spot inside the box clears the selection.
        c.click(QPointF(60, 45));
        QVERIFY(!c.a->isSelected() && !c.b->isSelected());
        QVERIFY(!c.box()->isVisible());

        c.selectBoth();
        c.click(QPointF(80, 30), Qt::AltModifier); // Alt-click on selected B removes it
        QVERIFY(c.a->isSelected() && !c.b->isSelected());
    }

    void pressLongerThanClickIntervalIsNoClick()
    {
        Canvas c;
        c.selectBoth();
        // A short interval keeps the test quick. The wait of 40 ms is well beyond it and also runs
        // the event loop, which the timer needs in order to fire.
        c.box()->clickTimer.setInterval(10);
        sendMouse(c.vp(), QEvent::MouseButtonPress, c.at(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton);
        QTest::qWait(40);
        sendMouse(c.vp(), QEvent::MouseButtonRelease, c.at(QPointF(20, 20)), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(c.box()->transformMode, 0);
        QVERIFY(c.a->isSelected() && c.b->isSelected());
    }

    void arrowKeysNudgeAfterAClickOnTheSelection_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("a click that turns the mode") << int(Qt::NoModifier);
        QTest::newRow("a Ctrl-click on a selected object") << int(Qt::ControlModifier);
    }
    void arrowKeysNudgeAfterAClickOnTheSelection()
    {
        // The key goes to the canvas, as a user's does after the click: the box hides itself
        // while it looks under the pointer, and is to have the focus again once shown.
        QFETCH(int, modifiers);
        Canvas c;
        QApplication::setActiveWindow(c.view.get());
        // A scene passes keys to its focus item only while it is active, and activation comes
        // through the event loop.
        QTRY_VERIFY(c.scene->isActive());
        c.view->setFocus();
        c.selectBoth();
        c.click(QPointF(20, 20), Qt::KeyboardModifiers(modifiers));
        QVERIFY(c.box()->isVisible() && c.a->isSelected() && c.b->isSelected());
        const QRectF before = c.a->sceneBoundingRect();
        // Sent to the view and not through Canvas::key, since whether the box has the focus is the
        // very thing in question here.
        QTest::keyClick(c.view.get(), Qt::Key_Right);
        QVERIFY(nearRect(c.a->sceneBoundingRect(), before.translated(1, 0)));
        // The one entry is the nudge; the click before it must not have added any.
        QCOMPARE(c.scene->undoStack->count(), 1);
    }

    void nudgeSteps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("offset");
        // The modifiers choose the distance: 1 with none, 10 with Shift, 0.1 with Ctrl and Alt,
        // 0.01 with Alt and Shift. Up is negative, as y grows downwards in the scene.
        QTest::newRow("1 mm") << int(Qt::Key_Right) << 0 << QPointF(1, 0);
        QTest::newRow("10 mm") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << QPointF(0, 10);
        QTest::newRow("0.1 mm") << int(Qt::Key_Left) << int(Qt::ControlModifier | Qt::AltModifier)
                                << QPointF(-0.1, 0);
        QTest::newRow("0.01 mm") << int(Qt::Key_Up) << int(Qt::AltModifier | Qt::ShiftModifier)
                                 << QPointF(0, -0.01);
    }
    void nudgeSteps()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPointF, offset);
        Canvas c;
        c.selectBoth();
        const QTransform a0 = c.a->transform(), b0 = c.b->transform();
        const QPointF before = c.a->sceneBoundingRect().topLeft();
        c.key(key, Qt::KeyboardModifiers(modifiers));
        // The finest step is 0.01, so the limit has to be far below it; no mouse is involved and
        // nothing is rounded to pixels.
        QVERIFY(near(c.a->sceneBoundingRect().topLeft(), before + offset, 1e-9));
        checkOneUndoStep(c, "Transform Move", a0, b0);
    }

    void everyNudgeIsItsOwnStep()
    {
        Canvas c;
        c.selectBoth();
        c.key(Qt::Key_Right);
        c.key(Qt::Key_Right);
        // A key that is not an arrow adds no entry, and the two equal nudges before it are not
        // merged into one.
        c.key(Qt::Key_A);
        QCOMPARE(c.scene->undoStack->count(), 2);
    }

    void cropBoxMovesOnlyItself()
    {
        Canvas c;
        // Given the same rectangle as A, so a frame that passed its changes on to the selected
        // object would show at once.
        auto *crop = new MV_CropBox(QPolygonF(QRectF(10, 10, 40, 20)));
        c.scene->addItem(crop);
        QVERIFY(crop->isVisible());
        // Qt reserves types from QGraphicsItem::UserType, 65536, upwards for own items; this is
        // that value plus 11.
        QCOMPARE(crop->type(), 65547);
        // Above the selection box, so that presses where the two overlap reach the crop box first.
        QVERIFY(crop->zValue() > c.box()->zValue());
        QCOMPARE(crop->handleList.at(3)->rect, QRectF(-5, -5, 10, 10));
        c.scene->selectItems({c.a});
        const QTransform a0 = c.a->transform();
        crop->setBoxTransform(QTransform::fromTranslate(5, 5), false);
        QCOMPARE(c.a->transform(), a0);
        QVERIFY(nearRect(crop->sceneBoundingRect(), QRectF(15, 15, 40, 20)));
        // A corner drag through the view scales the frame about its opposite corner.
        const QPointF corner = crop->handleList.at(MV_SelectionHandle::BottomRight)->scenePos();
        // The corner goes from (55,35) to (95,55). Measured from (15,15) that is 80 / 40 and 40 /
        // 20, so the frame doubles to 80 by 40.
        c.drag(corner, corner + QPointF(40, 20));
        QVERIFY(nearRect(crop->sceneBoundingRect(), QRectF(15, 15, 80, 40), 0.5));
        QCOMPARE(c.a->transform(), a0);
        QCOMPARE(c.scene->undoStack->count(), 0);
    }
};
VT_REGISTER_TEST(TestSelectionBox);
#include "tst_selectionbox.moc"
