#pragma once
// A plot object that holds other plot objects as its child items.
#include "model/grouppicture.h"
#include "model/mv_plotobject.h"

#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class GroupPicture;
namespace grouppicture {
class DirectCostMap;
}
class MV_DrawingItem;
class MV_ImageItem;
struct ImportedPiece;
class QDeadlineTimer;

class MV_GroupItem : public MV_PlotObject, public PictureSubject
{
    Q_OBJECT
public:
    // When the adopted objects become child items: at once, or in slices through
    // attachChildren (an import brings a large group into a document so).
    enum ChildAttachment { AttachNow, AttachLater };
    // A group of at least this many members comes into a document a slice at a time:
    // its members join it in slices, and Qt's sort of them by stacking order (at the
    // first look at its child items) takes a turn of its own.
    static constexpr int MembersJoiningInSlices = 4096;

    MV_GroupItem(QList<MV_PlotObject *> items, QString name, QTransform transform,
                 QGraphicsItem *parent = nullptr, ChildAttachment attachment = AttachNow);
    explicit MV_GroupItem(QGraphicsItem *parent = nullptr);
    ~MV_GroupItem() override;

    QRectF bounds;
    QList<MV_PlotObject *> allChildren;
    QList<MV_ImageItem *> imageChildren;
    QList<MV_DrawingItem *> drawingChildren;
    QList<MV_GroupItem *> groupChildren;

    // The paths of the drawing children and the combined paths of the group children,
    // each mapped into the group's coordinates, in adoption order. Made from the
    // children when first asked for, and kept.
    const QPainterPath &unitedPath() const;

    void setItemZValue(qreal z, qreal span) override;
    void setPlotMode(int mode) override;
    QPainterPath path() const override;
    QPainterPath visiblePath() const override;
    QRectF visibleBoundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return ItemType::Group; }
    QRectF boundingRect() const override;

    void adoptItems(QList<MV_PlotObject *> items, ChildAttachment attachment = AttachNow);
    // Recomputes `bounds` from the children where they sit in the group (children whose
    // pictures were made later, in the GUI thread, change their size).
    void updateBounds();

    // Makes the adopted objects that are not child items yet child items, in adoption
    // order, until the deadline has passed or only `leave` of them wait; true when none
    // is left. The group owns them until then.
    bool attachChildren(const QDeadlineTimer &deadline, int leave = 0);
    int unattachedChildren() const { return allChildren.size() - m_attached; }
    bool hasUnattachedChildren() const { return unattachedChildren() > 0; }
    // Has Qt's list of the child items in stacking order now, which Qt would sort at their
    // first paint. Children that joined in that order (as adopted ones mostly do) are
    // checked each against the next instead: Qt's sort of tens of thousands takes a turn.
    void sortChildItems();

    // An imported group in the making (see SceneImport): the drawings of pieces made in
    // worker threads by makeImportedPiece join it a piece at a time, not yet as child items.
    void adoptImportedPiece(const ImportedPiece &piece);
    // Whether the drawings of such a piece all show in one thin outline look, each in its
    // own look and coordinates (see sharedStroke), and that look's pen: the worker that
    // made them finds it out.
    static bool shareOwnStroke(const QList<MV_PlotObject *> &drawings, QPen &pen);
    // The group's area takes in the pieces' rectangles that joined since it last did.
    void takeJoinedBounds();
    // About to show in the view whose viewport is `viewport`, seen through `viewTransform`:
    // a group shown from a picture has it drawn now, not from its first paint there.
    void preparePicture(QWidget *viewport, const QTransform &viewTransform, QPainter::RenderHints hints);
    // A run of whole paths of the combined path, and the rectangle of its control points.
    struct PathRun {
        QPainterPath path;
        QRectF bounds;
    };
    // Its combined path in runs, made in a worker thread from its drawings as they were at
    // pathsVersion() `version`: taken unless they have changed since, or the group has
    // made it itself meanwhile. The runs are joined when the whole is first asked for.
    void offerUnitedPath(const QVector<PathRun> &runs, quint64 version);
    // The runs taken (none when the group made its combined path itself, or since its
    // drawings changed).
    const QVector<PathRun> &unitedPathRuns() const { return m_unitedRuns; }
    // A worker is making its combined path from its drawings as they are, to offer it:
    // until it comes (or they change), its pictures wait for it rather than take a share
    // of every drawing's path.
    void expectUnitedPath()
    {
        m_unitedPathComing = m_unitedPathDue;
        m_unitedPathComingFor = m_pathsVersion;
    }
    quint64 pathsVersion() const { return m_pathsVersion; }
    // Counts the changes of its drawings, their looks or which of them show.
    quint64 drawingsVersion() const { return m_drawingsVersion; }
    // Whether its combined path is made, or its runs (else it is made from the children
    // when first asked for).
    bool hasUnitedPath() const { return !m_unitedPathDue; }

    // Whether the group draws its drawings itself (see paint); they then have no
    // contents of their own for the scene.
    bool drawsChildren() const { return m_drawsChildren; }
    // Whether none of its child items draws anything of its own or holds items of its own:
    // a paint of the scene then draws all it shows of them when it paints the group.
    bool childItemsDrawNothing() const;
    // Whether its last paint stroked all its drawings as one path.
    bool drewAsOnePath() const { return m_drewAsOnePath; }
    // Whether its last paint laid a picture of its drawings made off the GUI thread for
    // the view as it is (a large group, see GroupPicture).
    bool drewPicture() const { return m_drewPicture; }
    // What drawing its drawings straight onto a device costs (see GroupPicture), worked
    // out now if it is not known yet; for an imported group made from the costs its
    // pieces brought (see adoptImportedPiece).
    const grouppicture::DirectCostMap &drawingCosts() const override;
    double shownCost(grouppicture::Engine engine, const QTransform &toDevice, const QRect &deviceRect) override;
    QRectF pictureBounds() const override { return boundingRect(); }
    std::shared_ptr<const PictureStrokes> gatherPictureStrokes(grouppicture::Gathering &gathering,
                                                               const QDeadlineTimer &deadline) override;
    void pictureReady() override { update(); }
    // The pictures go now, with what they hold of the drawings: a group being freed a
    // slice at a time then frees each drawing's data with the drawing, not all at once.
    void dropPictures() { m_picture.reset(); }
    // For a group being freed a slice at a time: its members, in the order it adopted them
    // (also those that are not its child items yet), which leave its lists, so that freeing
    // them one by one costs no search there. Its pictures go first, so that each member's
    // data goes with the member. Their rows leave the group's row while it is in a tree,
    // which would hear of each one freed; out of a tree, each row leaves its parent's list at
    // once when it is the first there. The members are freed first-first, before the group.
    QList<MV_PlotObject *> releaseMembers();
    // The same, appended to a stack that is freed from its end: the first member last, so that
    // it is taken next. Returns how many.
    template<typename Stack>
    int releaseMembersOnto(Stack &stack)
    {
        const QList<MV_PlotObject *> members = releaseMembers();
        for (int i = members.size() - 1; i >= 0; --i)
            stack.append(members.at(i));
        return members.size();
    }

