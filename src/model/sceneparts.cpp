#include "model/sceneparts.h"

#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

QItemSelection LayersTree::rowsWhere(const QTreeWidget *tree,
                                     const std::function<bool(QTreeWidgetItem *)> &wanted, int &count,
                                     QTreeWidgetItem *&last, const std::function<bool(QTreeWidgetItem *)> &under)
{
    QItemSelection selection;
    const QAbstractItemModel *model = tree->model();
    std::function<void(QTreeWidgetItem *, const QModelIndex &)> walk =
        [&](QTreeWidgetItem *parent, const QModelIndex &parentIndex) {
            const int rows = parent->childCount();
            int first = -1;
            for (int i = 0; i <= rows; ++i) {
                QTreeWidgetItem *row = i < rows ? parent->child(i) : nullptr;
                const bool take = row && wanted(row);
                if (take) {
                    ++count;
                    last = row;
                    if (first < 0)
                        first = i;
                } else if (first >= 0) {
                    selection.select(model->index(first, 0, parentIndex), model->index(i - 1, 0, parentIndex));
                    first = -1;
                }
                if (row && row->childCount() > 0 && (!under || under(row)))
                    walk(row, model->index(i, 0, parentIndex));
            }
        };
    count = 0;
    last = nullptr;
    walk(tree->invisibleRootItem(), QModelIndex());
    return selection;
}

void LayersTree::setTopLevelRows(const QList<QTreeWidgetItem *> &rows)
{
    // The rows change places, not the selection: the scene hears nothing.
    const QSignalBlocker treeSignals(this);
    QSet<QTreeWidgetItem *> selected, expanded;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        selected.insert(itemFromIndex(index));
    std::function<void(const QModelIndex &)> collectExpanded = [&](const QModelIndex &parent) {
        const int count = model()->rowCount(parent);
        for (int i = 0; i < count; ++i) {
            const QModelIndex index = model()->index(i, 0, parent);
            if (!model()->hasChildren(index))
                continue;
            if (isExpanded(index))
                expanded.insert(itemFromIndex(index));
            collectExpanded(index);
        }
    };
    collectExpanded(QModelIndex());
    QTreeWidgetItem *current = currentItem();
    const int scrolled = verticalScrollBar()->value();

    QTreeWidgetItem *root = invisibleRootItem();
    root->takeChildren();
    root->addChildren(rows);

    int count = 0;
    QTreeWidgetItem *last = nullptr;
    const QItemSelection selection =
        rowsWhere(this, [&selected](QTreeWidgetItem *row) { return selected.contains(row); }, count, last);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (QTreeWidgetItem *row : qAsConst(expanded)) {
        if (row->treeWidget() == this)
            row->setExpanded(true);
    }
    if (current && current->treeWidget() == this)
        selectionModel()->setCurrentIndex(indexFromItem(current), QItemSelectionModel::NoUpdate);
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scrolled);
}

bool LayersTree::deselectRows(const QDeadlineTimer &deadline)
{
    // Each batch costs in proportion to its rows (QTreeWidget lists the rows that left
    // the selection); the ranges of rows left selected stay few.
    constexpr int RowsPerBatch = 8192;
    const QSignalBlocker quiet(this);
    QItemSelectionModel *rows = selectionModel();
    for (;;) {
        // The selected ranges that are valid: rows gone meanwhile leave none behind.
        const QItemSelection selected = rows->selection();
        if (selected.isEmpty())
            return true;
        const QItemSelectionRange &range = selected.first();
        const int bottom = qMin(range.bottom(), range.top() + RowsPerBatch - 1);
        const QModelIndex parent = range.parent();
        rows->select(QItemSelection(model()->index(range.top(), 0, parent), model()->index(bottom, 0, parent)),
                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        if (deadline.hasExpired())
            return rows->selection().isEmpty();
    }
}

QHash<QTreeWidgetItem *, int> LayersTree::takeTopLevelRows(const QSet<QTreeWidgetItem *> &rows)
{
    QHash<QTreeWidgetItem *, int> places;
    QTreeWidgetItem *root = invisibleRootItem();
    // A few rows are taken one by one; many at once in one pass, since finding a
    // row means searching the rows before it.
    if (rows.size() <= 16) {
        // From the last place up, so that each place is counted with the rows before it.
        QVector<QPair<int, QTreeWidgetItem *>> found;
        for (QTreeWidgetItem *row : rows) {
            const int index = root->indexOfChild(row);
            if (index >= 0)
                found.append({index, row});
        }
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &place : qAsConst(found)) {
            root->takeChild(place.first);
            places.insert(place.second, place.first);
        }
        return places;
    }
    const int count = root->childCount();
    // The last rows (those of an add being undone): a few each leave from the end, where
    // finding it costs nothing and taking it moves no other row, instead of all the rows being
    // laid anew. When they are as many as half the rows before them or more, they leave in one
    // removal, the rows before them laid in again: one by one, the tree's model and selection
    // hear of each, at about three times the cost of laying a row in again.
    const int first = count - rows.size();
    bool tail = first >= 0;
    for (int i = first; tail && i < count; ++i)
        tail = rows.contains(root->child(i));
    if (tail && first == 0) {
        // Every row goes: in one removal, which the tree's model and selection hear of once,
        // not once per row.
        const QList<QTreeWidgetItem *> taken = root->takeChildren();
        places.reserve(taken.size());
        for (int i = 0; i < taken.size(); ++i)
            places.insert(taken.at(i), i);
        return places;
    }
    if (tail && rows.size() * 2 < first) {
        for (int i = count - 1; i >= first; --i)
            places.insert(root->takeChild(i), i);
        return places;
    }
    QList<QTreeWidgetItem *> kept;
    kept.reserve(count);
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = root->child(i);
        if (rows.contains(row))
            places.insert(row, i);
        else
            kept.append(row);
    }
    setTopLevelRows(kept);
    return places;
}

QVector<QPair<int, QTreeWidgetItem *>> LayersTree::insertTopLevelRows(QVector<QPair<int, QTreeWidgetItem *>> rows)
{
    // In the order of their places: each then counts the rows put in before it.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QTreeWidgetItem *root = invisibleRootItem();
    if (rows.size() <= 16) {
        for (auto &place : rows) {
            place.first = qBound(0, place.first, root->childCount());
            root->insertChild(place.first, place.second);
        }
        return rows;
    }
    const int count = root->childCount();
    QList<QTreeWidgetItem *> merged;
    merged.reserve(count + rows.size());
    int next = 0;
    auto insertDue = [&](bool all) {
        for (; next < rows.size() && (all || rows.at(next).first <= merged.size()); ++next) {
            rows[next].first = merged.size();
            merged.append(rows.at(next).second);
        }
    };
    for (int i = 0; i < count; ++i) {
        insertDue(false);
        merged.append(root->child(i));
    }
    insertDue(true);
    setTopLevelRows(merged);
    return rows;
}
