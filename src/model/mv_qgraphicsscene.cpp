#include "model/mv_qgraphicsscene.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"

#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "model/scenepicture.h"
#include "platform/qtprivate.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPen>
#include <QSet>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <utility>
#include <vector>

// Qt's own state of the scene, for the repaint notes (RepaintNoteSkipper).

namespace {

// GUI-thread work per part of a deselection in parts.
constexpr int DeselectingMilliseconds = 15;

QList<QGraphicsItem *> graphicsItemsOf(const QList<MV_PlotObject *> &objects)
{
    QList<QGraphicsItem *> items;
    items.reserve(objects.size());
    for (MV_PlotObject *object : objects)
        items.append(object);
    return items;
}

MV_PlotObject *plotObjectOf(QGraphicsItem *item)
{
    return item ? qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) : nullptr;
}

} // namespace

// Qt notes nothing about an item that changes while the whole scene is to be repainted; its
// pass then has nothing to find either.
MV_QGraphicsScene::RepaintNoteSkipper::RepaintNoteSkipper(QGraphicsScene *scene)
    : m_scene(scene), m_wasSkipping(platform::sceneRepaintDue(scene))
{
    platform::setSceneRepaintDue(m_scene, true);
}

MV_QGraphicsScene::RepaintNoteSkipper::~RepaintNoteSkipper()
{
    if (m_scene)
        platform::setSceneRepaintDue(m_scene, m_wasSkipping);
}

MV_QGraphicsScene::SelectionRebuildBlocker::SelectionRebuildBlocker(MV_QGraphicsScene *scene)
    : m_scene(scene)
{
    if (m_scene->m_rebuildBlockers++ == 0)
        QObject::disconnect(m_scene, &QGraphicsScene::selectionChanged, m_scene,
                            &MV_QGraphicsScene::updateSelectedItems);
}

MV_QGraphicsScene::SelectionRebuildBlocker::~SelectionRebuildBlocker()
{
    if (--m_scene->m_rebuildBlockers == 0)
        QObject::connect(m_scene, &QGraphicsScene::selectionChanged, m_scene,
                         &MV_QGraphicsScene::updateSelectedItems, Qt::UniqueConnection);
}

MV_QGraphicsScene::MV_QGraphicsScene(const QRectF &sceneRect, QObject *parent)
    : QGraphicsScene(sceneRect, parent)
{
    // Qt's index finds items (for a paint, a click, an item that moves or leaves the scene) by
    // the cells of the scene rectangle they lie in. Left to itself it picks the number of cells
    // from the number of items, as if they were spread over the whole rectangle, which is far
    // larger than the bed they lie on: each cell then holds thousands of objects, each object
    // that moves or leaves goes through the list of its cell, and the whole index is made anew
    // each time the number of items passes a power of two. Cells of a few centimetres, fixed.
    setBspTreeDepth(IndexDepth);
    undoStack = new DocumentHistory(this);
    bedFillColor = QColor(12, 12, 13);
    bedBorderColor = QColor(150, 130, 110);

    bedRectItem = new QGraphicsRectItem(0, 0, 610, 458);
    bedRectItem->setFlags(QGraphicsItem::GraphicsItemFlags());
    bedRectItem->setZValue(-100);
    m_drawingsPicture = new ScenePicture;
    addItem(m_drawingsPicture);
    applyBedStyle();
    addItem(bedRectItem);

    connect(this, &QGraphicsScene::selectionChanged, this, &MV_QGraphicsScene::updateSelectedItems,
            Qt::UniqueConnection);
}

void MV_QGraphicsScene::markChanged()
{
    if (undoStack)
        undoStack->markChanged();
}

void MV_QGraphicsScene::markChanged(const QGraphicsItem *item)
{
    if (auto *scene = item ? qobject_cast<MV_QGraphicsScene *>(item->scene()) : nullptr)
        scene->markChanged();
}

void MV_QGraphicsScene::dropDrawingsPicture()
{
    delete m_drawingsPicture;
    m_drawingsPicture = nullptr;
}

