// Widgets of the machine configuration page and the advance configuration window.
#include "settings/configpanel.h"

#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/workingdir.h"

namespace {

const QColor restingShadow(63, 63, 63, 80);

// The entries are split at commas and nothing is trimmed: "2, 10.36" gives "2" and " 10.36" with
// its blank. No entry can hold a comma itself.
MV_QComboBox *makeConfigCombo(const QString &name, const QString &items, int index, QWidget *parent)
{
    return new MV_QComboBox(QString(), name, items.split(','), parent, 100, 500, 0, index, true, true, nullptr);
}

MV_QLabel *makeRowLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new MV_QLabel(parent);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFixedWidth(width);
    // The later fixed width replaces the earlier one, so the label ends as wide as its size hint.
    label->setFixedWidth(label->sizeHint().width());
    return label;
}

// The Apply, Update and Cancel buttons of the two pages.
MV_QToolButton *makeTextButton(const QString &name, const QString &text, const QString &styleSheet,
                               QWidget *parent)
{
    auto *button = new MV_QToolButton(QString(), name, QString(), QSize(80, 30), QSize(), parent, true, true);
    button->setText(text);
    button->normalBlurRadius = 5;
    button->hoverBlurRadius = 20;
    button->setShadowColors(restingShadow, QColor(0, 0, 0, 0));
    button->applyNormalShadow(5);
    button->setStyleSheet(styleSheet);
    return button;
}

// A combo shows the entry it was built with (no entry: an empty text).
void showEntry(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    // The index is checked against the list: 1 of "0.85,0.80" gives 0.80, while 2 or -1 gives the
    // empty text.
    combo->setCurrentText(index >= 0 && index < combo->count() ? combo->itemText(index) : QString());
}

// How both pages write a stored number: up to 6 significant digits.
QString numberText(double value)
{
    // Trailing zeros go, further digits are rounded off and large numbers get an exponent: 0.80 is
    // written 0.8, 1234.567 is written 1234.57 and 1234567 is written 1.23457e+06. A number shown
    // and read back can therefore differ from the stored one.
    return QStringLiteral("%1").arg(value, 0, 'g', 6);
}

// Shared by both pages. The scroll area puts rules of its own after this text, and they rely on
// coming later to win over the ones here.
const char *const configStyleSheet =
    "QComboBox{border: 1.5px solid gray; background: #F2F2F2; border-radius: 6px; font: normal normal 10pt "
    "'Montserrat'; height: 25px;}QComboBox::drop-down{border: none;}QComboBox::down-arrow{image: "
    "url(:/topPanel_dark/dropdownArrow.svg); width: 10px; height: 10px;}QComboBox QAbstractItemView{background: "
    "#1C1C1C; color: #F2F2F2; selection-background-color: #F1BA69; selection-color: #1C1C1C;}"
    "QLabel{background: transparent; color: #1C1C1C; font: normal bold 11pt 'Montserrat';}"
    "QLineEdit{border: 1.5px solid gray; background: #F2F2F2; border-radius: 6px; font: normal normal 10pt "
    "'Montserrat'; height: 25px; padding-left: 15px; padding-right: 30px;}"
    "QGroupBox{background: #6D6D6D; border-radius: 6px; margin-left: 5px; margin-right: 5px;}";

// One row of the advance configuration page: a combo (items), a line edit (start text) or, for
// the default colour, neither.
struct AdvanceRow {
    const char *label;
    // Given to the combo only; null in the rows that have none.
    const char *objectName;
    // The combo's entries, separated by commas; null makes the row something other than a combo.
    const char *items;
    // The place in items of the entry shown at the start, counted from 0; not read for rows
    // without a combo.
    int startIndex;
    // Looked at only when items is null; null here as well makes the row the colour's.
    const char *startText;
    laserranges::Field range;  // its row of the table of ranges
    // The member of AdvanceConfigProperties that the row shows and fills, so that one loop serves
    // all the numbers. Null marks the colour row, which advanceRowsWith() leaves out, so its
    // Field::Count is never looked up as a range.
    double AdvanceConfigProperties::*field;
};

