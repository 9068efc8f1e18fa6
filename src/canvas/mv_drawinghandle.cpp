/*
 * Draws a small square that swaps its two pens while the pointer is over it and notes where it was
 * last pressed or dragged. It does not move itself; the notes are there for other code to read.
 */
#include "canvas/mv_drawinghandle.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

QPen handlePen(const QColor &color, int width)
{
    QPen pen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

MV_DrawingHandle::MV_DrawingHandle(const QPointF &position, int id, QGraphicsItem *parent)
    : QGraphicsItem(parent), rect(-3, -3, 6, 6), position(position), id(id)
{
    pen = handlePen(QColor(0, 0, 50), 1);
    hoverPen = handlePen(Qt::red, 3);
    setZValue(1002);
    setAcceptHoverEvents(true);
    // Makes the 6 by 6 rectangle a size in pixels, whatever the zoom. The view's zoom to fit also
    // leaves out items with this flag.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setPos(position);
}

void MV_DrawingHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawRect(rect);
}

void MV_DrawingHandle::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // The pens trade places, so enter and leave have to come in pairs for the normal pen to
    // return.
    std::swap(pen, hoverPen);
    update();
}

void MV_DrawingHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    std::swap(pen, hoverPen);
    update();
}

void MV_DrawingHandle::record(QGraphicsSceneMouseEvent *event)
{
    pressPos = event->scenePos();
    modifiers = event->modifiers();
}

// Leaving out the base call keeps the event accepted, so the handle goes on to receive the moves
// of the drag and the view starts no selection band.
void MV_DrawingHandle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    record(event);
}

void MV_DrawingHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    record(event);
}

void MV_DrawingHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
}

// Qt's default would call mousePressEvent(); this empty override keeps a double click from being
// recorded as another press.
void MV_DrawingHandle::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
}