void MV_QGraphicsScene::drawTopLevelItems(QPainter *painter, const QList<QGraphicsItem *> &items)
{
    if (items.isEmpty())
        return;
    std::vector<QGraphicsItem *> drawn(items.cbegin(), items.cend());
    // Qt finds the styles itself; without a widget it clips nothing away.
    const std::vector<QStyleOptionGraphicsItem> unused(drawn.size());
    drawItems(painter, int(drawn.size()), drawn.data(), unused.data(), nullptr);
}

MV_QGraphicsScene::~MV_QGraphicsScene()
{
    // The objects go first, while this scene is still whole; the undo stack then
    // frees the objects that only its commands still hold.
    QObject::disconnect(this, &QGraphicsScene::selectionChanged, this,
                        &MV_QGraphicsScene::updateSelectedItems);
    if (LayersTree *tree = layersTree.part())
        tree->scene = nullptr;
    dropDrawingsPicture();
    clear();
    bedRectItem = nullptr;
    // Null first: what the discarded steps free, they free now.
    delete std::exchange(undoStack, nullptr);
    freeSome(QDeadlineTimer(QDeadlineTimer::Forever));
}

void MV_QGraphicsScene::setSelectionFrame(SelectionFrame *frame)
{
    selectionBox = frame;
    if (!frame)
        return;
    addItem(frame);
    connect(frame, QOverload<bool>::of(&SelectionFrame::selectionBoxTransformed), this,
            &MV_QGraphicsScene::onSelectionBoxTransformed);
}

void MV_QGraphicsScene::setSketchTool(SketchTool *tool)
{
    sketcher = tool;
    if (tool)
        tool->setParent(this);
}

QRectF MV_QGraphicsScene::machineWorkArea(int model)
{
    switch (model) {
    case 0:
        return QRectF(0, 0, 210, 297);
    case 1:
        return QRectF(0, 0, 610, 458);
    case 2:
        return QRectF(0, 0, 1300, 920);
    default:
        return QRectF();
    }
}

void MV_QGraphicsScene::setMachineModel(int model)
{
    const QRectF area = machineWorkArea(model);
    if (area.isNull())
        return;
    bedRect = area;
    bedRectItem->setRect(bedRect);
    bedRectItem->update();
}

void MV_QGraphicsScene::setTheme(const QString &theme)
{
    if (theme == QLatin1String("White")) {
        bedFillColor = QColor(QStringLiteral("#FAFEFF"));
        bedBorderColor = QColor(QStringLiteral("#CFD7D9"));
    } else if (theme == QLatin1String("Black")) {
        bedFillColor = QColor(30, 30, 30);
        bedBorderColor = QColor(150, 130, 110, 100);
    }
    applyBedStyle();
    bedRectItem->update();
}

void MV_QGraphicsScene::applyBedStyle()
{
    QPen pen(bedBorderColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    bedRectItem->setPen(pen);
    bedRectItem->setBrush(QBrush(bedFillColor));
}

// ---- selection ----------------------------------------------------------------

namespace {

SelectionTally tallyOf(const QList<QGraphicsItem *> &items)
{
    SelectionTally tally;
    for (QGraphicsItem *item : items)
        tally.add(item);
    return tally;
}

} // namespace

void MV_QGraphicsScene::updateSelectedItems()
{
    qDebug() << "MV_QGraphicsScene::updateSelectedItems";
    const QList<QGraphicsItem *> selected = selectedItems();
    commitSelection(selected, tallyOf(selected), selected);
}

void MV_QGraphicsScene::commitSelection(const QList<QGraphicsItem *> &selected, const SelectionTally &tally,
                                        const QList<QGraphicsItem *> &unbased)
{
    selectionList = selected;
    if (selectionList.isEmpty()) {
        selectionOrder.clear();
        emit frameHideRequested();
        emit selectionRebuilt();
        selectionProperties = SelectionProperties();
        emit selectionPropertiesChanged();
        return;
    }
    MV_PlotObject *single = selectionList.size() == 1 ? plotObjectOf(selectionList.first()) : nullptr;
    if (single && QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)) {
        const QTransform t = single->sceneTransform();
        emit frameFitRequested(QPolygonF(single->boundingRect()));
        if (SelectionFrame *frame = selectionBox.part()) {
            frame->setTransform(t);
            frame->startTransform = frame->sceneTransform();
        }
        single->setBaseTransform(QTransform());
    } else {
        emit frameFitRequested(QPolygonF(tally.bounds));
        for (QGraphicsItem *item : unbased) {
            if (MV_PlotObject *object = plotObjectOf(item))
                object->setBaseTransform(object->sceneTransform());
        }
    }
    emit selectionRebuilt();
    selectionProperties = tally.summary();
    emit selectionPropertiesChanged();
}

