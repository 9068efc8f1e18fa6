#pragma once
// A bundle of thin triangles whose long edges cross one another all along, as one path: the
// shape of hatching drawn as one path, and of a scribble, that a fill finds hardest.
#include <QPainterPath>
#include <QPointF>
#include <QRandomGenerator>
#include <QVector>

#include <algorithm>
#include <numeric>

namespace vt {

// `count` triangles 100 mm long from `origin` rightwards: their tips `tipSpacing` apart down the
// left side, their far ends `farWidth` wide and `farSpacing` apart in an order shuffled with
// `seed`.
inline QPainterPath crossingTriangles(int count, double tipSpacing, double farSpacing, double farWidth,
                                      const QPointF &origin = QPointF(), quint32 seed = 85)
{
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    QRandomGenerator random(seed);
    std::shuffle(order.begin(), order.end(), random);
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        path.moveTo(origin + QPointF(0, i * tipSpacing));
        path.lineTo(origin + QPointF(100, order[i] * farSpacing));
        path.lineTo(origin + QPointF(100, order[i] * farSpacing + farWidth));
        path.closeSubpath();
    }
    return path;
}

} // namespace vt
