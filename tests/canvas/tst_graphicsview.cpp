/*
 * Drives an MV_QGraphicsView with synthetic mouse and wheel events and reads back its transform,
 * ruler fields, rubber band and the selection in its scene. Ruler arithmetic is checked on a bare
 * view by calling the tick functions in order, first the step and then the positions. Gestures
 * mostly run on a Fixture, whose helpers turn scene points into viewport pixels and send events
 * there. Results that depend on painting need a paint first, so those cases either grab the
 * viewport or retry until the paint has come.
 */
#include "canvas/mv_qgraphicsview.h"
#include "canvasevents.h"
#include "canvas/mv_qrubberband.h"
#include "model/mv_qgraphicsscene.h"
#include "testregistry.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

// The result is dropped because QVERIFY returns only from the function it stands in. Inside
// Fixture's constructor a failure would leave the set-up half done while the test itself carried
// on.
#define QVERIFY_EXPOSED(w) (void)QTest::qWaitForWindowExposed(w)

// Counts the presses and releases that reach the scene.
class CountingScene : public QGraphicsScene
{
public:
    using QGraphicsScene::QGraphicsScene;
    // Stays 0 when the view keeps a press to itself, which is how the panning and area zoom tests
    // tell that the scene was left out.
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Counted before the base class hands the press to an item, so the number does not depend
        // on whether an item accepts it.
        ++presses;
        QGraphicsScene::mousePressEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        ++releases;
        QGraphicsScene::mouseReleaseEvent(event);
    }
};

// Items are not selectable by default, so without the flag no band could select them. The scene
// owns the returned item. Its default pen is 1 wide, so its bounding rectangle reaches 0.5 beyond
// rect on each side.
QGraphicsRectItem *addSelectableRect(QGraphicsScene *scene, const QRectF &rect)
{
    auto *item = scene->addRect(rect);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    return item;
}

using canvastest::sendMouse;

// A rectangle that counts how often it is painted.
class PaintCountingRect : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    // Grows with each paint call; a test sets it back to 0 to look at one stretch of time.
    int paints = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        ++paints;
        QGraphicsRectItem::paint(painter, option, widget);
    }
};

// Sends one wheel event synchronously, so its effect can be read as soon as this returns. The step
// goes in as a vertical angle delta, where 120 is one notch of a common wheel and a negative value
// turns towards the user. The pixel delta stays null.
void sendWheel(QWidget *w, const QPoint &pos, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent ev(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &ev);
}

// A shown view over a scene with two rectangles: A wholly left of x = 35, B from x = 40.
struct Fixture {
    // Declared before the view so that it is destroyed after it, as members go in reverse order.
    // The scene also owns a and b, which must not be deleted here.
    std::unique_ptr<CountingScene> scene;
    std::unique_ptr<MV_QGraphicsView> view;
    QGraphicsRectItem *a = nullptr;
    QGraphicsRectItem *b = nullptr;

    Fixture()
    {
        // The wide scene rectangle leaves the scroll bars room on all sides. With a tight one,
        // centring and panning would stop at its edges and the expected distances would not come
        // out.
        scene = std::make_unique<CountingScene>(QRectF(-10000, -10000, 20000, 20000));
        a = addSelectableRect(scene.get(), QRectF(10, 10, 20, 20));
        b = addSelectableRect(scene.get(), QRectF(40, 10, 20, 20));
        view = std::make_unique<MV_QGraphicsView>();
        view->setScene(scene.get());
        view->resize(800, 600);
        view->show();
        QVERIFY_EXPOSED(view.get());
        // Scale first, then centre: centerOn sets the scroll bars from the current scale and
        // viewport size. At 5 pixels per unit, 800 pixels show at most 160 units, from about x =
        // -40 to x = 120.
        view->setTransform(QTransform::fromScale(5, 5));
        view->centerOn(40, 20);
    }
    // Rounds to whole pixels, so a point can be off by half a pixel, which is 0.1 units at scale
    // 5. It uses the transform of the moment and so remains right after a zoom.
    QPoint at(double x, double y) const { return view->mapFromScene(QPointF(x, y)); }
    QWidget *vp() const { return view->viewport(); }
    // A whole left drag in one move. The move carries no button of its own but has the left one in
    // its held buttons, and the release has it the other way round, as Qt reports real drags. With
    // from equal to to it amounts to a click.
    void band(const QPointF &from, const QPointF &to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        sendMouse(vp(), QEvent::MouseButtonPress, at(from.x(), from.y()), Qt::LeftButton, Qt::LeftButton, mods);
        sendMouse(vp(), QEvent::MouseMove, at(to.x(), to.y()), Qt::NoButton, Qt::LeftButton, mods);
        sendMouse(vp(), QEvent::MouseButtonRelease, at(to.x(), to.y()), Qt::LeftButton, Qt::NoButton, mods);
    }
};

} // namespace

