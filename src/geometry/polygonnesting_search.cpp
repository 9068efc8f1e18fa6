// An older placement search of the nesting (random angles, a quadtree of placed paths, grid and
// spiral scans) and small helpers around it. Nothing in the program calls these routines; the
// genetic search in polygonnesting.cpp replaced them.
#include "geometry/polygonnesting.h"

#include "geometry/polygonclipper.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

using namespace ClipperLib;

namespace {

// The comparisons are inclusive, so boxes that merely share an edge or a corner overlap.
// Neighbouring quadrants share their middle line, and a query that touches it descends into both.
bool overlaps(const PathBounds &a, const PathBounds &b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Inclusive as well: a box lying against the border of a quadrant still belongs to that quadrant.
bool holds(const PathBounds &outer, const PathBounds &inner)
{
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY
           && inner.maxY <= outer.maxY;
}

// Whether the segments p1-p2 and q1-q2 cross or touch, in exact integer arithmetic.
bool segmentsMeet(const IntPoint &p1, const IntPoint &p2, const IntPoint &q1, const IntPoint &q2)
{
    // Sign of the cross product of a-b and a-c: 1 when c lies to the left of a-b, -1 to the right,
    // 0 on its line.
    auto side = [](const IntPoint &a, const IntPoint &b, const IntPoint &c) {
        const long double v = (long double)(b.X - a.X) * (c.Y - a.Y) - (long double)(b.Y - a.Y) * (c.X - a.X);
        return (v > 0) - (v < 0);
    };
    // Each segment must have its end points on different sides of the other. With p from (0,0) to
    // (10,0) and q from (5,0) to (5,5), d1 and d2 are 1 and -1, d3 and d4 are 0 and 1: the
    // touching end counts, because 0 differs from 1.
    const int d1 = side(q1, q2, p1), d2 = side(q1, q2, p2), d3 = side(p1, p2, q1), d4 = side(p1, p2, q2);
    return d1 != d2 && d3 != d4;
}

} // namespace

// Quadtree over bounding boxes. An entry sits in exactly one node, the deepest existing one whose
// bounds hold its whole box, so boxes that straddle a middle line stay in an inner node.
struct PolygonNesting::QuadNode
{
    // A leaf splits on its ninth entry. The depth limit ends the splitting when many boxes
    // coincide or lie close together; a leaf at depth 9 takes entries without limit.
    static constexpr int MaxEntries = 8;
    static constexpr int MaxDepth = 9;
    struct Entry
    {
        PathBounds bounds;
        // Not owned: it points into indexedPaths, whose elements must not move or go away while
        // the tree is in use.
        const Path *path;
    };
    PathBounds bounds;
    int depth = 0;
    std::vector<Entry> entries;
    // Either all four are set or none, which is why insert tests the first alone.
    std::array<std::unique_ptr<QuadNode>, 4> children;

    void insert(const Entry &entry)
    {
        if (children[0]) {
            for (auto &child : children) {
                if (holds(child->bounds, entry.bounds)) {
                    child->insert(entry);
                    return;
                }
            }
            // No quadrant holds the whole box. The entry stays here, and such entries do not
            // trigger another split.
            entries.push_back(entry);
            return;
        }
        entries.push_back(entry);
        if (int(entries.size()) > MaxEntries && depth < MaxDepth)
            split();
    }

    // Turns a leaf into an inner node. The children must exist before the entries are inserted
    // again, since insert then hands them down instead of splitting this node once more.
    void split()
    {
        // Half the extent is added to the minimum, which avoids summing two large coordinates.
        // Bounds from 0 to 1001 give 500, and both sides include that line, so the quadrants leave
        // no gap.
        const cInt midX = bounds.minX + (bounds.maxX - bounds.minX) / 2;
        const cInt midY = bounds.minY + (bounds.maxY - bounds.minY) / 2;
        const PathBounds quadrants[4] = {{bounds.minX, bounds.minY, midX, midY},
                                         {midX, bounds.minY, bounds.maxX, midY},
                                         {bounds.minX, midY, midX, bounds.maxY},
                                         {midX, midY, bounds.maxX, bounds.maxY}};
        for (int i = 0; i < 4; ++i) {
            children[i] = std::make_unique<QuadNode>();
            children[i]->bounds = quadrants[i];
            children[i]->depth = depth + 1;
        }
        // Moved out first, because insert puts the straddling entries back into the list that
        // would otherwise be iterated.
        std::vector<Entry> kept;
        kept.swap(entries);
        for (const Entry &entry : kept)
            insert(entry);
    }