using A = AdvanceConfigProperties;
using laserranges::Field;
// The order here is the order on the page, and it also ties widgets to rows: buildUi() fills the
// widget lists in this order and the other methods go through them by index. A row for a new
// number needs items or a start text, its range and its member; the loops then take it in without
// a change.
const AdvanceRow advanceRows[] = {
    {"Max Laser Power Multiplier", "maxLaserPowerCombo", "0.85,0.80", 1, nullptr,
     Field::AdvMaxLaserPowerMultiplier, &A::maxLaserPowerMultiplier},
    {"Default Color", nullptr, nullptr, 0, nullptr, Field::Count, nullptr},
    {"Rotary Reduction Ratio", "rotaryReductionRatioCombo", "2, 10.36, 3.76", 1, nullptr,
     Field::AdvRotaryReductionRatio, &A::rotaryReductionRatio},
    {"Workspace X Size", "workingXSizeCombo", "610.0, 1300.0", 0, nullptr,
     Field::AdvWorkspaceXSize, &A::workspaceXSize},
    {"Workspace Y Size", "workingYSizeCombo", "458.0, 920.0", 0, nullptr, Field::AdvWorkspaceYSize, &A::workspaceYSize},
    {"Min Speed with Jerk", "minSpeedJerkCombo", "10.0,0.0", 0, nullptr,
     Field::AdvMinSpeedWithJerk, &A::minSpeedWithJerk},
    {"Max Speed with Jerk", "maxSpeedJerkCombo", "100.0, 80.0", 0, nullptr,
     Field::AdvMaxSpeedWithJerk, &A::maxSpeedWithJerk},
    {"Max Cutting Speed", "maxCuttingSpeedCombo", "20,30,50,100,150", 0, nullptr,
     Field::AdvMaxCuttingSpeed, &A::maxCuttingSpeed},
    {"Max Speed X Axis", "maxSpeedXAxisCombo", "500,600,800,1800", 0, nullptr,
     Field::AdvMaxSpeedXAxis, &A::maxSpeedXAxis},
    {"Max Speed Y Axis", "maxSpeedYAxisCombo", "30,150,200,300,600", 2, nullptr,
     Field::AdvMaxSpeedYAxis, &A::maxSpeedYAxis},
    {"Max Speed XY Axes", "maxSpeedXYAxesCombo", "30,150,200,300,600", 2, nullptr,
     Field::AdvMaxSpeedXYAxes, &A::maxSpeedXYAxes},
    {"Max Speed End Travel", "maxSpeedEndTravelCombo", "20,30,50,100,150", 2, nullptr,
     Field::AdvMaxSpeedEndTravel, &A::maxSpeedEndTravel},
    {"Offset Initial X", "offsetInitialXComboBox", "0.5,7", 1, nullptr, Field::AdvOffsetInitialX, &A::offsetInitialX},
    {"Offset Initial Y", "offsetInitialYComboBox", "2,5", 0, nullptr, Field::AdvOffsetInitialY, &A::offsetInitialY},
    {"MOTOR_X_MM_PER_ROTATION", nullptr, nullptr, 0, "80", Field::AdvMotorXMmPerRotation, &A::motorXMmPerRotation},
    {"MOTOR_Y_MM_PER_ROTATION", nullptr, nullptr, 0, "40", Field::AdvMotorYMmPerRotation, &A::motorYMmPerRotation},
    {"MOTOR_Z_MM_PER_ROTATION", nullptr, nullptr, 0, "5", Field::AdvMotorZMmPerRotation, &A::motorZMmPerRotation},
    {"MOTOR_X_STEPS_PER_ROTATION", nullptr, nullptr, 0, "5000",
     Field::AdvMotorXStepsPerRotation, &A::motorXStepsPerRotation},
    {"MOTOR_Y_STEPS_PER_ROTATION", nullptr, nullptr, 0, "5000",
     Field::AdvMotorYStepsPerRotation, &A::motorYStepsPerRotation},
    {"MOTOR_Z_STEPS_PER_ROTATION", nullptr, nullptr, 0, "5000",
     Field::AdvMotorZStepsPerRotation, &A::motorZStepsPerRotation},
    {"MAX_LASER_POWER_FROM_KEYPAD", nullptr, nullptr, 0, "800",
     Field::AdvMaxLaserPowerFromKeypad, &A::maxLaserPowerFromKeypad},
    {"KEYPAD_DEFAULT_SPEED", nullptr, nullptr, 0, "800", Field::AdvKeypadDefaultSpeed, &A::keypadDefaultSpeed},
    {"HOME_POSITION_SPEED", nullptr, nullptr, 0, "80", Field::AdvHomePositionSpeed, &A::homePositionSpeed},
};

