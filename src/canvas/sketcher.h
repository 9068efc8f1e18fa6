#pragma once
// The drawing tools of one document scene.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class MV_GraphicsCircleItem;
class MV_GraphicsLineItem;
class MV_GraphicsPolygonItem;
class MV_GraphicsRectItem;
class MV_QGraphicsScene;
class QGraphicsSceneMouseEvent;

// The current drawing tool of a scene.
enum SketchMode : int {
    SketchSelect = 0,
    SketchLine = 1,
    SketchEllipse = 2,
    SketchRectangle = 3,
    SketchPolygon = 4,
    SketchText = 6,
};

class Sketcher : public QObject
{
    Q_OBJECT
public:
    explicit Sketcher(QObject *parent = nullptr);

    QList<QPointF> pressPoints;
    QList<QPointF> releasePoints;
    bool flag = false;
    int mode = SketchSelect;
    MV_QGraphicsScene *scene = nullptr;
    QPointer<MV_GraphicsLineItem> currentLine;
    QPointer<MV_GraphicsCircleItem> currentCircle;
    QPointer<MV_GraphicsRectItem> currentRect;
    QPointer<MV_GraphicsPolygonItem> currentPolygon;

    void mousePressEvent(QGraphicsSceneMouseEvent *event);
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event);
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event);

    void buildLine();
    void buildCircle();
    void buildRectangle();
    void buildPolygon();

signals:
    void sketchAdded();
};