    // Appends the paths whose boxes overlap the area, each at most once; hits is not cleared
    // first. Only boxes are compared, so the caller has to test the real outlines.
    void query(const PathBounds &area, std::vector<const Path *> &hits) const
    {
        // Skipping the whole subtree is valid because the boxes below never reach outside the
        // node's bounds; insertIntoQuadTree widens the root to keep this true there.
        if (!overlaps(bounds, area))
            return;
        for (const Entry &entry : entries) {
            if (overlaps(entry.bounds, area))
                hits.push_back(entry.path);
        }
        for (const auto &child : children) {
            if (child)
                child->query(area, hits);
        }
    }
};

PolygonNesting::PolygonNesting(QPolygonF binPolygon, QVector<QPolygonF> input, int population, int generationCount,
                               double mutation, double clearance)
    : bin(std::move(binPolygon))
    , polygons(std::move(input))
    , populationSize(population)
    , generations(generationCount)
    , mutationRate(mutation)
    , spacing(clearance)
    , random(QRandomGenerator64::global())
    , quadRoot(nullptr)
{
    // Has to precede clearQuadTree, which takes the bounds of the root from binPath.
    binPath = toPath(bin);
    clearQuadTree();
}

// Here, where the quadtree node is complete.
PolygonNesting::~PolygonNesting() = default;

// Tree and list are emptied together, since the entries of one point into the other. The fresh
// root covers the bounds of the sheet.
void PolygonNesting::clearQuadTree()
{
    quadRoot = std::make_unique<QuadNode>();
    quadRoot->bounds = PathBounds::of(binPath);
    quadEntries = 0;
    indexedPaths.clear();
    indexedPaths.reserve(4096); // entries point into this list
}

// Stores a copy of the path and indexes that copy. A full list is rebuilt with room to spare, and
// all its paths are inserted anew.
void PolygonNesting::insertIntoQuadTree(const Path &path)
{
    if (indexedPaths.size() == indexedPaths.capacity()) {
        // Growing the list would move the paths the tree points at: rebuild it afterwards.
        Paths kept = indexedPaths;
        // Added to the copy before the list is cleared, so the new path is inserted along with the
        // old ones.
        kept.push_back(path);
        clearQuadTree();
        // Twice the need keeps the nested calls out of this branch: 4096 stored paths and the new
        // one reserve room for 8194.
        indexedPaths.reserve(kept.size() * 2);
        for (const Path &p : kept)
            insertIntoQuadTree(p);
        return;
    }
    indexedPaths.push_back(path);
    const PathBounds b = PathBounds::of(indexedPaths.back());
    PathBounds &root = quadRoot->bounds;
    // The root grows before the insertion, or a query beyond the sheet would miss the entry.
    // Existing quadrants keep their size; a box outside them stays in the root.
    root = {std::min(root.minX, b.minX), std::min(root.minY, b.minY), std::max(root.maxX, b.maxX),
            std::max(root.maxY, b.maxY)};
    quadRoot->insert({b, &indexedPaths.back()});
    ++quadEntries;
}

// The polygon counts as inside when the first contour of its intersection with the larger one has
// the same signed area, to within 0.001 square units. For scale, cutting a strip one unit wide off
// a 10 mm square removes 10000 square units.
bool PolygonNesting::isWithinBounds(Path polygonPath, Path largePolygonPath)
{
    // The engine keeps its paths between calls, hence the Clear below; one per thread lets calls
    // on different threads run without sharing it.
    thread_local Clipper engine;
    thread_local Path lastPolygon;
    thread_local double lastArea = 0;
    Paths common;
    PolygonClipper::runGuarded("PolygonNesting::isWithinBounds", [&] {
        engine.Clear();
        engine.AddPath(polygonPath, ptSubject, true);
        engine.AddPath(largePolygonPath, ptClip, true);
        engine.Execute(ctIntersection, common, pftEvenOdd, pftEvenOdd);
    });
    if (common.empty())
        return false;
    // The area is computed again only for a different polygon. The comparison covers all points,
    // and the initial empty path matches the initial area of 0.
    if (polygonPath != lastPolygon) {
        lastPolygon = polygonPath;
        lastArea = Area(polygonPath);
    }
    return std::abs(lastArea - Area(common.front())) < 0.001;
}

bool PolygonNesting::fitsIndexed(const Path &path)
{
    // The cheap box test comes first and spares the tree query and the clipping for positions that
    // stick out of the sheet's bounds.
    const PathBounds b = PathBounds::of(path);
    if (!holds(PathBounds::of(binPath), b))
        return false;
    std::vector<const Path *> hits;
    quadRoot->query(b, hits);
    if (hits.empty())
        return isWithinBounds(path, binPath);
    // Grown once for all hits, as the result depends only on the candidate. The spacing is in
    // millimetres: 5 becomes an offset of 5000 units.
    Paths grown;
    PolygonClipper::runGuarded("PolygonNesting::fitsIndexed", [&] {
        offsetter.Clear();
        offsetter.AddPath(path, jtMiter, etClosedPolygon);
        offsetter.Execute(grown, spacing * 1000.0);
    });
    for (const Path *hit : hits) {
        Paths common;
        PolygonClipper::runGuarded("PolygonNesting::fitsIndexed", [&] {
            // The engine is a member, so the paths of the previous hit must go before the next one
            // is tested.
            clipper.Clear();
            clipper.AddPaths(grown, ptSubject, true);
            clipper.AddPath(*hit, ptClip, true);
            clipper.Execute(ctIntersection, common, pftEvenOdd, pftEvenOdd);
        });
        if (!common.empty())
            return false;
    }
    return true;
}

// Puts the minimum corner of the outer's box at the given point. The paths are indexed only after
// both tests pass, so a failed attempt leaves the tree as it was.
bool PolygonNesting::tryPlaceIndexed(const Path &outer, const Paths &holes, const IntPoint &at)
{
    const PathBounds b = PathBounds::of(outer);
    const Path movedOuter = PolygonClipper::translatePath(outer, IntPoint(at.X - b.minX, at.Y - b.minY));
    if (!isWithinBounds(movedOuter, binPath) || !fitsIndexed(movedOuter))
        return false;
    insertIntoQuadTree(movedOuter);
    // The holes move by the shift of the outer, not to the point itself, which keeps their place
    // in the part. An outer box starting at (2000, 3000) and a target of (5000, 5000) shift
    // everything by (3000, 2000).
    for (const Path &hole : holes)
        insertIntoQuadTree(PolygonClipper::translatePath(hole, IntPoint(at.X - b.minX, at.Y - b.minY)));
    return true;
}

// Walks a square spiral from each of four starting points in turn and stops at the first position
// tryPlaceIndexed accepts; the part is then already in the tree.
bool PolygonNesting::spiralSearch(const Path &outer, const Paths &holes, const Path &region, bool wideStep)
{
    const PathBounds r = PathBounds::of(region);
    const PathBounds g = PathBounds::of(outer);
    const cInt width = g.maxX - g.minX;
    // The step follows the size of the region but is at least 3 mm. A region of 1000 by 1000 mm
    // has a root of 1000000 units, giving about 80000, or 150000 with the wide step. Being
    // positive, it also guarantees that the legs end.
    const cInt step = std::max<cInt>(3000, cInt(std::sqrt(std::abs(Area(region))) * (wideStep ? 0.15 : 0.08)));
    const IntPoint starts[4] = {{r.minX, r.minY}, {r.maxX - width, r.minY}, {r.maxX - width, r.maxY}, {r.minX, r.maxY}};
    static const int directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const IntPoint &start : starts) {
        IntPoint at = start;
        int direction = 0;
        // Legs of 1, 1, 2, 2, 3, 3 ... steps, until a leg is longer than twice the region.
        for (int leg = 1;; ++leg) {
            const int length = (leg + 1) / 2;
            for (int s = 0; s < length; ++s) {
                // Tested before moving, so the point where a leg ends is tried as the first of the
                // next leg.
                if (tryPlaceIndexed(outer, holes, at))
                    return true;
                at.X += directions[direction][0] * step;
                at.Y += directions[direction][1] * step;
            }
            direction = (direction + 1) % 4;
            if (length * step > 2 * std::max(r.maxX - r.minX, r.maxY - r.minY))
                break;
        }
    }
    return false;
}

