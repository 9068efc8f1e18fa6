/*
 * Words the refusal of a path that is there but is no regular file. irregularFileRefusal() decides
 * from the file's status, and kindOf() looks at the mode bits only to name the kind.
 */
#include "platform/regularfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace platform {

namespace {

QString kindOf(const QString &path, const QFileInfo &info)
{
    if (info.isDir())
        return QCoreApplication::translate("platform", "a folder");
#ifdef Q_OS_UNIX
    struct stat status;
    // stat follows links, so a link to a pipe is called a pipe. If it fails, the general wording
    // at the end is used.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        if (S_ISFIFO(status.st_mode))
            return QCoreApplication::translate("platform", "a named pipe");
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
            return QCoreApplication::translate("platform", "a device");
        if (S_ISSOCK(status.st_mode))
            return QCoreApplication::translate("platform", "a socket");
    }
#else
    Q_UNUSED(path);
#endif
    return QCoreApplication::translate("platform", "a special file");
}

} // namespace

QString irregularFileRefusal(const QString &path)
{
    // A fresh QFileInfo: no status cached from an earlier look.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return QString();
    // A path that ends in a slash, such as /tmp/, has an empty file name.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    // Both parts go into one arg call, so a %2 within a file name is not filled in.
    return QCoreApplication::translate("platform", "The file \"%1\" is %2, not a regular file. Nothing was read.")
        .arg(name, kindOf(path, info));
}

} // namespace platform
