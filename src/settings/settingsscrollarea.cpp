/*
 * Builds the laser settings panel and translates between its fields and settings records. Two
 * static tables describe the rows of the infill and outline groups; each group turns its table
 * into widgets once, in buildUi, and the same row order decides what stays visible when the group
 * is collapsed. Values travel from a record into the fields as text through the set functions, and
 * back through the matching getters, which take a fallback record for fields that hold no number.
 * Nothing here writes to a selected object's record: the getters return fresh values and leave
 * applying them to the caller.
 */
#include "settings/settingsscrollarea.h"

#include "model/laserranges.h"
#include "settings/presets.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/titlegroupbox.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace settingsfields {

QString doubleText(double value)
{
    return value < 1e6 ? QStringLiteral("%1").arg(value, 0, 'g', 6) : QString();
}

// Fixed notation keeps both decimals, so 0.2 shows as "0.20" although the list offers "0.2". Both
// read back as the same number.
QString revOffsetText(double value)
{
    return value < 1e6 ? QString::number(value, 'f', 2) : QString();
}

// The cast folds two checks into one: a negative number wraps to a huge unsigned one and fails the
// limit. For example -1 becomes 4294967295 and shows as empty, while 20000 shows as "20000".
QString integerText(qint32 value)
{
    return quint32(value) <= 999999u ? QString::number(quint32(value)) : QString();
}

} // namespace settingsfields

namespace {

using namespace settingsfields;

// One row of a settings group: its label and the field's object name, tool tip and entries.
struct FieldRow {
    // The strings are literals with static lifetime, so a row owns nothing and can be copied or
    // pointed to freely.
    const char *label;
    const char *objectName;
    const char *toolTip;
    const char *items; // null for a check box
};

// For rows with an entry list only. The list is split at each comma and blanks are kept, so a
// space after a comma would become part of the entry. An entry's position in the list is its combo
// index.
MV_QComboBox *makeCombo(const FieldRow &row, QWidget *parent)
{
    return new MV_QComboBox(row.toolTip, row.objectName, QString::fromLatin1(row.items).split(','), parent, 100,
                            500, 0, 0, true, true, nullptr);
}

// Counterpart of makeCombo for rows whose entry list is null.
MV_QCheckBox *makeSwitch(const FieldRow &row, QWidget *parent)
{
    return new MV_QCheckBox(row.toolTip, row.objectName, QSize(32, 16), parent, 0, true);
}

// Builds the rows' labels and the grid; the widgets come in display order.
void layOutRows(QGroupBox *group, const FieldRow *rows, const QList<QWidget *> &widgets,
                QList<QWidget *> &rowLabels, QList<QWidget *> &rowWidgets)
{
    // Giving the group to the constructor installs the grid as its layout. A widget can have only
    // one layout, and the row lists below are appended to without being cleared, so this must run
    // once per group.
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    grid->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Labels and widgets are paired purely by position, and the loop is bounded by the widget list
    // alone. The widgets must therefore come in the table's order and must not outnumber its rows,
    // or a field gets the wrong label or the read runs past the table.
    for (int i = 0; i < widgets.size(); ++i) {
        auto *label = new MV_QLabel(group);
        label->setText(rows[i].label);
        label->setFixedWidth(120);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, i, 0);
        grid->addWidget(widgets.at(i), i, 1);
        rowLabels.append(label);
        rowWidgets.append(widgets.at(i));
    }
}

// Collapsed, a group shows its first three rows.
void showRows(const QList<QWidget *> &labels, const QList<QWidget *> &widgets, bool all)
{
    // Rows 0 to 2 are never touched. For infill these are engraving speed, laser power and scan
    // lines; for outline, cutting speed and the two laser powers. Moving a table row across this
    // boundary changes what a collapsed group shows.
    for (int i = 3; i < labels.size(); ++i) {
        labels.at(i)->setVisible(all);
        widgets.at(i)->setVisible(all);
    }
}

// An empty field stands for a mixed value: the caller's value is kept, and so it is for a text
// that is no number (the fields let none stay once they are left).
double doubleField(const QComboBox *combo, double forEmpty)
{
    double value = 0;
    return laserranges::readNumber(combo->currentText(), value) ? value : forEmpty;
}

