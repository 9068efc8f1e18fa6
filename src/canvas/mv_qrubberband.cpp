/*
 * Paints a rubber band as a gradient-filled rectangle with a solid outline; the setters store new
 * colours and request a repaint, which is when they show.
 */
#include "canvas/mv_qrubberband.h"

#include <QPaintEvent>
#include <QPainter>

MV_QRubberBand::MV_QRubberBand(QRubberBand::Shape shape, QWidget *parent)
    : QRubberBand(shape, parent)
{
    gradient.setColorAt(0, QColor(130, 230, 220, 20));
    gradient.setColorAt(1, QColor(130, 230, 220, 50));
    borderPen = QPen(QBrush(QColor(130, 230, 220)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void MV_QRubberBand::setBorderPenColor(QColor color)
{
    borderPen.setColor(color);
    update();
}

void MV_QRubberBand::setGradientColors(QColor startColor, QColor endColor)
{
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    update();
}

void MV_QRubberBand::paintEvent(QPaintEvent *event)
{
    if (!isVisible())
        return;
    QPainter painter(this);
    const QRect r = event->rect();
    // The end points follow the painted rectangle, so the first colour starts at its top left and
    // the second ends at its bottom right.
    gradient.setStart(r.topLeft());
    gradient.setFinalStop(r.bottomRight());
    painter.setPen(borderPen);
    painter.setBrush(QBrush(gradient));
    painter.drawRect(r);
}
