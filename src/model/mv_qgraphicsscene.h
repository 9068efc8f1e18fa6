#pragma once
// The content of one open document: its plot objects on a millimetre canvas with
// the machine's work area, its selection and its undo stack.
#include "model/documenthistory.h"
#include "model/sceneparts.h"
#include "model/selectionproperties.h"

#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QVector>

class GraphicsTreeWidget;
class MV_CropBox;
class MV_PlotObject;
class MV_SelectionBox;
class MV_TextItem;
class MV_ImageItem;
class MV_DrawingItem;
class MV_GroupItem;
class QGraphicsRectItem;
class QUndoView;
class ScenePicture;
class Sketcher;

class MV_QGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    MV_QGraphicsScene(const QRectF &sceneRect, QObject *parent = nullptr);
    ~MV_QGraphicsScene() override;

    // The depth of the scene's index: 2^16 cells, about 8 cm wide in a document's 20 m.
    static constexpr int IndexDepth = 16;

    DocumentHistory *undoStack = nullptr;
    // The parts of the layers above, set by whoever builds the document (see sceneparts.h):
    // the selection box and the sketcher through setSelectionFrame and setSketchTool,
    // the layers tree by assignment.
    ScenePartPointer<MV_SelectionBox, SelectionFrame> selectionBox;
    MV_CropBox *cropBox = nullptr;
    QColor bedFillColor;
    QColor bedBorderColor;
    ScenePartPointer<Sketcher, SketchTool> sketcher;
    ScenePartPointer<GraphicsTreeWidget, LayersTree> layersTree;
    QUndoView *historyView = nullptr;
    QList<QGraphicsItem *> selectionList;
    // Selected objects in click order; entries become null when their object is
    // destroyed and may no longer be selected.
    QList<QPointer<MV_PlotObject>> selectionOrder;
    SelectionProperties selectionProperties;
    QGraphicsRectItem *bedRectItem = nullptr;
    QRectF bedRect;

    // Work area of machine model 0, 1 or 2; an empty rectangle for any other index.
    static QRectF machineWorkArea(int model);
    // The moves that spread rectangles evenly along the longer side of their common bounds: the
    // first and the last (by their left or top edge) stay, the gaps between neighbours become
    // equal. No moves for fewer than three rectangles.
    static QList<QPointF> distributionShifts(const QList<QRectF> &rects);

    // Adds the frame to the scene and turns its finished gestures into undo steps.
    void setSelectionFrame(SelectionFrame *frame);
    // The scene owns the tools from now on and hands them its presses and moves.
    void setSketchTool(SketchTool *tool);

    // An edit that is no undo step changed what the document saves: it is marked as changed
    // (see DocumentHistory), so that closing it asks.
    void markChanged();
    // The same for the scene that holds `item`, if it is a document's.
    static void markChanged(const QGraphicsItem *item);

    void setMachineModel(int model);
    void setTheme(const QString &theme);

    void selectItems(const QList<MV_PlotObject *> &objects);
    void deselectItems(const QList<MV_PlotObject *> &objects);
    void selectAllItems();
    void clearSelectedItems();
    // Deselects every object, as clearSelectedItems does, in a scene that no view shows (its
    // document went to the background): a selection of deselectedInPartsFrom() objects or
    // more goes a part per turn of the event loop, then its layers tree's rows, and the
    // selection state is rebuilt once, at the end. Tests lower the number.
    void clearSelectionInParts();
    static int deselectedInPartsFrom();
    static void setDeselectedInPartsFrom(int objects);
    bool isDeselectingInParts() const { return m_deselectingInParts; }
    // Ends a deselection in parts at once (the document comes to the front again).
    void finishDeselecting();
    // Stops a deselection in parts where it stands (the document goes).
    void dropDeselecting();

    void addPlotObject(MV_PlotObject *object);
    // One undo step "Add Multiple" for the objects, which leave the selection as it is.
    void addPlotObjects(const QList<MV_PlotObject *> &objects);
    void addItems(const QList<MV_PlotObject *> &objects, bool zoomToSelection);
    // addItems, with the objects replacing the selection: the selection passes through empty
    // and ends as the new objects, in one selection change.
    void addItemsAsSelection(const QList<MV_PlotObject *> &objects, bool zoomToSelection);
    MV_TextItem *addTextItem(const QString &text, const QString &name, const QTransform &transform);
    MV_ImageItem *addImageItem(const QImage &image, const QString &name, const QTransform &transform);
    MV_DrawingItem *addDrawingItem(const QPainterPath &path, const QString &name);
    MV_GroupItem *addGroupItem(const QList<MV_PlotObject *> &objects, const QString &name);
    void hideItems(const QList<MV_PlotObject *> &objects);
    void hideItem(MV_PlotObject *object);
    void hideItemWithoutUndo(MV_PlotObject *object);
    void hideSelectedItems();
    void deleteItems(const QList<MV_PlotObject *> &objects);
    void deleteItem(MV_PlotObject *object);
    void deleteSelectedItems();

    // Adds objects as the topmost objects, without an undo step, as insertPlotObject adds each:
    // the rows that go to the end of the layers tree go in one step.
    void appendPlotObjects(const QList<MV_PlotObject *> &objects);
    // The z value the next top-level object inserted gets.
    qreal nextTopLevelZ() const;

    // Helpers of the undo commands.
    // Adds the object as the topmost object (its row last in the layers tree, its z value
    // following it), or where its row already stands in the tree.
    void insertPlotObject(MV_PlotObject *object);
    // Where an object stood: whether at the top level of this scene, its top-level row in the
    // layers tree (-1 for none) and its z value.
    struct StackingPlace {
        bool topLevel = false;
        int row = -1;
        qreal z = 0;
    };
    // Takes the objects out of the scene and their rows out of the layers tree; `places`, when
    // given, receives where each stood, in the order of `objects`.
    void removePlotObjects(const QList<MV_PlotObject *> &objects, QVector<StackingPlace> *places = nullptr);
    // Puts objects back where removePlotObjects found them (`places` in the order of
    // `objects`): each row at its place among the top-level rows, each object at its z value.
    // An object that was not at the top level comes back as insertPlotObject adds it.
    void restorePlotObjects(const QList<MV_PlotObject *> &objects, const QVector<StackingPlace> &places);
    void removePlotObject(MV_PlotObject *object);
    // Frees objects out of every scene that nothing holds any more (those of discarded undo
    // steps): many go a part per turn of the event loop, and those left go with the scene.
    void freeLater(const QList<MV_PlotObject *> &objects);

    // While a blocker lives, selection changes do not rebuild the selection state;
    // the code that holds it rebuilds once at the end.
    class SelectionRebuildBlocker
    {
    public:
        explicit SelectionRebuildBlocker(MV_QGraphicsScene *scene);
        ~SelectionRebuildBlocker();
        SelectionRebuildBlocker(const SelectionRebuildBlocker &) = delete;
        SelectionRebuildBlocker &operator=(const SelectionRebuildBlocker &) = delete;

    private:
        MV_QGraphicsScene *m_scene;
    };

    // After each turn of the event loop in which an item of the scene changed, Qt goes over
    // every top-level item to find those to repaint. Filling or emptying a scene of very many
    // items a slice a turn, those passes cost more than the work itself. While a skipper
    // lives, the scene notes nothing for such a pass, as while a repaint of the whole scene is
    // pending: the code that holds it repaints what it changed (the loader's view repaints
    // whole once the document is in, and a scene being freed is in no view).
    class RepaintNoteSkipper
    {
    public:
        explicit RepaintNoteSkipper(QGraphicsScene *scene);
        ~RepaintNoteSkipper();
        RepaintNoteSkipper(const RepaintNoteSkipper &) = delete;
        RepaintNoteSkipper &operator=(const RepaintNoteSkipper &) = delete;

    private:
        // The scene may go before the skipper (a scene being freed).
        QPointer<QGraphicsScene> m_scene;
        bool m_wasSkipping;
    };

    // The selection of very many objects (all that a document file held), made over several
    // event-loop turns: select() a part at a time, then commit() rebuilds the selection state
    // once, from what the parts worked out. Qt is not asked for the whole selection, which
    // costs more than all the rest for many items. A rebuild by anyone else in between takes
    // in what was selected so far.
    class BulkSelection
    {
    public:
        explicit BulkSelection(MV_QGraphicsScene *scene);
        ~BulkSelection();
        BulkSelection(const BulkSelection &) = delete;
        BulkSelection &operator=(const BulkSelection &) = delete;

        // Which objects select() takes in besides those it selects: those selected already
        // were counted by the selection as last rebuilt; objects that came into the scene
        // selected (a document's objects are read so) were not, and are taken in with
        // AlsoThoseSelected.
        enum Taken { NotYetSelected, AlsoThoseSelected };
        // Selects the objects of this scene that are not selected yet (hidden, locked and
        // grouped ones refuse).
        void select(const QList<MV_PlotObject *> &objects, Taken taken = NotYetSelected);
        // The selection as last rebuilt, plus what select() added since, becomes the state.
        void commit();

    private:
        // Selects the layers-tree rows of the objects as they are selected, so that the
        // rebuild finds the tree's selection (nearly) made.
        void selectRows(const QList<MV_PlotObject *> &objects);

        QPointer<MV_QGraphicsScene> m_scene;
        QMetaObject::Connection m_rebuilt;
        QList<QGraphicsItem *> m_selected;
        SelectionTally m_tally;
        // Where the next object's row is expected among the top-level rows; searches left
        // when the rows are not where expected.
        int m_rowHint = -1;
        int m_rowSearches = 0;
        // Whether every row of what was selected here was selected in the tree as well.
        bool m_rowsComplete = true;
    };

