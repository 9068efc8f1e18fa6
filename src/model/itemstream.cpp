#include "model/itemstream.h"

#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "model/picturefile.h"
#include "model/picturesize.h"
#include "model/texthtml.h"
#include "platform/largepages.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QIODevice>
#include <QPointF>
#include <QStringList>
#include <QTextDocument>
#include <QThread>
#include <QTransform>
#include <QtConcurrent>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace {

bool isPlotObjectType(qint32 type)
{
    return type == ItemType::Image || type == ItemType::Drawing || type == ItemType::Text ||
           type == ItemType::Group;
}

void markCorrupt(QDataStream &stream)
{
    if (stream.status() == QDataStream::Ok)
        stream.setStatus(QDataStream::ReadCorruptData);
}

thread_local ReadingMemory *readingOfThisThread = nullptr;
std::atomic<bool> allocationFailsForTests{false};

// Memory a reader takes before it asks the budget whether it may: asking reads a file of the
// system. Smaller amounts are covered by the look taken every so many objects, which asks for
// what the next so many small objects take (a drawing of a few elements, with its row and its
// thumbnails, about 2 kB).
constexpr qint64 MemoryAskedFrom = 1 << 20;
constexpr int ObjectsPerMemoryLook = 256;
constexpr qint64 MemoryPerSmallObject = 2048;

// Whether a reader may take `bytes` more memory (see ReadingMemory); the data counts as
// damaged where it may not.
bool memoryAllows(QDataStream &stream, qint64 bytes)
{
    ReadingMemory *reading = readingOfThisThread;
    bool allowed = !reading || !reading->isShort();
    if (allowed && bytes >= MemoryAskedFrom)
        allowed = reading ? reading->allows(bytes) : platform::memoryBudgetAllows(bytes);
    if (!allowed)
        markCorrupt(stream);
    return allowed;
}

// The look at the memory a reader takes once per object it reads: whether the reading still
// holds within the budget (asked every so many objects).
bool memoryHolds(QDataStream &stream)
{
    // The first object of a thread asks.
    thread_local int sinceAsked = ObjectsPerMemoryLook - 1;
    ReadingMemory *reading = readingOfThisThread;
    bool holds = !reading || !reading->isShort();
    if (holds && ++sinceAsked >= ObjectsPerMemoryLook) {
        sinceAsked = 0;
        const qint64 next = ObjectsPerMemoryLook * MemoryPerSmallObject;
        holds = reading ? reading->allows(next) : platform::memoryBudgetAllows(next);
    }
    if (!holds)
        markCorrupt(stream);
    return holds;
}

// Whether `count` entries of at least `minBytes` each can still follow in the data.
bool countFits(QDataStream &stream, qint64 count, qint64 minBytes)
{
    if (count < 0)
        return false;
    QIODevice *device = stream.device();
    if (!device || device->isSequential())
        return true;
    return count <= device->bytesAvailable() / minBytes;
}

// Reads a qint32 count and checks it against the bytes left.
bool readCount(QDataStream &stream, qint32 &count, qint64 minBytes)
{
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (!countFits(stream, count, minBytes)) {
        markCorrupt(stream);
        return false;
    }
    // Held, an entry takes about twice its stored bytes (a list's slot and the entry).
    return memoryAllows(stream, qint64(count) * minBytes * 2);
}

// A string, its length checked against the data left and the memory budget before Qt reads it:
// each stored byte takes `heldPerByte` bytes once read (with what is made of the string).
bool readString(QDataStream &stream, QString &text, qint64 heldPerByte)
{
    QIODevice *device = stream.device();
    if (device && !device->isSequential()) {
        const QByteArray head = device->peek(4);
        if (head.size() == 4) {
            const quint32 bytes = qFromBigEndian<quint32>(head.constData());
            // All bits set: a null string.
            if (bytes != 0xffffffffu) {
                if (!countFits(stream, qint64(bytes) + 4, 1)) {
                    markCorrupt(stream);
                    return false;
                }
                if (!memoryAllows(stream, qint64(bytes) * heldPerByte))
                    return false;
            }
        }
    }
    stream >> text;
    return stream.status() == QDataStream::Ok;
}

template <typename T>
bool readList(QDataStream &stream, QList<T> &list, qint64 minBytes)
{
    qint32 count = 0;
    if (!readCount(stream, count, minBytes))
        return false;
    list.clear();
    list.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        T value;
        stream >> value;
        if (stream.status() != QDataStream::Ok)
            return false;
        list.append(value);
    }
    return true;
}

// Qt's reader takes a path's subpath start and fill rule as they come, and later path
// operations index the elements with that start. Both are the last eight bytes of the
// path's own stream form, `tail`.
bool pathTailIsSound(const QPainterPath &path, const char *tail)
{
    const qint32 subpathStart = qFromBigEndian<qint32>(tail);
    const qint32 fillRule = qFromBigEndian<qint32>(tail + 4);
    return subpathStart >= 0 && subpathStart < path.elementCount() &&
           (fillRule == Qt::OddEvenFill || fillRule == Qt::WindingFill);
}

// The same, for a path read from a stream that could not be looked ahead in: written anew.
bool pathTailIsSound(const QPainterPath &path)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << path;
    return bytes.size() >= 12 && pathTailIsSound(path, bytes.constData() + bytes.size() - 8);
}

