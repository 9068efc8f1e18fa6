/*
 * Provides tree rows for plot objects, with a thumbnail, an editable name and toggles for hiding
 * and locking, and keeps row widgets alive when their rows move. Thumbnails are painted straight
 * from the graphics items, children included. The row widget writes its edits directly to the
 * linked object and marks the document changed. The tree at the end lists its widgets and stores
 * each one's list index in the cell, so that an inserted row can find its widget again; a wrapper
 * lends the widget to the cell without owning it.
 */
#include "leftpanel/graphicstreealternatives.h"

#include "leftpanel/graphicstreewidget.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "widgets/mv_qpushbutton.h"

#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QStandardItemModel>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A picture of an item's own size could be of any size: it is kept to this many pixels a side.
constexpr int MaxSide = 2048;

// Paints the item first and then its children recursively, each in its own coordinates. Visibility
// is not consulted, so a hidden child still appears in the picture.
void paintWithChildren(QGraphicsItem *item, QPainter *painter, const QStyleOptionGraphicsItem *option)
{
    // A group that draws its drawings leaves them without contents of their own.
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
        item->paint(painter, option, nullptr);
    for (QGraphicsItem *child : item->childItems()) {
        painter->save();
        // The child's transform is combined with the current one, which carries the scale and
        // every ancestor's placement. Save and restore let the next sibling start again from the
        // parent's coordinates.
        painter->setTransform(child->itemTransform(item), true);
        paintWithChildren(child, painter, option);
        painter->restore();
    }
}

} // namespace

QPixmap renderItemWithChildren(QGraphicsItem *item)
{
    const QRectF bounds = item ? item->boundingRect() : QRectF();
    // A null item arrives here with an empty rectangle and yields a null pixmap. From 0.5 upwards
    // a side rounds to at least one pixel, so the pixmap below has a valid size.
    if (!std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) || bounds.width() < 0.5
        || bounds.height() < 0.5)
        return QPixmap();
    const QSizeF full = bounds.size();
    // An item of 4096 x 1024 becomes 2048 x 512. A very thin one, such as 100000 x 1, would round
    // to a height of 0, hence the minimum of one pixel.
    const QSize size = full.width() <= MaxSide && full.height() <= MaxSide
                           ? QSize(qRound(full.width()), qRound(full.height()))
                           : full.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Points pass through the later call first: the translation moves the top left corner to the
    // origin, then the scale fits the bounds to the rounded pixel size.
    painter.scale(size.width() / full.width(), size.height() / full.height());
    painter.translate(-bounds.topLeft());
    QStyleOptionGraphicsItem option;
    paintWithChildren(item, &painter, &option);
    return pixmap;
}

// ---- row widget -----------------------------------------------------------------------

