#include "widgets/dropshadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, const QPoint &offset)
{
    applyDropShadow(widget, blurRadius, color, offset.x(), offset.y());
}

void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, int xOffset, int yOffset)
{
    if (!widget)
        return;
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(qreal(blurRadius));
    effect->setColor(color);
    effect->setOffset(qreal(xOffset), qreal(yOffset));
    widget->setGraphicsEffect(effect);
}
