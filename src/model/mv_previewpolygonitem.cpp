#include "model/mv_previewpolygonitem.h"

#include <QPainter>

MV_PreviewPolygonItem::MV_PreviewPolygonItem(const QPolygonF &polygon, QGraphicsItem *parent)
    : QGraphicsObject(parent), polygon(polygon), rect(polygon.boundingRect())
{
}

void MV_PreviewPolygonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen pen(Qt::gray, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolygon(polygon);
    painter->restore();
}

MV_MotionPolygonItem::MV_MotionPolygonItem(const QPolygonF &polygon, QGraphicsItem *parent)
    : QGraphicsObject(parent), polygon(polygon)
{
}

QRectF MV_MotionPolygonItem::boundingRect() const
{
    QRectF r = polygon.boundingRect();
    for (const QLineF &line : lines)
        r |= QRectF(line.p1(), line.p2()).normalized();
    return r;
}

void MV_MotionPolygonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen(Qt::white, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolygon(polygon);
    for (int i = 0; i < lines.size(); ++i) {
        pen.setColor(i < lineColors.size() ? lineColors.at(i) : QColor(Qt::white));
        painter->setPen(pen);
        painter->drawLine(lines.at(i));
    }
}
