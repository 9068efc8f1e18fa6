#include "settings/settingspanelcontroller.h"

#include "canvas/centralwindow.h"
#include "job/centralwindowcontroller.h"

SettingsPanelController::SettingsPanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , settingsScrollArea(parent->centralWindow->settingsAndMachineWidget->settingsScrollArea)
{
}
