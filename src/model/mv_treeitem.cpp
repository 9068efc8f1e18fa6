/*
 * Ties a layers-tree row to its plot object; a dying row clears the object's pointer only while it
 * still names this row.
 */
#include "model/mv_treeitem.h"

#include "model/mv_plotobject.h"

#include <QTreeWidget>

MV_TreeItem::MV_TreeItem(MV_PlotObject *object)
    : QTreeWidgetItem(QTreeWidgetItem::Type), plotObject(object)
{
}

MV_TreeItem::~MV_TreeItem()
{
    if (plotObject && plotObject->treeItem == this)
        plotObject->treeItem = nullptr;
}

void MV_TreeItem::updateRow()
{
    if (QTreeWidget *tree = treeWidget())
        tree->viewport()->update(tree->visualItemRect(this));
}