void MV_QGraphicsScene::updateSelectionProperties()
{
    selectionProperties = tallyOf(selectionList).summary();
    emit selectionPropertiesChanged();
}

void MV_QGraphicsScene::setItemsSelected(const QList<QGraphicsItem *> &items, bool selected)
{
    {
        SelectionRebuildBlocker blocker(this);
        for (QGraphicsItem *item : items)
            item->setSelected(selected);
    }
    updateSelectedItems();
}

MV_QGraphicsScene::BulkSelection::BulkSelection(MV_QGraphicsScene *scene) : m_scene(scene)
{
    // A rebuild by anyone else takes in what was selected so far.
    m_rebuilt = QObject::connect(scene, &MV_QGraphicsScene::selectionRebuilt, [this] {
        m_selected.clear();
        m_tally = SelectionTally();
        // The tree mirrored that rebuild in full.
        m_rowsComplete = true;
    });
}

MV_QGraphicsScene::BulkSelection::~BulkSelection()
{
    QObject::disconnect(m_rebuilt);
}

void MV_QGraphicsScene::BulkSelection::select(const QList<MV_PlotObject *> &objects, Taken taken)
{
    if (!m_scene)
        return;
    QList<MV_PlotObject *> selected;
    {
        SelectionRebuildBlocker blocker(m_scene);
        for (MV_PlotObject *object : objects) {
            if (object->scene() != m_scene)
                continue;
            if (object->isSelected()) {
                if (taken == NotYetSelected)
                    continue;
            } else {
                object->setSelected(true);
                if (!object->isSelected())
                    continue;
            }
            selected.append(object);
            m_tally.add(object);
            object->setBaseTransform(object->sceneTransform());
        }
    }
    for (MV_PlotObject *object : qAsConst(selected))
        m_selected.append(object);
    selectRows(selected);
}

