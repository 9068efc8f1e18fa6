/*
 * Places parts, each an outline with its holes, on a sheet by a genetic search over their order
 * and rotations. runGA turns the input polygons into groups and fills a population; evaluate
 * rotates an individual's groups, has placeGroups lay them out one by one through freeSpace and
 * tryPlaceGroup, and scores the layout with fitness. The individual's groups are then replaced by
 * the placed ones, so later generations start from parts already turned and moved. Finished
 * layouts go into evaluationCache and are counted in keptBytes, which mayTake adds to its memory
 * requests. The free space and the clipping objects are thread-local.
 */
#include "geometry/polygonnesting.h"

#include "geometry/clipcontrol.h"
#include "geometry/polygonclipper.h"

#include <QDebug>
#include <QMap>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace ClipperLib;

namespace {

// The free space of the placement running in this thread, for the number of placed paths it was
// computed for.
struct FreeSpaceCache
{
    Paths paths;
    // Stands in for a comparison of the paths themselves: within one placement, paths are only
    // ever appended, so an equal count means the same paths.
    int count = 0;
    bool valid = false;
};
thread_local FreeSpaceCache freeSpaceCache;

// Working objects of the position tests, emptied and reused from one test to the next.
struct PlacementWork
{
    Clipper clipper;
    // Output of the latest test; the tests look only at whether it is empty.
    Paths result;
    // The part at the tried position: its outline first, then its holes. The order matters, since
    // an accepted candidate is turned back into a group by position.
    Paths candidate;
    // Miter limit 2 and arc tolerance 0.25. The clearance outline uses miter joins, so the first
    // value is the one that counts: corners that would reach further than twice the clearance are
    // cut off.
    ClipperOffset offsetter{2.0, 0.25};
    Paths offset;
    // Bounds of the placed paths, in their order, and the placed paths near the candidate.
    std::vector<PathBounds> placedBounds;
    Paths nearby;
};
thread_local PlacementWork placementWork;

// The box around all the paths. Empty paths are skipped so that their default bounds cannot
// stretch it; with no points at all the default PathBounds is returned.
PathBounds boundsOf(const Paths &paths)
{
    PathBounds all;
    bool first = true;
    for (const Path &path : paths) {
        if (path.empty())
            continue;
        const PathBounds b = PathBounds::of(path);
        all = first ? b
                    : PathBounds{std::min(all.minX, b.minX), std::min(all.minY, b.minY), std::max(all.maxX, b.maxX),
                                 std::max(all.maxY, b.maxY)};
        first = false;
    }
    return all;
}

// The points of the groups' outlines and holes.
size_t pointsOf(const QVector<PolygonGroup> &groups)
{
    size_t points = 0;
    for (const PolygonGroup &group : groups) {
        points += size_t(group.outer.size());
        for (const QPolygonF &hole : group.holes)
            points += size_t(hole.size());
    }
    return points;
}

size_t pointsOf(const Paths &paths)
{
    size_t points = 0;
    for (const Path &path : paths)
        points += path.size();
    return points;
}

// What a copy of the groups holds: their points, and each polygon's own share.
size_t bytesOf(const QVector<PolygonGroup> &groups)
{
    // A flat allowance per polygon on top of its points. With 16-byte points, a 4-point outline
    // with one 4-point hole counts 8 * 16 + 2 * 64 = 256 bytes.
    constexpr size_t PolygonBytes = 64;
    size_t polygons = 0;
    for (const PolygonGroup &group : groups)
        polygons += 1 + size_t(group.holes.size());
    return pointsOf(groups) * sizeof(QPointF) + polygons * PolygonBytes;
}

// Boxes that merely share an edge or a corner count as meeting, so a path touching the area is
// still handed to the exact test.
bool boxesMeet(const PathBounds &a, const PathBounds &b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Signed area whose sign follows the direction of the points: the square (0,0), (1,0), (1,1),
// (0,1) gives -1. A repeated closing point adds a zero term, so open and closed rings give the
// same value; an empty polygon gives 0.
double shoelace(const QPolygonF &p)
{
    const int n = p.size();
    double twice = 0;
    for (int i = 0, previous = n - 1; i < n; previous = i++)
        twice += (p.at(previous).x() + p.at(i).x()) * (p.at(previous).y() - p.at(i).y());
    return twice / 2;
}

// Mixes the bit pattern of the value, so doubles that differ in the last bit get unrelated hashes.
quint64 hashDouble(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // splitmix64 finaliser
    bits += 0x9e3779b97f4a7c15ULL;
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
    return bits ^ (bits >> 31);
}

// Tests the corners of the polygon, not the edges between them. An empty polygon has no corner to
// fail and counts as contained.
bool containsAllPoints(const QPolygonF &container, const QPolygonF &polygon)
{
    QPainterPath path;
    path.addPolygon(container);
    return std::all_of(polygon.cbegin(), polygon.cend(), [&](const QPointF &p) { return path.contains(p); });
}

// Higher fitness first; a fitness that is not a number ranks below every other.
bool fitterThan(const NestingIndividual &a, const NestingIndividual &b)
{
    // NaN is replaced before comparing because it would break the strict ordering that stable_sort
    // relies on.
    const double fa = std::isnan(a.fitness) ? -std::numeric_limits<double>::infinity() : a.fitness;
    const double fb = std::isnan(b.fitness) ? -std::numeric_limits<double>::infinity() : b.fitness;
    return fa > fb;
}

} // namespace

// The box is seeded from the first point, not from zero, so it stays tight for paths far from the
// origin. An empty path gives the default box.
PathBounds PathBounds::of(const Path &path)
{
    PathBounds b;
    if (path.empty())
        return b;
    b.minX = b.maxX = path.front().X;
    b.minY = b.maxY = path.front().Y;
    for (const IntPoint &p : path) {
        b.minX = std::min(b.minX, p.X);
        b.maxX = std::max(b.maxX, p.X);
        b.minY = std::min(b.minY, p.Y);
        b.maxY = std::max(b.maxY, p.Y);
    }
    return b;
}

// Outline less holes, each taken as an absolute value, so the direction of the rings does not
// matter: a 10 x 10 outline with a 2 x 2 hole gives 96.
double PolygonGroup::area() const
{
    double total = std::abs(shoelace(outer));
    for (const QPolygonF &hole : holes)
        total -= std::abs(shoelace(hole));
    return total;
}

// Makes the draws repeatable. The assignment destroys any earlier seeded generator, so random must
// be pointed at the new one right away.
void PolygonNesting::setSeed(quint64 seed)
{
    seeded = std::make_unique<QRandomGenerator64>(seed);
    random = seeded.get();
}

// A number from 0 to m - 1, scaled from 32 random bits by multiplying and keeping the high half: m
// = 8 and r = 2^31 give 4. For m = 0 the result is 0, though a draw is still used up.
quint32 PolygonNesting::uniformInt(quint32 m)
{
    // The cast selects the base class's generate(), which yields 32 bits; the 64-bit generator's
    // own would yield 64.
    const quint32 r = static_cast<QRandomGenerator *>(random)->generate();
    return quint32((quint64(m) * r) >> 32);
}

double PolygonNesting::uniformReal()
{
    // The top 53 bits fill a double's mantissa exactly, so the result lies in [0, 1) and never
    // reaches 1.
    return double(random->generate64() >> 11) * 0x1.0p-53;
}

// Rounds to the nearest unit (1.2346 mm becomes 1235) and adds no closing point, unlike
// PolygonClipper::toPath, which truncates and closes the ring.
Path PolygonNesting::toPath(const QPolygonF &polygon)
{
    Path path;
    path.reserve(polygon.size());
    constexpr double limit = 2147483647.0;
    for (const QPointF &p : polygon) {
        const double x = std::round(p.x() * 1000.0), y = std::round(p.y() * 1000.0);
        // Written as a negated comparison so that NaN, which fails every comparison, is dropped
        // together with points beyond about 2.1 km. What passes fits the 32-bit casts below.
        if (!(std::abs(x) <= limit && std::abs(y) <= limit))
            continue;
        path.emplace_back(cInt(qint32(x)), cInt(qint32(y)));
    }
    return path;
}

QPolygonF PolygonNesting::toPolygon(const Path &path)
{
    QPolygonF polygon;
    polygon.reserve(int(path.size()));
    for (const IntPoint &p : path)
        polygon.append(QPointF(double(p.X) / 1000.0, double(p.Y) / 1000.0));
    return polygon;
}

// Works in two passes: polygons contained in no other become outlines, then each remaining one is
// given as a hole to the smallest group whose outline contains it. The second pass needs the
// complete list of outlines, so the passes cannot be merged.
QVector<PolygonGroup> PolygonNesting::buildGroups(const QVector<QPolygonF> &input) const
{
    const int n = input.size();
    QVector<bool> inner(n, false);
    QVector<PolygonGroup> groups;
    for (int i = 0; i < n; ++i) {
        // Stops at the first container found; j != i keeps a polygon from being tested against
        // itself.
        for (int j = 0; j < n && !inner[i]; ++j)
            inner[i] = j != i && containsAllPoints(input.at(j), input.at(i));
        if (!inner[i])
            groups.append(PolygonGroup{input.at(i), {}});
    }
    for (int k = 0; k < n; ++k) {
        if (!inner[k])
            continue;
        int chosen = -1;
        double smallest = 0;
        for (int g = 0; g < groups.size(); ++g) {
            if (!containsAllPoints(groups.at(g).outer, input.at(k)))
                continue;
            // The area already excludes holes assigned earlier in this pass, so the choice can
            // depend on input order. On a tie the earlier group keeps the hole.
            const double area = groups.at(g).area();
            if (chosen < 0 || area < smallest) {
                chosen = g;
                smallest = area;
            }
        }
        if (chosen >= 0)
            groups[chosen].holes.append(input.at(k));
    }
    return groups;
}

// Largest first, because placeGroups works through the list in order and big parts are hardest to
// fit late. Equal areas keep their input order, which keeps seeded runs repeatable.
QVector<PolygonGroup> PolygonNesting::sortGroupsByArea(QVector<PolygonGroup> groups)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PolygonGroup &a, const PolygonGroup &b) { return a.area() > b.area(); });
    return groups;
}

