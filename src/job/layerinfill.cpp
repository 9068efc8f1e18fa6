/*
 * Fills polygons with horizontal scan segments and, separately, joins loose painter paths into
 * outlines. computeLayerInfill hands the polygons to a Layer2D, whose infillLayer scales their
 * edges and finds the vertical extent; scanLines then pairs the edge crossings of each row into
 * segments. The scale is applied in infillLayer and undone in scanLines, so both must see the same
 * member value. getRefinedPolygons chains paths whose ends meet and passes each chain through
 * getRefinedPath, which removes the moves that the joining left inside it.
 */
#include "job/layerinfill.h"

#include "geometry/pathflattening.h"
#include "planner/tolerance.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// In unscaled units. It is both the gap below which neighbouring segments of a row are joined and
// the length below which a segment is dropped.
constexpr double MergeGap = 0.03;
constexpr double Far = 1e20;

bool samePoint(const Point3D &a, const Point3D &b, double tolerance)
{
    return isAlmostEqual(a.x, b.x, tolerance) && isAlmostEqual(a.y, b.y, tolerance)
           && isAlmostEqual(a.z, b.z, tolerance);
}

double distance3D(const Point3D &a, const Point3D &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// An edge steeper than 20 counts as vertical, so the caller takes its start x for every row. The x
// test comes first and also covers an edge of no width, whose slope is infinite or not a number.
bool isVertical(const Line3D &line, double slope)
{
    return isAlmostEqual(line.start.x, line.end.x, 1e-6) || std::abs(slope) > 20.0;
}

bool isFinite3D(const Point3D &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// The scan runs at ten times the input size, but the rows come back in input units. The result is
// empty for a spacing of 0 and for fewer than three usable edges.
std::vector<std::vector<Line3D>> computeLayerInfill(const std::vector<Polygon3D> &polygons,
                                                    double spacing)
{
    Layer2D layer;
    layer.scale = 10.0;
    layer.polygons = polygons;
    layer.infillLayer(0, spacing, 1);
    return layer.infillRows;
}

// Edges of all polygons go into one pool, which is what leaves holes open: an outline crossed at x
// 0 and 10 with an inner ring crossed at 4 and 6 gives the segments 0-4 and 6-10. The isHole and
// isClosed flags are not consulted.
void Layer2D::infillLayer(int, double spacing, int)
{
    if (spacing == 0.0)
        return;
    QElapsedTimer timer;
    timer.start();

    std::vector<Line3D> lines;
    for (const Polygon3D &polygon : polygons) {
        for (Line3D line : polygon.lines) {
            // An infinite coordinate would make the extent, and with it the row count, infinite.
            if (!isFinite3D(line.start) || !isFinite3D(line.end))
                continue;
            line.start = {line.start.x * scale, line.start.y * scale, line.start.z * scale};
            line.end = {line.end.x * scale, line.end.y * scale, line.end.z * scale};
            lines.push_back(line);
        }
    }
    std::printf("lines: %d\t", int(lines.size()));
    const qint64 collected = timer.elapsed();

    if (lines.size() > 2) {
        minX = 1e20;
        minY = 1e20;
        maxX = -1e20;
        maxY = -1e20;
        // Start points are enough for closed rings, where each edge ends where another one starts.
        for (const Line3D &line : lines) {
            minX = std::min(minX, line.start.x);
            maxX = std::max(maxX, line.start.x);
            minY = std::min(minY, line.start.y);
            maxY = std::max(maxY, line.start.y);
        }
        const qint64 extent = timer.elapsed();
        scanLines(lines, spacing, {minY, maxY});
        const qint64 scanned = timer.elapsed();
        qDebug() << "Layer2D::infillLayer" << collected << extent - collected << scanned - extent;
        std::printf("this->infillLines %d\n", int(infillLines.size()));
    }
    std::fflush(stdout);
}

// The y range is in scaled units, the spacing is not. Rows start on the lower bound and the upper
// one is not reached: an extent of 10 with spacing 3 and scale 10 gives step 30, 100 / 30 = 3.33,
// so three rows at y 0, 3 and 6 in input units.
void Layer2D::scanLines(std::vector<Line3D> lines, double spacing, std::pair<double, double> yRange)
{
    infillRows.clear();
    const double step = spacing * scale;
    const double rowsD = (yRange.second - yRange.first) / step;
    // Written as negations so that a NaN also returns here. The upper bound keeps the conversion
    // to int defined; a negative spacing gives a negative count and ends here too.
    if (!(rowsD >= 1.0) || !(rowsD < 2147483647.0))
        return;
    const int rows = int(rowsD);

    for (int i = 0; i < rows; ++i) {
        const double y = yRange.first + i * step;
        std::vector<Point3D> crossings;
        for (const Line3D &line : lines) {
            const double lo = std::min(line.start.y, line.end.y);
            const double hi = std::max(line.start.y, line.end.y);
            // Both ends are inclusive, so a row through a vertex meets both edges that share it
            // and records the point twice.
            if (y < lo || y > hi)
                continue;
            const double slope = (line.end.y - line.start.y) / (line.end.x - line.start.x);
            if (isVertical(line, slope))
                crossings.push_back({line.start.x, y, line.start.z});
            else if (isAlmostZero(slope, 1e-8))
                crossings.push_back({Far, Far, Far});
            else
                crossings.push_back({line.start.x + (y - line.start.y) / slope, y, line.start.z});
        }
        // The tolerant order is not a strict weak order; a merge sort stays within bounds.
        std::stable_sort(crossings.begin(), crossings.end(), [](const Point3D &a, const Point3D &b) {
            return isLessBeyondTolerance(a.x, b.x, 1e-6);
        });
        if (crossings.size() % 2 != 0) {
            if (crossings.size() == 1) {
                std::printf("TODO\n");
            } else {
                // An odd count can come from a vertex recorded twice: 0, 0, 50 becomes 0, 50. Even
                // counts skip this step, so a peak touched by the row stays a pair of equal
                // points, and its segment of no length is dropped further down.
                crossings.erase(std::unique(crossings.begin(), crossings.end(),
                                            [](const Point3D &a, const Point3D &b) {
                                                return samePoint(a, b, 1e-4);
                                            }),
                                crossings.end());
                if (crossings.size() % 2 != 0)
                    std::printf("TODO\n");
            }
        }

        std::vector<Line3D> segments;
        // Adding to k instead of subtracting from the size keeps an empty list from wrapping
        // around. A crossing left without a partner is ignored.
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            segments.push_back({crossings[k], crossings[k + 1]});
        // Back to input units before any comparison with MergeGap, which would otherwise depend on
        // the scale.
        for (Line3D &s : segments) {
            s.start = {s.start.x / scale, s.start.y / scale, s.start.z / scale};
            s.end = {s.end.x / scale, s.end.y / scale, s.end.z / scale};
        }
        size_t k = 0;
        while (k + 1 < segments.size()) {
            if (isLessBeyondTolerance(distance3D(segments[k].end, segments[k + 1].start), MergeGap, 1e-8)) {
                // k stays put after a merge, so the grown segment is compared with its next
                // neighbour: 0-4, 4.02-6 and 6.01-9 end up as 0-9.
                segments[k].end = segments[k + 1].end;
                segments.erase(segments.begin() + long(k) + 1);
            } else {
                ++k;
            }
        }
        std::vector<Line3D> kept;
        for (const Line3D &s : segments) {
            // Must follow the merging, or short pieces that belong to a longer run would be lost.
            if (isLessBeyondTolerance(distance3D(s.start, s.end), MergeGap, 1e-8))
                continue;
            infillLines.push_back(s);
            kept.push_back(s);
        }
        if (!kept.empty())
            infillRows.push_back(kept);
    }
}

// Edges are made only when the last point repeats the first within 1e-4; a square given as five
// points gets four edges. An open polygon keeps its points but has no lines, and so adds nothing
// to an infill.
Polygon3D toPolygon3D(const QPolygonF &input)
{
    const QPolygonF polygon = withoutNonFinitePoints(input);
    Polygon3D result;
    for (const QPointF &p : polygon)
        result.points.push_back({p.x(), p.y(), 0.0});
    if (result.points.size() > 1 && samePoint(result.points.front(), result.points.back(), 1e-4)) {
        for (size_t i = 0; i + 1 < result.points.size(); ++i)
            result.lines.push_back({result.points[i], result.points[i + 1]});
    }
    return result;
}

namespace {

QPointF firstPoint(const QPainterPath &path)
{
    return path.elementAt(0);
}

QPointF lastPoint(const QPainterPath &path)
{
    return path.elementAt(path.elementCount() - 1);
}

// Comparing elements also compares their type, so a move and a line at the same place are matched
// by the distance.
bool entriesMeet(const QPainterPath::Element &a, const QPainterPath::Element &b)
{
    return a == b || pointDistance(a, b) < 0.1;
}

} // namespace

// Each chain starts with the first path left and grows only at its tail, taking the first path in
// list order that has an end within 0.1, not the nearest one. Closed chains come first in the
// result, then the open ones.
QList<QPainterPath> getRefinedPolygons(const QList<QPainterPath> &paths)
{
    QList<QPainterPath> remaining;
    for (const QPainterPath &p : paths) {
        // The element reads below need at least one element.
        if (!p.isEmpty())
            remaining << p;
    }
    QList<QPainterPath> closed;
    QList<QPainterPath> open;
    while (!remaining.isEmpty()) {
        QPainterPath current = remaining.takeFirst();
        bool attached = true;
        while (attached) {
            attached = false;
            const QPainterPath::Element last = current.elementAt(current.elementCount() - 1);
            for (int k = 0; k < remaining.size(); ++k) {
                const QPainterPath &candidate = remaining.at(k);
                if (entriesMeet(last, candidate.elementAt(0))) {
                    current.addPath(remaining.takeAt(k));
                    attached = true;
                    // The scan must stop here: candidate referred to the entry just taken out, and
                    // last no longer describes the end of the chain.
                    break;
                }
                if (entriesMeet(last, candidate.elementAt(candidate.elementCount() - 1))) {
                    current.addPath(remaining.takeAt(k).toReversed());
                    attached = true;
                    break;
                }
            }
        }
        const int count = current.elementCount();
        const QPointF first = firstPoint(current);
        const QPointF end = lastPoint(current);
        const double gap = pointDistance(first, end);
        if (current.elementAt(0) == current.elementAt(count - 1)) {
            closed << current;
        } else if (count >= 3 && gap < 0.5) {
            // A gap below 0.5 is closed with a straight line, so ends 0.3 apart still give a
            // closed outline.
            current.lineTo(first);
            qDebug() << "getRefinedPolygons:: Nearly Closed Polygon" << count << gap << first << end;
            closed << current;
        } else if (count == 2 && gap < 0.5) {
            // A two-element path this short goes into neither list.
            qDebug() << "getRefinedPolygons:: Open Polygon --> Removed!" << count << gap;
        } else {
            qDebug() << "getRefinedPolygons:: Open Polygon" << count << gap << first << end;
            open << current;
        }
    }
    QList<QPainterPath> result;
    for (const QPainterPath &p : closed + open)
        result << getRefinedPath(p);
    return result;
}

// Rebuilds the path so that joined pieces run on without a break. After a line to (10, 0), a move
// to (10, 0) disappears, a move to (10.05, 0) becomes a line, and a move to (12, 0) starts a new
// subpath.
QPainterPath getRefinedPath(const QPainterPath &path)
{
    if (path.isEmpty())
        return path;
    QPainterPath refined;
    const int count = path.elementCount();
    int i = 0;
    while (i < count) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // The first move has no current position to compare with and is always kept.
            if (i == 0 || refined.isEmpty())
                refined.moveTo(e);
            else if (refined.currentPosition() == QPointF(e))
                ;
            else if (pointDistance(refined.currentPosition(), e) < 0.1)
                refined.lineTo(e);
            else
                refined.moveTo(e);
            ++i;
            break;
        case QPainterPath::LineToElement:
            refined.lineTo(e);
            ++i;
            break;
        case QPainterPath::CurveToElement: {
            // A cubic is stored as a curve element followed by two data elements; the index is
            // checked before each look ahead.
            const bool firstData = i + 1 < count && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement;
            const bool secondData = i + 2 < count && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement;
            if (firstData && secondData) {
                refined.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 3;
            } else if (firstData) {
                qDebug() << "TODO: getRefinedPath:: quadBezier";
                refined.quadTo(e, path.elementAt(i + 1));
                i += 2;
            } else {
                // Each branch has to advance i, or the loop would not end.
                ++i;
            }
            break;
        }
        case QPainterPath::CurveToDataElement:
            ++i;
            break;
        }
    }
    return refined;
}