// A painter path, checked before Qt's reader sees it: its element count must fit the
// data; and after: it starts with a move-to, its elements form move, line and complete
// curve steps, and its subpath start and fill rule are sound.
bool readPath(QDataStream &stream, QPainterPath &path)
{
    QIODevice *device = stream.device();
    // The path's bytes as stored, when the device can be looked ahead in.
    QByteArray elements;
    if (device && !device->isSequential()) {
        const QByteArray head = device->peek(4);
        if (head.size() < 4) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        const qint64 count = qFromBigEndian<qint32>(head.constData());
        // Each element is a type and two doubles; a non-empty path adds two ints.
        if (count < 0 || (count > 0 && !countFits(stream, count, 20))) {
            markCorrupt(stream);
            return false;
        }
        // The stored bytes looked at, and Qt's elements of 24 bytes, grown as they come.
        if (!memoryAllows(stream, count * (20 + 2 * 24)))
            return false;
        // Element types are checked as raw numbers: Qt's reader keeps any number as an
        // element type, and a value outside the enumeration is undefined once read as one.
        const qint64 size = 4 + count * 20 + (count > 0 ? 8 : 0);
        elements = device->peek(size);
        if (elements.size() < size) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        for (qint64 i = 0; i < count; ++i) {
            const qint32 type = qFromBigEndian<qint32>(elements.constData() + 4 + i * 20);
            if (type < QPainterPath::MoveToElement || type > QPainterPath::CurveToDataElement) {
                markCorrupt(stream);
                return false;
            }
        }
    }
    stream >> path;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (path.isEmpty()) {
        // At most a lone move-to, which Qt's writer never stores: nothing to draw.
        path = QPainterPath();
        return true;
    }
    const bool tailSound = elements.isEmpty() ? pathTailIsSound(path)
                                              : pathTailIsSound(path, elements.constData() + elements.size() - 8);
    if (!tailSound) {
        markCorrupt(stream);
        return false;
    }
    for (int i = 0; i < path.elementCount(); ++i) {
        const int type = path.elementAt(i).type;
        const bool valid = type == QPainterPath::MoveToElement ||
                           (i > 0 && type == QPainterPath::LineToElement) ||
                           (i > 0 && type == QPainterPath::CurveToElement && i + 2 < path.elementCount() &&
                            path.elementAt(i + 1).type == QPainterPath::CurveToDataElement &&
                            path.elementAt(i + 2).type == QPainterPath::CurveToDataElement);
        if (!valid) {
            markCorrupt(stream);
            return false;
        }
        if (type == QPainterPath::CurveToElement)
            i += 2;
    }
    return true;
}

// Passes over a stored painter path by its element count, checked against the data left, without
// reading its elements: `elements` gets the count.
bool passPath(QDataStream &stream, qint64 &elements)
{
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (count < 0 || (count > 0 && !countFits(stream, count, 20))) {
        markCorrupt(stream);
        return false;
    }
    elements = count;
    // Each element is a type and two doubles; a non-empty path adds two ints.
    qint64 left = count > 0 ? qint64(count) * 20 + 8 : 0;
    while (left > 0) {
        const int step = int(qMin<qint64>(left, 1 << 30));
        if (stream.skipRawData(step) != step) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        left -= step;
    }
    return true;
}

// The data `device` reads where it lies in memory: `data` holds it, and the device's position 0
// is at `offset` in it. False where it does not.
bool dataInMemory(QIODevice *device, QByteArray &data, qint64 &offset)
{
    if (auto *buffer = qobject_cast<QBuffer *>(device)) {
        data = buffer->data();
        offset = 0;
        return true;
    }
    if (auto *ranged = dynamic_cast<RangedDevice *>(device))
        return ranged->dataInMemory(data, offset);
    return false;
}

