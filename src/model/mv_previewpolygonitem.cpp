/*
 * Draws polygon outlines one pixel wide at any zoom, with coloured lines on top for a motion.
 * Bounds are taken from the polygon once, at construction, so replacing the polygon later leaves
 * rect as it was.
 */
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
    : QGraphicsObject(parent), polygon(polygon), rect(polygon.boundingRect())
{
}

void MV_MotionPolygonItem::addSegment(const Segment &segment)
{
    // Must come before rect changes: the scene still indexes the item by its old bounds.
    prepareGeometryChange();
    secondSegments.append(segment);
    // A line from (10, 5) to (4, 9) has width -6; normalized, it spans x 4 to 10.
    rect |= QRectF(segment.line.p1(), segment.line.p2()).normalized();
}

void MV_MotionPolygonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen pen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolygon(polygon, Qt::OddEvenFill);
    for (const Segment &segment : qAsConst(secondSegments)) {
        pen.setColor(segment.colour1);
        // The painter keeps its own copy of the pen, so each colour is set anew.
        painter->setPen(pen);
        painter->drawLine(segment.line);
    }
    painter->restore();
}