// Angles in degrees worth trying, chosen by the proportions of the bounding box. A 100 x 50 part
// has ratio 2 and gets 0, 90, 270 and 180; a 40 x 40 part gets 0 and the four diagonals; a ratio
// of 0.8 falls between the bands and gets 0 alone.
QVector<double> PolygonNesting::candidateRotations(const PolygonGroup &group)
{
    QVector<double> angles{0};
    const QRectF r = group.outer.boundingRect();
    // Empty or point-sized outlines leave here, before 0 / 0. A zero height alone gives an
    // infinite ratio, which lands in the quarter-turn case.
    if (r.width() == 0 && r.height() == 0)
        return angles;
    const double a = r.width() / r.height();
    if (a < 0.7 || a > 1.3)
        angles << 90 << 270 << 180;
    if (a >= 0.85 && a <= 1.15)
        angles << 45 << 135 << 225 << 315;
    return angles;
}

// Keeps the given order and draws one rotation per group, so groups and rotations run in parallel
// by index. The angle list holds at least 0, so the draw has something to pick.
NestingIndividual PolygonNesting::createIndividual(const QVector<PolygonGroup> &sortedGroups)
{
    NestingIndividual individual;
    individual.groups = sortedGroups;
    for (const PolygonGroup &group : sortedGroups) {
        const QVector<double> angles = candidateRotations(group);
        individual.rotations.append(angles.at(int(uniformInt(quint32(angles.size())))));
    }
    return individual;
}

