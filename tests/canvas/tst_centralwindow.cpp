/*
 * Checks the tabbed main canvas window: its tab bar and "+" button, the grid that lays tool
 * overlays over the pages, and the toggles inside two of those overlays. Each slot builds a fresh
 * CentralWindow, and those that test visibility show it first and wait for exposure, since a child
 * counts as visible only once its window is shown. Positions are tested twice, as cells and
 * alignments in the layout and as real geometry after a resize.
 */
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "model/mv_qgraphicsscene.h"
#include "settings/settingsscrollarea.h"
#include "machinepanel/machinewidget.h"
#include "testregistry.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <memory>

class TestCentralWindow : public QObject
{
    Q_OBJECT
private slots:
    void tabsAtBottomWithCloseButtonsAndPlus()
    {
        CentralWindow w;
        QCOMPARE(w.objectName(), QString("documentTabWidget"));
        QCOMPARE(w.tabBar()->objectName(), QString("DocumentTabBar"));
        QCOMPARE(w.tabPosition(), QTabWidget::South);
        QVERIFY(w.tabsClosable());
        QCOMPARE(w.cornerWidget(Qt::BottomLeftCorner), static_cast<QWidget *>(w.addDocBtn));
        QCOMPARE(w.addDocBtn->text(), QString("+"));

        // Declared after the window, so it is destroyed first; a graphics scene detaches itself
        // from its views on destruction, which leaves the view without a dangling scene when the
        // window deletes it.
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        auto *view = new MV_QGraphicsView(&w);
        view->setScene(&scene);
        w.addTab(view, "Untitled");
        w.resize(1200, 800);
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        QCOMPARE(w.tabText(0), QString("Untitled"));
        // The style decides on which side of a tab the close button sits, so the right side is
        // tried first and then the left.
        QWidget *close = w.tabBar()->tabButton(0, QTabBar::RightSide);
        if (!close)
            close = w.tabBar()->tabButton(0, QTabBar::LeftSide);
        QVERIFY(close);
        QVERIFY(close->isVisible());
        // The tab bar lies below the page, the "+" button at its left end.
        QVERIFY(w.tabBar()->geometry().top() >= view->geometry().bottom());
        QVERIFY(w.addDocBtn->geometry().left() <= w.tabBar()->geometry().left());

        // The spy must exist before the click, as it records only signals emitted after its
        // construction.
        QSignalSpy closeRequests(&w, &QTabWidget::tabCloseRequested);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(closeRequests.count(), 1);
        QCOMPARE(w.count(), 1); // the controller decides what a close request does
    }

