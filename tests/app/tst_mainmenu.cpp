/*
 * Checks the main menu on its own, without a window: the order of its entries, the properties of
 * its actions, who owns them, and how the two sorting choices affect each other. Two helpers turn
 * a menu into comparable data, one listing the entries of a single level and the other collecting
 * actions through all submenus. One MainMenu is built at the start and shared by the tests that
 * only read it. The test that triggers actions builds its own, because the shared one has to keep
 * its initial state.
 */
#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "testregistry.h"
#include "tools/imagemenu.h"
#include "tools/vectormenu.h"
#include "widgets/mv_qaction.h"

#include <QTest>

namespace {
// Describes one level of a menu as strings, so that order and kind are compared in one step. A
// separator becomes "|", a submenu gets ">" before its title, as in ">&File", and a plain action
// gives its text. The & that marks the keyboard mnemonic is kept, so a moved mnemonic fails too.
QStringList entriesOf(const QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << "|";
        else if (a->menu())
            out << ">" + a->menu()->title();
        else
            out << a->text();
    }
    return out;
}

// Every action reachable from the popup, through all submenus.
QList<QAction *> reachable(const QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        // The action that opens a submenu is listed as well, directly before the submenu's own
        // actions.
        out << a;
        if (a->menu())
            out << reachable(a->menu());
    }
    return out;
}
} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT
    MainMenu *menu = nullptr;