quint64 PolygonNesting::hashIndividual(const NestingIndividual &individual)
{
    quint64 key = 0;
    // Stops at the shorter list: after a placement, groups holds the placed parts alone and can be
    // shorter than rotations.
    for (int k = 0; k < individual.groups.size() && k < individual.rotations.size(); ++k) {
        // A part enters the key as area plus angle, so area 96 turned by 90 hashes 186. The hashes
        // are combined by XOR, which leaves the order of the parts out of the key.
        const double v = individual.groups.at(k).area() + individual.rotations.at(k);
        if (v != 0)
            key ^= hashDouble(v);
    }
    return key;
}

// Replaces the individual's groups by their placed copies and sets its fitness, from the cache
// when possible. When memory is refused or the run stops, the individual is left as it came.
void PolygonNesting::evaluate(NestingIndividual &individual)
{
    // Must be taken before the placement, which overwrites the groups the key is computed from.
    const quint64 key = hashIndividual(individual);
    const auto cached = evaluationCache.constFind(key);
    if (cached != evaluationCache.constEnd()) {
        individual.groups = cached->groups;
        individual.fitness = cached->fitness;
        return;
    }
    // The rotated copy of the parts.
    if (!mayTake(0, bytesOf(individual.groups)))
        return;
    QVector<PolygonGroup> rotated = individual.groups;
    for (int k = 0; k < rotated.size(); ++k) {
        const double angle = k < individual.rotations.size() ? individual.rotations.at(k) : 0.0;
        rotated[k].outer = rotatePolygon(rotated[k].outer, angle);
        for (QPolygonF &hole : rotated[k].holes)
            hole = rotatePolygon(hole, angle);
    }
    const QVector<PolygonGroup> placed = placeGroups(rotated);
    // A placement cut short is no result.
    if (stopped())
        return;
    individual.fitness = fitness(placed);
    individual.groups = placed;
    evaluationCache.insert(key, CachedPlacement{placed, individual.fitness, true});
    keptBytes += bytesOf(placed);
}

