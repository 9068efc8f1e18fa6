#include "model/importfeed.h"

#include "geometry/pathjoining.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneimport.h"
#include "platform/largepages.h"
#include "platform/memorybudget.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QScopeGuard>
#include <QThreadPool>

#include <atomic>
#include <new>
#include <utility>
#include <vector>

namespace {

// The threads that make the drawings: one core is left to the reader.
struct ImportWorkers : QThreadPool {
    ImportWorkers() { setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1)); }
};
Q_GLOBAL_STATIC(ImportWorkers, importWorkers)

// The names of a group's drawings are made in parts of about this many, side by side.
constexpr int NamesPerPart = 8192;

QThreadPool &workers()
{
    return *importWorkers();
}

} // namespace

// Joins the paths of the pieces of a group into runs of whole pieces, each run by a worker
// of its own, in the order the pieces are given, while more are given; take() has the runs,
// which joined give the whole.
class PathJoiner : public std::enable_shared_from_this<PathJoiner>
{
public:
    // `expected`: the elements of all the paths to come when known, else 0.
    explicit PathJoiner(qint64 expected) : m_expected(qMax<qint64>(0, expected)) {}

    // The paths of the next piece.
    void add(const QList<QPainterPath> &parts)
    {
        int elements = 0;
        for (const QPainterPath &part : parts) {
            if (!part.isEmpty()) // adds nothing (a path with room made is not empty)
                elements += part.elementCount();
        }
        if (elements == 0)
            return;
        QMutexLocker lock(&m_mutex);
        // A piece joins the last run unless that one would grow larger than a run is made.
        if (m_runs.empty() || m_runs.back()->elements + elements > RunElements) {
            auto run = std::make_shared<Run>();
            // Room for as many as it may take, made at once: all the elements of the group
            // still to come when they are known; in a later run of a large group, a run's
            // worth; the first grows as it takes them.
            const qint64 toCome = m_expected - m_assigned;
            if (toCome >= elements)
                run->room = int(qBound<qint64>(elements, toCome, qMax(RunElements, elements)));
            else if (!m_runs.empty())
                run->room = qMax(RunElements, elements);
            m_runs.push_back(run);
        }
        const std::shared_ptr<Run> run = m_runs.back();
        run->elements += elements;
        m_assigned += elements;
        run->queue.append(parts);
        run->queued += elements;
        if (run->running)
            return;
        run->running = true;
        ++m_busy;
        std::shared_ptr<PathJoiner> self = shared_from_this();
        // Ahead of the pieces still to be made: joined as they come, the whole is there
        // soon after the last one.
        workers().start([self, run] { self->drain(*run); }, JoinPriority);
    }

    // Waits for the workers still joining: the runs joined, with rectangles holding their
    // control points.
    QVector<MV_GroupItem::PathRun> take()
    {
        QMutexLocker lock(&m_mutex);
        while (m_busy > 0)
            m_idle.wait(&m_mutex);
        QVector<MV_GroupItem::PathRun> runs;
        runs.reserve(int(m_runs.size()));
        for (const std::shared_ptr<Run> &run : m_runs)
            runs.append({run->path, run->bounds.rect()});
        return runs;
    }

private:
    static constexpr int JoinPriority = 1;
    // The most elements a run is given (unless one piece has more): the workers of a
    // picture draw the runs side by side, and each run's memory, made at once, lies on
    // large pages.
    static constexpr int RunElements = 1 << 18;

    struct Run {
        QPainterPath path;
        // The rectangle of its control points (and of moves the joins left out).
        pathjoining::ControlBounds bounds;
        // Paths given and not joined yet, and their elements; all elements given.
        QList<QPainterPath> queue;
        int queued = 0;
        qint64 elements = 0;
        int room = 0;
        bool running = false;
    };

    void drain(Run &run)
    {
        for (;;) {
            QMutexLocker lock(&m_mutex);
            const QList<QPainterPath> parts = std::move(run.queue);
            run.queue.clear();
            const int more = std::exchange(run.queued, 0);
            if (parts.isEmpty()) {
                run.running = false;
                if (--m_busy == 0)
                    m_idle.wakeAll();
                return;
            }
            lock.unlock();
            append(run, parts, more);
        }
    }

    // As MV_GroupItem::unitedPath makes it: adding a path leaves out a move the path so
    // far ends with, so the pieces joined give what their drawings give one by one.
    // `more`: the elements of `parts`, as add() counted them.
    static void append(Run &run, const QList<QPainterPath> &parts, int more)
    {
        QPainterPath &path = run.path;
        const int from = path.elementCount();
        const int needed = from + more;
        // Else at least doubled: a run grown piece by piece would be moved to new memory at
        // every few pieces.
        const int room = path.capacity() >= needed ? path.capacity()
                                                   : qMax(needed, run.room > 0 ? run.room : 2 * path.capacity());
        pathjoining::joinPaths(path, parts, room);
        // The run may share its data with a drawing's path (a piece of one path), whose cached
        // rectangle only the GUI thread sets: ControlBounds reads its elements.
        run.bounds.extend(path, from - 1);
    }