void PolygonNesting::placeOnGrid(const QVector<QPolygonF> &input, Paths &output)
{
    const PathBounds b = PathBounds::of(binPath);
    for (const QPolygonF &polygon : input) {
        const Path path = toPath(polygon);
        // Rows run from the greatest y downward and each row from left to right, in steps of 1000
        // units, which is one millimetre.
        for (cInt y = b.maxY; y >= b.minY; y -= 1000) {
            for (cInt x = b.minX; x <= b.maxX; x += 1000) {
                const Path at = PolygonClipper::translatePath(path, IntPoint(x, y));
                if (fitsIndexed(at)) {
                    output.push_back(at);
                    break;
                }
            }
        }
    }
}

// Each group takes the first of the angles, and there the first grid position, that fits; a group
// that fits nowhere is reported and left out. The ten angles are drawn once and shared by all
// groups.
QVector<QPolygonF> PolygonNesting::placeGroupsAtRandomAngles()
{
    const QVector<PolygonGroup> groups = buildGroups(polygons);
    QVector<double> angles;
    for (int i = 0; i < 10; ++i)
        angles.append(randomAngle());
    qDebug() << "Number of polygon groups to place:" << groups.size();
    clearQuadTree();
    const PathBounds sheet = PathBounds::of(binPath);
    QVector<PlacedPart> parts;
    for (const PolygonGroup &group : groups) {
        bool placed = false;
        for (double angle : qAsConst(angles)) {
            const Path outer = toPath(rotatePolygon(group.outer, angle));
            Paths holes;
            for (const QPolygonF &hole : group.holes)
                holes.push_back(toPath(rotatePolygon(hole, angle)));
            const PathBounds g = PathBounds::of(outer);
            const cInt w = g.maxX - g.minX, h = g.maxY - g.minY;
            // One millimetre for parts below 20 mm, otherwise a twentieth of the extent: a part
            // 100 mm wide moves by 5 mm. Both rules give 1000 at exactly 20 mm.
            const cInt stepX = w < 20000 ? 1000 : w / 20, stepY = h < 20000 ? 1000 : h / 20;
            // The scan starts with the top of the part's box on the upper edge of the sheet. A
            // part taller than the sheet starts below minY, so no position is tried.
            for (cInt y = sheet.maxY - h; y >= sheet.minY && !placed; y -= stepY) {
                for (cInt x = sheet.minX; x + w <= sheet.maxX && !placed; x += stepX) {
                    // The scan gives the target of the box's minimum corner; subtracting the
                    // present corner turns it into a shift for the outer and its holes.
                    const cInt dx = x - g.minX, dy = y - g.minY;
                    const Path movedOuter = PolygonClipper::translatePath(outer, IntPoint(dx, dy));
                    if (!fitsIndexed(movedOuter) || !fitsIndexed(movedOuter))
                        continue;
                    Paths movedHoles;
                    bool holesInside = true;
                    for (const Path &hole : holes) {
                        movedHoles.push_back(PolygonClipper::translatePath(hole, IntPoint(dx, dy)));
                        holesInside = holesInside && isWithinBounds(movedHoles.back(), movedOuter);
                    }
                    // Rejects this position only; the scan goes on with the next x.
                    if (!holesInside)
                        continue;
                    PlacedPart part{movedOuter, movedHoles, toPolygon(movedOuter), {}};
                    for (const Path &hole : movedHoles)
                        part.holes.append(toPolygon(hole));
                    parts.append(part);
                    // Only the outer is indexed, so the area of its holes counts as occupied for
                    // later groups.
                    insertIntoQuadTree(movedOuter);
                    // Ends both scans through their conditions, and the loop over the angles
                    // through the break after them.
                    placed = true;
                    qDebug() << "Placed group at rotation:" << angle;
                }
            }
            if (placed)
                break;
        }
        if (!placed)
            qDebug() << "Failed to place group with" << group.holes.size() << "holes";
    }
    qDebug() << "Placement complete. Groups placed:" << parts.size();
    QVector<QPolygonF> result;
    // Flattened: each outer is followed directly by its own holes, with nothing in the list to
    // mark where a group begins.
    for (const PlacedPart &part : qAsConst(parts)) {
        result.append(part.outer);
        result.append(part.holes);
    }
    return result;
}