qint32 integerField(const QComboBox *combo, qint32 forEmpty)
{
    double value = 0;
    // The limits are those of a 32-bit integer and are checked before the cast, because converting
    // a double outside them is undefined behaviour. A fraction is cut off toward zero, so 2.9
    // gives 2, whereas 3000000000 gives the fallback.
    if (!laserranges::readNumber(combo->currentText(), value) || value < -2147483648.0 || value > 2147483647.0)
        return forEmpty;
    return qint32(value);
}

// buildUi picks these rows by number, so inserting or moving one means changing the indices there
// and the widget list passed to layOutRows. The order of the pattern entries matters beyond
// display: the combo index is what a record stores, so TD-Forward is 0 and BU-Both is 5, and
// reordering them would change the meaning of existing records.
const FieldRow infillRows[] = {
    {"Engraving Speed", "infill_EngravingSpeed", "Engraving Speed", "30,50,100,150,200,300,400,500"},
    {"Laser Power", "infill_MaxLaserPower", "Maximum Laser Power", "1,30,50,60,70,80,90,95,98"},
    {"ScanLines/inch", "infill_DPI", "DPI", "160,170,180,200,254,264,300"},
    {"Pulse Per Pixel", "infill_PulsePerPixel", "Laser Pulse Per Pixel", "1,2,3,4,5,10,50"},
    {"Travel Speed", "infill_TravelSpeed", "Travel Speed", "30,50,100,150,200,300,400,500"},
    {"Frequency", "infill_Frequency", "Laser Frequency", "2000,5000,10000,15000,20000,25000"},
    {"End To End", "infill_EndToEnd", "End-To-End Infill", nullptr},
    {"Draw Pattern", "infill_Pattern", "Infill Pattern",
     "TD-Forward,TD-Backward,TD-Both,BU-Forward,BU-Backward,BU-Both"},
    {"Reverse Offset", "infill_RevOffset", "Reverse Offset", "-0.5,-0.2,0,0.2,0.5"},
    {"Band Selection", "infill_BandSelection", "Extra Band Selection", nullptr},
};

// Tied by index to the outline buildUi in the same way. The last row is laid out with the others,
// but its value is not part of OutlineProperties; its default is chosen by position, so the order
// of its two entries must stay.
const FieldRow outlineRows[] = {
    {"Cutting Speed", "outline_CuttingSpeed", "Cutting Speed", "30,50,100,150,200,300,400,500"},
    {"Laser Power (Max)", "outline_MaxLaserPower", "Maximum Laser Power at fullspeed", "1,30,50,60,70,80,90,95,98"},
    {"Laser Power (Min)", "outline_MinLaserPower", "Minimum Laser Power at slower speed",
     "1,30,50,60,70,80,90,95,98"},
    {"Travel Speed", "outline_TravelSpeed", "Travel Speed", "30,50,100,150,200,300,400,500"},
    {"Frequency", "outline_Frequency", "Laser Frequency", "2000,5000,10000,15000,20000,25000"},
    {"No. of Passes", "outline_NoOfPass", "Number of passes to repeat", "1,2,3,4,5,10,50"},
    {"Z Distance", "outline_ZDistance", "Z Distance", "0.5,0.1,0.2,0.3"},
    {"Run Mode", "runPolygonMode", "RunPolygon Model", "Distance,Chain"},
};

} // namespace

// The field pointers stay null until buildUi has run, so no other method may be called before it.
InfillPropertiesGroupBox::InfillPropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void InfillPropertiesGroupBox::buildUi()
{
    engravingSpeedCombo = makeCombo(infillRows[0], this);
    maxLaserPowerCombo = makeCombo(infillRows[1], this);
    dpiCombo = makeCombo(infillRows[2], this);
    pulsePerPixelCombo = makeCombo(infillRows[3], this);
    travelSpeedCombo = makeCombo(infillRows[4], this);
    frequencyCombo = makeCombo(infillRows[5], this);
    endToEndCheckBox = makeSwitch(infillRows[6], this);
    patternCombo = makeCombo(infillRows[7], this);
    // Only the six patterns exist: a typed entry would become a seventh pattern index.
    patternCombo->setEditable(false);
    revOffsetCombo = makeCombo(infillRows[8], this);
    bandSelectionCheckBox = makeSwitch(infillRows[9], this);
    layOutRows(this, infillRows,
               {engravingSpeedCombo, maxLaserPowerCombo, dpiCombo, pulsePerPixelCombo, travelSpeedCombo,
                frequencyCombo, endToEndCheckBox, patternCombo, revOffsetCombo, bandSelectionCheckBox},
               rowLabels, rowWidgets);
}

