#include "model/documentloader.h"

#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/laserranges.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_treeitem.h"
#include "model/picturesize.h"
#include "model/scenepicture.h"
#include "model/undocommands.h"
#include "platform/largepages.h"
#include "platform/memorybudget.h"
#include "platform/physicalmemory.h"
#include "platform/regularfile.h"
#include "platform/threadstart.h"

#include <QBuffer>
#include <QByteArrayMatcher>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWaitCondition>
#include <QtEndian>
#include <QUndoStack>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

struct DocumentLoader::Shared
{
    QMutex mutex;
    // Read and moved to the GUI thread: the first `taken` of them are the GUI thread's
    // already. It copies them out and leaves the list to the readers, who made it in their
    // heaps: freeing it in the GUI thread would wait for a reader's heap while the reader
    // allocates from it.
    QList<MV_PlotObject *> ready;
    int taken = 0;
    // Read after the damage, or after the reading was stopped, moved to the GUI thread,
    // never to be taken.
    QList<MV_PlotObject *> unused;
    bool readingDone = false;
    bool sound = true;
    // Where the damage is a picture that cannot be read whole, what is wrong with it.
    QString pictureDamage;
    bool cannotOpen = false;
    QString errorString;
    bool emptyFile = false;
    // Set from the moment a turn of the loader is asked for until it starts.
    bool stepPending = false;
    // The refusal of the file's pictures, before anything was read or by the readers, or of the
    // reading for want of memory.
    QString refusal;
    // What the readers check the memory they take against.
    std::unique_ptr<ReadingMemory> memory;
    // The laser settings the readers brought into range, by object.
    laserranges::RangeReport rangeReport;

    // Brings the records of an object read into range and notes what changed (any reading
    // thread, without `mutex` held).
    void bringIntoRange(MV_PlotObject *object)
    {
        laserranges::RangeReport report;
        laserranges::bringIntoRange(object, report);
        if (report.isEmpty())
            return;
        QMutexLocker locker(&mutex);
        rangeReport.add(report);
    }

    // Hands `objects` over, dropping those taken since the last hand-over (with `mutex` held).
    // Returns the list of those taken, to be let go of once `mutex` is: freeing it may wait
    // for another reader's heap.
    QList<MV_PlotObject *> hand(const QList<MV_PlotObject *> &objects)
    {
        QList<MV_PlotObject *> spent;
        if (taken == ready.size())
            spent.swap(ready);
        else
            ready.erase(ready.begin(), ready.begin() + taken);
        taken = 0;
        ready += objects;
        return spent;
    }
    // Those handed over and not yet taken (with `mutex` held).
    QList<MV_PlotObject *> notTaken() const { return ready.mid(taken); }
};

