#pragma once
// Library item files. Default ("*.vtdl") and mobile ("*.vtml") items hold one object: its
// type id and its item record. Custom items ("*.vtl") hold a count from 1 to 1000 and that
// many type ids and records; older custom files hold one object like the others. A reader
// tells the two custom forms apart by the first value, since type ids start at 65541.
//
// Records are read by the document's record reader with all of its checks. A file that
// cannot be read to the end of its last record yields no object at all. The records to be read
// are walked first, their pictures counted without being decoded: a file whose pictures pass
// the size limits, one alone or all together, is refused before anything is made. The readers
// may run in any thread; the objects then live in that thread.
#include "model/laserranges.h"
#include <QList>
#include <QString>

class MV_PlotObject;

namespace libraryfiles {

constexpr int MaxCustomEntries = 1000;

// Item types chosen on the library page: 1 vector (drawings, text, groups), 2 image;
// -1 nothing chosen yet. `AnyKind` keeps every object (insertion).
enum ItemKind { NoKind = -1, AnyKind = 0, VectorKind = 1, ImageKind = 2 };

bool isVectorType(qint32 typeId);
bool typeFitsKind(qint32 typeId, int kind);

struct ReadResult {
    enum Status {
        Ok,
        OpenFailed,  // `errorString` says why
        Damaged,     // a value or record could not be read: `failedEntry` is its entry, -1
                     // when not even the first value could be read
        Unsupported, // a type id of no plot object (`typeId`)
        Refused,     // its pictures pass the size limits, and none was decoded, or one of
                     // them cannot be read whole: `errorString` says which limit or what is
                     // wrong, naming the file
    };
    Status status = Ok;
    QString errorString;
    // The first value of the file: the type id of a single item, or a custom file's count.
    qint32 firstValue = 0;
    bool countForm = false;
    qint32 typeId = 0;
    int failedEntry = -1;
    // Entries whose type fits the wanted kind (all of them read).
    int fitting = 0;
    // The laser settings of the objects kept that were outside their ranges and were brought
    // into them as they were read (the file is not changed).
    laserranges::RangeReport rangeReport;
    // The objects of the fitting entries, in file order; the caller owns them.
    QList<MV_PlotObject *> objects;
};

// A default or mobile item: its object when the type fits `kind`, else only its type id
// (the record of another kind is not read).
ReadResult readItemFile(const QString &path, int kind);
// A custom item file of either form. Entries of another kind are read and dropped.
ReadResult readCustomFile(const QString &path, int kind);

// Path of the custom item saved under `name`, relative to the working directory; empty when
// the name could reach another folder (it contains "/" or "\", or is "." or "..").
QString customItemPath(const QString &name);

// Writes the objects in the count form. The old file of that name stays as it was unless
// every object was written; more than `MaxCustomEntries` objects are refused. Failures are
// reported as debug lines, and their reason is put into `error` when given.
bool writeCustomFile(const QString &path, const QList<MV_PlotObject *> &objects, QString *error = nullptr);

} // namespace libraryfiles
