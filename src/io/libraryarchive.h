#pragma once
// Unpacking of a downloaded library archive (zip). The archive comes from a server, so
// every entry is vetted before anything is written, and the whole archive is refused when
// one entry could write anywhere but the library folder: an absolute path, a drive letter,
// a ".." or empty path component, a backslash in a name, a link, a device or any other
// entry that is not a plain file or folder, a name that the entry reader gives otherwise
// than the zip's directory stores it, or an entry whose local header gives another name,
// compression method, checksum or size than the directory. Plain files directly in the
// library folder with the library's extension are taken; other files inside that folder are
// passed over; anything outside it refuses the archive. Declared and real sizes are capped,
// so a small archive cannot fill the disk. The files are unpacked into a temporary folder
// beside the library folder and moved into place only when all of them were unpacked.
#include <QString>
#include <QStringList>

namespace libraryarchive {

struct Rules {
    QString folder;    // e.g. "savedLibraryProperties"
    QString extension; // e.g. ".vtdl", compared ignoring case
    qint64 maxTotalBytes = qint64(256) * 1024 * 1024;
    int maxEntries = 10000;

    // The largest archive that can hold `maxEntries` entries of `maxTotalBytes` in all: the
    // data (deflate can grow data that does not compress by a little), and per entry its
    // local header, directory entry and data descriptor with a name and extra fields of up to
    // `MaxEntryHeaderBytes`, and the end records with their comment.
    static constexpr qint64 MaxEntryHeaderBytes = 1024;
    qint64 maxArchiveBytes() const
    {
        return maxTotalBytes + maxTotalBytes / 1024 + qint64(maxEntries) * MaxEntryHeaderBytes + 2 * 65536;
    }
};

struct Result {
    bool ok = false;
    // Why the archive was refused or could not be unpacked.
    QString error;
    // Names of the files placed into the library folder.
    QStringList installed;
};

// Unpacks `archivePath` into `<baseDir>/<rules.folder>/`. On failure nothing outside a
// temporary folder was written, and the temporary folder is gone again.
Result unpack(const QString &archivePath, const QString &baseDir, const Rules &rules);

} // namespace libraryarchive
