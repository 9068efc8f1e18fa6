#include "io/libraryarchive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace libraryarchive {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr int kEndSize = 22;
constexpr int kLocalHeaderSize = 30;
constexpr int kZip64LocatorSize = 20;
constexpr int kZip64EndSize = 56;
constexpr int kDirectoryEntrySize = 46;
// The central directory is read into memory; no library archive comes near this.
constexpr qint64 kMaxDirectoryBytes = qint64(64) * 1024 * 1024;
// General purpose flags: the checksum and the sizes follow the data (a local header then may
// leave them at zero); the name is UTF-8.
constexpr quint16 kDataDescriptorFlag = 0x8;
constexpr quint16 kUtf8NameFlag = 0x800;
// A size or offset field holding this keeps its value in the zip64 extra field.
constexpr quint32 kZip64Marker = 0xffffffff;
constexpr quint16 kZip64ExtraId = 0x0001;
// File type bits of a Unix mode, kept in the high half of a directory entry's external attributes.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixFolder = 0040000;

// The fields that an entry's directory record and its local header both hold.
struct EntryHeader {
    QByteArray name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
};

// One entry of the central directory, as stored.
struct DirectoryEntry : EntryHeader {
    bool utf8Name = false;
    // The stored Unix file type; 0 when the tool that made the archive stored none.
    quint32 fileType = 0;
    quint64 localHeaderAt = 0;
};

// The stored name decoded as the entry reader decodes it; every byte counts, a NUL included.
QString decodedName(const DirectoryEntry &entry)
{
    const char *bytes = entry.name.constData();
    const int size = entry.name.size();
    return entry.utf8Name ? QString::fromUtf8(bytes, size) : QString::fromLocal8Bit(bytes, size);
}

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint64 le64(const char *p)
{
    return qFromLittleEndian<quint64>(p);
}

QByteArray readAt(QFile &file, qint64 offset, qint64 size)
{
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset))
        return QByteArray();
    return file.read(size);
}

// Where the central directory lies and how many entries it holds, from the end records.
bool findDirectory(QFile &file, qint64 *offset, qint64 *size, qint64 *entries, QString *error)
{
    const qint64 fileSize = file.size();
    const qint64 tailSize = qMin<qint64>(fileSize, kEndSize + 0xffff);
    const QByteArray tail = readAt(file, fileSize - tailSize, tailSize);
    int at = -1;
    for (int i = tail.size() - kEndSize; i >= 0; --i) {
        if (le32(tail.constData() + i) == kEndSignature) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        *error = QStringLiteral("not a zip archive");
        return false;
    }
    const char *end = tail.constData() + at;
    if (le16(end + 4) != 0 || le16(end + 6) != 0) {
        *error = QStringLiteral("archives split over several files are not supported");
        return false;
    }
    *entries = le16(end + 10);
    *size = le32(end + 12);
    *offset = le32(end + 16);
    if (*entries != 0xffff && *size != 0xffffffff && *offset != 0xffffffff)
        return true;
    // Zip64: the locator sits right before the end record and points at the larger record.
    const qint64 endAt = fileSize - tailSize + at;
    const QByteArray locator = readAt(file, endAt - kZip64LocatorSize, kZip64LocatorSize);
    if (locator.size() != kZip64LocatorSize || le32(locator.constData()) != kZip64LocatorSignature) {
        *error = QStringLiteral("damaged zip directory");
        return false;
    }
    const QByteArray record = readAt(file, qint64(le64(locator.constData() + 8)), kZip64EndSize);
    if (record.size() != kZip64EndSize || le32(record.constData()) != kZip64EndSignature) {
        *error = QStringLiteral("damaged zip directory");
        return false;
    }
    const quint64 count = le64(record.constData() + 32);
    const quint64 bytes = le64(record.constData() + 40);
    const quint64 start = le64(record.constData() + 48);
    if (count > quint64(kMaxDirectoryBytes) || bytes > quint64(kMaxDirectoryBytes) || start > quint64(fileSize)) {
        *error = QStringLiteral("damaged zip directory");
        return false;
    }
    *entries = qint64(count);
    *size = qint64(bytes);
    *offset = qint64(start);
    return true;
}

enum class Verdict { Refuse, Folder, Take, Skip };

