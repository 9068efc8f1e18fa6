/*
 * Declares the application's menu and two of its submenus as holders of public pointers to their
 * actions. MainMenu builds them all in its constructor, including the actions inside SettingsMenu
 * and SortPolygonsMenu, whose own constructors only set title and parent. Code that wants to react
 * to a choice connects to the action it finds here.
 */
#pragma once
#include <QMenu>

class ImageMenu;
class MV_QAction;
class QAction;
class VectorMenu;

// The "&Settings" submenu with the two configuration page actions.
class SettingsMenu : public QMenu
{
    Q_OBJECT
public:
    SettingsMenu(const QString &title, QWidget *parent);

    // Null until MainMenu::buildUi sets them; a SettingsMenu made on its own stays empty.
    MV_QAction *configPanelAction = nullptr;
    MV_QAction *advanceConfigPanelAction = nullptr;
};

// The "&Mode" submenu: the two run polygon modes, which uncheck each other when checked.
class SortPolygonsMenu : public QMenu
{
    Q_OBJECT
public:
    SortPolygonsMenu(const QString &title, QWidget *parent);

    // Plain checkable actions in no QActionGroup; the slots below keep them from being checked
    // together. Both are null until MainMenu fills them in.
    QAction *sortByDistanceAction = nullptr;
    QAction *sortByChainsAction = nullptr;

private:
    friend class MainMenu; // connects the two actions to the slots below when it builds them

private slots:
    // Connected to triggered, so a change made in code with setChecked does not reach them and
    // leaves the other action as it was.
    void onSortByDistanceTriggered(bool checked);
    void onSortByChainsTriggered(bool checked);
};

// The application's whole menu: one popup opened from the main-menu button of the top panel.
class MainMenu : public QMenu
{
public:
    explicit MainMenu(QWidget *parent = nullptr);

    // The entries of the top level, in an order that differs from the one on screen, which buildUi
    // sets.
    QMenu *fileMenu = nullptr;
    QMenu *editMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *helpMenu = nullptr;
    ImageMenu *imageMenu = nullptr;
    VectorMenu *vectorMenu = nullptr;
    SettingsMenu *settingsMenu = nullptr;
    SortPolygonsMenu *sortPolygonsMenu = nullptr;
    QMenu *recentFilesMenu = nullptr;
    QMenu *loadFileMenu = nullptr;
    QMenu *changeThemeMenu = nullptr;

    // All are set once the constructor returns. Not every one appears in a menu: the draw and some
    // zoom actions are only made.
    MV_QAction *newPlotAction = nullptr;
    MV_QAction *openAction = nullptr;
    MV_QAction *saveAction = nullptr;
    MV_QAction *saveAsAction = nullptr;
    MV_QAction *saveAsSVGAction = nullptr;
    MV_QAction *saveAsDXFAction = nullptr;
    MV_QAction *exitAction = nullptr;
    MV_QAction *addImageAction = nullptr;
    MV_QAction *addSVGAction = nullptr;
    MV_QAction *addDXFAction = nullptr;
    MV_QAction *drawLineAction = nullptr;
    MV_QAction *drawRectAction = nullptr;
    MV_QAction *drawEllipseAction = nullptr;
    MV_QAction *drawPolygonAction = nullptr;
    MV_QAction *drawPenAction = nullptr;
    MV_QAction *addTextAction = nullptr;
    MV_QAction *undoAction = nullptr;
    MV_QAction *redoAction = nullptr;
    MV_QAction *deleteAction = nullptr;
    MV_QAction *copyAction = nullptr;
    MV_QAction *pasteAction = nullptr;
    MV_QAction *zoomToAction = nullptr;
    MV_QAction *zoomToFitAction = nullptr;
    MV_QAction *zoomToSelectionAction = nullptr;
    MV_QAction *zoomToAreaAction = nullptr;
    MV_QAction *BlackThemeAction = nullptr;
    MV_QAction *whiteThemeAction = nullptr;
    MV_QAction *tutorialAction = nullptr;
    MV_QAction *aboutAction = nullptr;

private:
    void buildUi();
    void createFileActions();
    void createEditActions();
    void createViewActions();
    // With the defaults an action has no shortcut and no icon and cannot be checked.
    MV_QAction *makeAction(const QString &text, const QString &toolTip, const QString &objectName,
                           const QString &shortcut = QString(), const QString &iconPath = QString(),
                           bool checkable = false);
};
