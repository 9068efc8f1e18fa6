#include "geometry/polygonclipper.h"

#include "geometry/clipcontrol.h"
#include "geometry/polygonoffset.h"
#include "geometry/regionclipping.h"
#include "geometry/regioncontours.h"
#include "platform/memorybudget.h"

#include <QDebug>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <numeric>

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

// Boundary works out the outlines of halves of the rings and joins them where the whole finds
// more than this many crossings for each of its edges; the halves go on halving while they find
// more than one for each edge, and more than this in all (see filledOutlines). Rings of the two
// halves that cancel out on the outlines are worked out together where they are this few.
constexpr size_t CrossingsPerEdge = 16;
constexpr size_t HalvedAfterCrossings = 512;
constexpr size_t FewCancellations = 16;
// Subtract works out the union of several cutters first where the subject and the cutters'
// regions cross more than this many times for each of their edges.
constexpr size_t CuttersCrossingsPerEdge = 4;

using Wide = __int128;

// The pairs of rings (by their place in `rings`) that run along one stretch together (on one
// line, overlapping by more than a point) where that stretch does not lie well inside the
// outlines. Under the even-odd rule such rings cancel out there, which outlines
// worked out from other rings than both of them no longer tell. Unset, with nothing in `pairs`,
// where there are too many stretches to look at.
bool cancellationsOutside(const Paths &rings, const Paths &outlines, std::vector<std::pair<size_t, size_t>> &pairs)
{
    constexpr size_t MostListed = size_t(1) << 22;
    constexpr double Margin = 2;
    pairs.clear();
    // Each edge on its line: the line's way (whole, in lowest terms, pointing right or up), its
    // place across (the way's normal times a point of it), and the edge's span along the way.
    struct Lined
    {
        cInt dx, dy;
        Wide across, from, to;
        size_t ring;
    };
    size_t edges = 0;
    for (const Path &ring : rings)
        edges += ring.size();
    if (!ClipControl::withinBudget(0, edges * (sizeof(Lined) + sizeof(QPointF))))
        return false;
    std::vector<Lined> lined;
    lined.reserve(edges);
    for (size_t r = 0; r < rings.size(); ++r) {
        const Path &ring = rings[r];
        for (size_t i = 0, n = ring.size(); n >= 3 && i < n; ++i) {
            const IntPoint &p = ring[i], &q = ring[(i + 1) % n];
            cInt dx = q.X - p.X, dy = q.Y - p.Y;
            if (dx == 0 && dy == 0)
                continue;
            const cInt g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
            dx /= g;
            dy /= g;
            if (dx < 0 || (dx == 0 && dy < 0)) {
                dx = -dx;
                dy = -dy;
            }
            const Wide tp = Wide(dx) * p.X + Wide(dy) * p.Y, tq = Wide(dx) * q.X + Wide(dy) * q.Y;
            lined.push_back({dx, dy, Wide(dx) * p.Y - Wide(dy) * p.X, std::min(tp, tq), std::max(tp, tq), r});
        }
    }
    std::sort(lined.begin(), lined.end(), [](const Lined &a, const Lined &b) {
        return a.dx != b.dx ? a.dx < b.dx : a.dy != b.dy ? a.dy < b.dy : a.across != b.across ? a.across < b.across : a.from < b.from;
    });
    // The shared stretches, each from one end to the other, with the rings of its two edges.
    struct Shared
    {
        QPointF a, b;
        size_t ring, other;
    };
    std::vector<Shared> shared;
    for (size_t i = 0; i < lined.size();) {
        size_t j = i;
        Wide reach = lined[i].from;
        size_t reaching = lined[i].ring;
        for (; j < lined.size() && lined[j].dx == lined[i].dx && lined[j].dy == lined[i].dy && lined[j].across == lined[i].across; ++j) {
            const Lined &l = lined[j];
            if (l.from < reach) {
                // The point at t along the way: (t d + across n) / |d|², n = (-dy, dx).
                const double norm = double(l.dx) * double(l.dx) + double(l.dy) * double(l.dy);
                const auto at = [&](Wide t) {
                    return QPointF((double(t) * double(l.dx) - double(l.across) * double(l.dy)) / norm,
                                   (double(t) * double(l.dy) + double(l.across) * double(l.dx)) / norm);
                };
                shared.push_back({at(l.from), at(std::min(l.to, reach)), l.ring, reaching});
            }
            if (l.to > reach) {
                reach = l.to;
                reaching = l.ring;
            }
        }
        i = j;
    }
    if (shared.empty())
        return true;
    // The outlines' edges in bands across y, each in every band its span (and the margin) reaches.
    struct Side
    {
        QPointF c, d;
    };
    std::vector<Side> sides;
    double y0 = std::numeric_limits<double>::max(), y1 = -y0;
    for (const Path &outline : outlines) {
        for (size_t i = 0, n = outline.size(); i < n; ++i) {
            const QPointF c(double(outline[i].X), double(outline[i].Y)), d(double(outline[(i + 1) % n].X), double(outline[(i + 1) % n].Y));
            sides.push_back({c, d});
            y0 = std::min({y0, c.y(), d.y()});
            y1 = std::max({y1, c.y(), d.y()});
        }
    }
    if (sides.empty())
        return true;
    const size_t bands = std::max<size_t>(1, size_t(std::sqrt(double(sides.size()))));
    const double height = std::max(1.0, (y1 - y0) / double(bands));
    const auto bandOf = [&](double y) { return size_t(std::clamp((y - y0) / height, 0.0, double(bands - 1))); };
    const auto lowest = [&](const Side &side) { return bandOf(std::min(side.c.y(), side.d.y()) - Margin); };
    const auto highest = [&](const Side &side) { return bandOf(std::max(side.c.y(), side.d.y()) + Margin); };
    size_t listed = 0;
    for (const Side &side : sides)
        listed += highest(side) - lowest(side) + 1;
    if (listed > MostListed || !ClipControl::withinBudget(0, listed * sizeof(uint32_t) + bands * sizeof(std::vector<uint32_t>)))
        return false;
    std::vector<std::vector<uint32_t>> inBand(bands);
    for (uint32_t k = 0; k < sides.size(); ++k) {
        for (size_t band = lowest(sides[k]); band <= highest(sides[k]); ++band)
            inBand[band].push_back(k);
    }
    const auto distance = [](const QPointF &p, const QPointF &a, const QPointF &b) {
        const QPointF d = b - a;
        const double length = QPointF::dotProduct(d, d);
        const double t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length, 0.0, 1.0) : 0.0;
        return QLineF(p, a + t * d).length();
    };
    for (const Shared &stretch : shared) {
        // A quarter, the middle and three quarters along it lie inside the outlines, away from
        // their edges: its ends lie on the corners where the rings meet others, which the
        // outlines may pass, as they may pass anywhere near a point where many rings meet.
        bool inside = true;
        for (double along : {0.25, 0.5, 0.75}) {
            const QPointF p = stretch.a + (stretch.b - stretch.a) * along;
            int winding = 0;
            for (uint32_t k : inBand[bandOf(p.y())]) {
                const QPointF &c = sides[k].c, &d = sides[k].d;
                if (std::min(c.y(), d.y()) - Margin <= p.y() && p.y() <= std::max(c.y(), d.y()) + Margin && distance(p, c, d) <= Margin)
                    inside = false;
                if ((c.y() <= p.y()) != (d.y() <= p.y()) && c.x() + (p.y() - c.y()) * (d.x() - c.x()) / (d.y() - c.y()) > p.x())
                    winding += d.y() > c.y() ? 1 : -1;
            }
            inside = inside && winding != 0;
            if (!inside)
                break;
        }
        if (!inside)
            pairs.emplace_back(stretch.ring, stretch.other);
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

// A step its control stopped: cancelled, or else over the budget (`overBudget` says of what).
void refuseAsStopped(const char *operation, const char *overBudget)
{
    const ClipControl *control = ClipControl::current();
    if (control && control->stopped() == ClipControl::Cancelled) {
        qWarning() << "PolygonClipper::" << operation << "stopped: cancelled";
        refuse(PolygonClipper::Cancelled);
    } else {
        qWarning() << "PolygonClipper::" << operation << overBudget
                   << double(control ? control->budget() : ClipControl::machineBudget()) / (1 << 20) << "MB";
        refuse(PolygonClipper::OverBudget);
    }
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
                              PolyFillType clipFill, const char *operation, bool gapsFilled, Crowding *crowding)
{
    Paths result;
    bool done = false;
    // Memory, or anything else the work throws, leaves no clipping call: it is a refusal too.
    if (!controlStopped()
        && !runGuarded(operation, [&] { done = snapRoundedClip(type, subject, subjectFill, clip, clipFill, result, gapsFilled, crowding); }))
        return {};
    if (done)
        return result;
    // Given up for its crossings: the caller goes another way.
    if (crowding && crowding->crowded && !controlStopped())
        return {};
    const ClipControl *control = ClipControl::current();
    if ((control && control->stopped() != ClipControl::NotStopped) || (withinSnapRoundingRange(subject) && withinSnapRoundingRange(clip))) {
        refuseAsStopped(operation, "stopped: over the memory budget of");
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
        refuseAsStopped(operation, "stopped: its result is over the memory budget of");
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
        const Paths outlines = filledOutlines(toPaths(object), pftEvenOdd, "outerBoundary");
        if (controlStopped())
            return {};
        filled.insert(filled.end(), outlines.begin(), outlines.end());
    }
    if (objects.size() == 1)
        return resultOf(filled, "outerBoundary");
    return resultOf(filledOutlines(filled, pftNonZero, "outerBoundary"), "outerBoundary");
}

Paths PolygonClipper::filledOutlines(const Paths &rings, PolyFillType fill, const char *operation, size_t halvedFrom)
{
    size_t edges = 0, kept = 0;
    for (const Path &ring : rings) {
        if (ring.size() >= 3) {
            edges += ring.size();
            ++kept;
        }
    }
    // Given up where the rings cross one another more often than a few times for each edge (a
    // bundle of edges crossing all along), or, once in halves, more often than the halves' own
    // outlines would: the halves' crossings fall with the square of their size. Never where
    // halving would not leave fewer rings than the call that made these.
    const bool inHalves = halvedFrom > 0;
    const bool mayHalve = kept > 1 && (!inHalves || rings.size() < halvedFrom);
    Crowding crowding{inHalves ? std::max(HalvedAfterCrossings, edges) : CrossingsPerEdge * edges};
    Paths whole = clipped(ctUnion, rings, fill, {}, fill, operation, true, mayHalve ? &crowding : nullptr);
    if (!crowding.crowded || controlStopped())
        return whole;
    // In two halves, the rings taken by where their boxes lie along the longer side of the box
    // round them all, each half's outlines worked out on its own. Joined, their crossings are
    // those of the outlines alone. Rings that have to be worked out together (see below) stay in
    // one half.
    cInt x0 = std::numeric_limits<cInt>::max(), y0 = x0, x1 = std::numeric_limits<cInt>::min(), y1 = x1;
    for (const Path &ring : rings) {
        for (const IntPoint &p : ring) {
            x0 = std::min(x0, p.X);
            x1 = std::max(x1, p.X);
            y0 = std::min(y0, p.Y);
            y1 = std::max(y1, p.Y);
        }
    }
    const bool alongX = x1 - x0 >= y1 - y0;
    std::vector<double> key(rings.size(), 0);
    for (size_t i = 0; i < rings.size(); ++i) {
        cInt low = std::numeric_limits<cInt>::max(), high = std::numeric_limits<cInt>::min();
        for (const IntPoint &p : rings[i]) {
            low = std::min(low, alongX ? p.X : p.Y);
            high = std::max(high, alongX ? p.X : p.Y);
        }
        key[i] = double(low) + double(high);
    }
    std::vector<size_t> together(rings.size()); // the first ring of the ones worked out with it
    for (size_t i = 0; i < rings.size(); ++i)
        together[i] = i;
    const auto root = [&](size_t i) {
        while (together[i] != i)
            i = together[i] = together[together[i]];
        return i;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Rings worked out together go by the key of the first of them.
        std::vector<std::pair<std::pair<double, size_t>, size_t>> order;
        for (size_t i = 0; i < rings.size(); ++i) {
            if (rings[i].size() >= 3)
                order.push_back({{key[root(i)], root(i)}, i});
        }
        std::sort(order.begin(), order.end());
        size_t cut = order.size() / 2;
        while (cut > 0 && order[cut].first.second == order[cut - 1].first.second)
            --cut;
        if (cut == 0)
            break;
        Paths halves[2];
        std::vector<char> half(rings.size(), 0);
        for (size_t k = 0; k < order.size(); ++k) {
            half[order[k].second] = k >= cut;
            halves[k >= cut].push_back(rings[order[k].second]);
        }
        Paths joined = filledOutlines(halves[0], fill, operation, rings.size());
        if (controlStopped())
            return {};
        const Paths second = filledOutlines(halves[1], fill, operation, rings.size());
        if (controlStopped())
            return {};
        joined.insert(joined.end(), second.begin(), second.end());
        Paths outlines = filledOutlines(joined, pftNonZero, operation, rings.size());
        if (fill != pftEvenOdd || controlStopped())
            return outlines;
        // Under the even-odd rule, rings that run along one stretch cancel out there, which the
        // halves' outlines no longer tell where the stretch does not lie well inside the
        // outlines: once, a few such rings of the two halves are worked out together; else all.
        std::vector<std::pair<size_t, size_t>> pairs;
        if (!cancellationsOutside(rings, outlines, pairs))
            break;
        // Rings in one half were worked out together there.
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto &pair) { return half[pair.first] == half[pair.second]; }),
                    pairs.end());
        if (pairs.empty())
            return outlines;
        if (pairs.size() > FewCancellations)
            break;
        for (const auto &pair : pairs) {
            const size_t a = root(pair.first), b = root(pair.second);
            if (a != b)
                together[std::max(a, b)] = std::min(a, b);
        }
    }
    return clipped(ctUnion, rings, fill, {}, fill, operation, true);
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
    std::vector<Paths> parts;
    bool traced = false;
    // Memory, or anything else the tracing throws, leaves no offset call: it is a refusal too.
    if (!runGuarded("offsetPolygons", [&] {
            traced = polygonoffset::offsetParts(region, units, JoinType(joinType), limit, parts);
        }))
        return {};
    if (!traced && !controlStopped()) {
        qWarning() << "PolygonClipper::offsetPolygons stopped: over the memory budget of"
                   << double(ClipControl::machineBudget()) / (1 << 20) << "MB";
        refuse(OverBudget);
        return {};
    }
    if (!traced) {
        // Stopped by the control while the curves were traced: the union says why.
        clipped(ctUnion, {}, pftPositive, {}, pftPositive, "offsetPolygons");
        return {};
    }
    // Each part grown alone, then the parts united a few neighbours at a time, level by level:
    // where parts far apart grow deep into one another (holes of a drawing shrunk by much more
    // than they lie apart), what one union ends inside another's offset is gone before the next
    // level, so its crossings there are never worked out. Neighbours by the place of their box
    // along a curve that fills the plane (its bits of x and y taken in turn).
    std::vector<std::pair<uint64_t, size_t>> order;
    {
        // The centre of each part's box.
        std::vector<IntPoint> centres;
        for (const Paths &part : parts) {
            IntPoint low(std::numeric_limits<cInt>::max(), std::numeric_limits<cInt>::max());
            IntPoint high(std::numeric_limits<cInt>::min(), std::numeric_limits<cInt>::min());
            for (const Path &curve : part) {
                for (const IntPoint &p : curve) {
                    low = IntPoint(std::min(low.X, p.X), std::min(low.Y, p.Y));
                    high = IntPoint(std::max(high.X, p.X), std::max(high.Y, p.Y));
                }
            }
            centres.push_back(low.X <= high.X ? IntPoint(low.X / 2 + high.X / 2, low.Y / 2 + high.Y / 2) : IntPoint(0, 0));
        }
        IntPoint low = centres.empty() ? IntPoint(0, 0) : centres.front(), high = low;
        for (const IntPoint &c : centres) {
            low = IntPoint(std::min(low.X, c.X), std::min(low.Y, c.Y));
            high = IntPoint(std::max(high.X, c.X), std::max(high.Y, c.Y));
        }
        const double width = std::max(1.0, double(high.X - low.X)), height = std::max(1.0, double(high.Y - low.Y));
        for (size_t i = 0; i < centres.size(); ++i) {
            const auto x = uint32_t(double(centres[i].X - low.X) / width * 65535);
            const auto y = uint32_t(double(centres[i].Y - low.Y) / height * 65535);
            uint64_t key = 0;
            for (int bit = 15; bit >= 0; --bit)
                key = (key << 2) | (((x >> bit) & 1) << 1) | ((y >> bit) & 1);
            order.emplace_back(key, i);
        }
        std::sort(order.begin(), order.end());
    }
    const int refusedBefore = refusals();
    std::vector<Paths> level;
    level.reserve(parts.size());
    for (const auto &[key, i] : order) {
        Paths grown = clipped(ctUnion, parts[i], pftPositive, {}, pftPositive, "offsetPolygons");
        parts[i] = {};
        if (refusals() != refusedBefore)
            return {};
        if (!grown.empty())
            level.push_back(std::move(grown));
    }
    constexpr size_t PartsAtATime = 16;
    while (level.size() > 1) {
        std::vector<Paths> next;
        for (size_t i = 0; i < level.size(); i += PartsAtATime) {
            Paths together = std::move(level[i]);
            for (size_t j = i + 1; j < std::min(level.size(), i + PartsAtATime); ++j) {
                together.insert(together.end(), std::make_move_iterator(level[j].begin()), std::make_move_iterator(level[j].end()));
                level[j] = {};
            }
            if (i + 1 < level.size())
                together = clipped(ctUnion, together, pftNonZero, {}, pftNonZero, "offsetPolygons");
            if (refusals() != refusedBefore)
                return {};
            next.push_back(std::move(together));
        }
        level.swap(next);
    }
    Paths united = level.empty() ? Paths{} : std::move(level.front());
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
    // Where the cutters' regions overlap one another many times over (a bundle of strokes, each
    // its own object), the subject meets only the border of their union: worked out first, the
    // union leaves out every edge that lies inside another cutter. Not so for one object: under
    // the even-odd rule every edge lies on its region's border.
    const Paths paths = toPaths(subject);
    size_t edges = 0;
    for (const Paths *operand : {&paths, &regions}) {
        for (const Path &path : *operand)
            edges += path.size();
    }
    Crowding crowding{CuttersCrossingsPerEdge * edges};
    Paths rest = clipped(ctDifference, paths, pftEvenOdd, regions, pftNonZero, "subtractPolygons", false, &crowding);
    if (crowding.crowded && !controlStopped()) {
        const Paths united = clipped(ctUnion, regions, pftNonZero, {}, pftNonZero, "subtractPolygons");
        if (controlStopped())
            return {};
        rest = clipped(ctDifference, paths, pftEvenOdd, united, pftNonZero, "subtractPolygons");
    }
    return resultOf(rest, "subtractPolygons");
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
