/*
 * Builds the application's menu tree and the actions in it. The MainMenu constructor runs buildUi,
 * which first makes the submenus and then calls the create functions that fill them, so those rely
 * on the submenu pointers being set. The actions are only made and placed here; apart from the two
 * sort modes, which keep each other unchecked, nothing in this code connects them to work, so
 * other code reaches them through the public members.
 */
#include "app/mainmenu.h"

#include "tools/imagemenu.h"
#include "tools/vectormenu.h"
#include "widgets/mv_qaction.h"

SettingsMenu::SettingsMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
}

SortPolygonsMenu::SortPolygonsMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
}

// Runs on triggered, which a user's choice emits and setChecked does not. Unchecking the other
// action here therefore does not call its slot, and the two slots cannot call each other in a
// loop.
void SortPolygonsMenu::onSortByDistanceTriggered(bool checked)
{
    if (checked)
        sortByChainsAction->setChecked(false);
}

void SortPolygonsMenu::onSortByChainsTriggered(bool checked)
{
    // As above, only checking acts on the other action; the slot called with false changes
    // nothing.
    if (checked)
        sortByDistanceAction->setChecked(false);
}

MainMenu::MainMenu(QWidget *parent)
    : QMenu(parent)
{
    buildUi();
}

// Hands this menu, not the submenu that will show the action, to the new action. Making an action
// does not place it: the caller still has to add it to a menu. An empty iconPath gives a null
// icon, so no file is looked up for it.
MV_QAction *MainMenu::makeAction(const QString &text, const QString &toolTip,
                                 const QString &objectName, const QString &shortcut,
                                 const QString &iconPath, bool checkable)
{
    const QIcon icon = iconPath.isEmpty() ? QIcon() : QIcon(iconPath);
    return new MV_QAction(text, toolTip, objectName, shortcut, this, icon, checkable);
}

void MainMenu::buildUi()
{
    // The order of the addMenu calls is the order on screen: File, Edit, View, Image, Vector,
    // Settings, Mode, Help.
    fileMenu = addMenu("&File");
    editMenu = addMenu("&Edit");
    viewMenu = addMenu("&View");

    // These menus have classes of their own, so they are made first and then added. This form of
    // addMenu takes no ownership, unlike the one given a title, which makes a submenu owned by
    // this menu.
    imageMenu = new ImageMenu("&Image", this);
    addMenu(imageMenu);
    vectorMenu = new VectorMenu("&Vector", this);
    addMenu(vectorMenu);

    settingsMenu = new SettingsMenu("&Settings", this);
    // Made directly instead of through makeAction, which would pass the main menu where
    // settingsMenu is wanted here. The final true makes the action checkable.
    settingsMenu->configPanelAction =
        new MV_QAction("&Configuration", "Machine Configuration", "configPanelAction", QString(),
                       settingsMenu, QIcon(":topPanel_dark/configIcon.png"), true);
    settingsMenu->advanceConfigPanelAction =
        new MV_QAction("&Advance Configuration", "Advance Configuration", "advanceConfigPanelAction",
                       QString(), settingsMenu, QIcon(":topPanel_dark/advanceIcon.png"), true);
    settingsMenu->addAction(settingsMenu->configPanelAction);
    settingsMenu->addAction(settingsMenu->advanceConfigPanelAction);
    addMenu(settingsMenu);

    sortPolygonsMenu = new SortPolygonsMenu("&Mode", this);
    sortPolygonsMenu->sortByDistanceAction = new QAction("&Sort by Distance", sortPolygonsMenu);
    sortPolygonsMenu->sortByChainsAction = new QAction("&Sort by Chains", sortPolygonsMenu);
    sortPolygonsMenu->sortByDistanceAction->setCheckable(true);
    sortPolygonsMenu->sortByChainsAction->setCheckable(true);
    // Sort by Chains is the mode checked at the start. setChecked emits toggled but not triggered,
    // so the slots connected below would not hear of it in any order.
    sortPolygonsMenu->sortByChainsAction->setChecked(true);
    sortPolygonsMenu->addAction(sortPolygonsMenu->sortByDistanceAction);
    sortPolygonsMenu->addAction(sortPolygonsMenu->sortByChainsAction);
    connect(sortPolygonsMenu->sortByDistanceAction, &QAction::triggered, sortPolygonsMenu,
            &SortPolygonsMenu::onSortByDistanceTriggered);
    connect(sortPolygonsMenu->sortByChainsAction, &QAction::triggered, sortPolygonsMenu,
            &SortPolygonsMenu::onSortByChainsTriggered);
    addMenu(sortPolygonsMenu);

    helpMenu = addMenu("&Help");

    // These need fileMenu, editMenu and viewMenu, which they add to without a null check, so they
    // must stay after the addMenu calls above.
    createFileActions();
    createEditActions();
    createViewActions();

    tutorialAction = makeAction("&Tutorial", "Tutorial", "tutorialAction");
    aboutAction = makeAction("&About", "About", "aboutAction");
    helpMenu->addAction(tutorialAction);
    helpMenu->addAction(aboutAction);
}

