#pragma once
// Base of every object placed on a document: paths, groups, images and text.
#include "model/itemtypes.h"
#include "model/plotproperties.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

class MV_GroupItem;
class MV_TreeItem;
class ScenePicture;
class QStyleOptionGraphicsItem;

class MV_PlotObject : public QGraphicsObject
{
    Q_OBJECT
public:
    MV_PlotObject(QString name, QTransform transform, QGraphicsItem *parent = nullptr);
    explicit MV_PlotObject(QGraphicsItem *parent = nullptr);
    ~MV_PlotObject() override;

    // Thumbnail limits of a plain, a selected and a hovered layers-tree row.
    static constexpr int ThumbnailSize = 40;
    static constexpr int SelectedThumbnailSize = 42;
    static constexpr int HoverThumbnailSize = 44;

    QString name;
    PlotPropertiesPtr plotProperties;
    MV_TreeItem *treeItem = nullptr;
    int plotMode = PlotFill;
    QStringList infillCommands;
    QList<double> infillProgressMarks;
    QStringList outlineCommands;
    QList<QPointF> outlinePoints;
    // Set on objects built outside the GUI thread whose pixmaps or text documents must not
    // stay as made there (images, texts, and the groups holding them): finishGuiWork makes
    // them in the GUI thread.
    bool guiWorkPending = false;