protected:
    // A child whose path, look or visibility changed.
    void memberChanged(MV_PlotObject *member, bool pathChanged) override;
    // A child was selected, moved (`placeChanged`), or shows progress: from then on the children
    // draw themselves.
    void memberEdited(bool placeChanged) override;
    // Drops a child that is destroyed or adopted by another group from the lists.
    void memberGone(MV_PlotObject *child) override;
    void memberItemChanged() override { ++m_memberItemsVersion; }
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    bool renderThumbnailLater(int kind) const override;
    void paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *option,
                        const ThumbnailLook *look) override;
    bool paintThumbnailChildren(QPainter *painter, const QHash<const QGraphicsItem *, ThumbnailLook> *looks) override;

private:
    friend class MV_PlotObject;
    friend class ChildItemsOutOfSight;
    void adopt(MV_PlotObject *item);
    void updateContainsChildrenFlag();
    void updateChildDrawing();
    void dropJoinedCosts() const;
    bool joinedCostsMakeTheMap() const;
    // The drawings, their looks or which of them show changed.
    void drawingsChanged();
    bool paintPicture(QPainter *painter, QWidget *widget);
    // The costs when they are known or quickly worked out; else null, and they are
    // worked out a part per turn.
    const grouppicture::DirectCostMap *knownDrawingCosts() const;
    // What drawing all the shown drawings costs, guessed while it is being worked out.
    double drawingCost(grouppicture::Engine engine) const;
    bool thumbnailsDrawableElsewhere() const;
    bool mostlyInView(QPainter *painter) const;
    // `widget`: the viewport of the view painted, if any.
    void paintChildren(QPainter *painter, QWidget *widget);
    template <typename LookOf>
    bool sharedStroke(QPen &pen, const LookOf &lookOf) const;
    template <typename Drawings, typename LookOf>
    static bool drawnInOneStroke(const Drawings &drawings, QPen &pen, const LookOf &lookOf);
    bool sharedThumbnailStroke(QPen &pen, const QHash<const QGraphicsItem *, ThumbnailLook> *looks) const;
    // sharedStroke with each drawing in its own look, known while the drawings stay as
    // they were when it was worked out or brought by the pieces of an import.
    bool sharedOwnStroke(QPen &pen) const;
    bool sharedOwnLookKnown() const
    {
        return m_sharedOwnLookFor.first == m_drawingsVersion && m_sharedOwnLookFor.second == m_pathsVersion;
    }

    // The paths of the drawings changed: the combined path is to be made again.
    void unitedPathChanged();
    // A member's path changed, or where it lies, or it left: the combined path is to be made
    // again, and so is that of the group this one is a member of.
    void memberPathsChanged();
    // The combined path stroked with `pen` (one look shared by all the drawings) as picture
    // strokes: the runs it was joined from, which the workers of a picture draw side by
    // side, or the whole.
    void addUnitedStrokes(PictureStrokes &strokes, const QPen &pen) const;

    mutable QPainterPath m_unitedPath;
    mutable bool m_unitedPathDue = true;
    // The runs of an import's combined path (none for one the group made), and whether
    // they are still to be joined into it.
    QVector<PathRun> m_unitedRuns;
    mutable bool m_unitedRunsDue = false;
    // See expectUnitedPath: for the drawings as of that paths version.
    bool m_unitedPathComing = false;
    quint64 m_unitedPathComingFor = 0;
    bool unitedPathComing() const
    {
        return m_unitedPathComing && m_unitedPathDue && m_unitedPathComingFor == m_pathsVersion;
    }
    // allChildren before this index are child items; the rest wait for attachChildren.
    int m_attached = 0;
    QRectF m_joinedBounds;
    bool m_childPathChanged = false;
    bool m_childEdited = false;
    bool m_drawsChildren = false;
    bool m_drewAsOnePath = false;
    bool m_drewPicture = false;
    // Counts the changes of the members' flags and of their own child items.
    quint64 m_memberItemsVersion = 0;
    // Whether the child items draw nothing (see childItemsDrawNothing), as of the versions
    // and the number of child items it was looked at for.
    struct ChildItemsLook {
        quint64 drawings = 0, memberItems = 0;
        int childItems = -1;
        bool drawNothing = false;
    };
    mutable ChildItemsLook m_childItemsLook;
    // Worked out when first needed after a change of the drawings.
    mutable std::unique_ptr<const grouppicture::DirectCostMap> m_drawingCosts;
    // Whether they are being worked out a part per turn (see knownDrawingCosts).
    mutable bool m_drawingCostsDue = false;
    // Counts the changes of the drawings, their looks or which of them show.
    quint64 m_drawingsVersion = 0;
    // Counts the changes of what the combined path is made of: drawings joining or
    // leaving, their paths or their places changed.
    quint64 m_pathsVersion = 0;
    // The areas of drawingChildren, in their order, as of m_childAreasVersion of
    // m_pathsVersion: a paint zoomed in passes over those off the device without a look
    // at each drawing.
    std::vector<QRectF> m_childAreas;
    quint64 m_childAreasVersion = 0;
    // Whether the drawings all show in one thin outline look, each in its own (see
    // sharedOwnStroke), and that look's pen; as of these versions of m_drawingsVersion and
    // m_pathsVersion.
    mutable bool m_sharedOwnLook = false;
    mutable QPen m_sharedOwnPen;
    mutable std::pair<quint64, quint64> m_sharedOwnLookFor{~quint64(0), ~quint64(0)};
    // The costs of an imported group's drawings, each worked out in the worker that made
    // it, in adoption order; they make the map once the group's area holds them all.
    mutable std::vector<grouppicture::DirectCostMap::Drawing> m_joinedCosts;
    std::unique_ptr<GroupPicture> m_picture;
    mutable bool m_thumbnailsInFlight = false;
    // The drawings being gathered a part per turn for thumbnails drawn by a worker, while
    // they are (see renderThumbnailLater).
    struct ThumbnailGathering;
    mutable std::shared_ptr<ThumbnailGathering> m_thumbnailGathering;
    // A member left the group, or is about to be freed: what was gathered of the members
    // is dropped, and the gathering starts over from the group as it then is.
    void restartThumbnailGathering();
};

