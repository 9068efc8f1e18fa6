#pragma once
// Widgets of the laser settings panel: the infill and outline groups with their fields, the
// panel that stacks them over the presets row, and the scroll area that holds the panel.
#include "model/plotproperties.h"

#include <QGroupBox>
#include <QList>
#include <QScrollArea>

class MV_QCheckBox;
class MV_QComboBox;
class PropertiesFileGroupBox;
class QComboBox;
class TitleGroupBox;

// The engraving (fill) settings of the selected objects.
class InfillPropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit InfillPropertiesGroupBox(QWidget *parent = nullptr);
    void buildUi();

    // Shows a record's infill part; mixed markers show as empty fields.
    void setInfillProperties(const InfillProperties &props);
    // The fields as a record part. An empty field (a mixed value) takes its value from
    // `forEmptyFields`.
    InfillProperties infillProperties(const InfillProperties &forEmptyFields) const;

    MV_QComboBox *engravingSpeedCombo = nullptr;
    MV_QComboBox *travelSpeedCombo = nullptr;
    MV_QComboBox *maxLaserPowerCombo = nullptr;
    MV_QComboBox *frequencyCombo = nullptr;
    MV_QComboBox *pulsePerPixelCombo = nullptr;
    MV_QComboBox *dpiCombo = nullptr;
    MV_QComboBox *patternCombo = nullptr;
    MV_QComboBox *revOffsetCombo = nullptr;
    MV_QCheckBox *endToEndCheckBox = nullptr;
    MV_QCheckBox *bandSelectionCheckBox = nullptr;
    QList<QWidget *> rowLabels;
    QList<QWidget *> rowWidgets;

public slots:
    void toggle_ExpandedSettings(bool checked);
};

// The cutting (outline) settings of the selected objects and the run polygon mode.
class OutlinePropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit OutlinePropertiesGroupBox(QWidget *parent = nullptr);
    void buildUi();

    void setOutlineProperties(const OutlineProperties &props);
    OutlineProperties outlineProperties(const OutlineProperties &forEmptyFields) const;

    MV_QComboBox *cuttingSpeedCombo = nullptr;
    MV_QComboBox *travelSpeedCombo = nullptr;
    MV_QComboBox *maxLaserPowerCombo = nullptr;
    MV_QComboBox *minLaserPowerCombo = nullptr;
    MV_QComboBox *frequencyCombo = nullptr;
    MV_QComboBox *noOfPassCombo = nullptr;
    MV_QComboBox *zDistanceCombo = nullptr;
    MV_QComboBox *runPolygonModeCombo = nullptr;
    QList<QWidget *> rowLabels;
    QList<QWidget *> rowWidgets;

public slots:
    void toggle_ExpandedSettings(bool checked);
};

// The laser settings panel: the infill section (title bar and group), the outline section and
// the presets row.
class PropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PropertiesGroupBox(QWidget *parent = nullptr);
    void buildUi();

    // Shows a record: its name in the presets combo and its values in both groups.
    void setPlotProperties(const PlotProperties *props);
    // A new record named after the presets combo, with the values of the fields; an empty field
    // takes its value from `forEmptyFields`.
    PlotPropertiesPtr currentPlotProperties(const PlotProperties &forEmptyFields) const;

    PropertiesFileGroupBox *propertiesFileGroupBox = nullptr;
    InfillPropertiesGroupBox *infillPropertiesGroupBox = nullptr;
    OutlinePropertiesGroupBox *outlinePropertiesGroupBox = nullptr;
    TitleGroupBox *infillTitleGroupBox = nullptr;
    TitleGroupBox *outlineTitleGroupBox = nullptr;
};

// Scroll area that holds the laser settings panel; 40 px high until a selection sizes it.
class SettingsScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SettingsScrollArea(QWidget *parent = nullptr);
    void buildUi();

    PropertiesGroupBox *propertiesGroupBox = nullptr;
};

namespace settingsfields {

// How the fields show a value: doubles in up to 6 significant digits, the reverse offset with 2
// decimals, integers (taken as unsigned) up to 999999; anything larger, a mixed marker
// included, as an empty text.
QString doubleText(double value);
QString revOffsetText(double value);
QString integerText(qint32 value);

} // namespace settingsfields
