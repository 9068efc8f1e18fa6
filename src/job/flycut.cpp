/*
 * Breaks rectangles and hexagons into single straight edges and puts them in order. Edges or
 * objects are grouped in a QMap under a coordinate cut to whole millimetres; since QMap iterates
 * by ascending key, columns come out from left to right and rows from top to bottom. Rectangle
 * groups are walked once forward and once back, while hexagon groups go through processPolyLines,
 * which flips direction from one group to the next.
 */
#include "job/flycut.h"

#include <QtMath>

#include <algorithm>

namespace flycut {

QPainterPath linePath(const QPointF &from, const QPointF &to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void processRectItem(const RectObject &object, bool isLeftSide, QList<QPainterPath> &painterList)
{
    if (!object.hasOutline)
        return;
    const QRectF &r = object.sceneRect;
    const double x = isLeftSide ? r.left() : r.left() + r.width();
    painterList.append(linePath(QPointF(x, r.top()), QPointF(x, r.top() + r.height())));
}

void processRectItemX(const RectObject &object, bool isTop, QList<QPainterPath> &painterList)
{
    if (!object.hasOutline)
        return;
    const QRectF &r = object.sceneRect;
    const double y = isTop ? r.top() : r.top() + r.height();
    painterList.append(linePath(QPointF(r.left(), y), QPointF(r.left() + r.width(), y)));
}

QList<QPainterPath> rectangleLines(const QList<RectObject> &objects)
{
    QList<QPainterPath> lines;
    // Keys are whole millimetres, truncated towards zero.
    QMap<int, QList<RectObject>> columns;
    QMap<int, QList<RectObject>> rows;
    for (const RectObject &object : objects) {
        // Left edges at 10.2 and 10.9 share column 10, while 11.0 opens column 11.
        columns[int(object.sceneRect.left())].append(object);
        rows[int(object.sceneRect.top())].append(object);
    }
    // The loop variable is a copy, so sorting leaves the map as it is. Tops of 5 and 20 give left
    // edges 5, 20, then right edges 20, 5; each line still runs downwards.
    for (QList<RectObject> column : qAsConst(columns)) {
        std::stable_sort(column.begin(), column.end(), [](const RectObject &a, const RectObject &b) {
            return a.sceneRect.top() < b.sceneRect.top();
        });
        for (const RectObject &object : qAsConst(column))
            processRectItem(object, true, lines);
        std::reverse(column.begin(), column.end());
        for (const RectObject &object : qAsConst(column))
            processRectItem(object, false, lines);
    }
    for (QList<RectObject> row : qAsConst(rows)) {
        // Objects ending at x 30, 50 and 40 give top edges in the order 50, 40, 30 and bottom
        // edges 30, 40, 50.
        std::stable_sort(row.begin(), row.end(), [](const RectObject &a, const RectObject &b) {
            return a.sceneRect.left() + a.sceneRect.width() > b.sceneRect.left() + b.sceneRect.width();
        });
        for (const RectObject &object : qAsConst(row))
            processRectItemX(object, true, lines);
        std::reverse(row.begin(), row.end());
        for (const RectObject &object : qAsConst(row))
            processRectItemX(object, false, lines);
    }
    return lines;
}

void processPolyLines(const QMap<int, QList<QLineF>> &lineMap, QList<QPainterPath> &painterPaths,
                      bool reverseOrder)
{
    // Flips per key present, whatever the gap between keys: starting false, keys 3, 7, 12 run
    // forward, reversed, forward.
    bool reverse = reverseOrder;
    for (QList<QLineF> lines : lineMap) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const QLineF &a, const QLineF &b) { return a.p1().y() < b.p1().y(); });
        if (reverse)
            std::reverse(lines.begin(), lines.end());
        for (const QLineF &line : qAsConst(lines))
            painterPaths.append(linePath(line.p1(), line.p2()));
        reverse = !reverse;
    }
}

QList<QPainterPath> hexagonLines(QList<HexagonObject> objects)
{
    // The stable sort in processPolyLines keeps this order for edges whose first points share a y,
    // such as the tops of hexagons side by side.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const HexagonObject &a, const HexagonObject &b) { return a.sceneLeft < b.sceneLeft; });
    QMap<int, QList<QLineF>> slanted;
    QMap<int, QList<QLineF>> horizontal;
    for (const HexagonObject &object : qAsConst(objects)) {
        // Circumradius of a flat-topped regular hexagon of that height.
        const double radius = object.height / 1.7320508075688772;
        // Corners go round the object's own origin in steps of 60 degrees: a height of 17.32 gives
        // radius 10, corner 0 at (10, 0) and corner 1 at (5, 8.66).
        QPointF corner[6];
        for (int k = 0; k < 6; ++k) {
            const double angle = k * 6.283185307179586 / 6;
            corner[k] = object.toScene.map(QPointF(radius * std::cos(angle), radius * std::sin(angle)));
        }
        // Edges 0 and 5 form the right side, 2 and 3 the left. Keying by the midpoint's x keeps a
        // side together: radius 10 centred on x 50, unrotated, gives columns 57 and 42.
        for (int k : {0, 5, 2, 3}) {
            const QLineF edge(corner[k], corner[(k + 1) % 6]);
            slanted[int((edge.x1() + edge.x2()) * 0.5)].append(edge);
        }
        for (const QLineF &edge : {QLineF(corner[1], corner[2]), QLineF(corner[4], corner[5])})
            horizontal[int((edge.y1() + edge.y2()) * 0.5)].append(edge);
    }
    QList<QPainterPath> lines;
    processPolyLines(slanted, lines, false);
    processPolyLines(horizontal, lines, true);
    return lines;
}

} // namespace flycut