// Asked before a large allocation: held is what the current placement already occupies, bytes what
// it is about to take, and keptBytes the cached layouts of the run. A refusal is remembered in
// memoryRefused until the next runGA clears it.
bool PolygonNesting::mayTake(size_t held, size_t bytes)
{
    if (stopped())
        return false;
    if (!ClipControl::withinBudget(keptBytes + held, bytes)) {
        qWarning() << "PolygonNesting: stopped: over the memory budget, holding" << double(keptBytes + held) / (1 << 20)
                   << "MB and about to take" << double(bytes) / (1 << 20) << "MB more";
        memoryRefused = true;
    }
    return !stopped();
}

// Greedy layout: groups are placed in list order, each at the first position that passes
// tryPlaceGroup, and never moved again. A group that fits nowhere is skipped and the next is
// tried. When stopped, the list is partial and evaluate discards it.
QVector<PolygonGroup> PolygonNesting::placeGroups(const QVector<PolygonGroup> &rotatedGroups)
{
    const int n = rotatedGroups.size();
    QVector<PolygonGroup> placedGroups;
    QList<int> skipped;
    Paths placedPaths;
    const Path binIntPath = toPath(bin);
    scratchPaths.clear();
    qDebug() << "Number of polygon groups to place:" << n;
    emit progressUpdated(0, QStringLiteral("Starting nesting process..."));
    // A previous placement in this thread may have left an entry with the same path count but
    // other paths, so it has to be invalidated here.
    freeSpaceCache.valid = false;
    freeSpaceCache.count = 0;
    const cInt clearance = cInt(spacing * 1000.0);
    // The points of the placed paths; each is held twice, as a path and as a placed group's
    // polygon.
    size_t placedPoints = 0;
    constexpr size_t PlacedBytesPerPoint = sizeof(IntPoint) + sizeof(QPointF);

    for (int idx = 0; idx < n && !stopped(); ++idx) {
        emit progressUpdated(idx * 100 / n, QStringLiteral("Processing group %1 of %2").arg(idx + 1).arg(n));
        qDebug() << "Attempting to place group" << idx + 1 << "of" << n;
        const PolygonGroup &group = rotatedGroups.at(idx);
        size_t groupPoints = size_t(group.outer.size());
        for (const QPolygonF &hole : group.holes)
            groupPoints += size_t(hole.size());
        // The part's paths, then the free area: the sheet clipped by every placed path.
        size_t held = placedPoints * PlacedBytesPerPoint;
        if (!mayTake(held, groupPoints * sizeof(IntPoint)))
            break;
        held += groupPoints * sizeof(IntPoint);
        // Room for the clipping of the sheet by all placed paths, and for about as many result
        // points as went in.
        if (!mayTake(held, (placedPoints + size_t(binIntPath.size())) * (LibraryBytesPerPoint + sizeof(IntPoint))))
            break;
        const Path outer = toPath(group.outer);
        Paths holes;
        for (const QPolygonF &hole : group.holes)
            holes.push_back(toPath(hole));
        const PathBounds gb = PathBounds::of(outer);
        const cInt gw = gb.maxX - gb.minX, gh = gb.maxY - gb.minY;
        const Paths free = freeSpace(binIntPath, placedPaths);
        held += pointsOf(free) * sizeof(IntPoint);
        // Each position tried: the part moved there, its clearance outline (up to twice its
        // points), and the clipping of these against the sheet and the placed paths near them.
        const size_t tryBytes = 3 * groupPoints * sizeof(IntPoint) + (2 * groupPoints + placedPoints) * LibraryBytesPerPoint;
        // The scan step grows with the part: 2.5% of the side of a square of equal area, or 5%
        // above 10 holes. A 400 x 400 mm part gives 10000 units, that is 10 mm; a 100 x 100 mm
        // part gives 2500, raised to the 5 mm minimum. The minimum also keeps the scan moving for
        // a part of zero area.
        cInt step = cInt(std::sqrt(std::abs(Area(outer))) * (group.holes.size() > 10 ? 0.05 : 0.025));
        if (step < 5000)
            step = 5000;

        bool placed = false;
        for (const Path &region : free) {
            const PathBounds fb = PathBounds::of(region);
            const cInt fbw = fb.maxX - fb.minX, fbh = fb.maxY - fb.minY;
            // A coarse filter on bounding boxes that lets through regions down to 90% of the
            // part's size; the exact decision is left to tryPlaceGroup.
            if (!(0.9 * double(gw) <= double(fbw) && 0.9 * double(gh) <= double(fbh)))
                continue;
            // x and y are where the minimum corner of the part's box goes. A memory refusal also
            // answers false, and the surrounding loops then end through stopped().
            auto attempt = [&](cInt x, cInt y) {
                return mayTake(held, tryBytes)
                       && tryPlaceGroup(outer, holes, gb, x, y, clearance, binIntPath, placedPaths, placedGroups);
            };
            // Both ends of the region's maxY row are tried before the scan. The second, flush with
            // maxX, is a position the stepped scan can miss.
            if (attempt(fb.minX, fb.maxY) || attempt(fb.maxX - gw, fb.maxY)) {
                freeSpaceCache.valid = false;
                placed = true;
                break;
            }
            // Rows run from maxY downwards and end before passing minY: with minY 0, maxY 12000
            // and step 5000 they are 12000, 7000 and 2000. Where the region is narrower than the
            // part, the inner loop has no position to try.
            for (cInt r = fb.maxY; !placed && !stopped(); r -= step) {
                for (cInt x = fb.minX; x <= fb.maxX - gw && !stopped(); x += step) {
                    // The free-space cache needs no reset here: the placed paths have grown, so
                    // freeSpace finds a different count and recomputes.
                    if (attempt(x, r)) {
                        placed = true;
                        break;
                    }
                }
                if (r - step < fb.minY)
                    break;
            }
            if (placed || stopped())
                break;
        }
        if (placed) {
            placedPoints += groupPoints;
        } else if (!stopped()) {
            // Reached only when the search ran to its end; a group interrupted by a stop is not
            // counted as skipped.
            qDebug() << "Could not place group" << idx + 1 << "- skipping to next group";
            skipped.append(idx);
        }
    }
    emit progressUpdated(100, QStringLiteral("Completed: Placed %1 of %2 groups (Skipped %3)")
                                  .arg(placedGroups.size())
                                  .arg(n)
                                  .arg(skipped.size()));
    qDebug() << "Placement complete. Groups placed:" << placedGroups.size() << "Groups skipped:" << skipped.size();
    if (!skipped.isEmpty())
        qDebug() << "Skipped group indices:" << skipped;
    return placedGroups;
}

