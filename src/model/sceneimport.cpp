#include "model/sceneimport.h"

#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/undocommands.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QGraphicsView>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

SceneImport *SceneImport::start(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups, int sliceMilliseconds,
                                bool select)
{
    auto *import = new SceneImport(scene, sliceMilliseconds);
    import->m_selects = select;
    QList<MV_PlotObject *> objects;
    for (MV_GroupItem *group : groups)
        objects.append(group);
    finishGuiWork(objects);
    for (MV_GroupItem *group : groups) {
        import->addGroup(group);
        // The stacking the drawings will have when they land, given now, while they are
        // not in the scene yet and take it cheaply.
        Group &added = import->m_groups.last();
        group->setItemZValue(group->zValue(), 1);
        added.complete = true;
        added.stacked = added.expected = group->allChildren.size();
    }
    import->m_ended = true;
    // The first slice at once: a small drawing lands in this very turn.
    import->m_starting = true;
    import->step();
    import->m_starting = false;
    return import;
}

SceneImport *SceneImport::begin(MV_QGraphicsScene *scene, int sliceMilliseconds)
{
    return new SceneImport(scene, sliceMilliseconds);
}

SceneImport::SceneImport(MV_QGraphicsScene *scene, int sliceMilliseconds)
    : QObject(scene), m_scene(scene), m_nextZ(scene->nextTopLevelZ()), m_sliceMilliseconds(sliceMilliseconds)
{
}

SceneImport::~SceneImport()
{
    // The document went away first, and the groups with it.
    finish();
}

void SceneImport::addGroup(MV_GroupItem *group, int count)
{
    group->setFlag(QGraphicsItem::ItemIsSelectable, false);
    // The stacking the group will have when it lands.
    group->setZValue(m_nextZ++);
    if (m_scene)
        m_scene->addItem(group);
    m_groups.append({group, false, group->allChildren.size(), count});
}

SceneImport::Group *SceneImport::groupOf(MV_GroupItem *item)
{
    for (Group &group : m_groups) {
        if (group.item == item)
            return &group;
    }
    return nullptr;
}

void SceneImport::addPiece(MV_GroupItem *group, const ImportedPiece &piece)
{
    if (!groupOf(group)) {
        qDeleteAll(piece.drawings);
        return;
    }
    group->adoptImportedPiece(piece);
    schedule();
}

void SceneImport::completeGroup(MV_GroupItem *group, bool named)
{
    Group *entry = groupOf(group);
    if (!entry)
        return;
    entry->complete = true;
    entry->named = named;
    // Drawings stacked for a count that did not come true are stacked again.
    if (entry->expected >= 0 && entry->expected != group->allChildren.size())
        entry->stacked = 0;
    entry->expected = group->allChildren.size();
    schedule();
}

void SceneImport::namesGiven(MV_GroupItem *group)
{
    Group *entry = groupOf(group);
    if (!entry || entry->named)
        return;
    entry->named = true;
    if (!m_waitingForNames) {
        schedule();
    } else if (allNamed()) {
        m_waitingForNames = false;
        nextLandingTurn();
    }
}

bool SceneImport::allNamed() const
{
    return std::all_of(m_groups.begin(), m_groups.end(), [](const Group &group) { return group.named; });
}

void SceneImport::end()
{
    m_ended = true;
    schedule();
}

const SceneImport *SceneImport::stillComingInto(const MV_QGraphicsScene *scene)
{
    if (!scene)
        return nullptr;
    for (const SceneImport *import : scene->findChildren<SceneImport *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!import->m_done)
            return import;
    }
    return nullptr;
}

