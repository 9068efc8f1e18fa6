/*
 * Performs and reverses adding, deleting, hiding, transforming, aligning and text formatting of
 * plot objects on a Qt undo stack. Commands hold their objects through guarded pointers, so one
 * deleted elsewhere becomes null and is passed over. The list commands share a flag telling that
 * they took their objects out of the scene; while it is set, the destructor frees those that have
 * neither scene nor parent. Pushing a command calls its redo(), so what undo() needs is recorded
 * in the constructor or by redo() itself.
 */
#include "model/undocommands.h"

#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"

#include <QDebug>
#include <QSet>
#include <QUndoStack>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The guarded list keeps the order and length of the given one, so an index stays valid for lists
// that run beside it even after an object dies.
QList<QPointer<MV_PlotObject>> guarded(const QList<MV_PlotObject *> &objects)
{
    QList<QPointer<MV_PlotObject>> list;
    list.reserve(objects.size());
    for (MV_PlotObject *object : objects)
        list.append(object);
    return list;
}

// An item that is no plot object leaves a null entry instead of being dropped, which keeps the
// indexes in step.
QList<QPointer<MV_PlotObject>> guarded(const QList<QGraphicsItem *> &items)
{
    QList<QPointer<MV_PlotObject>> list;
    list.reserve(items.size());
    for (QGraphicsItem *item : items)
        list.append(item ? qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) : nullptr);
    return list;
}

} // namespace

// The result ends an undo text; a type without a name gives an empty string.
QString plotObjectKind(const QGraphicsItem *item)
{
    switch (item ? item->type() : 0) {
    case ItemType::Image:
        return QStringLiteral("Image");
    case ItemType::Drawing:
        return QStringLiteral("Drawing");
    case ItemType::Text:
        return QStringLiteral("Text");
    case ItemType::Group:
        return QStringLiteral("Group");
    default:
        return QString();
    }
}

QString transformKind(const QTransform &oldTransform, const QTransform &newTransform)
{
    // Undoing the old transform and applying the new leaves the change alone: from a shift of 10
    // to a shift of 30 it is a shift of 20, a "Move". type() reports the most complex part, so a
    // scale that also shifts is a "Scale", and no change gives an empty string. An old transform
    // that cannot be inverted counts as the identity.
    switch ((oldTransform.inverted() * newTransform).type()) {
    case QTransform::TxTranslate:
        return QStringLiteral("Move");
    case QTransform::TxScale:
        return QStringLiteral("Scale");
    case QTransform::TxRotate:
        return QStringLiteral("Rotate");
    case QTransform::TxShear:
        return QStringLiteral("Shear");
    default:
        return QString();
    }
}

namespace {

bool heldOnlyByCommands(const MV_PlotObject *object)
{
    return object && !object->scene() && !object->parentItem();
}

// Goes down through child commands too, since a macro keeps its real work in its children. One
// object can be in several commands, for instance added and later deleted, so `seen` lets it into
// `out` only once.
void collectHeldObjects(const QUndoCommand *command, QSet<MV_PlotObject *> &seen, QList<MV_PlotObject *> &out)
{
    if (auto *list = dynamic_cast<const PlotObjectListCommand *>(command)) {
        for (const QPointer<MV_PlotObject> &item : list->items) {
            if (heldOnlyByCommands(item) && !seen.contains(item.data())) {
                seen.insert(item);
                out.append(item);
            }
        }
    }
    for (int i = 0; i < command->childCount(); ++i)
        collectHeldObjects(command->child(i), seen, out);
}

} // namespace

// Walks undone commands as well as done ones, because count() covers both. A null stack gives an
// empty list.
QList<MV_PlotObject *> objectsHeldOnlyBy(const QUndoStack *stack)
{
    QSet<MV_PlotObject *> seen;
    QList<MV_PlotObject *> held;
    for (int i = 0; stack && i < stack->count(); ++i)
        collectHeldObjects(stack->command(i), seen, held);
    return held;
}

// ---- list commands ------------------------------------------------------------------

PlotObjectListCommand::PlotObjectListCommand(MV_QGraphicsScene *scene,
                                             const QList<MV_PlotObject *> &items)
    : scene(scene), items(guarded(items))
{
}

PlotObjectListCommand::~PlotObjectListCommand()
{
    // Objects that only this command still holds (out of every scene, not inside a
    // group) would otherwise never be freed.
    if (!tookObjectsOut)
        return;
    // The flag alone is not enough: another command may have put an object back since, or it may
    // now sit in a group, so each is asked again.
    QList<MV_PlotObject *> held;
    for (const QPointer<MV_PlotObject> &item : qAsConst(items)) {
        if (item && !item->scene() && !item->parentItem())
            held.append(item.data());
    }
    // Thousands of them (the undone paste that the next step discards) would hold the window
    // while they go.
    if (scene)
        scene->freeLater(held);
    else
        qDeleteAll(held);
}