// While it lives, Qt leaves out the child items of groups whose child items draw nothing (see
// MV_GroupItem::childItemsDrawNothing): Qt goes through each child item of a group one by one,
// also each of hundreds of thousands of drawings that a group draws itself and that draw nothing
// of their own, at every paint of a view (it took most of a paint of 370,000 drawings in 24
// groups), and at every move of the group (its index of the scene takes each out and puts it back,
// and the next processing of the scene's changes goes through them). Where Qt worked out a
// group's new place in the scene meanwhile, which tells each child item to work out its own anew,
// the group's place is left due when they are given back: Qt tells them at its next look at the
// group's place or theirs.
class ChildItemsOutOfSight
{
public:
    // The child items of the scene's top-level groups: for a paint of a view.
    explicit ChildItemsOutOfSight(QGraphicsScene *scene);
    // The child items of `group` alone, when none of them is in Qt's index of the scene on its
    // own (the group's area holds them): for a move of the group.
    explicit ChildItemsOutOfSight(MV_GroupItem *group);
    ~ChildItemsOutOfSight();
    ChildItemsOutOfSight(const ChildItemsOutOfSight &) = delete;
    ChildItemsOutOfSight &operator=(const ChildItemsOutOfSight &) = delete;
    // Whether it holds the child items of any group aside.
    bool holdsAny() const { return !m_aside.empty(); }

private:
    struct Aside {
        QPointer<MV_GroupItem> group;
        QList<QGraphicsItem *> childItems;
        // Whether the group's place in the scene was due to be worked out anew, and the place
        // as it was last worked out.
        bool placeDue = false;
        QTransform place;
    };
    void setAside(MV_GroupItem *group);
    std::vector<Aside> m_aside;
};