// What to do with one entry, by its name and kind; `detail` receives the reason of a refusal
// or the file name to take.
Verdict vet(const QString &name, bool isFolder, const Rules &rules, QString *detail)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty()) {
        *detail = QStringLiteral("an entry without a name");
        return Verdict::Refuse;
    }
    if (name.startsWith(QLatin1Char('/'))) {
        *detail = QStringLiteral("absolute path \"%1\"").arg(name);
        return Verdict::Refuse;
    }
    if (driveLetter.match(name).hasMatch()) {
        *detail = QStringLiteral("drive letter in \"%1\"").arg(name);
        return Verdict::Refuse;
    }
    QString path = name;
    if (isFolder && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("..")) {
            *detail = QStringLiteral("\"%1\" leaves the library folder").arg(name);
            return Verdict::Refuse;
        }
    }
    if (parts.first() != rules.folder || (!isFolder && parts.size() == 1)) {
        *detail = QStringLiteral("\"%1\" lies outside %2/").arg(name, rules.folder);
        return Verdict::Refuse;
    }
    if (isFolder)
        return parts.size() == 1 ? Verdict::Folder : Verdict::Skip;
    if (parts.size() != 2 || !parts.at(1).endsWith(rules.extension, Qt::CaseInsensitive))
        return Verdict::Skip;
    *detail = parts.at(1);
    return Verdict::Take;
}

struct ArchiveCloser {
    void operator()(struct archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveCloser>;

ArchivePtr openZip(const QString &path, QString *error)
{
    ArchivePtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK) {
        *error = QStringLiteral("cannot read the archive: %1").arg(QString::fromLocal8Bit(archive_error_string(a.get())));
        return nullptr;
    }
    return a;
}

// The next header; false at the end (`error` empty) or when the archive is damaged.
bool nextHeader(struct archive *a, struct archive_entry **entry, QString *error)
{
    const int r = archive_read_next_header(a, entry);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
        return true;
    if (r != ARCHIVE_EOF)
        *error = QStringLiteral("damaged archive: %1").arg(QString::fromLocal8Bit(archive_error_string(a)));
    return false;
}

QString entryName(struct archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(raw);
    return QString();
}

struct Plan {
    // Per entry in archive order: the name the reader gives.
    QStringList names;
    // Per entry in archive order: the file name to take, or empty.
    std::vector<QString> take;
    std::vector<qint64> declared; // -1 when the archive does not say
};

bool plan(const QString &archivePath, const Rules &rules, int expectedEntries, Plan *plan, QString *error)
{
    ArchivePtr a = openZip(archivePath, error);
    if (!a)
        return false;
    qint64 declaredTotal = 0;
    struct archive_entry *entry = nullptr;
    while (nextHeader(a.get(), &entry, error)) {
        const QString name = entryName(entry);
        const mode_t type = archive_entry_filetype(entry);
        const bool isFolder = type == AE_IFDIR;
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && !isFolder)) {
            *error = QStringLiteral("\"%1\" is a link or a device").arg(name);
            return false;
        }
        if (archive_entry_is_encrypted(entry)) {
            *error = QStringLiteral("\"%1\" is encrypted").arg(name);
            return false;
        }
        QString detail;
        const Verdict verdict = vet(name, isFolder, rules, &detail);
        if (verdict == Verdict::Refuse) {
            *error = detail;
            return false;
        }
        if (verdict == Verdict::Skip)
            qDebug() << "Archive entry passed over:" << name;
        const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        if (declared > 0)
            declaredTotal += declared;
        if (declaredTotal > rules.maxTotalBytes) {
            *error = QStringLiteral("the archive unpacks to more than %1 MB").arg(rules.maxTotalBytes >> 20);
            return false;
        }
        plan->names.append(name);
        plan->take.push_back(verdict == Verdict::Take ? detail : QString());
        plan->declared.push_back(declared);
        archive_read_data_skip(a.get());
    }
    if (!error->isEmpty())
        return false;
    if (int(plan->take.size()) != expectedEntries) {
        *error = QStringLiteral("damaged archive: its directory does not match its entries");
        return false;
    }
    return true;
}

