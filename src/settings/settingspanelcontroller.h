#pragma once
#include <QObject>

class CentralWindowController;
struct PlotProperties;
class SettingsScrollArea;

// Controller of the laser settings panel of the selected objects.
class SettingsPanelController : public QObject
{
    Q_OBJECT
public:
    explicit SettingsPanelController(CentralWindowController *parent);

    CentralWindowController *centralWindowController = nullptr;
    SettingsScrollArea *settingsScrollArea = nullptr;

public slots:
    // Shows the record's values in the infill and outline fields without running the fields'
    // change handlers; mixed values show as empty fields. Nothing is written into the record.
    void updatePlotPropertiesFromScene(PlotProperties *props);
};