// The rows of one kind, in row order.
QList<const AdvanceRow *> advanceRowsWith(bool combo)
{
    // Pointers into the constant table, so they stay valid for the whole run.
    QList<const AdvanceRow *> rows;
    for (const AdvanceRow &row : advanceRows) {
        // Comparing the two truths picks one kind: an edit row has no items, and false == false
        // takes it when combo is false. The colour row, with its null field, is in neither list,
        // so places shift: Rotary Reduction Ratio is row 2 of the table, counted from 0, but combo
        // 1.
        if (row.field && (row.items != nullptr) == combo)
            rows.append(&row);
    }
    return rows;
}

// A stored number of a million or more shows as an empty field.
QString storedNumberText(double value)
{
    // 999999 is shown, 1000000 is not. A NaN fails the comparison too and gives the empty text.
    // Only the upper side is tested: -2000000 is written as -2e+06.
    return value < 1e6 ? numberText(value) : QString();
}

} // namespace

// Replaces a number above maxValue by maxValue and tells whether it did. The text is passed apart
// from the combo, which is used only for writing. With a maximum of 800 and no decimals, 1200
// becomes 800. The decimals must suffice for the maximum, since rounding can lift the text above
// it: 0.86 with one decimal is written 0.9.
bool capComboText(QComboBox *combo, const QString &text, double maxValue, int decimals)
{
    // A text that is no number reads as 0 and is never capped.
    if (!combo || !(maxValue < text.toDouble()))
        return false;
    // In an editable combo this changes the text and need not match an entry; one that is not
    // editable takes it only if its list holds that very text.
    combo->setCurrentText(QString::number(maxValue, 'f', decimals));
    qDebug() << "Value for" << combo->objectName() << "capped at" << maxValue;
    return true;
}

// Works as capComboText() does, but takes the text from the edit itself. The comparison is strict,
// so a number equal to the maximum stays as typed: with 800 and no decimals, 800.0 is kept and
// 800.1 becomes 800.
bool capLineEditText(QLineEdit *edit, double maxValue, int decimals)
{
    if (!edit || !(maxValue < edit->text().toDouble()))
        return false;
    // setText() sends textChanged but not textEdited, so a slot that caps on textChanged is
    // entered once more, while one on textEdited is not.
    edit->setText(QString::number(maxValue, 'f', decimals));
    qDebug() << "Value for" << edit->objectName() << "capped at" << maxValue;
    return true;
}

