/*
 * Calls the planner's colour function and the window controller's motion methods, then counts and
 * inspects the items they leave in a scene or the lines they leave in the preview view. One
 * ControllerFixture serves the whole class; before each test a new document is added and the
 * preview's two overlay lists are emptied, so counts start from nothing. The controller's methods
 * are called by name through QMetaObject::invokeMethod, and its result is checked, so a name or
 * argument list that no longer matches fails the test. Two of the tests end by showing a window
 * and saving a screenshot of it.
 */
#include "tst_controllerfixture.h"

#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/motioncolours.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "planner/motionpolygon.h"
#include "testregistry.h"

#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QScreen>
#include <QTest>
#include <QUndoStack>

namespace {

// qgraphicsitem_cast compares type() with Item::Type, so an item that reports a type of its own is
// left out even when its class derives from Item. Plot objects in the scene therefore do not
// disturb the counts.
template <class Item>
QList<Item *> itemsOf(QGraphicsScene *scene)
{
    QList<Item *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *typed = qgraphicsitem_cast<Item *>(item))
            found << typed;
    }
    return found;
}

QList<QGraphicsLineItem *> lineItems(QGraphicsScene *scene)
{
    return itemsOf<QGraphicsLineItem>(scene);
}

QList<QGraphicsPolygonItem *> polygonItems(QGraphicsScene *scene)
{
    return itemsOf<QGraphicsPolygonItem>(scene);
}

// Shows the window, lets it settle, shows the rectangle in the view and keeps a screenshot.
void saveScreenOf(QWidget *window, QGraphicsView *view, const QRectF &rect, const QString &name)
{
    // A failed QVERIFY in here returns from this helper and not from the test, so callers make
    // this their last step.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    // The fit is worked out from the viewport's size at this moment, so it has to come after the
    // window has settled.
    view->fitInView(rect, Qt::KeepAspectRatio);
    QTest::qWait(100);
    // Reads the pixels on the screen instead of rendering the widget again, hence the waits before
    // it.
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY(shot.save(vt::testOutputDir() + QLatin1Char('/') + name));
}

} // namespace

class TestControllerPlanner : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ControllerFixture> app;
    CentralWindowController *central() const { return app->central(); }
    PreviewGroupBox *preview() const { return app->tabs()->pathPlanningWidget->previewGroupBox; }

