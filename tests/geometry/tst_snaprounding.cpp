// Snap rounding on drawings that bundle many edges: the noder finds what a plain reading of its
// rule finds, and the booleans end within their memory on bundles, with GEOS's regions.
#include "geometry/clipcontrol.h"
#include "geometry/polygonclipper.h"
#include "geometry/regionclipping.h"
#include "geometry/snaprounding.h"
#include "peakmemory.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using Wide = __int128;

// --- The rule, read plainly: every edge against every other and every hot point ------------

bool pointLess(const IntPoint &a, const IntPoint &b)
{
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

Wide orientation(const IntPoint &a, const IntPoint &b, const IntPoint &c)
{
    return Wide(b.X - a.X) * (c.Y - a.Y) - Wide(b.Y - a.Y) * (c.X - a.X);
}

Wide floorDivided(Wide n, Wide d)
{
    Wide q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

struct Fraction
{
    int64_t num, den;
    bool open;
};

int compare(const Fraction &a, const Fraction &b)
{
    const Wide l = Wide(a.num) * b.den, r = Wide(b.num) * a.den;
    return l < r ? -1 : l > r ? 1 : 0;
}

// Where the segment from p to q (doubled) is within lo <= x < hi (closed: lo <= x <= hi).
bool narrow(int64_t p, int64_t q, int64_t lo, int64_t hi, bool closed, Fraction &lower, Fraction &upper)
{
    const int64_t d = q - p;
    if (d == 0)
        return p >= lo && (closed ? p <= hi : p < hi);
    Fraction atLo{lo - p, d, false}, atHi{hi - p, d, !closed};
    if (d < 0) {
        atLo = {p - lo, -d, false};
        atHi = {p - hi, -d, !closed};
        std::swap(atLo, atHi);
    }
    const int below = compare(atLo, lower);
    if (below > 0 || (below == 0 && atLo.open))
        lower = atLo;
    const int above = compare(atHi, upper);
    if (above < 0 || (above == 0 && atHi.open))
        upper = atHi;
    const int span = compare(lower, upper);
    return span < 0 || (span == 0 && !lower.open && !upper.open);
}

// Whether a to b runs through the square round c: half a unit below and left of c included,
// half a unit above and right of it not (closed: included).
bool runsThrough(const IntPoint &a, const IntPoint &b, const IntPoint &c, bool closed, Fraction &entry)
{
    Fraction lower{0, 1, false}, upper{1, 1, false};
    if (!narrow(2 * a.X, 2 * b.X, 2 * c.X - 1, 2 * c.X + 1, closed, lower, upper)
        || !narrow(2 * a.Y, 2 * b.Y, 2 * c.Y - 1, 2 * c.Y + 1, closed, lower, upper))
        return false;
    entry = lower;
    return true;
}

bool insideSegment(const IntPoint &p, const IntPoint &a, const IntPoint &b)
{
    if (orientation(a, b, p) != 0)
        return false;
    const Wide along = Wide(p.X - a.X) * (b.X - a.X) + Wide(p.Y - a.Y) * (b.Y - a.Y);
    return along > 0 && along < Wide(b.X - a.X) * (b.X - a.X) + Wide(b.Y - a.Y) * (b.Y - a.Y);
}

// The hot points are the edges' ends and every crossing inside two edges, rounded to the grid
// point whose square holds it; each edge is bent through those whose square it runs through,
// in the order it comes into them, and then cut at those whose square it only touches where a
// piece passes right over them.
std::vector<Path> plainlyRounded(const std::vector<std::pair<IntPoint, IntPoint>> &edges)
{
    std::vector<IntPoint> hot;
    for (const auto &e : edges) {
        hot.push_back(e.first);
        hot.push_back(e.second);
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const IntPoint &a = edges[i].first, &b = edges[i].second, &c = edges[j].first, &d = edges[j].second;
            const Wide o1 = orientation(a, b, c), o2 = orientation(a, b, d), o3 = orientation(c, d, a), o4 = orientation(c, d, b);
            if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0 || (o1 > 0) == (o2 > 0) || (o3 > 0) == (o4 > 0))
                continue;
            const Wide den = o3 - o4;
            const Wide n = den > 0 ? o3 : -o3, dd = den > 0 ? den : -den;
            const Wide x = Wide(a.X) * dd + Wide(b.X - a.X) * n, y = Wide(a.Y) * dd + Wide(b.Y - a.Y) * n;
            hot.emplace_back(cInt(floorDivided(2 * x + dd, 2 * dd)), cInt(floorDivided(2 * y + dd, 2 * dd)));
        }
    }
    std::sort(hot.begin(), hot.end(), pointLess);
    hot.erase(std::unique(hot.begin(), hot.end()), hot.end());
    std::vector<Path> bents;
    for (const auto &e : edges) {
        std::vector<std::pair<Fraction, IntPoint>> through;
        std::vector<IntPoint> touching;
        for (const IntPoint &h : hot) {
            if (h == e.first || h == e.second)
                continue;
            Fraction entry{};
            if (runsThrough(e.first, e.second, h, false, entry))
                through.emplace_back(entry, h);
            else if (runsThrough(e.first, e.second, h, true, entry))
                touching.push_back(h);
        }
        std::sort(through.begin(), through.end(), [](const auto &p, const auto &q) {
            const int c = compare(p.first, q.first);
            return c != 0 ? c < 0 : !p.first.open && q.first.open;
        });
        Path bent{e.first};
        for (const auto &t : through)
            bent.push_back(t.second);
        bent.push_back(e.second);
        for (const IntPoint &p : touching) {
            for (size_t k = 0; k + 1 < bent.size(); ++k) {
                if (insideSegment(p, bent[k], bent[k + 1])) {
                    bent.insert(bent.begin() + long(k) + 1, p);
                    break;
                }
            }
        }
        bents.push_back(bent);
    }
    return bents;
}