void InfillPropertiesGroupBox::setInfillProperties(const InfillProperties &props)
{
    // Qt's setters emit change signals when the shown value differs. A caller with edit handlers
    // connected has to detach them first, or showing a record would be taken for an edit.
    engravingSpeedCombo->setCurrentText(doubleText(props.EngravingSpeed));
    travelSpeedCombo->setCurrentText(doubleText(props.TravelSpeed));
    maxLaserPowerCombo->setCurrentText(doubleText(props.MaxLaserPower));
    frequencyCombo->setCurrentText(integerText(props.Frequency));
    pulsePerPixelCombo->setCurrentText(integerText(props.PulsePerPixel));
    dpiCombo->setCurrentText(integerText(props.DPI));
    // The stored number is used directly as a Qt check state: 0 unchecked, 1 partially checked, 2
    // checked.
    endToEndCheckBox->setCheckState(Qt::CheckState(props.EndToEnd));
    // An index beyond the patterns (a mixed marker) shows no pattern.
    patternCombo->setCurrentIndex(quint32(props.DrawPatternIndex) < quint32(patternCombo->count())
                                      ? props.DrawPatternIndex
                                      : -1);
    revOffsetCombo->setCurrentText(revOffsetText(props.RevOffset));
    bandSelectionCheckBox->setCheckState(Qt::CheckState(props.BandSelection));
}

InfillProperties InfillPropertiesGroupBox::infillProperties(const InfillProperties &forEmptyFields) const
{
    InfillProperties p;
    // An empty speed field with a fallback of 100 yields 100; a field showing "150" yields 150
    // whatever the fallback is.
    p.EngravingSpeed = doubleField(engravingSpeedCombo, forEmptyFields.EngravingSpeed);
    p.TravelSpeed = doubleField(travelSpeedCombo, forEmptyFields.TravelSpeed);
    p.MaxLaserPower = doubleField(maxLaserPowerCombo, forEmptyFields.MaxLaserPower);
    p.Frequency = integerField(frequencyCombo, forEmptyFields.Frequency);
    p.PulsePerPixel = integerField(pulsePerPixelCombo, forEmptyFields.PulsePerPixel);
    p.DPI = integerField(dpiCombo, forEmptyFields.DPI);
    // A check box has no empty state, so its state is taken as it is, partially checked included,
    // and the fallback is not consulted.
    p.EndToEnd = endToEndCheckBox->checkState();
    // Index -1 is what setInfillProperties selects for an index outside the list, so such a value
    // comes back from the fallback instead of being stored as -1.
    p.DrawPatternIndex = patternCombo->currentIndex() < 0 ? forEmptyFields.DrawPatternIndex
                                                          : patternCombo->currentIndex();
    p.RevOffset = doubleField(revOffsetCombo, forEmptyFields.RevOffset);
    p.BandSelection = bandSelectionCheckBox->checkState();
    return p;
}

void InfillPropertiesGroupBox::toggle_ExpandedSettings(bool checked)
{
    showRows(rowLabels, rowWidgets, checked);
}

