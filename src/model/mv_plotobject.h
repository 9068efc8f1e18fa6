#pragma once
// Base of every object placed on a document: paths, groups, images and text.
#include "model/itemtypes.h"
#include "model/plotproperties.h"

#include <QGraphicsObject>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QStringList>
#include <QTransform>

class MV_TreeItem;
class QStyleOptionGraphicsItem;

class MV_PlotObject : public QGraphicsObject
{
    Q_OBJECT
public:
    MV_PlotObject(QString name, QTransform transform, QGraphicsItem *parent = nullptr);
    explicit MV_PlotObject(QGraphicsItem *parent = nullptr);
    ~MV_PlotObject() override;

    // Thumbnail limits of a plain, a selected and a hovered layers-tree row.
    static constexpr int ThumbnailSize = 40;
    static constexpr int SelectedThumbnailSize = 42;
    static constexpr int HoverThumbnailSize = 44;

    QString name;
    PlotPropertiesPtr plotProperties;
    MV_TreeItem *treeItem = nullptr;
    QPixmap thumbnail;
    QPixmap selectedThumbnail;
    QPixmap hoverThumbnail;
    int plotMode = PlotFill;
    QTransform initialTransform;
    QTransform baseTransform;
    QStringList infillCommands;
    QList<double> infillProgressMarks;
    QStringList outlineCommands;
    QList<QPointF> outlinePoints;
    QRectF progressRect;
    QLinearGradient progressGradient;
    QPainterPath progressPath;
    int progressValue = 0;
    // Set on objects built outside the GUI thread: their pixmaps and thumbnails are
    // made later in the GUI thread (finishGuiWork).
    bool guiWorkPending = false;

    virtual void setItemZValue(qreal z, qreal span);
    virtual void setPlotMode(int mode);
    virtual QPainterPath path() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    void createTreeItem();
    void updateThumbnails();
    static bool isInGuiThread();
    void setTreeItem(MV_TreeItem *item);

    // Size of a thumbnail with limit `limit` for a picture of `pictureSize` pixels:
    // the picture itself when it fits, else scaled into the square keeping its aspect.
    static QSize thumbnailSizeFor(const QSize &pictureSize, int limit);
    // Paints an item and, depth first, its children, each placed in its parent.
    static void paintItemAndChildren(QGraphicsItem *item, QPainter *painter,
                                     const QStyleOptionGraphicsItem *option);

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

public slots:
    virtual void onFillProgress(int uptoIndex, int itemProgress);
    virtual void onOutlineProgress(int uptoIndex, int itemProgress);

protected:
    // The fill and outline progress, drawn over the object's own content.
    void paintProgress(QPainter *painter);

private:
    void init();
    void progressChanged(int itemProgress);
};
