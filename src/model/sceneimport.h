#pragma once
// Brings the groups an importer made into a document in slices of GUI-thread work, one
// slice per turn of the event loop, so that the window stays responsive (it can be
// panned and zoomed) while a drawing of many thousands of objects lands.
//
// The groups enter the scene at once but unseen: not drawn (a group of plain drawings
// draws them once all have joined it, see MV_GroupItem::drawsChildren), not selectable,
// without rows in the layers tree, outside the undo stack; their drawings then become
// their child items slice by slice. When the last slice is done the groups land as one
// undo step (so the document is marked changed once), show, and are selected. Until
// then nothing that works on the document's objects (run, save, the layers tree, undo)
// sees them.
// Closing the document meanwhile discards them; another import or an undo meanwhile
// goes on as usual.
#include <QList>
#include <QObject>
#include <QPointer>

class MV_GroupItem;
class MV_QGraphicsScene;

class SceneImport : public QObject
{
    Q_OBJECT
public:
    // GUI-thread work per slice.
    static constexpr int SliceMilliseconds = 20;

    // Starts bringing `groups` (made by createImportedGroup and moved to this thread)
    // into `scene`, which owns the import and the groups from now on. The first slice
    // runs at once; finished() comes in a later turn of the event loop.
    static SceneImport *start(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups,
                              int sliceMilliseconds = SliceMilliseconds);

    ~SceneImport() override;

signals:
    // The groups have landed, or the document was closed before.
    void finished();

private:
    SceneImport(MV_QGraphicsScene *scene, const QList<MV_GroupItem *> &groups, int sliceMilliseconds);
    void step();
    void landAndFinish();
    void land();
    void finish();

    QPointer<MV_QGraphicsScene> m_scene;
    QList<QPointer<MV_GroupItem>> m_groups;
    int m_sliceMilliseconds;
    int m_next = 0;
    bool m_finished = false;
};
