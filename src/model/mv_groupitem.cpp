#include "model/mv_groupitem.h"

#include "model/mv_drawingitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_treeitem.h"

#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

MV_GroupItem::MV_GroupItem(QList<MV_PlotObject *> items, QString name, QTransform transform,
                           QGraphicsItem *parent)
    : MV_PlotObject(std::move(name), transform, parent)
{
    createTreeItem();
    adoptItems(items);
    setTransform(transform);
}

MV_GroupItem::MV_GroupItem(QGraphicsItem *parent) : MV_PlotObject(parent)
{
}

MV_GroupItem::~MV_GroupItem()
{
    for (MV_PlotObject *child : qAsConst(allChildren))
        disconnect(child, &QObject::destroyed, this, nullptr);
}

namespace {

template <typename T>
void removeObject(QList<T *> &list, QObject *object)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](T *entry) { return static_cast<QObject *>(entry) == object; }),
               list.end());
}

} // namespace

void MV_GroupItem::forgetChild(QObject *child)
{
    removeObject(allChildren, child);
    removeObject(imageChildren, child);
    removeObject(drawingChildren, child);
    removeObject(groupChildren, child);
}

void MV_GroupItem::adoptItems(QList<MV_PlotObject *> items)
{
    setTransform(QTransform());
    for (MV_PlotObject *item : qAsConst(items))
        adopt(item);
    updateBounds();
    updateThumbnails();
}

void MV_GroupItem::updateBounds()
{
    QRectF united;
    for (QGraphicsItem *child : childItems())
        united |= child->mapRectToParent(child->boundingRect());
    prepareGeometryChange();
    bounds = united;
}

void MV_GroupItem::adopt(MV_PlotObject *item)
{
    const qreal z = item->zValue();
    item->setParentItem(this);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    allChildren.append(item);
    // A child taken out of the group and freed elsewhere must not stay listed.
    connect(item, &QObject::destroyed, this, &MV_GroupItem::forgetChild);
    switch (item->type()) {
    case ItemType::Image:
        imageChildren.append(static_cast<MV_ImageItem *>(item));
        break;
    case ItemType::Drawing:
        drawingChildren.append(static_cast<MV_DrawingItem *>(item));
        unitedPath.addPath(item->mapToParent(item->path()));
        break;
    case ItemType::Group: {
        auto *group = static_cast<MV_GroupItem *>(item);
        groupChildren.append(group);
        unitedPath.addPath(group->mapToParent(group->unitedPath));
        break;
    }
    default:
        break;
    }

    MV_TreeItem *row = item->treeItem;
    if (!row || !treeItem)
        return;
    if (row->parent() != treeItem) {
        if (!row->parent()) {
            if (QTreeWidget *tree = row->treeWidget()) {
                const QSignalBlocker treeSignals(tree);
                const int index = tree->indexOfTopLevelItem(row);
                if (index >= 0)
                    tree->takeTopLevelItem(index);
            }
        }
        // A row under another group's row cannot be taken out and stays there.
        if (!row->parent())
            treeItem->addChild(row);
        item->setItemZValue(z, 1);
    }
    row->setFlags(row->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
}

void MV_GroupItem::setItemZValue(qreal z, qreal span)
{
    setZValue(z);
    const int n = allChildren.size();
    if (n == 0)
        return;
    const qreal h = span / (n + 1);
    for (int k = 1; k <= n; ++k)
        allChildren.at(k - 1)->setItemZValue(z + k * h, h);
}

void MV_GroupItem::setPlotMode(int mode)
{
    plotMode = mode;
    for (MV_DrawingItem *child : qAsConst(drawingChildren))
        child->setPlotMode(mode);
    for (MV_GroupItem *child : qAsConst(groupChildren))
        child->setPlotMode(mode);
    updateThumbnails();
}

QPainterPath MV_GroupItem::path() const
{
    return unitedPath;
}

QRectF MV_GroupItem::boundingRect() const
{
    return bounds;
}

void MV_GroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (painter->isActive())
        paintProgress(painter);
}