// --- Drawings that bundle edges ------------------------------------------------------------

// Thin triangles from one side of a long box to the other, their tips a unit apart at one end
// and their bases, in shuffled order (within runs of `shuffled`, when given), `apart` units
// apart and 1 or 2 (else `wide`) units wide at the other: their long edges cross one another
// all along at tiny angles.
Paths fan(QRandomGenerator &random, int count, cInt length, IntPoint origin = {0, 0}, int shuffled = 0, cInt apart = 2, cInt wide = 0)
{
    std::vector<cInt> order;
    for (int i = 0; i < count; ++i)
        order.push_back(apart * i);
    for (int i = count - 1; i > 0; --i) {
        const int from = shuffled ? std::max(0, i - shuffled + 1) : 0;
        std::swap(order[size_t(i)], order[size_t(from + int(random.bounded(i - from + 1)))]);
    }
    Paths paths;
    for (int i = 0; i < count; ++i) {
        const IntPoint tip(origin.X, origin.Y + i);
        const IntPoint base(origin.X + length, origin.Y + order[size_t(i)]);
        paths.push_back({tip, base, IntPoint(base.X, base.Y + (wide ? wide : 1 + random.bounded(2)))});
    }
    return paths;
}

// A polygon round a circle, stacked: each copy moved a step on from the last.
Paths stacked(int corners, cInt radius, int copies, double stepX, double stepY, IntPoint centre = {0, 0})
{
    Paths paths;
    for (int c = 0; c < copies; ++c) {
        Path path;
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * M_PI * k / corners;
            path.emplace_back(centre.X + cInt(std::llround(radius * std::cos(a) + c * stepX)),
                              centre.Y + cInt(std::llround(radius * std::sin(a) + c * stepY)));
        }
        paths.push_back(path);
    }
    return paths;
}

// Triangles with corners on a small field: they cross everywhere, often at grid points or at
// the sides of the squares round them, and share stretches of edges.
Paths scattered(QRandomGenerator &random, int count, int field, IntPoint origin = {0, 0})
{
    Paths paths;
    for (int i = 0; i < count; ++i) {
        Path path;
        for (int k = 0; k < 3; ++k)
            path.emplace_back(origin.X + random.bounded(field), origin.Y + random.bounded(field));
        paths.push_back(path);
    }
    return paths;
}

// Rectangles on a coarse lattice: shared sides, sides along one another in part.
Paths lattice(QRandomGenerator &random, int count, int field, IntPoint origin = {0, 0})
{
    Paths paths;
    for (int i = 0; i < count; ++i) {
        const cInt x = origin.X + 4 * random.bounded(field), y = origin.Y + 4 * random.bounded(field);
        const cInt w = 4 * (1 + random.bounded(field / 2)), h = 4 * (1 + random.bounded(field / 2));
        paths.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    }
    return paths;
}

