/*
 * Resolves a name against the working directory at each call; an absolute path comes back as it
 * is.
 */
#include "platform/workingdir.h"

#include <QDir>

namespace platform {

QString settingsFilePath(const QString &relativeName)
{
    return QDir::current().absoluteFilePath(relativeName);
}

} // namespace platform
