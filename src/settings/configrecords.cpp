/*
 * Turns the two configuration records into files and back, and brings values read from a file into
 * range. The stream operators take the fields in one fixed order, so writing and reading must
 * change together. The advance record's 21 doubles are listed once, in visitAdvanceDoubles, and
 * storing, loading, range checks and comparison all walk that list. Reading corrects nothing: a
 * caller reads first and then calls bringIntoRange, which changes the record in memory and returns
 * what it changed.
 */
#include "settings/configrecords.h"

#include "model/recordfile.h"
#include "platform/workingdir.h"

#include <QDataStream>
#include <algorithm>

// This order is the file's layout. The values carry no names, so a field moved or added here
// without the same step in operator>> would put values into the wrong members.
QDataStream &operator<<(QDataStream &stream, const ConfigProperties &config)
{
    return stream << config.machineModel << config.machineSpeed << config.laserPower << config.engravingSpeed
                  << config.cuttingSpeed << config.reverseOffset;
}

QDataStream &operator>>(QDataStream &stream, ConfigProperties &config)
{
    return stream >> config.machineModel >> config.machineSpeed >> config.laserPower >> config.engravingSpeed >>
           config.cuttingSpeed >> config.reverseOffset;
}

namespace {

// The 21 doubles after the default colour, in file order.
template <typename Config, typename Visit>
void visitAdvanceDoubles(Config &c, Visit visit)
{
    // The order counts twice: it is the order in the file, and advanceConfigNumbers gives out
    // consecutive Field values along it. With a const record the pointers are to const, so the
    // same list serves writing.
    for (auto *field : {&c.rotaryReductionRatio, &c.workspaceXSize, &c.workspaceYSize, &c.minSpeedWithJerk,
                        &c.maxSpeedWithJerk, &c.maxCuttingSpeed, &c.maxSpeedXAxis, &c.maxSpeedYAxis,
                        &c.maxSpeedXYAxes, &c.maxSpeedEndTravel, &c.offsetInitialX, &c.offsetInitialY,
                        &c.motorXMmPerRotation, &c.motorYMmPerRotation, &c.motorZMmPerRotation,
                        &c.motorXStepsPerRotation, &c.motorYStepsPerRotation, &c.motorZStepsPerRotation,
                        &c.maxLaserPowerFromKeypad, &c.keypadDefaultSpeed, &c.homePositionSpeed})
        visit(*field);
}

// Reads into a copy, so that a damaged file leaves the caller's record as it was.
template <typename Record>
bool readWhole(const QString &path, Record &record)
{
    Record read;
    if (!readRecordFile(path, [&read](QDataStream &in) { in >> read; }))
        return false;
    record = read;
    return true;
}

template <typename Record>
bool writeWhole(const QString &path, const Record &record)
{
    return writeRecordFile(path, [&record](QDataStream &out) { out << record; });
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const AdvanceConfigProperties &config)
{
    // The multiplier and the colour stand ahead of the list, which makes 1 + 1 + 21 = 23 values in
    // the file.
    stream << config.maxLaserPowerMultiplier << config.defaultColorRed;
    visitAdvanceDoubles(config, [&stream](double value) { stream << value; });
    return stream;
}

QDataStream &operator>>(QDataStream &stream, AdvanceConfigProperties &config)
{
    stream >> config.maxLaserPowerMultiplier >> config.defaultColorRed;
    visitAdvanceDoubles(config, [&stream](double &value) { stream >> value; });
    return stream;
}

namespace {

// Writes through the pointers, so the caller's record changes in place; the returned list tells
// which values changed.
QList<laserranges::Change> bringNumbers(const QList<QPair<laserranges::Field, double *>> &numbers)
{
    QList<laserranges::Change> changes;
    // The page's own limits, whatever the configuration in force says.
    const laserranges::Limits caps;
    for (const auto &number : numbers)
        *number.second = laserranges::bringValue(number.first, *number.second, changes, caps);
    return changes;
}

} // namespace

// The pointers lead into `c`, so the list must not be used after the record is gone.
QList<QPair<laserranges::Field, double *>> configNumbers(ConfigProperties &c)
{
    using laserranges::Field;
    return {{Field::ConfigMachineSpeed, &c.machineSpeed},
            {Field::ConfigLaserPower, &c.laserPower},
            {Field::ConfigEngravingSpeed, &c.engravingSpeed},
            {Field::ConfigCuttingSpeed, &c.cuttingSpeed},
            {Field::ConfigReverseOffset, &c.reverseOffset}};
}

QList<laserranges::Change> bringIntoRange(ConfigProperties &config)
{
    QList<laserranges::Change> changes;
    QList<QPair<laserranges::Field, double *>> numbers = configNumbers(config);
    for (const auto &number : numbers) {
        // A reference, so that the built-in value lands in the record and the second pass below
        // checks that one. A stored speed of 0 is thus reported as a change from 0 to the built-in
        // cap. The reverse offset is left out, so a negative one goes to its range check as it
        // stands.
        double &value = *number.second;
        // A cap of zero or less is no cap anyone set (the page takes none): the built-in one holds.
        if (number.first != laserranges::Field::ConfigReverseOffset && value <= 0) {
            const double builtIn = laserranges::fallbackOf(number.first);
            changes.append({number.first, value, builtIn});
            value = builtIn;
        }
    }
    changes += bringNumbers(numbers);
    // In the page's row order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const laserranges::Change &a, const laserranges::Change &b) { return a.field < b.field; });
    return changes;
}

// Numbers are compared exactly, without tolerance. The controller uses this to find values not
// applied.
bool operator==(const ConfigProperties &a, const ConfigProperties &b)
{
    return a.machineModel == b.machineModel && a.machineSpeed == b.machineSpeed && a.laserPower == b.laserPower
        && a.engravingSpeed == b.engravingSpeed && a.cuttingSpeed == b.cuttingSpeed
        && a.reverseOffset == b.reverseOffset;
}

bool operator==(const AdvanceConfigProperties &a, const AdvanceConfigProperties &b)
{
    // Copies, because advanceConfigNumbers gives out writable pointers and cannot take a const
    // record. It covers the 22 numbers; the colour is no number and is compared at the end.
    AdvanceConfigProperties first = a;
    AdvanceConfigProperties second = b;
    const auto numbersA = advanceConfigNumbers(first);
    const auto numbersB = advanceConfigNumbers(second);
    for (int i = 0; i < numbersA.size(); ++i) {
        if (!(*numbersA.at(i).second == *numbersB.at(i).second))
            return false;
    }
    return a.defaultColorRed == b.defaultColorRed;
}

QList<QPair<laserranges::Field, double *>> advanceConfigNumbers(AdvanceConfigProperties &c)
{
    QList<QPair<laserranges::Field, double *>> numbers{
        {laserranges::Field::AdvMaxLaserPowerMultiplier, &c.maxLaserPowerMultiplier}};
    // Counts up with each visited double, so the Field values from here on must follow the order
    // of visitAdvanceDoubles. The fourth one visited, minSpeedWithJerk, gets
    // AdvRotaryReductionRatio + 3.
    int field = int(laserranges::Field::AdvRotaryReductionRatio);
    visitAdvanceDoubles(c, [&numbers, &field](double &value) {
        numbers.append({laserranges::Field(field++), &value});
    });
    return numbers;
}

QList<laserranges::Change> bringIntoRange(AdvanceConfigProperties &config)
{
    // No first pass for zero or less here, unlike the machine configuration: the ranges alone
    // decide.
    return bringNumbers(advanceConfigNumbers(config));
}

namespace configfiles {

QString configFilePath()
{
    return platform::settingsFilePath(QStringLiteral("configProperties.txt"));
}

QString advanceConfigFilePath()
{
    return platform::settingsFilePath(QStringLiteral("advanceConfig.txt"));
}

bool readConfig(const QString &path, ConfigProperties &config)
{
    return readWhole(path, config);
}

bool readAdvanceConfig(const QString &path, AdvanceConfigProperties &config)
{
    return readWhole(path, config);
}

bool writeConfig(const QString &path, const ConfigProperties &config)
{
    return writeWhole(path, config);
}

bool writeAdvanceConfig(const QString &path, const AdvanceConfigProperties &config)
{
    return writeWhole(path, config);
}

} // namespace configfiles

// The match is exact and heeds case: "vantrel pro" gives 0, as does an empty or unknown name. A
// result of 0 therefore does not show that the name was recognised.
int machineModelIndexOfName(const QString &name)
{
    if (name == QLatin1String("Vantrel Plus"))
        return 1;
    if (name == QLatin1String("Vantrel Pro"))
        return 2;
    return 0;
}