// Dead objects are dropped here, so positions in the result need not match those in `items`. Code
// that pairs objects with stored values has to go by the index in `items` instead.
QList<MV_PlotObject *> PlotObjectListCommand::liveItems() const
{
    QList<MV_PlotObject *> live;
    live.reserve(items.size());
    for (const QPointer<MV_PlotObject> &item : items) {
        if (item)
            live.append(item);
    }
    return live;
}

void PlotObjectListCommand::addToScene()
{
    const QList<MV_PlotObject *> live = liveItems();
    // Objects the scene shows already (an import shows before it enters the document) look
    // the same once in the document: no repaint of every view for them.
    const bool shownAlready =
        std::all_of(live.begin(), live.end(), [this](const MV_PlotObject *object) { return object->scene() == scene; });
    // shownAlready is worked out before this call, which brings the objects into the scene and
    // would make the test pass. With no live objects it is true, and nothing is repainted.
    scene->appendPlotObjects(live);
    tookObjectsOut = false;
    if (!shownAlready)
        scene->update();
}

void PlotObjectListCommand::removeFromScene()
{
    scene->removePlotObjects(liveItems());
    // From here on the destructor may free the objects, until addToScene() clears the flag.
    tookObjectsOut = true;
    scene->update();
}

AddCommand::AddCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items)
    : PlotObjectListCommand(scene, items)
{
    setText(QStringLiteral("Add Multiple"));
}

AddCommand::AddCommand(MV_QGraphicsScene *scene, MV_PlotObject *object)
    : PlotObjectListCommand(scene, {object})
{
    setText(QStringLiteral("Add ") + plotObjectKind(object));
}

void AddCommand::redo()
{
    addToScene();
}

void AddCommand::undo()
{
    removeFromScene();
}

DeleteCommand::DeleteCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items)
    : PlotObjectListCommand(scene, items)
{
}

DeleteCommand::DeleteCommand(MV_QGraphicsScene *scene, MV_PlotObject *object)
    : PlotObjectListCommand(scene, {object})
{
    setText(QStringLiteral("Delete ") + plotObjectKind(object));
}

// Removes the live objects and notes the stacking place of each, so that undo() can put it back
// where it was and not just on top.
void DeleteCommand::redo()
{
    QList<MV_PlotObject *> live;
    QVector<int> at;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)) {
            live.append(items.at(i));
            at.append(i);
        }
    }
    // The places come back in the order of `live` and are spread to the indexes of `items`. With
    // items A, dead, C, `at` is 0, 2: found[0] goes to places[0], found[1] to places[2], and
    // places[1] keeps its default.
    QVector<MV_QGraphicsScene::StackingPlace> found;
    scene->removePlotObjects(live, &found);
    places = QVector<MV_QGraphicsScene::StackingPlace>(items.size());
    for (int j = 0; j < at.size(); ++j)
        places[at.at(j)] = found.at(j);
    tookObjectsOut = true;
    scene->update();
}

// An object that died since redo() is left out together with its place, so both lists stay equally
// long and in step.
void DeleteCommand::undo()
{
    QList<MV_PlotObject *> live;
    QVector<MV_QGraphicsScene::StackingPlace> where;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)) {
            live.append(items.at(i));
            where.append(places.value(i));
        }
    }
    scene->restorePlotObjects(live, where);
    tookObjectsOut = false;
    scene->update();
}

HideCommand::HideCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items)
    : PlotObjectListCommand(scene, items)
{
}

HideCommand::HideCommand(MV_QGraphicsScene *scene, MV_PlotObject *object)
    : PlotObjectListCommand(scene, {object})
{
    setText(QStringLiteral("Hide Object"));
}

void HideCommand::setVisible(bool visible)
{
    // Hiding selected objects deselects them: rebuild the selection once.
    bool selectionChanges = false;
    {
        // The blocker ends with this inner block, before the signal below is sent, so the many
        // single changes are answered by one notice.
        MV_QGraphicsScene::SelectionRebuildBlocker blocker(scene);
        for (MV_PlotObject *object : liveItems()) {
            const bool wasSelected = object->isSelected();
            object->setVisible(visible);
            // Compares the state before and after, so hiding objects that were not selected sends
            // no selection signal.
            selectionChanges = selectionChanges || wasSelected != object->isSelected();
        }
    }
    if (selectionChanges)
        emit scene->selectionChanged();
    scene->update();
}