namespace {

// Files up to this size are read side by side from memory (see DocumentReadThread).
constexpr qint64 DocumentReadInPartsUpTo = qint64(1) << 30;

// A worker hands its objects over at least this often, and in batches of at most this many.
constexpr int HandOverMilliseconds = 10;
constexpr int HandOverObjects = 512;
// Objects (a group counts its members) added or selected between two looks at the clock.
constexpr int ObjectsPerClockLook = 256;
// About the size of the record of a small drawing.
constexpr qint64 BytesPerSmallObject = 400;
// What reading a document takes per byte of its file, at the peak: 6.5 for many small drawings,
// 2.7 for long paths, 1.9 for pictures (see documentMemoryNeeded).
constexpr qint64 DocumentMemoryPerFileByte = 7;

bool timeIsUp(const QElapsedTimer &turn)
{
    return turn.elapsed() >= DocumentSliceMilliseconds;
}

int objectsIn(const MV_PlotObject *object)
{
    int count = 1;
    if (object->type() == ItemType::Group) {
        for (const MV_PlotObject *child : static_cast<const MV_GroupItem *>(object)->allChildren)
            count += objectsIn(child);
    }
    return count;
}

// A file being read whose size is taken once, when it is opened: the reader checks every
// count against the bytes left, and QFile asks the system for its size each time.
class FileOfKnownSize : public QFile
{
public:
    using QFile::QFile;
    bool open(OpenMode mode) override
    {
        if (!QFile::open(mode))
            return false;
        m_size = QFile::size();
        return true;
    }
    qint64 size() const override { return m_size; }

private:
    qint64 m_size = 0;
};

// Makes an object read ready to join the scene: `index` is its place among the top-level
// objects of the file.
void prepareObjectRead(MV_PlotObject *object, int firstZ, int index)
{
    // Stacked here as the scene will stack it, a group's members too: the scene then finds
    // them in place (setting each member's stacking in the GUI thread is what costs).
    if (firstZ >= 0)
        object->setItemZValue(firstZ + index, 1);
    // A large group's members join the scene after it, a slice at a time (see attachSlice);
    // a small group's are its child items before it is handed over.
    if (object->type() == ItemType::Group) {
        auto *group = static_cast<MV_GroupItem *>(object);
        if (group->unattachedChildren() < MV_GroupItem::MembersJoiningInSlices)
            group->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    // What was opened ends selected. Selected here, out of any scene, it costs the GUI thread
    // nothing: selected there, every object would be repainted (and Qt then looks at every
    // object of the scene in each turn that repaints any).
    object->setSelected(true);
}

// A file loaded into memory as far as its readers have asked for it, a block at a time.
class FileInMemory
{
public:
    // `file` is open; its size was taken as it was opened.
    explicit FileInMemory(QFile &file)
        : m_file(file), m_size(file.size()), m_data(int(m_size), Qt::Uninitialized), m_writable(m_data.data())
    {
    }

    qint64 size() const { return m_size; }
    const char *bytes() const { return m_data.constData(); }
    // The whole of it, shared: the pictures read keep their bytes in it (see Tally). Only bytes
    // loaded are looked at; those loaded later are written through the pointer taken at the
    // start, so sharing the array never copies it.
    QByteArray shared() const { return m_data; }

    // Loads the bytes up to `end`; returns where the loaded bytes end (before `end` when the
    // file has become shorter since it was opened).
    qint64 load(qint64 end)
    {
        QMutexLocker locker(&m_mutex);
        while (m_loaded < end && !m_cutShort) {
            const qint64 block = qMin(qMax(end - m_loaded, BlockBytes), m_size - m_loaded);
            const qint64 got = m_file.read(m_writable + m_loaded, block);
            if (got <= 0)
                m_cutShort = true;
            else
                m_loaded += got;
        }
        return qMin(m_loaded, end);
    }

private:
    static constexpr qint64 BlockBytes = 4 << 20;
    QMutex m_mutex;
    QFile &m_file;
    const qint64 m_size;
    // Never grows: the readers keep pointing into it.
    QByteArray m_data;
    char *const m_writable;
    qint64 m_loaded = 0;
    bool m_cutShort = false;
};

// A part of a file in memory, read as a file: each read loads what it needs.
class FilePart : public RangedDevice
{
public:
    FilePart(FileInMemory &file, qint64 begin, qint64 end) : m_file(file), m_begin(begin), m_end(end)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_end - m_begin; }
    std::unique_ptr<QIODevice> range(qint64 from, qint64 to) override
    {
        return std::make_unique<FilePart>(m_file, m_begin + from, m_begin + qMin(to, size()));
    }
    bool dataInMemory(QByteArray &data, qint64 &offset) const override
    {
        data = m_file.shared();
        offset = m_begin;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 from = m_begin + pos();
        const qint64 to = m_file.load(qMin(from + maxSize, m_end));
        if (to <= from)
            return from >= m_end ? 0 : -1;
        memcpy(data, m_file.bytes() + from, size_t(to - from));
        return to - from;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    FileInMemory &m_file;
    const qint64 m_begin;
    const qint64 m_end;
};

// A file whose records are read by several threads at once, a part each, and handed to the
// GUI thread in file order. One thread walks the records (reads them without making
// anything) to find where each part ends; the others make the objects of the parts found.
// The last part holds whatever the walk did not pass over, read as a whole: the reading ends
// where reading the file from its start would, damaged or not, and the parts after a damaged
// one are let go.
class PartsReading
{
public:
    PartsReading(FileInMemory &file, int firstZ, DocumentLoader::Shared &shared, picturesize::Tally &pictures,
                 std::function<void()> wake, const QThread *reader)
        : m_file(file), m_firstZ(firstZ), m_shared(shared), m_pictures(pictures), m_wake(std::move(wake)),
          m_reader(reader)
    {
    }

    // Cuts the data into parts, handing each to the readers as it is found.
    void walk()
    {
        FilePart whole(m_file, 0, m_file.size());
        QDataStream in(&whole);
        in.setVersion(QDataStream::Qt_5_6);
        qint64 partBegin = 0;
        int objects = 0;
        int partFirstObject = 0;
        // A large group is a part of its own, given to the readers as soon as it starts: its
        // reader walks and reads its members while this walk passes over them.
        bool groupGiven = false;
        walkDocumentRecords(
            in,
            [&](qint64 recordEnd) {
                ++objects;
                if (groupGiven || objects - partFirstObject >= ObjectsPerPart || recordEnd - partBegin >= BytesPerPart) {
                    if (!groupGiven)
                        addPart(partBegin, recordEnd, partFirstObject);
                    groupGiven = false;
                    partBegin = recordEnd;
                    partFirstObject = objects;
                }
                return !interrupted();
            },
            [&](qint64 groupBegin) {
                if (partBegin < groupBegin)
                    addPart(partBegin, groupBegin, partFirstObject);
                addPart(groupBegin, m_file.size(), objects, true);
                groupGiven = true;
            });
        // Damage inside a group given already: its reader meets it, and the reading ends there.
        if (!groupGiven && partBegin < m_file.size())
            addPart(partBegin, m_file.size(), partFirstObject);
        QMutexLocker locker(&m_mutex);
        m_walked = true;
        m_partCame.wakeAll();
    }

    // Reads parts until there are no more.
    void read()
    {
        for (;;) {
            int part = 0;
            qint64 begin = 0, end = 0;
            int firstObject = 0;
            bool oneRecord = false;
            {
                QMutexLocker locker(&m_mutex);
                while (m_nextToRead >= int(m_parts.size()) && !m_walked && !interrupted())
                    m_partCame.wait(&m_mutex, InterruptionLookMilliseconds);
                if (interrupted() || m_nextToRead >= int(m_parts.size()) || m_nextToRead >= m_endPart)
                    return;
                part = m_nextToRead++;
                begin = m_parts[part].begin;
                end = m_parts[part].end;
                firstObject = m_parts[part].firstObject;
                oneRecord = m_parts[part].oneRecord;
            }
            FilePart bytes(m_file, begin, end);
            QDataStream in(&bytes);
            in.setVersion(QDataStream::Qt_5_6);
            QList<MV_PlotObject *> batch;
            int index = firstObject;
            QString pictureDamage;
            bool sound = false;
            try {
                sound = readDocumentRecords(
                    in,
                    [&](MV_PlotObject *object) {
                        m_shared.bringIntoRange(object);
                        prepareObjectRead(object, m_firstZ, index++);
                        batch.append(object);
                        if (batch.size() >= HandOverObjects)
                            handOver(part, batch, false, true);
                        return !interrupted() && !oneRecord;
                    },
                    MV_GroupItem::AttachLater, &m_pictures, &pictureDamage);
            } catch (const std::bad_alloc &) {
                // What this part read goes; the reading ends (see interrupted()).
                m_shared.memory->runShort();
                qDeleteAll(batch);
                batch.clear();
            }
            handOver(part, batch, true, sound, pictureDamage);
        }
    }

    // Once every reader has ended: the objects of parts not handed over (the reading was
    // stopped before the parts before them were read) are let go with the loader.
    void letGoOfTheRest()
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker shared(&m_shared.mutex);
        for (Part &part : m_parts) {
            m_shared.unused += part.objects;
            part.objects.clear();
        }
    }

    // Whether every part handed over was sound.
    bool sound()
    {
        QMutexLocker locker(&m_mutex);
        return m_sound;
    }
    // What is wrong with the picture at the damage that ends the reading, where that is a
    // picture that cannot be read whole: the first damage in file order, not the first met.
    QString pictureDamage()
    {
        QMutexLocker locker(&m_mutex);
        return m_pictureDamage;
    }

private:
    struct Part {
        qint64 begin = 0;
        qint64 end = 0;
        int firstObject = 0;
        // Only its first record is read (a large group, given before its end was known).
        bool oneRecord = false;
        // Read and not yet handed over (the parts before it are not all handed over yet).
        QList<MV_PlotObject *> objects;
        bool done = false;
        bool sound = true;
        QString pictureDamage;
    };

    bool interrupted() const { return m_reader->isInterruptionRequested() || m_shared.memory->isShort(); }

    void addPart(qint64 begin, qint64 end, int firstObject, bool oneRecord = false)
    {
        QMutexLocker locker(&m_mutex);
        Part part;
        part.begin = begin;
        part.end = end;
        part.firstObject = firstObject;
        part.oneRecord = oneRecord;
        m_parts.push_back(part);
        m_partCame.wakeOne();
    }

    // Takes objects of a part read, and hands over to the GUI thread all that the parts before
    // them let go, in file order.
    void handOver(int part, QList<MV_PlotObject *> &batch, bool done, bool sound,
                  const QString &pictureDamage = QString())
    {
        moveToGuiThread(batch);
        bool handed = false;
        QList<QList<MV_PlotObject *>> spent;
        {
            QMutexLocker locker(&m_mutex);
            m_parts[part].objects += batch;
            if (done) {
                m_parts[part].done = true;
                m_parts[part].sound = sound;
                m_parts[part].pictureDamage = pictureDamage;
            }
            while (m_nextToHand < int(m_parts.size()) && m_nextToHand < m_endPart) {
                Part &next = m_parts[m_nextToHand];
                if (!next.objects.isEmpty()) {
                    QMutexLocker shared(&m_shared.mutex);
                    spent.append(m_shared.hand(next.objects));
                    next.objects.clear();
                    handed = true;
                }
                if (!next.done)
                    break;
                if (!next.sound) {
                    m_sound = false;
                    m_pictureDamage = next.pictureDamage;
                    m_endPart = m_nextToHand + 1;
                }
                ++m_nextToHand;
            }
            // What was read after a damaged part is let go (by the GUI thread: it is its own now).
            for (int i = m_endPart; i < int(m_parts.size()); ++i) {
                if (!m_parts[i].objects.isEmpty()) {
                    QMutexLocker shared(&m_shared.mutex);
                    m_shared.unused += m_parts[i].objects;
                    m_parts[i].objects.clear();
                }
            }
        }
        batch.clear();
        if (handed)
            m_wake();
    }

    // A part holds this many top-level objects, or fewer that take this many bytes.
    static constexpr int ObjectsPerPart = 1024;
    static constexpr qint64 BytesPerPart = 1 << 20;
    static constexpr int InterruptionLookMilliseconds = 20;

    FileInMemory &m_file;
    const int m_firstZ;
    DocumentLoader::Shared &m_shared;
    // The file's pictures, counted by every reader (it locks itself).
    picturesize::Tally &m_pictures;
    const std::function<void()> m_wake;
    const QThread *m_reader;

    QMutex m_mutex;
    QWaitCondition m_partCame;
    std::deque<Part> m_parts;
    bool m_walked = false;
    int m_nextToRead = 0;
    int m_nextToHand = 0;
    // The parts from this one on are not handed over.
    int m_endPart = std::numeric_limits<int>::max();
    bool m_sound = true;
    QString m_pictureDamage;
};

// Reads the records of a file and hands the objects to the GUI thread in batches.
class DocumentReadThread : public QThread
{
public:
    // `firstZ`: the stacking the scene will give the first object read (-1: unknown).
    DocumentReadThread(QString path, bool picturesChecked, qint64 picturesTogether, int firstZ,
                       std::shared_ptr<DocumentLoader::Shared> shared, std::function<void()> wake)
        : m_path(std::move(path)), m_picturesChecked(picturesChecked), m_picturesTogether(picturesTogether),
          m_firstZ(firstZ), m_shared(std::move(shared)), m_wake(std::move(wake))
    {
    }

protected:
    void run() override
    {
        // The objects read fill much memory at once.
        platform::heapInLargePages();
        FileOfKnownSize file(m_path);
        // Opening a pipe would wait for a writer, and closing the loader for this thread.
        const QString refusal = platform::irregularFileRefusal(m_path);
        if (!refusal.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            {
                QMutexLocker locker(&m_shared->mutex);
                m_shared->cannotOpen = true;
                m_shared->errorString = refusal.isEmpty() ? file.errorString() : refusal;
                m_shared->readingDone = true;
            }
            m_wake();
            return;
        }
        // The pictures are checked before anything is read: a document whose pictures are too
        // large is refused whole, nothing of it made or decoded.
        const QString tooLarge = m_picturesChecked
                                     ? QString()
                                     : documentPictureRefusal(m_path, [this] { return isInterruptionRequested(); });
        if (!tooLarge.isEmpty()) {
            {
                QMutexLocker locker(&m_shared->mutex);
                m_shared->refusal = tooLarge;
                m_shared->readingDone = true;
            }
            m_wake();
            return;
        }
        const bool empty = file.size() == 0;
        const bool inParts = file.size() >= ReadInPartsFrom && file.size() <= ReadInPartsUpTo;
        // The pictures are counted by the readers (the file may have changed since it was
        // checked), and a picture met again is decoded once: the tally keeps them, and the bytes
        // they were read from, until the reading ends.
        picturesize::Tally pictures(qMax(m_picturesTogether, picturesize::maxPixelsTogether()));
        QString pictureDamage;
        ReadingMemory &memory = *m_shared->memory;
        const ReadingMemory::Scope scope(&memory);
        bool sound = false;
        // Nothing may leave the thread: out of memory, the reading ends, and the document is
        // refused.
        try {
            sound = inParts ? readInParts(file, pictures, pictureDamage) : readInOrder(file, pictures, pictureDamage);
        } catch (const std::bad_alloc &) {
            memory.runShort();
        }
        {
            QMutexLocker locker(&m_shared->mutex);
            m_shared->refusal = memory.isShort() ? documentMemoryRefusal(QFileInfo(m_path).fileName())
                                                 : pictures.refusal(QFileInfo(m_path).fileName());
            m_shared->sound = sound;
            m_shared->pictureDamage = pictureDamage;
            m_shared->emptyFile = empty;
            m_shared->readingDone = true;
        }
        m_wake();
    }

private:
    // Files of this size and more are read by several threads, through memory (a file of
    // 2,500 small objects is about 1 MB); larger ones than the second bound, rare, straight
    // from the file as the first object follows the next.
    static constexpr qint64 ReadInPartsFrom = 1 << 20;
    static constexpr qint64 ReadInPartsUpTo = DocumentReadInPartsUpTo;
    static constexpr int MostPartReaders = 4;