private slots:
    // The table test later checks which actions carry an icon, so the application's resources are
    // set up before the menu is built.
    void initTestCase()
    {
        initApplicationResources();
        menu = new MainMenu(nullptr);
    }
    // The menu was created without a parent, so no other object deletes it.
    void cleanupTestCase() { delete menu; }

    // An entry that is added, renamed or moved has to be changed here as well, since whole lists
    // are compared. Recent Files shows up as a submenu although it is still empty.
    void submenusInOrder()
    {
        QCOMPARE(entriesOf(menu), (QStringList{">&File", ">&Edit", ">&View", ">&Image", ">&Vector",
                                               ">&Settings", ">&Mode", ">&Help"}));
        QCOMPARE(entriesOf(menu->fileMenu),
                 (QStringList{"&New Plot", ">&Recent Files", "&Open", "&Save", "Save &As..", "SaveAs SVG",
                              "SaveAs DXF", "|", ">&Load File", "&Exit.."}));
        QCOMPARE(entriesOf(menu->loadFileMenu), (QStringList{"&Add &Images", "Add &SVG", "Add &DXF"}));
        QCOMPARE(entriesOf(menu->editMenu),
                 (QStringList{"&Undo", "&Redo", "|", "&Delete", "&Copy", "&Paste"}));
        QCOMPARE(entriesOf(menu->viewMenu), (QStringList{"&Zoom To", "|", ">&Change Theme"}));
        QCOMPARE(entriesOf(menu->changeThemeMenu), (QStringList{"Dark Theme", "Light Theme"}));
        QCOMPARE(entriesOf(menu->settingsMenu), (QStringList{"&Configuration", "&Advance Configuration"}));
        QCOMPARE(entriesOf(menu->sortPolygonsMenu), (QStringList{"&Sort by Distance", "&Sort by Chains"}));
        QCOMPARE(entriesOf(menu->helpMenu), (QStringList{"&Tutorial", "&About"}));
        QCOMPARE(entriesOf(menu->imageMenu),
                 (QStringList{"&Adjust Images", "&Invert Images", "&Trim Images", "&Crop Image",
                              "&Erase Image", "&Dither Image", "&Trace images", "&Restore images"}));
        QCOMPARE(entriesOf(menu->vectorMenu),
                 (QStringList{"&Fill and Stroke", "&Unite vectors", "&Subtract vectors", "&Intersect vectors",
                              "&Exclude vectors", "&Boundary vectors", "&Simplify vectors", "&Offset vectors",
                              "&Nesting vectors", "&Restore vectors"}));
        // Nothing has been opened in this test, so the list of recent files has no entries to
        // show.
        QVERIFY(menu->recentFilesMenu->actions().isEmpty());
        // These two menus must be children of the main menu, so that they are deleted along with
        // it.
        QCOMPARE(menu->imageMenu->parent(), menu);
        QCOMPARE(menu->vectorMenu->parent(), menu);
    }

    // One row for each action. The name serves both as the row's label and as the object name by
    // which the action is looked up, so renaming an object breaks its row.
    void actionTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("inPopup");
        // An empty key sequence: rows that use it require the action to have no shortcut at all.
        const QKeySequence none;
        // Takes plain literals so that a row fits on a line or two. The three flags at the end
        // are, in order, icon, checkable and reachable from the popup.
        auto row = [&](const char *name, const char *text, const char *tip, const QKeySequence &key,
                       bool icon, bool checkable, bool shown) {
            QTest::newRow(name) << name << text << tip << key << icon << checkable << shown;
        };
        row("configPanelAction", "&Configuration", "Machine Configuration", none, true, true, true);
        row("advanceConfigPanelAction", "&Advance Configuration", "Advance Configuration", none, true, true, true);
        row("newPlotAction", "&New Plot", "Create a new document", QKeySequence(Qt::CTRL + Qt::Key_N), false, false, true);
        row("openAction", "&Open", "Open a document", QKeySequence(Qt::CTRL + Qt::Key_O), false, false, true);
        row("saveAction", "&Save", "Save the current document", QKeySequence(Qt::CTRL + Qt::Key_S), false, false, true);
        row("saveAsAction", "Save &As..", "Save the current document as..",
            QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S), false, false, true);
        row("saveAsSVGAction", "SaveAs SVG", "Save the current document as SVG..", none, false, false, true);
        row("exitAction", "&Exit..", "Exit the application", QKeySequence(Qt::CTRL + Qt::Key_Q), false, false, true);
        row("addImageAction", "&Add &Images", "Add multiple images from a folder",
            QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_I), false, false, true);
        row("addSVGAction", "Add &SVG", "Load SVG files", none, false, false, true);
        row("addDXFAction", "Add &DXF", "Load DXF files", none, false, false, true);
        // The drawing actions belong to the menu object but aren't listed in the popup, hence the
        // last false. They exist for other parts of the window, such as the tool buttons that
        // follow their checked state.
        row("drawLineAction", "Draw &Line", "Draw Line", none, true, true, false);
        row("drawRectAction", "Draw &Rectangle", "Draw Rectangle", none, true, true, false);
        row("drawEllipseAction", "Draw &Ellipse", "Draw Ellipse", none, true, true, false);
        row("drawPolygonAction", "Draw &Polygon", "Draw Polygon", none, true, true, false);
        row("drawPenAction", "Draw &Curves", "Draw Curves", none, false, false, false);
        row("addTextAction", "Add &Text", "Add Empty Text", none, true, true, false);
        row("undoAction", "&Undo", "Undo the last action", QKeySequence(Qt::CTRL + Qt::Key_Z), false, false, true);
        row("redoAction", "&Redo", "Redo the last action", QKeySequence(Qt::CTRL + Qt::Key_Y), false, false, true);
        row("deleteAction", "&Delete", "Delete Selected Items", QKeySequence(Qt::Key_Delete), false, false, true);
        row("copyAction", "&Copy", "Copy Selected Items", QKeySequence(Qt::CTRL + Qt::Key_C), false, false, true);
        row("pasteAction", "&Paste", "Paste Copied Items", QKeySequence(Qt::CTRL + Qt::Key_V), false, false, true);
        row("zoomToAction", "&Zoom To", "Zoom to Fit / Selection", QKeySequence(Qt::Key_Z), false, false, true);
        // This action and the two after it are children of the menu that the popup does not list;
        // only the general Zoom To entry is.
        row("zoomToFitAction", "&Zoom To Fit", "Zoom to Fit", none, false, false, false);
        row("zoomToSelectionAction", "Zoom To &Selection", "Zoom To Selection", none, false, false, false);
        row("zoomToAreaAction", "Zoom To &Area", "Zoom To Area", none, false, false, false);
        row("BlackThemeAction", "Dark Theme", "Change the current theme", none, false, false, true);
        row("whiteThemeAction", "Light Theme", "Change the current theme", none, false, false, true);
        row("tutorialAction", "&Tutorial", "Tutorial", none, false, false, true);
        row("aboutAction", "&About", "About", none, false, false, true);
        // From here on the actions sit in the image and vector submenus, so finding them depends
        // on a search that goes below the main menu's direct children.
        row("imageTraceAction", "&Trace images", "Create vector / trace of the images",
            QKeySequence(Qt::CTRL + Qt::Key_T), true, false, true);
        row("imageDitheringAction", "&Dither Image", "", none, true, true, true);
        row("vectorOffsetAction", "&Offset vectors", "Create an offsetted shape", none, true, true, true);
    }

    void actionTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, hasIcon);
        QFETCH(bool, checkable);
        QFETCH(bool, inPopup);
        // The search is recursive, so it also finds actions owned by a submenu, such as
        // configPanelAction in the settings menu. Exactly one match is required: two objects
        // sharing a name would make a lookup by name ambiguous.
        const QList<MV_QAction *> found = menu->findChildren<MV_QAction *>(name);
        QCOMPARE(found.size(), 1);
        MV_QAction *action = found.first();
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), tip);
        // QAction returns a text derived from its label when no tool tip was set, so a row with an
        // empty tip can't compare it and checks the status tip alone.
        if (!tip.isEmpty())
            QCOMPARE(action->toolTip(), tip);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(!action->icon().isNull(), hasIcon);
        QCOMPARE(action->isCheckable(), checkable);
        // Compared in both directions: an action that should stay out of the popup fails the test
        // if it turns up in some submenu.
        QCOMPARE(reachable(menu).contains(action), inPopup);
        // Holds because no test triggers actions of the shared menu.
        QVERIFY(!action->isChecked());
    }

    // Ties the public members to real objects: each one listed must be set and be a direct child
    // of the main menu, so that it is deleted with it. Apart from configPanelAction, object names
    // are left to the table test.
    void membersMatchObjectNames()
    {
        const QList<MV_QAction *> members{
            menu->newPlotAction,  menu->openAction,        menu->saveAction,        menu->saveAsAction,
            menu->saveAsSVGAction, menu->saveAsDXFAction,   menu->exitAction,        menu->addImageAction,
            menu->addSVGAction,   menu->addDXFAction,      menu->drawLineAction,    menu->drawRectAction,
            menu->drawEllipseAction, menu->drawPolygonAction, menu->drawPenAction,  menu->addTextAction,
            menu->undoAction,     menu->redoAction,        menu->deleteAction,      menu->copyAction,
            menu->pasteAction,    menu->zoomToAction,      menu->zoomToFitAction,   menu->zoomToSelectionAction,
            menu->zoomToAreaAction, menu->BlackThemeAction, menu->whiteThemeAction, menu->tutorialAction,
            menu->aboutAction};
        for (MV_QAction *a : members) {
            QVERIFY(a);
            QCOMPARE(a->parent(), menu);
        }
        QCOMPARE(menu->settingsMenu->configPanelAction->objectName(), QString("configPanelAction"));
        // The configuration action is owned by its submenu and not by the main menu, so it can't
        // go in the list above.
        QCOMPARE(menu->settingsMenu->configPanelAction->parent(), menu->settingsMenu);
        // The DXF export action has no row in the table, so its tool tip is checked here.
        QVERIFY(!menu->saveAsDXFAction->toolTip().isEmpty());
    }

    // Each choice below triggers one action as a user would; the table gives the states after it.
    void runModesUncheckEachOther_data()
    {
        // Each "d" triggers sorting by distance and each "c" sorting by chains, in the order of
        // the list.
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<bool>("distance");
        QTest::addColumn<bool>("chains");
        // With no choice made, sorting by chains is already on. The other rows start from this
        // state.
        QTest::newRow("start") << QStringList() << false << true;
        QTest::newRow("distance") << QStringList{"d"} << true << false;
        QTest::newRow("distance then chains") << QStringList{"d", "c"} << false << true;
        // Triggering the checked entry switches it off and nothing takes its place, so both can be
        // off. An exclusive QActionGroup would not allow that.
        QTest::newRow("checked one again") << QStringList{"c"} << false << false;
        // The first "d" turns distance on and chains off; the second turns distance off again and
        // does not bring chains back.
        QTest::newRow("distance twice") << QStringList{"d", "d"} << false << false;
    }

    void runModesUncheckEachOther()
    {
        QFETCH(QStringList, choices);
        QFETCH(bool, distance);
        QFETCH(bool, chains);
        // A menu of its own for each row, because the result depends on the initial state and on
        // every trigger since.
        MainMenu fresh(nullptr);
        SortPolygonsMenu *sort = fresh.sortPolygonsMenu;
        QVERIFY(sort->sortByDistanceAction->isCheckable());
        // trigger() toggles a checkable action and emits its signals, as a click in the menu does;
        // setting the checked state directly would skip triggered().
        for (const QString &c : choices)
            (c == "d" ? sort->sortByDistanceAction : sort->sortByChainsAction)->trigger();
        QCOMPARE(sort->sortByDistanceAction->isChecked(), distance);
        QCOMPARE(sort->sortByChainsAction->isChecked(), chains);
    }
};

VT_REGISTER_TEST(TestMainMenu);
#include "tst_mainmenu.moc"
