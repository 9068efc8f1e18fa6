#pragma once
#include <QString>

namespace platform {

// Files are opened and imported only when they are regular files. For `path` naming something
// that is there but is no regular file (a named pipe, a device, a socket, a folder) this gives
// the sentence that refuses it, naming it: "The file "x.vtd" is a named pipe, not a regular
// file. Nothing was read." It is empty for a regular file and for a missing one (opening that
// fails at once and says so). A link counts as what it points to.
//
// Only the file's status is looked at; the file is never opened: opening a pipe waits for a
// writer, and reading a device may never end.
QString irregularFileRefusal(const QString &path);

} // namespace platform
