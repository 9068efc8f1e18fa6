// The scene's edits: every change of the document's content goes through one undo command.
#include "model/mv_qgraphicsscene.h"

#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/undocommands.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QUndoStack>
#include <algorithm>

namespace {

// Plain items have no QGraphicsObject, so the cast gets null and drops them; the other objects
// keep their order.
QList<MV_PlotObject *> plotObjectsOf(const QList<QGraphicsItem *> &items)
{
    QList<MV_PlotObject *> objects;
    objects.reserve(items.size());
    for (QGraphicsItem *item : items) {
        if (auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
            objects.append(object);
    }
    return objects;
}

} // namespace

void MV_QGraphicsScene::addPlotObject(MV_PlotObject *object)
{
    // QUndoStack takes ownership of the command and runs its redo() inside push(), so the change
    // is made before this returns.
    undoStack->push(new AddCommand(this, object));
}

void MV_QGraphicsScene::addPlotObjects(const QList<MV_PlotObject *> &objects)
{
    undoStack->push(new AddCommand(this, objects));
}

void MV_QGraphicsScene::addItems(const QList<MV_PlotObject *> &objects, bool zoomToSelection)
{
    addPlotObjects(objects);
    // Selected as a bulk: their rows are selected in runs, and the selection is rebuilt from
    // what it was and what joined it, without asking Qt for all of it.
    BulkSelection selection(this);
    selection.select(objects);
    // Committed ahead of the signal, so that a directly connected slot runs after the bulk
    // selection is finished.
    selection.commit();
    if (zoomToSelection)
        emit zoomToSelectionSignal();
}

void MV_QGraphicsScene::addItemsAsSelection(const QList<MV_PlotObject *> &objects, bool zoomToSelection)
{
    {
        // The inner block ends this blocker before the lists are emptied and addItems() starts its
        // own BulkSelection.
        SelectionRebuildBlocker blocker(this);
        clearSelection();
    }
    // Nothing is selected now, rows included: the tree then takes the new selection from the
    // rows selected with it, without looking at every row.
    selectionList.clear();
    if (LayersTree *tree = layersTree.part()) {
        // Holds back the tree's own signals only; the selection model is a separate object and
        // still emits.
        const QSignalBlocker quiet(tree);
        if (tree->selectionModel())
            tree->selectionModel()->clearSelection();
    }
    // alignSelectedItems() takes its reference from the end of this list, so the former
    // selection's order must not carry over.
    selectionOrder.clear();
    addItems(objects, zoomToSelection);
}

MV_TextItem *MV_QGraphicsScene::addTextItem(const QString &text, const QString &name,
                                            const QTransform &transform)
{
    auto *item = new MV_TextItem(text, name, transform);
    addPlotObject(item);
    return item;
}

MV_ImageItem *MV_QGraphicsScene::addImageItem(const QImage &image, const QString &name,
                                              const QTransform &transform)
{
    auto *item = new MV_ImageItem(image, name, transform);
    addPlotObject(item);
    return item;
}

MV_DrawingItem *MV_QGraphicsScene::addDrawingItem(const QPainterPath &path, const QString &name)
{
    auto *item = new MV_DrawingItem(path, name, QTransform());
    qDebug() << "Type:" << name;
    // Set before the push, because the command's redo() runs there and should meet a finished
    // item.
    item->shapeKind = MV_DrawingItem::shapeKindFromName(name);
    addPlotObject(item);
    return item;
}

MV_GroupItem *MV_QGraphicsScene::addGroupItem(const QList<MV_PlotObject *> &objects,
                                              const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    auto *group = new MV_GroupItem();
    group->name = name;
    group->createTreeItem();
    // The group has its name, row and members before addPlotObject() runs the command on it.
    group->adoptItems(objects);
    qDebug() << "MV_QGraphicsScene::addGroupItem:: groupItem Time Taken:: new MV_GroupItem-->"
             << timer.elapsed();
    timer.restart();
    addPlotObject(group);
    qDebug() << "addPlotObject: " << timer.elapsed();
    return group;
}

void MV_QGraphicsScene::hideItems(const QList<MV_PlotObject *> &objects)
{
    undoStack->push(new HideCommand(this, objects));
}

void MV_QGraphicsScene::hideItem(MV_PlotObject *object)
{
    undoStack->push(new HideCommand(this, object));
}

void MV_QGraphicsScene::hideItemWithoutUndo(MV_PlotObject *object)
{
    // Nothing goes on the undo stack, so an undo does not bring the object back.
    object->setVisible(false);
}

void MV_QGraphicsScene::hideSelectedItems()
{
    undoStack->push(new HideCommand(this, plotObjectsOf(selectionList)));
}

void MV_QGraphicsScene::deleteItems(const QList<MV_PlotObject *> &objects)
{
    undoStack->push(new DeleteCommand(this, objects));
}

void MV_QGraphicsScene::deleteItem(MV_PlotObject *object)
{
    undoStack->push(new DeleteCommand(this, object));
}

void MV_QGraphicsScene::deleteSelectedItems()
{
    // An empty selection must not leave an undo step that does nothing.
    if (selectionList.isEmpty())
        return;
    // The scene stays silent while the command runs. The earlier state is put back rather than
    // plain false, so a block set by a caller survives, and updateSelectedItems() then catches up
    // once.
    const bool wasBlocked = blockSignals(true);
    undoStack->push(new DeleteCommand(this, plotObjectsOf(selectionList)));
    blockSignals(wasBlocked);
    updateSelectedItems();
}

void MV_QGraphicsScene::alignSelectedItems(Qt::Alignment alignmentFlags)
{
    if (selectionList.size() < 2)
        return;
    // A copy, because the selection is cleared below while the command and the final reselection
    // still need these items.
    const QList<QGraphicsItem *> items = selectionList;
    QList<MV_PlotObject *> order;
    // Entries are guarded pointers: those of destroyed objects have turned null, and objects no
    // longer selected are passed over.
    for (const QPointer<MV_PlotObject> &entry : qAsConst(selectionOrder)) {
        if (entry && entry->isSelected())
            order.append(entry);
    }
    const QTransform boxTransform = frameStartTransform();
    // With A, B and C selected in that order, C's rectangle is the reference. With fewer than two
    // known entries it is the frame's rectangle, or without a frame the one around all items. It
    // is measured before the selection is cleared.
    const QRectF reference = order.size() >= 2 ? order.last()->sceneBoundingRect()
                             : selectionBox.part() ? selectionBox.part()->sceneBoundingRect()
                                                   : unitedSceneBoundingRect(items);
    {
        SelectionRebuildBlocker blocker(this);
        clearSelection();
    }
    updateSelectedItems();
    undoStack->push(new AlignCommand(this, items, boxTransform, reference, int(alignmentFlags)));
    // Selected again only after push() has run the alignment, so the items are already in their
    // new places.
    setItemsSelected(items, true);
}

void MV_QGraphicsScene::distributeSelectedItems()
{
    if (selectionList.size() < 3)
        return;
    // The rectangles and shifts below follow this list's order, so one index serves all three.
    const QList<QGraphicsItem *> items = selectionList;
    QList<QRectF> rects;
    for (QGraphicsItem *item : items)
        rects.append(item->sceneBoundingRect());
    const QList<QPointF> shifts = distributionShifts(rects);
    // Leaves before the selection or the undo stack is touched. isNull() holds only for exact
    // zeros, so even a tiny shift counts as a move.
    if (std::all_of(shifts.cbegin(), shifts.cend(), [](const QPointF &shift) { return shift.isNull(); }))
        return;
    const QTransform boxTransform = frameStartTransform();
    {
        SelectionRebuildBlocker blocker(this);
        clearSelection();
    }
    updateSelectedItems();
    // Each move is an alignment of the object's centre with its new place.
    undoStack->beginMacro(QStringLiteral("Distribute Items"));
    // The macro makes one undo step of all moves: five objects of which two stay put give three
    // commands but a single undo. Targets come from rectangles measured beforehand, so earlier
    // moves do not disturb later ones.
    for (int i = 0; i < items.size(); ++i) {
        if (!shifts.at(i).isNull())
            undoStack->push(new AlignCommand(this, {items.at(i)}, boxTransform, rects.at(i).translated(shifts.at(i)),
                                             int(Qt::AlignCenter)));
    }
    undoStack->endMacro();
    setItemsSelected(items, true);
}

void MV_QGraphicsScene::onSelectionBoxTransformed(bool mergeUndoCommand)
{
    Q_UNUSED(mergeUndoCommand)
    if (SelectionFrame *frame = selectionBox.part())
        undoStack->push(new TransformCommand(this, selectionList, frame->startTransform, frame->sceneTransform()));
}

// ---- mouse ------------------------------------------------------------------------

void MV_QGraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    SketchTool *tool = sketcher.part();
    // No tool counts as SketchSelect, so the other branches can use the tool without a null test.
    switch (tool ? tool->mode : SketchSelect) {
    case SketchSelect:
        QGraphicsScene::mousePressEvent(event);
        break;
    case SketchText: {
        QTransform at;
        // A press at (120, 80) gives a transform that moves the new text's origin to that scene
        // point.
        at.translate(event->scenePos().x(), event->scenePos().y());
        addTextItem(QStringLiteral("Edit"), QStringLiteral("Text"), at);
        emit tool->sketchAdded();
        break;
    }
    default:
        tool->mousePressEvent(event);
        break;
    }
}

