#pragma once
// Records of the machine configuration page and the advance configuration page, and their files
// "configProperties.txt" and "advanceConfig.txt" (bare QDataStream records despite the
// extension) in the working directory.
#include "model/laserranges.h"

#include <QList>
#include <QString>

class QDataStream;

// The record of the machine configuration page.
struct ConfigProperties
{
    QString machineModel;
    double machineSpeed = 0;
    double laserPower = 0;
    double engravingSpeed = 0;
    double cuttingSpeed = 0;
    double reverseOffset = 0;
};

QDataStream &operator<<(QDataStream &stream, const ConfigProperties &config);
QDataStream &operator>>(QDataStream &stream, ConfigProperties &config);
bool operator==(const ConfigProperties &a, const ConfigProperties &b);
inline bool operator!=(const ConfigProperties &a, const ConfigProperties &b) { return !(a == b); }

// The page's numbers with their fields of the table of ranges, in row order.
QList<QPair<laserranges::Field, double *>> configNumbers(ConfigProperties &config);
// Brings the numbers into their ranges; returns what changed. A value that is no number goes to
// the page's start value, and so does a cap (a speed or the laser power) of zero or less: only
// a cap from 1 to its built-in one is the user's.
QList<laserranges::Change> bringIntoRange(ConfigProperties &config);

// The record of the advance configuration page: one double, the default colour, 21 doubles.
struct AdvanceConfigProperties
{
    double maxLaserPowerMultiplier = 0;
    bool defaultColorRed = false;
    double rotaryReductionRatio = 0;
    double workspaceXSize = 0;
    double workspaceYSize = 0;
    double minSpeedWithJerk = 0;
    double maxSpeedWithJerk = 0;
    double maxCuttingSpeed = 0;
    double maxSpeedXAxis = 0;
    double maxSpeedYAxis = 0;
    double maxSpeedXYAxes = 0;
    double maxSpeedEndTravel = 0;
    double offsetInitialX = 0;
    double offsetInitialY = 0;
    double motorXMmPerRotation = 0;
    double motorYMmPerRotation = 0;
    double motorZMmPerRotation = 0;
    double motorXStepsPerRotation = 0;
    double motorYStepsPerRotation = 0;
    double motorZStepsPerRotation = 0;
    double maxLaserPowerFromKeypad = 0;
    double keypadDefaultSpeed = 0;
    double homePositionSpeed = 0;
};

QDataStream &operator<<(QDataStream &stream, const AdvanceConfigProperties &config);
QDataStream &operator>>(QDataStream &stream, AdvanceConfigProperties &config);
bool operator==(const AdvanceConfigProperties &a, const AdvanceConfigProperties &b);
inline bool operator!=(const AdvanceConfigProperties &a, const AdvanceConfigProperties &b) { return !(a == b); }

// The page's 22 numbers with their fields of the table of ranges, in row order.
QList<QPair<laserranges::Field, double *>> advanceConfigNumbers(AdvanceConfigProperties &config);
QList<laserranges::Change> bringIntoRange(AdvanceConfigProperties &config);

namespace configfiles {

QString configFilePath();        // "configProperties.txt"
QString advanceConfigFilePath(); // "advanceConfig.txt"

// Read a whole record; false (and the record unchanged) for a missing, short or damaged file.
bool readConfig(const QString &path, ConfigProperties &config);
bool readAdvanceConfig(const QString &path, AdvanceConfigProperties &config);
// Write through a QSaveFile; false when the file could not be written.
bool writeConfig(const QString &path, const ConfigProperties &config);
bool writeAdvanceConfig(const QString &path, const AdvanceConfigProperties &config);

} // namespace configfiles

// Machine model index of a model name: "Vantrel Basic" 0, "Vantrel Plus" 1, "Vantrel Pro" 2;
// every other name, the empty one included, 0.
int machineModelIndexOfName(const QString &name);
