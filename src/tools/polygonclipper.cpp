#include "tools/polygonclipper.h"

#include <QDebug>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ClipperLib;

namespace {

// Scaled coordinates at or beyond this are refused by the library (its range is about 4.6e18).
constexpr double MaxScaledCoordinate = 4.0e18;

bool representable(const QPointF &p)
{
    const double x = p.x() * PolygonClipper::UnitsPerMillimetre;
    const double y = p.y() * PolygonClipper::UnitsPerMillimetre;
    return std::isfinite(x) && std::isfinite(y) && std::abs(x) < MaxScaledCoordinate
           && std::abs(y) < MaxScaledCoordinate;
}

QPolygonF withoutUnrepresentablePoints(const QPolygonF &polygon)
{
    QPolygonF kept;
    kept.reserve(polygon.size());
    for (const QPointF &p : polygon) {
        if (representable(p))
            kept.append(p);
    }
    return kept;
}

IntPoint toUnits(const QPointF &p)
{
    return IntPoint(static_cast<cInt>(p.x() * PolygonClipper::UnitsPerMillimetre),
                    static_cast<cInt>(p.y() * PolygonClipper::UnitsPerMillimetre));
}

// Arithmetic mean of the polygon's points as given (points that cannot be converted are left
// out); NaN for a polygon without such points, which then lies inside nothing.
QPointF meanPoint(const QPolygonF &polygon)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (const QPointF &p : polygon) {
        if (!representable(p))
            continue;
        sx += p.x();
        sy += p.y();
        ++n;
    }
    return QPointF(sx / n, sy / n);
}

// Even-odd ray crossing test, edges from the last point to the first and then pairwise.
bool crossingTestContains(const QPolygonF &polygon, const QPointF &point)
{
    bool inside = false;
    const int n = polygon.size();
    if (n == 0)
        return false;
    const double x = point.x(), y = point.y();
    QPointF k = polygon.at(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPointF &t = polygon.at(i);
        if ((k.y() > y) != (t.y() > y)) {
            const double crossX = (t.x() - k.x()) * (y - k.y()) / (t.y() - k.y()) + k.x();
            if (x < crossX)
                inside = !inside;
        }
        k = t;
    }
    return inside;
}

// Answers "does some polygon other than i contain the point" with the crossing test, looking
// only at polygons whose bounding box holds the point. A polygon can only contain a point of
// its bounding box: to the right of it no edge is crossed, and level with or beyond it the
// crossings come in pairs. So the answer equals testing every other polygon in turn.
class ContainmentIndex
{
public:
    explicit ContainmentIndex(const QVector<QPolygonF> &polygons)
        : polygons(polygons)
    {
        boxes.reserve(size_t(polygons.size()));
        bool any = false;
        for (const QPolygonF &polygon : polygons) {
            Box box;
            box.valid = !polygon.isEmpty();
            if (box.valid) {
                const QRectF r = polygon.boundingRect();
                box = {r.left(), r.top(), r.right(), r.bottom(), true};
                if (!any) {
                    all = box;
                    any = true;
                } else {
                    all.x0 = std::min(all.x0, box.x0);
                    all.y0 = std::min(all.y0, box.y0);
                    all.x1 = std::max(all.x1, box.x1);
                    all.y1 = std::max(all.y1, box.y1);
                }
            }
            boxes.push_back(box);
        }
        all.valid = any;
        if (!any)
            return;
        const int side = std::clamp(int(std::sqrt(double(polygons.size()))), 1, 256);
        columns = all.x1 > all.x0 ? side : 1;
        rows = all.y1 > all.y0 ? side : 1;
        cellWidth = (all.x1 - all.x0) / columns;
        cellHeight = (all.y1 - all.y0) / rows;
        cells.resize(size_t(columns * rows));
        for (int j = 0; j < int(boxes.size()); ++j) {
            const Box &b = boxes[size_t(j)];
            if (!b.valid)
                continue;
            const int c0 = column(b.x0), c1 = column(b.x1), r0 = row(b.y0), r1 = row(b.y1);
            if ((c1 - c0 + 1) * (r1 - r0 + 1) > MaxCellsPerPolygon) {
                large.push_back(j);
                continue;
            }
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c)
                    cells[size_t(r * columns + c)].push_back(j);
            }
        }
    }

    bool containedByOther(int i, const QPointF &point) const
    {
        if (!all.valid || !all.holds(point))
            return false;
        const std::vector<int> &cell = cells[size_t(row(point.y()) * columns + column(point.x()))];
        return anyContains(cell, i, point) || anyContains(large, i, point);
    }

