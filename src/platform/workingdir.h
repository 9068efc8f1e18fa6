#pragma once
#include <QString>

namespace platform {

// Settings, preset and library files live relative to the working directory.
QString settingsFilePath(const QString &relativeName);

} // namespace platform