// A picture as a record stores it: a qint32 marker, 0 for a null picture, else the bytes of a
// PNG file (Qt's form of a picture in a stream; it has no length of its own). Passes over it
// without decoding it: the PNG's header gives its size, its chunks where it ends.
//
// A picture over the limits of one picture is refused there, before anything more of it is
// read; with `tally`, it is kept there, and with `count` a picture within them is counted once
// its bytes are passed (one that passes the limit of them together is refused the same way):
// `index` gets which of the tally's distinct pictures it is, and `toDecode`, when given, whether
// it is the caller's to decode (see Tally::take). Data that is no PNG is damage (the program
// writes none, and its end could only be found by decoding it); where a reader knows it and its
// header declares a picture over the limits, the tally keeps that too. With `bytes`, the PNG's
// bytes are given there (a part of the data where it lies in memory). `declared` gets the size
// (invalid for a null picture). False at damage or refusal, with the stream's status set.
bool passStoredPicture(QDataStream &stream, picturesize::Tally *tally, bool count, QSize *declared = nullptr,
                       picturesize::StoredBytes *bytes = nullptr, int *index = nullptr, bool *toDecode = nullptr)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    qint32 marker = 0;
    stream >> marker;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (declared)
        *declared = QSize();
    if (marker == 0)
        return true;
    QIODevice *device = stream.device();
    // The signature, then the header chunk: its length and type, 13 bytes of data, its checksum.
    const QByteArray head = device->peek(33);
    if (!head.startsWith(signature)) {
        const QSize size = picturesize::declaredSize(device);
        if (tally && size.isValid())
            tally->refuse(picturesize::excessOf(size), size);
        markCorrupt(stream);
        return false;
    }
    if (head.size() < 33) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    const quint32 width = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(head.constData() + 20);
    if (qFromBigEndian<quint32>(head.constData() + 8) != 13 || head.mid(12, 4) != "IHDR" || width == 0 || height == 0
        || width > INT_MAX || height > INT_MAX) {
        markCorrupt(stream);
        return false;
    }
    const QSize size{int(width), int(height)};
    const picturesize::Excess excess = picturesize::excessOf(size);
    if (excess != picturesize::Excess::None) {
        if (tally)
            tally->refuse(excess, size);
        markCorrupt(stream);
        return false;
    }
    // The bytes are needed to tell the picture from those met before, or to decode it. Where the
    // data lies in memory they are a part of it, passed over; else they are collected.
    const bool counted = tally && count;
    picturesize::StoredBytes stored;
    QByteArray memory;
    qint64 memoryOffset = 0;
    const bool inMemory = (counted || bytes) && dataInMemory(device, memory, memoryOffset);
    const bool collect = (counted || bytes) && !inMemory;
    const qint64 start = device->pos();
    stream.skipRawData(int(signature.size()));
    if (collect)
        stored.data = signature;
    // Chunk by chunk (a length, a type, the data and a checksum) to the end chunk.
    for (;;) {
        char chunk[8];
        if (stream.readRawData(chunk, 8) != 8) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (length > quint32(INT_MAX - 4) || !countFits(stream, qint64(length) + 4, 1)) {
            markCorrupt(stream);
            return false;
        }
        const int rest = int(length) + 4;
        if (collect) {
            if (stored.data.size() > INT_MAX - 8 - rest) {
                markCorrupt(stream);
                return false;
            }
            stored.data.append(chunk, 8);
            // A mebibyte at a time: the data of a stream that cannot be looked ahead in may end
            // long before the length said.
            for (int left = rest; left > 0;) {
                const int piece = qMin(left, 1 << 20);
                const int at = stored.data.size();
                stored.data.resize(at + piece);
                if (stream.readRawData(stored.data.data() + at, piece) != piece) {
                    stream.setStatus(QDataStream::ReadPastEnd);
                    return false;
                }
                left -= piece;
            }
        } else if (stream.skipRawData(rest) != rest) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        if (memcmp(chunk + 4, "IEND", 4) == 0)
            break;
    }
    if (inMemory) {
        const qint64 from = memoryOffset + start;
        const qint64 length = device->pos() - start;
        if (from < 0 || length > INT_MAX || from + length > memory.size()) {
            markCorrupt(stream);
            return false;
        }
        stored.data = memory;
        stored.offset = int(from);
        stored.length = int(length);
    } else {
        stored.length = stored.data.size();
    }
    if (counted) {
        const int met = tally->take(size, stored, toDecode);
        if (met < 0) {
            markCorrupt(stream);
            return false;
        }
        if (index)
            *index = met;
    }
    if (declared)
        *declared = size;
    if (bytes)
        *bytes = stored;
    return true;
}

// The pictures of one reading of records (a thread's): counted in the tally of the whole file,
// which its readers share, and what is wrong with the picture that ended this reading, where
// one that cannot be read whole did.
struct PictureReading {
    picturesize::Tally &tally;
    QString damage;
};

// Reads a picture stored in a record (see passStoredPicture), decoding only the PNG found there,
// and only within the limits, counted in the reading's tally. A picture stored as the same bytes
// as one read before with the tally is that picture: it is decoded once, and shares its pixels
// or its damage. A picture that cannot be read whole is damage.
bool readStoredPicture(QDataStream &stream, QImage &picture, PictureReading &reading)
{
    picturesize::Tally &tally = reading.tally;
    QSize declared;
    picturesize::StoredBytes bytes;
    int index = -1;
    bool toDecode = false;
    if (!passStoredPicture(stream, &tally, true, &declared, &bytes, &index, &toDecode))
        return false;
    if (!declared.isValid()) {
        picture = QImage();
        return true;
    }
    if (toDecode) {
        if (!memoryAllows(stream, qint64(declared.width()) * declared.height() * 4))
            return false;
        QByteArray png = QByteArray::fromRawData(bytes.begin(), bytes.length);
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        const picturefile::Decoded decoded = picturefile::read(&buffer, "png");
        picture = decoded.image;
        if (picture.size() != declared)
            picture = QImage();
        const QString damage = picture.isNull() ? picturefile::faultTextOf(decoded) : QString();
        // Whoever meets these bytes next shares the picture (or its damage).
        tally.setDecoded(index, picture, damage);
        reading.damage = damage;
    } else {
        picture = tally.decoded(index, &reading.damage);
    }
    if (picture.isNull()) {
        markCorrupt(stream);
        return false;
    }
    return true;
}

MV_PlotObject *newObjectOfType(qint32 type)
{
    switch (type) {
    case ItemType::Image:
        return new MV_ImageItem(nullptr);
    case ItemType::Drawing:
        return new MV_DrawingItem(nullptr);
    case ItemType::Text:
        return new MV_TextItem(nullptr);
    case ItemType::Group:
        return new MV_GroupItem(nullptr);
    default:
        return nullptr;
    }
}