bool unpackInto(const QString &archivePath, const QString &staging, const Rules &rules, const Plan &plan,
                QString *error)
{
    ArchivePtr a = openZip(archivePath, error);
    if (!a)
        return false;
    qint64 total = 0;
    std::vector<char> buffer(64 * 1024);
    struct archive_entry *entry = nullptr;
    for (size_t i = 0; i < plan.take.size(); ++i) {
        if (!nextHeader(a.get(), &entry, error)) {
            if (error->isEmpty())
                *error = QStringLiteral("damaged archive: it ends early");
            return false;
        }
        const QString &name = plan.take[i];
        if (name.isEmpty()) {
            archive_read_data_skip(a.get());
            continue;
        }
        QFile out(staging + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1: %2").arg(name, out.errorString());
            return false;
        }
        qint64 written = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (n < 0) {
                *error = QStringLiteral("damaged archive: %1").arg(QString::fromLocal8Bit(archive_error_string(a.get())));
                return false;
            }
            if (n == 0)
                break;
            written += n;
            total += n;
            if (plan.declared[i] >= 0 && written > plan.declared[i]) {
                *error = QStringLiteral("\"%1\" holds more than its declared size").arg(name);
                return false;
            }
            if (total > rules.maxTotalBytes) {
                *error = QStringLiteral("the archive unpacks to more than %1 MB").arg(rules.maxTotalBytes >> 20);
                return false;
            }
            if (out.write(buffer.data(), n) != n) {
                *error = QStringLiteral("cannot write %1: %2").arg(name, out.errorString());
                return false;
            }
        }
        if (!out.flush()) {
            *error = QStringLiteral("cannot write %1: %2").arg(name, out.errorString());
            return false;
        }
    }
    return true;
}

// Replaces the fields that hold the zip64 marker, in the order given, by the values of the zip64
// extra field in `extra`; fields without a value there keep the marker.
void readZip64Fields(const QByteArray &extra, std::initializer_list<quint64 *> fields)
{
    for (int at = 0; at + 4 <= extra.size();) {
        const int id = le16(extra.constData() + at);
        const int size = le16(extra.constData() + at + 2);
        const int end = qMin(at + 4 + size, extra.size());
        if (id == kZip64ExtraId) {
            int next = at + 4;
            for (quint64 *field : fields) {
                if (*field != kZip64Marker)
                    continue;
                if (next + 8 > end)
                    return;
                *field = le64(extra.constData() + next);
                next += 8;
            }
            return;
        }
        at = end;
    }
}

// Why the local header of `entry` says otherwise than its directory record; empty when they
// agree. The entry reader goes by the local header and the vetting by the directory, so any
// difference could let an entry past the vetting as something else. A local header that leaves
// the checksum and sizes to a data descriptor states them as zero.
QString localHeaderMismatch(QFile &file, const DirectoryEntry &entry)
{
    const QString name = decodedName(entry);
    const QByteArray head = readAt(file, qint64(entry.localHeaderAt), kLocalHeaderSize);
    if (head.size() != kLocalHeaderSize || le32(head.constData()) != kLocalSignature)
        return QStringLiteral("damaged archive: the local header of \"%1\" is missing").arg(name);
    const char *p = head.constData();
    EntryHeader local;
    local.flags = le16(p + 6);
    local.method = le16(p + 8);
    local.crc = le32(p + 14);
    local.compressedSize = le32(p + 18);
    local.size = le32(p + 22);
    const int nameLength = le16(p + 26);
    const int extraLength = le16(p + 28);
    const qint64 nameAt = qint64(entry.localHeaderAt) + kLocalHeaderSize;
    local.name = readAt(file, nameAt, nameLength);
    const QByteArray extra = readAt(file, nameAt + nameLength, extraLength);
    if (local.name.size() != nameLength || extra.size() != extraLength)
        return QStringLiteral("damaged archive: the local header of \"%1\" is cut short").arg(name);
    readZip64Fields(extra, {&local.size, &local.compressedSize});

    const bool deferred = local.flags & kDataDescriptorFlag;
    const char *field = nullptr;
    if (local.name != entry.name)
        field = "name";
    else if (local.method != entry.method)
        field = "compression method";
    else if (local.crc != entry.crc && !(deferred && local.crc == 0))
        field = "checksum";
    else if (local.compressedSize != entry.compressedSize && !(deferred && local.compressedSize == 0))
        field = "compressed size";
    else if (local.size != entry.size && !(deferred && local.size == 0))
        field = "size";
    if (!field)
        return QString();
    return QStringLiteral("damaged archive: \"%1\" has another %2 in its local header than in the directory")
        .arg(name, QLatin1String(field));
}