    bool readInOrder(QFile &file, picturesize::Tally &pictures, QString &pictureDamage)
    {
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_5_6);
        QList<MV_PlotObject *> batch;
        QElapsedTimer sinceHandOver;
        sinceHandOver.start();
        auto handOver = [&] {
            if (batch.isEmpty())
                return;
            moveToGuiThread(batch);
            QList<MV_PlotObject *> spent;
            {
                QMutexLocker locker(&m_shared->mutex);
                spent = m_shared->hand(batch);
            }
            batch.clear();
            sinceHandOver.restart();
            m_wake();
        };
        int read = 0;
        bool sound = false;
        try {
            sound = readDocumentRecords(
                in,
                [&](MV_PlotObject *object) {
                    m_shared->bringIntoRange(object);
                    prepareObjectRead(object, m_firstZ, read++);
                    batch.append(object);
                    if (batch.size() >= HandOverObjects || sinceHandOver.elapsed() >= HandOverMilliseconds)
                        handOver();
                    return !isInterruptionRequested();
                },
                MV_GroupItem::AttachLater, &pictures, &pictureDamage);
        } catch (const std::bad_alloc &) {
            m_shared->memory->runShort();
            qDeleteAll(batch);
            return false;
        }
        handOver();
        return sound;
    }

    bool readInParts(QFile &file, picturesize::Tally &pictures, QString &pictureDamage)
    {
        // The whole file is taken at once: asked first.
        if (!m_shared->memory->allows(file.size()))
            return false;
        FileInMemory inMemory(file);
        PartsReading reading(inMemory, m_firstZ, *m_shared, pictures, m_wake, this);
        // This thread walks the records, then reads parts as the others do.
        const int readers = qBound(1, QThread::idealThreadCount() - 1, MostPartReaders);
        for (int i = 0; i < readers; ++i) {
            m_partReaders.emplace_back(QThread::create([&reading, memory = m_shared->memory.get()] {
                platform::heapInLargePages();
                const ReadingMemory::Scope scope(memory);
                // Nothing may leave the thread: out of memory, the reading ends.
                try {
                    reading.read();
                } catch (const std::bad_alloc &) {
                    memory->runShort();
                }
            }));
            platform::giveWorkerStack(m_partReaders.back().get());
            m_partReaders.back()->start();
        }
        // Out of memory, the walk and every reader stop at their next look (see interrupted()).
        try {
            reading.walk();
            reading.read();
        } catch (const std::bad_alloc &) {
            m_shared->memory->runShort();
        }
        // The readers end before this thread does: the loader waits for this one alone. Their
        // thread objects go with this one's, in the GUI thread: a text read in one waits there
        // for its end before its first layout goes (see MV_QGraphicsTextItem), and must not
        // meet the object going from under it here.
        for (const std::unique_ptr<QThread> &thread : m_partReaders) {
            thread->wait();
            thread->moveToThread(QCoreApplication::instance()->thread());
        }
        reading.letGoOfTheRest();
        pictureDamage = reading.pictureDamage();
        return reading.sound();
    }