bool SceneImport::discard()
{
    // Up to entering the document the groups are its items only, unseen, unselectable and
    // outside its history and its tree: they go as a closed document's do, the pictures
    // being drawn of them too.
    if (!discardable())
        return false;
    if (m_dropped)
        return true;
    m_dropped = true;
    m_waitingForNames = false;
    m_landing = true;
    m_done = true;
    // Drawings that joined a group in this turn wait for Qt's polish in a list that each item
    // leaving the scene is looked up in (a quarter of a second for 40,000): polished now, they
    // leave it at once. The groups are freed a part per turn then.
    if (m_scene)
        QMetaObject::invokeMethod(m_scene.data(), "_q_polishItems", Qt::DirectConnection);
    QList<MV_PlotObject *> dropped;
    for (const Group &group : qAsConst(m_groups)) {
        MV_GroupItem *item = group.item;
        if (m_scene && item && item->scene() == m_scene) {
            m_scene->removeItem(item);
            dropped.append(item);
        } else {
            delete item;
        }
    }
    if (m_scene)
        m_scene->freeLater(dropped);
    m_groups.clear();
    QTimer::singleShot(0, this, [this] {
        finish();
        deleteLater();
    });
    return true;
}

void SceneImport::schedule()
{
    if (m_scheduled || m_landing)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &SceneImport::step);
}

// Gives the drawings that have come of a group whose count is known their stacking
// inside it, as MV_GroupItem::setItemZValue spreads it; false when the deadline came first.
bool SceneImport::stackChildren(Group &group, const QDeadlineTimer &deadline)
{
    MV_GroupItem *item = group.item;
    const QList<MV_PlotObject *> &children = item->allChildren;
    const int n = children.size();
    if (group.expected < 0)
        return true;
    const qreal z = item->zValue();
    const qreal h = qreal(1) / (group.expected + 1);
    constexpr int Batch = 256;
    while (group.stacked < n) {
        const int end = qMin(n, group.stacked + Batch);
        for (int k = group.stacked; k < end; ++k)
            children.at(k)->setItemZValue(z + (k + 1) * h, h);
        group.stacked = end;
        if (deadline.hasExpired())
            break;
    }
    return group.stacked == n;
}

void SceneImport::step()
{
    m_scheduled = false;
    if (m_landing || m_dropped)
        return;
    if (!m_scene) {
        finish();
        return;
    }
    // Each group's last drawing joins it when it lands: a group shows once all its
    // drawings have joined, so it is drawn once, landed. Drawings that join before the
    // group is complete are stacked once it is.
    const QDeadlineTimer deadline(m_sliceMilliseconds);
    bool ready = m_ended;
    bool more = false;
    for (Group &group : m_groups) {
        MV_GroupItem *item = group.item;
        if (!item)
            continue;
        if (!stackChildren(group, deadline)) {
            more = true;
            break;
        }
        item->attachChildren(deadline, 1);
        if (item->unattachedChildren() > 1) {
            more = true;
            break;
        }
        ready = ready && group.complete;
        if (deadline.hasExpired()) {
            more = &group != &m_groups.last();
            break;
        }
    }
    if (more) {
        schedule();
        return;
    }
    if (!ready)
        return; // waits for more of the drawings
    // Landing at once enters the document in this turn: not before the names are given.
    const bool inTurns = landsInTurns();
    if (!inTurns && !allNamed())
        return;
    m_landing = true;
    if (inTurns)
        nextLandingTurn();
    // Landing takes a turn of its own unless this one has time left for it.
    else if (deadline.remainingTime() * 2 > m_sliceMilliseconds)
        landAndFinish();
    else
        QTimer::singleShot(0, this, &SceneImport::landAndFinish);
}

bool SceneImport::landsInTurns() const
{
    int drawings = 0;
    for (const Group &group : m_groups) {
        if (group.item)
            drawings += group.item->allChildren.size();
    }
    return drawings >= MV_GroupItem::MembersJoiningInSlices;
}

