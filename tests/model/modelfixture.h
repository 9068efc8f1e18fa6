#pragma once
// Small builders shared by the drawing model tests.
#include "canvas/editingparts.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QGraphicsSceneMouseEvent>
#include <QLoggingCategory>
#include <memory>

namespace modeltest {

inline void quietDebugOutput()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// The document file of a scene, as Save writes it.
inline QByteArray writeDocument(MV_QGraphicsScene *scene)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    out << scene;
    return bytes;
}

inline QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

inline MV_DrawingItem *rectItem(qreal x, qreal y, qreal w, qreal h, const QString &name = QStringLiteral("Rect"))
{
    return new MV_DrawingItem(rectPath(0, 0, w, h), name, QTransform::fromTranslate(x, y));
}

// A document scene with its layers tree, as the controller sets them up.
struct Document
{
    Document()
        : scene(new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000))),
          tree(new GraphicsTreeWidget(scene.get()))
    {
        attachEditingParts(scene.get());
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

// A press on an object as the scene delivers it, with keyboard modifiers.
inline void press(MV_PlotObject *object, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    event.setModifiers(modifiers);
    event.setScenePos(object->sceneBoundingRect().center());
    object->mousePressEvent(&event);
}

} // namespace modeltest
