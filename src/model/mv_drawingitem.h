#pragma once
// A plot object for one vector path.
#include "model/mv_plotobject.h"

#include <QBrush>
#include <QPainterPathStroker>
#include <QPen>

#include <memory>

class FillCost;
class FillPicture;

class MV_DrawingItem : public MV_PlotObject
{
    Q_OBJECT
public:
    // Shape kinds carried in the record.
    enum ShapeKind : int { OtherShape = 0, LineShape = 1, CircleShape = 2, RectangleShape = 3, PolygonShape = 4 };

    MV_DrawingItem(QPainterPath path, QString name, QTransform transform, int isHole = 0,
                   QGraphicsItem *parent = nullptr);
    explicit MV_DrawingItem(QGraphicsItem *parent = nullptr, int isHole = 0);
    ~MV_DrawingItem() override;

    // A drawing with the identity transform in plot mode `plotMode` from the start,
    // made as the full constructor makes one but without its debug lines: the item
    // factory makes them by the thousand and logs once for all of them.
    static MV_DrawingItem *createInBulk(QPainterPath path, QString name, int isHole, int plotMode);

    // The path; it changes through setPath only.
    QPainterPath itemPath;
    QBrush selectedBrush;
    QBrush normalBrush;
    QPen selectedPen;
    QPen normalPen;
    int isHole = 0;
    int shapeKind = OtherShape;

    // The outline of a pen 3 units wide with square caps and bevel joins along the
    // path: the object's shape in outline mode. Made when first needed.
    const QPainterPath &strokePath() const;
    // The stroker that makes it (one per thread; all drawings stroke alike).
    static const QPainterPathStroker &stroker();

    void setPlotMode(int mode) override;
    QPainterPath path() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return ItemType::Drawing; }
    QPainterPath shape() const override;
    QRectF boundingRect() const override;

    void setPath(QPainterPath path);
    void applyPlotModeStyle();

    // Whether its last paint onto a view showed its fill from a picture made for the view as it
    // is (see FillPicture).
    bool drewFillPicture() const { return m_drewFillPicture; }

    // "Line", "Circle", "Rectangle", "Polygon", "No Type" or "Unknown Type".
    static QString shapeKindName(const QPainterPath &path);
    // The shape kind of that name, without the classifier's debug line.
    static int shapeKindOf(const QPainterPath &path);
    // Shape kind for a classifier name (0 for "No Type", "Unknown Type" and others).
    static int shapeKindFromName(const QString &name);

protected:
    bool currentThumbnailLook(ThumbnailLook &look) const override;
    void recordThumbnailLook() override;
    void recordedThumbnailLook(ThumbnailLook &look) const override;
    void paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *option,
                        const ThumbnailLook *look) override;

private:
    struct InBulk {};
    MV_DrawingItem(QPainterPath path, QString name, int isHole, int plotMode, InBulk);
    void initStyle();
    // Shows its fill with `brush` from a picture on a view that cannot fill its path within a
    // frame (see FillPicture); false when it is to be filled straight.
    bool fillFromPicture(QPainter *painter, QWidget *widget, const QBrush &brush);

    mutable QPainterPath m_strokePath;
    mutable bool m_strokeDue = true;
    // The path's bounding rectangle: asked for by the scene for every item at every
    // paint, while drawing the path leaves the path's own cache of it dirty.
    mutable QRectF m_bounds;
    mutable bool m_boundsDue = true;
    ThumbnailLook m_thumbnailLook;
    // What filling the path costs, and its fill's pictures: made for a path whose fill may
    // take longer than a frame.
    std::unique_ptr<FillCost> m_fillCost;
    std::unique_ptr<FillPicture> m_fillPicture;
    bool m_drewFillPicture = false;
};