// The fields of a record's header, as stored (its laser record aside).
struct HeaderFields {
    QString name;
    QTransform transform;
    qint8 mode = 0;
    bool visible = true;
    bool selectable = true;
    QStringList infillCommands;
    QList<double> infillProgressMarks;
    QStringList outlineCommands;
    QList<QPointF> outlinePoints;
};

bool readHeaderFields(QDataStream &stream, HeaderFields &fields, PlotProperties &record)
{
    if (!readString(stream, fields.name, 2))
        return false;
    stream >> fields.transform >> fields.mode >> record >> fields.visible >> fields.selectable;
    if (stream.status() != QDataStream::Ok)
        return false;
    return readList(stream, fields.infillCommands, 4) && readList(stream, fields.infillProgressMarks, 8) &&
           readList(stream, fields.outlineCommands, 4) && readList(stream, fields.outlinePoints, 16);
}

void applyHeader(MV_PlotObject *object, const HeaderFields &fields)
{
    object->name = fields.name;
    object->infillCommands = fields.infillCommands;
    object->infillProgressMarks = fields.infillProgressMarks;
    object->outlineCommands = fields.outlineCommands;
    object->outlinePoints = fields.outlinePoints;
    object->setTransform(fields.transform);
    object->setPlotMode(quint8(fields.mode));
    object->setVisible(fields.visible);
    object->setFlag(QGraphicsItem::ItemIsSelectable, fields.selectable);
}

bool readHeader(QDataStream &stream, MV_PlotObject *object)
{
    HeaderFields fields;
    if (!readHeaderFields(stream, fields, *object->plotProperties))
        return false;
    applyHeader(object, fields);
    return true;
}

// A drawing's payload: its path, hole flag and shape kind.
struct DrawingPayload {
    QPainterPath path;
    quint8 hole = 0;
    quint8 kind = 0;
};

bool readDrawingPayload(QDataStream &stream, DrawingPayload &payload)
{
    if (!readPath(stream, payload.path))
        return false;
    stream >> payload.hole >> payload.kind;
    return stream.status() == QDataStream::Ok;
}

void takeDrawingPayload(MV_DrawingItem *drawing, const DrawingPayload &payload)
{
    drawing->isHole = payload.hole;
    drawing->shapeKind = payload.kind;
    // The style depends on the hole flag, which the header's mode did not know yet.
    drawing->applyPlotModeStyle();
    drawing->setPath(payload.path);
    drawing->createTreeItem();
}

// A drawing record as a new object: the drawing tool's object when the record's shape kind and
// path are one that a drawing tool makes (its parameters found from the path), so a shape drawn,
// saved and read again takes the shape controls as it did when drawn; a plain drawing otherwise.
MV_DrawingItem *readNewDrawing(QDataStream &stream)
{
    HeaderFields fields;
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    DrawingPayload payload;
    if (!readHeaderFields(stream, fields, *record) || !readDrawingPayload(stream, payload))
        return nullptr;
    MV_DrawingItem *drawing = makeToolShape(payload.kind, payload.path, [](auto *toolClass) {
        return new std::remove_pointer_t<decltype(toolClass)>();
    });
    if (!drawing)
        drawing = new MV_DrawingItem(nullptr);
    drawing->plotProperties = record;
    applyHeader(drawing, fields);
    takeDrawingPayload(drawing, payload);
    return drawing;
}

// A record's header and payload read as readObject reads them, into values that are let go:
// where the record ends, and whether it is sound. What it holds is counted in `counts`, when
// given (its paths then passed over by their element counts, not read: damage inside a path is
// found by reading it); `inGroup`: the record is a group's member.
bool walkObject(QDataStream &stream, qint32 type, int depth, picturesize::Tally *tally, bool count,
                const std::function<void()> &largeGroup = {}, RecordCounts *counts = nullptr, bool inGroup = false)
{
    HeaderFields fields;
    PlotProperties record;
    const qint64 headerBegin = counts ? stream.device()->pos() : 0;
    if (!readHeaderFields(stream, fields, record))
        return false;
    if (counts)
        counts->headerBytes += stream.device()->pos() - headerBegin;
    switch (type) {
    case ItemType::Image:
        if (counts)
            ++counts->images;
        return passStoredPicture(stream, tally, count) && passStoredPicture(stream, tally, count);
    case ItemType::Drawing: {
        // Counted, the path is passed over by its element count, not read.
        if (counts) {
            qint64 elements = 0;
            quint8 hole = 0, kind = 0;
            if (!passPath(stream, elements))
                return false;
            stream >> hole >> kind;
            ++counts->drawings;
            counts->pathElements += elements;
            if (inGroup)
                counts->memberElements += elements;
            return stream.status() == QDataStream::Ok;
        }
        DrawingPayload payload;
        return readDrawingPayload(stream, payload);
    }
    case ItemType::Text: {
        QString html;
        if (!readString(stream, html, 2))
            return false;
        if (counts) {
            ++counts->texts;
            counts->textBytes += qint64(html.size()) * 2;
        }
        return true;
    }
    case ItemType::Group: {
        qint32 members = 0;
        if (!readCount(stream, members, 4))
            return false;
        if (counts) {
            ++counts->groups;
            counts->groupMembers += members;
        }
        if (largeGroup && members >= MembersReadSideBySideFrom)
            largeGroup();
        for (qint32 i = 0; i < members; ++i) {
            qint32 childType = 0;
            stream >> childType;
            if (stream.status() != QDataStream::Ok)
                return false;
            if (!isPlotObjectType(childType) || depth + 1 > MaxRecordGroupDepth) {
                markCorrupt(stream);
                return false;
            }
            if (!walkObject(stream, childType, depth + 1, tally, count, {}, counts, true))
                return false;
        }
        return true;
    }
    default:
        markCorrupt(stream);
        return false;
    }
}

