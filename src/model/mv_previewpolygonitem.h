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

// A planned polygon with coloured segments, for showing a motion; nothing creates one yet.
class MV_MotionPolygonItem : public QGraphicsObject
{
    Q_OBJECT
public:
    // One segment of the motion: its line, two values and two colours; the item draws the
    // line in the first colour.
    struct Segment
    {
        QLineF line;
        double value1 = 0;
        double value2 = 0;
        QColor colour1;
        QColor colour2;
    };

    explicit MV_MotionPolygonItem(const QPolygonF &polygon, QGraphicsItem *parent = nullptr);
    // Adds a segment to the drawn list and grows the bounding rectangle to hold it.
    void addSegment(const Segment &segment);

    QPolygonF polygon;
    QList<Segment> firstSegments; // not read by the item
    QList<Segment> secondSegments;
    QRectF rect;

    int type() const override { return ItemType::PreviewPolygon; }
    QRectF boundingRect() const override { return rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