// The sheet minus the placed paths, computed again only when the number of placed paths has
// changed.
Paths PolygonNesting::freeSpace(const Path &binIntPath, const Paths &placedPaths)
{
    const int count = int(placedPaths.size());
    if (freeSpaceCache.valid && freeSpaceCache.count == count)
        return freeSpaceCache.paths;
    Paths free;
    // With nothing placed the whole sheet is free, and no clipping is needed.
    if (placedPaths.empty()) {
        free.push_back(binIntPath);
    } else {
        PolygonClipper::runGuarded("PolygonNesting::freeSpace", [&] {
            Clipper c;
            c.AddPath(binIntPath, ptSubject, true);
            c.AddPaths(placedPaths, ptClip, true);
            // Even-odd filling leaves the holes of placed parts uncovered, so they come out as
            // free regions and smaller parts can be nested inside them.
            c.Execute(ctDifference, free, pftEvenOdd, pftEvenOdd);
        });
    }
    freeSpaceCache = {free, count, true};
    return free;
}

// Moves the part so that the minimum corner of its box lies at (x, y) and tests it there. On
// success it is appended to placedPaths and placedGroups together; on failure both stay untouched,
// so the caller can simply try the next position.
bool PolygonNesting::tryPlaceGroup(const Path &outer, const Paths &holes, const PathBounds &gb, cInt x, cInt y,
                                   cInt clearance, const Path &binIntPath, Paths &placedPaths,
                                   QVector<PolygonGroup> &placedGroups) const
{
    PlacementWork &work = placementWork;
    const cInt dx = qint32(x - gb.minX), dy = qint32(y - gb.minY);
    work.candidate.clear();
    work.candidate.push_back(PolygonClipper::translatePath(outer, IntPoint(dx, dy)));
    for (const Path &hole : holes)
        work.candidate.push_back(PolygonClipper::translatePath(hole, IntPoint(dx, dy)));

    // The placed paths whose bounds do not meet an area contain no point of it, so leaving them
    // out changes no even-odd intersection with that area.
    work.placedBounds.clear();
    for (const Path &path : placedPaths)
        work.placedBounds.push_back(PathBounds::of(path));
    // Returns a reference to the shared work.nearby, which the next call refills, so a result has
    // to be used up before asking again.
    auto pathsNear = [&](const PathBounds &area) -> const Paths & {
        work.nearby.clear();
        for (size_t i = 0; i < placedPaths.size(); ++i) {
            if (boxesMeet(work.placedBounds[i], area))
                work.nearby.push_back(placedPaths[i]);
        }
        return work.nearby;
    };

    // Starts as true so that an exception caught by runGuarded counts as a rejection; the flag is
    // cleared only after the last test.
    bool rejected = true;
    PolygonClipper::runGuarded("PolygonNesting::tryPlaceGroup", [&] {
        // Tells whether the operation leaves any contour: for the difference, part of the
        // candidate outside the sheet; for the intersection, an overlap.
        auto clash = [&](const Paths &subject, const Paths &clip, ClipType type) {
            if (subject.empty() && type == ctIntersection)
                return false;
            // The clipper keeps its paths between runs, so those of the previous test have to be
            // removed first.
            work.clipper.Clear();
            work.result.clear();
            work.clipper.AddPaths(subject, ptSubject, true);
            work.clipper.AddPaths(clip, ptClip, true);
            work.clipper.Execute(type, work.result, pftEvenOdd, pftEvenOdd);
            return !work.result.empty();
        };
        // The three tests in order of cost; a position must pass all of them.
        if (clash(work.candidate, {binIntPath}, ctDifference)) // reaches out of the sheet
            return;
        if (clash(pathsNear(boundsOf(work.candidate)), work.candidate, ctIntersection)) // overlaps a placed part
            return;
        // The candidate is grown by the full spacing and the placed parts not at all, so 5 mm of
        // spacing is a 5000-unit offset on one side. The grown outline is not tested against the
        // sheet: spacing applies between parts, not to the sheet's edge.
        if (spacing > 0) {
            work.offsetter.Clear();
            work.offset.clear();
            work.offsetter.AddPaths(work.candidate, jtMiter, etClosedPolygon);
            work.offsetter.Execute(work.offset, double(clearance));
            if (clash(pathsNear(boundsOf(work.offset)), work.offset, ctIntersection)) // too close to a placed part
                return;
        }
        rejected = false;
    });
    if (rejected)
        return false;
    placedPaths.insert(placedPaths.end(), work.candidate.begin(), work.candidate.end());
    // Converted from the integer paths, so the returned polygons are exactly the ones that were
    // tested, rounding included.
    PolygonGroup group{toPolygon(work.candidate.front()), {}};
    for (size_t i = 1; i < work.candidate.size(); ++i)
        group.holes.append(toPolygon(work.candidate[i]));
    placedGroups.append(group);
    return true;
}

