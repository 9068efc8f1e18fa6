/*
 * The caller's callback alone knows the record's fields; the code here judges the outcome from the
 * stream's status and from how the file ends or commits.
 */
#include "model/recordfile.h"

#include "platform/regularfile.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

bool readRecordFile(const QString &path, const std::function<void(QDataStream &)> &read)
{
    const QString refusal = platform::irregularFileRefusal(path);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "readRecordFile:" << refusal << path;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    read(in);
    // The callback returns nothing, so a short read shows only in the status, and extra bytes only
    // in atEnd(). By now it may have filled its targets, so callers must discard them on false.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        qWarning() << "readRecordFile: damaged file" << path;
        return false;
    }
    return true;
}

bool writeRecordFile(const QString &path, const std::function<void(QDataStream &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "writeRecordFile: cannot open" << path << file.errorString();
        return false;
    }
    QDataStream out(&file);
    write(out);
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        qWarning() << "writeRecordFile: write failed" << path;
        return false;
    }
    // Written bytes may still sit in the buffer, so a full disk can first show here, when commit()
    // flushes and then renames the temporary file over the old one.
    if (!file.commit()) {
        qWarning() << "writeRecordFile: cannot commit" << path << file.errorString();
        return false;
    }
    return true;
}
