#include "tools/polygonclipper.h"

#include "platform/memorybudget.h"
#include "tools/clipcontrol.h"
#include "tools/polygonoffset.h"
#include "tools/regioncontours.h"
#include "tools/regionclipping.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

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

// Whether the control of the calling thread, if any, has stopped the work: the passes of a
// composite operation after it would only be refused.
bool controlStopped()
{
    const ClipControl *control = ClipControl::current();
    return control && control->stopped() != ClipControl::NotStopped;
}

bool withinSnapRoundingRange(const Paths &paths)
{
    for (const Path &path : paths) {
        for (const IntPoint &p : path) {
            if (p.X > SnapRoundingRange || p.X < -SnapRoundingRange || p.Y > SnapRoundingRange || p.Y < -SnapRoundingRange)
                return false;
        }
    }
    return true;
}

} // namespace

namespace {
thread_local int refusedInThisThread = 0;
thread_local PolygonClipper::Refusal lastRefusalInThisThread = PolygonClipper::Coordinates;

void refuse(PolygonClipper::Refusal why)
{
    ++refusedInThisThread;
    lastRefusalInThisThread = why;
}
} // namespace

bool PolygonClipper::runGuarded(const char *operation, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const clipperException &e) {
        qWarning() << "PolygonClipper::" << operation << "refused by the clipping library:" << e.what();
        refuse(Coordinates);
    } catch (const std::bad_alloc &) {
        qWarning() << "PolygonClipper::" << operation << "failed: out of memory";
        refuse(OutOfMemory);
    } catch (const std::exception &e) {
        qWarning() << "PolygonClipper::" << operation << "failed:" << e.what();
        refuse(Failed);
    } catch (...) {
        qWarning() << "PolygonClipper::" << operation << "failed";
        refuse(Failed);
    }
    return false;
}

int PolygonClipper::refusals()
{
    return refusedInThisThread;
}

PolygonClipper::Refusal PolygonClipper::lastRefusal()
{
    return lastRefusalInThisThread;
}

QString PolygonClipper::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Coordinates:
        return QStringLiteral("the shapes reach beyond the coordinates it can work with");
    case OutOfMemory:
        return platform::notEnoughMemoryReason(platform::MemoryShortage::AllocationFailed);
    case OverBudget:
        return platform::notEnoughMemoryReason(platform::MemoryShortage::OverBudget);
    case Cancelled:
        return QStringLiteral("it was cancelled");
    case Failed:
        break;
    }
    return QStringLiteral("an unexpected error stopped it");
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

Paths PolygonClipper::regionOf(const QList<QPolygonF> &polygons, const char *operation) const
{
    return clipped(ctUnion, toPaths(polygons), pftEvenOdd, {}, pftEvenOdd, operation);
}

Paths PolygonClipper::regionsOf(const QList<QList<QPolygonF>> &objects, const char *operation) const
{
    // A region's outlines run one way and its holes the other, so under the nonzero rule these
    // regions add up wherever they overlap, whichever way their shapes were drawn, and a hole
    // stays only where no object covers it.
    Paths regions;
    for (const QList<QPolygonF> &object : objects) {
        const Paths region = regionOf(object, operation);
        if (controlStopped())
            return {};
        regions.insert(regions.end(), region.begin(), region.end());
    }
    return regions;
}

