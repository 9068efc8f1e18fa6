#pragma once
// A shape drawn with a drawing tool as a user draws it: the tool chosen, then a click at each of
// the two points on the canvas.
#include "canvas/mv_qgraphicsview.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPointF>

inline void drawWithTool(MV_QGraphicsView *view, QAction *tool, const QPointF &from, const QPointF &to)
{
    QWidget *canvas = view->viewport();
    tool->trigger();
    for (const QPointF &at : {from, to}) {
        const QPoint p = view->mapFromScene(at);
        const QPoint global = canvas->mapToGlobal(p);
        QMouseEvent move(QEvent::MouseMove, p, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
    }
}