// Releases the copy of the calling thread; other threads keep theirs.
void PolygonNesting::clearFreeSpaceCache()
{
    freeSpaceCache = FreeSpaceCache();
}

// Covered share of the sheet, plus placed groups per input polygon, minus the uncovered share.
// Half the sheet covered with 3 groups from 4 polygons gives 0.5 + 0.75 - 0.5 = 0.75. Needs a
// sheet with area and at least one polygon, which runGA checks first.
double PolygonNesting::fitness(const QVector<PolygonGroup> &placedGroups) const
{
    const QRectF r = bin.boundingRect();
    const double b = r.width() * r.height();
    double used = 0;
    for (const PolygonGroup &group : placedGroups)
        used += group.area();
    return used / b + double(placedGroups.size()) / polygons.size() - (b - used) / b;
}

// The fittest of t random draws, repeats allowed; on a tie the earlier draw wins. A population of
// 100 gives 10 draws, one of 39 gives 3. The population must not be empty.
NestingIndividual PolygonNesting::tournamentSelect(const QVector<NestingIndividual> &population)
{
    const int size = population.size();
    const int t = size > 39 ? size / 10 : 3;
    int winner = int(uniformInt(quint32(size)));
    for (int i = 1; i < t; ++i) {
        const int drawn = int(uniformInt(quint32(size)));
        if (population.at(drawn).fitness > population.at(winner).fitness)
            winner = drawn;
    }
    return population.at(winner);
}

