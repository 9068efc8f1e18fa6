#pragma once
#include <QObject>

class CentralWindowController;
class SettingsScrollArea;

// Controller of the laser settings panel of the selected objects.
class SettingsPanelController : public QObject
{
    Q_OBJECT
public:
    explicit SettingsPanelController(CentralWindowController *parent);

    CentralWindowController *centralWindowController = nullptr;
    SettingsScrollArea *settingsScrollArea = nullptr;
};