OutlinePropertiesGroupBox::OutlinePropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void OutlinePropertiesGroupBox::buildUi()
{
    cuttingSpeedCombo = makeCombo(outlineRows[0], this);
    maxLaserPowerCombo = makeCombo(outlineRows[1], this);
    minLaserPowerCombo = makeCombo(outlineRows[2], this);
    travelSpeedCombo = makeCombo(outlineRows[3], this);
    frequencyCombo = makeCombo(outlineRows[4], this);
    noOfPassCombo = makeCombo(outlineRows[5], this);
    zDistanceCombo = makeCombo(outlineRows[6], this);
    runPolygonModeCombo = makeCombo(outlineRows[7], this);
    runPolygonModeCombo->setCurrentIndex(1); // "Chain"
    layOutRows(this, outlineRows,
               {cuttingSpeedCombo, maxLaserPowerCombo, minLaserPowerCombo, travelSpeedCombo, frequencyCombo,
                noOfPassCombo, zDistanceCombo, runPolygonModeCombo},
               rowLabels, rowWidgets);
}

// The run mode combo is left alone, since it is not part of the record; showing another object's
// settings does not change it.
void OutlinePropertiesGroupBox::setOutlineProperties(const OutlineProperties &props)
{
    cuttingSpeedCombo->setCurrentText(doubleText(props.CuttingSpeed));
    travelSpeedCombo->setCurrentText(doubleText(props.TravelSpeed));
    maxLaserPowerCombo->setCurrentText(doubleText(props.MaxLaserPower));
    minLaserPowerCombo->setCurrentText(doubleText(props.MinLaserPower));
    frequencyCombo->setCurrentText(integerText(props.Frequency));
    noOfPassCombo->setCurrentText(integerText(props.NoOfPass));
    zDistanceCombo->setCurrentText(doubleText(props.ZDistance));
}

// Follows the same fallback rule as the infill getter, field by field. The run mode is not
// included in the result.
OutlineProperties OutlinePropertiesGroupBox::outlineProperties(const OutlineProperties &forEmptyFields) const
{
    OutlineProperties p;
    p.CuttingSpeed = doubleField(cuttingSpeedCombo, forEmptyFields.CuttingSpeed);
    p.TravelSpeed = doubleField(travelSpeedCombo, forEmptyFields.TravelSpeed);
    p.MaxLaserPower = doubleField(maxLaserPowerCombo, forEmptyFields.MaxLaserPower);
    p.MinLaserPower = doubleField(minLaserPowerCombo, forEmptyFields.MinLaserPower);
    p.Frequency = integerField(frequencyCombo, forEmptyFields.Frequency);
    p.NoOfPass = integerField(noOfPassCombo, forEmptyFields.NoOfPass);
    p.ZDistance = doubleField(zDistanceCombo, forEmptyFields.ZDistance);
    return p;
}

void OutlinePropertiesGroupBox::toggle_ExpandedSettings(bool checked)
{
    showRows(rowLabels, rowWidgets, checked);
}

PropertiesGroupBox::PropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    // The children must exist first: collapsing works on the row lists that the groups fill in
    // their own buildUi.
    buildUi();
    infillPropertiesGroupBox->toggle_ExpandedSettings(false);
    outlinePropertiesGroupBox->toggle_ExpandedSettings(false);
    // The buttons are reset before their signals are connected, so this does not run the slots;
    // the explicit calls above set the matching collapsed state.
    for (TitleGroupBox *title : {infillTitleGroupBox, outlineTitleGroupBox})
        title->hideBtn->setChecked(false);
    // Both sections start hidden, leaving just the presets row. Rows hidden by the collapse stay
    // hidden when their group is shown later, because Qt does not show children that were hidden
    // explicitly.
    for (QWidget *w : std::initializer_list<QWidget *>{infillTitleGroupBox, infillPropertiesGroupBox,
                                                       outlineTitleGroupBox, outlinePropertiesGroupBox})
        w->hide();
    // A checked button shows all rows of its group, an unchecked one the first three. The group is
    // the receiver, so the connection ends when it is destroyed.
    connect(infillTitleGroupBox->hideBtn, &QPushButton::toggled, infillPropertiesGroupBox,
            &InfillPropertiesGroupBox::toggle_ExpandedSettings);
    connect(outlineTitleGroupBox->hideBtn, &QPushButton::toggled, outlinePropertiesGroupBox,
            &OutlinePropertiesGroupBox::toggle_ExpandedSettings);
}