void PolygonNesting::freeSpacePolygons(const Path &path, const Paths &others)
{
    Paths free;
    PolygonClipper::runGuarded("PolygonNesting::freeSpacePolygons", [&] {
        Clipper c;
        c.AddPath(path, ptSubject, true);
        c.AddPaths(others, ptClip, true);
        c.Execute(ctDifference, free, pftEvenOdd, pftEvenOdd);
    });
    for (const Path &p : free)
        (void)toPolygon(p);
}

// Puts the larger bounding box first and, for equal areas, the one that is wider for its height:
// 200 by 50 (ratio 4) precedes 100 by 100 (ratio 1). The sort is stable, so equal boxes keep their
// input order.
QVector<QPolygonF> PolygonNesting::sortByBoundingBox(QVector<QPolygonF> input)
{
    std::stable_sort(input.begin(), input.end(), [](const QPolygonF &a, const QPolygonF &b) {
        const QRectF ra = a.boundingRect(), rb = b.boundingRect();
        const double areaA = ra.width() * ra.height(), areaB = rb.width() * rb.height();
        if (std::abs(areaA - areaB) > 0.001)
            return areaA > areaB;
        return ra.width() / ra.height() > rb.width() / rb.height();
    });
    return input;
}

// Casts a horizontal ray from the centroid of the path and counts the edges of the other outline
// it meets; an odd count means inside. From the middle of a square the ray meets only the right
// side, from a point to its left it meets two sides.
bool PolygonNesting::centroidInside(const Path &path, const Path &other)
{
    if (path.empty() || other.size() < 3)
        return false;
    const QPointF c = centroid(toPolygon(path));
    const IntPoint from(cInt(c.x() * 1000.0), cInt(c.y() * 1000.0));
    // One unit beyond the greatest x, so the end of the ray is certain to lie outside the outline.
    const IntPoint to(PathBounds::of(other).maxX + 1, from.Y);
    int crossings = 0;
    for (size_t i = 0, j = other.size() - 1; i < other.size(); j = i++) {
        if (segmentsMeet(from, to, other[j], other[i]))
            ++crossings;
    }
    return crossings % 2 == 1;
}