// A landing in turns: the groups' last drawings join them; they show; they enter the
// document as one undo step; they become selectable and are selected. Each step takes a turn
// followed by the repaint of what it changed, unless the turn has time left for the next one,
// which costs about as much (groups shown from pictures are repainted before they enter):
// with many thousands of drawings each step walks them all, and all in one turn made the
// window's longest. Until they are selected the import is still
// coming in (nothing is saved or sent), and a click cannot select them; an undo or a close
// meanwhile leaves nothing for the last step to select.
void SceneImport::landTurn()
{
    if (m_dropped)
        return;
    if (!m_scene) {
        finish();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        switch (m_landingTurn) {
        case Joining:
            join();
            m_landingTurn = Showing;
            break;
        case Showing:
            m_landingTurn = Entering;
            // The views paint the groups before the next step, whatever time is left, when
            // one shows a picture: workers draw it while the groups enter the document.
            if (show()) {
                nextLandingTurn();
                return;
            }
            break;
        case Entering:
            if (!allNamed()) {
                m_waitingForNames = true;
                return;
            }
            commit();
            m_landingTurn = Selecting;
            break;
        case Selecting:
            select();
            deleteLater();
            finish();
            return;
        }
        if (clock.nsecsElapsed() * 2 >= qint64(m_sliceMilliseconds) * 1000000) {
            nextLandingTurn();
            return;
        }
    }
}

// The turns of a landing queue up with the steps that the pictures of the groups shown
// ask for (see grouppicture::runInTurn): the window's timers and repaints run between
// any two of them.
void SceneImport::nextLandingTurn()
{
    grouppicture::runInTurn(this, [this] { landTurn(); });
}

// The groups' last drawings join them, and Qt's lists of their child items are put in
// stacking order now (Qt would sort them in the groups' first paint).
void SceneImport::join()
{
    for (const Group &group : qAsConst(m_groups)) {
        if (MV_GroupItem *item = group.item) {
            item->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
            item->sortChildItems();
        }
    }
}

// The groups take the area of their drawings and show. What drawing them costs is worked
// out now too, not in their first paint (imported pieces brought their drawings' costs).
// Whether one costs more than a frame may take: it shows a picture.
bool SceneImport::show()
{
    bool pictures = false;
    for (const Group &group : qAsConst(m_groups)) {
        MV_GroupItem *item = group.item;
        if (!item)
            continue;
        item->takeJoinedBounds();
        if (item->drawsChildren())
            pictures = item->drawingCosts().total(grouppicture::Engine::Raster) > grouppicture::budget() || pictures;
        // Its drawings joined it unseen, asking for no repaint.
        item->update();
        // Its picture drawn from now on, while the views take a turn to paint.
        for (QGraphicsView *view : m_scene->views())
            item->preparePicture(view->viewport(), view->viewportTransform(), view->renderHints());
    }
    return pictures;
}

void SceneImport::landAndFinish()
{
    if (m_dropped)
        return;
    if (m_scene)
        land();
    deleteLater();
    // Told at once, or in the next turn when it landed as it started: whoever started
    // it has connected by then.
    if (m_starting)
        QTimer::singleShot(0, this, &SceneImport::finish);
    else
        finish();
}

void SceneImport::land()
{
    join();
    show();
    commit();
    select();
    m_done = true;
}

// The groups enter the document as one undo step.
void SceneImport::commit()
{
    m_entered = true;
    emit entering();
    QList<MV_PlotObject *> objects;
    for (const Group &group : qAsConst(m_groups)) {
        if (MV_GroupItem *item = group.item)
            objects.append(item);
    }
    if (objects.isEmpty())
        return;
    m_scene->undoStack->push(objects.size() == 1 ? new AddCommand(m_scene, objects.first())
                                                 : new AddCommand(m_scene, objects));
}

// The groups become selectable (Qt then looks at each of their drawings), and those in the
// document become the selection.
void SceneImport::select()
{
    QList<MV_PlotObject *> objects;
    for (const Group &group : qAsConst(m_groups)) {
        MV_GroupItem *item = group.item;
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
        if (item->scene() == m_scene)
            objects.append(item);
    }
    if (objects.isEmpty() || !m_selects)
        return;
    {
        // The selection is rebuilt once, for the new one.
        const QSignalBlocker quiet(m_scene.data());
        m_scene->clearSelection();
    }
    m_scene->selectItems(objects);
}

void SceneImport::finish()
{
    m_done = true;
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}
