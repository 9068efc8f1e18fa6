#pragma once
// Fly-cut preview lines, without widgets: the selected objects taken apart into straight edge
// lines (the edges of their bounding rectangles, or of hexagons around them), in the order in
// which the preview reveals them. Free functions without state.
#include <QLineF>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace flycut {

struct RectObject
{
    QRectF sceneRect;      // scene bounding rectangle
    bool hasOutline = false;
};

struct HexagonObject
{
    double height = 0;     // height of the object's own bounding rectangle
    QTransform toScene;    // the object's own coordinates to scene coordinates
    double sceneLeft = 0;  // left edge of its scene bounding rectangle
};

// A straight line from one point to another as a path.
QPainterPath linePath(const QPointF &from, const QPointF &to);
// The left (or right) edge of an object with an outline, from top to bottom.
void processRectItem(const RectObject &object, bool isLeftSide, QList<QPainterPath> &painterList);
// The top (or bottom) edge of an object with an outline, from left to right.
void processRectItemX(const RectObject &object, bool isTop, QList<QPainterPath> &painterList);
// Vertical edges column by column (objects with the same whole-millimetre left edge), left
// edges by rising top and right edges back; then horizontal edges row by row, top edges from
// the object reaching furthest right, bottom edges back.
QList<QPainterPath> rectangleLines(const QList<RectObject> &objects);
// The line lists of a map in key order, each sorted by the y of its first point and reversed
// for every other key, starting reversed when reverseOrder is set.
void processPolyLines(const QMap<int, QList<QLineF>> &lineMap, QList<QPainterPath> &painterPaths,
                      bool reverseOrder);
// The edges of a flat-topped regular hexagon as high as each object, sorted by their left
// edges: slanted edges column by column, then the horizontal edges row by row.
QList<QPainterPath> hexagonLines(QList<HexagonObject> objects);

} // namespace flycut
