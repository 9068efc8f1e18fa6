/*
 * Combines contours into one filled shape by their nesting: even depths are solid, odd depths are
 * holes. The loops look for containers only among earlier contours, so the sort has to put a
 * container before whatever lies inside it.
 */
#include "textoutline_reference.h"

#include "geometry/textconversion.h"

#include <QVector>
#include <algorithm>

namespace textref {

QPainterPath filledOutline(QList<QPolygonF> polygons)
{
    // Stable, so of two equal contours the one given first is kept.
    std::stable_sort(polygons.begin(), polygons.end(), textconversion::compareBoundingRectArea);
    const int n = polygons.size();
    // A later contour equal to an earlier one is dropped.
    QVector<bool> dropped(n, false);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (!dropped[j] && polygons[j] == polygons[i])
                dropped[i] = true;
    // The innermost container is the last earlier contour holding all vertices.
    QVector<int> container(n, -1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (!dropped[i] && !dropped[j] && textconversion::polygonInsidePolygon(polygons[i], polygons[j]))
                container[i] = j;
    QVector<int> depth(n, 0);
    // A container's index is below i, so its depth is already final. Three nested squares get
    // depths 0, 1 and 2: the first is drawn less the second, and the third is united as an island.
    for (int i = 0; i < n; ++i)
        depth[i] = container[i] < 0 ? 0 : depth[container[i]] + 1;
    QPainterPath outline;
    for (int i = 0; i < n; ++i) {
        if (dropped[i] || depth[i] % 2)
            continue;
        QPainterPath shape;
        shape.addPolygon(polygons[i]);
        shape.closeSubpath();
        for (int k = 0; k < n; ++k) {
            if (dropped[k] || container[k] != i)
                continue;
            QPainterPath hole;
            hole.addPolygon(polygons[k]);
            hole.closeSubpath();
            shape = shape.subtracted(hole);
        }
        outline = outline.united(shape);
    }
    return outline;
}

} // namespace textref