bool readObject(QDataStream &stream, MV_PlotObject *object, int depth, PictureReading &pictures,
                MV_GroupItem::ChildAttachment members = MV_GroupItem::AttachNow);

// A new object of a plot object type, read from its record; null when the data is damaged.
MV_PlotObject *readNewObject(QDataStream &stream, qint32 type, int depth, PictureReading &pictures,
                             MV_GroupItem::ChildAttachment members = MV_GroupItem::AttachNow)
{
    if (type == ItemType::Drawing)
        return readNewDrawing(stream);
    std::unique_ptr<MV_PlotObject> object(newObjectOfType(type));
    if (object && !readObject(stream, object.get(), depth, pictures, members))
        return nullptr;
    return object.release();
}

// Reads `count` member records of a group at `depth`, appending them to `children`; false
// at damage (the members read stay in `children`).
bool readMembers(QDataStream &stream, qint32 count, int depth, PictureReading &pictures,
                 QList<MV_PlotObject *> &children)
{
    for (qint32 i = 0; i < count; ++i) {
        if (!memoryHolds(stream))
            return false;
        qint32 type = 0;
        stream >> type;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (!isPlotObjectType(type) || depth + 1 > MaxRecordGroupDepth) {
            markCorrupt(stream);
            return false;
        }
        MV_PlotObject *child = readNewObject(stream, type, depth + 1, pictures);
        if (!child)
            return false;
        children.append(child);
    }
    return true;
}

// A run of members read by a thread of the pool, handed to the thread that reads the group.
struct MemberRun
{
    QList<MV_PlotObject *> children;
    bool sound = false;
};

// How a stream reads numbers, for another stream over the same data.
struct StreamForm
{
    int version = 0;
    QDataStream::ByteOrder byteOrder = QDataStream::BigEndian;
    QDataStream::FloatingPointPrecision precision = QDataStream::DoublePrecision;

    explicit StreamForm(const QDataStream &stream)
        : version(stream.version()), byteOrder(stream.byteOrder()), precision(stream.floatingPointPrecision())
    {
    }
    void give(QDataStream &stream) const
    {
        stream.setVersion(version);
        stream.setByteOrder(byteOrder);
        stream.setFloatingPointPrecision(precision);
    }
};

MemberRun readMemberRun(std::shared_ptr<QIODevice> device, StreamForm form, qint32 count, int depth,
                        QThread *groupReader, ReadingMemory *memory)
{
    platform::heapInLargePages();
    const ReadingMemory::Scope memoryOfTheReading(memory);
    QDataStream stream(device.get());
    form.give(stream);
    MemberRun run;
    // A run holds drawings alone: no pictures to count.
    picturesize::Tally noPictures;
    PictureReading reading{noPictures, QString()};
    // Nothing may leave a thread of the pool.
    try {
        run.sound = readMembers(stream, count, depth, reading, run.children);
    } catch (const std::bad_alloc &) {
        if (memory)
            memory->runShort();
        run.sound = false;
    }
    for (MV_PlotObject *child : qAsConst(run.children))
        child->moveToThread(groupReader);
    return run;
}

// readMembers for a large group from a RangedDevice: this thread walks the members to find
// where each run ends and hands each run of drawings alone to the pool as it goes; it reads
// the other runs itself once the walk is done. The members come in file order, and damage
// ends the reading where readMembers would find it (the walk checks what reading checks).
bool readMembersSideBySide(QDataStream &stream, RangedDevice &device, qint32 count, int depth,
                           PictureReading &pictures, QList<MV_PlotObject *> &children)
{
    struct Run {
        QFuture<MemberRun> future;
        qint64 from = 0, to = 0;
        qint32 count = 0;
        bool drawings = true;
    };
    std::vector<Run> runs;
    Run run;
    run.from = device.pos();
    bool ok = true;
    auto closeRun = [&] {
        run.to = device.pos();
        if (run.drawings)
            run.future = QtConcurrent::run(objectMakers(), [range = std::shared_ptr<QIODevice>(device.range(run.from, run.to)),
                                                            form = StreamForm(stream), count = run.count, depth,
                                                            reader = QThread::currentThread(),
                                                            memory = ReadingMemory::current()] {
                return readMemberRun(range, form, count, depth, reader, memory);
            });
        runs.push_back(run);
        run = Run();
        run.from = device.pos();
    };
    // The runs taken up so far: those read by the pool have handed their members over.
    size_t collected = 0;
    try {
        for (qint32 i = 0; i < count && ok; ++i) {
            qint32 type = 0;
            stream >> type;
            if (stream.status() != QDataStream::Ok) {
                ok = false;
            } else if (!isPlotObjectType(type) || depth + 1 > MaxRecordGroupDepth) {
                markCorrupt(stream);
                ok = false;
            } else if (!walkObject(stream, type, depth + 1, &pictures.tally, false)) {
                ok = false;
            } else {
                run.drawings = run.drawings && type == ItemType::Drawing;
                if (++run.count == MembersPerRun || i == count - 1)
                    closeRun();
            }
        }
        while (collected < runs.size()) {
            const Run &each = runs[collected++];
            if (each.drawings) {
                const MemberRun read = each.future.result();
                children += read.children;
                ok = ok && read.sound;
                continue;
            }
            // Texts, pictures and groups are read here, as readMembers would.
            if (!ok)
                continue;
            std::unique_ptr<QIODevice> part = device.range(each.from, each.to);
            QDataStream in(part.get());
            StreamForm(stream).give(in);
            ok = readMembers(in, each.count, depth, pictures, children);
        }
    } catch (...) {
        // Memory ran out here: the runs still read by the pool read from this data, which goes
        // when the exception has passed. They end first, and their members go.
        for (size_t i = collected; i < runs.size(); ++i) {
            if (runs[i].drawings)
                qDeleteAll(runs[i].future.result().children);
        }
        throw;
    }
    return ok;
}