    // Each row becomes one run of overlayCells(). Overlays are named by strings because no window
    // exists yet when the rows are built; the names must match the keys of the hash there.
    void overlayCells_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("alignment");
        QTest::newRow("view utilities") << "viewUtilities" << 0 << 0 << int(Qt::AlignTop | Qt::AlignLeft);
        QTest::newRow("path planning") << "pathPlanning" << 2 << 0 << int(Qt::AlignBottom | Qt::AlignLeft);
        QTest::newRow("machine run") << "machineRun" << 2 << 1 << int(Qt::AlignBottom | Qt::AlignHCenter);
        // Shares cell (2, 1) and its alignment with the machine run overlay.
        QTest::newRow("progress") << "progress" << 2 << 1 << int(Qt::AlignBottom | Qt::AlignHCenter);
        QTest::newRow("settings and machine")
            << "settingsAndMachine" << 2 << 2 << int(Qt::AlignBottom | Qt::AlignRight);
    }
    void overlayCells()
    {
        QFETCH(QString, overlay);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, alignment);
        CentralWindow w;
        const QHash<QString, QWidget *> overlays = {
            {"viewUtilities", w.viewUtilitiesWidget},   {"pathPlanning", w.pathPlanningWidget},
            {"machineRun", w.machineRunWidget},         {"progress", w.progressBarWidget},
            {"settingsAndMachine", w.settingsAndMachineWidget}};
        // An unknown name yields a null pointer, so a row without a matching key stops at the next
        // check.
        QWidget *widget = overlays.value(overlay);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), static_cast<QWidget *>(&w));
        auto *grid = qobject_cast<QGridLayout *>(w.layout());
        QVERIFY(grid);
        // The order is left, top, right, bottom: 40 at the left and top, 30 at the right and
        // bottom.
        QCOMPARE(grid->contentsMargins(), QMargins(40, 40, 30, 30));
        // Gives -1 when the widget isn't in this grid, which is ruled out before the position is
        // read.
        const int index = grid->indexOf(widget);
        QVERIFY(index >= 0);
        int r = -1, c = -1, rs = 0, cs = 0;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        QCOMPARE(r, row);
        QCOMPARE(c, column);
        // Compared as int because the data column holds the flags as int.
        QCOMPARE(int(grid->itemAt(index)->alignment()), alignment);
    }

    // Turns the grid's margins into pixel positions in a window of known size, with a view as the
    // current page beneath the overlays.
    void overlaysStandInTheCornersOfTheCanvas()
    {
        CentralWindow w;
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        auto *view = new MV_QGraphicsView(&w);
        view->setScene(&scene);
        w.addTab(view, "Untitled");
        w.resize(1400, 900);
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        // Showing a window also shows its children unless they were hidden explicitly, so the
        // progress bar must have been hidden on its own.
        QVERIFY(!w.progressBarWidget->isVisible());
        const QRect utilities = w.viewUtilitiesWidget->geometry();
        QCOMPARE(utilities.topLeft(), QPoint(40, 40));
        const QRect settings = w.settingsAndMachineWidget->geometry();
        // QRect::right() is left + width - 1, hence the extra 1: in a window 1400 wide the last
        // column is 1400 - 30 - 1 = 1369. The same holds for bottom(): 900 - 30 - 1 = 869.
        QCOMPARE(settings.right(), w.width() - 30 - 1);
        QCOMPARE(settings.bottom(), w.height() - 30 - 1);
        const QRect planning = w.pathPlanningWidget->geometry();
        QCOMPARE(planning.left(), 40);
        QCOMPARE(planning.bottom(), w.height() - 30 - 1);
        // The overlays float above the page of the current tab.
        QVERIFY(view->geometry().contains(utilities.center()));
        QVERIFY(view->geometry().contains(settings.center()));
    }

    void showHideToggleHidesZoomButtons()
    {
        CentralWindow w;
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        Graphics_ViewUtilitiesWidget *u = w.viewUtilitiesWidget;
        QVERIFY(u->showAllBtn->isChecked());
        QVERIFY(u->zoomToFitBtn->isVisible());
        u->showAllBtn->click();
        QVERIFY(!u->zoomToFitBtn->isVisible() && !u->zoomToSelectionBtn->isVisible()
                && !u->zoomToAreaBtn->isVisible());
        // The toggle has to stay visible itself, or the user couldn't bring the zoom buttons back.
        QVERIFY(u->showAllBtn->isVisible());
        u->showAllBtn->click();
        QVERIFY(u->zoomToFitBtn->isVisible() && u->zoomToAreaBtn->isVisible());
    }

    void settingsAndMachineTogglesExcludeEachOther()
    {
        CentralWindow w;
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        Graphics_SettingsAndMachineWidget *s = w.settingsAndMachineWidget;
        QVERIFY(!s->settingsScrollArea->isVisible() && !s->machineWidget->isVisible());
        // setChecked() emits toggled() but not clicked(), so the panels have to follow the checked
        // state and not just mouse clicks.
        s->settingsBtn->setChecked(true);
        QVERIFY(s->settingsScrollArea->isVisible());
        s->machineBtn->setChecked(true);
        // Checking one button unchecks the other, and the panel of the unchecked one closes with
        // it.
        QVERIFY(!s->settingsBtn->isChecked());
        QVERIFY(!s->settingsScrollArea->isVisible());
        QVERIFY(s->machineWidget->isVisible());
        // Both may be off at once: unchecking the machine button closes its panel without bringing
        // the settings back.
        s->machineBtn->setChecked(false);
        QVERIFY(!s->machineWidget->isVisible() && !s->settingsBtn->isChecked());
    }
};
VT_REGISTER_TEST(TestCentralWindow);
#include "tst_centralwindow.moc"
