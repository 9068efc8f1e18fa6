#pragma once
// The one table of ranges for every number that reaches the machine (the laser settings of the
// objects, the jog pad and the laser test), and for the numbers of the two configuration pages:
// the fields take only numbers within these ranges, records read from files are brought into
// them, and a job is checked against them before anything is sent.
//
// Speeds are whole numbers (a row of a fill block carries its speed as a whole number, and the
// block's header carries the same one). The largest speeds are what the machine configuration
// page sets (its Machine Speed for travel and jogging, its Engraving and Cutting Speed), each
// itself at most 1000, 500 and 500; with no configuration stored, those caps.
#include <QList>
#include <QString>

struct InfillProperties;
struct OutlineProperties;
struct PlotProperties;
class MV_PlotObject;

namespace laserranges {

enum class Field {
    // The infill (engraving) part of a laser settings record.
    EngravingSpeed,
    InfillTravelSpeed,
    InfillLaserPower,
    InfillFrequency,
    PulsePerPixel,
    ScanLinesPerInch,
    EndToEnd,
    DrawPattern,
    ReverseOffset,
    BandSelection,
    // The outline (cutting) part.
    CuttingSpeed,
    OutlineTravelSpeed,
    MaxLaserPower,
    MinLaserPower,
    OutlineFrequency,
    Passes,
    ZDistance,
    // The machine configuration page.
    ConfigMachineSpeed,
    ConfigLaserPower,
    ConfigEngravingSpeed,
    ConfigCuttingSpeed,
    ConfigReverseOffset,
    // The advance configuration page, in its row order.
    AdvMaxLaserPowerMultiplier,
    AdvRotaryReductionRatio,
    AdvWorkspaceXSize,
    AdvWorkspaceYSize,
    AdvMinSpeedWithJerk,
    AdvMaxSpeedWithJerk,
    AdvMaxCuttingSpeed,
    AdvMaxSpeedXAxis,
    AdvMaxSpeedYAxis,
    AdvMaxSpeedXYAxes,
    AdvMaxSpeedEndTravel,
    AdvOffsetInitialX,
    AdvOffsetInitialY,
    AdvMotorXMmPerRotation,
    AdvMotorYMmPerRotation,
    AdvMotorZMmPerRotation,
    AdvMotorXStepsPerRotation,
    AdvMotorYStepsPerRotation,
    AdvMotorZStepsPerRotation,
    AdvMaxLaserPowerFromKeypad,
    AdvKeypadDefaultSpeed,
    AdvHomePositionSpeed,
    // The jog pad and the laser test of the machine panel.
    JogSpeed,
    JogStepX,
    JogStepY,
    JogStepZ,
    LaserTestPower,
    Count
};

// What the ranges depend on: the speeds the machine configuration sets and the work area of the
// machine model in force.
struct Limits
{
    double machineSpeed = 1000;
    double engravingSpeed = 500;
    double cuttingSpeed = 500;
    double workWidth = 610;
    double workHeight = 458;
};

// The limits in force; any thread may ask.
Limits currentLimits();
// The machine configuration's speeds (each brought within its own range first).
void setSpeedLimits(double machineSpeed, double engravingSpeed, double cuttingSpeed);
// Back to the caps, as with no configuration stored.
void clearSpeedLimits();
void setWorkArea(double width, double height);

// The numbers a field takes: from min to max, in steps of 10^-decimals.
struct Range
{
    double min = 0;
    double max = 0;
    int decimals = 0;

    // A finite number within the range and on its step.
    bool holds(double value) const;
    // The number on the step nearest to value, then the nearer end when it lies outside; a value
    // that is no number stays so.
    double bring(double value) const;
    // How a field shows a value of the range: whole numbers without decimals, others with at
    // most `decimals` (trailing zeros dropped).
    QString text(double value) const;
};

Range rangeOf(Field field, const Limits &limits = currentLimits());
// The setting's name as messages give it ("Engraving Speed", "Laser Power (Max)").
QString nameOf(Field field);
// What a value that is no number becomes when it is read: the built-in value, in range.
double fallbackOf(Field field);

// Reads a number as the fields take it (the C locale, blanks around it ignored); false for any
// text that is no finite number: empty, letters, "nan", "inf".
bool readNumber(const QString &text, double &value);
// A value as a message quotes it: whole numbers below 10^10 in digits, others as read ("1e+11",
// "nan", "0.25").
QString valueText(double value);

// One setting brought into range (when read) or found out of range (before a job).
struct Change
{
    Field field;
    double from;
    double to;
};

// Brings one value into its field's range: a number to the nearer end, no number to the
// field's built-in value. Appends a change when it changed the value.
double bringValue(Field field, double value, QList<Change> &changes, const Limits &limits = currentLimits());

// Brings every setting of a record into range, the minimum laser power not above the maximum;
// returns what it changed, in field order.
QList<Change> bringIntoRange(InfillProperties &infill, const Limits &limits = currentLimits());
QList<Change> bringIntoRange(OutlineProperties &outline, const Limits &limits = currentLimits());
QList<Change> bringIntoRange(PlotProperties &record, const Limits &limits = currentLimits());

// What a change says in a message: "Cutting Speed 1e+11 is now 500" (read) or "Engraving Speed
// 0, where the machine takes 1 to 500" (refused).
QString broughtText(const Change &change);
QString refusedText(const Change &change, const Limits &limits = currentLimits());

// The settings brought into range while one file was read, by object.
class RangeReport
{
public:
    struct Entry
    {
        QString objectName;  // empty for a file that holds one record (a preset, a configuration)
        QList<Change> changes;
    };

    void add(const QString &objectName, const QList<Change> &changes);
    void add(const RangeReport &other);
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    // The message for the file: which settings of which objects were changed. `what` names the
    // file as the user knows it ("the document \"plate.vtd\"").
    QString message(const QString &what) const;

private:
    QList<Entry> m_entries;
};

// Brings the records of an object read from a file into range, a group's members too.
void bringIntoRange(MV_PlotObject *object, RangeReport &report);

} // namespace laserranges
