#pragma once
// The frame with which the user marks the part of an image to keep or to blank out.
// It moves, scales, rotates and nudges like the selection box, but only itself.
#include "canvas/mv_selectionbox.h"

class MV_CropBox : public MV_SelectionBox
{
    Q_OBJECT
public:
    explicit MV_CropBox(QPolygonF polygon, QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::CropBox; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setBoxTransform(const QTransform &transform, bool combine) override;
};
