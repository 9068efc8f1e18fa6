#pragma once
// The drawing tools of one document scene: a line, a circle, a rectangle or a polygon
// drawn with two clicks and a rubber band between them.
#include "model/sceneparts.h"

#include <QList>
#include <QPointF>
#include <QPointer>

class MV_GraphicsCircleItem;
class MV_GraphicsLineItem;
class MV_GraphicsPolygonItem;
class MV_GraphicsRectItem;
class MV_QGraphicsScene;
class QGraphicsSceneMouseEvent;

class Sketcher : public SketchTool
{
    Q_OBJECT
public:
    explicit Sketcher(QObject *parent = nullptr);

    // Extent of a shape at its first click, before the pointer moves: (0.1, 0.1) mm.
    static constexpr double StartOffset = 0.1;

    QList<QPointF> pressPoints;
    QList<QPointF> releasePoints;
    bool flag = false;
    MV_QGraphicsScene *scene = nullptr;
    // The shape being drawn with each tool; cleared when that shape is finished or
    // cancelled and when the tool changes.
    QPointer<MV_GraphicsLineItem> currentLine;
    QPointer<MV_GraphicsCircleItem> currentCircle;
    QPointer<MV_GraphicsRectItem> currentRect;
    QPointer<MV_GraphicsPolygonItem> currentPolygon;

    // Changes the tool and forgets the shape being drawn, which stays as it is. A `mode`
    // written directly by the drawing actions is noticed at the next press or move.
    void setMode(int newMode);

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event);

    void buildLine();
    void buildCircle();
    void buildRectangle();
    void buildPolygon();

private:
    // Drops the press points and the current shapes; nothing is deleted.
    void forgetShape();
    // Forgets the shape when the tool changed since it was started.
    void followMode();
    void applyReleasePoints();
    // The click step every tool shares: cancel, start or finish the tool's shape. A new
    // shape gets its geometry from `build`, is cut along its outline and enters the
    // document with one undo step. Returns true when a cancel deleted the shape.
    template <typename Item, typename Build>
    bool clickStep(QPointer<Item> &current, const QString &name, int shapeKind, Build build);

    // The tool the shape being drawn was started with.
    int m_shapeMode = SketchSelect;
};