void MV_QGraphicsScene::BulkSelection::selectRows(const QList<MV_PlotObject *> &objects)
{
    LayersTree *tree = m_scene->layersTree.part();
    if (!tree || !tree->selectionModel() || objects.isEmpty())
        return;
    const int rowCount = tree->topLevelItemCount();
    QItemSelection rows;
    int first = -1;
    int last = -1;
    auto flush = [&] {
        if (first >= 0)
            rows.select(tree->model()->index(first, 0), tree->model()->index(last, 0));
        first = last = -1;
    };
    for (MV_PlotObject *object : objects) {
        QTreeWidgetItem *row = object->treeItem;
        if (!row)
            continue;
        if (row->treeWidget() != tree || row->parent()) {
            m_rowsComplete = false;
            continue;
        }
        int at = m_rowHint >= 0 && m_rowHint < rowCount && tree->topLevelItem(m_rowHint) == row ? m_rowHint : -1;
        // A few searches for rows that are not where expected; beyond them the rebuild's
        // mirror of the whole selection takes care of the rest.
        if (at < 0 && m_rowSearches < 8) {
            ++m_rowSearches;
            at = tree->indexOfTopLevelItem(row);
        }
        if (at < 0) {
            m_rowsComplete = false;
            continue;
        }
        m_rowHint = at + 1;
        if (first >= 0 && at == last + 1) {
            last = at;
            continue;
        }
        flush();
        first = last = at;
    }
    flush();
    // The tree's selection follows the scene here, not the other way round.
    const QSignalBlocker quiet(tree);
    tree->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MV_QGraphicsScene::BulkSelection::commit()
{
    if (!m_scene)
        return;
    // The list as last rebuilt holds none of the items selected here, which were not selected
    // then; only an item that left the selection since is dropped.
    QList<QGraphicsItem *> earlier;
    for (QGraphicsItem *item : qAsConst(m_scene->selectionList)) {
        if (item->isSelected())
            earlier.append(item);
    }
    SelectionTally tally = tallyOf(earlier);
    tally.add(m_tally);
    const QList<QGraphicsItem *> selected = earlier + m_selected;
    m_selected.clear();
    m_tally = SelectionTally();
    // The rows of the earlier selection were mirrored by its rebuild, and those of the rest here:
    // the tree need not look at every row again.
    LayersTree *tree = m_scene->layersTree.part();
    if (tree)
        tree->rowsMirrored = m_rowsComplete && earlier.size() == m_scene->selectionList.size();
    m_scene->commitSelection(selected, tally, earlier);
    if (tree)
        tree->rowsMirrored = false;
}

void MV_QGraphicsScene::refreshSelection()
{
    const QList<QGraphicsItem *> items = selectedItems();
    if (items.isEmpty())
        return;
    {
        SelectionRebuildBlocker blocker(this);
        clearSelection();
    }
    // The selection passed through empty.
    selectionOrder.clear();
    setItemsSelected(items, true);
}

void MV_QGraphicsScene::selectItems(const QList<MV_PlotObject *> &objects)
{
    setItemsSelected(graphicsItemsOf(objects), true);
}

void MV_QGraphicsScene::deselectItems(const QList<MV_PlotObject *> &objects)
{
    setItemsSelected(graphicsItemsOf(objects), false);
}

void MV_QGraphicsScene::selectAllItems()
{
    QPainterPath area;
    area.addRect(itemsBoundingRect());
    setSelectionArea(area, Qt::IntersectsItemShape);
}

void MV_QGraphicsScene::clearSelectedItems()
{
    clearSelection();
}

namespace {
int deselectedInParts = 32768;
} // namespace

int MV_QGraphicsScene::deselectedInPartsFrom()
{
    return deselectedInParts;
}

void MV_QGraphicsScene::setDeselectedInPartsFrom(int objects)
{
    deselectedInParts = objects;
}

void MV_QGraphicsScene::clearSelectionInParts()
{
    dropDeselecting();
    if (selectionList.size() < deselectedInParts) {
        clearSelectedItems();
        return;
    }
    m_deselecting = selectionList;
    m_deselected = 0;
    m_deselectingInParts = true;
    if (!m_deselectTurn) {
        // A timer's turns: the window's own timers and repaints run between the parts.
        m_deselectTurn = new QTimer(this);
        m_deselectTurn->setSingleShot(true);
        m_deselectTurn->setInterval(0);
        connect(m_deselectTurn, &QTimer::timeout, this, [this] {
            if (!deselectPart(QDeadlineTimer(DeselectingMilliseconds)))
                m_deselectTurn->start();
        });
    }
    m_deselectTurn->start();
}

void MV_QGraphicsScene::finishDeselecting()
{
    if (!m_deselectingInParts)
        return;
    m_deselectTurn->stop();
    deselectPart(QDeadlineTimer(QDeadlineTimer::Forever));
}

void MV_QGraphicsScene::dropDeselecting()
{
    if (m_deselectTurn)
        m_deselectTurn->stop();
    m_deselecting.clear();
    m_deselected = 0;
    m_deselectingInParts = false;
}

bool MV_QGraphicsScene::deselectPart(const QDeadlineTimer &deadline)
{
    if (m_deselected < m_deselecting.size()) {
        // No view shows the scene, or one shows it anew: one repaint of everything spares
        // Qt marking each object for a repaint of its own.
        update();
        SelectionRebuildBlocker blocker(this);
        constexpr int Batch = 256;
        while (m_deselected < m_deselecting.size()) {
            const int end = qMin(m_deselecting.size(), m_deselected + Batch);
            for (; m_deselected < end; ++m_deselected)
                m_deselecting.at(m_deselected)->setSelected(false);
            if (deadline.hasExpired())
                return false;
        }
    }
    if (LayersTree *tree = layersTree.part()) {
        if (!tree->deselectRows(deadline))
            return false;
    }
    dropDeselecting();
    // Rebuilt from what is selected now: whatever was selected meanwhile stays.
    updateSelectedItems();
    return true;
}

QList<QPointF> MV_QGraphicsScene::distributionShifts(const QList<QRectF> &rects)
{
    QList<QPointF> shifts;
    for (int i = 0; i < rects.size(); ++i)
        shifts.append(QPointF());
    if (rects.size() < 3)
        return shifts;
    QRectF bounds = rects.first();
    for (const QRectF &rect : rects)
        bounds = bounds.united(rect);
    const bool across = bounds.width() >= bounds.height();
    auto start = [across](const QRectF &r) { return across ? r.left() : r.top(); };
    auto length = [across](const QRectF &r) { return across ? r.width() : r.height(); };

    QList<int> order;
    for (int i = 0; i < rects.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return start(rects.at(a)) < start(rects.at(b)); });
    const QRectF &first = rects.at(order.first());
    const QRectF &last = rects.at(order.last());
    double occupied = 0;
    for (int i : qAsConst(order))
        occupied += length(rects.at(i));
    const double gap = (start(last) + length(last) - start(first) - occupied) / (order.size() - 1);
    double position = start(first);
    for (int i : qAsConst(order)) {
        const double move = position - start(rects.at(i));
        shifts[i] = across ? QPointF(move, 0) : QPointF(0, move);
        position += length(rects.at(i)) + gap;
    }
    shifts[order.last()] = QPointF();
    return shifts;
}