bool readGroupPayload(QDataStream &stream, MV_GroupItem *group, int depth, PictureReading &pictures,
                      MV_GroupItem::ChildAttachment members)
{
    qint32 count = 0;
    if (!readCount(stream, count, 4))
        return false;
    QList<MV_PlotObject *> children;
    auto *ranged = count >= MembersReadSideBySideFrom ? dynamic_cast<RangedDevice *>(stream.device()) : nullptr;
    bool ok = false;
    try {
        ok = ranged ? readMembersSideBySide(stream, *ranged, count, depth, pictures, children)
                    : readMembers(stream, count, depth, pictures, children);
    } catch (...) {
        // Memory ran out: the members read so far go, and the reader's thread hears of it.
        qDeleteAll(children);
        throw;
    }
    if (!ok) {
        qDeleteAll(children);
        return false;
    }
    group->createTreeItem();
    group->adoptItems(children, members);
    group->setPlotMode(group->plotMode);
    return true;
}

// Header and payload of one object of a known type; false when the data is damaged.
bool readObject(QDataStream &stream, MV_PlotObject *object, int depth, PictureReading &pictures,
                MV_GroupItem::ChildAttachment members)
{
    object->plotProperties = copyOfDefaultPlotProperties();
    if (!readHeader(stream, object))
        return false;
    switch (object->type()) {
    case ItemType::Image: {
        auto *image = static_cast<MV_ImageItem *>(object);
        if (!readStoredPicture(stream, image->sourceImage, pictures)
            || !readStoredPicture(stream, image->currentImage, pictures))
            return false;
        image->showImage(image->currentImage);
        image->updateThumbnails();
        image->createTreeItem();
        return true;
    }
    case ItemType::Drawing: {
        DrawingPayload payload;
        if (!readDrawingPayload(stream, payload))
            return false;
        takeDrawingPayload(static_cast<MV_DrawingItem *>(object), payload);
        return true;
    }
    case ItemType::Text: {
        auto *text = static_cast<MV_TextItem *>(object);
        QString html;
        // The text laid out takes several times its HTML.
        if (!readString(stream, html, 8))
            return false;
        text->textItem->setHtml(html);
        text->createTreeItem();
        return true;
    }
    case ItemType::Group:
        return readGroupPayload(stream, static_cast<MV_GroupItem *>(object), depth, pictures, members);
    default:
        markCorrupt(stream);
        return false;
    }
}

template <typename T>
QDataStream &readTyped(QDataStream &stream, T *item)
{
    picturesize::Tally tally;
    PictureReading pictures{tally, QString()};
    if (item)
        readObject(stream, item, 1, pictures);
    return stream;
}

} // namespace

ReadingMemory::ReadingMemory(qint64 expected)
    : m_expected(expected), m_heldAtStart(platform::memoryInUse()), m_reservation(expected)
{
}

bool ReadingMemory::allows(qint64 bytes)
{
    if (isShort())
        return false;
    // What the reading has taken so far shows in what the program holds; the rest stays reserved.
    m_reservation.set(m_expected - (platform::memoryInUse() - m_heldAtStart));
    if (m_reservation.allows(bytes))
        return true;
    m_short.store(true);
    if (allocationFailsForTests.load())
        throw std::bad_alloc();
    return false;
}

ReadingMemory::AllocationFailsForTests::AllocationFailsForTests()
{
    allocationFailsForTests.store(true);
}

ReadingMemory::AllocationFailsForTests::~AllocationFailsForTests()
{
    allocationFailsForTests.store(false);
}

ReadingMemory *ReadingMemory::current()
{
    return readingOfThisThread;
}

ReadingMemory::Scope::Scope(ReadingMemory *memory)
    : m_previous(readingOfThisThread)
{
    readingOfThisThread = memory;
}

ReadingMemory::Scope::~Scope()
{
    readingOfThisThread = m_previous;
}

