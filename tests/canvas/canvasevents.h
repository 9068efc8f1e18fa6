#pragma once
// Mouse events sent straight to a canvas viewport, and point comparisons with a tolerance.
#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>
#include <QtGlobal>

namespace canvastest {

inline void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent ev(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &ev);
}

inline bool near(const QPointF &a, const QPointF &b, double eps = 1e-9)
{
    return qAbs(a.x() - b.x()) < eps && qAbs(a.y() - b.y()) < eps;
}

} // namespace canvastest