bool readDirectory(QFile &file, QList<DirectoryEntry> *entries, QString *error)
{
    qint64 offset = 0, size = 0, count = 0;
    if (!findDirectory(file, &offset, &size, &count, error))
        return false;
    if (size > kMaxDirectoryBytes) {
        *error = QStringLiteral("damaged zip directory");
        return false;
    }
    const QByteArray directory = readAt(file, offset, size);
    if (directory.size() != size) {
        *error = QStringLiteral("damaged zip directory");
        return false;
    }
    entries->clear();
    int at = 0;
    for (qint64 i = 0; i < count; ++i) {
        if (at + kDirectoryEntrySize > directory.size() || le32(directory.constData() + at) != kDirectorySignature) {
            *error = QStringLiteral("damaged zip directory");
            return false;
        }
        const char *record = directory.constData() + at;
        const int nameLength = le16(record + 28);
        const int extraLength = le16(record + 30);
        const int commentLength = le16(record + 32);
        if (at + kDirectoryEntrySize + nameLength > directory.size()) {
            *error = QStringLiteral("damaged zip directory");
            return false;
        }
        DirectoryEntry entry;
        entry.name = QByteArray(record + kDirectoryEntrySize, nameLength);
        entry.flags = le16(record + 8);
        entry.utf8Name = entry.flags & kUtf8NameFlag;
        entry.method = le16(record + 10);
        entry.crc = le32(record + 16);
        entry.compressedSize = le32(record + 20);
        entry.size = le32(record + 24);
        entry.fileType = (le32(record + 38) >> 16) & kUnixTypeMask;
        entry.localHeaderAt = le32(record + 42);
        readZip64Fields(directory.mid(at + kDirectoryEntrySize + nameLength, extraLength),
                        {&entry.size, &entry.compressedSize, &entry.localHeaderAt});
        entries->append(entry);
        at += kDirectoryEntrySize + nameLength + extraLength + commentLength;
    }
    return true;
}

} // namespace

Result unpack(const QString &archivePath, const QString &baseDir, const Rules &rules)
{
    Result result;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read the archive: %1").arg(file.errorString());
        return result;
    }
    QList<DirectoryEntry> directory;
    if (!readDirectory(file, &directory, &result.error))
        return result;
    if (directory.size() > rules.maxEntries) {
        result.error = QStringLiteral("the archive holds more than %1 entries").arg(rules.maxEntries);
        return result;
    }
    QStringList storedNames;
    for (const DirectoryEntry &entry : qAsConst(directory)) {
        result.error = localHeaderMismatch(file, entry);
        if (!result.error.isEmpty())
            return result;
        const QString name = decodedName(entry);
        // The reader below turns backslashes into separators, so they are looked for here.
        if (entry.name.contains('\\')) {
            result.error = QStringLiteral("backslash in \"%1\"").arg(name);
            return result;
        }
        // The reader takes pipes and other special files for plain ones.
        if (entry.fileType != 0 && entry.fileType != kUnixRegular && entry.fileType != kUnixFolder) {
            result.error = QStringLiteral("\"%1\" is a link or a device or another special file").arg(name);
            return result;
        }
        storedNames.append(name);
    }
    Plan steps;
    if (!plan(archivePath, rules, directory.size(), &steps, &result.error))
        return result;
    // The names the reader gave are the ones vetted; they must be the stored ones (a NUL in a
    // stored name would otherwise cut off what follows it).
    QStringList readNames = steps.names;
    std::sort(storedNames.begin(), storedNames.end());
    std::sort(readNames.begin(), readNames.end());
    if (readNames != storedNames) {
        result.error = QStringLiteral("damaged archive: names differ between its entries and its directory");
        return result;
    }

    QTemporaryDir staging(QDir(baseDir).filePath(QStringLiteral(".%1-XXXXXX").arg(rules.folder)));
    if (!staging.isValid()) {
        result.error = QStringLiteral("cannot create a temporary folder: %1").arg(staging.errorString());
        return result;
    }
    if (!unpackInto(archivePath, staging.path(), rules, steps, &result.error))
        return result;

    const QDir base(baseDir);
    if (!base.mkpath(rules.folder)) {
        result.error = QStringLiteral("cannot create the folder %1").arg(rules.folder);
        return result;
    }
    for (const QString &name : steps.take) {
        if (name.isEmpty() || result.installed.contains(name))
            continue;
        const QByteArray from = QFile::encodeName(staging.filePath(name));
        const QByteArray to = QFile::encodeName(base.filePath(rules.folder + QLatin1Char('/') + name));
        // rename() replaces an older file of the same name in one step.
        if (std::rename(from.constData(), to.constData()) != 0) {
            result.error = QStringLiteral("cannot place %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
        result.installed.append(name);
    }
    result.ok = true;
    return result;
}

} // namespace libraryarchive
