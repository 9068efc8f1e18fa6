#include "model/libraryfiles.h"

#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/laserranges.h"
#include "model/mv_plotobject.h"
#include "model/picturesize.h"
#include "platform/regularfile.h"
#include "platform/savefile.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace libraryfiles {

namespace {

bool isPlotObjectType(qint32 typeId)
{
    return typeId == ItemType::Image || isVectorType(typeId);
}

// A file that cannot be read to its end yields no object.
ReadResult failed(ReadResult result, ReadResult::Status status, int entry)
{
    qDeleteAll(result.objects);
    result.objects.clear();
    result.fitting = 0;
    result.rangeReport = laserranges::RangeReport();
    result.status = status;
    result.failedEntry = entry;
    return result;
}

ReadResult damaged(const ReadResult &result, int entry)
{
    return failed(result, ReadResult::Damaged, entry);
}

// Reads one entry's record; keeps the object when its type fits. False when the data is damaged;
// `pictureDamage` then says what is wrong with the picture that could not be read whole, where
// one could not.
bool readEntry(QDataStream &stream, qint32 typeId, int kind, picturesize::Tally &pictures, ReadResult &result,
               QString &pictureDamage)
{
    MV_PlotObject *object = readItemRecord(stream, typeId, MV_GroupItem::AttachNow, &pictures, &pictureDamage);
    if (!object || stream.status() != QDataStream::Ok) {
        delete object;
        return false;
    }
    if (typeFitsKind(typeId, kind)) {
        laserranges::bringIntoRange(object, result.rangeReport);
        result.objects.append(object);
        ++result.fitting;
    } else {
        delete object;
    }
    return true;
}

bool openForReading(QFile &file, ReadResult &result)
{
    // A pipe among the items would hold the window that lists them.
    const QString refusal = platform::irregularFileRefusal(file.fileName());
    if (refusal.isEmpty() && file.open(QIODevice::ReadOnly))
        return true;
    result.status = ReadResult::OpenFailed;
    result.errorString = refusal.isEmpty() ? file.errorString() : refusal;
    return false;
}

} // namespace

bool isVectorType(qint32 typeId)
{
    return typeId == ItemType::Drawing || typeId == ItemType::Text || typeId == ItemType::Group;
}

bool typeFitsKind(qint32 typeId, int kind)
{
    switch (kind) {
    case AnyKind:
        return isPlotObjectType(typeId);
    case VectorKind:
        return isVectorType(typeId);
    case ImageKind:
        return typeId == ItemType::Image;
    default:
        return false;
    }
}

namespace {

// Walks the `entries` records from where the stream stands as the reading below would read them,
// counting their pictures: the refusal naming `name` when they pass the size limits, else empty.
// Damage is left to the reading, which finds it where this walk stops.
QString pictureRefusal(QDataStream &stream, int entries, int kind, bool custom, const QString &name)
{
    picturesize::Tally pictures;
    for (int entry = 0; entry < entries; ++entry) {
        qint32 typeId = 0;
        stream >> typeId;
        if (stream.status() != QDataStream::Ok || !isPlotObjectType(typeId) || (!custom && !typeFitsKind(typeId, kind))
            || !walkItemRecord(stream, typeId, {}, &pictures))
            break;
    }
    return pictures.refusal(name);
}

// Reads a library file. A custom file may begin with a count; a single item whose type does
// not fit `kind` is known by its type id alone (its record is not read).
ReadResult readLibraryFile(const QString &path, int kind, bool custom)
{
    ReadResult result;
    QFile file(path);
    if (!openForReading(file, result))
        return result;
    QDataStream stream(&file);
    stream >> result.firstValue;
    if (stream.status() != QDataStream::Ok)
        return damaged(result, -1);
    result.countForm = custom && result.firstValue >= 1 && result.firstValue <= MaxCustomEntries;
    const int entries = result.countForm ? result.firstValue : 1;
    if (!result.countForm)
        file.seek(0);
    const qint64 firstEntry = file.pos();
    const QString refusal = pictureRefusal(stream, entries, kind, custom, QFileInfo(path).fileName());
    if (!refusal.isEmpty()) {
        result.status = ReadResult::Refused;
        result.errorString = refusal;
        return result;
    }
    stream.resetStatus();
    file.seek(firstEntry);
    // Counted again as they are read (the file may have changed since).
    picturesize::Tally pictures;
    for (int entry = 0; entry < entries; ++entry) {
        stream >> result.typeId;
        if (stream.status() != QDataStream::Ok)
            return damaged(result, entry);
        // Records carry no length: past an unknown type id nothing more can be read.
        if (!isPlotObjectType(result.typeId))
            return failed(result, ReadResult::Unsupported, entry);
        if (!custom && !typeFitsKind(result.typeId, kind))
            return result;
        QString pictureDamage;
        if (!readEntry(stream, result.typeId, kind, pictures, result, pictureDamage)) {
            // A picture that cannot be read whole refuses the item as one too large does.
            if (pictures.refused() || !pictureDamage.isEmpty()) {
                const QString name = QFileInfo(path).fileName();
                ReadResult refused = failed(result, ReadResult::Refused, entry);
                refused.errorString = pictures.refused() ? pictures.refusal(name)
                                                         : picturesize::damageRefusal(name, pictureDamage, true);
                return refused;
            }
            return damaged(result, entry);
        }
    }
    return result;
}

} // namespace

ReadResult readItemFile(const QString &path, int kind)
{
    return readLibraryFile(path, kind, false);
}

ReadResult readCustomFile(const QString &path, int kind)
{
    return readLibraryFile(path, kind, true);
}

QString customItemPath(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return QString();
    return QStringLiteral("savedLibraryProperties/%1.vtl").arg(name);
}

bool writeCustomFile(const QString &path, const QList<MV_PlotObject *> &objects, QString *error)
{
    // Logs the failure and hands its reason to the caller.
    auto fail = [error](const QString &reason) {
        qDebug().noquote() << reason;
        if (error)
            *error = reason;
        return false;
    };
    if (objects.size() > MaxCustomEntries)
        return fail(QStringLiteral("Too many items for one library file: %1 of at most %2")
                        .arg(objects.size())
                        .arg(MaxCustomEntries));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Failed to open file: ") + file.errorString());
    QDataStream stream(&file);
    stream << qint32(objects.size());
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return fail(QStringLiteral("Error writing item count to file"));
    }
    for (MV_PlotObject *object : objects) {
        const qint32 typeId = object->type();
        if (!isPlotObjectType(typeId)) {
            file.cancelWriting();
            return fail(QStringLiteral("Unsupported item type: %1").arg(typeId));
        }
        writeItemRecord(stream, object);
        if (stream.status() != QDataStream::Ok) {
            file.cancelWriting();
            return fail(QStringLiteral("Error writing item data to file"));
        }
    }
    QString commitError;
    if (!platform::commitCompletely(file, &commitError))
        return fail(QStringLiteral("Error writing item data to file: ") + commitError);
    return true;
}

} // namespace libraryfiles