private:
    static constexpr int MaxCellsPerPolygon = 16;
    struct Box
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool valid = false;
        bool holds(const QPointF &p) const { return p.x() >= x0 && p.x() <= x1 && p.y() >= y0 && p.y() <= y1; }
    };

    int column(double x) const
    {
        return cellWidth > 0 ? std::clamp(int((x - all.x0) / cellWidth), 0, columns - 1) : 0;
    }
    int row(double y) const { return cellHeight > 0 ? std::clamp(int((y - all.y0) / cellHeight), 0, rows - 1) : 0; }

    bool anyContains(const std::vector<int> &candidates, int i, const QPointF &point) const
    {
        for (int j : candidates) {
            if (j != i && boxes[size_t(j)].holds(point) && crossingTestContains(polygons.at(j), point))
                return true;
        }
        return false;
    }

    const QVector<QPolygonF> &polygons;
    std::vector<Box> boxes;
    Box all;
    int columns = 1, rows = 1;
    double cellWidth = 0, cellHeight = 0;
    std::vector<std::vector<int>> cells;
    std::vector<int> large;
};

} // namespace

bool PolygonClipper::runGuarded(const char *operation, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const clipperException &e) {
        qWarning() << "PolygonClipper::" << operation << "refused by the clipping library:" << e.what();
        return false;
    }
}

bool PolygonClipper::isClosed(const QPolygonF &polygon)
{
    return !polygon.isEmpty() && polygon.first() == polygon.last();
}

void PolygonClipper::splitClosedAndOpen(const QList<QPolygonF> &polygons, QList<QPolygonF> &closed,
                                        QList<QPolygonF> &open)
{
    for (const QPolygonF &polygon : polygons)
        (isClosed(polygon) ? closed : open).append(polygon);
}

Path PolygonClipper::toPath(const QPolygonF &polygon) const
{
    const bool allRepresentable = std::all_of(polygon.cbegin(), polygon.cend(), representable);
    const QPolygonF kept = allRepresentable ? polygon : withoutUnrepresentablePoints(polygon);
    Path path;
    path.reserve(kept.size() + 1);
    for (const QPointF &p : kept)
        path.push_back(toUnits(p));
    if (!kept.isEmpty() && !isClosed(kept))
        path.push_back(toUnits(kept.first()));
    return path;
}

QPolygonF PolygonClipper::toPolygon(const Path &path) const
{
    QPolygonF polygon;
    if (path.empty())
        return polygon;
    polygon.reserve(int(path.size()) + 1);
    for (const IntPoint &p : path)
        polygon.append(QPointF(double(p.X) / UnitsPerMillimetre, double(p.Y) / UnitsPerMillimetre));
    polygon.append(polygon.first());
    return polygon;
}

Paths PolygonClipper::toPaths(const QList<QPolygonF> &polygons) const
{
    Paths paths(size_t(polygons.size()));
    paths.reserve(2 * size_t(polygons.size()));
    for (const QPolygonF &polygon : polygons)
        paths.push_back(toPath(polygon));
    return paths;
}

QList<QPolygonF> PolygonClipper::toPolygons(const Paths &paths) const
{
    QList<QPolygonF> polygons;
    polygons.reserve(int(paths.size()));
    for (const Path &path : paths)
        polygons.append(toPolygon(path));
    return polygons;
}

QList<QPolygonF> PolygonClipper::unitePolygons(const QList<QPolygonF> &polygons) const
{
    const int n = polygons.size();
    Paths paths;
    paths.reserve(size_t(n));
    QVector<QPolygonF> containers;
    containers.reserve(n);
    for (const QPolygonF &polygon : polygons) {
        paths.push_back(toPath(polygon));
        containers.append(toPolygon(paths.back()));
    }

    const ContainmentIndex index(containers);
    Paths outers;
    Paths holes;
    outers.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (index.containedByOther(i, meanPoint(polygons.at(i)))) {
            holes.push_back(paths[size_t(i)]);
        } else {
            // All outer shapes run one way, so that under the nonzero rule shapes drawn in
            // opposite directions add up instead of cancelling where they overlap.
            outers.push_back(paths[size_t(i)]);
            if (!Orientation(outers.back()))
                ReversePath(outers.back());
        }
    }

    Paths united;
    runGuarded("unitePolygons", [&] {
        Clipper clipper;
        clipper.AddPaths(outers, ptSubject, true);
        PolyTree tree;
        clipper.Execute(ctUnion, tree, pftNonZero, pftNonZero);
        PolyTreeToPaths(tree, united);
    });
    // Every carried hole follows the union's contours.
    united.insert(united.end(), holes.begin(), holes.end());
    return toPolygons(united);
}

Paths PolygonClipper::evenOddUnion(const QList<QPolygonF> &polygons, const char *operation) const
{
    Paths united;
    runGuarded(operation, [&] {
        Clipper clipper;
        clipper.AddPaths(toPaths(polygons), ptSubject, true);
        clipper.Execute(ctUnion, united, pftEvenOdd, pftEvenOdd);
    });
    return united;
}

QList<QPolygonF> PolygonClipper::outerBoundary(const QList<QPolygonF> &polygons) const
{
    const Paths united = evenOddUnion(polygons, "outerBoundary");
    QList<QPolygonF> outlines;
    outlines.reserve(int(united.size()));
    for (const Path &path : united) {
        if (Orientation(path))
            outlines.append(toPolygon(path));
    }
    return outlines;
}