// Compares vertices only; polygons whose edges cross elsewhere do not count. The cost is the
// product of both sizes.
bool polygonsSharePoint(const QPolygonF &first, const QPolygonF &second)
{
    for (const QPointF &a : first) {
        for (const QPointF &b : second) {
            if (pointDistance(a, b) < 1e-5)
                return true;
        }
    }
    return false;
}

// The shift is about 1.4e-5 long, just above the 1e-5 that polygonsSharePoint accepts, so a vertex
// that coincided with another no longer matches it.
void nudgePolygon(QPolygonF &polygon)
{
    for (QPointF &p : polygon)
        p += QPointF(1e-5, 1e-5);
}

void printPoint3DList(const std::vector<Point3D> &points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        std::printf("Point%4d:\t", int(i));
        std::printf("Point3D:\t(%8.4f %8.4f %8.4f)\n", points[i].x, points[i].y, points[i].z);
    }
    std::fflush(stdout);
}

void printLine3DList(const std::vector<Line3D> &lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line3D &l = lines[i];
        const double slope = (l.end.y - l.start.y) / (l.end.x - l.start.x);
        // Coefficients of a*x + b*y + c = 0, starting with the vertical case x = start.x. From (0,
        // 1) to (2, 5) the slope is 2, which gives 2, -1 and 1.
        double a = 1.0, b = 0.0, c = -l.start.x;
        if (!isVertical(l, slope)) {
            a = slope;
            b = -1.0;
            c = l.start.y - slope * l.start.x;
        }
        std::printf("Line%4d:\t", int(i));
        std::printf("Line3D:\t(%8.4f %8.4f %8.4f)\t(%8.4f %8.4f %8.4f)\t\t", l.start.x, l.start.y,
                    l.start.z, l.end.x, l.end.y, l.end.z);
        std::printf("lnEqn : %6.3f   %6.3f   %6.3f\t", a, b, c);
        std::printf("Length: %10.6f \n", distance3D(l.start, l.end));
    }
    std::fflush(stdout);
}
