#pragma once
// Points the program's data folder, script folder and python at what the transfer and camera
// tests use, and back to the defaults.
#include "platform/datadir.h"
#include "testsshserver.h"

#include <QString>

namespace vt {

// The data folder as given, the shipped scripts (or `scriptDir`) and the system's python3.
inline void useTransferFolders(const QString &dataDir, const QString &scriptDir = QStringLiteral(VT_SCRIPT_DIR))
{
    platform::setDataDir(dataDir);
    platform::setScriptDir(scriptDir);
    platform::setPythonInterpreter(systemPython());
}

inline void restoreTransferFolders()
{
    platform::setDataDir(QString());
    platform::setScriptDir(QString());
    platform::setPythonInterpreter(QString());
}

} // namespace vt
