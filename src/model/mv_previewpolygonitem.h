#pragma once
// Polygon items of the motion and preview drawings; they take no part in documents.
#include "model/itemtypes.h"

#include <QColor>
#include <QGraphicsObject>
#include <QLineF>
#include <QList>
#include <QPolygonF>

class MV_PreviewPolygonItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit MV_PreviewPolygonItem(const QPolygonF &polygon, QGraphicsItem *parent = nullptr);
    QPolygonF polygon;
    QRectF rect;
    int type() const override { return ItemType::PreviewPolygon; }
    QRectF boundingRect() const override { return rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

class MV_MotionPolygonItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit MV_MotionPolygonItem(const QPolygonF &polygon, QGraphicsItem *parent = nullptr);
    QPolygonF polygon;
    QList<QLineF> lines;
    QList<QColor> lineColors;
    int type() const override { return ItemType::PreviewPolygon; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
