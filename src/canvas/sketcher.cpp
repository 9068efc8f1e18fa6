#include "canvas/sketcher.h"

#include "model/mv_graphicsshapeitems.h"
#include "model/mv_qgraphicsscene.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>

Sketcher::Sketcher(QObject *parent)
    : QObject(parent), scene(qobject_cast<MV_QGraphicsScene *>(parent))
{
}

void Sketcher::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "Sketcher::mousePressEvent" << mode << event->scenePos();
    if (event->button() == Qt::LeftButton)
        pressPoints.append(event->scenePos());
    else
        pressPoints.clear();
    switch (mode) {
    case SketchLine:
        buildLine();
        break;
    case SketchEllipse:
        buildCircle();
        break;
    case SketchRectangle:
        buildRectangle();
        break;
    case SketchPolygon:
        buildPolygon();
        break;
    default:
        break;
    }
}

void Sketcher::mouseMoveEvent(QGraphicsSceneMouseEvent *)
{
}

void Sketcher::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "Sketcher::mouseReleaseEvent" << mode << event->scenePos();
}

void Sketcher::buildLine()
{
}

void Sketcher::buildCircle()
{
}

void Sketcher::buildRectangle()
{
}

void Sketcher::buildPolygon()
{
}
