#include "app/mainwindowcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "job/centralwindowcontroller.h"
#include "leftpanel/leftpanelcontroller.h"
#include "machine/machinecontroller.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"

#include <QDebug>
#include <QUndoGroup>

MainWindowController::MainWindowController(MainWindow *parent)
    : QObject(parent)
    , mainWindow(parent)
{
    themeSelection = QString();
    centralWindowController = new CentralWindowController(this);
    topPanelController = new TopPanelController(this);
    leftPanelController = new LeftPanelController(this);
    machineController = new MachineController(this);
    themeSelection = "White";
    connectActions();
}

void MainWindowController::connectActions()
{
    MainMenu *menu = mainWindow->mainMenu;
    connect(menu->undoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::undo);
    connect(menu->redoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::redo);
    connect(menu->newPlotAction, &QAction::triggered,
            [this] { centralWindowController->addNewDocument(QString()); });
    connect(menu->addDXFAction, &QAction::triggered, centralWindowController,
            &CentralWindowController::addDXFItemToCurrentDocumentScene);
    connect(menu->saveAsDXFAction, &QAction::triggered, centralWindowController,
            &CentralWindowController::saveAsCurrentDocumentDXFToFile);
    connect(menu->BlackThemeAction, &QAction::triggered, [this] {
        themeSelectionChanged("Black");
        saveThemeSelection("Black");
    });
    connect(menu->whiteThemeAction, &QAction::triggered, [this] {
        themeSelectionChanged("White");
        saveThemeSelection("White");
    });
}
