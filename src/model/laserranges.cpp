#include "model/laserranges.h"

#include "model/mv_groupitem.h"
#include "model/mv_plotobject.h"
#include "model/plotproperties.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <cmath>

namespace laserranges {

namespace {

// Where a field's largest value comes from, when not from the table alone.
enum class Top { Table, MachineSpeed, EngravingSpeed, CuttingSpeed, WorkWidth, WorkHeight };

struct Spec
{
    Field field;
    const char *name;
    double min;
    double max;
    int decimals;
    double fallback;  // the built-in value
    Top top;
};

// Every range, in the order of Field. The laser settings' lists end below these ends where a
// value past the list still suits the machine (powers to 100 %, passes to 100); the
// configuration pages keep their caps; values that must be greater than 0 start at the
// smallest step.
const Spec specs[] = {
    // Infill: the fill block's header carries speeds, power, pulses, pattern, band and offset;
    // its rows the engraving speed; the scan-line pitch is 25.4 / ScanLines/inch mm.
    {Field::EngravingSpeed, "Engraving Speed", 1, 500, 0, 500, Top::EngravingSpeed},
    {Field::InfillTravelSpeed, "Infill Travel Speed", 1, 1000, 0, 300, Top::MachineSpeed},
    {Field::InfillLaserPower, "Laser Power", 0, 100, 2, 4, Top::Table},
    {Field::InfillFrequency, "Infill Frequency", 2000, 25000, 0, 20000, Top::Table},
    {Field::PulsePerPixel, "Pulse Per Pixel", 1, 100, 0, 100, Top::Table},
    {Field::ScanLinesPerInch, "ScanLines/inch", 10, 1000, 0, 264, Top::Table},
    {Field::EndToEnd, "End To End", 0, 2, 0, 2, Top::Table},
    {Field::DrawPattern, "Draw Pattern", 0, 5, 0, 2, Top::Table},
    {Field::ReverseOffset, "Reverse Offset", -3, 3, 2, 0.3, Top::Table},
    {Field::BandSelection, "Band Selection", 0, 2, 0, 2, Top::Table},
    // Outline: the outline block's header carries the speeds and both powers; an outline is
    // sent once per pass.
    {Field::CuttingSpeed, "Cutting Speed", 1, 500, 0, 30, Top::CuttingSpeed},
    {Field::OutlineTravelSpeed, "Outline Travel Speed", 1, 1000, 0, 300, Top::MachineSpeed},
    {Field::MaxLaserPower, "Laser Power (Max)", 0, 100, 2, 4, Top::Table},
    {Field::MinLaserPower, "Laser Power (Min)", 0, 100, 2, 4, Top::Table},
    {Field::OutlineFrequency, "Outline Frequency", 2000, 25000, 0, 20000, Top::Table},
    {Field::Passes, "No. of Passes", 1, 100, 0, 1, Top::Table},
    {Field::ZDistance, "Z Distance", 0, 10, 2, 0, Top::Table},
    // The machine configuration page: its caps; with nothing stored it shows the caps (the
    // speeds in force) and the largest laser power of its list.
    {Field::ConfigMachineSpeed, "Machine Speed", 1, 1000, 0, 1000, Top::Table},
    {Field::ConfigLaserPower, "Laser Power", 1, 130, 2, 130, Top::Table},
    {Field::ConfigEngravingSpeed, "Engraving Speed", 1, 500, 0, 500, Top::Table},
    {Field::ConfigCuttingSpeed, "Cutting Speed", 1, 500, 0, 500, Top::Table},
    {Field::ConfigReverseOffset, "Reverse Offset", -3, 3, 2, 0, Top::Table},
    // The advance configuration page: its caps, down to 0 where its list offers 0 or an offset
    // may be none, else to the smallest step; a value that is no number reads as the start value.
    {Field::AdvMaxLaserPowerMultiplier, "Max Laser Power Multiplier", 0.01, 0.85, 2, 0.8, Top::Table},
    {Field::AdvRotaryReductionRatio, "Rotary Reduction Ratio", 0.01, 10.36, 2, 10.36, Top::Table},
    {Field::AdvWorkspaceXSize, "Workspace X Size", 0.01, 1300, 2, 610, Top::Table},
    {Field::AdvWorkspaceYSize, "Workspace Y Size", 0.01, 920, 2, 458, Top::Table},
    {Field::AdvMinSpeedWithJerk, "Min Speed with Jerk", 0, 10, 2, 10, Top::Table},
    {Field::AdvMaxSpeedWithJerk, "Max Speed with Jerk", 0.01, 100, 2, 100, Top::Table},
    {Field::AdvMaxCuttingSpeed, "Max Cutting Speed", 0.01, 150, 2, 20, Top::Table},
    {Field::AdvMaxSpeedXAxis, "Max Speed X Axis", 0.01, 1800, 2, 500, Top::Table},
    {Field::AdvMaxSpeedYAxis, "Max Speed Y Axis", 0.01, 600, 2, 200, Top::Table},
    {Field::AdvMaxSpeedXYAxes, "Max Speed XY Axes", 0.01, 600, 2, 200, Top::Table},
    {Field::AdvMaxSpeedEndTravel, "Max Speed End Travel", 0.01, 150, 2, 50, Top::Table},
    {Field::AdvOffsetInitialX, "Offset Initial X", 0, 7, 2, 7, Top::Table},
    {Field::AdvOffsetInitialY, "Offset Initial Y", 0, 5, 2, 2, Top::Table},
    {Field::AdvMotorXMmPerRotation, "MOTOR_X_MM_PER_ROTATION", 0.01, 80, 2, 80, Top::Table},
    {Field::AdvMotorYMmPerRotation, "MOTOR_Y_MM_PER_ROTATION", 0.01, 40, 2, 40, Top::Table},
    {Field::AdvMotorZMmPerRotation, "MOTOR_Z_MM_PER_ROTATION", 0.01, 5, 2, 5, Top::Table},
    {Field::AdvMotorXStepsPerRotation, "MOTOR_X_STEPS_PER_ROTATION", 0.01, 5000, 2, 5000, Top::Table},
    {Field::AdvMotorYStepsPerRotation, "MOTOR_Y_STEPS_PER_ROTATION", 0.01, 5000, 2, 5000, Top::Table},
    {Field::AdvMotorZStepsPerRotation, "MOTOR_Z_STEPS_PER_ROTATION", 0.01, 5000, 2, 5000, Top::Table},
    {Field::AdvMaxLaserPowerFromKeypad, "MAX_LASER_POWER_FROM_KEYPAD", 0.01, 800, 2, 800, Top::Table},
    {Field::AdvKeypadDefaultSpeed, "KEYPAD_DEFAULT_SPEED", 0.01, 800, 2, 800, Top::Table},
    {Field::AdvHomePositionSpeed, "HOME_POSITION_SPEED", 0.01, 80, 2, 80, Top::Table},
    // The jog pad: a move goes no farther than the work area (Z: the pad's largest distance);
    // the laser test power is one character of 0 to 100.
    {Field::JogSpeed, "Jog Speed", 1, 1000, 0, 100, Top::MachineSpeed},
    {Field::JogStepX, "Jog Step X", 0, 1300, 2, 10, Top::WorkWidth},
    {Field::JogStepY, "Jog Step Y", 0, 920, 2, 10, Top::WorkHeight},
    {Field::JogStepZ, "Jog Step Z", 0, 100, 2, 10, Top::Table},
    {Field::LaserTestPower, "Laser Test Power", 0, 100, 0, 50, Top::Table},
};
static_assert(sizeof(specs) / sizeof(specs[0]) == size_t(Field::Count), "one range per field");

const Spec &specOf(Field field)
{
    return specs[int(field)];
}

QMutex limitsMutex;
Limits limitsInForce;

double scaleOf(int decimals)
{
    return std::pow(10.0, decimals);
}

} // namespace

Limits currentLimits()
{
    QMutexLocker lock(&limitsMutex);
    return limitsInForce;
}

void setSpeedLimits(double machineSpeed, double engravingSpeed, double cuttingSpeed)
{
    QList<Change> ignored;
    const Limits caps;
    const double machine = bringValue(Field::ConfigMachineSpeed, machineSpeed, ignored, caps);
    const double engraving = bringValue(Field::ConfigEngravingSpeed, engravingSpeed, ignored, caps);
    const double cutting = bringValue(Field::ConfigCuttingSpeed, cuttingSpeed, ignored, caps);
    QMutexLocker lock(&limitsMutex);
    limitsInForce.machineSpeed = machine;
    limitsInForce.engravingSpeed = engraving;
    limitsInForce.cuttingSpeed = cutting;
}

void clearSpeedLimits()
{
    const Limits caps;
    QMutexLocker lock(&limitsMutex);
    limitsInForce.machineSpeed = caps.machineSpeed;
    limitsInForce.engravingSpeed = caps.engravingSpeed;
    limitsInForce.cuttingSpeed = caps.cuttingSpeed;
}

void setWorkArea(double width, double height)
{
    QMutexLocker lock(&limitsMutex);
    limitsInForce.workWidth = width;
    limitsInForce.workHeight = height;
}

bool Range::holds(double value) const
{
    if (!std::isfinite(value) || value < min || value > max)
        return false;
    // Values read from files may lie a rounding error off the step.
    const double onStep = std::round(value * scaleOf(decimals)) / scaleOf(decimals);
    return std::fabs(onStep - value) <= 1e-9 * qMax(1.0, std::fabs(value));
}

double Range::bring(double value) const
{
    if (std::isnan(value) || holds(value))
        return value;
    const double bounded = qBound(min, value, max);
    const double onStep = std::round(bounded * scaleOf(decimals)) / scaleOf(decimals);
    return qBound(min, onStep, max);
}

QString Range::text(double value) const
{
    if (decimals == 0 || value == std::round(value))
        return QString::number(qint64(std::round(value)));
    QString text = QString::number(value, 'f', decimals);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

Range rangeOf(Field field, const Limits &limits)
{
    const Spec &spec = specOf(field);
    Range range{spec.min, spec.max, spec.decimals};
    switch (spec.top) {
    case Top::Table:
        break;
    case Top::MachineSpeed:
        range.max = qMin(range.max, limits.machineSpeed);
        break;
    case Top::EngravingSpeed:
        range.max = qMin(range.max, limits.engravingSpeed);
        break;
    case Top::CuttingSpeed:
        range.max = qMin(range.max, limits.cuttingSpeed);
        break;
    case Top::WorkWidth:
        range.max = qMin(range.max, limits.workWidth);
        break;
    case Top::WorkHeight:
        range.max = qMin(range.max, limits.workHeight);
        break;
    }
    range.max = qMax(range.min, range.max);
    return range;
}

QString nameOf(Field field)
{
    return QString::fromLatin1(specOf(field).name);
}

double fallbackOf(Field field)
{
    return specOf(field).fallback;
}

bool readNumber(const QString &text, double &value)
{
    bool ok = false;
    QLocale c = QLocale::c();
    // "1,5" is no number here: a decimal comma must not pass for a thousands separator.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double read = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

QString valueText(double value)
{
    // Counts and whole speeds as their digits; others as read ("1e+11", "0.3", "nan").
    if (std::isfinite(value) && value == std::round(value) && std::fabs(value) < 1e10)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 6);
}

double bringValue(Field field, double value, QList<Change> &changes, const Limits &limits)
{
    const Range range = rangeOf(field, limits);
    if (range.holds(value))
        return value;
    const double brought = std::isnan(value) ? range.bring(fallbackOf(field)) : range.bring(value);
    changes.append({field, value, brought});
    return brought;
}

namespace {

void bringDouble(Field field, double &value, QList<Change> &changes, const Limits &limits)
{
    value = bringValue(field, value, changes, limits);
}

void bringInteger(Field field, qint32 &value, QList<Change> &changes, const Limits &limits)
{
    value = qint32(bringValue(field, value, changes, limits));
}

} // namespace

QList<Change> bringIntoRange(InfillProperties &p, const Limits &limits)
{
    QList<Change> changes;
    bringDouble(Field::EngravingSpeed, p.EngravingSpeed, changes, limits);
    bringDouble(Field::InfillTravelSpeed, p.TravelSpeed, changes, limits);
    bringDouble(Field::InfillLaserPower, p.MaxLaserPower, changes, limits);
    bringInteger(Field::InfillFrequency, p.Frequency, changes, limits);
    bringInteger(Field::PulsePerPixel, p.PulsePerPixel, changes, limits);
    bringInteger(Field::ScanLinesPerInch, p.DPI, changes, limits);
    bringInteger(Field::EndToEnd, p.EndToEnd, changes, limits);
    bringInteger(Field::DrawPattern, p.DrawPatternIndex, changes, limits);
    bringDouble(Field::ReverseOffset, p.RevOffset, changes, limits);
    bringInteger(Field::BandSelection, p.BandSelection, changes, limits);
    return changes;
}

QList<Change> bringIntoRange(OutlineProperties &p, const Limits &limits)
{
    QList<Change> changes;
    bringDouble(Field::CuttingSpeed, p.CuttingSpeed, changes, limits);
    bringDouble(Field::OutlineTravelSpeed, p.TravelSpeed, changes, limits);
    bringDouble(Field::MaxLaserPower, p.MaxLaserPower, changes, limits);
    // The minimum is told as one change, from what was read to where it ends.
    const double minRead = p.MinLaserPower;
    QList<Change> notTold;
    bringDouble(Field::MinLaserPower, p.MinLaserPower, notTold, limits);
    // The minimum power is never above the maximum: it comes down to it.
    if (p.MinLaserPower > p.MaxLaserPower)
        p.MinLaserPower = p.MaxLaserPower;
    if (!(p.MinLaserPower == minRead))
        changes.append({Field::MinLaserPower, minRead, p.MinLaserPower});
    bringInteger(Field::OutlineFrequency, p.Frequency, changes, limits);
    bringInteger(Field::Passes, p.NoOfPass, changes, limits);
    bringDouble(Field::ZDistance, p.ZDistance, changes, limits);
    return changes;
}

QList<Change> bringIntoRange(PlotProperties &record, const Limits &limits)
{
    QList<Change> changes = bringIntoRange(record.infill, limits);
    changes += bringIntoRange(record.outline, limits);
    return changes;
}

QString broughtText(const Change &change)
{
    const Range range = rangeOf(change.field);
    return QStringLiteral("%1 %2 is now %3").arg(nameOf(change.field), valueText(change.from), range.text(change.to));
}

QString refusedText(const Change &change, const Limits &limits)
{
    const Range range = rangeOf(change.field, limits);
    if (change.field == Field::MinLaserPower && range.holds(change.from))
        return QStringLiteral("%1 %2, above its Laser Power (Max) %3")
            .arg(nameOf(change.field), valueText(change.from), range.text(change.to));
    return QStringLiteral("%1 %2, where the machine takes %3 to %4")
        .arg(nameOf(change.field), valueText(change.from), range.text(range.min), range.text(range.max));
}

void RangeReport::add(const QString &objectName, const QList<Change> &changes)
{
    if (!changes.isEmpty())
        m_entries.append({objectName, changes});
}

void RangeReport::add(const RangeReport &other)
{
    m_entries += other.m_entries;
}

QString RangeReport::message(const QString &what) const
{
    // A setting a line; longer lists end with "and N more settings".
    constexpr int ListedSettings = 20;
    QStringList lines;
    int settings = 0;
    for (const Entry &entry : m_entries) {
        for (const Change &change : entry.changes) {
            if (settings++ >= ListedSettings)
                continue;
            lines.append(entry.objectName.isNull()
                             ? QStringLiteral("  \u2022 ") + broughtText(change)
                             : QStringLiteral("  \u2022 \"%1\": %2").arg(entry.objectName, broughtText(change)));
        }
    }
    if (settings > ListedSettings)
        lines.append(QStringLiteral("  and %1 more settings").arg(settings - ListedSettings));
    return QStringLiteral("Some settings in %1 were outside what the machine can take and were brought into range:\n")
               .arg(what)
        + lines.join(QLatin1Char('\n'));
}

void bringIntoRange(MV_PlotObject *object, RangeReport &report)
{
    if (!object)
        return;
    if (object->plotProperties)
        report.add(object->name.isNull() ? QStringLiteral("") : object->name, bringIntoRange(*object->plotProperties));
    if (object->type() == ItemType::Group) {
        for (MV_PlotObject *member : static_cast<MV_GroupItem *>(object)->allChildren)
            bringIntoRange(member, report);
    }
}

} // namespace laserranges
