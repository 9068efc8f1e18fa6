#pragma once
// Brings the groups an importer made into a document in slices of GUI-thread work, one
// slice per turn of the event loop, so that the window stays responsive (it can be
// panned and zoomed) while a drawing of many thousands of objects lands.
//
// The groups enter the scene at once but unseen: not drawn (a group of plain drawings
// draws them once all have joined it, see MV_GroupItem::drawsChildren), not selectable,
// without rows in the layers tree, outside the undo stack, asking the views for no
// repaint as they grow (a group that comes in pieces takes their area when it lands);
// their drawings then become their child items slice by slice. When the last slice is done the groups land as one
// undo step (so the document is marked changed once), show, and are selected. Until
// then nothing that works on the document's objects (run, save, the layers tree, undo)
// sees them. Groups of many drawings land in up to four turns of their own: their last
// drawings join them and Qt sorts them; they show; they enter the document as one undo
// step, rows in the layers tree and all; they become selectable and are selected. A step
// follows in the turn before when that turn had time left for it, but for entering the
// document when a group shows a picture: the views first paint the groups shown (workers
// then draw the picture while the last steps run).
// Closing the document meanwhile discards them; another import or an undo meanwhile
// goes on as usual. Until they enter the document they can be dropped (discard), leaving
// nothing behind; from then on they land.
//
// The groups may come whole (start), or in pieces while the file is still being read
// (begin, then addGroup, addPiece and completeGroup for each group, and end).
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>

class MV_GroupItem;
class MV_QGraphicsScene;
struct ImportedPiece;

class SceneImport : public QObject
{
    Q_OBJECT
public:
    // GUI-thread work per slice.
    static constexpr int SliceMilliseconds = 20;

    // Starts bringing `groups` (made by createImportedGroup and moved to this thread)
    // into `scene`, which owns the import and the groups from now on. The first slice
    // runs at once; finished() comes in a later turn of the event loop.
    // Without `select` the selection is left as it was when they land.
    static SceneImport *start(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups,
                              int sliceMilliseconds = SliceMilliseconds, bool select = true);

    // Starts an import whose groups come in pieces; the scene owns it.
    static SceneImport *begin(MV_QGraphicsScene *scene, int sliceMilliseconds = SliceMilliseconds);
    // A group without drawings yet (made in this thread), placed unseen after the
    // groups added before; `count` is the number of drawings to come when known, else -1.
    void addGroup(MV_GroupItem *group, int count = -1);
    // Drawings of a group added before, in order, made by makeImportedPiece and moved
    // to this thread.
    void addPiece(MV_GroupItem *group, const ImportedPiece &piece);
    // All the group's drawings have come. Without `named` their names are still being made:
    // the drawings join the group and it shows meanwhile, but the groups enter the document
    // only once namesGiven has been told for it.
    void completeGroup(MV_GroupItem *group, bool named = true);
    void namesGiven(MV_GroupItem *group);
    // No more groups: they land once all their drawings have joined them.
    void end();
    // Drops the groups and what has come of them, and finished() follows; false when they
    // have entered the document already: they land then.
    bool discard();
    // Whether discard would drop them.
    bool discardable() const { return !m_entered && !m_finished; }

    // The file the groups come from, named when the document is asked for meanwhile.
    void setSource(const QString &fileName) { m_source = fileName; }
    QString source() const { return m_source; }
    // The first import into `scene` whose groups have not landed yet (and were not
    // dropped); null when none is coming in.
    static const SceneImport *stillComingInto(const MV_QGraphicsScene *scene);

    ~SceneImport() override;

signals:
    // The groups are entering the document (their undo step is being made): they land.
    void entering();
    // The groups have landed, were discarded, or the document was closed before.
    void finished();

private:
    SceneImport(MV_QGraphicsScene *scene, int sliceMilliseconds);
    struct Group {
        QPointer<MV_GroupItem> item;
        bool complete = false;
        // Drawings whose stacking is set: those that joined before their number was
        // known are given it once the group is complete.
        int stacked = 0;
        int expected = -1;
        bool named = true;
    };
    Group *groupOf(MV_GroupItem *item);
    void schedule();
    void step();
    bool stackChildren(Group &group, const class QDeadlineTimer &deadline);
    bool landsInTurns() const;
    bool allNamed() const;
    void nextLandingTurn();
    void landTurn();
    void join();
    bool show();
    void commit();
    void select();
    void landAndFinish();
    void land();
    void finish();

    QPointer<MV_QGraphicsScene> m_scene;
    QList<Group> m_groups;
    qreal m_nextZ = 0;
    int m_sliceMilliseconds;
    bool m_ended = false;
    bool m_scheduled = false;
    bool m_landing = false;
    enum LandingTurn { Joining, Showing, Entering, Selecting };
    LandingTurn m_landingTurn = Joining;
    // The landing waits at entering the document for names still being made.
    bool m_waitingForNames = false;
    bool m_finished = false;
    bool m_starting = false;
    // The groups have landed or were dropped.
    bool m_done = false;
    bool m_dropped = false;
    // Their undo step is made.
    bool m_entered = false;
    bool m_selects = true;
    QString m_source;
};
