#include "model/documentloader.h"

#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_treeitem.h"
#include "model/scenepicture.h"
#include "model/undocommands.h"
#include "platform/regularfile.h"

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
#include <QUndoStack>
#include <cmath>
#include <functional>

struct DocumentLoader::Shared
{
    QMutex mutex;
    // Read, moved to the GUI thread and not yet taken.
    QList<MV_PlotObject *> ready;
    bool readingDone = false;
    bool sound = true;
    bool cannotOpen = false;
    QString errorString;
    bool emptyFile = false;
    // Set from the moment a turn of the loader is asked for until it starts.
    bool stepPending = false;
};

namespace {

// A worker hands its objects over at least this often, and in batches of at most this many.
constexpr int HandOverMilliseconds = 10;
constexpr int HandOverObjects = 512;
// Objects (a group counts its members) added or selected between two looks at the clock.
constexpr int ObjectsPerClockLook = 256;
// About the size of the record of a small drawing.
constexpr qint64 BytesPerSmallObject = 400;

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

// Reads the records of a file and hands the objects to the GUI thread in batches.
class DocumentReadThread : public QThread
{
public:
    // `firstZ`: the stacking the scene will give the first object read (-1: unknown).
    DocumentReadThread(QString path, int firstZ, std::shared_ptr<DocumentLoader::Shared> shared,
                       std::function<void()> wake)
        : m_path(std::move(path)), m_firstZ(firstZ), m_shared(std::move(shared)), m_wake(std::move(wake))
    {
    }

protected:
    void run() override
    {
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
        const bool empty = file.size() == 0;
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_5_6);
        QList<MV_PlotObject *> batch;
        QElapsedTimer sinceHandOver;
        sinceHandOver.start();
        auto handOver = [&] {
            if (batch.isEmpty())
                return;
            moveToGuiThread(batch);
            {
                QMutexLocker locker(&m_shared->mutex);
                m_shared->ready += batch;
            }
            batch.clear();
            sinceHandOver.restart();
            m_wake();
        };
        // A large group's members join the scene after it, a slice at a time (see
        // attachSlice); a small group's are its child items before it is handed over.
        int read = 0;
        const bool sound = readDocumentRecords(
            in,
            [&](MV_PlotObject *object) {
                // Stacked here as the scene will stack it, a group's members too: the scene then
                // finds them in place (setting each member's stacking in the GUI thread is what
                // costs).
                if (m_firstZ >= 0)
                    object->setItemZValue(m_firstZ + read++, 1);
                if (object->type() == ItemType::Group) {
                    auto *group = static_cast<MV_GroupItem *>(object);
                    if (group->unattachedChildren() < MV_GroupItem::MembersJoiningInSlices)
                        group->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
                }
                // What was opened ends selected. Selected here, out of any scene, it costs the
                // GUI thread nothing: selected there, every object would be repainted (and
                // Qt then looks at every object of the scene in each turn that repaints any).
                object->setSelected(true);
                batch.append(object);
                if (batch.size() >= HandOverObjects || sinceHandOver.elapsed() >= HandOverMilliseconds)
                    handOver();
                return !isInterruptionRequested();
            },
            MV_GroupItem::AttachLater);
        handOver();
        {
            QMutexLocker locker(&m_shared->mutex);
            m_shared->sound = sound;
            m_shared->emptyFile = empty;
            m_shared->readingDone = true;
        }
        m_wake();
    }

private:
    QString m_path;
    int m_firstZ = -1;
    std::shared_ptr<DocumentLoader::Shared> m_shared;
    std::function<void()> m_wake;
};

} // namespace

// ---- opening ----------------------------------------------------------------------------

DocumentLoader::DocumentLoader(MV_QGraphicsScene *scene, const QString &path, QObject *parent)
    : QObject(parent), m_scene(scene), m_shared(std::make_shared<Shared>())
{
    // Qt's index of the scene rebuilds itself whole each time the number of items passes a
    // power of two, unless its depth is fixed: for a large file it is fixed here, to what Qt
    // would choose for the objects such a file holds.
    const qint64 likelyObjects = QFileInfo(path).size() / BytesPerSmallObject;
    if (likelyObjects > 16384 && scene->items(Qt::SortOrder(-1)).size() < 16 &&
        scene->itemIndexMethod() == QGraphicsScene::BspTreeIndex)
        scene->setBspTreeDepth(qBound(5, int(std::ceil(std::log2(double(likelyObjects)))), 20));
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
    m_reader = new DocumentReadThread(path, firstZ, m_shared, [this, shared] { wake(this, *shared); });
    m_reader->start();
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
        unused += m_shared->ready;
        m_shared->ready.clear();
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
        m_pending += m_shared->ready;
        m_shared->ready.clear();
        readingDone = m_shared->readingDone;
        m_fileWasEmpty = m_shared->emptyFile;
        m_errorString = m_shared->errorString;
    }
    if (!m_scene) {
        finish(Damaged);
        return;
    }
    switch (m_phase) {
    case Adding:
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
        // Qt sorts the members by stacking order when they are first asked for (the first
        // paint): that takes a turn of its own, the next one.
        return false;
    }
    if (!m_attachingSorted) {
        // Nothing else goes with the sort of a large group's members in its turn: the
        // group shows in the next.
        group->childItems();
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

// ---- closing ----------------------------------------------------------------------------

namespace {

bool isPlotObject(const QGraphicsItem *item)
{
    const int type = item->type();
    return type == ItemType::Image || type == ItemType::Drawing || type == ItemType::Text ||
           type == ItemType::Group;
}

// A group's members, in the order it adopted them (also those that are not its child items
// yet); they leave the group's lists, so that freeing them one by one costs no search
// there. Its pictures go first, so that each member's data goes with the member. Their rows
// leave the group's row while it is in a tree, which would hear of each one freed; out of a
// tree, each row leaves its parent's list at once, the first of them next.
QList<MV_PlotObject *> releaseMembers(MV_GroupItem *group)
{
    group->dropPictures();
    const QList<MV_PlotObject *> members = group->allChildren;
    group->allChildren.clear();
    group->imageChildren.clear();
    group->drawingChildren.clear();
    group->groupChildren.clear();
    if (group->treeItem && group->treeItem->treeWidget())
        group->treeItem->takeChildren();
    return members;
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
            const QList<MV_PlotObject *> members = releaseMembers(static_cast<MV_GroupItem *>(object));
            if (!members.isEmpty()) {
                for (int i = members.size() - 1; i >= 0; --i)
                    m_stack.append(members.at(i));
                // Freeing a large group's pictures takes a while: the clock is read next.
                if (members.size() >= ObjectsPerClockLook)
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