    QString m_path;
    // The pictures were checked before the loader was made (see checkDocumentFile): they are
    // not walked again before the reading. The readers count them all the same.
    bool m_picturesChecked = false;
    qint64 m_picturesTogether = 0;
    int m_firstZ = -1;
    std::shared_ptr<DocumentLoader::Shared> m_shared;
    std::function<void()> m_wake;
    // The threads that read parts besides this one, ended (see readInParts).
    std::vector<std::unique_ptr<QThread>> m_partReaders;
};

} // namespace

// ---- opening ----------------------------------------------------------------------------

DocumentLoader::DocumentLoader(MV_QGraphicsScene *scene, const QString &path, QObject *parent, bool picturesChecked,
                               qint64 picturesTogether, qint64 memoryExpected)
    : QObject(parent), m_scene(scene), m_shared(std::make_shared<Shared>())
{
    // Qt's index of the scene rebuilds itself whole each time the number of items passes a
    // power of two, unless its depth is fixed: for a large file it is fixed here, to what Qt
    // would choose for the objects such a file holds, where that is deeper than the scene's
    // own (a shallower index would hold more objects in each of its cells).
    const qint64 likelyObjects = QFileInfo(path).size() / BytesPerSmallObject;
    if (likelyObjects > 16384 && scene->items(Qt::SortOrder(-1)).size() < 16 &&
        scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex) {
        const int depth = qBound(5, int(std::ceil(std::log2(double(likelyObjects)))), 20);
        m_indexToLayOut = depth > scene->bspTreeDepth();
        if (m_indexToLayOut)
            scene->setBspTreeDepth(depth);
    }
    // A rebuild of the selection (the user selects something meanwhile) counts the objects
    // that are in the scene by then. It may also have deselected those selected here so far
    // (the document went to the background and let go of its selection): the selection goes
    // over all of them again, those still selected taken as counted, and is made the state
    // after that.
    connect(scene, &MV_QGraphicsScene::selectionRebuilt, this, [this] {
        m_countedUpTo = m_added.size();
        if (m_phase >= Selecting && m_phase <= Committing) {
            m_phase = Selecting;
            m_selectAt = 0;
        }
    });
    Shared *shared = m_shared.get();
    // The worker never outlives this loader (see the destructor), so it may name it.
    // Each turn is a timer's: between two of them the event loop also serves the input and the
    // other timers, which posted events alone would keep waiting.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &DocumentLoader::step);
    // Objects are added in file order after the rows there are (see appendPlotObjects).
    const LayersTree *tree = scene->layersTree.part();
    const int firstZ = tree ? tree->topLevelItemCount() : -1;
    // Reserved from here on: a document opened next counts on none of the memory this one
    // will take.
    m_shared->memory = std::make_unique<ReadingMemory>(
        memoryExpected > 0 ? memoryExpected : documentMemoryNeeded(QFileInfo(path).size()));
    m_reader = new DocumentReadThread(path, picturesChecked, picturesTogether, firstZ, m_shared,
                                      [this, shared] { wake(this, *shared); });
    platform::giveWorkerStack(m_reader);
    m_reader->start();
}

