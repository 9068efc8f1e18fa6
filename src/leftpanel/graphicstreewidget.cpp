#include "leftpanel/graphicstreewidget.h"

#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"

#include <QItemSelection>
#include <QLineEdit>
#include <QPainter>

// ---- row ------------------------------------------------------------------------------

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

// ---- delegate -------------------------------------------------------------------------

TreeItemDelegate::TreeItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    selectedBrush = QBrush(QColor(60, 60, 60));
    hoverBrush = QBrush(QColor(45, 45, 45));
    progressBrush = QBrush(QColor(0, 158, 252, 100));
    textColor = QColor(242, 242, 242);
}

static MV_PlotObject *objectOf(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    auto *tree = qobject_cast<const GraphicsTreeWidget *>(option.widget);
    MV_TreeItem *row = tree ? tree->rowItem(index) : nullptr;
    return row ? row->plotObject : nullptr;
}

void TreeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    MV_PlotObject *object = objectOf(option, index);
    if (!object) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    const QPixmap *picture = &object->thumbnail();
    int x = r.x() + 2;
    if (selected) {
        painter->fillRect(r, selectedBrush);
        picture = &object->selectedThumbnail();
        x = r.x() + 1;
    } else if (hovered) {
        painter->fillRect(r, hoverBrush);
        picture = &object->hoverThumbnail();
        x = r.x();
    }
    if (!picture->isNull())
        painter->drawPixmap(x, r.y() + (r.height() - picture->height()) / 2, *picture);
    const QPixmap &eye = object->isVisible() ? visibleIcon : hiddenIcon;
    if (!eye.isNull())
        painter->drawPixmap(r.x() + 200, r.y() + (r.height() - eye.height()) / 2, eye);
    const bool locked = !(object->flags() & QGraphicsItem::ItemIsSelectable);
    const QPixmap &lock = locked ? lockedIcon : unlockedIcon;
    if (!lock.isNull())
        painter->drawPixmap(r.x() + 220, r.y() + (r.height() - lock.height()) / 2, lock);
    painter->setPen(textColor);
    painter->drawText(QRect(r.x() + 46, r.y(), qMax(0, 150), r.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, object->name);
    if (object->progressValue != 0) {
        QRect bar = r;
        bar.setWidth(r.width() * object->progressValue / 100);
        painter->fillRect(bar, progressBrush);
    }
    painter->restore();
}

QSize TreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), MV_PlotObject::HoverThumbnailSize + 2));
    return size;
}

QWidget *TreeItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    return new QLineEdit(parent);
}

void TreeItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *tree = qobject_cast<GraphicsTreeWidget *>(editor->parentWidget()
                                                        ? editor->parentWidget()->parentWidget()
                                                        : nullptr);
    MV_TreeItem *row = tree ? tree->rowItem(index) : nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(row && row->plotObject ? row->plotObject->name : QString());
}

void TreeItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *tree = qobject_cast<GraphicsTreeWidget *>(editor->parentWidget()
                                                        ? editor->parentWidget()->parentWidget()
                                                        : nullptr);
    MV_TreeItem *row = tree ? tree->rowItem(index) : nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (row && row->plotObject)
            row->plotObject->name = edit->text();
    }
}

// ---- tree -----------------------------------------------------------------------------

GraphicsTreeWidget::GraphicsTreeWidget(MV_QGraphicsScene *scene, QWidget *parent)
    : QTreeWidget(parent), scene(scene)
{
    syncFromScene = true;
    delegate = new TreeItemDelegate(this);
    setColumnCount(1);
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDropIndicatorShown(true);
    setUniformRowHeights(true);
    setItemDelegate(delegate);
    connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

MV_TreeItem *GraphicsTreeWidget::rowItem(const QModelIndex &index) const
{
    return static_cast<MV_TreeItem *>(itemFromIndex(index));
}

void GraphicsTreeWidget::updateSelectionFromScene()
{
    disconnect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    // One selection of all rows at once: selecting row by row costs a search of
    // the rows for each one.
    QItemSelection selection;
    const int rows = topLevelItemCount();
    int first = -1;
    QTreeWidgetItem *only = nullptr;
    int selectedRows = 0;
    for (int i = 0; i <= rows; ++i) {
        bool selected = false;
        if (i < rows) {
            auto *row = static_cast<MV_TreeItem *>(topLevelItem(i));
            selected = row->plotObject && row->plotObject->isSelected();
            if (selected) {
                only = row;
                ++selectedRows;
            }
        }
        if (selected && first < 0) {
            first = i;
        } else if (!selected && first >= 0) {
            selection.select(model()->index(first, 0), model()->index(i - 1, 0));
            first = -1;
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (selectedRows == 1)
        scrollToItem(only, QAbstractItemView::EnsureVisible);
    connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    viewport()->update();
}

void GraphicsTreeWidget::updateSelectionToScene()
{
    if (!scene)
        return;
    const QList<QTreeWidgetItem *> rows = selectedItems();
    {
        MV_QGraphicsScene::SelectionRebuildBlocker blocker(scene);
        syncFromScene = false;
        scene->clearSelection();
        for (QTreeWidgetItem *row : rows) {
            if (MV_PlotObject *object = static_cast<MV_TreeItem *>(row)->plotObject)
                object->setSelected(true);
        }
        scene->updateSelectedItems();
    }
    if (rows.size() == 1)
        scrollToItem(rows.first(), QAbstractItemView::EnsureVisible);
    syncFromScene = true;
    viewport()->update();
}

void GraphicsTreeWidget::renumberZValues()
{
    const int rows = topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        if (MV_PlotObject *object = static_cast<MV_TreeItem *>(topLevelItem(i))->plotObject)
            object->setItemZValue(i, 1.0);
    }
}

void GraphicsTreeWidget::takeTopLevelRows(const QSet<QTreeWidgetItem *> &rows)
{
    QTreeWidgetItem *root = invisibleRootItem();
    // A few rows are taken one by one; many at once in one pass, since finding a
    // row means searching the rows before it.
    if (rows.size() <= 16) {
        for (QTreeWidgetItem *row : rows) {
            const int index = root->indexOfChild(row);
            if (index >= 0)
                root->takeChild(index);
        }
        return;
    }
    const int count = root->childCount();
    QSet<QTreeWidgetItem *> selected, expanded;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        if (!index.parent().isValid())
            selected.insert(itemFromIndex(index));
    }
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = root->child(i);
        if (row->childCount() > 0 && isExpanded(model()->index(i, 0)))
            expanded.insert(row);
    }
    const QList<QTreeWidgetItem *> all = root->takeChildren();
    QList<QTreeWidgetItem *> kept;
    kept.reserve(all.size());
    for (QTreeWidgetItem *row : all) {
        if (!rows.contains(row))
            kept.append(row);
    }
    root->addChildren(kept);
    QItemSelection selection;
    for (int i = 0; i < kept.size(); ++i) {
        if (selected.contains(kept.at(i)))
            selection.select(model()->index(i, 0), model()->index(i, 0));
        if (expanded.contains(kept.at(i)))
            setExpanded(model()->index(i, 0), true);
    }
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void GraphicsTreeWidget::dropEvent(QDropEvent *event)
{
    QTreeWidget::dropEvent(event);
    renumberZValues();
}
