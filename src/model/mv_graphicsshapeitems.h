#pragma once
// The drawing items made by the drawing tools, one per tool, with the parameters
// that the tools and the shape controls edit.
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