laserranges::RangeReport DocumentLoader::rangeReport() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->rangeReport;
}

DocumentLoader::~DocumentLoader()
{
    m_reader->requestInterruption();
    m_reader->wait();
    delete m_reader;
    // A group cut short keeps the members that have not joined it yet (it owns them and
    // draws none of them), and shows its row again.
    if (m_attaching && m_attaching->treeItem && m_attaching->treeItem->treeWidget())
        m_attaching->treeItem->setHidden(false);
    // The objects added came selected: the selection state takes them in.
    if (m_scene && !m_added.isEmpty() && m_phase < Releasing)
        m_scene->updateSelectedItems();
    QList<MV_PlotObject *> unused = m_pending.mid(m_pendingAt);
    {
        QMutexLocker locker(&m_shared->mutex);
        unused += m_shared->notTaken();
        unused += m_shared->unused;
        m_shared->ready.clear();
        m_shared->taken = 0;
        m_shared->unused.clear();
    }
    qDeleteAll(unused);
}

void DocumentLoader::wake(DocumentLoader *loader, Shared &shared)
{
    {
        QMutexLocker locker(&shared.mutex);
        if (shared.stepPending)
            return;
        shared.stepPending = true;
    }
    QMetaObject::invokeMethod(loader, [loader] { loader->m_turn.start(); }, Qt::QueuedConnection);
}

