#pragma once
// Horizontal hatch crossings for filling the area enclosed by polygons.
// A free function without state: re-entrant, callable from any thread.

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

// One row per scan line from rect's top edge downwards, every pitch millimetres
// (int(rect.height / pitch) rows). Each row holds the crossings of that scan line with
// the polygons' edges, sorted by x, to be read in pairs (entry, exit).
QList<QList<QPointF>> getInfillLines(const QList<QPolygonF> &polygons, double pitch,
                                     const QRectF &rect);
