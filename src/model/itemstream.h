#pragma once
// The item record: the form in which plot objects are stored in document (".vtd")
// and library files, and the document reader and writer.
//
// A record is a qint32 type id, the common header, and the payload of its type.
// Readers never trust the data: a record that ends early, holds an impossible count,
// an unknown child type or groups nested too deeply sets the stream's status to
// something other than Ok, and the partial object is dropped.
#include "model/mv_groupitem.h"
#include "model/plotproperties.h"
#include "platform/memorybudget.h"

#include <QDataStream>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <memory>

namespace picturesize {
class Tally;
}

class MV_QGraphicsScene;
class MV_PlotObject;
class MV_ImageItem;
class MV_DrawingItem;
class MV_TextItem;

// What the readers of one reading check the memory they take against: the memory budget, less
// what the reading is expected to take (reserved from its making on, and lowered as the reading
// takes it). Installed for a reading thread by a Scope (a group's members read side by side
// carry it into the threads that read them); readers of a thread without one check the budget
// alone. A reader that would pass the budget, or whose allocation fails, stops there as at
// damage, and the reading is short of memory from then on: every reader of it stops at its next
// look.
class ReadingMemory
{
public:
    explicit ReadingMemory(qint64 expected = 0);

    // Whether a reader may take `bytes` more; false from the first time it may not on.
    bool allows(qint64 bytes);
    // An allocation failed.
    void runShort() { m_short.store(true); }
    bool isShort() const { return m_short.load(); }

    // The one installed for the calling thread, or null.
    static ReadingMemory *current();

    // While one lives, a reading that may not take more memory finds its allocation failed
    // where it asked instead: tests of readers whose memory runs out.
    class AllocationFailsForTests
    {
    public:
        AllocationFailsForTests();
        ~AllocationFailsForTests();
        AllocationFailsForTests(const AllocationFailsForTests &) = delete;
        AllocationFailsForTests &operator=(const AllocationFailsForTests &) = delete;
    };

    class Scope
    {
    public:
        explicit Scope(ReadingMemory *memory);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ReadingMemory *m_previous;
    };

private:
    const qint64 m_expected;
    const qint64 m_heldAtStart;
    platform::MemoryReservation m_reservation;
    std::atomic<bool> m_short{false};
};

// What a walk of records finds in them (see walkDocumentRecords): what reading them makes
// grows with these.
struct RecordCounts
{
    qint64 topLevel = 0;       // top-level records
    qint64 drawings = 0;       // drawing records, groups' members among them
    qint64 pathElements = 0;   // the elements of their paths
    qint64 memberElements = 0; // of those, the elements of drawings that are groups' members
    qint64 groups = 0;
    qint64 groupMembers = 0;
    qint64 texts = 0;
    qint64 textBytes = 0;      // the stored bytes of their texts
    qint64 images = 0;
    qint64 headerBytes = 0;    // the stored bytes of the records' headers (names, commands, points)
};

// Deepest group nesting a reader accepts.
constexpr int MaxRecordGroupDepth = 64;

// A device over data that several threads may read at once, each a range of its own (a file
// in memory). A group of many drawings read from one is read side by side, a run of its
// members by each of a few threads.
class RangedDevice : public QIODevice
{
public:
    // A device over bytes [from, to) of this one's, open for reading, for another thread.
    virtual std::unique_ptr<QIODevice> range(qint64 from, qint64 to) = 0;
    // The data, which lies in memory: `data` holds it (shared, not copied; it is never written
    // again), and this device's position 0 is at `offset` in it. False where it cannot be had so.
    virtual bool dataInMemory(QByteArray &data, qint64 &offset) const
    {
        Q_UNUSED(data);
        Q_UNUSED(offset);
        return false;
    }
};

// Groups of at least this many members are read side by side from a RangedDevice, in runs
// of drawings of this many.
constexpr int MembersReadSideBySideFrom = 4096;
constexpr int MembersPerRun = 1024;

// Unknown top-level type ids in a row that the document reader passes over; at the next it
// stops, the data being no document (or damaged).
constexpr int MaxUnknownTopLevelIds = 4;
// Whether a document reader reading data that begins with `firstBytes` (at least the first
// (MaxUnknownTopLevelIds + 1) * 4 bytes, fewer only when the data has no more) would meet a
// record before it stops.
bool beginsLikeDocument(const QByteArray &firstBytes);

// Document: every top-level object in layers-tree order, nothing else.
QDataStream &operator<<(QDataStream &stream, MV_QGraphicsScene *scene);
// The top-level objects the document writer writes, in that order.
QList<MV_PlotObject *> storedObjects(MV_QGraphicsScene *scene);
// The members whose records a group's record holds, in that order.
QList<MV_PlotObject *> storedMembers(MV_GroupItem *group);
// Reads a document into an empty scene: adds what it read without an undo step (the
// document is as saved), selects it and asks for a zoom to it. On a damaged file the
// objects read before the damage are added and the stream's status is
// QDataStream::ReadCorruptData afterwards.
QDataStream &operator>>(QDataStream &stream, MV_QGraphicsScene *scene);
// The reading loop of a document: hands each top-level object to `take`, in file order,
// until the end of the data, damage, or `take` returns false. An unknown top-level type
// id costs its four bytes. False when the data is damaged (the stream's status then says
// how); the objects handed over belong to `take`. The members of a top-level group
// become its child items at once, or, with AttachLater, when the group's
// attachChildren makes them so (a large group then joins a scene a slice at a time).
// Pictures are counted in `pictures` (one of the loop's own when not given): one that
// passes the limits of picturesize, alone or together with those before it, is not decoded
// and counts as damage, and the tally keeps it. A picture that cannot be read whole is damage
// too: `pictureDamage`, when given, gets what is wrong with it where one ended the reading
// ("the picture ends before its last row"), and is empty otherwise.
bool readDocumentRecords(QDataStream &stream, const std::function<bool(MV_PlotObject *)> &take,
                         MV_GroupItem::ChildAttachment groupMembers = MV_GroupItem::AttachNow,
                         picturesize::Tally *pictures = nullptr, QString *pictureDamage = nullptr);
