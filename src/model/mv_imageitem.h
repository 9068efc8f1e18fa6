#pragma once
// A plot object for a bitmap engraved row by row; always a fill.
#include "model/mv_plotobject.h"

#include <QImage>

class QGraphicsPixmapItem;

class MV_ImageItem : public MV_PlotObject
{
    Q_OBJECT
public:
    MV_ImageItem(QImage image, QString name, QTransform transform, QGraphicsItem *parent = nullptr);
    explicit MV_ImageItem(QGraphicsItem *parent = nullptr);

    QImage sourceImage;
    // The displayed image; its offset is where its first pixel lies in the source image (Crop and
    // Trim keep a part of it).
    QImage currentImage;
    QImage previewImage;
    QGraphicsPixmapItem *pixmapItem = nullptr;

    void setPlotMode(int mode) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return ItemType::Image; }
    QPainterPath shape() const override;
    QRectF boundingRect() const override;

    // Sets `sourceImage` (an indexed picture's colour table made whole), makes `currentImage` its
    // grey copy on white and shows it.
    void setSourceImage(const QImage &image);
    // Shows `image` in the pixmap child (an indexed picture's colour table made whole).
    void showImage(const QImage &image);
    // The thumbnail of `kind` (see MV_PlotObject) as the layers tree shows it once the picture
    // shown is in the pixmap child, drawn from `currentImage` in any thread; null when there is
    // none.
    QImage thumbnailImage(int kind) const;

private:
    void createPixmapItem();
};
