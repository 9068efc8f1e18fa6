#pragma once
#include "model/laserranges.h"
#include "model/plotproperties.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class CentralWindow;
class CentralWindowController;
class InfillPropertiesGroupBox;
class MainWindow;
class OutlinePropertiesGroupBox;
class PropertiesFileGBController;
class PropertiesFileGroupBox;
class PropertiesGroupBox;
class QComboBox;

// Binds the laser settings panel to the records of the objects selected in the current
// document: shows their merged settings, writes edited fields into each object's own "Custom"
// record, points the selection at a chosen or saved preset, and relays the run polygon mode.
// Edits change the records as soon as a field is left with a value in its range, without the
// undo stack, and mark the document as changed; the next run reads them.
class SettingsPanelController : public QObject
{
    Q_OBJECT
public:
    explicit SettingsPanelController(CentralWindowController *parent);

    CentralWindowController *centralWindowController = nullptr;
    MainWindow *mainWindow = nullptr;
    CentralWindow *centralWindow = nullptr;
    PropertiesGroupBox *propertiesGroupBox = nullptr;
    PropertiesFileGroupBox *propertiesFileGroupBox = nullptr;
    InfillPropertiesGroupBox *infillPropertiesGroupBox = nullptr;
    OutlinePropertiesGroupBox *outlinePropertiesGroupBox = nullptr;
    PropertiesFileGBController *propertiesFileGBController = nullptr;

    // Whether the object's record is the private "Custom" record that a field edit made for it.
    static bool hasPrivateRecord(const QObject *object, const PlotProperties *record);
    // Marks as changed every open document with an object that uses `record`: a preset saved
    // over or deleted changes the settings of the objects that share it, in every document.
    void markDocumentsUsing(const PlotProperties *record);

public slots:
    void runPolygonModeChanged(const QString &propStr);
    void updateInfillProps(InfillProperties props);
    void updateOutlineProps(OutlineProperties props);
    // Shows the record's values without running the fields' handlers; writes no record.
    void updatePlotPropertiesFromScene(PlotProperties *props);
    // Points the selected objects at a preset record and shows it.
    void updatePlotPropertiesToScene(PlotPropertiesPtr props);
    void on_PlotProperty_Changed(PlotPropertiesPtr plotProps);

    void on_Infill_EngravingSpeed_Changed(const QString &propStr);
    void on_Infill_TravelSpeed_Changed(const QString &propStr);
    void on_Infill_MaxLaserPower_Changed(const QString &propStr);
    void on_Infill_Frequency_Changed(const QString &propStr);
    void on_Infill_PulsePerPixel_Changed(const QString &propStr);
    void on_Infill_DPI_Changed(const QString &propStr);
    void on_Infill_DrawPatternIndex_Changed(int index);
    void on_Infill_RevOffset_Changed(const QString &propStr);
    void on_Infill_EndToEnd_Changed(int state);
    void on_Infill_BandSelection_Changed(int state);
    void on_Outline_CuttingSpeed_Changed(const QString &propStr);
    void on_Outline_TravelSpeed_Changed(const QString &propStr);
    void on_Outline_MaxLaserPower_Changed(const QString &propStr);
    void on_Outline_MinLaserPower_Changed(const QString &propStr);
    void on_Outline_Frequency_Changed(const QString &propStr);
    void on_Outline_NoOfPass_Changed(const QString &propStr);
    void on_Outline_ZDistance_Changed(const QString &propStr);

    // The range of a settings field over the selection: the table's, with the minimum laser
    // power kept at or below every selected object's maximum and the maximum at or above its
    // minimum.
    laserranges::Range fieldRange(laserranges::Field field) const;

private:
    // Every number field takes only values within its range (see RangeField).
    void attachRangeFields();
    // Writes a field's value into the selected objects' records when it lies in its range.
    void writeField(laserranges::Field field, const QString &text,
                    const std::function<void(PlotProperties &, double)> &write);
    void connectInfillSlots();
    void disconnectInfillSlots();
    void connectOutlineSlots();
    void disconnectOutlineSlots();
    QMetaObject::Connection connectText(QComboBox *combo, void (SettingsPanelController::*slot)(const QString &));
    void dropConnections(QList<QMetaObject::Connection> &connections);
    // Writes one field into the record of every selected object, first giving each object its
    // own "Custom" copy; then shows "Custom" in the presets combo. Does nothing when no selected
    // object's value would change.
    void editSelectedRecords(const std::function<void(PlotProperties &)> &write);
    // The run order flag and the check marks of the "&Mode" menu.
    void setRunPolygonMode(bool distance);

    QList<QMetaObject::Connection> infillConnections;
    QList<QMetaObject::Connection> outlineConnections;
};