    virtual void setItemZValue(qreal z, qreal span);
    virtual void setPlotMode(int mode);
    virtual QPainterPath path() const;
    // The path without what is hidden inside the object (a group's hidden members, at any
    // depth), in item coordinates: what a run engraves or cuts of it, and what an export writes.
    virtual QPainterPath visiblePath() const { return path(); }
    // The bounds of what shows of the object, in item coordinates: a group's hidden members, at
    // any depth, left out.
    virtual QRectF visibleBoundingRect() const { return boundingRect(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    void createTreeItem();
    // Records the object as its thumbnails are to show it; the pictures are drawn
    // from that record when they are first asked for (in the GUI thread).
    void updateThumbnails();
    // The pictures of a plain, a selected and a hovered layers-tree row; null for an
    // object less than half a unit wide or high.
    const QPixmap &thumbnail() const { return thumbnailPicture(0); }
    const QPixmap &selectedThumbnail() const { return thumbnailPicture(1); }
    const QPixmap &hoverThumbnail() const { return thumbnailPicture(2); }
    static bool isInGuiThread();
    // Whether the progress drawing shows anything.
    bool hasProgress() const
    {
        return m_progress
            && ((m_progress->rect.width() > 0 && m_progress->rect.height() > 0) || !m_progress->path.isEmpty());
    }
    // The transform the object was made with, and the one a transform of the selection
    // starts from (see MV_QGraphicsScene); most objects keep the identity for both.
    QTransform initialTransform() const { return m_transforms ? m_transforms->initial : QTransform(); }
    QTransform baseTransform() const { return m_transforms ? m_transforms->base : QTransform(); }
    void setBaseTransform(const QTransform &transform);
    // Sets the object's transform, as setTransform does, for a move of the object by the user:
    // a group whose drawings draw nothing of their own moves without Qt going through them.
    void setPlacement(const QTransform &transform);
    // The run's progress through this object, in percent; the band of the fill done so far
    // (scene coordinates) and the outline done so far (the object's own).
    int progressValue() const { return m_progress ? m_progress->value : 0; }
    QRectF progressRect() const { return m_progress ? m_progress->rect : QRectF(); }
    QPainterPath progressPath() const { return m_progress ? m_progress->path : QPainterPath(); }
    void setTreeItem(MV_TreeItem *item);

    // Size of a thumbnail with limit `limit` for a picture of `pictureSize` pixels:
    // the picture itself when it fits, else scaled into the square keeping its aspect.
    static QSize thumbnailSizeFor(const QSize &pictureSize, int limit);
    // Paints `item` and its descendants as they look now, each where it sits in `item`; those
    // hidden inside it are left out.
    static void paintItemAndChildren(QGraphicsItem *item, QPainter *painter,
                                     const QStyleOptionGraphicsItem *option);

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

public slots:
    virtual void onFillProgress(int uptoIndex, int itemProgress);
    virtual void onOutlineProgress(int uptoIndex, int itemProgress);

protected:
    // The fill and outline progress, drawn over the object's own content (never
    // into the thumbnails).
    void paintProgress(QPainter *painter);

    // The pen and brush a drawing object's thumbnails show it with.
    struct ThumbnailLook {
        QPen pen;
        QBrush brush;
    };
    // The look of this object at this moment, when it has one of its own (drawings).
    virtual bool currentThumbnailLook(ThumbnailLook &) const { return false; }
    // Keeps the current look as the one its own thumbnails show, and gives it back.
    virtual void recordThumbnailLook() {}
    virtual void recordedThumbnailLook(ThumbnailLook &) const {}
    // Paints the object for a thumbnail: with `look` when given, else as recorded.
    virtual void paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                const ThumbnailLook *look);
    // Paints the children for a thumbnail all at once, with the looks given (else as
    // recorded); false when they are to be painted one by one.
    virtual bool paintThumbnailChildren(QPainter *, const QHash<const QGraphicsItem *, ThumbnailLook> *)
    {
        return false;
    }
    // The object that adopted this one as a member (a group); null outside groups.
    MV_PlotObject *holder() const { return m_holder; }

protected:
    // What an object that holds others (a group) hears of its members: a member's path, look
    // or visibility changed; a member was selected, moved or shows progress; a member goes
    // (destroyed, or adopted by another holder). Other objects hold none and ignore them.
    virtual void memberChanged(MV_PlotObject * /*member*/, bool /*pathChanged*/) {}
    virtual void memberEdited(bool /*placeChanged*/) {}
    virtual void memberGone(MV_PlotObject * /*member*/) {}
    // A member's flags changed, or it gained or lost child items of its own.
    virtual void memberItemChanged() {}
    // Tells this object's holder, if any.
    void tellHolderChanged(bool pathChanged)
    {
        if (m_holder)
            m_holder->memberChanged(this, pathChanged);
        else
            tellScenePicture(pathChanged);
    }
    // Tells the scene's picture of its top-level drawings that this one changed: which
    // drawings there are, where or in what order (`members`), or how this one looks.
    // With `anyKind` a top-level object of another kind tells too (it came or goes).
    void tellScenePicture(bool members, bool anyKind = false) const;
    // The scene's picture of its top-level drawings, when this is one of them (or any
    // top-level object, with `anyKind`).
    ScenePicture *scenePictureToTell(bool anyKind = false) const;
    // Has the thumbnail of `kind` drawn elsewhere and taken when done (see takeThumbnail);
    // false when it is to be drawn now.
    virtual bool renderThumbnailLater(int) const { return false; }
    // The thumbnail of `kind` drawn elsewhere for the look recorded as `version`; false
    // when the look has changed since.
    bool takeThumbnail(int kind, quint64 version, const QImage &picture) const;
    quint64 thumbnailVersion() const { return m_thumbnailVersion; }
    // The size of the thumbnail of `kind` of an object with these bounds, and the
    // transform that puts the object on it; false when it has none.
    static bool thumbnailCanvas(const QRectF &bounds, int kind, QSize &size, QTransform &toPicture);

private:
    friend class MV_GroupItem;
    void init();
    void progressChanged(int itemProgress);
    const QPixmap &thumbnailPicture(int kind) const;
    void renderThumbnail(int kind) const;
    void paintThumbnailTree(QGraphicsItem *item, QPainter *painter, const QStyleOptionGraphicsItem *option) const;

    // Made when either is not the identity: most objects never hold any other, and a large
    // document holds hundreds of thousands.
    struct Transforms {
        QTransform initial;
        QTransform base;
    };
    std::unique_ptr<Transforms> m_transforms;
    // What the progress drawing shows, made at the first progress: most objects never
    // show any, and a large document holds hundreds of thousands.
    struct Progress {
        QRectF rect;
        QLinearGradient gradient;
        QPainterPath path;
        int value = 0;
    };
    Progress &progress();
    std::unique_ptr<Progress> m_progress;
    // Drawn on first use from what updateThumbnails recorded: this object's look and
    // the looks its descendants had then, where those differ from their own records.
    // Made with the first of them.
    QPixmap &thumbnailSlot(int kind) const;
    mutable std::unique_ptr<std::array<QPixmap, 3>> m_thumbnails;
    // One bit for each picture still to be drawn.
    mutable int m_thumbnailsDue = 0;
    // Counts the looks recorded by updateThumbnails.
    quint64 m_thumbnailVersion = 0;
    QHash<const QGraphicsItem *, ThumbnailLook> *m_descendantLooks = nullptr;
    // The object that adopted this one, told when it changes or goes.
    MV_PlotObject *m_holder = nullptr;
    // Whether it showed when last told of its visibility: Qt tells every item that joins a
    // scene that it shows, also one that showed already.
    bool m_shownAsTold = true;
};

// `items` in the order of their addresses. Objects made one after another lie one after another
// in memory, so a pass that touches each of many objects once (a move, its undo step) reads
// forward this way, where the scene's selection comes in the order of a hash.
template <class Item>
QList<Item *> inAddressOrder(QList<Item *> items)
{
    std::sort(items.begin(), items.end(), std::less<Item *>());
    return items;
}
