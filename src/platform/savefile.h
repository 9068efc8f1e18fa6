#pragma once
#include <QSaveFile>
#include <QString>

namespace platform {

// Replaces the target of `file` with what was written, and only when all of it reached the disk.
// QSaveFile::commit alone renames a file whose last buffered bytes could not be written (a full
// disk, a size limit) over the old one and reports success; this flushes first and keeps the old
// file when anything failed. Returns whether the target now holds the new content; on failure
// `error`, when given, receives the reason.
bool commitCompletely(QSaveFile &file, QString *error = nullptr);

} // namespace platform