    QMutex m_mutex;
    QWaitCondition m_idle;
    std::vector<std::shared_ptr<Run>> m_runs;
    // Elements of the paths to come in all, when known; of those given to runs so far.
    const qint64 m_expected;
    qint64 m_assigned = 0;
    // Runs being joined by a worker.
    int m_busy = 0;
};

namespace {

// What the drawings of `paths` take in the document, about: an object with its row and
// thumbnails, and each element in the path, its outline and the group's joined path.
qint64 memoryOfDrawings(const QList<QPainterPath> &paths)
{
    qint64 bytes = 0;
    for (const QPainterPath &path : paths)
        bytes += 2048 + qint64(path.elementCount()) * 3 * 24;
    return bytes;
}

} // namespace

struct ImportFeed::Event {
    enum Kind { Skip, Group, Piece, GroupEnd, Restart, Finish };
    Kind kind = Skip;
    int group = -1;
    QString text;
    QString notice;
    std::function<QString(int)> name;
    int count = -1;
    bool keep = false;
    ImportedPiece piece;
};

ImportFeed::ImportFeed(StreamedImport *receiver) : m_receiver(receiver), m_receiverThread(receiver->thread())
{
}

ImportFeed::~ImportFeed()
{
    // Drawings made for a receiver that went away before they came.
    for (auto &entry : m_ready)
        qDeleteAll(entry.second.piece.drawings);
}

int ImportFeed::post(Event &&event)
{
    QMutexLocker lock(&m_mutex);
    const int sequence = m_nextSequence++;
    lock.unlock();
    put(sequence, std::move(event));
    return sequence;
}

// Keeps an event for its turn and has the receiver called when the events before it are
// there; drawings for a receiver that has gone are deleted here, never having been seen.
void ImportFeed::put(int sequence, Event &&event)
{
    for (MV_PlotObject *drawing : qAsConst(event.piece.drawings))
        drawing->moveToThread(m_receiverThread);
    QMutexLocker lock(&m_mutex);
    if (!m_receiver) {
        lock.unlock();
        qDeleteAll(event.piece.drawings);
        return;
    }
    m_ready.emplace(sequence, std::move(event));
    joinReady();
    if (sequence == m_nextDelivered && !m_deliveryPosted) {
        m_deliveryPosted = true;
        StreamedImport *receiver = m_receiver;
        QMetaObject::invokeMethod(receiver, [receiver] { receiver->deliver(); }, Qt::QueuedConnection);
    }
}

// Hands the paths of the pieces that are due in order (those up to the first
// still being made) to their groups' joiners, here rather than when the window takes the
// pieces: the joining of a large drawing, the longest part of the work after its pieces
// are made, goes on while they are made.
void ImportFeed::joinReady()
{
    for (auto it = m_ready.find(m_nextJoined); it != m_ready.end(); it = m_ready.find(++m_nextJoined)) {
        const Event &event = it->second;
        if (event.kind != Event::Piece)
            continue;
        std::shared_ptr<PathJoiner> &joiner = m_joiners[event.group];
        if (!joiner)
            joiner = std::make_shared<PathJoiner>(m_elements.value(event.group, 0));
        joiner->add(event.piece.paths);
    }
}

std::shared_ptr<PathJoiner> ImportFeed::joinerOf(int group) const
{
    QMutexLocker lock(&m_mutex);
    return m_joiners.value(group);
}

int ImportFeed::addGroup(const QString &name, int count, qint64 elements)
{
    QMutexLocker lock(&m_mutex);
    const int group = m_groups++;
    m_prefixes.insert(group, factoryNamePrefix(name));
    if (elements > 0)
        m_elements.insert(group, elements);
    lock.unlock();
    Event event;
    event.kind = Event::Group;
    event.group = group;
    event.text = name;
    event.count = count;
    post(std::move(event));
    return group;
}