void DocumentLoader::step()
{
    if (isFinished())
        return;
    QElapsedTimer turn;
    turn.start();
    bool readingDone = false;
    {
        QMutexLocker locker(&m_shared->mutex);
        m_shared->stepPending = false;
        const QList<MV_PlotObject *> &ready = m_shared->ready;
        m_pending.reserve(m_pending.size() + ready.size() - m_shared->taken);
        for (int i = m_shared->taken; i < ready.size(); ++i)
            m_pending.append(ready.at(i));
        m_shared->taken = ready.size();
        readingDone = m_shared->readingDone;
        m_fileWasEmpty = m_shared->emptyFile;
        m_errorString = m_shared->errorString;
        m_pictureDamage = m_shared->pictureDamage;
    }
    if (!m_scene) {
        finish(Damaged);
        return;
    }
    // Pictures too large end the reading: nothing more is added, and the document is refused.
    if (readingDone && !m_shared->refusal.isEmpty()) {
        m_errorString = m_shared->refusal;
        finish(Refused);
        return;
    }
    switch (m_phase) {
    case Adding:
        if (m_indexToLayOut) {
            // The scene's index lays itself out anew for the depth set for a large file (see the
            // constructor) as it is first used: that takes a turn of its own.
            m_indexToLayOut = false;
            m_scene->items(QPointF(-1e12, -1e12));
            m_turn.start();
            return;
        }
        if (!addSlice(turn) || !readingDone)
            break; // more to add, or the worker asks for the next turn when it hands more over
        if (m_shared->cannotOpen) {
            finish(CannotOpen);
            return;
        }
        m_phase = Selecting;
        Q_FALLTHROUGH();
    case Selecting:
        if (!selectSlice(turn))
            break;
        m_phase = Picturing;
        // Each of the steps below gets a turn of its own: together they would hold the window
        // for as long as all of them take with a large document.
        break;
    case Picturing:
        // The scene's picture takes in the drawings (a slice a turn) before the selection's
        // rebuild: the panels that show for the selection lay the window out anew, and its
        // repaint would take them all in at once otherwise, on top of the rebuild.
        if (ScenePicture *picture = ScenePicture::of(m_scene)) {
            const qint64 left = qMax<qint64>(DocumentSliceMilliseconds - turn.elapsed(), 1);
            if (!picture->takeInDrawings(QDeadlineTimer(left)))
                break;
        }
        m_phase = Committing;
        break;
    case Committing:
        // The rebuild the commit makes is this loader's own.
        m_phase = Releasing;
        if (m_selection)
            m_selection->commit();
        m_selection.reset();
        break;
    case Releasing:
        // A guard for each object read: letting go of many of them takes a while.
        m_objectsAdded = m_added.size();
        m_added.clear();
        m_phase = Finishing;
        // And whoever hears of the end comes in a turn of its own too.
        break;
    case Finishing:
        finish(m_shared->sound ? Complete : Damaged);
        return;
    }
    if (m_phase != Adding || m_pendingAt < m_pending.size() || m_attaching)
        m_turn.start();
}

bool DocumentLoader::addSlice(const QElapsedTimer &turn)
{
    // The view repaints whole once everything is in (see the controller); a pass of Qt's over
    // every object added so far after each slice would cost more than adding them.
    MV_QGraphicsScene::RepaintNoteSkipper unnoted(m_scene);
    bool added = false;
    while (!timeIsUp(turn)) {
        if (m_attaching) {
            added = true;
            if (!attachSlice(turn))
                break;
        }
        if (m_pendingAt >= m_pending.size())
            break;
        QList<MV_PlotObject *> chunk;
        MV_GroupItem *members = nullptr;
        for (int weight = 0; weight < ObjectsPerClockLook && m_pendingAt < m_pending.size();) {
            MV_PlotObject *object = m_pending.at(m_pendingAt++);
            chunk.append(object);
            // A group whose members are still to join it ends the chunk: they join before
            // anything after it is added.
            if (object->type() == ItemType::Group && static_cast<MV_GroupItem *>(object)->hasUnattachedChildren()) {
                members = static_cast<MV_GroupItem *>(object);
                break;
            }
            weight += objectsIn(object);
        }
        finishGuiWork(chunk);
        {
            // The objects come selected; the selection state is made once, at the end.
            MV_QGraphicsScene::SelectionRebuildBlocker blocker(m_scene);
            m_scene->appendPlotObjects(chunk);
        }
        for (MV_PlotObject *object : qAsConst(chunk))
            m_added.append(object);
        added = true;
        if (members) {
            // Until its members have joined it, the group shows nothing, in the view or as a row.
            m_attaching = members;
            m_attachingSorted = false;
            if (members->treeItem && members->treeItem->treeWidget())
                members->treeItem->setHidden(true);
        }
    }
    // The scene's index takes in what came, now: left to itself it would take in everything
    // at once, at the first paint.
    if (added)
        m_scene->items(QPointF(-1e12, -1e12));
    if (m_pendingAt < m_pending.size() || m_attaching)
        return false;
    m_pending.clear();
    m_pendingAt = 0;
    return true;
}

bool DocumentLoader::attachSlice(const QElapsedTimer &turn)
{
    MV_GroupItem *group = m_attaching;
    if (group->hasUnattachedChildren()) {
        const qint64 left = DocumentSliceMilliseconds - turn.elapsed();
        group->attachChildren(QDeadlineTimer(qMax<qint64>(left, 0)));
        // Qt's list of the members is put in stacking order in a turn of its own, the next
        // one (Qt would sort them in the first paint).
        return false;
    }
    if (!m_attachingSorted) {
        // Nothing else goes with the ordering of a large group's members in its turn (a
        // sort, when they joined out of order): the group shows in the next.
        group->sortChildItems();
        m_attachingSorted = true;
        return false;
    }
    m_attachingSorted = false;
    m_attaching = nullptr;
    if (group->treeItem && group->treeItem->treeWidget())
        group->treeItem->setHidden(false);
    group->update();
    return true;
}

