/*
 * Declares the interactive frame for a selection and the nine handles it keeps pointers to.
 * Handles hold the press and drag state of a gesture, while the box holds what they share: the
 * transform mode, the origin and the active handle. The property panel works on the same box from
 * outside, reading its geometry and handing it new transforms through setBoxTransform. Both
 * classes override type(), which lets code holding a plain graphics item recognise them.
 */
#pragma once
// The frame around the selected plot objects. It composes its own transform onto
// each selected object's base transform and reports finished gestures.
#include "model/itemtypes.h"
#include "model/sceneparts.h"

#include <QBrush>
#include <QGraphicsObject>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QPolygonF>
#include <QTimer>
#include <QTransform>
#include <functional>

class MV_PlotObject;
class MV_SelectionBox;
class MV_SelectionPropertyWidget;

class MV_SelectionHandle : public QGraphicsItem
{
public:
    enum HandleId {
        Centre = 0, BottomRight = 1, BottomMiddle = 2, BottomLeft = 3, TopRight = 4,
        TopLeft = 5, TopMiddle = 6, LeftMiddle = 7, RightMiddle = 8
    };

    MV_SelectionHandle(int id, QGraphicsItem *parent);

    MV_SelectionBox *box = nullptr;
    // Returned directly by boundingRect(), so Qt needs prepareGeometryChange() before this changes
    // while the handle is in a scene.
    QRectF rect;
    // Turns the frame's polygon into one point, as originFn does. Both start empty, and calling an
    // empty std::function throws, so they must be set before use.
    std::function<QPointF(const QPolygonF &)> positionFn;
    std::function<QPointF(const QPolygonF &)> originFn;
    QPen pen;
    QPen hoverPen;
    QBrush squareBrush;
    QBrush ellipseBrush;
    QTransform dragTransform;
    QTransform startTransform;
    QPointF pressPos;
    QPointF pointerPos;
    Qt::KeyboardModifiers modifiers;
    QPointF oppositeLocal;
    QPointF oppositeScene;
    QPointF centreLocal;
    QPointF centreScene;
    int id = 0;

    int type() const override { return ItemType::SelectionHandle; }
    QRectF boundingRect() const override { return rect; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void updatePosition();

    // Drag steps of a corner or edge handle.
    void chooseOrigin();
    void scaleByDrag();
    void rotateByDrag();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
};

class MV_SelectionBox : public SelectionFrame
{
    Q_OBJECT
public:
    explicit MV_SelectionBox(QPolygonF polygon, QGraphicsItem *parent = nullptr);

    // Stacking of the box above every plot object, and of the crop frame above the box.
    static constexpr qreal SelectionBoxZ = 1e9;
    static constexpr qreal CropBoxZ = 2e9;

    int transformMode = 0; // 0 scale, 1 rotate
    QPolygonF polygon;
    QPointF transformOrigin;
    QPointF transformOriginLocal;
    // Pivot of the panel's quarter turns and flips, which are skipped while this is null.
    MV_SelectionHandle *centreHandle = nullptr;
    MV_SelectionHandle *bottomRightHandle = nullptr;
    MV_SelectionHandle *bottomMiddleHandle = nullptr;
    MV_SelectionHandle *bottomLeftHandle = nullptr;
    MV_SelectionHandle *topRightHandle = nullptr;
    MV_SelectionHandle *topLeftHandle = nullptr;
    MV_SelectionHandle *topMiddleHandle = nullptr;
    MV_SelectionHandle *leftMiddleHandle = nullptr;
    MV_SelectionHandle *rightMiddleHandle = nullptr;
    // The panel lives in the window, not in the scene; null once it is destroyed.
    QPointer<MV_SelectionPropertyWidget> propertyWidget;
    // Width divided by height: with 2, a typed width of 200 gives a height of 100 while the ratio
    // is locked. The panel divides by it, so 0 would yield an infinite height, which the panel
    // rejects.
    double aspectRatio = 1;
    QPen pen;
    QPen hoverPen;
    QBrush brush;
    QBrush hoverBrush;
    // Reference point of the property panel: X and Y show its scene position, and a typed size
    // scales about it. While it is null the panel hides on its next update and ignores edits.
    MV_SelectionHandle *activeHandle = nullptr;
    QList<MV_SelectionHandle *> handleList;
    QPointF currentPos;
    Qt::KeyboardModifiers modifiers;
    QTimer clickTimer;

    int type() const override { return ItemType::SelectionBox; }
    // Qt derives sceneBoundingRect() from this rectangle, and the panel shows that as W and H.
    // Widening it would therefore change both the displayed sizes and the scale factors computed
    // from them.
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The panel passes a complete transform with combine false and a relative step with combine
    // true. It emits selectionBoxTransformed itself after the call.
    virtual void setBoxTransform(const QTransform &transform, bool combine);
    virtual void setBoxVisible(bool visibility);
    virtual void hideBox();
    virtual void showBox();
    virtual void setPropertyWidgetVisible(bool visible);

    void fitToPolygon(const QPolygonF &polygon);
    void showPropertyWidget();
    void refreshPropertyWidget();
    void setActiveHandle(MV_SelectionHandle *handle);
    void setTransformMode(int mode);

    // Plot objects hand their drags of the selection to these.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // Overloaded with the signal below, so a connect must spell out the signature or pick the
    // overload explicitly.
    void updatePropertyBoxWidgetsSignal(bool mergeUndoCommand);
    void updatePropertyBoxWidgetsSignal();
    void visibilityChangedSignal(bool visibility);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    // A press and release without movement within the click interval.
    void handleClick(QGraphicsSceneMouseEvent *event);
};