signals:
    void selectionPropertiesChanged();
    void zoomToSelectionSignal();
    // What the scene asks of the frame around its selection (see SelectionFrame): to hug
    // `polygon`, in scene coordinates, or to hide.
    void frameFitRequested(const QPolygonF &polygon);
    void frameHideRequested();
    // The selection list and the frame have been rebuilt; the layers tree mirrors them.
    void selectionRebuilt();

public slots:
    virtual void updateSelectedItems();
    virtual void updateSelectionProperties();
    void alignSelectedItems(Qt::Alignment alignmentFlags);
    // Spreads three or more selected objects evenly, as one undo step "Distribute Items".
    void distributeSelectedItems();
    void refreshSelection();

public:
    // Shows the top-level drawings from pictures when there are many (see ScenePicture).
    ScenePicture *drawingsPicture() const { return m_drawingsPicture; }
    // A scene being freed shows nothing any more: the picture goes first, with what it
    // holds of the drawings, so that each drawing's data goes with the drawing.
    void dropDrawingsPicture();
    // Draws these top-level items, given from the bottom up, and what they hold, as a view
    // draws them, onto a painter set to the view's transform; nothing is left out for lying
    // outside the part of the view being painted.
    void drawTopLevelItems(QPainter *painter, const QList<QGraphicsItem *> &items);

