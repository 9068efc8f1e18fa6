#pragma once
#include <QColor>
#include <QPoint>

class QWidget;

// Gives the widget a new drop-shadow effect; the widget's previous effect is replaced and deleted.
void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, const QPoint &offset);
void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, int xOffset, int yOffset);
