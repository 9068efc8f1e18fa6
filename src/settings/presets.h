#pragma once
// Named presets of laser settings: the presets row of the settings panel with its list of
// preset records, its controller, and the preset files in the folder "savedPlotProperties".
#include "model/laserranges.h"
#include "model/plotproperties.h"

#include <QGroupBox>
#include <QList>
#include <QObject>
#include <QString>

class CentralWindow;
class MainWindow;
class MV_QComboBox;
class MV_QLabel;
class MV_QPushButton;
class SettingsPanelController;

namespace presets {

// The preset folder, relative to the working directory.
QString folderPath();
// Whether a name can name a preset: not empty, not "Custom" (the name of the records that
// field edits make), not "." or "..", not starting with ".", and without "/", "\" or control
// characters.
bool isValidPresetName(const QString &name);
// The file of a preset inside `folder`; empty when the name is not valid or the path would
// leave the folder.
QString presetFilePath(const QString &folder, const QString &name);

} // namespace presets

// The presets row: the preset combo with its save and delete buttons, and the preset records
// in the combo's order. "Default" is always the first preset.
class PropertiesFileGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PropertiesFileGroupBox(QWidget *parent = nullptr);
    void buildUi();
    // Fills the list and the combo from the preset folder; a stored "Default.vtp" replaces the
    // built-in default record.
    void loadPresets();
    // The record of a preset file, named after its file and brought into range (what was changed
    // goes to `report`); null when the file cannot be read.
    static PlotPropertiesPtr readPresetFile(const QString &path, laserranges::RangeReport *report = nullptr);
    // The first preset of that name (case-sensitive), or null.
    PlotPropertiesPtr presetNamed(const QString &name) const;

    QList<PlotPropertiesPtr> presetList;
    MV_QLabel *propertiesLabel = nullptr;
    MV_QComboBox *propertiesFileCombo = nullptr;
    MV_QPushButton *savePlotPropertiesBtn = nullptr;
    MV_QPushButton *deletePlotPropertiesBtn = nullptr;

signals:
    void plotPropertyChanged(PlotPropertiesPtr props);
    void savePlotPropertiesSignal();

private:
    // Tells, once the window runs, which settings of which preset files were brought into range.
    void tellBroughtIntoRange(const QList<QPair<QString, laserranges::RangeReport>> &reports);
};

// Applies, saves and deletes presets from the presets row.
class PropertiesFileGBController : public QObject
{
    Q_OBJECT
public:
    PropertiesFileGBController(SettingsPanelController *parent, MainWindow *mainWindow,
                               CentralWindow *centralWindow, PropertiesFileGroupBox *box);

    MainWindow *mainWindow = nullptr;
    CentralWindow *centralWindow = nullptr;
    PropertiesFileGroupBox *propertiesFileGroupBox = nullptr;
    SettingsPanelController *settingsPanelController = nullptr;

public slots:
    void updatePlotPropertiesFromFile(int index);
    void updateSaveOptions(const QString &propName);
    void onSavePlotProperties();
    void onDeletePlotProperties();

private:
    // The file of a preset; shows why and returns empty when the name cannot name one.
    QString checkedPresetFilePath(const QString &name);
};