// Every slot builds its own view and scene, so no state passes from one to the next. Qt Test runs
// a slot ending in _data before its namesake and then runs the namesake once for each row.
class TestGraphicsView : public QObject
{
    Q_OBJECT
private slots:
    void tickStep_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("decimals");
        QTest::addColumn<int>("labels");
        QTest::newRow("100 mm") << 100.0 << 5.0 << 0.0 << 21;
        // A twentieth of the width is 7.5, which becomes 8. The 20 labels run from 0 to 152, as
        // 152 is the multiple of 8 nearest to 150.
        QTest::newRow("150 mm rounds up") << 150.0 << 8.0 << 0.0 << 20;
        // 190 / 20 is 9.5, which rounds to 10 and so gains a digit; labels 0 to 190 make 20.
        QTest::newRow("190 mm carries to 10") << 190.0 << 10.0 << 0.0 << 20;
        QTest::newRow("0.96 mm") << 0.96 << 0.05 << 2.0 << 20;
        // A step of 100 has its leading digit two places left of the units, which would give -2
        // decimals; 0 is expected instead.
        QTest::newRow("2000 mm, negative decimals") << 2000.0 << 100.0 << 0.0 << 21;
        QTest::newRow("0.01 mm is not rounded") << 0.01 << 0.0005 << 4.0 << 21;
    }
    void tickStep()
    {
        QFETCH(double, width);
        QFETCH(double, step);
        QFETCH(double, decimals);
        QFETCH(int, labels);
        MV_QGraphicsView view;
        // The height is half the width, yet the y step is expected to equal the x step: one step
        // serves both rulers.
        const QRectF visible(0, 0, width, width / 2);
        view.computeTickStep(visible);
        QVERIFY(qAbs(view.tickStepX - step) < 1e-12);
        QCOMPARE(view.tickStepY, view.tickStepX);
        // Needs the step found by the call before it, so the two cannot change places.
        view.computeTickPositions(visible);
        QCOMPARE(view.tickDecimalsX, decimals);
        QCOMPARE(view.tickPositionsX.size(), labels);
    }

    void tickPositions_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<double>("firstX");
        QTest::addColumn<double>("lastX");
        QTest::addColumn<double>("firstY");
        QTest::addColumn<int>("countY");
        // Step 5 in both directions; the first label is the multiple of the step nearest the edge.
        QTest::newRow("negative edge") << QRectF(-3, 7, 100, 50) << -5.0 << 95.0 << 5.0 << 11;
        // Edges halfway between two labels go to the greater one, also below zero: -12.5 gives
        // -10, not -15. Likewise 87.5 gives 90, and y runs from 15 to 35 in 5 labels.
        QTest::newRow("halves round up") << QRectF(-12.5, 12.5, 100, 20) << -10.0 << 90.0 << 15.0 << 5;
        // A tall narrow area takes its y step from the width.
        QTest::newRow("tall and narrow") << QRectF(0, 0, 20, 400) << 0.0 << 20.0 << 0.0 << 401;
    }
    void tickPositions()
    {
        QFETCH(QRectF, visible);
        QFETCH(double, firstX);
        QFETCH(double, lastX);
        QFETCH(double, firstY);
        QFETCH(int, countY);
        MV_QGraphicsView view;
        view.computeTickStep(visible);
        view.computeTickPositions(visible);
        QCOMPARE(view.tickPositionsX.first(), firstX);
        QVERIFY(qAbs(view.tickPositionsX.last() - lastX) < 1e-9);
        QCOMPARE(view.tickPositionsY.first(), firstY);
        QCOMPARE(view.tickPositionsY.size(), countY);
        // Neighbours are compared, so a label left out or doubled in the middle is noticed even
        // when both ends are right.
        for (int i = 1; i < view.tickPositionsX.size(); ++i)
            QVERIFY(qAbs(view.tickPositionsX[i] - view.tickPositionsX[i - 1] - view.tickStepX) < 1e-9);
    }

    void paintComputesRulersFromVisibleArea()
    {
        Fixture f;
        f.view->viewport()->update();
        // update() only queues a paint, and the scale is taken over during painting, hence the
        // retry. The ruler checks below rely on that paint having happened.
        QTRY_COMPARE(f.view->viewScaleX, 5.0);
        const double visibleWidth = f.view->viewport()->width() / 5.0;
        // Rounding to one leading digit moves the step by less than half of its raw value; the
        // worst case is 1.5 becoming 2. The exact viewport width may vary with scroll bars, so no
        // fixed step is expected.
        QVERIFY(qAbs(f.view->tickStepX - visibleWidth / 20) <= 0.5 * visibleWidth / 20);
        QVERIFY(!f.view->tickPositionsX.isEmpty());
        // The ruler is 20 pixels thick on screen, but its rectangle is kept in scene units: 20 / 5
        // = 4.
        QCOMPARE(f.view->horizontalRulerRect.height(), 20 / 5.0);
    }

    void workAreaZoomedToFitWithMillimetreRulers()
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        scene.setMachineModel(1);
        MV_QGraphicsView view;
        view.setScene(&scene);
        view.resize(1600, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.zoomToFit();
        const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
        // The work area expected for the machine model set above, with its corner at the scene's
        // origin.
        const QRectF work(0, 0, 610, 458);
        QVERIFY(visible.contains(work));
        // A margin of a tenth of the width on the tighter side (the hidden box's handles and the
        // bed's pen widen the items' bounds by a few millimetres), centred on the work area.
        QVERIFY2(visible.height() > 458 + 2 * 61 && visible.height() < 458 + 2 * 61 + 15,
                 qPrintable(QString::number(visible.height())));
        QVERIFY(QLineF(visible.center(), work.center()).length() < 3);
        view.viewport()->update();
        QTRY_VERIFY(qAbs(view.viewScaleX - view.transform().m11()) < 1e-9);
        // The first and last labels may lie inside or outside the visible edge, but by no more
        // than one step.
        QVERIFY(view.tickPositionsX.first() <= visible.left() + view.tickStepX);
        QVERIFY(view.tickPositionsX.last() >= visible.right() - view.tickStepX);
        // contains() compares doubles exactly, so the label at the origin has to be 0.0 itself and
        // not a tiny remainder of repeated adding.
        QVERIFY(view.tickPositionsY.contains(0.0));
    }

    void rulerTheme()
    {
        MV_QGraphicsView view;
        QCOMPARE(view.rulerColor, QColor(21, 26, 28));
        view.setRulerTheme("White");
        QCOMPARE(view.rulerColor, QColor(240, 240, 240));
        // An unknown name leaves the colours as they are. It is tried while White is set, because
        // after Black a fall back to the default colours would look the same.
        view.setRulerTheme("Pink");
        QCOMPARE(view.rulerColor, QColor(240, 240, 240));
        view.setRulerTheme("Black");
        QCOMPARE(view.rulerColor, QColor(21, 26, 28));
    }

    void bandDirectionRules_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("aSelected");
        QTest::addColumn<bool>("bSelected");
        // The band covers A wholly and B only in part.
        QTest::newRow("left to right: wholly inside only") << QPointF(5, 5) << QPointF(45, 35) << true << false;
        QTest::newRow("right to left: touching counts") << QPointF(45, 35) << QPointF(5, 5) << true << true;
        // Starting at x = 15 the band cuts through A as well as B, so neither is whole.
        QTest::newRow("left to right over nothing whole") << QPointF(15, 5) << QPointF(45, 35) << false << false;
    }
    void bandDirectionRules()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, aSelected);
        QFETCH(bool, bSelected);
        Fixture f;
        f.band(from, to);
        QCOMPARE(f.a->isSelected(), aSelected);
        QCOMPARE(f.b->isSelected(), bSelected);
        QVERIFY(!f.view->rubberBand->isVisible());
    }

    void bandColourFollowsDirection()
    {
        Fixture f;
        // The drag is sent event by event because the band has to be looked at while the button is
        // still down. Its path stays above y = 5 and so touches neither rectangle.
        sendMouse(f.vp(), QEvent::MouseButtonPress, f.at(0, 0), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(f.view->rubberBand->isVisible());
        sendMouse(f.vp(), QEvent::MouseMove, f.at(20, 5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.view->rubberBand->borderPen.color(), QColor(57, 72, 238));
        // Crossing to the left of the press point within the same drag must change the colour at
        // once, not only at the next press.
        sendMouse(f.vp(), QEvent::MouseMove, f.at(-20, 5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.view->rubberBand->borderPen.color(), QColor(130, 230, 220));
        sendMouse(f.vp(), QEvent::MouseButtonRelease, f.at(-20, 5), Qt::LeftButton, Qt::NoButton);
    }

    void bandModifiersCombineWithPreviousArea()
    {
        // The steps build on one another: each band starts from the area and selection that the
        // one before has left, so they cannot be reordered.
        Fixture f;
        f.band(QPointF(5, 5), QPointF(35, 35));
        QVERIFY(f.a->isSelected() && !f.b->isSelected());
        // Ctrl adds the new band to the previous area.
        f.band(QPointF(35, 5), QPointF(65, 35), Qt::ControlModifier);
        QVERIFY(f.a->isSelected() && f.b->isSelected());
        // Alt takes the band away from the area.
        f.band(QPointF(5, 5), QPointF(35, 35), Qt::AltModifier);
        QVERIFY(!f.a->isSelected() && f.b->isSelected());
        // Ctrl and Alt together count as neither: the band replaces the selection.
        f.band(QPointF(5, 5), QPointF(35, 35), Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.a->isSelected() && !f.b->isSelected());
    }

    void clickOnEmptyCanvasClearsSelection()
    {
        Fixture f;
        f.a->setSelected(true);
        // Press, move and release at one point between A and B, so the band has no size and covers
        // nothing.
        f.band(QPointF(35, 20), QPointF(35, 20));
        QVERIFY(!f.a->isSelected());
    }

    void wheelZoomsAboutPointer_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("factor");
        // The factor is a float widened to double. The double 1.15 differs from it by about 2e-8,
        // which at scale 5 would already exceed the 1e-9 allowed below.
        QTest::newRow("in") << 120 << double(1.15f);
        QTest::newRow("out") << -120 << double(1.0f / 1.15f);
        QTest::newRow("zero counts as in") << 0 << double(1.15f);
    }
    void wheelZoomsAboutPointer()
    {
        QFETCH(int, delta);
        QFETCH(double, factor);
        Fixture f;
        const QPoint pointer(200, 150);
        const QPointF under = f.view->mapToScene(pointer);
        // Ctrl and Shift together still zoom, although Shift alone pans.
        sendWheel(f.vp(), pointer, delta, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(qAbs(f.view->transform().m11() - 5 * factor) < 1e-9);
        const QPointF after = f.view->mapToScene(pointer);
        // Scroll bars move in whole pixels, so the point under the pointer may slip a little; 1.5
        // pixels are allowed, converted to scene units by the new scale.
        QVERIFY2(QLineF(under, after).length() < 1.5 / f.view->transform().m11(),
                 qPrintable(QString("%1,%2 -> %3,%4").arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));
    }

    void wheelPans_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QPointF>("shift");
        // One notch moves the view by 10 scene units, which is 50 pixels at scale 5. Down goes
        // right with Shift and down with Alt.
        QTest::newRow("shift down") << int(Qt::ShiftModifier) << -120 << QPointF(10, 0);
        QTest::newRow("shift up") << int(Qt::ShiftModifier) << 120 << QPointF(-10, 0);
        QTest::newRow("alt down") << int(Qt::AltModifier) << -120 << QPointF(0, 10);
        QTest::newRow("alt up") << int(Qt::AltModifier) << 120 << QPointF(0, -10);
    }
    void wheelPans()
    {
        QFETCH(int, modifiers);
        QFETCH(int, delta);
        QFETCH(QPointF, shift);
        Fixture f;
        const QPointF before = f.view->mapToScene(QPoint(0, 0));
        sendWheel(f.vp(), QPoint(100, 100), delta, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.view->transform().m11(), 5.0);
        // The scene point in the viewport's corner grows by the distance the view has travelled,
        // so its difference is the pan itself.
        const QPointF moved = f.view->mapToScene(QPoint(0, 0)) - before;
        QVERIFY(QLineF(moved, shift).length() < 0.5);
        QCOMPARE(f.scene->presses, 0);
    }

    void wheelIgnoresStepsToNonFiniteScale()
    {
        Fixture f;
        // One more step in would give 1.7e308 x 1.15, about 1.96e308, past the largest double of
        // about 1.8e308. The result would be infinite, so the scale has to stay as it was.
        f.view->setTransform(QTransform::fromScale(1.7e308, 1.7e308));
        sendWheel(f.vp(), QPoint(100, 100), 120);
        QCOMPARE(f.view->transform().m11(), 1.7e308);
    }

    void middleDragPansWithoutReachingScene()
    {
        Fixture f;
        const QPointF before = f.view->mapToScene(QPoint(0, 0));
        // Taken in pixels before the press, as the same scene point maps elsewhere once the view
        // has moved.
        const QPoint start = f.at(20, 20); // over item A
        sendMouse(f.vp(), QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton);
        QCOMPARE(f.view->dragMode(), QGraphicsView::ScrollHandDrag);
        sendMouse(f.vp(), QEvent::MouseMove, start + QPoint(-50, -30), Qt::NoButton, Qt::MiddleButton);
        sendMouse(f.vp(), QEvent::MouseButtonRelease, start + QPoint(-50, -30), Qt::MiddleButton, Qt::NoButton);
        QCOMPARE(f.view->dragMode(), QGraphicsView::NoDrag);
        const QPointF moved = f.view->mapToScene(QPoint(0, 0)) - before;
        // Dragging the canvas 50 pixels left and 30 up at scale 5 shows what lies 10 units further
        // right and 6 further down.
        QVERIFY(QLineF(moved, QPointF(10, 6)).length() < 0.5);
        QCOMPARE(f.scene->presses, 0);
        QCOMPARE(f.scene->releases, 0);
        QVERIFY(!f.a->isSelected());
        QVERIFY(!f.view->rubberBand->isVisible());
    }

    // The bounds of what a large scene shows, found a slice at a time while the scene changes
    // between the slices, are those of what it shows at the end.
    void shownBoundsFoundASliceAtATime_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("none") << QString();
        QTest::newRow("an item far away added") << "add";
        QTest::newRow("the item farthest away deleted") << "delete";
    }
    void shownBoundsFoundASliceAtATime()
    {
        QFETCH(QString, change);
        Fixture f;
        // Sets the right and bottom bounds alone, since the grid below ends near x = 297 and y =
        // 247. Deleting it therefore has to shrink the result.
        auto *far = f.scene->addRect(QRectF(900, 900, 10, 10));
        for (int i = 0; i < 3000; ++i)
            f.scene->addRect(QRectF((i % 60) * 5.0, (i / 60) * 5.0, 2, 2));
        QRectF bounds;
        // The deadline has already passed, so the call does one slice and returns false. With 3000
        // items there must be work left over, or the changes below would not fall between two
        // slices.
        QVERIFY(!f.view->findShownBounds(QDeadlineTimer(0), bounds));
        if (change == "add")
            f.scene->addRect(QRectF(-700, 3000, 10, 10));
        else if (change == "delete")
            delete far;
        // Ends only because each call gets further even with no time left; bounds is read once
        // true has come back.
        while (!f.view->findShownBounds(QDeadlineTimer(0), bounds)) {
        }
        QCOMPARE(bounds, f.view->shownBounds());
        // No item here is hidden, so the shown bounds and the bounds of all items agree.
        QCOMPARE(bounds, f.scene->itemsBoundingRect());
    }

    void zoomToFitAndSelection()
    {
        Fixture f;
        f.view->zoomToFit();
        const QRectF all = f.scene->itemsBoundingRect();
        QRectF visible = f.view->mapToScene(f.view->viewport()->rect()).boundingRect();
        QVERIFY(visible.contains(all));
        // The view keeps its proportions, so only the tighter side fits closely. One side within
        // 1.6 times the items is enough.
        QVERIFY(visible.width() < all.width() * 1.6 || visible.height() < all.height() * 1.6);

        // A hidden item far away does not count.
        auto *hidden = f.scene->addRect(QRectF(5000, 5000, 10, 10));
        // itemsBoundingRect() counts hidden items too, so a fit based on it would zoom far out
        // here.
        hidden->hide();
        f.view->zoomToFit();
        QCOMPARE(f.view->mapToScene(f.view->viewport()->rect()).boundingRect(), visible);

        const QTransform beforeSel = f.view->transform();
        // With nothing selected there is no area to fit, and the view must stay as it is.
        f.view->zoomToSelection();
        QCOMPARE(f.view->transform(), beforeSel);

        f.b->setSelected(true);
        // With a selection zoomTo fits that and not the whole drawing: B's centre is at x = 50,
        // while A and B together have theirs at x = 35.
        f.view->zoomTo();
        visible = f.view->mapToScene(f.view->viewport()->rect()).boundingRect();
        QVERIFY(visible.contains(QRectF(30, 0, 40, 40)));
        QVERIFY(qAbs(visible.center().x() - 50) < 1);
    }

    void zoomToAreaUsesNextBand()
    {
        Fixture f;
        f.view->zoomToArea();
        // The request stays set until a band has been drawn; that band zooms instead of selecting
        // and clears it.
        QVERIFY(f.view->areaZoomRequested);
        QCOMPARE(f.view->viewCursor.shape(), Qt::CrossCursor);
        // The band starts on item A, which must neither take the press nor become selected.
        f.band(QPointF(20, 15), QPointF(60, 45));
        QVERIFY(!f.a->isSelected());
        QCOMPARE(f.scene->presses, 0);
        QVERIFY(!f.view->areaZoomRequested);
        QCOMPARE(f.view->viewCursor.shape(), Qt::ArrowCursor);
        const QRectF visible = f.view->mapToScene(f.view->viewport()->rect()).boundingRect();
        // Half a unit is allowed on each side because the band's corners were rounded to pixels.
        QVERIFY(visible.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QRectF(20, 15, 40, 30)));
        QVERIFY(visible.width() < 40 * 1.5 || visible.height() < 30 * 1.5);
        // The next band selects again.
        f.band(QPointF(5, 5), QPointF(35, 35));
        QVERIFY(f.a->isSelected());
    }

    // The canvas a view makes itself smooths edges, whichever it is: an OpenGL one drawing
    // over several samples per pixel, or where OpenGL is drawn in software a raster one.
    void aViewsOwnCanvasSmoothsEdges()
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        QPainterPath slanted;
        slanted.moveTo(0, 0);
        slanted.lineTo(100, 37);
        slanted.addEllipse(QPointF(50, 45), 30, 25);
        scene.addDrawingItem(slanted, QStringLiteral("slanted"));
        MV_QGraphicsView view;
        view.setScene(&scene);
        view.setFixedSize(420, 320);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.viewport()->isVisible());
        view.setTransform(QTransform::fromScale(3, 3));
        view.centerOn(50, 40);
        // Gives the window system time to put the finished frame on the screen, since the picture
        // is taken from there and not from the widget.
        QTest::qWait(200);
        // From the screen, where an OpenGL canvas's frame is too.
        const QPoint at = view.viewport()->mapToGlobal(QPoint());
        const QImage shown =
            view.screen()->grabWindow(0, at.x(), at.y(), view.viewport()->width(), view.viewport()->height()).toImage();
        // Along the slanted line lie shades between the canvas and the pen, not only the two.
        QSet<QRgb> shades;
        for (int x = 0; x < 100; ++x) {
            // Follows the line y = 0.37 x and takes two pixels above and below, so that rounding
            // to a pixel cannot miss the edge.
            const QPoint p = view.mapFromScene(QPointF(x, x * 0.37));
            for (int dy = -2; dy <= 2; ++dy)
                shades.insert(shown.pixel(p + QPoint(0, dy)));
        }
        QVERIFY2(shades.size() > 4, qPrintable(QString::number(shades.size())));
    }

    // While the scene's repaints are held (a document being opened) the view shows the bed and
    // the rulers, none of the scene's objects; released, it shows them again.
    void aHeldViewPaintsNoObjects()
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        auto *counted = new PaintCountingRect(QRectF(0, 0, 40, 30));
        scene.addItem(counted);
        MV_QGraphicsView view;
        view.setScene(&scene);
        view.setFixedSize(420, 320);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.centerOn(20, 15);
        QTRY_VERIFY(counted->paints > 0);
        view.holdSceneRepaints(true);
        counted->paints = 0;
        // grab() paints right away, so the count can be checked without waiting for the event
        // loop.
        view.viewport()->grab();
        QCOMPARE(counted->paints, 0);
        QVERIFY(qAbs(view.viewScaleX - view.transform().m11()) < 1e-9); // the rulers were laid out
        view.holdSceneRepaints(false);
        // No update() is asked for here: releasing the hold has to bring about the repaint by
        // itself.
        QTRY_VERIFY(counted->paints > 0);
    }

    void overlayPathsAndLinesPaint()
    {
        Fixture f;
        f.view->previewPath.addRect(0, 0, 50, 50);
        f.view->highlightPath.addEllipse(0, 0, 20, 20);
        f.view->overlayLines << QLineF(0, 0, 100, 100);
        // Lines and colours are kept in two lists that go by the same index, so one colour is
        // added for the one line.
        f.view->overlayLineColors << QColor(Qt::green);
        const QImage shot = f.view->viewport()->grab().toImage();
        QVERIFY(!shot.isNull());
    }
};
VT_REGISTER_TEST(TestGraphicsView);
#include "tst_graphicsview.moc"
