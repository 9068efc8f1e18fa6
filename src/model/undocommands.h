#pragma once
// The undo commands of a document. Each push performs the change at once; none
// merges with another. Commands refer to objects through guarded pointers, skip
// objects that were destroyed, and, when discarded, free the objects that they took
// out of the scene themselves and that are still out of it.
#include "model/mv_qgraphicsscene.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTransform>
#include <QUndoCommand>
#include <QVector>

class MV_PlotObject;
class MV_TextItem;
class QGraphicsItem;

class QUndoStack;

// "Image", "Drawing", "Text" or "Group" by type id; empty for any other item.
QString plotObjectKind(const QGraphicsItem *item);
// "Move", "Scale", "Rotate", "Shear" for the change from one transform to another.
QString transformKind(const QTransform &oldTransform, const QTransform &newTransform);

// The objects that only the commands of the stack still hold (out of every scene, in no group):
// those the commands free when they are discarded. Each once.
QList<MV_PlotObject *> objectsHeldOnlyBy(const QUndoStack *stack);

class PlotObjectListCommand : public QUndoCommand
{
public:
    ~PlotObjectListCommand() override;

    MV_QGraphicsScene *scene;
    QList<QPointer<MV_PlotObject>> items;

protected:
    PlotObjectListCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items);
    QList<MV_PlotObject *> liveItems() const;
    void addToScene();
    void removeFromScene();

    // The objects are out of the scene by this command's doing (a done delete, an undone
    // add): nobody else holds them. Otherwise another command may (the same objects deleted
    // again after this delete was undone).
    bool tookObjectsOut = false;
};

class AddCommand : public PlotObjectListCommand
{
public:
    AddCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items);
    AddCommand(MV_QGraphicsScene *scene, MV_PlotObject *object);
    void undo() override;
    void redo() override;
};

// Undo puts each object back at its place in the stacking order and in the layers tree.
class DeleteCommand : public PlotObjectListCommand
{
public:
    DeleteCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items);
    DeleteCommand(MV_QGraphicsScene *scene, MV_PlotObject *object);
    void undo() override;
    void redo() override;

private:
    // Where each of `items` stood when it was last removed.
    QVector<MV_QGraphicsScene::StackingPlace> places;
};

class HideCommand : public PlotObjectListCommand
{
public:
    HideCommand(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &items);
    HideCommand(MV_QGraphicsScene *scene, MV_PlotObject *object);
    void undo() override;
    void redo() override;

private:
    void setVisible(bool visible);
};

class TransformCommand : public QUndoCommand
{
public:
    TransformCommand(MV_QGraphicsScene *scene, const QList<QGraphicsItem *> &items,
                     const QTransform &oldTransform, const QTransform &newTransform);
    void undo() override;
    void redo() override;

    MV_QGraphicsScene *scene;
    QList<QPointer<MV_PlotObject>> items;
    QTransform oldTransform;
    QTransform newTransform;
    QList<QTransform> baseTransforms;

private:
    void apply(const QTransform &boxTransform);
};

class AlignCommand : public QUndoCommand
{
public:
    AlignCommand(MV_QGraphicsScene *scene, const QList<QGraphicsItem *> &items,
                 const QTransform &boxTransform, const QRectF &referenceRect, int alignment);
    void undo() override;
    void redo() override;

    // The shift that aligns `rect` with `reference` for the alignment flags.
    static QPointF alignmentShift(const QRectF &rect, const QRectF &reference, int alignment);

    MV_QGraphicsScene *scene;
    QList<QPointer<MV_PlotObject>> items;
    QTransform boxTransform;
    QRectF referenceRect;
    int alignment;
    QList<QTransform> baseTransforms;
    // Each object's transform just before the alignment, restored by undo.
    QList<QTransform> previousTransforms;
};

// A format change of text objects, already made when the command is pushed: each object's
// paragraph and character formats and its text width, before and after. Undo and redo set those
// formats again, exactly, on the same text; an object whose text was edited since is left as it
// is, so that no typing is lost. Consecutive font size changes of the same objects (one per
// keystroke in the size field) merge into one step.
class TextFormatCommand : public QUndoCommand
{
public:
    struct Formats
    {
        QString plainText;
        QVector<QTextBlockFormat> blockFormats;
        QVector<QTextCharFormat> blockCharFormats;
        // Each fragment's start, length and format.
        QVector<int> fragmentStarts;
        QVector<int> fragmentLengths;
        QVector<QTextCharFormat> fragmentFormats;
        qreal textWidth = -1;
    };
    static Formats formatsOf(const MV_TextItem *item);

    TextFormatCommand(const QList<MV_TextItem *> &items, const QList<Formats> &before,
                      const QList<Formats> &after, bool sizeChange);
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    void undo() override;
    void redo() override;

private:
    void apply(const QList<Formats> &from, const QList<Formats> &to);
    // Rebuilds the selection of the scenes whose selected texts this command changed.
    void fitSelectionToTexts() const;

    QList<QPointer<MV_TextItem>> items;
    QList<Formats> before;
    QList<Formats> after;
    bool sizeChange = false;
    bool applied = true;
};
