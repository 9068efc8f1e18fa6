#pragma once
// The scene's own top-level drawings, shown from pictures when there are many.
//
// A document of many separate drawings (not a group) would hold each view for as long
// as drawing all of them takes at every repaint. When that is longer than a frame
// should take, this item, stacked above the bed and below them, lays a picture of them
// drawn by a worker (see GroupPicture), and the drawings leave themselves out of that
// paint (see covers). Only a scene whose top-level objects are all drawings, each
// drawn as it is (opaque, without progress), is shown so; while an object is dragged,
// the drawings draw themselves.
#include "model/grouppicture.h"
#include "model/itemtypes.h"
#include "model/scenewalk.h"

#include <QGraphicsObject>
#include <QList>
#include <memory>

class MV_DrawingItem;

class ScenePicture : public QGraphicsObject, public PictureSubject
{
public:
    ScenePicture();
    ~ScenePicture() override;

    // The picture of a document's scene; null for other scenes, and while one goes.
    static ScenePicture *of(QGraphicsScene *scene);

    // The top-level drawings changed: which they are, their places or stacking order
    // (`members`), or their paths, looks or visibility.
    void drawingsChanged(bool members);
    // Which of the top-level drawings are selected changed.
    void selectionChanged();
    // Takes in the drawings if they changed, instead of in the next paint: until `deadline`,
    // going on from there at the next call (or paint); true once they are taken in.
    bool takeInDrawings(const QDeadlineTimer &deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // A rendering of the scene begins: nothing is laid for it yet.
    void beginFrame() { m_laidOn = nullptr; }
    // Whether this paint of the scene onto `widget` laid the picture that shows the
    // top-level drawings.
    bool covers(const QWidget *widget) const { return widget && m_laidOn == widget; }
    // Whether the last paint laid a picture made for the view as it is.
    bool drewPicture() const { return m_drewCurrent; }
    // Whether a paint of the scene now, with `engine`, would lay the picture instead
    // of the drawings: they take longer to draw than a frame may, none is dragged, and
    // the last paint laid it too (or the drawings changed since).
    bool laysDrawings(grouppicture::Engine engine);
    // The scene's top-level items other than its drawings and this picture, from the
    // bottom up, those stacked below the picture in `below` and the others in
    // `above`. False when their stacking cannot be told from their z values alone
    // (two at one height) or a drawing has items of its own: the scene is then drawn
    // item by item.
    bool itemsBesides(QList<QGraphicsItem *> &below, QList<QGraphicsItem *> &above) const;

    int type() const override { return ItemType::DrawingsPicture; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override { return QPainterPath(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QRectF pictureBounds() const override { return m_bounds; }
    const grouppicture::DirectCostMap &drawingCosts() const override;
    std::shared_ptr<const PictureStrokes> gatherPictureStrokes(grouppicture::Gathering &gathering,
                                                               const QDeadlineTimer &deadline) override;
    void pictureReady() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    struct Gathering;
    bool gatherMembers(const QDeadlineTimer &deadline);
    // Takes in what a gathering found once it has seen every item.
    void gatherMembersFound();
    // The item's rectangle follows where the drawings lie (see boundingRect).
    void takePlace();

    QList<MV_DrawingItem *> m_drawings;
    QRectF m_bounds;
    // The item's rectangle: the drawings' bounds as last taken in.
    QRectF m_place;
    bool m_membersDue = true;
    bool m_showable = false;
    bool m_drewCurrent = false;
    // The last paint left the drawings to draw themselves.
    bool m_drewDrawings = false;
    const QWidget *m_laidOn = nullptr;
    mutable std::unique_ptr<const grouppicture::DirectCostMap> m_costs;
    std::unique_ptr<GroupPicture> m_picture;
    // The scene's top-level items other than its drawings and this, as itemsBesides last
    // found them in `of`, the scene's items then; whether a drawing held items of its own.
    struct Besides {
        QList<QGraphicsItem *> of;
        QList<QGraphicsItem *> items;
        bool drawingsHoldItems = false;
    };
    mutable std::unique_ptr<Besides> m_besides;
    // A gathering of the drawings under way (see takeInDrawings).
    SceneWalk m_walk;
    std::unique_ptr<Gathering> m_gathering;
};