QTransform MV_QGraphicsScene::frameStartTransform() const
{
    const SelectionFrame *frame = selectionBox.part();
    return frame ? frame->startTransform : QTransform();
}

// ---- helpers of the undo commands -------------------------------------------------

qreal MV_QGraphicsScene::nextTopLevelZ() const
{
    const LayersTree *tree = layersTree.part();
    return tree ? tree->topLevelItemCount() : m_topLevelObjects;
}

void MV_QGraphicsScene::insertPlotObject(MV_PlotObject *object)
{
    appendPlotObjects({object});
}

void MV_QGraphicsScene::appendPlotObjects(const QList<MV_PlotObject *> &objects)
{
    LayersTree *tree = layersTree.part();
    // Rows that go to the end of the tree go in one insertion: the tree lays its rows out once,
    // not once per row.
    QList<QTreeWidgetItem *> rows;
    int firstRow = 0;
    auto insertRows = [&] {
        if (!rows.isEmpty())
            tree->addTopLevelItems(rows);
        rows.clear();
    };
    for (MV_PlotObject *object : objects) {
        if (object->scene() != this)
            addItem(object);
        qreal z = m_topLevelObjects;
        MV_TreeItem *row = object->treeItem;
        if (tree && row && !row->parent()) {
            if (!row->treeWidget()) {
                if (rows.isEmpty())
                    firstRow = tree->topLevelItemCount();
                z = firstRow + rows.size();
                rows.append(row);
            } else if (row->treeWidget() == tree) {
                insertRows();
                z = tree->indexOfTopLevelItem(row);
            }
        }
        ++m_topLevelObjects;
        object->setItemZValue(z, 1);
    }
    insertRows();
}

