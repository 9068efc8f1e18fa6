/*
 * Answers where data files and scripts lie and which Python to run, from a choice made at run time
 * or else a default. The setters and getters share one set of choices, so a setter affects later
 * calls only.
 */
#include "platform/datadir.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

// The folders and the interpreter chosen instead of the defaults; empty for the default.
struct Choices
{
    QString dataDir;
    QString scriptDir;
    QString python;
};

Choices &chosen()
{
    static Choices choices;
    return choices;
}

} // namespace

QString dataDir()
{
    if (!chosen().dataDir.isEmpty())
        return chosen().dataDir;
    const QString appDir = QCoreApplication::applicationDirPath();
    const QFileInfo info(appDir);
    // Tested at each call, so the default follows a change of the folder's permissions.
    if (info.isDir() && info.isWritable())
        return appDir;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A failure is only logged; the path is returned even so.
    if (!QDir().mkpath(user))
        qWarning() << "platform::dataDir: cannot create" << user;
    return user;
}

void setDataDir(const QString &dir)
{
    // Made absolute now, so that a later change of the current directory does not move it.
    chosen().dataDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString scriptDir()
{
    return chosen().scriptDir.isEmpty() ? QCoreApplication::applicationDirPath() : chosen().scriptDir;
}

void setScriptDir(const QString &dir)
{
    chosen().scriptDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString pythonInterpreter()
{
    // A reference, so that whatever the lookup finds, the bare name included, is kept for later
    // calls.
    QString &program = chosen().python;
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
    chosen().python = program;
}

} // namespace platform
