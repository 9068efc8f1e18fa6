#pragma once
// Cutting order of one object's outline polygons: "Distance" (greedy nearest end,
// polygons may be reversed) or "Chain" (containment, inner contours first).
// Free functions without state: re-entrant, callable from any thread.

#include <QList>
#include <QPointF>
#include <QPolygonF>

// Time after which the containment ordering gives up and returns nothing.
constexpr int DefaultChainTimeLimitMs = 15000;

// One polygon of a containment forest with the polygons nested directly inside it.
struct ContainmentNode
{
    QPolygonF polygon;
    QList<ContainmentNode> children;
};

// Greedy walk from the first polygon: each next polygon is the one with the end point
// nearest to where the previous one ended, reversed when its last point is the nearer.
// Empty polygons (also those left empty once non-finite points are dropped) are left out.
QList<QPolygonF> orderPolygonsByDistance(QList<QPolygonF> polygons);

// Every polygon after all polygons nested in it; siblings by nearest first point from
// the origin or from their container's first point. Empty when the nesting cannot be
// completed (contours that contain each other, or the time limit ran out).
QList<QPolygonF> orderPolygonsByChain(const QList<QPolygonF> &polygons,
                                      int timeLimitMs = DefaultChainTimeLimitMs);

// The containment forest of the polygons, or an empty forest when it cannot be built.
QList<ContainmentNode> buildContainmentTree(QList<QPolygonF> polygons,
                                            int timeLimitMs = DefaultChainTimeLimitMs);

// Inserts the polygon below the first node (at each level, in list order) containing
// its first point, or appends it to the level when no node there contains it.
void insertIntoContainmentTree(const QPolygonF &polygon, QList<ContainmentNode> &level);

// The nodes of one level in visiting order: repeatedly the node whose polygon's first
// point is nearest to the previous one's first point, starting from start.
QList<ContainmentNode> orderSiblingsByFirstPoint(const QPointF &start, QList<ContainmentNode> nodes);

// Appends the polygons of the level to output, each after its nested polygons.
void flattenContainmentTree(const QPointF &start, const QList<ContainmentNode> &nodes,
                            QList<QPolygonF> &output);