// --- GEOS's regions -----------------------------------------------------------------------

struct Geos
{
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }

    GEOSGeometry *ring(const QPolygonF &polygon)
    {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(polygon.size() + 1), 2);
        for (int i = 0; i <= polygon.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), polygon[i % polygon.size()].x(), polygon[i % polygon.size()].y());
        GEOSGeometry *made = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
        if (GEOSisValid_r(h, made) == 1)
            return made;
        GEOSGeometry *valid = GEOSMakeValid_r(h, made);
        GEOSGeom_destroy_r(h, made);
        return valid;
    }

    // What the rings cover an odd number of times, the rings on the micrometre grid: their
    // exclusive or, pairwise.
    GEOSGeometry *oddlyCovered(const QList<QPolygonF> &rings, int from, int to)
    {
        if (to - from == 1)
            return ring(rings[from]);
        const int middle = (from + to) / 2;
        GEOSGeometry *a = oddlyCovered(rings, from, middle), *b = oddlyCovered(rings, middle, to);
        GEOSGeometry *both = a && b ? GEOSSymDifference_r(h, a, b) : nullptr;
        if (a)
            GEOSGeom_destroy_r(h, a);
        if (b)
            GEOSGeom_destroy_r(h, b);
        return both;
    }

    // What any of the rings covers.
    GEOSGeometry *united(const QList<QPolygonF> &rings)
    {
        std::vector<GEOSGeometry *> polygons;
        for (const QPolygonF &polygon : rings)
            polygons.push_back(ring(polygon));
        GEOSGeometry *all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, polygons.data(), unsigned(polygons.size()));
        GEOSGeometry *union_ = GEOSUnaryUnion_r(h, all);
        GEOSGeom_destroy_r(h, all);
        return union_;
    }

    // The region's polygons with their holes filled, united; the region taken over.
    GEOSGeometry *filled(GEOSGeometry *region)
    {
        std::vector<GEOSGeometry *> outlines;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, region); ++i) {
            const GEOSGeometry *part = GEOSGetGeometryN_r(h, region, i);
            if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON)
                outlines.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, part)), nullptr, 0));
        }
        GEOSGeometry *all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, outlines.data(), unsigned(outlines.size()));
        GEOSGeometry *united = GEOSUnaryUnion_r(h, all);
        GEOSGeom_destroy_r(h, all);
        GEOSGeom_destroy_r(h, region);
        return united;
    }

    // The rings of the region's polygons, outlines and holes.
    QList<QPolygonF> rings(const GEOSGeometry *region)
    {
        QList<QPolygonF> all;
        const auto add = [&](const GEOSGeometry *ring) {
            const GEOSCoordSequence *seq = GEOSGeom_getCoordSeq_r(h, ring);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, seq, &size);
            QPolygonF polygon;
            for (unsigned i = 0; i < size; ++i) {
                double x = 0, y = 0;
                GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
                polygon << QPointF(x, y);
            }
            all << polygon;
        };
        for (int i = 0; i < GEOSGetNumGeometries_r(h, region); ++i) {
            const GEOSGeometry *part = GEOSGetGeometryN_r(h, region, i);
            if (GEOSGeomTypeId_r(h, part) != GEOS_POLYGON)
                continue;
            add(GEOSGetExteriorRing_r(h, part));
            for (int k = 0; k < GEOSGetNumInteriorRings_r(h, part); ++k)
                add(GEOSGetInteriorRingN_r(h, part, k));
        }
        return all;
    }

    double length(const GEOSGeometry *g)
    {
        double l = 0;
        GEOSLength_r(h, g, &l);
        return l;
    }
};

// The area of what lies in one of the regions and not in the other, in mm²: ours (contours
// that cross nowhere, outlines one way and holes the other) against GEOS's rings (what they
// cover an odd number of times).
double areaApart(const QList<QPolygonF> &ours, const QList<QPolygonF> &theirs)
{
    const PolygonClipper clipper{};
    Paths apart;
    if (!snapRoundedClip(ClipperLib::ctXor, clipper.toPaths(ours), ClipperLib::pftNonZero, clipper.toPaths(theirs), ClipperLib::pftEvenOdd,
                         apart))
        return -1;
    double area = 0;
    for (const Path &path : apart)
        area += ClipperLib::Area(path);
    return std::abs(area) / 1e6;
}