void PropertiesGroupBox::buildUi()
{
    propertiesFileGroupBox = new PropertiesFileGroupBox(this);
    propertiesFileGroupBox->setFixedHeight(40);
    infillPropertiesGroupBox = new InfillPropertiesGroupBox(this);
    infillPropertiesGroupBox->buildUi();
    outlinePropertiesGroupBox = new OutlinePropertiesGroupBox(this);
    outlinePropertiesGroupBox->buildUi();
    infillTitleGroupBox = new TitleGroupBox("Infill Settings", this);
    outlineTitleGroupBox = new TitleGroupBox("Outline Settings", this);

    // The order of these calls sets the display order, which differs from the creation order
    // above: the presets row is created first but placed last.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(infillTitleGroupBox, 0, Qt::AlignTop);
    layout->addWidget(infillPropertiesGroupBox);
    layout->addWidget(outlineTitleGroupBox, 0, Qt::AlignTop);
    layout->addWidget(outlinePropertiesGroupBox);
    layout->addWidget(propertiesFileGroupBox, 0, Qt::AlignBottom);
}

// The record is dereferenced without a check, so it must not be null. It is only read.
void PropertiesGroupBox::setPlotProperties(const PlotProperties *props)
{
    propertiesFileGroupBox->propertiesFileCombo->setCurrentText(props->name);
    infillPropertiesGroupBox->setInfillProperties(props->infill);
    outlinePropertiesGroupBox->setOutlineProperties(props->outline);
}

PlotPropertiesPtr PropertiesGroupBox::currentPlotProperties(const PlotProperties &forEmptyFields) const
{
    // Starting from a copy of the defaults gives a usable record even without the groups. The name
    // and both parts are then replaced whole, so only what lies outside them still comes from the
    // defaults.
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    if (infillPropertiesGroupBox && outlinePropertiesGroupBox) {
        record->name = propertiesFileGroupBox->propertiesFileCombo->currentText();
        record->infill = infillPropertiesGroupBox->infillProperties(forEmptyFields.infill);
        record->outline = outlinePropertiesGroupBox->outlineProperties(forEmptyFields.outline);
    }
    return record;
}

SettingsScrollArea::SettingsScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    buildUi();
    // Equals the fixed height of the presets row, the one part of the panel that is visible while
    // both sections are hidden.
    setFixedHeight(40);
}

void SettingsScrollArea::buildUi()
{
    propertiesGroupBox = new PropertiesGroupBox(this);
    // The scroll area takes ownership of the panel. With the resizable flag below, the panel
    // follows the width of the viewport, which suits the disabled horizontal scroll bar; extra
    // height is reached by scrolling vertically.
    setWidget(propertiesGroupBox);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyDropShadow(this, 10, QColor(63, 63, 63, 180), 0, 0);
    // A style sheet also applies to child widgets, so the combo box, label and group box rules
    // here style the fields of the whole panel, not just the scroll bars.
    setStyleSheet(
        "QScrollBar{background:#6D6D6D;}QScrollBar:hover{background:#F0F1F2;}"
        "QScrollBar:vertical{width:10px;margin:0px 0px 0px 0px;}"
        "QScrollBar::handle:vertical{background:rgba(1,50,67,25);min-height:20px;border-radius:5px;}"
        "QScrollBar::handle:vertical:hover{background:rgba(1,50,67,50);border:1px solid rgba(1, 50, 67,255);}"
        "QScrollBar::sub-line:vertical{background:#6D6D6D;}QScrollBar::add-line:vertical{background:#6D6D6D;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"
        "QScrollBar::up-arrow:vertical,QScrollBar::down-arrow:vertical{background:none;}"
        "QComboBox{background:#f2f2f2;border-radius:4px; color: #121212;font:normal bold 8pt 'Arial'; }"
        "QComboBox::drop-down {background:transparent;border:none;}QComboBox::down-arrow {image: "
        "url(:/topPanel_dark/dropdownArrow.svg);width: 10px;height:10px;}QLabel{color:rgb(28, 28, 28);font:normal "
        "bold 8pt 'Arial';background: transparent}"
        "QGroupBox{background:rgb(109,109,109); border:0px solid black;border-radius:10px;}");
}
