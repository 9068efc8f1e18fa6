#include "model/sceneimport.h"

#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/undocommands.h"

#include <QDeadlineTimer>
#include <QSignalBlocker>
#include <QTimer>
#include <QUndoStack>

SceneImport *SceneImport::start(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups, int sliceMilliseconds)
{
    return new SceneImport(scene, groups, sliceMilliseconds);
}

SceneImport::SceneImport(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups, int sliceMilliseconds)
    : QObject(scene), m_scene(scene), m_sliceMilliseconds(sliceMilliseconds)
{
    QList<MV_PlotObject *> objects;
    for (MV_GroupItem *group : groups)
        objects.append(group);
    finishGuiWork(objects);
    // The stacking the groups will have when they land, given now, while their children
    // are not in the scene yet and take it cheaply.
    qreal z = scene->nextTopLevelZ();
    for (MV_GroupItem *group : groups) {
        group->setFlag(QGraphicsItem::ItemIsSelectable, false);
        group->setItemZValue(z++, 1);
        scene->addItem(group);
        m_groups.append(group);
    }
    // The first slice at once: a small drawing lands in this very turn.
    step();
}

SceneImport::~SceneImport()
{
    // The document went away first, and the groups with it.
    finish();
}

void SceneImport::step()
{
    if (!m_scene) {
        finish();
        return;
    }
    // Each group's last drawing joins it when it lands: a group shows once all its
    // drawings have joined, so it is drawn once, landed.
    const QDeadlineTimer deadline(m_sliceMilliseconds);
    while (m_next < m_groups.size()) {
        MV_GroupItem *group = m_groups.at(m_next);
        if (group) {
            group->attachChildren(deadline, 1);
            if (group->unattachedChildren() > 1)
                break;
        }
        ++m_next;
        if (deadline.hasExpired())
            break;
    }
    if (m_next < m_groups.size()) {
        QTimer::singleShot(0, this, &SceneImport::step);
        return;
    }
    // Landing takes a turn of its own unless this one has time left for it.
    if (deadline.remainingTime() * 2 > m_sliceMilliseconds)
        landAndFinish();
    else
        QTimer::singleShot(0, this, &SceneImport::landAndFinish);
}

void SceneImport::landAndFinish()
{
    if (m_scene)
        land();
    // Told in the next turn: whoever started the import has connected by then.
    QTimer::singleShot(0, this, [this] {
        finish();
        deleteLater();
    });
}

void SceneImport::land()
{
    QList<MV_PlotObject *> objects;
    for (const QPointer<MV_GroupItem> &group : qAsConst(m_groups)) {
        if (!group)
            continue;
        group->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
        group->setFlag(QGraphicsItem::ItemIsSelectable, true);
        objects.append(group);
    }
    if (objects.isEmpty())
        return;
    {
        // The selection is rebuilt once, for the new one.
        const QSignalBlocker quiet(m_scene.data());
        m_scene->clearSelection();
        m_scene->undoStack->push(objects.size() == 1 ? new AddCommand(m_scene, objects.first())
                                                     : new AddCommand(m_scene, objects));
    }
    m_scene->selectItems(objects);
}

void SceneImport::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}