private slots:
    void onSelectionBoxTransformed(bool mergeUndoCommand);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void applyBedStyle();
    // The transform the selection frame's current gesture started from; identity without a frame.
    QTransform frameStartTransform() const;
    // Selects or deselects the items and rebuilds the selection state once.
    void setItemsSelected(const QList<QGraphicsItem *> &items, bool selected);
    // Makes `selected`, exactly the selected items, the selection state: list, frame, layers
    // tree and summary; `tally` is that of `selected`, and the items of `unbased` are the
    // ones whose base transforms are still to be taken.
    void commitSelection(const QList<QGraphicsItem *> &selected, const SelectionTally &tally,
                         const QList<QGraphicsItem *> &unbased);

    // One part of a deselection in parts, until `deadline`; true once it is done.
    bool deselectPart(const class QDeadlineTimer &deadline);

    int m_rebuildBlockers = 0;
    // The objects selected when a deselection in parts began, and how many are deselected.
    QList<QGraphicsItem *> m_deselecting;
    int m_deselected = 0;
    bool m_deselectingInParts = false;
    class QTimer *m_deselectTurn = nullptr;
    // Top-level plot objects inserted and not removed: the z value of the next
    // object on a scene without a layers tree.
    int m_topLevelObjects = 0;
    ScenePicture *m_drawingsPicture = nullptr;
    // Objects freeLater has still to free, the next one last.
    QList<QPointer<MV_PlotObject>> m_toFree;
    // The members of groups of m_toFree being freed, the next one last: they go before
    // their groups, whose child items they may still be.
    QList<QPointer<MV_PlotObject>> m_membersToFree;
    class QTimer *m_freeTurn = nullptr;
    // Frees objects of m_toFree, the members of groups first, until `deadline`; true once
    // none is left.
    bool freeSome(const class QDeadlineTimer &deadline);
};
