#pragma once
// Horizontal hatch crossings for filling the area enclosed by polygons.
// A free function without state: re-entrant, callable from any thread.

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

// The crossings of one scan line, sorted by x; all rows of a fill, top row first.
using HatchRow = QVector<QPointF>;
using HatchRows = QVector<HatchRow>;

// Most scan rows a fill may plan: about 920 mm at 29,000 lines per inch, far beyond any machine.
// More rows come only from a design far larger than any work area (which the run refuses) or
// from a damaged DPI, and would take gigabytes to plan: such a fill plans no rows.
constexpr int MaxScanRows = 1 << 20;

// One row per scan line from rect's top edge downwards, every pitch millimetres
// (int(rect.height / pitch) rows; none when that is more than MaxScanRows). Each row holds the crossings of that scan line with
// the polygons' edges, sorted by x, to be read in pairs (entry, exit).
HatchRows getInfillLines(const QList<QPolygonF> &polygons, double pitch, const QRectF &rect);
