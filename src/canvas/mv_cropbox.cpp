/*
 * Gives the inherited selection box its own look, dash-dot outlines and outline-free handles with
 * translucent fills, and narrows its transform to the frame itself.
 */
#include "canvas/mv_cropbox.h"

#include <QPainter>

namespace {

QPen dashDotPen(const QColor &color, int width)
{
    QPen pen(QBrush(color), width, Qt::DashDotLine, Qt::SquareCap, Qt::MiterJoin);
    // A cosmetic pen keeps its width in pixels at every zoom, so the outline neither thickens nor
    // vanishes.
    pen.setCosmetic(true);
    return pen;
}

} // namespace

MV_CropBox::MV_CropBox(QPolygonF polygon, QGraphicsItem *parent) : MV_SelectionBox(polygon, parent)
{
    pen = dashDotPen(QColor(40, 170, 210), 1);
    hoverPen = dashDotPen(QColor(255, 0, 0), 2);
    brush = QBrush(QColor(220, 215, 196, 20), Qt::SolidPattern);
    hoverBrush = QBrush(QColor(246, 225, 150, 20), Qt::SolidPattern);
    // qAsConst keeps the loop from detaching the list, which would copy it if it were shared.
    for (MV_SelectionHandle *handle : qAsConst(handleList)) {
        // Centred on the handle's own origin, reaching 5 units to each side.
        handle->rect = QRectF(-5, -5, 10, 10);
        handle->pen = QPen(Qt::NoPen);
        handle->hoverPen = QPen(Qt::NoPen);
        handle->squareBrush = QBrush(QColor(220, 215, 196, 200), Qt::SolidPattern);
        handle->ellipseBrush = QBrush(QColor(255, 225, 150, 200), Qt::SolidPattern);
        handle->update();
    }
    setZValue(CropBoxZ);
    showBox();
}

void MV_CropBox::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

// Moves this item alone: with combine the matrix is multiplied onto the current one, without it
// the current one is replaced.
void MV_CropBox::setBoxTransform(const QTransform &transform, bool combine)
{
    setTransform(transform, combine);
}
