// The vector tools page of the top panel and the Vector menu: every tool button is its menu
// entry's action, the fill-mode radios set plot modes on drawings and groups, and the nesting box
// draws the sheet and the nested parts without blocking the window.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectorpanelcontroller.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDir>
#include <QGraphicsPolygonItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>

#include <memory>

// One window serves all the tests: initTestCase opens it, init gives each test a new document, and
// cleanup switches off Nesting and Offset if they are on and lets the pool's work end. The
// privately inherited fixture brings the window and the shortcuts to its parts. What nesting draws
// is found on the canvas by item type and colours, through nestingItems() and sheets().
class TestVectorPage : public QObject, VectorWindowFixture
{
    Q_OBJECT

    VectorNestingGroupBox *nestingBox() const { return frame()->vectorNestingGroupBox; }

    // Plain polygon items only: the exact type test passes over the plot objects, which have types
    // of their own, and makes the cast valid. Ascending order puts the bottom item first, so a
    // sheet comes before the part lying on it, which nestingDrawsTheSheetAndTheParts relies on
    // when it takes items.at(1).
    QList<QGraphicsPolygonItem *> nestingItems() const
    {
        QList<QGraphicsPolygonItem *> found;
        for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
            if (item->type() == QGraphicsPolygonItem::Type)
                found << static_cast<QGraphicsPolygonItem *>(item);
        }
        return found;
    }

    // A sheet is told from a placed part by its look: no fill and a blue pen, where a part has a
    // green fill and a black pen. Drawing either in other colours means changing this test too.
    QList<QGraphicsPolygonItem *> sheets() const
    {
        QList<QGraphicsPolygonItem *> found;
        for (QGraphicsPolygonItem *item : nestingItems()) {
            if (item->brush().style() == Qt::NoBrush && item->pen().color() == Qt::blue)
                found << item;
        }
        return found;
    }

    // The trigger toggles the entry, so the box must be closed when this is called: with the box
    // open it would switch Nesting off, and the last check would fail.
    void openNestingBox()
    {
        // The recorder has to be there before the trigger, because the notice comes up during it.
        PromptRecorder prompts;
        menu()->vectorNestingAction->trigger();
        QVERIFY(prompts.sawText("This function is under development, and the results may not be accurate."));
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Under Development"));
        QVERIFY(nestingBox()->isVisible());
    }