// The same loop over the records, making nothing: `walked` hears where each top-level record
// ends (the stream's device position) and returns whether to go on. Stops where
// readDocumentRecords would find the data damaged, and returns false then. `largeGroup`, when
// given, hears where a top-level group of at least MembersReadSideBySideFrom members starts
// (the position of its type id) once its member count is read, before its members are walked.
// Pictures are passed over without being decoded, and counted in `pictures` when given; one
// over the limits of one picture is damage (as it is to the reader), and one that passes the
// limit of those counted together too.
// With `counts`, what the records hold is counted there, and the paths of drawings are passed
// over by their element counts without being read (damage inside a path is not found then).
bool walkDocumentRecords(QDataStream &stream, const std::function<bool(qint64)> &walked,
                         const std::function<void(qint64)> &largeGroup = {}, picturesize::Tally *pictures = nullptr,
                         RecordCounts *counts = nullptr);

// The common header of a record.
QDataStream &operator<<(QDataStream &stream, MV_PlotObject *object);
// A group's header and child records (the caller writes the group's type id).
QDataStream &operator<<(QDataStream &stream, MV_GroupItem *group);
// Reads a header into an object that points at a record of its own.
QDataStream &operator>>(QDataStream &stream, MV_PlotObject *object);

// Read one object whose type id the caller has read, into an object made with the
// type's parent-only constructor; each gives the object its own laser record first.
QDataStream &operator>>(QDataStream &stream, MV_ImageItem *item);
QDataStream &operator>>(QDataStream &stream, MV_DrawingItem *item);
QDataStream &operator>>(QDataStream &stream, MV_TextItem *item);
QDataStream &operator>>(QDataStream &stream, MV_GroupItem *item);

// Payload writers of the image, drawing and text records (library writers use them).
void writeImagePayload(QDataStream &stream, MV_ImageItem *item);
void writeDrawingPayload(QDataStream &stream, MV_DrawingItem *item);
void writeTextPayload(QDataStream &stream, MV_TextItem *item);

// A complete record: type id, header and payload. Objects of other types write nothing.
void writeItemRecord(QDataStream &stream, MV_PlotObject *object);

// One object's record taken from the object, so that another thread can write it while the
// object changes or goes: every field a value (paths, pictures and lists share their data with
// the object's until one side changes them). Taken in the object's thread. A group's record
// holds its header and member count; the records of its members follow it, each followed by
// its own members' (as writeItemRecord writes them).
struct ItemRecordCopy
{
    qint32 type = 0;
    QString name;
    QTransform transform;
    qint8 plotMode = 0;
    PlotProperties properties;
    bool visible = true;
    bool selectable = true;
    QStringList infillCommands;
    QList<double> infillProgressMarks;
    QStringList outlineCommands;
    QList<QPointF> outlinePoints;
    // Drawing
    QPainterPath path;
    qint8 isHole = 0;
    qint8 shapeKind = 0;
    // Image
    QImage sourceImage;
    QImage currentImage;
    // Text
    QString html;
    // Group: the number of its members, whose records follow
    qint32 memberCount = 0;
};
// The object's record; for an object of another type, one whose type writes nothing.
ItemRecordCopy copyItemRecord(MV_PlotObject *object);
// Writes the record (for a group, its part before its members' records), in exactly the bytes
// writeItemRecord gives.
QDataStream &operator<<(QDataStream &stream, const ItemRecordCopy &record);
// Reads the rest of a record whose type id was read; null (and a status other than
// Ok) when the record is damaged, null with status Ok for a type that is not a plot object.
// Its pictures are counted in `pictures` (one of its own when not given), and one that cannot
// be read whole is told in `pictureDamage`, as readDocumentRecords does.
MV_PlotObject *readItemRecord(QDataStream &stream, qint32 typeId,
                              MV_GroupItem::ChildAttachment groupMembers = MV_GroupItem::AttachNow,
                              picturesize::Tally *pictures = nullptr, QString *pictureDamage = nullptr);
// Reads the rest of such a record as readItemRecord does, making nothing: false (and a status
// other than Ok) where readItemRecord finds it damaged; the stream then stands where the
// next record starts. `largeGroup` hears of a group of at least MembersReadSideBySideFrom
// members once its member count is read. Its pictures are counted in `pictures` when given.
bool walkItemRecord(QDataStream &stream, qint32 typeId, const std::function<void()> &largeGroup = {},
                    picturesize::Tally *pictures = nullptr, RecordCounts *counts = nullptr);
