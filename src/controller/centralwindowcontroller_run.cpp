// Run, Box and send-to-hardware slots of the central controller; the work itself is done by
// RunDispatch, over the current document's layers tree.
#include "controller/centralwindowcontroller.h"

#include "app/mainwindow.h"
#include "canvas/centralwindow.h"
#include "controller/rundispatch.h"
#include "leftpanel/graphicstreewidget.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/mv_qgraphicsscene.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSlider>

namespace {

// The search goes through all descendants of root, since findChild is recursive by default. A null
// root, an unknown name and a widget of another type all give null, so callers test the result or
// store the null.
template <typename T>
T *findNamed(QObject *root, const char *name)
{
    return root ? root->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

// The dispatch has to exist before refreshRunWidgets runs, because that method writes into it
// without a null check.
void CentralWindowController::setupRunDispatch()
{
    runDispatch = new RunDispatch(this);
    runDispatch->dialogParent = centralWindow;
    runDispatch->machine = mainWindow ? mainWindow->machine : nullptr;
    refreshRunWidgets();

    // These four connections pass the dispatch's notifications on to the controller's members of
    // the same name, so the rest of the program can connect to the controller alone.
    connect(runDispatch, &RunDispatch::runProcessSignal, this, &CentralWindowController::runProcessSignal);
    connect(runDispatch, &RunDispatch::sendToHWSignal, this, &CentralWindowController::sendToHWSignal);
    connect(runDispatch, &RunDispatch::boxProcessSignal, this, &CentralWindowController::boxProcessSignal);
    connect(runDispatch, &RunDispatch::runProcessCompleted, this,
            &CentralWindowController::runProcessCompleted);
    // Arriving run data goes through the controller instead of staying inside the dispatch,
    // because the slot also has to clear runDocument once the data is handled.
    connect(runDispatch, &RunDispatch::runDataArrived, this,
            &CentralWindowController::runProcessCallBackSlot);

    // Clicks are connected only here. refreshRunWidgets updates pointers and connects nothing, so
    // a button must already exist at this point to be wired.
    if (Graphics_MachineRunWidget *run = centralWindow ? centralWindow->machineRunWidget : nullptr) {
        if (run->runBtn)
            connect(run->runBtn, &QAbstractButton::clicked, this, &CentralWindowController::initiateRunProcess);
        // Shares its slot with the Run button, and the slot is passed nothing that tells which of
        // the two was clicked.
        if (run->sendToHW)
            connect(run->sendToHW, &QAbstractButton::clicked, this, &CentralWindowController::initiateRunProcess);
        if (run->boxBtn)
            connect(run->boxBtn, &QAbstractButton::clicked, this, &CentralWindowController::initiateBoxProcess);
    }
    for (const char *name : {"vectorSortBtn", "addSortBtn"}) {
        if (auto *sortBtn = findNamed<QAbstractButton>(mainWindow, name))
            connect(sortBtn, &QAbstractButton::clicked, this, &CentralWindowController::sortTreeWidget);
    }
}

// The machine panel's slider and speed combo may be built after the controller.
void CentralWindowController::refreshRunWidgets()
{
    if (Graphics_MachineRunWidget *run = centralWindow ? centralWindow->machineRunWidget : nullptr) {
        runDispatch->runBtn = run->runBtn;
        runDispatch->boxBtn = run->boxBtn;
        runDispatch->sendToHW = run->sendToHW;
    }
    if (Graphics_PathPlanningWidget *planning = centralWindow ? centralWindow->pathPlanningWidget : nullptr)
        runDispatch->wifiBtn = planning->wifiBtn;
    // Looked up by name only until found, unlike the button pointers above, which are overwritten
    // on each call.
    if (!runDispatch->laserSlider)
        runDispatch->laserSlider = findNamed<QSlider>(centralWindow, "laserSlider");
    if (!runDispatch->travelSpeedCombo)
        runDispatch->travelSpeedCombo = findNamed<QComboBox>(centralWindow, "travelSpeedCombo");
}

void CentralWindowController::initiateRunProcess()
{
    // A second click while a run is prepared starts nothing (and changes no run document).
    if (runDispatch->isPreparing())
        return;
    refreshRunWidgets();
    // Must come before the dispatch is started: a refused document reaches neither the layers tree
    // nor runDocument.
    if (refusedWhileIncomplete(currentDocument)) {
        runDispatch->refuse();
        return;
    }
    // Copied at each click, so the run follows the mode in force at that moment.
    runDispatch->runPolygonMode = runPolygonModeDistance;
    // runDocument changes only when the dispatch reports a start. Without a scene it is given a
    // null tree and a null scene.
    if (runDispatch->initiateRunProcess(currentScene ? currentScene->layersTree.data() : nullptr, currentScene))
        runDocument = currentDocument;
}

// Reached from the dispatch's runDataArrived. runDocument is cleared last, so it still names the
// document of the run while the dispatch works through the data.
void CentralWindowController::runProcessCallBackSlot(QString fullRunData)
{
    runDispatch->runProcessCallBack(fullRunData);
    runDocument = nullptr;
}

void CentralWindowController::runModeToChange(bool error)
{
    runDispatch->runModeToChange(error);
}

void CentralWindowController::showPerformerMessage()
{
    runDispatch->showPerformerMessage();
}

void CentralWindowController::closePerformerMessage()
{
    runDispatch->closePerformerMessage();
}

// A box leaves runDocument and runPolygonMode untouched, and a refusal here ends the slot without
// calling the dispatch's refuse.
void CentralWindowController::initiateBoxProcess()
{
    if (refusedWhileIncomplete(currentDocument))
        return;
    refreshRunWidgets();
    runDispatch->initiateBoxProcess(currentScene ? currentScene->layersTree.data() : nullptr);
}

void CentralWindowController::sortTreeWidget()
{
    sortTreeByPlotMode(currentScene ? currentScene->layersTree.data() : nullptr);
}

void CentralWindowController::handleRunPolygonMode(bool distance)
{
    // The combo's change sets the flag and the menu check marks through the settings panel.
    SettingsScrollArea *settings = centralWindow->settingsAndMachineWidget->settingsScrollArea;
    QComboBox *combo = settings->propertiesGroupBox->outlinePropertiesGroupBox->runPolygonModeCombo;
    // Item 0 of the combo stands for distance mode and item 1 for the other, so the order of the
    // items must not change.
    combo->setCurrentIndex(distance ? 0 : 1);
    combo->setCurrentText(combo->itemText(combo->currentIndex()));
    // Choosing the mode already in force changes no text, yet its menu entry was just unchecked.
    settingsPanelController->runPolygonModeChanged(combo->currentText());
}
