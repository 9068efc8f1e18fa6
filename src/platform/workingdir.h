#pragma once
#include <QString>

namespace platform {

// Settings, preset and library files live relative to the working directory.
QString settingsFilePath(const QString &relativeName);

// The folder of the files that belong beside the program (update feed, firmware files): the
// application's own folder when it may be written, else the user's data folder for the program.
QString applicationDataDir();

} // namespace platform
