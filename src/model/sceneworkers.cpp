/*
 * Does small scene jobs that each end with a signal. Their inputs are set before the job starts,
 * and the two that build items work from data read beforehand and give the results to the GUI
 * thread.
 */
#include "model/sceneworkers.h"

#include "model/itemfactory.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_treeitem.h"

#include <QDebug>
#include <QTreeWidget>

HidePlotObjectsWorker::HidePlotObjectsWorker(QList<MV_PlotObject *> objects) : objects(std::move(objects))
{
}

void HidePlotObjectsWorker::process()
{
    if (!paths.isEmpty()) {
        MV_GroupItem *made = createGroupOfCopies(paths, transforms, plotMode);
        // A QObject can only be pushed to another thread from the one it lives in, so this comes
        // before the signals tell a listener to take the group.
        moveToGuiThread({made});
        *group = made;
    }
    emit processingComplete();
    emit finished();
}

// The parameter is already moved from when the sources are read, hence this->items, which must
// stay declared before sources.
UnGroupThread::UnGroupThread(QList<QGraphicsItem *> items)
    : items(std::move(items)), sources(cloneSourcesOf(this->items))
{
}

void UnGroupThread::run()
{
    emit resultReady(buildClonesForGuiThread(sources));
}

DeleteWorker::DeleteWorker(MV_QGraphicsScene *scene, QList<MV_PlotObject *> objects)
    : scene(scene), objects(std::move(objects))
{
}

void DeleteWorker::process()
{
    if (scene) {
        for (MV_PlotObject *object : qAsConst(objects))
            scene->removePlotObject(object);
        scene->update(QRectF());
    }
    emit finished();
}

PolygonWorker::PolygonWorker(QPolygonF polygon, Qt::KeyboardModifiers modifiers)
    : polygon(std::move(polygon)), modifiers(modifiers)
{
}

void PolygonWorker::processPolygon()
{
    qDebug() << "QTHREAD (PolygonWorker): " << QThread::currentThreadId();
    QPainterPath path;
    path.addPolygon(polygon);
    emit polygonCreated(path, modifiers);
}

SelectionUpdateWorker::SelectionUpdateWorker(QTreeWidget *tree, QList<QGraphicsItem *> items)
    : tree(tree), items(std::move(items))
{
}

void SelectionUpdateWorker::run()
{
    if (tree) {
        // Keeps listeners of the tree from hearing each row change; the former state is put back
        // afterwards.
        const bool blocked = tree->blockSignals(true);
        tree->clearSelection();
        for (QGraphicsItem *item : qAsConst(items)) {
            const int type = item->type();
            if (type != ItemType::Image && type != ItemType::Drawing && type != ItemType::Text &&
                type != ItemType::Group)
                continue;
            // The cast holds only for the four types let through above.
            if (MV_TreeItem *row = static_cast<MV_PlotObject *>(item)->treeItem)
                row->setSelected(true);
        }
        tree->blockSignals(blocked);
    }
    emit selectionUpdateCompleted();
}