QList<QPolygonF> millimetres(const Paths &paths)
{
    QList<QPolygonF> polygons;
    for (const Path &path : paths) {
        QPolygonF polygon;
        for (const IntPoint &p : path)
            polygon << QPointF(double(p.X) / 1000, double(p.Y) / 1000);
        polygons << polygon;
    }
    return polygons;
}

QByteArray described(const Path &path)
{
    QByteArray text;
    for (const IntPoint &p : path)
        text += "(" + QByteArray::number(qlonglong(p.X)) + "," + QByteArray::number(qlonglong(p.Y)) + ")";
    return text;
}

} // namespace

class TestSnapRounding : public QObject
{
    Q_OBJECT

private slots:
    // Bundles that made every boolean cut the drawing into thousands of tiles, each repeating
    // the bundle's crossings, until the process took gigabytes: a fan of 400 thin triangles,
    // 100 mm long, whose long edges cross their neighbours' at tiny angles, and a 64-sided circle
    // stacked 200 times, each copy 0.3 um on. Each operation ends within a budget of 256 MB and
    // gives GEOS's region of the same operation, to the micrometre grid. (Boundary of the stack
    // outlines every copy: the slivers between copies, too thin for the grid, close off what
    // lies between them.)
    void bundlesEndWithinTheirMemoryWithGeossRegions_data()
    {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<QString>("operation");
        for (const char *drawing : {"fan", "stacked"}) {
            for (const char *operation : {"unite", "subtract", "intersect", "exclude", "boundary", "simplify"})
                QTest::addRow("%s %s", drawing, operation) << QString::fromLatin1(drawing) << QString::fromLatin1(operation);
        }
    }
    void bundlesEndWithinTheirMemoryWithGeossRegions()
    {
        QFETCH(QString, drawing);
        QFETCH(QString, operation);
        QRandomGenerator random(75);
        const Paths paths = drawing == "fan" ? fan(random, 400, 100000, {0, 0}, 8, 80, 60) : stacked(64, 20000, 200, 0.3, 0, {25000, 25000});
        const QList<QPolygonF> object = millimetres(paths);
        // A square over part of the drawing, for Subtract and Intersect.
        const QPolygonF cutter = drawing == "fan" ? QPolygonF({{30, -1}, {60, -1}, {60, 2}, {30, 2}})
                                                  : QPolygonF({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
        const PolygonClipper clipper{};
        ClipControl control;
        control.setBudget(256u << 20);
        QList<QPolygonF> result;
        const int refusedBefore = PolygonClipper::refusals();
        const libtest::PeakMemory peak;
        {
            ClipControl::Scope scope(control);
            if (operation == "unite")
                result = clipper.unitePolygons({object});
            else if (operation == "subtract")
                result = clipper.subtractPolygons(object, {{cutter}});
            else if (operation == "intersect")
                result = clipper.intersectPolygons({object, {cutter}});
            else if (operation == "exclude")
                result = clipper.excludePolygons({object});
            else if (operation == "boundary")
                result = clipper.outerBoundary({object});
            else {
                // Simplify takes closed polygons, their first point repeated.
                QList<QPolygonF> closed = object;
                for (QPolygonF &polygon : closed)
                    polygon << polygon.first();
                result = clipper.unionClosedPolygons(closed, false);
            }
        }
        QCOMPARE(int(control.stopped()), int(ClipControl::NotStopped));
        QCOMPARE(PolygonClipper::refusals(), refusedBefore);
        if (peak.resettable)
            QVERIFY2(peak.grownKb() < (256 << 10) * libtest::SanitizerFactor, QByteArray::number(peak.grownKb()).constData());
        QVERIFY(!result.isEmpty());

        Geos geos;
        GEOSGeometry *region = geos.oddlyCovered(object, 0, object.size());
        QVERIFY(region);
        GEOSGeometry *square = geos.ring(cutter);
        GEOSGeometry *expected = operation == "subtract"    ? GEOSDifference_r(geos.h, region, square)
                                 : operation == "intersect" ? GEOSIntersection_r(geos.h, region, square)
                                 : operation == "boundary"  ? geos.filled(drawing == "stacked" ? geos.united(object) : GEOSGeom_clone_r(geos.h, region))
                                                            : GEOSGeom_clone_r(geos.h, region);
        QVERIFY(expected);
        const double apart = areaApart(result, geos.rings(expected)), allowed = geos.length(expected) * 0.001;
        QVERIFY2(apart >= 0 && apart <= allowed,
                 qPrintable(QStringLiteral("%1 mm² apart, %2 allowed").arg(apart).arg(allowed)));
        GEOSGeom_destroy_r(geos.h, expected);
        GEOSGeom_destroy_r(geos.h, square);
        GEOSGeom_destroy_r(geos.h, region);
    }

    // The noder keeps each hot point and each passage to one tile and finds them in a tile of
    // many through slabs of points; what it bends each edge through is what trying every edge
    // against every other and against every hot point gives.
    void edgesBendThroughWhatThePlainRuleFinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("offset");
        for (const char *kind : {"fan", "steep fan", "stacked", "stacked steep", "scattered", "crowded", "lattice", "mixed"}) {
            QTest::addRow("%s", kind) << QString::fromLatin1(kind) << qint64(0);
            QTest::addRow("%s far out", kind) << QString::fromLatin1(kind) << qint64((cInt(1) << 39) + 12345);
        }
    }
    void edgesBendThroughWhatThePlainRuleFinds()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, offset);
        const IntPoint origin(-offset, offset / 3);
        for (int round = 0; round < 6; ++round) {
            QRandomGenerator random(quint32(100 + round));
            Paths paths;
            if (kind == "fan") {
                paths = fan(random, 40 + 10 * round, 3000 + 500 * round, origin);
            } else if (kind == "steep fan") {
                // The same turned upright, and slanted: the slabs across y.
                for (Path path : fan(random, 40 + 10 * round, 3000, {0, 0})) {
                    for (IntPoint &p : path)
                        p = IntPoint(origin.X + p.Y + p.X / 9, origin.Y - p.X);
                    paths.push_back(path);
                }
            } else if (kind == "stacked") {
                paths = stacked(16 + 8 * round, 2000, 40, 0.3 + 0.1 * round, 0.2, origin);
            } else if (kind == "stacked steep") {
                paths = stacked(6, 3000, 50, 0.05, 0.7 + 0.1 * round, origin);
            } else if (kind == "scattered") {
                paths = scattered(random, 30 + 10 * round, 12 + 4 * round, origin);
            } else if (kind == "crowded") {
                // Many edges through a few squares: pieces that pass right over squares their
                // edges only touch.
                paths = scattered(random, 20 + 10 * round, 4 + round, origin);
            } else if (kind == "lattice") {
                paths = lattice(random, 30 + 5 * round, 12, origin);
            } else {
                paths = fan(random, 30, 400, origin);
                const Paths more = scattered(random, 40, 400, origin), again = stacked(8, 150, 30, 0.4, 0.35, {origin.X + 200, origin.Y + 10});
                paths.insert(paths.end(), more.begin(), more.end());
                paths.insert(paths.end(), again.begin(), again.end());
            }
            const std::vector<Path> fast = snapRoundedEdges(paths);
            std::vector<std::pair<IntPoint, IntPoint>> edges;
            for (const Path &bent : fast)
                edges.emplace_back(bent.front(), bent.back());
            const std::vector<Path> plain = plainlyRounded(edges);
            QCOMPARE(fast.size(), plain.size());
            int bentEdges = 0;
            for (size_t e = 0; e < fast.size(); ++e) {
                bentEdges += fast[e].size() > 2;
                QVERIFY2(fast[e] == plain[e], ("round " + QByteArray::number(round) + ", edge " + QByteArray::number(int(e)) + ": "
                                               + described(fast[e]) + " instead of " + described(plain[e]))
                                                  .constData());
            }
            // The drawings bend most of their edges.
            QVERIFY(bentEdges * 2 > int(fast.size()));
        }
    }
};

VT_REGISTER_TEST(TestSnapRounding);
#include "tst_snaprounding.moc"