Paths PolygonClipper::clipped(ClipType type, const Paths &subject, PolyFillType subjectFill, const Paths &clip,
                              PolyFillType clipFill, const char *operation, bool gapsFilled)
{
    Paths result;
    bool done = false;
    // Memory, or anything else the work throws, leaves no clipping call: it is a refusal too.
    if (!controlStopped()
        && !runGuarded(operation, [&] { done = snapRoundedClip(type, subject, subjectFill, clip, clipFill, result, gapsFilled); }))
        return {};
    if (done)
        return result;
    const ClipControl *control = ClipControl::current();
    if (control && control->stopped() == ClipControl::Cancelled) {
        qWarning() << "PolygonClipper::" << operation << "stopped: cancelled";
        refuse(Cancelled);
    } else if ((control && control->stopped() == ClipControl::OverBudget) || (withinSnapRoundingRange(subject) && withinSnapRoundingRange(clip))) {
        qWarning() << "PolygonClipper::" << operation << "stopped: over the memory budget of"
                   << double(control ? control->budget() : ClipControl::machineBudget()) / (1 << 20) << "MB";
        refuse(OverBudget);
    } else {
        qWarning() << "PolygonClipper::" << operation << "refused: coordinates beyond" << double(SnapRoundingRange) / UnitsPerMillimetre
                   << "mm";
        refuse(Coordinates);
    }
    return {};
}

Paths PolygonClipper::unionOf(const QList<QList<QPolygonF>> &objects, const char *operation) const
{
    // One object's region is its own union.
    if (objects.size() == 1)
        return regionOf(objects.first(), operation);
    const Paths regions = regionsOf(objects, operation);
    if (controlStopped())
        return {};
    return clipped(ctUnion, regions, pftNonZero, {}, pftNonZero, operation);
}

QList<QPolygonF> PolygonClipper::resultOf(const Paths &paths, const char *operation) const
{
    // The polygons take their points again, as doubles, beside the paths: asked for first.
    size_t points = 0;
    for (const Path &path : paths)
        points += path.size() + 1;
    constexpr size_t RingBytes = sizeof(Path) + 2 * sizeof(void *) + 32;
    const size_t held = points * sizeof(IntPoint) + paths.size() * RingBytes;
    if (!controlStopped() && !ClipControl::withinBudget(held, points * sizeof(QPointF) + paths.size() * RingBytes)) {
        const ClipControl *control = ClipControl::current();
        if (control && control->stopped() == ClipControl::Cancelled) {
            qWarning() << "PolygonClipper::" << operation << "stopped: cancelled";
            refuse(Cancelled);
        } else {
            qWarning() << "PolygonClipper::" << operation << "stopped: its result is over the memory budget of"
                       << double(control ? control->budget() : ClipControl::machineBudget()) / (1 << 20) << "MB";
            refuse(OverBudget);
        }
        return {};
    }
    return toPolygons(paths);
}

QList<QPolygonF> PolygonClipper::unitePolygons(const QList<QList<QPolygonF>> &objects) const
{
    return resultOf(unionOf(objects, "unitePolygons"), "unitePolygons");
}

QList<QPolygonF> PolygonClipper::outerBoundary(const QList<QList<QPolygonF>> &objects) const
{
    // What an object encloses alone the union encloses too, so each object's gaps are filled
    // first, while its own edges are at hand: one object's part too thin for the grid still
    // closes off a gap.
    Paths filled;
    for (const QList<QPolygonF> &object : objects) {
        const Paths outlines = clipped(ctUnion, toPaths(object), pftEvenOdd, {}, pftEvenOdd, "outerBoundary", true);
        if (controlStopped())
            return {};
        filled.insert(filled.end(), outlines.begin(), outlines.end());
    }
    if (objects.size() == 1)
        return resultOf(filled, "outerBoundary");
    return resultOf(clipped(ctUnion, filled, pftNonZero, {}, pftNonZero, "outerBoundary", true), "outerBoundary");
}