bool DocumentLoader::selectSlice(const QElapsedTimer &turn)
{
    if (m_added.isEmpty())
        return true;
    if (!m_selection)
        m_selection.reset(new MV_QGraphicsScene::BulkSelection(m_scene));
    while (m_selectAt < m_added.size()) {
        if (timeIsUp(turn))
            return false;
        // Those a rebuild counted already (and those the user unselected since) are
        // selected as any; the others came selected, and are taken in as they are.
        const bool counted = m_selectAt < m_countedUpTo;
        QList<MV_PlotObject *> chunk;
        const int end = qMin(counted ? m_countedUpTo : m_added.size(), m_selectAt + 4 * ObjectsPerClockLook);
        for (; m_selectAt < end; ++m_selectAt) {
            if (MV_PlotObject *object = m_added.at(m_selectAt))
                chunk.append(object);
        }
        m_selection->select(chunk, counted ? MV_QGraphicsScene::BulkSelection::NotYetSelected
                                           : MV_QGraphicsScene::BulkSelection::AlsoThoseSelected);
    }
    return true;
}

void DocumentLoader::finish(Outcome outcome)
{
    m_outcome = outcome;
    emit finished();
}

namespace {

// Whether `file` holds the four bytes that begin an image record anywhere: a file without them
// holds no picture. Read from where it stands; true when `stopped` says so.
bool mayHoldPictures(QFile &file, const std::function<bool()> &stopped)
{
    char imageId[4];
    qToBigEndian<qint32>(ItemType::Image, imageId);
    const QByteArray signature(imageId, 4);
    const QByteArrayMatcher matcher(signature);
    // Blocks overlap by the id less a byte.
    QByteArray carried;
    for (;;) {
        if (stopped && stopped())
            return true;
        const QByteArray block = carried + file.read(4 << 20);
        if (block.size() <= carried.size())
            return false;
        if (matcher.indexIn(block) >= 0)
            return true;
        carried = block.right(signature.size() - 1);
    }
}

// checkDocumentFile; with `picturesOnly`, a file without pictures is found fine without being
// walked, and the memory opening it takes is not found.
DocumentFileCheck lookAtDocumentFile(const QString &path, const std::function<bool()> &stopped, bool picturesOnly)
{
    DocumentFileCheck check;
    const QString name = QFileInfo(path).fileName();
    check.text = platform::irregularFileRefusal(path);
    if (!check.text.isEmpty()) {
        check.verdict = DocumentFileCheck::CannotOpen;
        return check;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.verdict = DocumentFileCheck::CannotOpen;
        check.text = file.errorString();
        return check;
    }
    // An empty file is an empty document.
    if (file.size() == 0)
        return check;
    // No document at all (a photo, zeros): its first bytes say so, and it is not scanned to its
    // end.
    if (!beginsLikeDocument(file.peek((MaxUnknownTopLevelIds + 1) * 4))) {
        check.verdict = DocumentFileCheck::NoDocument;
        return check;
    }
    if (picturesOnly && !mayHoldPictures(file, stopped))
        return check;
    // The records walked, each picture counted to say what they all need, and what reading
    // them takes found from what they hold. In memory, where walking a large document of
    // drawings is several times faster than through the file.
    picturesize::Tally tally(std::numeric_limits<qint64>::max());
    file.seek(0);
    QByteArray inMemory;
    QBuffer buffer(&inMemory);
    QIODevice *device = &file;
    if (file.size() <= (qint64(1) << 30) && platform::memoryBudgetAllows(file.size())) {
        // Where the block cannot be had after all, the records are walked in the file.
        try {
            inMemory = file.readAll();
            buffer.open(QIODevice::ReadOnly);
            device = &buffer;
        } catch (const std::bad_alloc &) {
            file.seek(0);
        }
    }
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_5_6);
    walkDocumentRecords(in, [&](qint64) { return !stopped || !stopped(); }, {}, &tally, &check.counts);
    check.text = tally.refusal(name);
    if (!check.text.isEmpty()) {
        check.verdict = DocumentFileCheck::Refused;
        return check;
    }
    check.pixels = tally.pixels();
    check.memory = tally.decodedBytes();
    check.memoryNeeded = documentMemoryNeeded(check.counts, check.memory, file.size());
    if (check.pixels <= picturesize::maxPixelsTogether())
        return check;
    const qint64 installed = platform::physicalMemory();
    if (installed > 0 && check.memory > installed) {
        check.verdict = DocumentFileCheck::Refused;
        check.text = QStringLiteral("The pictures in \"%1\" need %2 of memory, more than the %3 of this computer. "
                                    "Nothing was read.")
                         .arg(name, memoryText(check.memory), memoryText(installed));
        return check;
    }
    check.verdict = DocumentFileCheck::OverTotal;
    check.text = picturesize::refusal(name, picturesize::Excess::Together, QSize(), check.pixels);
    return check;
}

} // namespace

DocumentFileCheck checkDocumentFile(const QString &path, const std::function<bool()> &stopped)
{
    return lookAtDocumentFile(path, stopped, false);
}

qint64 documentMemoryNeeded(qint64 fileBytes)
{
    return qMax<qint64>(0, fileBytes) * DocumentMemoryPerFileByte;
}

qint64 documentMemoryNeeded(const RecordCounts &counts, qint64 pictureBytes, qint64 fileBytes)
{
    // Measured at the peak of opening documents of each kind (the open benchmark shows each
    // beside what this says): a drawing or group with its row, thumbnails and share of the scene
    // and its index takes about 1,450 bytes besides its header (its strings twice their stored
    // bytes) and 30 bytes for each element of its path; a text about 48 bytes for each byte of
    // its stored text (its document and layout); a picture its pixels and a quarter more.
    constexpr double PerObject = 1450, PerHeaderByte = 2, PerElement = 30, PerTextByte = 48, PerImage = 65536,
                     PerPictureByte = 1.25;
    // Short of the peak by up to a tenth for some kinds: counted a tenth more.
    constexpr double Margin = 1.1;
    const double objects = double(counts.drawings + counts.groups) * PerObject
                           + double(counts.headerBytes) * PerHeaderByte + double(counts.pathElements) * PerElement
                           + double(counts.textBytes) * PerTextByte + double(counts.images) * PerImage
                           + double(pictureBytes) * PerPictureByte;
    // A file read side by side by several threads is held whole while it is read.
    const qint64 file = fileBytes <= DocumentReadInPartsUpTo ? qMax<qint64>(0, fileBytes) : 0;
    return file + qint64(qMin(objects * Margin, 9e18));
}