private slots:
    void initTestCase() { app.reset(new ControllerFixture); }
    void cleanupTestCase() { app.reset(); }
    // Each test on a fresh document and an empty preview.
    void init()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nvantrel.planner.debug=false"));
        central()->addNewDocument();
        // The two lists run in parallel, one colour for each line, so they are emptied together.
        preview()->previewView->overlayLines.clear();
        preview()->previewView->overlayLineColors.clear();
    }

    void speedColours_data()
    {
        // The limit is the 20 that speedColours() passes, so 40 is twice the limit. Hue 355 stands
        // for rest, and the tests below rely on that value too.
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("hue");
        QTest::newRow("at rest") << 0.0 << 355;
        QTest::newRow("at the limit") << 20.0 << 100;
        QTest::newRow("far beyond the limit") << 40.0 << 0;
    }

    void speedColours()
    {
        QFETCH(double, speed);
        QFETCH(int, hue);
        const QColor colour = motionSpeedColour(speed, 20);
        QVERIFY(colour.isValid());
        // hsvHue() gives -1 for a grey, so the expected 0 still means a real red.
        QCOMPARE(colour.hsvHue(), hue);
    }

    void jerkCodeDrawsTheBuiltInArc()
    {
        // Nothing is selected in the new document, which is why the built-in arc gets planned.
        MV_QGraphicsScene *scene = central()->currentScene;
        QVERIFY(QMetaObject::invokeMethod(central(), "testJerkCode"));
        const QList<QGraphicsPolygonItem *> outlines = polygonItems(scene);
        QCOMPARE(outlines.size(), 1);
        QCOMPARE(outlines.first()->polygon().size(), 17);
        QCOMPARE(outlines.first()->pen().color(), QColor(Qt::gray));
        QCOMPARE(outlines.first()->pen().width(), 1);
        QVERIFY(outlines.first()->pen().isCosmetic());
        QCOMPARE(outlines.first()->brush().style(), Qt::NoBrush);

        QPolygonF arc = outlines.first()->polygon();
        // Plans the drawn polygon a second time to learn how many lines to expect: one between
        // neighbouring states, so 500 states would mean 499 lines. These arguments have to agree
        // with what testJerkCode plans with.
        const MotionPolygon plan(arc, 20, 0.8, 5000, 500000);
        const QList<QGraphicsLineItem *> lines = lineItems(scene);
        QCOMPARE(lines.size(), plan.motionStates.size() - 1);
        int coloured = 0;
        for (QGraphicsLineItem *line : lines) {
            QCOMPARE(line->pen().width(), 2);
            QVERIFY(line->pen().color().isValid());
            // Hue 355 is the colour of rest, so this counts the lines drawn in motion; more than
            // half must be.
            coloured += line->pen().color().hue() != 355;
        }
        QVERIFY(coloured > lines.size() / 2);
        // Drawn items are no plot objects: nothing to undo.
        QCOMPARE(scene->undoStack->count(), 0);

        saveScreenOf(app->window.get(), central()->currentView, QRectF(-12, -2, 24, 14),
                     QStringLiteral("planner_jerk_code_arc.png"));
    }

    void jerkCodePlansTheFirstSelectedObject()
    {
        MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 30, 20));
        rect->setSelected(true);
        app->addRect(QRectF(60, 10, 30, 20))->setSelected(true);
        QVERIFY(QMetaObject::invokeMethod(central(), "testJerkCode"));
        const QList<QGraphicsPolygonItem *> outlines = polygonItems(central()->currentScene);
        QCOMPARE(outlines.size(), 1);
        // Width 3 tells the outline of a selected object from the built-in arc, which is drawn
        // with width 1.
        QCOMPARE(outlines.first()->pen().width(), 3);
        // Only the first object of the selection list is planned.
        const QRectF first = central()->currentScene->selectionList.first()->sceneBoundingRect();
        QCOMPARE(outlines.first()->polygon().boundingRect(), first);
        QVERIFY(lineItems(central()->currentScene).size() > 100);
    }

    void jerkCodeWithoutSpeedLimitPlansNothing()
    {
        MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 30, 20));
        rect->plotProperties = copyOfDefaultPlotProperties();
        // With a cutting speed of zero the call itself still succeeds, but neither an outline nor
        // a line may appear.
        rect->plotProperties->outline.CuttingSpeed = 0;
        rect->setSelected(true);
        QVERIFY(QMetaObject::invokeMethod(central(), "testJerkCode"));
        QVERIFY(polygonItems(central()->currentScene).isEmpty());
        QVERIFY(lineItems(central()->currentScene).isEmpty());
    }

    void motionLinesGoToThePreviewView()
    {
        MV_QGraphicsView *view = preview()->previewView;
        // The point (10, 0) lies in the middle of a straight side, and the last point repeats the
        // first to close the shape.
        const QPolygonF square(QVector<QPointF>{{0, 0}, {10, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
        QVERIFY(QMetaObject::invokeMethod(central(), "testMotion", Q_ARG(QPolygonF, square)));
        QVERIFY(view->overlayLines.size() > 1000);
        QCOMPARE(view->overlayLines.size(), view->overlayLineColors.size());
        // At rest: hue 355 at value 100; the lines start at the first point.
        QCOMPARE(view->overlayLines.first().p1(), QPointF(0, 0));
        // QColor equality also compares the colour model, so an RGB colour that looks the same
        // would not match.
        QCOMPARE(view->overlayLineColors.last(), QColor::fromHsv(355, 255, 100, 255));

        const int before = view->overlayLines.size();
        // A single point leaves no way to travel: no line is added and the earlier ones stay.
        QVERIFY(QMetaObject::invokeMethod(central(), "testMotion", Q_ARG(QPolygonF, QPolygonF({QPointF(1, 1)}))));
        QCOMPARE(view->overlayLines.size(), before);
    }

    void smoothedMotionGoesToThePreviewScene()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(30, 0);
        path.lineTo(30, 20);
        path.cubicTo(20, 30, 10, 30, 0, 20);
        // No preview yet: nothing to draw in.
        QVERIFY(QMetaObject::invokeMethod(central(), "calculateAndVisualizeMotion", Q_ARG(QPainterPath, path),
                                          Q_ARG(double, 30), Q_ARG(double, 3000), Q_ARG(double, 50000)));
        auto *scene = new MV_QGraphicsScene(QRectF(-10, -10, 60, 50), central());
        // The controller draws into previewScene while the view shows what setScene() gave it, so
        // both must name the same scene.
        central()->previewScene = scene;
        MV_QGraphicsView *view = preview()->previewView;
        view->setScene(scene);
        // The same call as above with the same values; only the scene is new, so the lines come
        // from having one.
        QVERIFY(QMetaObject::invokeMethod(central(), "calculateAndVisualizeMotion", Q_ARG(QPainterPath, path),
                                          Q_ARG(double, 30), Q_ARG(double, 3000), Q_ARG(double, 50000)));
        const QList<QGraphicsLineItem *> lines = lineItems(scene);
        QVERIFY(lines.size() > 1000);
        for (QGraphicsLineItem *line : lines)
            QVERIFY(line->pen().color().isValid());

        // The preview window shows both: the scene's lines and the view's foreground lines.
        QVERIFY(QMetaObject::invokeMethod(
            central(), "testMotion",
            Q_ARG(QPolygonF, QPolygonF(QVector<QPointF>{{5, 5}, {25, 5}, {25, 15}, {5, 15}}))));
        saveScreenOf(preview(), view, QRectF(-5, -5, 45, 35), QStringLiteral("planner_preview_motion.png"));
    }
};

// Makes the class known to the test runner. The moc file is included below because a class with
// Q_OBJECT is defined in this source file.
VT_REGISTER_TEST(TestControllerPlanner);
#include "tst_controller_planner.moc"