// Weights each edge by its cross product. The sum of these is twice the signed area, hence the
// divisor 3 * twice; the sign cancels, so the orientation does not matter. A 10 mm square at the
// origin gives 3000 / 600 = 5 for each coordinate.
QPointF PolygonNesting::centroid(const QPolygonF &polygon)
{
    if (polygon.isEmpty())
        return {};
    double twice = 0, cx = 0, cy = 0;
    for (int i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const QPointF &a = polygon.at(j), &b = polygon.at(i);
        const double cross = a.x() * b.y() - b.x() * a.y();
        twice += cross;
        cx += (a.x() + b.x()) * cross;
        cy += (a.y() + b.y()) * cross;
    }
    // A line or a single point has no area to divide by, so its first point stands in for the
    // centroid.
    if (std::abs(twice / 2) < 1e-10)
        return polygon.first();
    return QPointF(cx / (3 * twice), cy / (3 * twice));
}

// Outlines are compared point by point within 0.001 mm in each coordinate, so the same shape
// starting at another vertex does not match. The holes may come in a different order, but their
// number must agree.
bool PolygonNesting::containsGroup(const QVector<PolygonGroup> &list, const PolygonGroup &group)
{
    auto same = [](const QPolygonF &a, const QPolygonF &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (std::abs(a.at(i).x() - b.at(i).x()) > 0.001 || std::abs(a.at(i).y() - b.at(i).y()) > 0.001)
                return false;
        }
        return true;
    };
    return std::any_of(list.cbegin(), list.cend(), [&](const PolygonGroup &other) {
        if (!same(other.outer, group.outer) || other.holes.size() != group.holes.size())
            return false;
        return std::all_of(group.holes.cbegin(), group.holes.cend(), [&](const QPolygonF &hole) {
            return std::any_of(other.holes.cbegin(), other.holes.cend(),
                               [&](const QPolygonF &o) { return same(o, hole); });
        });
    });
}

// Standard deviation of the fitness divided by its mean, capped at 1. Fitness values of 1 and 3
// have mean 2 and deviation 1, giving 0.5; an empty population gives 0.
double PolygonNesting::populationDiversity(const QVector<NestingIndividual> &population)
{
    if (population.isEmpty())
        return 0;
    double mean = 0;
    for (const NestingIndividual &i : population)
        mean += i.fitness;
    mean /= population.size();
    double variance = 0;
    for (const NestingIndividual &i : population)
        variance += (i.fitness - mean) * (i.fitness - mean);
    const double deviation = std::sqrt(variance / population.size());
    // Avoids dividing by zero: any spread around a zero mean counts as full diversity, none as
    // zero.
    if (mean == 0)
        return deviation > 0 ? 1.0 : 0.0;
    return std::min(1.0, deviation / mean);
}

// Degrees from 0 up to but not including 360. The generator is seeded once and shared by all calls
// in the process; it is separate from the object's own, so setSeed does not make these angles
// repeatable.
double PolygonNesting::randomAngle()
{
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 360.0)(generator);
}