private slots:
    void initTestCase()
    {
        open();
        // Set once on the shared controller, so nesting starts from the same seed in each test.
        controller()->nestingSeed = 5;
    }
    void cleanupTestCase() { close(); }

    // A new document starts without nested polygons, so the tests can compare absolute counts such
    // as one sheet or two items.
    void init() { central()->addNewDocument(QString()); }

    void cleanup()
    {
        // The casts give both entries the one type that the braced list needs.
        for (QAction *action : {static_cast<QAction *>(menu()->vectorNestingAction),
                                static_cast<QAction *>(menu()->vectorOffsetAction)}) {
            // Triggering toggles, so an entry that is off must be left alone or its box would
            // open.
            if (action->isChecked())
                action->trigger();
        }
        // The order matters: once the pool is idle, the events its work has posted are delivered
        // here, and not in the middle of the next test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    void pageShowsItsToolsInBothThemes()
    {
        // The selected drawing has the panel show the vector page. A widget on a stack page that
        // is not current counts as not visible, so this page must be the current one for the
        // visibility checks below to mean anything.
        addRect(QRectF(0, 0, 10, 10), "A")->setSelected(true);
        QCOMPARE(window->centralWidget->topPanel->stackedToolsWidget->currentWidget(), frame());
        for (MV_QToolButton *button : {frame()->vectorUniteBtn, frame()->vectorSubtractBtn, frame()->vectorIntersectBtn,
                                       frame()->vectorExcludeBtn, frame()->vectorBoundaryBtn, frame()->vectorSimplifyBtn,
                                       frame()->vectorOffsetBtn, frame()->vectorRestoreBtn, frame()->vectorSortBtn})
            QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        // These two stay hidden even while their page shows; Nesting is reached from the menu
        // instead.
        QVERIFY(!frame()->vectorFillStrokeBtn->isVisible());
        QVERIFY(!frame()->vectorNestingBtn->isVisible());
        QVERIFY(frame()->fillRadioBtn->isVisible());
        QVERIFY(!frame()->vectorOffsetGroupBox->isVisible());
        QVERIFY(!nestingBox()->isVisible());

        QDir().mkpath(vt::testOutputDir());
        const QString dir = vt::testOutputDir();
        // Events are processed after each switch, so that pending style and layout updates are in
        // the picture. The pictures are saved to be looked at and are compared with nothing; the
        // test itself only asks that the button still has an icon after both switches.
        window->mainMenu->BlackThemeAction->trigger();
        QCoreApplication::processEvents();
        window->centralWidget->topPanel->grab().save(QDir(dir).filePath("vector-page-dark.png"));
        window->mainMenu->whiteThemeAction->trigger();
        QCoreApplication::processEvents();
        window->centralWidget->topPanel->grab().save(QDir(dir).filePath("vector-page-light.png"));
        QVERIFY(!frame()->vectorUniteBtn->icon().isNull());
    }

    void everyButtonIsItsMenuEntry()
    {
        const QList<QPair<MV_QToolButton *, QAction *>> pairs{
            {frame()->vectorUniteBtn, menu()->vectorUniteAction},
            {frame()->vectorSubtractBtn, menu()->vectorSubtractAction},
            {frame()->vectorIntersectBtn, menu()->vectorIntersectAction},
            {frame()->vectorExcludeBtn, menu()->vectorExcludeAction},
            {frame()->vectorBoundaryBtn, menu()->vectorBoundaryAction},
            {frame()->vectorSimplifyBtn, menu()->vectorSimplifyAction},
            {frame()->vectorOffsetBtn, menu()->vectorOffsetAction},
            {frame()->vectorNestingBtn, menu()->vectorNestingAction},
            {frame()->vectorRestoreBtn, menu()->vectorRestoreAction},
        };
        // It has to outlive the loop: it also takes the notice that Nesting brings up when the
        // menu entry is triggered at the end.
        PromptRecorder prompts;
        for (const auto &pair : pairs) {
            QCOMPARE(pair.first->defaultAction(), pair.second);
            QCOMPARE(pair.first->toolTip(), pair.second->toolTip());
            // The spy watches the action, not the button: a click that missed the action would
            // count 0, and one that reached it twice would count 2.
            QSignalSpy triggered(pair.second, &QAction::triggered);
            // click() works on a button that is not shown, which the Nesting button needs.
            pair.first->click();
            QCOMPARE(triggered.size(), 1);
            // For a checkable entry such as Offset the second click switches it off again, so its
            // box does not stay open for the next pair.
            if (pair.second->isCheckable()) {
                QVERIFY(pair.first->isChecked());
                pair.first->click();
                QVERIFY(!pair.first->isChecked());
            }
        }
        // The booleans end in workers; a box they show comes while the answers are still given.
        QTRY_COMPARE_WITH_TIMEOUT(controller()->runningBooleans, 0, 60000);
        // The Restore button takes its action's (plain) checkability.
        QVERIFY(!frame()->vectorRestoreBtn->isCheckable());
        QCOMPARE(frame()->vectorExcludeBtn->toolTip(), QStringLiteral("Exclude the overlap of the selected shapes"));
        // Checking Nesting in the menu checks the hidden button too.
        menu()->vectorNestingAction->trigger();
        QVERIFY(frame()->vectorNestingBtn->isChecked());
        menu()->vectorNestingAction->trigger();
    }

    void fillRadiosSetPlotModesOnDrawingsAndGroups()
    {
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        MV_DrawingItem *b = addRect(QRectF(20, 0, 10, 10), "B");
        // The group's only child is an empty drawing: it is there to show that a mode set on the
        // group reaches its members.
        MV_DrawingItem *inner = new MV_DrawingItem(QPainterPath(), "inner", QTransform());
        auto *group = new MV_GroupItem({inner}, "G", QTransform());
        scene()->addPlotObject(group);
        MV_TextItem *text = scene()->addTextItem("Edit", "Text", QTransform());
        // Texts keep their own mode, whatever it is, so it is read before the first click and
        // compared after each one.
        const int textMode = text->plotMode;
        for (MV_PlotObject *object : std::initializer_list<MV_PlotObject *>{a, b, group, text})
            object->setSelected(true);
        // Read after the objects are added, since only the mode changes must leave the undo stack
        // as it is.
        const int steps = scene()->undoStack->count();

        for (const auto &radio : {qMakePair(frame()->fillRadioBtn, int(PlotFill)),
                                  qMakePair(frame()->fillOutlineRadioBtn, int(PlotFillAndOutline)),
                                  qMakePair(frame()->outlineRadioBtn, int(PlotOutline))}) {
            radio.first->click();
            QCOMPARE(a->plotMode, radio.second);
            QCOMPARE(b->plotMode, radio.second);
            QCOMPARE(group->plotMode, radio.second);
            QCOMPARE(inner->plotMode, radio.second);
            QCOMPARE(text->plotMode, textMode);
            // The selection was refreshed: it is the same objects again.
            QCOMPARE(scene()->selectionList.size(), 4);
        }
        QCOMPARE(scene()->undoStack->count(), steps);
    }

    void nestingDrawsTheSheetAndTheParts()
    {
        // Far outside the 300 by 100 sheet at the origin, so a nested copy cannot be confused with
        // its source, and the picture rendered below does not include the source.
        MV_DrawingItem *part = addRect(QRectF(500, 500, 100, 50), "part");
        part->setSelected(true);
        const int steps = scene()->undoStack->count();
        const int objects = scene()->items().size();
        openNestingBox();
        nestingBox()->okBtn->click();
        // The search runs outside the GUI thread: nothing is drawn until it ends.
        QVERIFY(nestingItems().isEmpty());
        // One sheet and one part.
        QTRY_COMPARE(nestingItems().size(), 2);

        const QList<QGraphicsPolygonItem *> items = nestingItems();
        QCOMPARE(sheets().size(), 1);
        QCOMPARE(sheets().first()->polygon().boundingRect(), QRectF(0, 0, 300, 100));
        QCOMPARE(sheets().first()->pen().widthF(), 2.0);
        QGraphicsPolygonItem *placed = items.at(1);
        QCOMPARE(placed->brush().color(), QColor(Qt::green));
        QCOMPARE(placed->pen().color(), QColor(Qt::black));
        // Upright on the sheet's bottom edge, or turned on its side.
        const QRectF at = placed->polygon().boundingRect();
        // Scene y grows downwards, so the sheet's bottom edge is y = 100. Upright, the part spans
        // y 50 to 100; turned, it is 50 wide and takes the full height from 0 to 100. Either way
        // it starts at x = 0.
        QVERIFY2(at == QRectF(0, 50, 100, 50) || at == QRectF(0, 0, 50, 100),
                 qPrintable(QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        QVERIFY(!(placed->flags() & QGraphicsItem::ItemIsSelectable));
        // A picture only: no undo step, the source stays where it was.
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(part->sceneBoundingRect().topLeft(), QPointF(500, 500));
        // The sheet and the placed part are the only additions; the count was taken before the box
        // opened.
        QCOMPARE(scene()->items().size(), objects + 2);

        QDir().mkpath(vt::testOutputDir());
        QImage picture(600, 200, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // The source is the sheet with a margin of 5 on each side. render() keeps the aspect
        // ratio, so the scale is the smaller of 600/310 and 200/110, about 1.82, and the drawing
        // is about 564 pixels wide.
        scene()->render(&painter, picture.rect(), QRectF(-5, -5, 310, 110));
        painter.end();
        picture.save(QDir(vt::testOutputDir()).filePath("vector-nesting-result.png"));
        nestingBox()->grab().save(QDir(vt::testOutputDir()).filePath("vector-nesting-box.png"));

        // OK again nests again: a second sheet and part on top of the first.
        nestingBox()->okBtn->click();
        QTRY_COMPARE(sheets().size(), 2);
    }

    // Two ways to end with a bare sheet: a width that cannot be read although a part is selected,
    // and a good width with no part to place.
    void sheetWithoutAreaDrawsOnlyItsOutline_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("select");
        QTest::newRow("width not a whole number") << "abc" << true;
        QTest::newRow("nothing selected") << "300" << false;
    }
    void sheetWithoutAreaDrawsOnlyItsOutline()
    {
        QFETCH(QString, width);
        QFETCH(bool, select);
        addRect(QRectF(0, 0, 100, 50), "part")->setSelected(select);
        openNestingBox();
        // setText() is not held back by a validator, so the field can be given text that could
        // perhaps not be typed.
        nestingBox()->widthEdit->setText(width);
        nestingBox()->okBtn->click();
        QTRY_COMPARE(sheets().size(), 1);
        // The sheet alone ends the wait above. A part arriving after it would be missed, so the
        // remaining work and its events are let through before the exact count.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(nestingItems().size(), 1);
        // The box lives as long as the window, so its width is put back for tests that nest on the
        // 300 wide sheet.
        nestingBox()->widthEdit->setText("300");
    }

    void cancelAndCloseHideTheBox()
    {
        openNestingBox();
        nestingBox()->cancelBtn->click();
        QVERIFY(!nestingBox()->isVisible());
        QVERIFY(!menu()->vectorNestingAction->isChecked());
        // Opens the box only because Cancel has unchecked the entry: had it stayed checked, this
        // trigger would switch it off.
        openNestingBox();
        nestingBox()->close();
        QVERIFY(!menu()->vectorNestingAction->isChecked());
        QVERIFY(!frame()->vectorNestingBtn->isChecked());
    }
};

// The moc output included below must follow the class, as a Q_OBJECT class declared in a .cpp file
// needs it in the same file.
VT_REGISTER_TEST(TestVectorPage);
#include "tst_vectorpage.moc"
