/*
 * Paints the layers tree and keeps its rows and the scene in step. The delegate finds each row's
 * object through the tree and reads name, visibility, lock and progress from it at paint time, so
 * a change to the object needs just a repaint. Selection travels both ways: a row selection is
 * pushed to the scene, and a rebuilt scene selection is mirrored into the rows, with syncFromScene
 * and a temporary disconnect stopping each direction from echoing the other. Clicks on the icons
 * are caught before selection and dragging. Drops are turned into a new top-level order, from
 * which the z values are then renumbered.
 */
#include "leftpanel/graphicstreewidget.h"

#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QIcon>
#include <QItemSelection>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOption>
#include <functional>
#include <optional>
#include <utility>

// ---- delegate -------------------------------------------------------------------------

namespace {

// The picture of a row: plain, selected or under the mouse.
enum class RowState { Plain, Selected, Hovered };

// Returns a reference to the object's own pixmap, so the object has to outlive its use; paint
// draws it at once and keeps nothing.
const QPixmap &rowThumbnail(const MV_PlotObject *object, RowState state)
{
    switch (state) {
    case RowState::Selected:
        return object->selectedThumbnail();
    case RowState::Hovered:
        return object->hoverThumbnail();
    default:
        return object->thumbnail();
    }
}

} // namespace

TreeItemDelegate::TreeItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // A usable dark look, icons included, so that rows can be painted before applyTheme is called.
    selectedBrush = QBrush(QColor(116, 116, 116));
    hoverBrush = QBrush(Qt::white);
    progressBrush = QBrush(QColor(110, 110, 110));
    textColor = QColor(Qt::white);
    setIcons(QStringLiteral(":graphicsWidgets_dark/"));
}

QPixmap TreeItemDelegate::rowIcon(const QString &resource)
{
    return QIcon(resource).pixmap(QSize(36, 28), QIcon::Normal, QIcon::Off);
}

void TreeItemDelegate::setIcons(const QString &folder)
{
    eyeShownPixmap = rowIcon(folder + QLatin1String("eyeShownIcon.png"));
    eyeHiddenPixmap = rowIcon(folder + QLatin1String("eyeHiddenIcon.png"));
    lockClosedPixmap = rowIcon(folder + QLatin1String("lockClosedIcon.png"));
    lockOpenedPixmap = rowIcon(folder + QLatin1String("lockOpenedIcon.png"));
}

void TreeItemDelegate::applyTheme(const QString &theme)
{
    if (theme == QLatin1String("White")) {
        selectedBrush = QBrush(QColor(QStringLiteral("#99D8FF")));
        hoverBrush = QBrush(QColor(65, 235, 219, 100));
        // In viewport coordinates: every row shows the same stretch of the gradient.
        QLinearGradient progress(0, 0, 300, 0);
        // Progress is painted last, over picture and name, so the alpha of 140 lets them show
        // through. Past x = 300 the gradient goes on in its end colour.
        progress.setColorAt(0, QColor(42, 245, 152, 140));
        progress.setColorAt(1, QColor(0, 158, 252, 140));
        progressBrush = QBrush(progress);
        textColor = QColor(Qt::black);
        setIcons(QStringLiteral(":graphicsWidgets_light/"));
    } else if (theme == QLatin1String("Black")) {
        selectedBrush = QBrush(QColor(116, 116, 116));
        hoverBrush = QBrush(QColor(169, 169, 169, 100));
        progressBrush = QBrush(QColor(110, 110, 110));
        textColor = QColor(Qt::white);
        setIcons(QStringLiteral(":graphicsWidgets_dark/"));
    }
}

MV_PlotObject *TreeItemDelegate::objectAt(const QModelIndex &index) const
{
    auto *tree = qobject_cast<GraphicsTreeWidget *>(parent());
    // rowItem casts without a check, so an index of another model must stop here. An invalid index
    // has a null model and stops here too.
    if (!tree || index.model() != tree->model())
        return nullptr;
    MV_TreeItem *row = tree->rowItem(index);
    return row ? row->plotObject : nullptr;
}

void TreeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    MV_PlotObject *object = objectAt(index);
    // A row without an object, or a row of some other view, gets the stock painting from its model
    // data.
    if (!object) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const int L = r.left(), T = r.top(), H = r.height();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    // Selected wins over hovered when both hold. The picture is centred by its height and shifted
    // a little per state: in a 44 px row, a picture 40 px high starts at T + 2 when selected or
    // hovered and at T + 4 when plain.
    if (selected) {
        painter->fillRect(r, selectedBrush);
        const QPixmap &picture = rowThumbnail(object, RowState::Selected);
        painter->drawPixmap(L + 1, T + H / 2 - picture.height() / 2, picture);
    } else if (hovered) {
        painter->fillRect(r, hoverBrush);
        const QPixmap &picture = rowThumbnail(object, RowState::Hovered);
        painter->drawPixmap(L, T + H / 2 - picture.height() / 2, picture);
    } else {
        const QPixmap &picture = rowThumbnail(object, RowState::Plain);
        painter->drawPixmap(L + 2, T + H / 2 - picture.height() / 2 + 2, picture);
    }

    // A plain row shows only what is unusual: a hidden or a locked object.
    const bool shown = object->isVisible();
    // There is no separate lock state: locked means that the object lacks the selectable flag,
    // which toggleLock flips.
    const bool locked = !(object->flags() & QGraphicsItem::ItemIsSelectable);
    const int iconTop = T + IconY;
    bool iconDrawn = false;
    // Both icons appear here whatever the state, since they are the buttons that mousePressEvent
    // reacts to.
    if (selected || hovered) {
        painter->drawPixmap(L + EyeX, iconTop, shown ? eyeShownPixmap : eyeHiddenPixmap);
        painter->drawPixmap(L + LockX, iconTop, locked ? lockClosedPixmap : lockOpenedPixmap);
        iconDrawn = true;
    } else {
        if (!shown) {
            painter->drawPixmap(L + EyeX, iconTop, eyeHiddenPixmap);
            iconDrawn = true;
        }
        if (locked) {
            painter->drawPixmap(L + LockX, iconTop, lockClosedPixmap);
            iconDrawn = true;
        }
    }

    painter->setFont(option.font);
    painter->setPen(textColor);
    // With an icon drawn the name ends at 165, clear of the eye at 200; otherwise it may run to
    // the row's right edge. Both corner points belong to the rectangle, so a name from 46 to 165
    // has 120 px.
    const int nameRight = iconDrawn ? L + NameRightWithIcons : r.right();
    painter->drawText(QRect(QPoint(L + NameX, T), QPoint(nameRight, r.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter, object->name);

    // The run progress covers the row from its left edge.
    if (object->progressValue() != 0) {
        // The value is a percentage of the row's width: 40 in a row 300 px wide fills 120 px.
        const int width = int(r.width() * object->progressValue() / 100.0);
        painter->fillRect(QRect(L, T, width, H), progressBrush);
    }
    painter->restore();
}

QSize TreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the view within limits: 120 becomes 200, 250 stays, 500 becomes 300. The
    // height is the same for every row, which the tree's uniform row heights depend on.
    return QSize(qBound(MinRowWidth, option.rect.width(), MaxRowWidth), RowHeight);
}

QWidget *TreeItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    // Created empty; the view has setEditorData fill it and setModelData read it back.
    return new QLineEdit(parent);
}

void TreeItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // Taken from the object and not from the model, as the name is painted from there too. Without
    // an object the editor stays empty.
    MV_PlotObject *object = objectAt(index);
    if (edit && object)
        edit->setText(object->name);
}

void TreeItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    // The row shows the object's own name, so nothing else needs to change.
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // Looked up again when the edit is committed, so a row that has no object by then writes
    // nothing. An unchanged name is skipped to avoid marking the document as changed.
    MV_PlotObject *object = objectAt(index);
    if (edit && object && object->name != edit->text()) {
        object->name = edit->text();
        // No undo step: the document is marked as changed instead.
        MV_QGraphicsScene::markChanged(object);
    }
}

void TreeItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    // The editor covers the whole row, thumbnail and icons included, less a 2 px rim: a 300 x 44
    // row gets a 296 x 40 editor.
    editor->setGeometry(option.rect.adjusted(2, 2, -2, -2));
}

// ---- drop indicator -------------------------------------------------------------------

void TreeWidgetProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                         QPainter *painter, const QWidget *widget) const
{
    if (element != PE_IndicatorItemViewItemDrop) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(236, 167, 65, 190), 3));
    painter->setBrush(QColor(250, 220, 160, 150));
    const QRect r = option->rect;
    // The view passes a rectangle of no height for a drop between rows and the full row rectangle
    // for a drop onto one; the height alone tells the two apart.
    if (r.height() == 0) {
        // Between two rows: a circle at the line's left end.
        const int y = r.top();
        // Corner points are inclusive, so -6 to +5 makes a circle 12 px across. The line starts
        // inside it, at +3, leaving no gap.
        painter->drawEllipse(QRect(QPoint(r.left() - 6, y - 6), QPoint(r.left() + 5, y + 5)));
        painter->drawLine(QPoint(r.left() + 3, y), QPoint(r.right(), y));
    } else {
        painter->drawRoundedRect(r, 10, 10, Qt::AbsoluteSize);
    }
    painter->restore();
}

// ---- tree -----------------------------------------------------------------------------

namespace {

const char *const kTreeStyleSheet =
    "QScrollBar{background:transparent;border:none;}"
    "QScrollBar:vertical{width:10px;margin:0px;}"
    "QScrollBar::handle{background:#585858;}"
    "QScrollBar::handle:hover{background:#EBE4C0;border:1px solid transparent;}"
    "QScrollBar::handle:vertical{min-height:15px;border-radius:5px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{background:transparent;border:none;}"
    "QScrollBar::up-arrow,QScrollBar::down-arrow,QScrollBar::left-arrow,QScrollBar::right-arrow"
    "{background:transparent;}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"
    "QTreeWidget{background:transparent; border:none;}"
    // The rows paint their own selection; the branch area beside them stays clear.
    "QTreeWidget{show-decoration-selected:0;}";

} // namespace

GraphicsTreeWidget::GraphicsTreeWidget(MV_QGraphicsScene *scene, QWidget *parent)
    : LayersTree(parent)
{
    this->scene = scene;
    syncFromScene = true;
    // The tree must be the delegate's parent: objectAt finds the rows by casting parent() to this
    // class.
    delegate = new TreeItemDelegate(this);
    setColumnCount(1);
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDropIndicatorShown(true);
    // A widget does not own its style.
    auto *dropStyle = new TreeWidgetProxyStyle;
    dropStyle->setParent(this);
    setStyle(dropStyle);
    // Lets the view measure one row and use its height for all, which holds as long as sizeHint
    // returns a fixed height.
    setUniformRowHeights(true);
    setItemDelegate(delegate);
    // The row under the pointer is painted as hovered.
    viewport()->setAttribute(Qt::WA_Hover, true);
    // updateSelectionFromScene takes this connection away and restores it with the same strings;
    // the two places must stay alike.
    connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    if (scene)
        connect(scene, &MV_QGraphicsScene::selectionRebuilt, this, &GraphicsTreeWidget::mirrorSceneSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QLatin1String(kTreeStyleSheet));
}

MV_TreeItem *GraphicsTreeWidget::rowItem(const QModelIndex &index) const
{
    // Relies on every row of this tree being an MV_TreeItem. An invalid index gives null.
    return static_cast<MV_TreeItem *>(itemFromIndex(index));
}

// ---- selection ------------------------------------------------------------------------

void GraphicsTreeWidget::updateSelectionFromScene()
{
    // Without this, selecting the rows below would call updateSelectionToScene, which clears the
    // scene's selection and builds it anew. Every path from here has to reach the connect at the
    // end, or row clicks no longer select objects.
    disconnect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    // One selection of all rows at once: selecting row by row costs a search of the
    // rows for each one.
    int selectedRows = 0;
    QTreeWidgetItem *only = nullptr;
    const QItemSelection selection = rowsWhere(
        this,
        [](QTreeWidgetItem *row) {
            MV_PlotObject *object = static_cast<MV_TreeItem *>(row)->plotObject;
            return object && object->isSelected();
        },
        selectedRows, only,
        // The members of a group are never selected (the group takes their selection): an
        // imported group's rows of many thousands of drawings are not looked at one by one.
        [](QTreeWidgetItem *row) {
            MV_PlotObject *object = static_cast<MV_TreeItem *>(row)->plotObject;
            return !object || object->type() != ItemType::Group;
        });
    // Replaces the old row selection in one call; an empty selection thus deselects all rows.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Only a lone row is scrolled to; with several selected the view stays where it is.
    if (selectedRows == 1)
        scrollToItem(only, QAbstractItemView::EnsureVisible);
    connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(updateSelectionToScene()));
    viewport()->update();
}

