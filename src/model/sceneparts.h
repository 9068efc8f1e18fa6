#pragma once
// The parts of a document scene that belong to the layers above the model: the frame
// around the selection and the drawing tools (canvas), and the layers tree (left panel).
// The scene reaches each only through the small interface below; whoever builds the
// document makes the parts and sets them on the scene right after creating it. A scene
// without them (a preview, a test of the model) holds its objects all the same.
#include <QGraphicsObject>
#include <QHash>
#include <QItemSelection>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QTransform>
#include <QTreeWidget>
#include <QVector>
#include <functional>

class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsSceneMouseEvent;
class QTreeWidgetItem;

// The frame around the selected objects. The scene asks for it to be fitted to the selection
// or hidden through its signals frameFitRequested and frameHideRequested, reads the transform
// a gesture started from, and turns each finished gesture into one undo step.
class SelectionFrame : public QGraphicsObject
{
    Q_OBJECT
public:
    using QGraphicsObject::QGraphicsObject;

    // The frame's scene transform when the current gesture started.
    QTransform startTransform;
    // Where the pointer went down on the selection.
    QPointF pressPos;
    // The selected object when exactly one item was selected at the last fit.
    QPointer<MV_PlotObject> singleItem;

    // Plot objects hand their drags of the selection to these.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override = 0;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override = 0;

signals:
    void selectionBoxTransformed(bool mergeUndoCommand);
    void selectionBoxTransformed();
};

// The current drawing tool of a scene.
enum SketchMode : int {
    SketchSelect = 0,
    SketchLine = 1,
    SketchEllipse = 2,
    SketchRectangle = 3,
    SketchPolygon = 4,
    SketchText = 6,
};

// The drawing tools: while a tool other than select or text is active, the scene hands
// them its mouse presses and moves.
class SketchTool : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Written directly by the drawing actions.
    int mode = SketchSelect;

    virtual void mousePressEvent(QGraphicsSceneMouseEvent *event) = 0;
    virtual void mouseMoveEvent(QGraphicsSceneMouseEvent *event) = 0;

signals:
    // A shape is finished (the scene emits it too after placing a text).
    void sketchAdded();
};

// The rows of a document's layers tree: the top-level rows give the drawing order of the
// top-level objects. The tree mirrors the scene's selection when the scene signals
// selectionRebuilt.
class LayersTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

    QPointer<MV_QGraphicsScene> scene;
    // The tree mirrors the scene's selection only while this is set.
    bool syncFromScene = true;
    // Set by a selection of very many objects that selected its rows itself as it went: the
    // rebuild that ends it finds the rows mirrored already, and clears it.
    bool rowsMirrored = false;

    // Takes the given top-level rows out of the tree (they are not deleted); the
    // other rows keep their order, selection and expanded state. Gives the place each
    // taken row had.
    QHash<QTreeWidgetItem *, int> takeTopLevelRows(const QSet<QTreeWidgetItem *> &rows);
    // Puts rows that are in no tree among the top-level rows, each at the place it is
    // given (counted in the tree as it will be; places beyond the end append); the other
    // rows keep their order, selection and expanded state. Gives the place each row took.
    QVector<QPair<int, QTreeWidgetItem *>> insertTopLevelRows(QVector<QPair<int, QTreeWidgetItem *>> rows);
    // Deselects selected rows, some thousands at a time, until none are left or `deadline`
    // has passed (after at least one batch); true when none are left. The scene is not told.
    bool deselectRows(const class QDeadlineTimer &deadline);

protected:
    // Makes `rows` the top-level rows, in this order; rows left out leave the tree
    // without being deleted. Selection, expansion, current row and scroll position stay.
    void setTopLevelRows(const QList<QTreeWidgetItem *> &rows);
    // The rows of a tree for which `wanted` holds, as whole-row ranges of consecutive
    // siblings; `count` and `last` tell how many there are and which came last. The rows
    // under a row are looked at only when `under` holds for it (or is not given).
    static QItemSelection rowsWhere(const QTreeWidget *tree, const std::function<bool(QTreeWidgetItem *)> &wanted,
                                    int &count, QTreeWidgetItem *&last,
                                    const std::function<bool(QTreeWidgetItem *)> &under = {});
};

// A guarded pointer to a part of the scene. The model reaches the part only as its
// interface (`part()`); code that knows the full type reads it as that.
template <class Full, class Interface>
class ScenePartPointer
{
public:
    ScenePartPointer &operator=(Interface *part)
    {
        m_part = part;
        return *this;
    }
    Interface *part() const { return m_part.data(); }
    explicit operator bool() const { return !m_part.isNull(); }
    Full *data() const { return static_cast<Full *>(m_part.data()); }
    Full *operator->() const { return data(); }
    operator Full *() const { return data(); }

private:
    QPointer<Interface> m_part;
};
