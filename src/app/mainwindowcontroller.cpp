/*
 * Builds the tree of subsystem controllers under the main window and binds the menu and toolbar
 * actions to them. The constructor creates the controllers first, since connectActions then reads
 * several of them through the top panel controller. Most handlers are small lambdas that ask the
 * central window controller for its current scene or view at the moment the action fires, so
 * switching documents needs no reconnecting. Theme actions go through themeChosen and
 * saveThemeSelection of this same class. Closing is guarded by mayClose, which puts its questions
 * to the documents and then to the two configuration panels.
 */
#include "app/mainwindowcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/prompt.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/sketcher.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/leftpanelcontroller.h"
#include "machine/machinecontroller.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "settings/configpanel.h"
#include "tools/imagemenu.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "widgets/editfield.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDebug>
#include <QUndoGroup>

MainWindowController::MainWindowController(MainWindow *parent)
    : QObject(parent)
    , mainWindow(parent)
{
    themeSelection = QString();
    // Each controller gets this object as its parent and can reach its siblings through it, but
    // only those created earlier: the member for a later one is still null while an earlier
    // constructor runs. Changing the order of these four lines changes what each constructor can
    // see.
    centralWindowController = new CentralWindowController(this);
    topPanelController = new TopPanelController(this);
    leftPanelController = new LeftPanelController(this);
    machineController = new MachineController(this);
    // The word names a theme only from here on. Until then setButtonShadow, setTextButtonShadow
    // and setCheckBoxColor return without touching a widget, so a call from one of the four
    // constructors above styles nothing.
    themeSelection = "White";
    connectActions();
}

bool MainWindowController::mayClose()
{
    // A value typed and not yet confirmed is an edit the questions must see.
    EditField::settleEdits();
    // The && chain stops at the first refusal: when the user cancels on a document, neither
    // configuration panel is asked. Keep settleEdits ahead of it, as an edit settled later would
    // not be counted.
    return centralWindowController->maySaveEveryDocument()
        && topPanelController->configPanelController->mayClose()
        && topPanelController->advanceConfigPanelController->mayClose();
}