// One-point crossover of the rotations; the groups come from a alone. With 4 rotations and cut 1,
// the child gets the first from a and the rest from b. Where b is shorter, a's values fill in. The
// child's fitness is left for the caller to settle.
NestingIndividual PolygonNesting::crossover(const NestingIndividual &a, const NestingIndividual &b)
{
    NestingIndividual child;
    child.groups = a.groups;
    const int m = a.rotations.size();
    const int cut = int(uniformInt(quint32(m)));
    for (int k = 0; k < m; ++k)
        child.rotations.append(k < cut || k >= b.rotations.size() ? a.rotations.at(k) : b.rotations.at(k));
    return child;
}

// Half the time swaps two parts, otherwise gives one part another angle. Drawing the same index
// twice, or having no other angle to offer, leaves the individual unchanged.
void PolygonNesting::mutate(NestingIndividual &individual)
{
    const double u = uniformReal();
    const int n = individual.groups.size();
    if (u >= 0.5) {
        const int a = int(uniformInt(quint32(n))), b = int(uniformInt(quint32(n)));
        if (a != b) {
            std::swap(individual.groups[a], individual.groups[b]);
            // The rotation travels with its group, since the two lists are matched by index.
            std::swap(individual.rotations[a], individual.rotations[b]);
        }
        return;
    }
    if (n == 0)
        return;
    const int k = int(uniformInt(quint32(n)));
    QVector<double> alternatives;
    for (double angle : candidateRotations(individual.groups.at(k))) {
        // Leaves out the present angle, with a tolerance for doubles, so that a rotation mutation
        // really changes something.
        if (std::abs(angle - individual.rotations.at(k)) > 0.1)
            alternatives.append(angle);
    }
    if (!alternatives.isEmpty())
        individual.rotations[k] = alternatives.at(int(uniformInt(quint32(alternatives.size()))));
}

// Flattens the groups into one list, each outline directly followed by its own holes; that order
// is the sole trace of the grouping.
QVector<QPolygonF> PolygonNesting::solutionPolygons(const NestingIndividual &individual)
{
    QVector<QPolygonF> solution;
    for (const PolygonGroup &group : individual.groups) {
        solution.append(group.outer);
        solution.append(group.holes);
    }
    return solution;
}

// Turns by degrees about the origin, not the part's centre. The shift this causes is harmless
// because tryPlaceGroup positions the part by its bounding box.
QPolygonF PolygonNesting::rotatePolygon(QPolygonF polygon, double angle)
{
    return QTransform().rotate(angle).map(polygon);
}

