#pragma once
// Small settings files that hold one record as a bare QDataStream (presets, the machine
// configuration and the advanced configuration): read completely or not at all, and written
// without ever leaving a half-written file behind.
#include <QDataStream>
#include <QString>
#include <functional>

// Opens the file and reads it with `read`. True only when the stream delivered every field and
// nothing follows the record; a missing, short, damaged or longer file gives false.
bool readRecordFile(const QString &path, const std::function<void(QDataStream &)> &read);

// Writes the file with `write` through a QSaveFile: the old file stays as it was unless the
// whole new content was written. False when the file could not be written.
bool writeRecordFile(const QString &path, const std::function<void(QDataStream &)> &write);