void MV_QGraphicsScene::removePlotObjects(const QList<MV_PlotObject *> &objects, QVector<StackingPlace> *places)
{
    // A deselection in parts would reach objects gone by then: it ends first.
    finishDeselecting();
    if (places) {
        places->clear();
        places->reserve(objects.size());
        for (MV_PlotObject *object : objects)
            places->append({object->scene() == this && !object->parentItem(), -1, object->zValue()});
    }
    // Removing selected objects changes the selection once for the whole list.
    bool selectionChanges = false;
    {
        SelectionRebuildBlocker blocker(this);
        if (LayersTree *tree = layersTree.part()) {
            // The scene rebuilds its selection itself; the tree must not push its
            // own back while rows leave it.
            const QSignalBlocker treeSignals(tree);
            const bool updates = tree->updatesEnabled();
            tree->setUpdatesEnabled(false);
            QSet<QTreeWidgetItem *> topLevelRows;
            for (MV_PlotObject *object : objects) {
                MV_TreeItem *row = object->treeItem;
                if (!row || row->treeWidget() != tree)
                    continue;
                if (QTreeWidgetItem *parentRow = row->parent())
                    parentRow->removeChild(row);
                else
                    topLevelRows.insert(row);
            }
            const QHash<QTreeWidgetItem *, int> rows = tree->takeTopLevelRows(topLevelRows);
            if (places) {
                for (int i = 0; i < objects.size(); ++i)
                    (*places)[i].row = rows.value(objects.at(i)->treeItem, -1);
            }
            tree->setUpdatesEnabled(updates);
        }
        QList<MV_PlotObject *> leaving;
        leaving.reserve(objects.size());
        bool topLevelOnly = true;
        for (MV_PlotObject *object : objects) {
            if (object->scene() != this)
                continue;
            if (object->isSelected()) {
                // An object leaves unselected, so that it does not come back selected.
                object->setSelected(false);
                selectionChanges = true;
            }
            if (!object->parentItem())
                m_topLevelObjects = qMax(0, m_topLevelObjects - 1);
            else
                topLevelOnly = false;
            leaving.append(object);
        }
        // Qt looks for each top-level item it lets go of in its list of them, which a paint
        // orders topmost first (and which is in the order they came in before, the newest
        // last): the topmost leave first, each found at once, not after a search of the rest.
        // (A member leaves its group when it leaves before the group: that order stays.)
        if (topLevelOnly) {
            // Sorted on z values read once each, next to their objects: read from the objects
            // at every comparison they cost a cache miss each (a selection comes in no order).
            QVector<QPair<qreal, MV_PlotObject *>> byZ;
            byZ.reserve(leaving.size());
            for (MV_PlotObject *object : qAsConst(leaving))
                byZ.append({object->zValue(), object});
            const auto above = [](const QPair<qreal, MV_PlotObject *> &a, const QPair<qreal, MV_PlotObject *> &b) {
                return a.first > b.first;
            };
            // Most often they come bottom first (as they were added): turned round, not sorted.
            if (std::is_sorted(byZ.crbegin(), byZ.crend(), above))
                std::reverse(leaving.begin(), leaving.end());
            else if (!std::is_sorted(byZ.cbegin(), byZ.cend(), above)) {
                std::stable_sort(byZ.begin(), byZ.end(), above);
                for (int i = 0; i < byZ.size(); ++i)
                    leaving[i] = byZ.at(i).second;
            }
        }
        for (MV_PlotObject *object : qAsConst(leaving)) {
            // One that left with its parent is gone already.
            if (object->scene() == this)
                removeItem(object);
        }
    }
    if (selectionChanges)
        emit selectionChanged();
}

void MV_QGraphicsScene::restorePlotObjects(const QList<MV_PlotObject *> &objects,
                                           const QVector<StackingPlace> &places)
{
    LayersTree *tree = layersTree.part();
    QVector<QPair<int, QTreeWidgetItem *>> rows;
    for (int i = 0; i < objects.size(); ++i) {
        MV_PlotObject *object = objects.at(i);
        const StackingPlace place = places.value(i);
        MV_TreeItem *row = object->treeItem;
        const bool rowPlaced = tree && place.row >= 0 && row && !row->treeWidget() && !row->parent();
        if (!place.topLevel || (tree && !rowPlaced)) {
            insertPlotObject(object);
            continue;
        }
        if (object->scene() != this)
            addItem(object);
        ++m_topLevelObjects;
        object->setItemZValue(place.z, 1);
        if (rowPlaced)
            rows.append({place.row, row});
    }
    if (rows.isEmpty())
        return;
    QVector<QPair<int, QTreeWidgetItem *>> taken;
    {
        const QSignalBlocker treeSignals(tree);
        taken = tree->insertTopLevelRows(rows);
    }
    // The z values follow the rows as they were. When the rows around were moved meanwhile
    // (moving rows is not undone), the z values are made to follow the rows as they are now.
    const int count = tree->topLevelItemCount();
    const auto objectAt = [tree](int i) { return static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject; };
    const bool ordered = std::all_of(taken.cbegin(), taken.cend(), [&](const QPair<int, QTreeWidgetItem *> &place) {
        const MV_PlotObject *before = place.first > 0 ? objectAt(place.first - 1) : nullptr;
        const MV_PlotObject *after = place.first + 1 < count ? objectAt(place.first + 1) : nullptr;
        const qreal z = objectAt(place.first)->zValue();
        return (!before || before->zValue() < z) && (!after || z < after->zValue());
    });
    if (!ordered) {
        for (int i = 0; i < count; ++i) {
            if (MV_PlotObject *object = objectAt(i))
                object->setItemZValue(i, 1);
        }
    }
}