QList<QPolygonF> PolygonClipper::offsetPolygons(const QList<QPolygonF> &polygons, float delta, int joinType,
                                                double limit) const
{
    // What the polygons fill under the nonzero rule (a hole runs against its outline; shapes
    // laid over one another add up, whichever way each runs), grown or shrunk (see
    // polygonoffset.h).
    const Paths region = clipped(ctUnion, toPaths(polygons), pftNonZero, {}, pftNonZero, "offsetPolygons");
    // The distance in units is formed in single precision.
    const double units = double(delta * 1000.0f);
    if (region.empty() || controlStopped() || units == 0)
        return resultOf(region, "offsetPolygons");
    Paths curves;
    bool traced = false;
    // Memory, or anything else the tracing throws, leaves no offset call: it is a refusal too.
    if (!runGuarded("offsetPolygons", [&] {
            traced = polygonoffset::offsetCurves(region, units, JoinType(joinType), limit, curves);
        }))
        return {};
    if (!traced && !controlStopped()) {
        qWarning() << "PolygonClipper::offsetPolygons stopped: over the memory budget of"
                   << double(ClipControl::machineBudget()) / (1 << 20) << "MB";
        refuse(OverBudget);
        return {};
    }
    // Stopped by the control while the curves were traced: the union says why.
    Paths united = clipped(ctUnion, curves, pftPositive, {}, pftPositive, "offsetPolygons");
    if (units < 0)
        polygonoffset::fromComplement(united);
    return resultOf(united, "offsetPolygons");
}

QList<QPolygonF> PolygonClipper::unionClosedPolygons(const QList<QPolygonF> &polygons, bool strict) const
{
    // Points that cannot be worked on are dropped from every polygon first: the open ones pass
    // through unchanged and would otherwise carry them into the result.
    QList<QPolygonF> kept;
    kept.reserve(polygons.size());
    for (const QPolygonF &polygon : polygons) {
        const QPolygonF finite = withoutUnrepresentablePoints(polygon);
        if (!finite.isEmpty() || polygon.isEmpty())
            kept.append(finite);
    }
    QList<QPolygonF> closed, open;
    splitClosedAndOpen(kept, closed, open);
    QList<QPolygonF> result;
    if (!closed.isEmpty()) {
        Paths processed;
        const PolyFillType fill = strict ? pftNonZero : pftEvenOdd;
        processed = clipped(ctUnion, toPaths(closed), fill, {}, fill, "unionClosedPolygons");
        if (controlStopped())
            return {};
        result = resultOf(processed, "unionClosedPolygons");
    }
    result.append(open);
    return result;
}

QList<QPolygonF> PolygonClipper::subtractPolygons(const QList<QPolygonF> &subject,
                                                  const QList<QList<QPolygonF>> &cutters) const
{
    // One cutter's region is what its polygons cover an odd number of times.
    if (cutters.size() == 1)
        return resultOf(clipped(ctDifference, toPaths(subject), pftEvenOdd, toPaths(cutters.first()), pftEvenOdd, "subtractPolygons"),
                        "subtractPolygons");
    const Paths regions = regionsOf(cutters, "subtractPolygons");
    if (controlStopped())
        return {};
    return resultOf(clipped(ctDifference, toPaths(subject), pftEvenOdd, regions, pftNonZero, "subtractPolygons"), "subtractPolygons");
}

QList<QPolygonF> PolygonClipper::intersectPolygons(const QList<QList<QPolygonF>> &objects) const
{
    if (objects.isEmpty())
        return {};
    // The first object's region, then what each next one keeps of it.
    if (objects.size() == 1)
        return resultOf(regionOf(objects.first(), "intersectPolygons"), "intersectPolygons");
    Paths common = toPaths(objects.first());
    for (int i = 1; i < objects.size(); ++i) {
        common = clipped(ctIntersection, common, pftEvenOdd, toPaths(objects.at(i)), pftEvenOdd, "intersectPolygons");
        qDebug() << "CLIPPER:: Intersection::" << common.size();
        if (controlStopped())
            return {};
    }
    return resultOf(common, "intersectPolygons");
}

QList<QPolygonF> PolygonClipper::excludePolygons(const QList<QList<QPolygonF>> &objects) const
{
    // A point lies in an odd number of the objects' regions exactly when the rings of all objects
    // together cover it an odd number of times: one even-odd pass over every ring.
    QList<QPolygonF> rings;
    for (const QList<QPolygonF> &object : objects)
        rings.append(object);
    return resultOf(regionOf(rings, "excludePolygons"), "excludePolygons");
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