void GraphicsTreeWidget::mirrorSceneSelection()
{
    // A one-shot flag, read and cleared in one step: when set, the rows already match the scene
    // and need just a repaint, and the next rebuild is mirrored as usual.
    if (std::exchange(rowsMirrored, false)) {
        viewport()->update();
        return;
    }
    // syncFromScene is false while updateSelectionToScene runs, so a rebuild that this tree caused
    // is not copied back into it. A tree that is not the scene's current layers tree stays as it
    // is.
    if (syncFromScene && scene && scene->layersTree.part() == this)
        updateSelectionFromScene();
}

void GraphicsTreeWidget::updateSelectionToScene()
{
    if (!scene)
        return;
    const QList<QTreeWidgetItem *> rows = selectedItems();
    {
        // Holds back the scene's own rebuilding while objects are deselected and selected one at a
        // time. With three rows selected there are four changes but one explicit
        // updateSelectedItems call.
        MV_QGraphicsScene::SelectionRebuildBlocker blocker(scene);
        syncFromScene = false;
        scene->clearSelection();
        for (QTreeWidgetItem *row : rows) {
            // Qt refuses to select a hidden or non-selectable item, so the row of a hidden or
            // locked object can be selected while its object is not.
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

// ---- eye and lock ---------------------------------------------------------------------

void GraphicsTreeWidget::mousePressEvent(QMouseEvent *event)
{
    auto *row = static_cast<MV_TreeItem *>(itemAt(event->pos()));
    if (row && row->plotObject) {
        // Measured from the row's own left edge, as in paint, because child rows are indented: a
        // click at x = 230 in a row starting at 20 gives 210, which is the eye.
        const int d = event->pos().x() - visualItemRect(row).left();
        if (d >= EyeZoneFirst && d <= EyeZoneLast) {
            // Returning before the base class sees the press keeps the row selection as it is and
            // starts no drag.
            toggleVisibility(row);
            event->accept();
            return;
        }
        if (d >= LockZoneFirst && d <= LockZoneLast) {
            toggleLock(row);
            event->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void GraphicsTreeWidget::toggleVisibility(MV_TreeItem *clicked)
{
    // The clicked object alone decides the direction, so a mixed selection ends up uniform: if it
    // is visible, all the rows' objects end up hidden, and those already hidden are skipped
    // without being marked as changed.
    const bool show = !clicked->plotObject->isVisible();
    const QList<QTreeWidgetItem *> rows =
        clicked->isSelected() ? selectedItems() : QList<QTreeWidgetItem *>{clicked};
    // Hiding selected objects deselects them: the scene rebuilds its selection once.
    bool selectionChanges = false;
    {
        // Optional because the tree may have no scene, and there is nothing to block then.
        std::optional<MV_QGraphicsScene::SelectionRebuildBlocker> blocker;
        if (scene)
            blocker.emplace(scene);
        for (QTreeWidgetItem *row : rows) {
            MV_PlotObject *object = static_cast<MV_TreeItem *>(row)->plotObject;
            if (!object)
                continue;
            if (object->isVisible() == show)
                continue;
            // Qt deselects an item when it is hidden, so comparing before and after shows whether
            // the selection has to be rebuilt.
            const bool wasSelected = object->isSelected();
            object->setVisible(show);
            // Neither the eye nor the lock is an undo step: the document is marked as changed.
            MV_QGraphicsScene::markChanged(object);
            selectionChanges = selectionChanges || wasSelected != object->isSelected();
        }
    }
    // Sent only once the blocker's scope has ended, so that the rebuild it asks for is not held
    // back.
    if (selectionChanges && scene)
        emit scene->selectionChanged();
    // A single row here is always the clicked one: either it was not selected, or it was the whole
    // selection.
    if (rows.size() == 1)
        clicked->updateRow();
    else
        viewport()->update();
}

void GraphicsTreeWidget::toggleLock(MV_TreeItem *clicked)
{
    MV_PlotObject *object = clicked->plotObject;
    // Unlike the eye, the lock acts on the clicked row alone, even within a larger selection. Qt
    // deselects a selected item when this flag is taken away.
    object->setFlag(QGraphicsItem::ItemIsSelectable, !(object->flags() & QGraphicsItem::ItemIsSelectable));
    MV_QGraphicsScene::markChanged(object);
    clicked->updateRow();
}

// ---- drawing order --------------------------------------------------------------------

void GraphicsTreeWidget::renumberZValues()
{
    // Higher rows in the list get lower values, so the last row is drawn on top. A row without an
    // object still uses up its number: with row 1 empty, rows 0 and 2 get 0 and 2.
    const int rows = topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        if (MV_PlotObject *object = static_cast<MV_TreeItem *>(topLevelItem(i))->plotObject)
            object->setItemZValue(i, 1.0);
    }
}

void GraphicsTreeWidget::moveTopLevelRows(const QList<QTreeWidgetItem *> &rows, int before)
{
    QTreeWidgetItem *root = invisibleRootItem();
    const int count = root->childCount();
    // Counted in the order before the move, with the moving rows included.
    before = qBound(0, before, count);
    QSet<QTreeWidgetItem *> moving;
    for (QTreeWidgetItem *row : rows) {
        if (!row->parent() && row->treeWidget() == this)
            moving.insert(row);
    }
    if (moving.isEmpty())
        return;
    // The order of `rows` does not matter, as the tree is walked from the top. With A B C D,
    // moving D and B in front of row 1 gives above = A, moved = B D, below = C, hence A B D C.
    QList<QTreeWidgetItem *> above, moved, below;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = root->child(i);
        if (moving.contains(row))
            moved.append(row);
        else
            (i < before ? above : below).append(row);
    }
    const QList<QTreeWidgetItem *> order = above + moved + below;
    // Rows dropped where they already are, such as B of A B C in front of row 1 or 2, must not
    // mark the document as changed.
    bool reordered = false;
    for (int i = 0; i < count && !reordered; ++i)
        reordered = root->child(i) != order.at(i);
    if (!reordered)
        return;
    // The rows have to be in place first, since renumberZValues reads the order back from the
    // tree.
    setTopLevelRows(order);
    renumberZValues();
    // The drawing order is saved, and a new one is no undo step.
    if (scene)
        scene->markChanged();
}

int GraphicsTreeWidget::topLevelDropRow(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return topLevelItemCount();
    // Rows take no drops onto themselves, so a group's rows close ranks.
    if (index.parent().isValid())
        return -1;
    // The upper half of a row means in front of it, the lower half behind it. For row 2 at y 88 to
    // 131 the centre is 109: a drop at 108 returns 2, one at 109 returns 3. Behind an expanded
    // group means after its child rows as well.
    const QRect rect = visualRect(index);
    return position.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void GraphicsTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    // Only top-level rows are dragged; the drop moves them, so nothing is removed when
    // the drag ends, whatever action it reports.
    QModelIndexList dragged;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        if (!index.parent().isValid() && (model()->flags(index) & Qt::ItemIsDragEnabled))
            dragged.append(index);
    }
    // A selection of nothing but child rows starts no drag.
    if (dragged.isEmpty())
        return;
    QMimeData *data = model()->mimeData(dragged);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // The picture shows just the first dragged row, however many move. The hot spot is the
    // pointer's place within that row, so the picture does not jump when the drag begins.
    const QRect first = visualRect(dragged.first());
    drag->setPixmap(viewport()->grab(first));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - first.topLeft());
    drag->exec(supportedActions, Qt::MoveAction);
}

void GraphicsTreeWidget::dropEvent(QDropEvent *event)
{
    // Rows from another tree or program are refused by the same -1 as a drop among a group's rows.
    const int before = event->source() == this ? topLevelDropRow(event->pos()) : -1;
    if (before < 0) {
        event->ignore();
    } else {
        // The rows come from the current selection, not from the dragged data; moveTopLevelRows
        // leaves out the child rows among them.
        moveTopLevelRows(selectedItems(), before);
        event->acceptProposedAction();
    }
    // The base class's drop handling is not called, so its closing steps are done here, for
    // refused drops too. Leaving the dragging state and repainting removes the drop indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