void ImportFeed::addPaths(int group, std::function<QList<QPainterPath>()> makePaths, int first, int count)
{
    QMutexLocker lock(&m_mutex);
    const int sequence = m_nextSequence++;
    const int generation = m_generation;
    const QString prefix = m_prefixes.value(group);
    lock.unlock();
    std::shared_ptr<ImportFeed> self = shared_from_this();
    workers().start(
        [self, sequence, generation, group, prefix, first, count, makePaths = std::move(makePaths)] {
            platform::heapInLargePages();
            Event event;
            if (self->cancelled()) {
                self->put(sequence, std::move(event));
                return;
            }
            event.kind = Event::Piece;
            event.group = group;
            // Nothing may leave the worker: out of memory, the import ends and adds nothing.
            try {
                const QList<QPainterPath> paths = makePaths();
                if (!platform::memoryBudgetAllows(memoryOfDrawings(paths))) {
                    self->runOutOfMemory();
                    self->put(sequence, Event());
                    return;
                }
                event.piece = makeImportedPiece(paths, prefix, first, count);
            } catch (const std::bad_alloc &) {
                self->runOutOfMemory();
                self->put(sequence, Event());
                return;
            }
            QMutexLocker lock(&self->m_mutex);
            const bool void_ = generation != self->m_generation;
            lock.unlock();
            if (void_) {
                qDeleteAll(event.piece.drawings);
                event = Event();
            }
            self->put(sequence, std::move(event));
        });
}

void ImportFeed::endGroup(int group, std::function<QString(int)> name)
{
    Event event;
    event.kind = Event::GroupEnd;
    event.group = group;
    event.name = std::move(name);
    post(std::move(event));
}

void ImportFeed::restart()
{
    QMutexLocker lock(&m_mutex);
    ++m_generation;
    m_joiners.clear();
    lock.unlock();
    Event event;
    event.kind = Event::Restart;
    post(std::move(event));
}

void ImportFeed::finish(const QString &error, bool keep, const QString &notice)
{
    Event event;
    event.kind = Event::Finish;
    event.text = error;
    event.keep = keep;
    event.notice = notice;
    post(std::move(event));
}

bool ImportFeed::cancelled() const
{
    QMutexLocker lock(&m_mutex);
    return !m_receiver || m_outOfMemory;
}

void ImportFeed::runOutOfMemory()
{
    QMutexLocker lock(&m_mutex);
    m_outOfMemory = true;
}

bool ImportFeed::outOfMemory() const
{
    QMutexLocker lock(&m_mutex);
    return m_outOfMemory;
}

int ImportFeed::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_ready.size());
}

void ImportFeed::toReceiver(std::function<void(StreamedImport *)> call)
{
    QMutexLocker lock(&m_mutex);
    if (StreamedImport *receiver = m_receiver)
        QMetaObject::invokeMethod(receiver, [receiver, call = std::move(call)] { call(receiver); }, Qt::QueuedConnection);
}

void ImportFeed::detach()
{
    std::map<int, Event> left;
    {
        QMutexLocker lock(&m_mutex);
        m_receiver = nullptr;
        left.swap(m_ready);
    }
    for (auto &entry : left)
        qDeleteAll(entry.second.piece.drawings);
}

// --- the receiving end ---------------------------------------------------------------

StreamedImport::StreamedImport(std::function<MV_QGraphicsScene *()> scene, QObject *parent)
    : QObject(parent), m_scene(std::move(scene)), m_feed(new ImportFeed(this))
{
}

StreamedImport::~StreamedImport()
{
    m_feed->detach();
    dropLanding();
}

// Takes the events that are due, in order, for at most half a landing slice: what is
// left comes in the next turn of the event loop, after the landing's own slice.
void StreamedImport::deliver()
{
    const QDeadlineTimer deadline(SceneImport::SliceMilliseconds / 2);
    // What the events leave once taken (their entries, the lists of their pieces) was made
    // in the heaps of the workers, and is freed by a worker: freeing a block of a worker's
    // heap waits while that worker allocates from it, and the window waited so for up to
    // 20 ms at a time while the workers made the drawings of 100,000 LINEs.
    using Taken = std::map<int, ImportFeed::Event>::node_type;
    auto taken = std::make_shared<std::vector<Taken>>();
    const auto letGo = qScopeGuard([&taken] {
        if (!taken->empty())
            workers().start([taken] { taken->clear(); });
    });
    for (;;) {
        {
            QMutexLocker lock(&m_feed->m_mutex);
            const auto it = m_feed->m_ready.find(m_feed->m_nextDelivered);
            if (it == m_feed->m_ready.end()) {
                m_feed->m_deliveryPosted = false;
                return;
            }
            if (deadline.hasExpired()) {
                QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
                return;
            }
            taken->push_back(m_feed->m_ready.extract(it));
            ++m_feed->m_nextDelivered;
        }
        ImportFeed::Event &event = taken->back().mapped();
        if (m_finished)
            qDeleteAll(event.piece.drawings);
        else
            handle(event);
    }
}