MV_TreeItemWidget::MV_TreeItemWidget(MV_PlotObject *object, QWidget *parent)
    : QWidget(parent), plotObject(object)
{
    thumbnailLabel = new QLabel(this);
    thumbnailLabel->setFixedSize(35, 35);
    const QPixmap picture = renderItemWithChildren(object);
    if (!picture.isNull())
        thumbnailLabel->setPixmap(picture.scaled(35, 35, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    nameEdit = new QLineEdit(object ? object->name : QString(), this);
    nameEdit->setFixedHeight(30);
    showHideBtn = new MV_ToggleButton("Hide/Show", "showHideBtn", ":eye_b.png", ":eyeh_b.png", QSize(), QSize(),
                                      this, false, false, true, QString(), QString());
    lockItemBtn = new MV_ToggleButton("Lock/Unlock", "lockItemBtn", ":locku_b.png", ":lock_b.png", QSize(), QSize(),
                                      this, false, false, true, QString(), QString());
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(thumbnailLabel);
    layout->addWidget(nameEdit);
    layout->addWidget(showHideBtn);
    layout->addWidget(lockItemBtn);
    connect(nameEdit, &QLineEdit::editingFinished, this, &MV_TreeItemWidget::renameLinkedGraphicsItem);
    connect(showHideBtn, &QAbstractButton::toggled, this, &MV_TreeItemWidget::showHideLinkedGraphicsItem);
    connect(lockItemBtn, &QAbstractButton::toggled, this, &MV_TreeItemWidget::lockLinkedGraphicsItem);
}

// Like the rows of the layers tree, none of these edits is an undo step: each marks the document.
void MV_TreeItemWidget::renameLinkedGraphicsItem()
{
    // editingFinished also arrives when the field merely loses focus, so an unchanged name must
    // not mark the document.
    if (!plotObject || plotObject->name == nameEdit->text())
        return;
    plotObject->name = nameEdit->text();
    MV_QGraphicsScene::markChanged(plotObject);
}

void MV_TreeItemWidget::showHideLinkedGraphicsItem(bool checked)
{
    if (!plotObject)
        return;
    // The checked state means hidden.
    plotObject->setVisible(!checked);
    MV_QGraphicsScene::markChanged(plotObject);
}

void MV_TreeItemWidget::lockLinkedGraphicsItem(bool checked)
{
    if (!plotObject)
        return;
    // Locking clears the selectable flag and leaves the item's other flags as they are.
    plotObject->setFlag(QGraphicsItem::ItemIsSelectable, !checked);
    MV_QGraphicsScene::markChanged(plotObject);
}

// ---- tree view ------------------------------------------------------------------------

GraphicsTreeView::GraphicsTreeView(QWidget *parent) : QTreeView(parent)
{
    itemModel = new QStandardItemModel(this);
    setModel(itemModel);
    setItemDelegate(new TreeItemDelegate(this));
    auto *dropStyle = new TreeWidgetProxyStyle;
    // setStyle does not take ownership, so the parent is what deletes the style along with the
    // view.
    dropStyle->setParent(this);
    setStyle(dropStyle);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    setIconSize(QSize(40, 40));
    setUniformRowHeights(true);
}

// The object must not be null, since its name is read here. The icon is a picture of this moment
// and does not follow later changes.
void GraphicsTreeView::addRow(MV_PlotObject *object)
{
    auto *row = new QStandardItem(QIcon(renderItemWithChildren(object)), object->name);
    row->setEditable(true);
    itemModel->invisibleRootItem()->appendRow(row);
}

// ---- keeper of row widgets ------------------------------------------------------------

Tree_widget_keeper_wrapper::Tree_widget_keeper_wrapper(QWidget *held, QWidget *parent)
    : QWidget(parent), heldWidget(held)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the widget to the layout makes this wrapper its parent, taking it from any earlier
    // wrapper.
    layout->addWidget(held);
}

Tree_widget_keeper_wrapper::~Tree_widget_keeper_wrapper()
{
    // QWidget's destructor deletes its children, so the widget must be released before that. If
    // another wrapper has adopted it meanwhile, its parent differs and it is left alone.
    if (heldWidget && heldWidget->parentWidget() == this) {
        heldWidget->hide();
        heldWidget->setParent(nullptr);
    }
}

Fixed_tree_widget::Fixed_tree_widget(QWidget *parent) : QTreeWidget(parent)
{
    connect(model(), &QAbstractItemModel::rowsInserted, this, &Fixed_tree_widget::rows_inserted);
}

Fixed_tree_widget::~Fixed_tree_widget()
{
    // The listed widgets have no parent once their wrappers are gone.
    QSet<QWidget *> widgets;
    // One widget can be listed under several indexes, because every insertion appends it again.
    // The set makes sure it is deleted once.
    for (const QPointer<QWidget> &widget : qAsConst(rowWidgets)) {
        if (widget)
            widgets.insert(widget);
    }
    qDeleteAll(widgets);
}

// Moving a row by drag and drop inserts a new row with the same data, but index widgets do not
// come along. The stored index survives in the data, and this slot uses it to put the widget into
// the new cell.
void Fixed_tree_widget::rows_inserted(const QModelIndex &parent, int start, int end)
{
    for (int column = 0; column < columnCount(); ++column) {
        for (int row = start; row <= end; ++row) {
            const QModelIndex cell = model()->index(row, column, parent);
            const QVariant data = cell.data(Qt::UserRole);
            const int listed = data.toInt();
            // The type is checked because an empty value also converts to 0, which would wrongly
            // claim the first listed widget.
            if (data.userType() != QMetaType::Int || listed < 0 || listed >= rowWidgets.size() || !rowWidgets.at(listed))
                continue;
            QWidget *widget = rowWidgets.at(listed);
            setIndexWidget(cell, new Tree_widget_keeper_wrapper(widget));
            // The size is read before the append, so it is the index the widget is about to get.
            // With 3 entries, a cell that arrived with 1 now holds 3, and entries 1 and 3 name the
            // same widget.
            model()->setData(cell, rowWidgets.size(), Qt::UserRole);
            rowWidgets.append(widget);
            // A change of parent hides a widget, so it has to be shown again.
            widget->show();
        }
    }
}