QList<QPolygonF> PolygonClipper::offsetPolygons(const QList<QPolygonF> &polygons, float delta, int joinType,
                                                double limit) const
{
    Paths solution;
    runGuarded("offsetPolygons", [&] {
        ClipperOffset offset(2.0, 0.25);
        if (joinType == jtRound)
            offset.ArcTolerance = limit;
        else
            offset.MiterLimit = limit;
        offset.AddPaths(toPaths(polygons), JoinType(joinType), etClosedPolygon);
        // The distance in units is formed in single precision.
        const float units = delta * 1000.0f;
        offset.Execute(solution, double(units));
    });
    return toPolygons(solution);
}

QList<QPolygonF> PolygonClipper::unionClosedPolygons(const QList<QPolygonF> &polygons, bool strict) const
{
    QList<QPolygonF> closed, open;
    splitClosedAndOpen(polygons, closed, open);
    QList<QPolygonF> result;
    if (!closed.isEmpty()) {
        Paths processed;
        runGuarded("unionClosedPolygons", [&] {
            if (strict) {
                Clipper clipper;
                clipper.PreserveCollinear(true);
                clipper.StrictlySimple(true);
                clipper.AddPaths(toPaths(closed), ptSubject, true);
                clipper.Execute(ctUnion, processed, pftNonZero, pftNonZero);
            } else {
                SimplifyPolygons(toPaths(closed), processed, pftEvenOdd);
            }
        });
        result = toPolygons(processed);
    }
    result.append(open);
    return result;
}

QList<QPolygonF> PolygonClipper::subtractPolygons(const QList<QPolygonF> &subject,
                                                  const QList<QPolygonF> &clip) const
{
    Paths difference;
    runGuarded("subtractPolygons", [&] {
        Clipper clipper;
        clipper.AddPaths(toPaths(subject), ptSubject, true);
        clipper.AddPaths(toPaths(clip), ptClip, true);
        clipper.Execute(ctDifference, difference, pftEvenOdd, pftEvenOdd);
    });
    return toPolygons(difference);
}

QList<QPolygonF> PolygonClipper::intersectPolygons(const QList<QList<QPolygonF>> &objects) const
{
    if (objects.isEmpty())
        return {};
    QList<QPolygonF> accumulated = objects.first();
    for (int i = 1; i < objects.size(); ++i) {
        Paths common;
        runGuarded("intersectPolygons", [&] {
            Clipper clipper;
            clipper.AddPaths(toPaths(accumulated), ptSubject, true);
            clipper.AddPaths(toPaths(objects.at(i)), ptClip, true);
            clipper.Execute(ctIntersection, common, pftNonZero, pftNonZero);
        });
        qDebug() << "CLIPPER:: Intersection::" << common.size();
        accumulated = toPolygons(common);
    }
    return accumulated;
}

QList<QPolygonF> PolygonClipper::excludePolygons(const QList<QPolygonF> &polygons) const
{
    return toPolygons(evenOddUnion(polygons, "excludePolygons"));
}

double PolygonClipper::pathArea(const Path &path)
{
    const size_t n = path.size();
    if (n <= 2)
        return 0;
    double twice = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        twice += (double(path[j].X) + double(path[i].X)) * (double(path[j].Y) - double(path[i].Y));
    return std::abs(twice / 2.0);
}

Path PolygonClipper::translatePath(const Path &path, const IntPoint &by)
{
    Path moved;
    moved.reserve(path.size());
    for (const IntPoint &p : path)
        moved.emplace_back(p.X + by.X, p.Y + by.Y);
    return moved;
}

Paths PolygonClipper::combinePaths(const Path &first, const Path &second)
{
    Paths solution;
    runGuarded("combinePaths", [&] {
        ClipperOffset offset(2.0, 0.25);
        offset.AddPath(first, jtRound, etClosedPolygon);
        Path reversed(second.rbegin(), second.rend());
        offset.AddPath(reversed, jtRound, etClosedPolygon);
        offset.Execute(solution, 0.0);
    });
    return solution;
}

double PolygonClipper::intersectionArea(const Path &a, const Path &b)
{
    Paths solution;
    runGuarded("intersectionArea", [&] {
        Clipper clipper;
        clipper.AddPath(a, ptSubject, true);
        clipper.AddPath(b, ptClip, true);
        clipper.Execute(ctIntersection, solution, pftEvenOdd, pftEvenOdd);
    });
    double total = 0;
    for (const Path &path : solution)
        total += std::abs(Area(path));
    return total;
}

double PolygonClipper::totalIntersectionArea(const Path &path, const QList<QPolygonF> &polygons, double scale)
{
    double total = 0;
    for (const QPolygonF &polygon : polygons) {
        Path scaled;
        scaled.reserve(polygon.size());
        for (const QPointF &p : polygon) {
            if (representable(p * (scale / UnitsPerMillimetre)))
                scaled.emplace_back(cInt(p.x() * scale), cInt(p.y() * scale));
        }
        total += intersectionArea(path, scaled);
    }
    return total;
}
