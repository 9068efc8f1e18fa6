#include "io/pathmapping.h"

void mapPathInPlace(QPainterPath &path, const QTransform &transform)
{
    const QTransform::TransformationType type = transform.type();
    if (type == QTransform::TxNone || path.isEmpty())
        return;
    // A projection may split a path where it crosses the horizon: Qt's own way.
    if (type >= QTransform::TxProject) {
        path = transform.map(path);
        return;
    }
    if (type == QTransform::TxTranslate) {
        path.translate(transform.dx(), transform.dy());
        return;
    }
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        qreal x, y;
        transform.map(e.x, e.y, &x, &y);
        path.setElementPositionAt(i, x, y);
    }
}
