#include "model/mv_graphicsshapeitems.h"

#include <QtMath>

QPainterPath MV_GraphicsRectItem::buildPath() const
{
    QPainterPath p;
    p.addRoundedRect(rect, xRadius, yRadius, Qt::AbsoluteSize);
    return p;
}

QPainterPath MV_GraphicsCircleItem::buildPath() const
{
    QPainterPath p;
    p.addEllipse(QRectF(center.x() - xRadius, center.y() - yRadius, 2 * xRadius, 2 * yRadius));
    return p;
}

QPainterPath MV_GraphicsPolygonItem::buildPath() const
{
    return regularPolygonPath(center, radius, sideCount);
}

QPainterPath MV_GraphicsPolygonItem::regularPolygonPath(const QPointF &center, qreal radius,
                                                        int sideCount)
{
    QPolygonF corners;
    for (int i = 0; i < sideCount; ++i) {
        const qreal a = 2 * M_PI * i / sideCount;
        corners << QPointF(center.x() + radius * qCos(a), center.y() + radius * qSin(a));
    }
    if (!corners.isEmpty())
        corners << corners.first();
    QPainterPath p;
    p.addPolygon(corners);
    return p;
}
