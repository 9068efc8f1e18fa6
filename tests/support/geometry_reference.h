#pragma once
// Plain transcriptions of the job geometry's quadratic algorithms, written for clarity
// rather than speed. Tests compare the fast versions with them on random input and the
// geometry benchmark times them side by side. Inputs are expected to be finite.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>

#include <initializer_list>

#include <clipper.hpp>

namespace georef {

// Test shapes.
QPolygonF poly(std::initializer_list<QPointF> points);
// Closed square with its first point at (x, y), repeated at the end.
QPolygonF square(double x, double y, double side);
// Open polygon of `points` points on a circle, running counter-clockwise on screen (y down).
QPolygonF circle(QPointF centre, double radius, int points = 64);
// A thousand closed circles of radius 3 mm, 64 points each, on a 40 x 25 lattice of 4.6 mm moved
// by up to 0.1 mm each (seeded): each overlaps its four neighbours, diagonal neighbours keep
// apart, and a small gap stays in the middle of every four. Nothing comes nearer to anything
// than the clipping helpers' micrometre grid can tell apart.
QList<QPolygonF> overlappingCircles();
// Shoelace area, positive for the way the clipping library runs outer contours.
double signedArea(const QPolygonF &polygon);

// One polygon per subpath, grown point by point: line ends as they are, each cubic as 100
// points, non-finite points dropped.
QList<QPolygonF> flattenPath(const QPainterPath &path);

// Chains fragments by rescanning from the first remaining one after every attachment,
// classifies the chains and thins them with a recursive split. With maxSteps >= 0 the
// chaining stops once that many fragments have been taken up (for timing a bounded part).
QList<QPolygonF> joinPathFragments(const QList<QPolygonF> &fragments, int maxSteps = -1);
void simplifyPolygon(QPolygonF &polygon);

// Nearest end by a scan of all remaining polygons per step. With maxSteps >= 0 the walk
// stops after that many choices (for timing a bounded part of a large run).
QList<QPolygonF> orderPolygonsByDistance(QList<QPolygonF> polygons, int maxSteps = -1);

// Containment by repeated passes that test every remaining polygon against every other one.
QList<QPolygonF> orderPolygonsByChain(const QList<QPolygonF> &polygons, int timeLimitMs);

// Every edge of a polygon against every row its bounding rectangle holds.
QList<QList<QPointF>> getInfillLines(const QList<QPolygonF> &polygons, double pitch,
                                     const QRectF &rect);

// The nesting's test of one position as written: the candidate (outer then holes, in units)
// against every placed path for overlap, then against the sheet, then, with a clearance, its
// miter offset against every placed path; all even-odd.
bool nestingPositionAccepted(const ClipperLib::Paths &candidate, const ClipperLib::Path &sheet,
                             const ClipperLib::Paths &placed, ClipperLib::cInt clearance);

// Exact (not fuzzy) equality of coordinates, for comparing fast and plain results.
bool identical(const QList<QPolygonF> &a, const QList<QPolygonF> &b);
bool identical(const QList<QList<QPointF>> &a, const QList<QList<QPointF>> &b);
// Hatch rows as the job builds them against rows of the plain scan.
bool identical(const QVector<QVector<QPointF>> &a, const QList<QList<QPointF>> &b);

} // namespace georef