// Needs the window's mainMenu, contextMenu and undoGroup to exist already, and the top panel
// controller to have created its own panel controllers; none of these pointers is checked before
// it is used.
void MainWindowController::connectActions()
{
    MainMenu *menu = mainWindow->mainMenu;
    CustomContextMenu *context = mainWindow->contextMenu;
    // The lambdas below copy this pointer and its neighbours by value, so the controllers must
    // stay alive and in place for as long as an action can fire.
    CentralWindowController *central = centralWindowController;
    ImagePanelController *image = topPanelController->imagePanelController;
    ImageDitherPanelController *dither = topPanelController->imageDitherPanelController;
    VectorPanelController *vector = topPanelController->vectorPanelController;
    ConfigPanelController *config = topPanelController->configPanelController;
    AdvanceConfigPanelController *advanceConfig = topPanelController->advanceConfigPanelController;
    ImageMenu *imageMenu = menu->imageMenu;
    VectorMenu *vectorMenu = menu->vectorMenu;

    // Small handlers run with the action as context; they look up the current document
    // when the action fires.
    auto onTriggered = [](QAction *action, auto handler) {
        // With the action itself as context, the connection ends when the action is destroyed. The
        // direct connection runs the handler inside the trigger, before control returns to whoever
        // triggered it.
        QObject::connect(action, &QAction::triggered, action, handler, Qt::DirectConnection);
    };
    // Choosing a tool ends any other: the tools show the mode the document is in.
    auto sketchMode = [this](int mode) {
        if (MV_QGraphicsScene *scene = centralWindowController->currentScene)
            scene->sketcher->setMode(mode);
        // Runs even with no document open. A checkable action has already flipped its own check
        // mark when triggered arrives, so the tools have to be brought back in line whether or not
        // a mode was set.
        centralWindowController->showSketchModeOnTools();
    };

    // The machine's position reports reach the utilities page's read-outs.
    connect(machineController, &MachineController::getXYposistion, leftPanelController,
            &LeftPanelController::onXYPosReceived);
    connect(machineController, &MachineController::lastRunPosition, leftPanelController,
            &LeftPanelController::lastRunPosition);

    // Both sort entries share one handler; the argument picks the way of sorting, true for
    // distance and false for chains.
    onTriggered(menu->sortPolygonsMenu->sortByDistanceAction, [central](bool) { central->handleRunPolygonMode(true); });
    onTriggered(menu->sortPolygonsMenu->sortByChainsAction, [central](bool) { central->handleRunPolygonMode(false); });
    connect(menu->settingsMenu->configPanelAction, &QAction::triggered, config,
            &ConfigPanelController::performConfigPanelAction);
    connect(menu->settingsMenu->advanceConfigPanelAction, &QAction::triggered, advanceConfig,
            &AdvanceConfigPanelController::performAdvanceConfigPanelAction);
    // The undo group passes the call to whichever stack is active and does nothing when none is,
    // so undo and redo need no check for an open document.
    connect(menu->undoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::undo);
    connect(menu->redoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::redo);
    onTriggered(menu->zoomToAction, [central](bool) {
        if (central->currentView)
            central->currentView->zoomTo();
    });
    onTriggered(menu->newPlotAction, [central](bool) { central->addNewDocument(QString()); });
    onTriggered(menu->openAction, [central](bool) { central->openDocumentFile(); });
    onTriggered(menu->saveAction, [central](bool) { central->saveCurrentDocumentToFile(); });
    onTriggered(menu->saveAsAction, [central](bool) { central->saveAsCurrentDocumentToFile(); });
    onTriggered(menu->saveAsSVGAction, [central](bool) { central->saveAsCurrentDocumentSVGToFile(); });
    onTriggered(menu->saveAsDXFAction, [central](bool) { central->saveAsCurrentDocumentDXFToFile(); });
    onTriggered(menu->addImageAction, [central](bool) { central->addImageItemToCurrentDocumentScene(); });
    onTriggered(menu->addSVGAction, [central](bool) { central->addSVGItemToCurrentDocumentScene(); });
    onTriggered(menu->addDXFAction, [central](bool) { central->addDXFItemToCurrentDocumentScene(); });
    // Choosing the tool that is already on unchecks it, so checked arrives as false and the
    // document falls back to SketchSelect. The four tools after this one work the same way.
    onTriggered(menu->drawLineAction, [sketchMode](bool checked) { sketchMode(checked ? SketchLine : SketchSelect); });
    onTriggered(menu->drawRectAction, [sketchMode](bool checked) { sketchMode(checked ? SketchRectangle : SketchSelect); });
    onTriggered(menu->drawEllipseAction, [sketchMode](bool checked) { sketchMode(checked ? SketchEllipse : SketchSelect); });
    onTriggered(menu->drawPolygonAction, [sketchMode](bool checked) { sketchMode(checked ? SketchPolygon : SketchSelect); });
    onTriggered(menu->addTextAction, [sketchMode](bool checked) { sketchMode(checked ? SketchText : SketchSelect); });
    onTriggered(menu->deleteAction, [central](bool) {
        if (central->currentScene)
            central->currentScene->deleteSelectedItems();
    });
    // The former copy is dropped before the check for a scene, so copying with no document open
    // leaves nothing to paste. Selected items that are not MV_PlotObject are skipped, and the
    // handler duplicates nothing itself: it hands over the selected objects.
    onTriggered(menu->copyAction, [central](bool) {
        central->copiedItems.clear();
        if (!central->currentScene)
            return;
        for (QGraphicsItem *item : qAsConst(central->currentScene->selectionList)) {
            if (auto *object = dynamic_cast<MV_PlotObject *>(item))
                central->copiedItems.append(object);
        }
    });
    onTriggered(menu->pasteAction, [central](bool) { central->pasteCopiedItems(); });
    onTriggered(context->unGroupAction, [image](bool) { image->performUnGroupAction(); });
    onTriggered(context->groupAction, [image](bool) { image->performGroupAction(); });
    // The casts give the braced list a single element type, which the loop needs. The signal
    // passes on only the checked state, not which of the actions fired.
    for (QAction *action : {static_cast<QAction *>(imageMenu->imageAdjustmentsAction),
                            static_cast<QAction *>(imageMenu->imageInvertAction),
                            static_cast<QAction *>(imageMenu->imageTrimAction),
                            static_cast<QAction *>(imageMenu->imageCropAction),
                            static_cast<QAction *>(imageMenu->imageEraseAction)})
        connect(action, &QAction::triggered, image, &ImagePanelController::performImageAction);
    connect(imageMenu->imageDitheringAction, &QAction::triggered, dither,
            &ImageDitherPanelController::performDitheringAction);
    onTriggered(imageMenu->imageTraceAction, [image](bool) { image->addImageTraceItems(); });
    connect(imageMenu->imageRestoreAction, &QAction::triggered, image, &ImagePanelController::performImageAction);
    for (QAction *action : {static_cast<QAction *>(vectorMenu->vectorUniteAction),
                            static_cast<QAction *>(vectorMenu->vectorSubtractAction),
                            static_cast<QAction *>(vectorMenu->vectorIntersectAction),
                            static_cast<QAction *>(vectorMenu->vectorExcludeAction),
                            static_cast<QAction *>(vectorMenu->vectorBoundaryAction),
                            static_cast<QAction *>(vectorMenu->vectorSimplifyAction),
                            static_cast<QAction *>(vectorMenu->vectorOffsetAction),
                            static_cast<QAction *>(vectorMenu->vectorNestingAction),
                            static_cast<QAction *>(vectorMenu->vectorRestoreAction)})
        connect(action, &QAction::triggered, vector, &VectorPanelController::performVectorAction);
    // The new look starts before the word is written: themeChosen restyles the menu and documents
    // in this call, then saveThemeSelection writes the file, reads it back and announces the word.
    onTriggered(menu->BlackThemeAction, [this](bool) {
        themeChosen("Black");
        saveThemeSelection("Black");
    });
    onTriggered(menu->whiteThemeAction, [this](bool) {
        themeChosen("White");
        saveThemeSelection("White");
    });
    // No tutorial comes with the program: its entry stays in the Help menu but cannot be chosen.
    menu->tutorialAction->setEnabled(false);
    onTriggered(menu->aboutAction, [this](bool) {
        Prompt::information(mainWindow, QStringLiteral("About"), mainWindow->windowTitle());
    });
    // Exit closes the main window, which ends the program after asking about unsaved documents.
    // A menu the shortcut was pressed in is closed first, so the questions are not hidden by it.
    onTriggered(menu->exitAction, [this](bool) {
        // Submenus stack up as several popups, and closing one can leave another active, so the
        // loop runs until none is left.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // Going through close() raises the window's closeEvent, so Exit asks the same questions as
        // closing the window in any other way.
        mainWindow->close();
    });

    // The stored machine model reaches the machine, the work areas and the machine panel.
    config->readConfigPropertiesFromFile();
}