void MainMenu::createFileActions()
{
    // Creation order has no effect on the menu; the addAction calls further down decide what is
    // shown and where.
    newPlotAction = makeAction("&New Plot", "Create a new document", "newPlotAction", "CTRL+N");
    openAction = makeAction("&Open", "Open a document", "openAction", "CTRL+O");
    saveAction = makeAction("&Save", "Save the current document", "saveAction", "CTRL+S");
    saveAsAction = makeAction("Save &As..", "Save the current document as..", "saveAsAction",
                              "CTRL+SHIFT+S");
    saveAsSVGAction = makeAction("SaveAs SVG", "Save the current document as SVG..", "saveAsSVGAction");
    saveAsDXFAction = makeAction("SaveAs DXF", "Save the selection as DXF..", "saveAsDXFAction");
    exitAction = makeAction("&Exit..", "Exit the application", "exitAction", "CTRL+Q");
    // Quitting works from every window of the program, also while a menu is open.
    exitAction->setShortcutContext(Qt::ApplicationShortcut);
    addImageAction = makeAction("&Add &Images", "Add multiple images from a folder", "addImageAction",
                                "Ctrl+SHIFT+I");
    addSVGAction = makeAction("Add &SVG", "Load SVG files", "addSVGAction");
    addDXFAction = makeAction("Add &DXF", "Load DXF files", "addDXFAction");
    // The draw actions and addTextAction are made here but added to none of the menus built here.
    // Those with an icon are checkable; drawPenAction takes the defaults of makeAction, so it has
    // neither.
    drawLineAction = makeAction("Draw &Line", "Draw Line", "drawLineAction", QString(),
                                ":topPanel_dark/drawLineIcon.png", true);
    drawRectAction = makeAction("Draw &Rectangle", "Draw Rectangle", "drawRectAction", QString(),
                                ":topPanel_dark/drawRectIcon.png", true);
    drawEllipseAction = makeAction("Draw &Ellipse", "Draw Ellipse", "drawEllipseAction", QString(),
                                   ":topPanel_dark/drawEllipseIcon.png", true);
    drawPolygonAction = makeAction("Draw &Polygon", "Draw Polygon", "drawPolygonAction", QString(),
                                   ":topPanel_dark/drawPolygonIcon.png", true);
    drawPenAction = makeAction("Draw &Curves", "Draw Curves", "drawPenAction");
    addTextAction = makeAction("Add &Text", "Add Empty Text", "addTextAction", QString(),
                               ":topPanel_dark/drawTextIcon.png", true);

    fileMenu->addAction(newPlotAction);
    // Made at this point so that it sits between New Plot and Open. It starts empty.
    recentFilesMenu = fileMenu->addMenu("&Recent Files");
    fileMenu->addAction(openAction);
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addAction(saveAsSVGAction);
    fileMenu->addAction(saveAsDXFAction);
    fileMenu->addSeparator();
    // The three import actions go into this submenu, not into the File menu itself.
    loadFileMenu = fileMenu->addMenu("&Load File");
    loadFileMenu->addAction(addImageAction);
    loadFileMenu->addAction(addSVGAction);
    loadFileMenu->addAction(addDXFAction);
    fileMenu->addAction(exitAction);
}

void MainMenu::createEditActions()
{
    // Undo and Redo are plain actions with fixed texts, not ones made by a QUndoStack or
    // QUndoGroup, so their enabled state does not follow an undo stack by itself.
    undoAction = makeAction("&Undo", "Undo the last action", "undoAction", "Ctrl+Z");
    redoAction = makeAction("&Redo", "Redo the last action", "redoAction", "Ctrl+Y");
    deleteAction = makeAction("&Delete", "Delete Selected Items", "deleteAction", "Del");
    copyAction = makeAction("&Copy", "Copy Selected Items", "copyAction", "Ctrl+C");
    pasteAction = makeAction("&Paste", "Paste Copied Items", "pasteAction", "Ctrl+V");
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    editMenu->addSeparator();
    editMenu->addAction(deleteAction);
    editMenu->addAction(copyAction);
    editMenu->addAction(pasteAction);
}

void MainMenu::createViewActions()
{
    // The shortcut is a bare letter without a modifier, unlike the Ctrl shortcuts of the other
    // menus.
    zoomToAction = makeAction("&Zoom To", "Zoom to Fit / Selection", "zoomToAction", "z");
    // This action and the next two are made but not added to the View menu, which shows only
    // zoomToAction and the theme submenu.
    zoomToFitAction = makeAction("&Zoom To Fit", "Zoom to Fit", "zoomToFitAction");
    zoomToSelectionAction = makeAction("Zoom To &Selection", "Zoom To Selection", "zoomToSelectionAction");
    zoomToAreaAction = makeAction("Zoom To &Area", "Zoom To Area", "zoomToAreaAction");
    BlackThemeAction = makeAction("Dark Theme", "Change the current theme", "BlackThemeAction");
    whiteThemeAction = makeAction("Light Theme", "Change the current theme", "whiteThemeAction");
    viewMenu->addAction(zoomToAction);
    viewMenu->addSeparator();
    changeThemeMenu = viewMenu->addMenu("&Change Theme");
    changeThemeMenu->addAction(BlackThemeAction);
    changeThemeMenu->addAction(whiteThemeAction);
}
