#pragma once
// A plot object that holds other plot objects as its child items.
#include "model/mv_plotobject.h"

class MV_DrawingItem;
class MV_ImageItem;

class MV_GroupItem : public MV_PlotObject
{
    Q_OBJECT
public:
    MV_GroupItem(QList<MV_PlotObject *> items, QString name, QTransform transform,
                 QGraphicsItem *parent = nullptr);
    explicit MV_GroupItem(QGraphicsItem *parent = nullptr);
    ~MV_GroupItem() override;

    QPainterPath unitedPath;
    QRectF bounds;
    QList<MV_PlotObject *> allChildren;
    QList<MV_ImageItem *> imageChildren;
    QList<MV_DrawingItem *> drawingChildren;
    QList<MV_GroupItem *> groupChildren;

    void setItemZValue(qreal z, qreal span) override;
    void setPlotMode(int mode) override;
    QPainterPath path() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return ItemType::Group; }
    QRectF boundingRect() const override;

    void adoptItems(QList<MV_PlotObject *> items);
    // Recomputes `bounds` from the children where they sit in the group (children whose
    // pictures were made later, in the GUI thread, change their size).
    void updateBounds();

private:
    void adopt(MV_PlotObject *item);
    // Drops a destroyed child from the lists.
    void forgetChild(QObject *child);
};