void StreamedImport::handle(ImportFeed::Event &event)
{
    switch (event.kind) {
    case ImportFeed::Event::Skip:
        break;
    case ImportFeed::Event::Group: {
        if (!m_sceneAsked) {
            m_sceneAsked = true;
            if (MV_QGraphicsScene *scene = m_scene ? m_scene() : nullptr)
                startLanding(scene);
        }
        Group &group = m_groups[event.group];
        group.prefix = factoryNamePrefix(event.text);
        if (!m_landing)
            break;
        // As createImportedGroup makes it, its drawings to come.
        auto *item = new MV_GroupItem({}, event.text, QTransform(), nullptr, MV_GroupItem::AttachLater);
        item->plotMode = PlotOutline;
        group.item = item;
        m_landing->addGroup(item, event.count);
        break;
    }
    case ImportFeed::Event::Piece: {
        Group &group = m_groups[event.group];
        if (!m_landing || !group.item) {
            qDeleteAll(event.piece.drawings);
            break;
        }
        if (!event.piece.drawings.isEmpty() && event.piece.drawings.first()->name.isEmpty())
            group.numbered = false;
        m_landing->addPiece(group.item, event.piece);
        break;
    }
    case ImportFeed::Event::GroupEnd: {
        Group &group = m_groups[event.group];
        if (group.item && event.name)
            group.item->name = event.name(group.item->allChildren.size());
        completeGroup(event.group);
        break;
    }
    case ImportFeed::Event::Restart:
        dropLanding();
        m_groups.clear();
        m_sceneAsked = false;
        break;
    case ImportFeed::Event::Finish:
        m_readingEnded = true;
        if (m_feed->outOfMemory()) {
            event.text = platform::notEnoughMemoryText(
                QStringLiteral("The file \"%1\" could not be imported").arg(QFileInfo(m_source).fileName()));
            event.keep = false;
        }
        m_failed = !event.text.isEmpty() && !event.keep;
        m_notice = event.notice;
        emit readingEnded(event.text);
        if (m_failed || !m_landing) {
            dropLanding();
            finishOnce();
        } else {
            m_landing->end();
        }
        break;
    }
}

void StreamedImport::startLanding(MV_QGraphicsScene *scene)
{
    m_landing = SceneImport::begin(scene);
    m_landing->setSource(m_source);
    connect(m_landing, &SceneImport::finished, this, &StreamedImport::finishOnce);
}

// The numbers of drawings that came before their count was known are made in a worker;
// the group is complete then. Its combined path, joined from its pieces' as they came,
// is handed to it once the joining is done, whether it has landed by then or not.
void StreamedImport::completeGroup(int id)
{
    const Group &group = m_groups.value(id);
    if (!group.item || !m_landing)
        return;
    if (const std::shared_ptr<PathJoiner> joiner = m_feed->joinerOf(id)) {
        const QPointer<MV_GroupItem> item = group.item;
        const quint64 version = item->pathsVersion();
        item->expectUnitedPath();
        workers().start([joiner, item, version] {
            const QVector<MV_GroupItem::PathRun> runs = joiner->take();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [item, runs, version] {
                    if (item)
                        item->offerUnitedPath(runs, version);
                },
                Qt::QueuedConnection);
        });
    }
    m_landing->completeGroup(group.item, group.numbered);
    if (group.numbered)
        return;
    // The names, now that their number is known, made by several workers a part each
    // while the group's drawings join it: the group enters the document once they are
    // given.
    struct Names {
        std::vector<QString> all;
        std::atomic<int> partsLeft{0};
    };
    const int count = group.item->allChildren.size();
    const int parts = qBound(1, count / NamesPerPart, qMax(1, workers().maxThreadCount()));
    auto names = std::make_shared<Names>();
    names->all.resize(size_t(count));
    names->partsLeft = parts;
    const QString prefix = group.prefix;
    std::shared_ptr<ImportFeed> feed = m_feed;
    for (int part = 0; part < parts; ++part) {
        const int from = int(qint64(count) * part / parts), to = int(qint64(count) * (part + 1) / parts);
        workers().start([feed, id, count, prefix, names, from, to] {
            const QVector<QString> made = importedDrawingNames(prefix, from, to, count);
            std::copy(made.begin(), made.end(), names->all.begin() + from);
            if (--names->partsLeft > 0)
                return;
            feed->toReceiver([id, names](StreamedImport *self) {
                MV_GroupItem *item = self->m_groups.value(id).item;
                if (!self->m_landing || !item)
                    return;
                if (names->all.size() == size_t(item->allChildren.size())) {
                    for (int i = 0; i < item->allChildren.size(); ++i)
                        item->allChildren.at(i)->name = names->all[size_t(i)];
                }
                self->m_landing->namesGiven(item);
            });
        });
    }
}

void StreamedImport::dropLanding()
{
    if (!m_landing)
        return;
    disconnect(m_landing, nullptr, this, nullptr);
    m_landing->discard();
    m_landing = nullptr;
}

void StreamedImport::finishOnce()
{
    if (m_finished)
        return;
    m_finished = true;
    m_feed->detach();
    emit finished();
    deleteLater();
}
