#include "model/mv_imageitem.h"

#include "geometry/greypicture.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QPainter>

MV_ImageItem::MV_ImageItem(QImage image, QString name, QTransform transform, QGraphicsItem *parent)
    : MV_PlotObject(std::move(name), transform, parent)
{
    createPixmapItem();
    setSourceImage(image);
    updateThumbnails();
    createTreeItem();
}

MV_ImageItem::MV_ImageItem(QGraphicsItem *parent) : MV_PlotObject(parent)
{
    qDebug() << "MV_ImageItem";
    createPixmapItem();
}

void MV_ImageItem::createPixmapItem()
{
    pixmapItem = new QGraphicsPixmapItem(this);
    pixmapItem->setFlag(QGraphicsItem::ItemStacksBehindParent, true);
}

void MV_ImageItem::setSourceImage(const QImage &image)
{
    sourceImage = greypicture::withWholeColourTable(image);
    currentImage = greypicture::onWhite(sourceImage);
    showImage(currentImage);
}

void MV_ImageItem::showImage(const QImage &image)
{
    if (!isInGuiThread()) {
        guiWorkPending = true;
        return;
    }
    prepareGeometryChange();
    // The pixmap keeps the picture's own format and shares its pixels: converted to the
    // screen's format, a grey picture of 100 megapixels took 400 MB more and held the window
    // for the best part of a second.
    pixmapItem->setPixmap(QPixmap::fromImage(greypicture::withWholeColourTable(image), Qt::NoFormatConversion));
}

QImage MV_ImageItem::thumbnailImage(int kind) const
{
    // What the pixmap child paints: the picture at its origin, sampled as the child samples it.
    QSize size;
    QTransform toPicture;
    if (currentImage.isNull() || !thumbnailCanvas(QRectF(QPointF(0, 0), currentImage.size()), kind, size, toPicture))
        return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(toPicture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, pixmapItem->transformationMode() == Qt::SmoothTransformation);
    painter.drawImage(QPointF(0, 0), greypicture::withWholeColourTable(currentImage));
    return picture;
}

void MV_ImageItem::setPlotMode(int)
{
    plotMode = PlotFill;
}

QPainterPath MV_ImageItem::shape() const
{
    return pixmapItem->shape();
}

QRectF MV_ImageItem::boundingRect() const
{
    return shape().boundingRect();
}

void MV_ImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!painter->isActive())
        return;
    pixmapItem->paint(painter, option, widget);
    paintProgress(painter);
}
