#pragma once
// A document scene with its layers tree, as the central controller sets them up, and
// small builders of objects for the left panel tests.
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QImage>
#include <QLoggingCategory>
#include <memory>

namespace lefttest {

inline void quietDebugOutput()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

inline MV_DrawingItem *rectItem(qreal x, qreal y, qreal w, qreal h, const QString &name = QStringLiteral("Rect"))
{
    QPainterPath path;
    path.addRect(0, 0, w, h);
    return new MV_DrawingItem(path, name, QTransform::fromTranslate(x, y));
}

// A black picture of w x h pixels: its thumbnails are black rectangles.
inline MV_ImageItem *blackImage(int w, int h, const QString &name = QStringLiteral("Photo"))
{
    QImage picture(w, h, QImage::Format_Grayscale8);
    picture.fill(0);
    return new MV_ImageItem(picture, name, QTransform());
}

struct Document
{
    Document()
        : scene(new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000))),
          tree(new GraphicsTreeWidget(scene.get()))
    {
        scene->layersTree = tree.get();
    }
    ~Document()
    {
        scene.reset();
        tree.reset();
    }

    // Top-level rows as their objects, in row order.
    QList<MV_PlotObject *> rowObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            objects << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject;
        return objects;
    }

    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<GraphicsTreeWidget> tree;
};

} // namespace lefttest
