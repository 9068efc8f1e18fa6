#include "settings/settingspanelcontroller.h"

#include "canvas/centralwindow.h"
#include "job/centralwindowcontroller.h"

SettingsPanelController::SettingsPanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , settingsScrollArea(parent->centralWindow->settingsAndMachineWidget->settingsScrollArea)
{
}

void SettingsPanelController::updatePlotPropertiesFromScene(PlotProperties *props)
{
    // The panel has no value fields yet (only its sections), so there is nothing to fill.
    Q_UNUSED(props);
}