// Only the base is set up here; the fields come with buildUi().
ConfigGroupBox::ConfigGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Has to run once before the fields are read or filled: those methods use the widget pointers
// without a check.
void ConfigGroupBox::buildUi()
{
    // The style sheets name Montserrat, so the font is registered before they are set. Should that
    // fail, Qt picks another family and the page still works.
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    machineModelComboBox =
        makeConfigCombo("machineModelComboBox", "Vantrel Basic,Vantrel Plus,Vantrel Pro", 2, this);
    // In a combo that is not editable, setCurrentText() only picks from the list: a model name
    // that is not in it leaves the choice as it was.
    machineModelComboBox->setEditable(false);
    machineSpeedComboBox = makeConfigCombo("machineSpeedComboBox", "100,300,500", 0, this);
    // Index 2 of two entries: no entry, an empty field.
    machinePowerComboBox = makeConfigCombo("machinePowerComboBox", "100,130", 2, this);
    engravingSpeedComboBox = makeConfigCombo("engravingSpeed", "30,50,100,150,200,300,400,500", 2, this);
    cuttingSpeedComboBox = makeConfigCombo("machineCuttingSpeed", "30,50,100,150,200,300,400,500", 2, this);
    reverseOffsetEdit = new QLineEdit(this);
    reverseOffsetEdit->setAlignment(Qt::AlignRight);

    const QString buttonSheet = "QToolButton{border: 1px solid gray; background: #FFFFFF; border-radius: 5px; "
                                "color: rgba(0,0,0,0.6); font:normal normal 10pt 'Montserrat'; }"
                                "QToolButton:hover{background:#F1BA69 ; color: black ;}";
    updateConfigBtn = makeTextButton("updateConfigBtn", "Apply", buttonSheet, this);
    cancelConfigBtn = makeTextButton("cancelConfigBtn", "Cancel", buttonSheet, this);
    advanceConfigTabBtn = new MV_QToolButton(QString(), "advanceConfigTabBtn", ":topPanel_dark/advanceIcon.png",
                                             QSize(170, 32), QSize(170, 32), this, true, true);
    advanceConfigTabBtn->normalBlurRadius = 5;
    advanceConfigTabBtn->hoverBlurRadius = 20;
    advanceConfigTabBtn->setShadowColors(restingShadow, QColor(250, 190, 100, 240));
    advanceConfigTabBtn->applyNormalShadow(5);
    advanceConfigTabBtn->setStyleSheet("QToolButton{background: #ffffff; border-radius: 8px; }");

    // Labels and inputs side by side, one row each, so that they stay level.
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(25);
    rows->setVerticalSpacing(25);
    rows->setContentsMargins(20, 0, 20, 0);
    // Labels and inputs belong together by index, and the loop's 6 is the length of both arrays; a
    // new row changes all three.
    const char *const labels[] = {"Machine Model", "Machine Speed", "Laser Power", "Engraving Speed",
                                  "Cutting Speed", "Reverse Offset"};
    QWidget *const inputs[] = {machineModelComboBox, machineSpeedComboBox, machinePowerComboBox,
                               engravingSpeedComboBox, cuttingSpeedComboBox, reverseOffsetEdit};
    for (int row = 0; row < 6; ++row) {
        rows->addWidget(makeRowLabel(labels[row], 230, this), row, 0);
        rows->addWidget(inputs[row], row, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(25);
    buttons->setContentsMargins(30, 0, 30, 0);
    buttons->setAlignment(Qt::AlignCenter);
    buttons->addWidget(updateConfigBtn);
    buttons->addWidget(cancelConfigBtn);
    // Given the page as parent, this becomes its layout and takes over the layouts added to it, so
    // none of them is deleted by hand.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    page->addSpacing(10);
    page->addLayout(rows);
    page->addSpacing(20);
    page->addLayout(buttons);
    page->addWidget(advanceConfigTabBtn, 0, Qt::AlignRight);
    // The sheet reaches all widgets within the page; where a button's own sheet sets the same
    // property, the button's wins.
    setStyleSheet(configStyleSheet);
}

void ConfigGroupBox::ensureConfigFolder()
{
    // mkpath() makes missing parents too and succeeds when the folder is there already, so this
    // can be called before each save.
    QDir().mkpath(platform::settingsFilePath(QStringLiteral("savedConfigProperties")));
}

// Reads the page into a new ConfigProperties. The model is taken as text; the five numbers go
// through the pairs of configNumbers(), each a range field and a pointer into config, so that
// writing through the pointer fills the result itself.
ConfigProperties ConfigGroupBox::getCurrentConfigProperties() const
{
    qDebug() << "ConfigGroupBox::getCurrentConfigProperties()";
    ConfigProperties config;
    config.machineModel = machineModelComboBox->currentText();
    // In the order in which configNumbers() lists its numbers, since the loop pairs them by index:
    // a text out of place would be stored as another setting, and a number added there needs its
    // text here.
    const QString texts[] = {machineSpeedComboBox->currentText(), machinePowerComboBox->currentText(),
                             engravingSpeedComboBox->currentText(), cuttingSpeedComboBox->currentText(),
                             reverseOffsetEdit->text()};
    const auto numbers = configNumbers(config);
    for (int i = 0; i < numbers.size(); ++i) {
        // The fields let no other text stay once they are left.
        if (!laserranges::readNumber(texts[i], *numbers.at(i).second))
            *numbers.at(i).second = laserranges::fallbackOf(numbers.at(i).first);
    }
    // Comes after the loop so that typed numbers and fallbacks pass through it alike.
    bringIntoRange(config);
    return config;
}

// Shows a whole configuration, the model included. It differs from showStoredConfig() in the
// numbers as well: one of a million or more leaves its field empty here.
void ConfigGroupBox::setCurrentConfigProperties(const ConfigProperties &config)
{
    machineModelComboBox->setCurrentText(config.machineModel);
    machineSpeedComboBox->setCurrentText(storedNumberText(config.machineSpeed));
    machinePowerComboBox->setCurrentText(storedNumberText(config.laserPower));
    engravingSpeedComboBox->setCurrentText(storedNumberText(config.engravingSpeed));
    cuttingSpeedComboBox->setCurrentText(storedNumberText(config.cuttingSpeed));
    reverseOffsetEdit->setText(storedNumberText(config.reverseOffset));
}

// Fills the five number fields but leaves the model combo alone: it returns the place of the model
// in the list, or -1 when it is not there, and the caller decides what to select. A number of a
// million is written out here, as 1e+06.
int ConfigGroupBox::showStoredConfig(const ConfigProperties &config)
{
    machineSpeedComboBox->setCurrentText(numberText(config.machineSpeed));
    machinePowerComboBox->setCurrentText(numberText(config.laserPower));
    engravingSpeedComboBox->setCurrentText(numberText(config.engravingSpeed));
    cuttingSpeedComboBox->setCurrentText(numberText(config.cuttingSpeed));
    reverseOffsetEdit->setText(numberText(config.reverseOffset));
    return machineModelComboBox->findText(config.machineModel);
}

void ConfigGroupBox::showStartValues()
{
    // What is in force while nothing is stored: the speeds' caps, the highest power of the list
    // (an empty field would be no value to store) and no offset.
    ConfigProperties start;
    // Each pair points into start, so this overwrites its numbers in place, whatever
    // ConfigProperties set them to.
    for (const auto &number : configNumbers(start))
        *number.second = laserranges::fallbackOf(number.first);
    // The returned index is not used, so the model shown stays as it was.
    showStoredConfig(start);
}

void ConfigGroupBox::closeEvent(QCloseEvent *event)
{
    // The event is left accepted, as Qt sends it, so the widget closes; the signal goes out while
    // it is still shown.
    qDebug() << event;
    emit closeConfigPage();
}

AdvanceConfigGroupBox::AdvanceConfigGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Builds the page from advanceRows, one grid row for each table row, and collects the combos and
// edits in two lists. It must run once before the values are set or read, since those methods
// expect a widget in the lists for each row of that kind.
void AdvanceConfigGroupBox::buildUi()
{
    // Labels and inputs side by side, one row each, so that they stay level.
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(35);
    int rowIndex = 0;
    for (const AdvanceRow &row : advanceRows) {
        const int r = rowIndex++;
        rows->addWidget(makeRowLabel(row.label, 330, this), r, 0);
        // The kind of control follows from the row: items make a combo, else a start text makes an
        // edit, else the two colour buttons are made. Only one row can be of the last kind, as a
        // second would replace both button pointers.
        if (row.items) {
            MV_QComboBox *combo = makeConfigCombo(row.objectName, row.items, row.startIndex, this);
            // Place i in this list is place i of advanceRowsWith(true). Leaving a combo out, or
            // adding one that has no row, would shift the values of those after it.
            comboBoxes.append(combo);
            rows->addWidget(combo, r, 1);
        } else if (row.startText) {
            auto *edit = new QLineEdit(row.startText, this);
            edit->setAlignment(Qt::AlignRight);
            // Pairs in the same way with advanceRowsWith(false).
            lineEdits.append(edit);
            rows->addWidget(edit, r, 1);
        } else {
            // Both buttons have this box as parent, so Qt's automatic exclusion keeps at most one
            // of them on without a button group.
            redRadioButton = new QRadioButton("Red", this);
            blueRadioButton = new QRadioButton("Blue", this);
            auto *colours = new QHBoxLayout;
            colours->setSpacing(80);
            for (QRadioButton *radio : {redRadioButton, blueRadioButton}) {
                radio->setStyleSheet(
                    "QRadioButton::indicator::unchecked{image:url(:/topPanel_dark/"
                    "imageSourceRadioBtn_UncheckedIcon.png);}QRadioButton::indicator::checked {image:url(:/"
                    "topPanel_dark/imageSourceRadioBtn_CheckedIcon.png);}QRadioButton{background: #00000000;"
                    "color:#121212; font:normal normal 10pt 'Montserrat'; text-align:center; padding:3px;}"
                    "QRadioButton:hover{color:#F1BA69}");
                colours->addWidget(radio);
            }
            rows->addLayout(colours, r, 1);
        }
    }
    const QString buttonSheet = "QToolButton{border: 1px solid gray; background: #FFFFFF; border-radius: 5px; "
                                "color: rgba(0,0,0,0.6); font:normal normal 10pt 'Montserrat'; text-align:right; "
                                "padding:3px;padding-top:1px;}QToolButton:hover{background:#F1BA69 ; color: black ;}";
    updateConfigBtn = makeTextButton("updateConfigBtn", "Update", buttonSheet, this);
    cancelConfigBtn = makeTextButton("cancelConfigBtn", "Cancel", buttonSheet, this);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(60);
    buttons->setAlignment(Qt::AlignCenter);
    buttons->addWidget(updateConfigBtn);
    buttons->addWidget(cancelConfigBtn);
    // Takes over both layouts, as on the other page.
    auto *page = new QVBoxLayout(this);
    page->setSpacing(50);
    page->setContentsMargins(28, 10, 28, 10);
    page->addLayout(rows);
    page->addLayout(buttons);
    page->addSpacing(40);
}

// The ranges in the order of comboBoxes, so that a caller can apply range i to combo i. Only the
// table is read, so the answer does not depend on buildUi().
QList<laserranges::Field> AdvanceConfigGroupBox::comboFields()
{
    QList<laserranges::Field> fields;
    for (const AdvanceRow *row : advanceRowsWith(true))
        fields.append(row->range);
    return fields;
}

// The same for lineEdits: the first is the range of MOTOR_X_MM_PER_ROTATION, the first row with a
// start text.
QList<laserranges::Field> AdvanceConfigGroupBox::lineEditFields()
{
    QList<laserranges::Field> fields;
    for (const AdvanceRow *row : advanceRowsWith(false))
        fields.append(row->range);
    return fields;
}

// Shows the given values in the widgets, each number through the member its row names. Numbers
// lose their trailing zeros on the way, so a multiplier of 0.8 shows as 0.8 although the list's
// entry reads 0.80.
void AdvanceConfigGroupBox::setAdvConfigProps(const AdvanceConfigProperties &config)
{
    qDebug() << "setAdvConfigProps";
    redRadioButton->setChecked(config.defaultColorRed);
    // Both buttons are set because an exclusive button that is on cannot be switched off by
    // setChecked(false). Going from red to blue, the line before has no effect and this one turns
    // red off by turning blue on.
    blueRadioButton->setChecked(!config.defaultColorRed);
    const QList<const AdvanceRow *> comboRows = advanceRowsWith(true);
    for (int i = 0; i < comboRows.size(); ++i)
        comboBoxes.at(i)->setCurrentText(storedNumberText(config.*(comboRows.at(i)->field)));
    // A second list with its own count from 0: the two kinds of row must not share an index.
    const QList<const AdvanceRow *> editRows = advanceRowsWith(false);
    for (int i = 0; i < editRows.size(); ++i)
        lineEdits.at(i)->setText(storedNumberText(config.*(editRows.at(i)->field)));
}

// The way back from setAdvConfigProps(): the same two lists of rows, in the same order, tell which
// member each text belongs to.
AdvanceConfigProperties AdvanceConfigGroupBox::getAdvConfigProps() const
{
    AdvanceConfigProperties config;
    // Red alone decides; with blue on, or neither button, the colour is stored as not red.
    config.defaultColorRed = redRadioButton->isChecked();
    // The fields let no text that is no number stay once they are left.
    auto read = [&config](const AdvanceRow *row, const QString &text) {
        // readNumber() writes straight into the member the row names. When it reports failure, the
        // fallback of the row's own range takes its place, so one bad text does not affect the
        // other fields.
        if (!laserranges::readNumber(text, config.*(row->field)))
            config.*(row->field) = laserranges::fallbackOf(row->range);
    };
    const QList<const AdvanceRow *> comboRows = advanceRowsWith(true);
    for (int i = 0; i < comboRows.size(); ++i)
        read(comboRows.at(i), comboBoxes.at(i)->currentText());
    const QList<const AdvanceRow *> editRows = advanceRowsWith(false);
    for (int i = 0; i < editRows.size(); ++i)
        read(editRows.at(i), lineEdits.at(i)->text());
    // Left until both loops are done, so that it works on a completely filled configuration.
    bringIntoRange(config);
    return config;
}

// Goes by the table's start entries, not by the fallbacks of the ranges as
// ConfigGroupBox::showStartValues() does. The combos show their entries as the list has them, so
// the multiplier starts as 0.80.
void AdvanceConfigGroupBox::showStartValues()
{
    const QList<const AdvanceRow *> comboRows = advanceRowsWith(true);
    for (int i = 0; i < comboRows.size(); ++i)
        showEntry(comboBoxes.at(i), comboRows.at(i)->startIndex);
    const QList<const AdvanceRow *> editRows = advanceRowsWith(false);
    // The start text is not null here: the rows that have a member but no items all give one.
    for (int i = 0; i < editRows.size(); ++i)
        lineEdits.at(i)->setText(editRows.at(i)->startText);
    // The colour Update stores when nothing was chosen.
    const bool red = AdvanceConfigProperties().defaultColorRed;
    redRadioButton->setChecked(red);
    // Set along with red for the same reason as in setAdvConfigProps().
    blueRadioButton->setChecked(!red);
}

AdvanceConfigScrollArea::AdvanceConfigScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
}

// Makes the advance page and puts it in the scroll area; advanceConfigGroupBox and its fields can
// be used only after this has run.
void AdvanceConfigScrollArea::buildUi()
{
    advanceConfigGroupBox = new AdvanceConfigGroupBox(this);
    advanceConfigGroupBox->buildUi();
    // Comes after the box's buildUi() because Qt wants the layout in place before setWidget(): a
    // box that got it later would not be seen. From here on the scroll area owns the box.
    setWidget(advanceConfigGroupBox);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order of the parts counts: among rules of equal weight the last wins, so the QLineEdit
    // and QGroupBox rules at the end replace the borders and margins of configStyleSheet. The
    // :enabled rule is more specific and gives enabled edits the gray border, which leaves the
    // #F1BA69 one to disabled edits.
    setStyleSheet(QStringLiteral(
                      "QScrollBar{background:#6D6D6D;}QScrollBar:vertical{width:10px;}QScrollBar::handle:vertical{"
                      "background:#1C1C1C;border-radius:5px;min-height:20px;}QScrollBar::handle:vertical:hover{"
                      "background:#FDE8BF;border:1px solid #1C1C1C;}")
                  + configStyleSheet
                  + "QLineEdit{border: 1.5px solid #F1BA69;}QLineEdit:enabled{border-color: gray;}"
                    "QGroupBox{background: #6D6D6D; border: none; border-radius: 0px; margin: 0px;}");
    // Needed where the scroll area is on screen already, since a widget added then stays hidden
    // until it is shown.
    advanceConfigGroupBox->show();
}

void AdvanceConfigScrollArea::closeEvent(QCloseEvent *event)
{
    qDebug() << event;
    // Sent for the scroll area only: the group box within is hidden along with it and gets no
    // close event of its own.
    emit closeAdvanceConfigPage();
}
