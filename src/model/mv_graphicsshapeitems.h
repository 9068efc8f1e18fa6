#pragma once
// The drawing items made by the drawing tools, one per tool, with the parameters
// that the tools and the shape controls edit.
//
// A file or a copy holds such an object's path and shape kind only. The parameters are found
// again from the path, so that the object read or copied is the tool's object it was.
#include "model/mv_drawingitem.h"

#include <QLineF>

class MV_GraphicsLineItem : public MV_DrawingItem
{
public:
    using MV_DrawingItem::MV_DrawingItem;
    QPainterPath linePath;
    QLineF line;
    QPointF endPoint;
};

class MV_GraphicsRectItem : public MV_DrawingItem
{
public:
    using MV_DrawingItem::MV_DrawingItem;
    QRectF rect;
    qreal xRadius = 0;
    qreal yRadius = 0;
    // addRoundedRect of `rect` with the corner radii in absolute size.
    QPainterPath buildPath() const;
    static QPainterPath roundedRectPath(const QRectF &rect, qreal xRadius, qreal yRadius);
};

class MV_GraphicsCircleItem : public MV_DrawingItem
{
public:
    using MV_DrawingItem::MV_DrawingItem;
    QPointF center;
    qreal xRadius = 0;
    qreal yRadius = 0;
    // The ellipse around `center` with the two radii.
    QPainterPath buildPath() const;
    static QPainterPath ellipsePath(const QPointF &center, qreal xRadius, qreal yRadius);
};

class MV_GraphicsPolygonItem : public MV_DrawingItem
{
public:
    using MV_DrawingItem::MV_DrawingItem;
    QPointF center;
    qreal radius = 0;
    int sideCount = 6;
    // The closed regular polygon: first corner right of the centre, corners
    // clockwise on screen, first corner repeated at the end.
    QPainterPath buildPath() const;
    static QPainterPath regularPolygonPath(const QPointF &center, qreal radius, int sideCount);
};

// What builds a tool's path, found from the path: `kind` is the tool's shape kind, or 0 when
// the path is not one that the tool of the kind asked for builds.
struct ToolShapeParameters {
    int kind = MV_DrawingItem::OtherShape;
    QPointF start, end;   // line
    QRectF rect;          // rectangle
    QPointF center;       // circle, polygon
    qreal xRadius = 0;    // rectangle corners, circle
    qreal yRadius = 0;
    qreal radius = 0;     // polygon
    int sideCount = 0;    // polygon
};
ToolShapeParameters toolShapeParameters(int shapeKind, const QPainterPath &path);

// Gives an object of the tool's class the parameters and the shape kind.
void takeToolShapeParameters(MV_GraphicsLineItem *item, const ToolShapeParameters &parameters);
void takeToolShapeParameters(MV_GraphicsRectItem *item, const ToolShapeParameters &parameters);
void takeToolShapeParameters(MV_GraphicsCircleItem *item, const ToolShapeParameters &parameters);
void takeToolShapeParameters(MV_GraphicsPolygonItem *item, const ToolShapeParameters &parameters);

// The tool's object that `path` is, when the tool of `shapeKind` builds it: made by `make`,
// which is called with a null pointer of the tool's class and returns a new object of that
// class, then given the parameters that build the path and the shape kind. Null, with nothing
// made, for another kind or path.
template <typename Make>
MV_DrawingItem *makeToolShape(int shapeKind, const QPainterPath &path, Make make)
{
    const ToolShapeParameters parameters = toolShapeParameters(shapeKind, path);
    auto made = [&](auto *item) -> MV_DrawingItem * {
        takeToolShapeParameters(item, parameters);
        return item;
    };
    switch (parameters.kind) {
    case MV_DrawingItem::LineShape:
        return made(make(static_cast<MV_GraphicsLineItem *>(nullptr)));
    case MV_DrawingItem::RectangleShape:
        return made(make(static_cast<MV_GraphicsRectItem *>(nullptr)));
    case MV_DrawingItem::CircleShape:
        return made(make(static_cast<MV_GraphicsCircleItem *>(nullptr)));
    case MV_DrawingItem::PolygonShape:
        return made(make(static_cast<MV_GraphicsPolygonItem *>(nullptr)));
    default:
        return nullptr;
    }
}
