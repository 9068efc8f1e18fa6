/*
 * Declares a scene item whose state is public: its maker sets the look and the id, and reads back
 * the last recorded pointer position and modifiers.
 */
#pragma once
// A small square handle that only records the presses it receives.
#include "model/itemtypes.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QPen>

class MV_DrawingHandle : public QGraphicsItem
{
public:
    MV_DrawingHandle(const QPointF &position, int id, QGraphicsItem *parent = nullptr);

    QRectF rect;
    QPen pen;
    // Holds whichever pen is not in use: during a hover this is the normal one, and pen is the
    // hover one.
    QPen hoverPen;
    QBrush brush;
    QBrush secondBrush;
    // The place given at construction; later calls to setPos() do not change it.
    QPointF position;
    // In scene coordinates, and overwritten by moves as well as presses.
    QPointF pressPos;
    Qt::KeyboardModifiers modifiers;
    int id = 0;

    int type() const override { return ItemType::DrawingHandle; }
    // Also the area that takes the mouse, since the default shape() is made from it.
    QRectF boundingRect() const override { return rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void record(QGraphicsSceneMouseEvent *event);
};
