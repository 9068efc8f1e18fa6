#pragma once
// The tool-path preview of one object, without widgets: the hatch segments of its fill row by
// row, the contours of its outline in cutting order, the time each takes and the share of the
// whole preview that the player reveals. Free functions without state: callable from any thread.
#include "job/hatchlines.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace preview {

// The laser settings of one object that its preview reads, taken when the preview starts.
struct ObjectSettings
{
    int plotMode = 0;             // bit 0 fill, bit 1 outline
    int dpi = 0;                  // fill row density
    double engravingSpeed = 0;    // fill
    double cuttingSpeed = 0;      // outline
    int outlinePasses = 1;        // times the outline is cut, as the job sends it
};

struct ObjectPreview
{
    QPainterPath fillPath;
    QPainterPath outlinePath;
    // The polygons the preview was made of were empty (nothing to show for the object).
    bool noPolygons = false;
    // Minutes of the blocks whose speed is known; a block with a speed of 0 counts nothing.
    double minutes = 0;
    int skippedBlocks = 0;
};

// Sum of the straight distances between consecutive elements of the path (jumps between
// subpaths count as travel), divided by the speed.
double pathTravelTime(const QPainterPath &path, double speed);
// The estimate in minutes of a block travelled at speed: time / 60 * 1.2.
double blockMinutes(const QPainterPath &path, double speed);
// The first percent of the path's elements: a move to the first element, then its moves and
// lines; curve elements are left out. Empty for 0 per cent or less.
QPainterPath partialPreviewPath(const QPainterPath &path, int percent);
// A move and a line for each pair of crossings of each row (0-1, 2-3, ...; a last odd point is
// left out), rows from first to last.
QPainterPath fillPreviewPath(const HatchRows &rows);
// A move to the first point of each polygon and lines to its other points.
QPainterPath outlinePreviewPath(const QList<QPolygonF> &polygons);
// What making the fill preview of `polygons` with rows `pitch` apart over `rect` (as
// buildObjectPreview makes it) and showing it takes, from the crossings of the rows with the
// polygons' edges, counted without making them.
qint64 fillPreviewBytes(const QList<QPolygonF> &polygons, double pitch, const QRectF &rect);
// The preview of one object from its polygons (fill) and its ordered polygons (outline):
// a fill-only object uses the polygons, an object with an outline the ordered ones for both.
// itemRect is the bounding rectangle of the object's path, the top of the fill rows. Where a
// FlatteningBudgetScope is installed, the memory its fill takes is asked first (see
// fillPreviewBytes), and FlatteningOverBudget thrown when the budget refuses it.
ObjectPreview buildObjectPreview(const QList<QPolygonF> &polygons, const QList<QPolygonF> &orderedPolygons,
                                 const ObjectSettings &settings, const QRectF &itemRect);

// The rectangle spanning every point of every polygon; zero for none.
QRectF calculateBoundingRect(const QList<QPolygonF> &polyList);
QPainterPath combinePainterPaths(const QList<QPainterPath> &paths);

} // namespace preview