// Runs the whole search and emits nestingCompleted on every way out. An empty bestSolution is what
// callers get when there was nothing to nest or the run was stopped, even if good layouts had been
// found by then.
void PolygonNesting::runGA(QVector<QPolygonF> &bestSolution, QVector<double> &fitnessProgress,
                           QVector<int> &placementProgress)
{
    fitnessProgress.clear();
    placementProgress.clear();
    memoryRefused = false;
    const QVector<PolygonGroup> groups = sortGroupsByArea(buildGroups(polygons));
    evaluationCache.clear();
    // Goes with the clearing of evaluationCache, whose contents it measures.
    keptBytes = 0;
    const QRectF sheet = bin.boundingRect();
    // Nothing to place, no sheet to place on, or no population: no fitness could be compared.
    if (groups.isEmpty() || !(sheet.width() * sheet.height() > 0) || populationSize < 1) {
        qDebug() << "PolygonNesting::runGA: nothing to nest";
        bestSolution.clear();
        emit nestingCompleted();
        return;
    }
    qDebug() << "Starting GA with population size:" << populationSize;

    QVector<NestingIndividual> population;
    QMap<quint64, CachedPlacement> initial;
    for (int i = 1; i <= populationSize && !stopped(); ++i) {
        qDebug() << "Creating initial individual" << i << "of" << populationSize;
        NestingIndividual individual = createIndividual(groups);
        const quint64 key = hashIndividual(individual);
        const auto hit = initial.constFind(key);
        if (hit != initial.constEnd()) {
            individual.groups = hit->groups;
            individual.fitness = hit->fitness;
            qDebug() << "Using cached result for individual" << i;
        } else {
            evaluate(individual);
            initial.insert(key, CachedPlacement{individual.groups, individual.fitness, true});
        }
        population.append(individual);
    }

    if (stopped()) {
        qDebug() << "PolygonNesting::runGA:" << (overBudget() ? "over the memory budget" : "cancelled");
        bestSolution.clear();
        emit nestingCompleted();
        return;
    }
    // Fallback when there are no generations to run; the population is not empty here, since
    // populationSize is at least 1 and nothing stopped the loop.
    NestingIndividual best = population.first();
    double bestFitness = -std::numeric_limits<double>::infinity();
    for (int g = 1; g <= generations && !stopped(); ++g) {
        qDebug() << "Generation" << g << "of" << generations;
        const int elite = populationSize > 19 ? populationSize / 10 : 1;
        std::stable_sort(population.begin(), population.end(), fitterThan);
        // The fittest tenth, or one individual below a population of 20, passes on unchanged, so
        // the best layout found is not lost to crossover.
        QVector<NestingIndividual> next = population.mid(0, elite);
        // Does not check stopped() itself: after a stop, evaluate returns at its first mayTake, so
        // the remaining children cost little.
        while (next.size() < populationSize) {
            const NestingIndividual a = tournamentSelect(population);
            const NestingIndividual b = tournamentSelect(population);
            NestingIndividual child = crossover(a, b);
            const double u = uniformReal();
            if (u >= mutationRate) {
                // Without mutation nothing is placed anew: the child takes over the layout and
                // fitness of the fitter parent and keeps the crossed rotations for later
                // mutations.
                child.groups = a.fitness > b.fitness ? a.groups : b.groups;
                child.fitness = std::max(a.fitness, b.fitness);
            } else {
                mutate(child);
                const quint64 key = hashIndividual(child);
                const auto hit = evaluationCache.constFind(key);
                if (hit != evaluationCache.constEnd() && hit->valid) {
                    child.groups = hit->groups;
                    child.fitness = hit->fitness;
                    qDebug() << "Using cached result for offspring";
                } else {
                    evaluate(child);
                }
            }
            next.append(child);
        }
        population = next;
        for (const NestingIndividual &individual : qAsConst(population)) {
            // Strictly greater, so the first layout to reach a fitness is kept and NaN never wins.
            if (individual.fitness > bestFitness) {
                best.groups = individual.groups;
                best.rotations = individual.rotations;
                bestFitness = individual.fitness;
                qDebug() << "New best fitness:" << bestFitness;
            }
        }
        // One entry per finished generation, never decreasing, because bestFitness only rises.
        fitnessProgress.append(bestFitness);
        placementProgress.append(best.groups.size());
    }
    if (stopped()) {
        qDebug() << "PolygonNesting::runGA:" << (overBudget() ? "over the memory budget" : "cancelled");
        bestSolution.clear();
        emit nestingCompleted();
        return;
    }
    bestSolution = solutionPolygons(best);
    qDebug() << "GA Completed. Best fitness:" << bestFitness << "Placed groups:" << bestSolution.size();
    emit nestingCompleted();
}
