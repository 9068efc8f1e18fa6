#include "platform/datadir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString &chosenDataDir()
{
    static QString dir;
    return dir;
}

QString &chosenScriptDir()
{
    static QString dir;
    return dir;
}

QString &chosenPython()
{
    static QString program;
    return program;
}

} // namespace

QString dataDir()
{
    if (!chosenDataDir().isEmpty())
        return chosenDataDir();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QFileInfo info(appDir);
    if (info.isDir() && info.isWritable())
        return appDir;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(user))
        qWarning() << "platform::dataDir: cannot create" << user;
    return user;
}

void setDataDir(const QString &dir)
{
    chosenDataDir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString scriptDir()
{
    return chosenScriptDir().isEmpty() ? QCoreApplication::applicationDirPath() : chosenScriptDir();
}

void setScriptDir(const QString &dir)
{
    chosenScriptDir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString pythonInterpreter()
{
    QString &program = chosenPython();
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("python"));
        if (program.isEmpty())
            program = QStringLiteral("python3");
    }
    return program;
}

void setPythonInterpreter(const QString &program)
{
    chosenPython() = program;
}

} // namespace platform