QList<MV_PlotObject *> storedObjects(MV_QGraphicsScene *scene)
{
    QList<MV_PlotObject *> objects;
    if (LayersTree *tree = scene->layersTree.part()) {
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            auto *item = dynamic_cast<MV_TreeItem *>(tree->topLevelItem(row));
            if (item && item->plotObject)
                objects.append(item->plotObject);
        }
        return objects;
    }
    // A scene without a layers tree: its top-level objects in stacking order.
    QList<QGraphicsItem *> items;
    for (QGraphicsItem *item : scene->items()) {
        if (!item->parentItem() && isPlotObjectType(item->type()))
            items.append(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](QGraphicsItem *a, QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    for (QGraphicsItem *item : qAsConst(items))
        objects.append(static_cast<MV_PlotObject *>(item));
    return objects;
}

QList<MV_PlotObject *> storedMembers(MV_GroupItem *group)
{
    QList<MV_PlotObject *> members;
    for (QGraphicsItem *child : group->childItems()) {
        if (isPlotObjectType(child->type()))
            members.append(static_cast<MV_PlotObject *>(child));
    }
    return members;
}

namespace {

void copyHeader(MV_PlotObject *object, ItemRecordCopy &record)
{
    record.name = object->name;
    record.transform = object->sceneTransform();
    record.plotMode = qint8(object->plotMode);
    record.properties = *object->plotProperties;
    // Not part of the record, and a guarded pointer is the GUI thread's to follow.
    record.properties.privateOwner = nullptr;
    record.visible = object->isVisible();
    record.selectable = object->flags() & QGraphicsItem::ItemIsSelectable;
    record.infillCommands = object->infillCommands;
    record.infillProgressMarks = object->infillProgressMarks;
    record.outlineCommands = object->outlineCommands;
    record.outlinePoints = object->outlinePoints;
}

void writeHeader(QDataStream &stream, const ItemRecordCopy &record)
{
    stream << record.name << record.transform << record.plotMode << record.properties << record.visible
           << record.selectable;
    stream << record.infillCommands << record.infillProgressMarks << record.outlineCommands << record.outlinePoints;
}

void copyImagePayload(MV_ImageItem *item, ItemRecordCopy &record)
{
    record.sourceImage = item->sourceImage;
    record.currentImage = item->currentImage;
}

void copyDrawingPayload(MV_DrawingItem *item, ItemRecordCopy &record)
{
    record.path = item->path();
    record.isHole = qint8(item->isHole);
    record.shapeKind = qint8(item->shapeKind);
}

void copyTextPayload(MV_TextItem *item, ItemRecordCopy &record)
{
    record.html = item->textItem ? textDocumentHtml(item->textItem->document()) : QString();
}

void writePayload(QDataStream &stream, const ItemRecordCopy &record)
{
    switch (record.type) {
    case ItemType::Image:
        stream << record.sourceImage << record.currentImage;
        break;
    case ItemType::Drawing:
        stream << record.path << record.isHole << record.shapeKind;
        break;
    case ItemType::Text:
        stream << record.html;
        break;
    case ItemType::Group:
        stream << record.memberCount;
        break;
    default:
        break;
    }
}

} // namespace

QDataStream &operator<<(QDataStream &stream, MV_PlotObject *object)
{
    ItemRecordCopy record;
    copyHeader(object, record);
    writeHeader(stream, record);
    return stream;
}

QDataStream &operator<<(QDataStream &stream, MV_GroupItem *group)
{
    ItemRecordCopy record = copyItemRecord(group);
    writeHeader(stream, record);
    writePayload(stream, record);
    for (MV_PlotObject *child : storedMembers(group))
        writeItemRecord(stream, child);
    return stream;
}

void writeImagePayload(QDataStream &stream, MV_ImageItem *item)
{
    ItemRecordCopy record;
    record.type = ItemType::Image;
    copyImagePayload(item, record);
    writePayload(stream, record);
}

void writeDrawingPayload(QDataStream &stream, MV_DrawingItem *item)
{
    ItemRecordCopy record;
    record.type = ItemType::Drawing;
    copyDrawingPayload(item, record);
    writePayload(stream, record);
}

void writeTextPayload(QDataStream &stream, MV_TextItem *item)
{
    ItemRecordCopy record;
    record.type = ItemType::Text;
    copyTextPayload(item, record);
    writePayload(stream, record);
}

ItemRecordCopy copyItemRecord(MV_PlotObject *object)
{
    ItemRecordCopy record;
    if (!isPlotObjectType(object->type()))
        return record;
    record.type = object->type();
    copyHeader(object, record);
    switch (record.type) {
    case ItemType::Image:
        copyImagePayload(static_cast<MV_ImageItem *>(object), record);
        break;
    case ItemType::Drawing:
        copyDrawingPayload(static_cast<MV_DrawingItem *>(object), record);
        break;
    case ItemType::Text:
        copyTextPayload(static_cast<MV_TextItem *>(object), record);
        break;
    case ItemType::Group:
        record.memberCount = qint32(storedMembers(static_cast<MV_GroupItem *>(object)).size());
        break;
    default:
        break;
    }
    return record;
}

QDataStream &operator<<(QDataStream &stream, const ItemRecordCopy &record)
{
    if (!isPlotObjectType(record.type))
        return stream;
    stream << record.type;
    writeHeader(stream, record);
    writePayload(stream, record);
    return stream;
}

void writeItemRecord(QDataStream &stream, MV_PlotObject *object)
{
    stream << copyItemRecord(object);
    if (object->type() == ItemType::Group) {
        for (MV_PlotObject *member : storedMembers(static_cast<MV_GroupItem *>(object)))
            writeItemRecord(stream, member);
    }
}

MV_PlotObject *readItemRecord(QDataStream &stream, qint32 typeId, MV_GroupItem::ChildAttachment groupMembers,
                              picturesize::Tally *pictures, QString *pictureDamage)
{
    if (!isPlotObjectType(typeId))
        return nullptr;
    picturesize::Tally own;
    PictureReading reading{pictures ? *pictures : own, QString()};
    MV_PlotObject *object = readNewObject(stream, typeId, 1, reading, groupMembers);
    if (!object)
        markCorrupt(stream);
    if (pictureDamage)
        *pictureDamage = reading.damage;
    return object;
}

bool walkItemRecord(QDataStream &stream, qint32 typeId, const std::function<void()> &largeGroup,
                    picturesize::Tally *pictures, RecordCounts *counts)
{
    if (!isPlotObjectType(typeId))
        return true;
    if (!walkObject(stream, typeId, 1, pictures, pictures != nullptr, largeGroup, counts)) {
        markCorrupt(stream);
        return false;
    }
    return true;
}

QDataStream &operator>>(QDataStream &stream, MV_PlotObject *object)
{
    if (object)
        readHeader(stream, object);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, MV_ImageItem *item)
{
    return readTyped(stream, item);
}

QDataStream &operator>>(QDataStream &stream, MV_DrawingItem *item)
{
    return readTyped(stream, item);
}

QDataStream &operator>>(QDataStream &stream, MV_TextItem *item)
{
    return readTyped(stream, item);
}

QDataStream &operator>>(QDataStream &stream, MV_GroupItem *item)
{
    return readTyped(stream, item);
}

bool beginsLikeDocument(const QByteArray &firstBytes)
{
    for (int at = 0; at + 4 <= firstBytes.size() && at <= MaxUnknownTopLevelIds * 4; at += 4) {
        if (isPlotObjectType(qFromBigEndian<qint32>(firstBytes.constData() + at)))
            return true;
    }
    return false;
}

QDataStream &operator<<(QDataStream &stream, MV_QGraphicsScene *scene)
{
    for (MV_PlotObject *object : storedObjects(scene))
        writeItemRecord(stream, object);
    return stream;
}

namespace {

enum class RecordStep { Next, Stop, Damaged };

// The loop over the top-level records of a document, for `step` to read or walk each.
template <typename Step>
bool forEachRecord(QDataStream &stream, Step step)
{
    // The program writes no unknown ids. A few in a row are passed over, four bytes each; more
    // are no document (a picture, zeros) or damage, and reading stops there rather than walking
    // the rest of a file of any size four bytes at a time.
    int unknownInARow = 0;
    while (!stream.atEnd()) {
        qint32 type = 0;
        stream >> type;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (!isPlotObjectType(type)) {
            if (++unknownInARow > MaxUnknownTopLevelIds)
                return false;
            continue;
        }
        unknownInARow = 0;
        switch (step(type)) {
        case RecordStep::Next:
            break;
        case RecordStep::Stop:
            return true;
        case RecordStep::Damaged:
            return false;
        }
    }
    return true;
}

} // namespace

bool readDocumentRecords(QDataStream &stream, const std::function<bool(MV_PlotObject *)> &take,
                         MV_GroupItem::ChildAttachment groupMembers, picturesize::Tally *pictures,
                         QString *pictureDamage)
{
    picturesize::Tally own;
    picturesize::Tally &tally = pictures ? *pictures : own;
    if (pictureDamage)
        pictureDamage->clear();
    return forEachRecord(stream, [&](qint32 type) {
        if (!memoryHolds(stream))
            return RecordStep::Damaged;
        MV_PlotObject *object = readItemRecord(stream, type, groupMembers, &tally, pictureDamage);
        if (!object)
            return RecordStep::Damaged;
        return take(object) ? RecordStep::Next : RecordStep::Stop;
    });
}

bool walkDocumentRecords(QDataStream &stream, const std::function<bool(qint64)> &walked,
                         const std::function<void(qint64)> &largeGroup, picturesize::Tally *pictures,
                         RecordCounts *counts)
{
    return forEachRecord(stream, [&](qint32 type) {
        const qint64 begin = stream.device()->pos() - qint64(sizeof(type));
        std::function<void()> groupBegins;
        if (largeGroup)
            groupBegins = [&] { largeGroup(begin); };
        if (counts)
            ++counts->topLevel;
        if (!walkItemRecord(stream, type, groupBegins, pictures, counts))
            return RecordStep::Damaged;
        return walked(stream.device()->pos()) ? RecordStep::Next : RecordStep::Stop;
    });
}

QDataStream &operator>>(QDataStream &stream, MV_QGraphicsScene *scene)
{
    QList<MV_PlotObject *> objects;
    const bool sound = readDocumentRecords(stream, [&objects](MV_PlotObject *object) {
        objects.append(object);
        return true;
    });
    if (!objects.isEmpty()) {
        scene->appendPlotObjects(objects);
        MV_QGraphicsScene::BulkSelection selection(scene);
        selection.select(objects);
        selection.commit();
        emit scene->zoomToSelectionSignal();
    }
    if (!sound) {
        stream.resetStatus();
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    return stream;
}
