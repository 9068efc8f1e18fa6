/*
 * Reads and sets members of Qt's private item, scene and widget data. The itemData and sceneData
 * helpers turn a public pointer into the private object, and the functions after them work on its
 * members directly. The lists are handed out by reference, so a caller sees them change as Qt
 * changes them. Only sortChildItemsIfDue has steps of its own: it tries to prove the order in one
 * pass before it leaves the sort to Qt.
 */
#include "platform/qtprivate.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QWidget>
#include <QtWidgets/private/qgraphicsitem_p.h>
#include <QtWidgets/private/qgraphicsscene_p.h>
#include <QtWidgets/private/qwidget_p.h>

namespace platform {

namespace {

const QGraphicsItemPrivate *itemData(const QGraphicsItem *item)
{
    return QGraphicsItemPrivate::get(item);
}

QGraphicsItemPrivate *itemData(QGraphicsItem *item)
{
    return QGraphicsItemPrivate::get(item);
}

QGraphicsScenePrivate *sceneData(const QGraphicsScene *scene)
{
    // The const is dropped so that the readers and setSceneRepaintDue share one helper.
    return static_cast<QGraphicsScenePrivate *>(QObjectPrivate::get(const_cast<QGraphicsScene *>(scene)));
}

} // namespace

const QList<QGraphicsItem *> &childItemsAsHeld(const QGraphicsItem *item)
{
    return itemData(item)->children;
}

void swapChildItems(QGraphicsItem *item, QList<QGraphicsItem *> &items)
{
    // A swap exchanges the lists' insides, so its cost does not grow with the number of children.
    itemData(item)->children.swap(items);
}

void sortChildItemsIfDue(QGraphicsItem *item)
{
    QGraphicsItemPrivate *d = itemData(item);
    if (!d->needSortChildren)
        return;
    const QList<QGraphicsItem *> &children = d->children;
    // Stays true only while each child's siblingIndex is its place. Children of equal z with
    // siblingIndex 0, 2, 3 are in order, yet the second makes this false.
    bool sequential = true;
    for (int i = 0; i < children.size(); ++i) {
        // The order Qt sorts them in has no ties: the last to join is the last of equals.
        if (i + 1 < children.size() && !qt_notclosestLeaf(children.at(i), children.at(i + 1))) {
            // One pair out of order is enough: Qt sorts the whole list and sets both marks itself.
            d->ensureSortedChildren();
            return;
        }
        sequential = sequential && QGraphicsItemPrivate::get(children.at(i))->siblingIndex == i;
    }
    // As Qt leaves the list once sorted.
    d->needSortChildren = 0;
    d->sequentialOrdering = sequential;
}

bool heldWithinAncestor(const QGraphicsItem *item)
{
    return itemData(item)->ancestorFlags
           & (QGraphicsItemPrivate::AncestorClipsChildren | QGraphicsItemPrivate::AncestorContainsChildren);
}

QTransform transformToParent(const QGraphicsItem *item)
{
    return itemData(item)->transformToParent();
}

QTransform keptSceneTransform(const QGraphicsItem *item)
{
    return itemData(item)->sceneTransform;
}

bool sceneTransformDue(const QGraphicsItem *item)
{
    return itemData(item)->dirtySceneTransform;
}

void setSceneTransformDue(QGraphicsItem *item)
{
    itemData(item)->dirtySceneTransform = 1;
}

bool childrenRepaintDue(const QGraphicsItem *item)
{
    return itemData(item)->dirtyChildren;
}

void clearChildrenRepaintDue(QGraphicsItem *item)
{
    QGraphicsItemPrivate *d = itemData(item);
    d->dirtyChildren = 0;
    d->allChildrenDirty = 0;
}

const QList<QGraphicsItem *> &topLevelItemsAsHeld(const QGraphicsScene *scene)
{
    return sceneData(scene)->topLevelItems;
}

bool sceneRepaintDue(const QGraphicsScene *scene)
{
    return sceneData(scene)->updateAll;
}

void setSceneRepaintDue(QGraphicsScene *scene, bool due)
{
    sceneData(scene)->updateAll = due;
}

void replaceStyleSheetText(QWidget *widget, const QString &sheet)
{
    QWidgetPrivate *d = QWidgetPrivate::get(widget);
    // Qt makes the extra data only once a widget needs it; a widget without it has no sheet to
    // replace and is left alone.
    if (d->extra)
        d->extra->styleSheet = sheet;
}

} // namespace platform