void HideCommand::redo()
{
    setVisible(false);
}

void HideCommand::undo()
{
    setVisible(true);
}

// ---- transform commands ----------------------------------------------------------------

TransformCommand::TransformCommand(MV_QGraphicsScene *scene, const QList<QGraphicsItem *> &items,
                                   const QTransform &oldTransform, const QTransform &newTransform)
    : scene(scene), items(guarded(inAddressOrder(items))), oldTransform(oldTransform), newTransform(newTransform)
{
    setText(QStringLiteral("Transform ") + transformKind(oldTransform, newTransform));
    // The objects are left where the box put them: the redo that follows at once gives each its
    // base times the new transform, which is where the box's edit left it (a move to the base and
    // back would notify every object twice more, for nothing).
    baseTransforms.reserve(this->items.size());
    // A null entry gets an identity as a filler, so that apply() can use one index for both lists.
    for (const QPointer<MV_PlotObject> &item : qAsConst(this->items))
        baseTransforms.append(item ? item->baseTransform() : QTransform());
}

// Each placement is worked out from the stored base, not from where the object is now, so repeated
// undo and redo add up no rounding errors. The base acts first and the box second: with a base
// shift of 5 and a box scale of 2, x = 1 goes to 6 and then to 12.
void TransformCommand::apply(const QTransform &boxTransform)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i))
            items.at(i)->setPlacement(baseTransforms.at(i) * boxTransform);
    }
    scene->update();
}

void TransformCommand::redo()
{
    apply(newTransform);
}

void TransformCommand::undo()
{
    scene->clearSelection();
    apply(oldTransform);
}

AlignCommand::AlignCommand(MV_QGraphicsScene *scene, const QList<QGraphicsItem *> &items,
                           const QTransform &boxTransform, const QRectF &referenceRect, int alignment)
    : scene(scene), items(guarded(items)), boxTransform(boxTransform), referenceRect(referenceRect),
      alignment(alignment)
{
    setText(QStringLiteral("Align Items"));
    for (const QPointer<MV_PlotObject> &item : qAsConst(this->items)) {
        baseTransforms.append(item ? item->baseTransform() : QTransform());
        // undo() puts back this transform, so the command has to be made before the items are
        // aligned.
        previousTransforms.append(item ? item->transform() : QTransform());
    }
}

// Gives the shift that brings the first rectangle into line with the second, which stays put. For
// x 10, width 20 against x 0, width 100, left gives -10, right 100 - 30 = 70 and horizontal centre
// 50 - 20 = 30. A value not listed, such as left combined with top, gives no shift.
QPointF AlignCommand::alignmentShift(const QRectF &r, const QRectF &R, int alignment)
{
    const qreal centreX = (R.x() + R.width() / 2) - (r.x() + r.width() / 2);
    const qreal centreY = (R.y() + R.height() / 2) - (r.y() + r.height() / 2);
    switch (alignment) {
    case Qt::AlignLeft:
        return QPointF(R.x() - r.x(), 0);
    case Qt::AlignRight:
        return QPointF((R.x() + R.width()) - (r.x() + r.width()), 0);
    case Qt::AlignHCenter:
        return QPointF(centreX, 0);
    case Qt::AlignTop:
        return QPointF(0, R.y() - r.y());
    case Qt::AlignBottom:
        return QPointF(0, (R.y() + R.height()) - (r.y() + r.height()));
    case Qt::AlignVCenter:
        return QPointF(0, centreY);
    case Qt::AlignCenter:
        return QPointF(centreX, centreY);
    default:
        return QPointF();
    }
}

void AlignCommand::redo()
{
    for (const QPointer<MV_PlotObject> &item : qAsConst(items)) {
        if (!item)
            continue;
        // Measured anew on each redo; an item already in line gets a shift of zero.
        const QPointF shift = alignmentShift(item->sceneBoundingRect(), referenceRect, alignment);
        // The translation stands on the right, so it acts after the item's own scale and rotation
        // and moves it along the scene's axes.
        item->setPlacement(item->sceneTransform() * QTransform::fromTranslate(shift.x(), shift.y()));
    }
    scene->update();
}

void AlignCommand::undo()
{
    scene->clearSelection();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i))
            items.at(i)->setPlacement(previousTransforms.at(i));
    }
    scene->update();
}

// ---- text format -------------------------------------------------------------------