QString documentMemoryRefusal(const QString &fileName)
{
    return platform::notEnoughMemoryText(QStringLiteral("The document \"%1\" could not be opened").arg(fileName),
                                         platform::MemoryShortage::OverBudget, QStringLiteral("Nothing was opened."));
}

QString documentPictureRefusal(const QString &path, const std::function<bool()> &stopped)
{
    const DocumentFileCheck check = lookAtDocumentFile(path, stopped, true);
    return check.verdict == DocumentFileCheck::Refused || check.verdict == DocumentFileCheck::OverTotal ? check.text
                                                                                                       : QString();
}

// ---- closing ----------------------------------------------------------------------------

namespace {

bool isPlotObject(const QGraphicsItem *item)
{
    const int type = item->type();
    return type == ItemType::Image || type == ItemType::Drawing || type == ItemType::Text ||
           type == ItemType::Group;
}

} // namespace

SceneTeardown::SceneTeardown(MV_QGraphicsScene *scene, QWidget *layersTree, QObject *parent)
    : QObject(parent), m_scene(scene), m_tree(layersTree)
{
    scene->setParent(this);
    // Nobody needs its objects deselected any more.
    scene->dropDeselecting();
    // The scene's picture holds a share of every drawing's path: it goes now, so that each
    // path is freed with its drawing, a slice at a time.
    scene->dropDrawingsPicture();
    // Nobody hears the closed document any more: no selection rebuilds, no panels.
    scene->blockSignals(true);
    if (layersTree)
        layersTree->blockSignals(true);
    // A timer's turns, as the loader's.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &SceneTeardown::step);
    m_turn.start();
}

SceneTeardown::~SceneTeardown()
{
    finishAll();
}


void SceneTeardown::step()
{
    if (!m_scene)
        return;
    QElapsedTimer turn;
    turn.start();
    // In no view: nothing to repaint, and no pass of Qt's over the objects left after each turn.
    MV_QGraphicsScene::RepaintNoteSkipper unnoted(m_scene);
    if (!m_waited) {
        // The window is repainted without the closed tab in the first turn, which takes
        // long: the rows leave a turn later, so that the two do not hold it one after
        // the other.
        m_waited = true;
        m_turn.start();
        return;
    }
    if (!m_rowsTaken) {
        m_rowsTaken = true;
        // The rows leave the tree in one step, unselected without a word (which would cost a
        // pass over them); each is then freed with its object. This takes a turn of its own.
        if (auto *tree = qobject_cast<QTreeWidget *>(m_tree.data())) {
            tree->selectionModel()->reset();
            tree->invisibleRootItem()->takeChildren();
            m_turn.start();
            return;
        }
    }
    if (!m_collected) {
        m_collected = true;
        const QList<QGraphicsItem *> items = m_scene->items(Qt::SortOrder(-1)); // unsorted: cheap
        for (int i = items.size() - 1; i >= 0; --i) {
            QGraphicsItem *item = items.at(i);
            if (!item->parentItem() && isPlotObject(item))
                m_stack.append(static_cast<MV_PlotObject *>(item));
        }
        // The objects that only the undo history holds (deleted ones) go too.
        for (MV_PlotObject *object : objectsHeldOnlyBy(m_scene->undoStack))
            m_stack.prepend(object);
        // A list of every item of a large scene: a turn of its own.
        m_turn.start();
        return;
    }
    int sinceClockLook = 0;
    while (!m_stack.isEmpty()) {
        if (++sinceClockLook >= ObjectsPerClockLook) {
            sinceClockLook = 0;
            if (timeIsUp(turn)) {
                m_turn.start();
                return;
            }
        }
        MV_PlotObject *object = m_stack.last();
        if (object->type() == ItemType::Group) {
            // Members first, the first of them next (a row or item leaves its parent's
            // list at once when it is the list's first).
            const int released = static_cast<MV_GroupItem *>(object)->releaseMembersOnto(m_stack);
            if (released > 0) {
                // Freeing a large group's pictures takes a while: the clock is read next.
                if (released >= ObjectsPerClockLook)
                    sinceClockLook = ObjectsPerClockLook - 1;
                continue;
            }
        }
        m_stack.removeLast();
        // Each object leaves the scene (and its group) before it is freed: an item freed while
        // in the scene is only kept in a list of the index, all of them at once freed with it.
        if (object->scene())
            object->scene()->removeItem(object);
        delete object;
    }
    if (!m_objectsFreed) {
        // The scene goes in a turn of its own: with a large document its index and its
        // list of the items that left it take a while to free.
        m_objectsFreed = true;
        m_turn.start();
        return;
    }
    finishAll();
    emit finished();
    deleteLater();
}

void SceneTeardown::finishAll()
{
    // Members before the groups below them.
    while (!m_stack.isEmpty())
        delete m_stack.takeLast();
    delete m_tree.data();
    delete m_scene;
    m_scene = nullptr;
}