void MV_QGraphicsScene::removePlotObject(MV_PlotObject *object)
{
    removePlotObjects({object});
}

namespace {
// Fewer objects than this are freed at once.
constexpr int FreedAtOnceBelow = 256;
// GUI-thread time per part of the freeing.
constexpr int FreeingMilliseconds = 5;
} // namespace

void MV_QGraphicsScene::freeLater(const QList<MV_PlotObject *> &objects)
{
    // A group weighs with its members: freeing one of tens of thousands holds the window too.
    int weight = 0;
    for (const MV_PlotObject *object : objects)
        weight += 1 + (object->type() == ItemType::Group ? static_cast<const MV_GroupItem *>(object)->allChildren.size() : 0);
    if (weight < FreedAtOnceBelow && m_toFree.isEmpty()) {
        qDeleteAll(objects);
        return;
    }
    // The first of the list goes first.
    for (int i = objects.size() - 1; i >= 0; --i)
        m_toFree.prepend(objects.at(i));
    if (!undoStack)
        return; // the scene is going: its destructor frees them
    if (!m_freeTurn) {
        m_freeTurn = new QTimer(this);
        m_freeTurn->setSingleShot(true);
        m_freeTurn->setInterval(0);
        connect(m_freeTurn, &QTimer::timeout, this, [this] {
            if (!freeSome(QDeadlineTimer(FreeingMilliseconds)))
                m_freeTurn->start();
        });
    }
    m_freeTurn->start();
}

bool MV_QGraphicsScene::freeSome(const QDeadlineTimer &deadline)
{
    constexpr int PerClockLook = 32;
    int sinceClockLook = 0;
    while (!m_membersToFree.isEmpty() || !m_toFree.isEmpty()) {
        if (++sinceClockLook >= PerClockLook) {
            sinceClockLook = 0;
            if (deadline.hasExpired())
                return false;
        }
        const bool member = !m_membersToFree.isEmpty();
        QList<QPointer<MV_PlotObject>> &list = member ? m_membersToFree : m_toFree;
        MV_PlotObject *object = list.last();
        // Still held by nothing: out of every scene, in no group (a member, in the group
        // being freed).
        const bool held = !object || object->scene() || (!member && object->parentItem());
        if (!held && object->type() == ItemType::Group) {
            // Members first, the first of them next (a row or item leaves its parent's list at
            // once when it is the list's first).
            const int released = static_cast<MV_GroupItem *>(object)->releaseMembersOnto(m_membersToFree);
            if (released > 0) {
                // Releasing many takes a while: the clock is read next.
                if (released >= PerClockLook)
                    sinceClockLook = PerClockLook - 1;
                continue;
            }
        }
        list.removeLast();
        if (!held)
            delete object;
    }
    return true;
}

// ---- mouse ------------------------------------------------------------------------

void MV_QGraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    SketchTool *tool = sketcher.part();
    switch (tool ? tool->mode : SketchSelect) {
    case SketchSelect:
        QGraphicsScene::mouseMoveEvent(event);
        break;
    case SketchText:
        break;
    default:
        tool->mouseMoveEvent(event);
        break;
    }
}

void MV_QGraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "MV_QGraphicsScene::mouseReleaseEvent" << (event->isAccepted() ? "true" : "false");
    QGraphicsScene::mouseReleaseEvent(event);
}

void MV_QGraphicsScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    if (m_drawingsPicture)
        m_drawingsPicture->beginFrame();
    QGraphicsScene::drawBackground(painter, rect);
}

void MV_QGraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem *top = itemAt(event->scenePos(), QTransform());
    MV_TextItem *text = nullptr;
    SelectionFrame *frame = selectionBox.part();
    if (top && top->type() == ItemType::SelectionBox && frame) {
        MV_PlotObject *framed = frame->singleItem;
        if (selectionList.size() == 1 && framed && framed->type() == ItemType::Text)
            text = static_cast<MV_TextItem *>(framed);
        else
            return;
    } else if (top && top->type() == ItemType::Text) {
        text = static_cast<MV_TextItem *>(top);
    }
    if (!text) {
        QGraphicsScene::mouseDoubleClickEvent(event);
        return;
    }
    emit frameHideRequested();
    text->mouseDoubleClickEvent(event);
    event->accept();
}