TextFormatCommand::Formats TextFormatCommand::formatsOf(const MV_TextItem *item)
{
    Formats formats;
    // Without a text there is nothing to record; the empty Formats has no blocks or fragments.
    if (!item || !item->textItem)
        return formats;
    const QTextDocument *document = item->textItem->document();
    // Kept so that apply() can tell whether the text is still the one these formats were read
    // from.
    formats.plainText = document->toPlainText();
    formats.textWidth = item->textItem->textWidth();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        formats.blockFormats << block.blockFormat();
        // Kept apart from the fragment formats because an empty block has no fragments to carry
        // its character format.
        formats.blockCharFormats << block.charFormat();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Positions count through the whole document, with one for each break between blocks:
            // in "ab" followed by "cd", the fragments start at 0 and 3.
            formats.fragmentStarts << fragment.position();
            formats.fragmentLengths << fragment.length();
            formats.fragmentFormats << fragment.charFormat();
        }
    }
    return formats;
}

// `before` and `after` hold one entry per item in the same order, as apply() reads them by the
// item's index.
TextFormatCommand::TextFormatCommand(const QList<MV_TextItem *> &items, const QList<Formats> &before,
                                     const QList<Formats> &after, bool sizeChange)
    : before(before), after(after), sizeChange(sizeChange)
{
    for (MV_TextItem *item : items)
        this->items.append(item);
    setText(QStringLiteral("Format Text"));
}

// QUndoStack offers a new command to the previous one for merging only when their ids are equal
// and not -1. The cast in mergeWith() relies on this, so no other command class may use the same
// number.
int TextFormatCommand::id() const
{
    return 0x7466;
}

// Joins successive size changes of the same texts, listed in the same order, into one undo step.
// Going from 10 to 12 and then from 12 to 14 keeps the `before` of 10 and takes the `after` of 14,
// so one undo returns to 10.
bool TextFormatCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const TextFormatCommand *>(other);
    if (!sizeChange || !next->sizeChange || next->items != items)
        return false;
    after = next->after;
    return true;
}

void TextFormatCommand::apply(const QList<Formats> &from, const QList<Formats> &to)
{
    for (int i = 0; i < items.size(); ++i) {
        MV_TextItem *item = items.at(i);
        if (!item || !item->textItem)
            continue;
        QTextDocument *document = item->textItem->document();
        const Formats &target = to.at(i);
        // The stored positions fit only the text they were read from; in an edited one they would
        // format other characters. The block count is checked as well because the loop below reads
        // one stored format per block and would run past the end of the list.
        if (document->toPlainText() != from.at(i).plainText
            || document->blockCount() != target.blockFormats.size()) {
            qDebug() << "TextFormatCommand: the text of" << item->name << "was edited since; left as it is";
            continue;
        }
        item->textGeometryChanged();
        QTextCursor cursor(document);
        // Groups the changes, so the document treats them as a single edit rather than one for
        // each block and fragment.
        cursor.beginEditBlock();
        int index = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++index) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(target.blockFormats.at(index));
            cursor.setBlockCharFormat(target.blockCharFormats.at(index));
        }
        for (int f = 0; f < target.fragmentStarts.size(); ++f) {
            // Setting the start and then moving on with the anchor kept selects exactly this
            // fragment. For start 3 and length 2 the selection runs from 3 to 5.
            cursor.setPosition(target.fragmentStarts.at(f));
            cursor.setPosition(target.fragmentStarts.at(f) + target.fragmentLengths.at(f),
                               QTextCursor::KeepAnchor);
            // Sets the whole format rather than merging it, so a property the target lacks, such
            // as bold added later, goes away.
            cursor.setCharFormat(target.fragmentFormats.at(f));
        }
        cursor.endEditBlock();
        item->textItem->setTextWidth(target.textWidth);
        item->textItem->update();
    }
}

void TextFormatCommand::undo()
{
    apply(after, before);
    // Makes the next redo() write the formats again instead of taking them as present.
    applied = false;
    fitSelectionToTexts();
}

void TextFormatCommand::redo()
{
    // The first push finds the change made.
    if (!applied)
        apply(before, after);
    applied = true;
    fitSelectionToTexts();
}

// Updates the scenes of the texts that are selected now; a text that has died, is not selected or
// is in no such scene is passed over.
void TextFormatCommand::fitSelectionToTexts() const
{
    // A format changes the size of a text: the selection box and the size fields around it
    // follow at once, without the selection passing through empty (which would end the
    // editing of a text).
    QList<MV_QGraphicsScene *> scenes;
    for (const QPointer<MV_TextItem> &item : items) {
        auto *scene = item && item->isSelected() ? qobject_cast<MV_QGraphicsScene *>(item->scene()) : nullptr;
        // Several selected texts in one scene still lead to a single update of it.
        if (scene && !scenes.contains(scene))
            scenes << scene;
    }
    for (MV_QGraphicsScene *scene : qAsConst(scenes))
        scene->updateSelectedItems();
}
