// The booleans on drawings whose edges run along one another on one line: stretches on a line
// that overlap in part, the same stretch drawn again, copies stacked a unit or two apart, and
// strokes drawn over one another as clipart has them. Every operation ends, and gives what a
// plain reading of its input gives.
#include "geometry/polygonclipper.h"
#include "geometry/regionclipping.h"
#include "geometry/regioncontours.h"
#include "regionchecks.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using regionchecks::contoursAreSimpleAndApart;
using regionchecks::insideOf;
using regionchecks::nearAnEdge;

// Strokes of a clipart drawing, in mm, one object as Add SVG makes it: nineteen rings drawn over
// one another along one line, some twice, whose corners lie a micrometre or two apart. Its
// Boundary ended the program.
const std::vector<std::vector<QPointF>> OverlappingStrokes = {
    {{97.101, 60.068}, {97.243, 60.348}, {97.253, 60.364}},
    {{97.1, 60.068}, {97.24, 60.345}, {97.262, 60.379}},
    {{97.12, 60.107}, {97.185, 60.236}, {97.229, 60.319}},
    {{97.206, 60.279}, {97.155, 60.183}, {97.31, 60.458}},
    {{97.243, 60.351}, {97.214, 60.3}, {97.069, 59.994}},
    {{97.204, 60.269}, {97.201, 60.265}, {97.144, 60.156}},
    {{97.228, 60.314}, {97.211, 60.283}, {97.152, 60.174}, {97.12, 60.111}},
    {{97.204, 60.269}, {97.201, 60.265}, {97.144, 60.156}},
    {{97.228, 60.314}, {97.211, 60.283}, {97.152, 60.174}, {97.12, 60.111}},
    {{97.206, 60.273}, {97.192, 60.247}, {97.152, 60.173}, {97.146, 60.16}},
    {{97.204, 60.269}, {97.189, 60.243}, {97.187, 60.238}, {97.185, 60.234}, {97.12, 60.11}},
    {{97.26, 60.375}, {97.19, 60.249}, {97.098, 60.069}},
    {{97.26, 60.375}, {97.19, 60.249}, {97.098, 60.069}},
    {{97.228, 60.315}, {97.192, 60.249}, {97.118, 60.108}, {97.113, 60.096}},
    {{97.242, 60.341}, {97.21, 60.284}, {97.149, 60.171}, {97.099, 60.069}},
    {{97.218, 60.297}, {97.187, 60.24}, {97.185, 60.236}, {97.182, 60.232}, {97.1, 60.069}},
    {{97.221, 60.302}, {97.213, 60.289}, {97.118, 60.108}, {97.115, 60.1}},
    {{97.242, 60.341}, {97.179, 60.227}, {97.099, 60.069}},
    {{97.261, 60.376}, {97.258, 60.372}, {97.16, 60.193}, {97.1, 60.073}},
};

QList<QPolygonF> overlappingStrokes()
{
    QList<QPolygonF> rings;
    for (const std::vector<QPointF> &points : OverlappingStrokes)
        rings << QPolygonF(QVector<QPointF>(points.begin(), points.end()));
    return rings;
}

// Integer paths as polygons in mm that the tools convert back to the same units (they truncate).
QList<QPolygonF> millimetres(const Paths &paths)
{
    QList<QPolygonF> polygons;
    for (const Path &path : paths) {
        QPolygonF polygon;
        for (const IntPoint &p : path)
            polygon << QPointF((double(p.X) + 0.5) / 1000, (double(p.Y) + 0.5) / 1000);
        polygons << polygon;
    }
    return polygons;
}

// A result back in units, each contour without its repeated first point.
Paths units(const QList<QPolygonF> &polygons)
{
    Paths paths;
    for (const QPolygonF &polygon : polygons) {
        Path path;
        for (const QPointF &p : polygon)
            path.emplace_back(cInt(std::llround(p.x() * 1000)), cInt(std::llround(p.y() * 1000)));
        if (path.size() > 1 && path.front() == path.back())
            path.pop_back();
        paths.push_back(path);
    }
    return paths;
}

Paths joined(const QList<Paths> &objects)
{
    Paths all;
    for (const Paths &object : objects)
        all.insert(all.end(), object.begin(), object.end());
    return all;
}

// --- Drawings of edges on one line ---------------------------------------------------------

// Polygons with a side on one of three lines of small whole slopes: sides of several polygons
// overlap in part there, some with corners in between, and the corners off the line lie on
// either side.
Paths collinear(QRandomGenerator &random)
{
    static const IntPoint ways[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {2, 1}, {1, 2}, {3, 1}, {1, -3}, {2, -1}, {5, 2}};
    struct Line
    {
        IntPoint from, way;
    };
    std::vector<Line> lines;
    for (int k = 0; k < 3; ++k)
        lines.push_back({{1200 + random.bounded(300), 1200 + random.bounded(300)}, ways[random.bounded(10)]});
    Paths paths;
    const int count = 8 + random.bounded(9);
    for (int i = 0; i < count; ++i) {
        const Line &line = lines[size_t(random.bounded(3))];
        const auto on = [&](cInt t) { return IntPoint(line.from.X + t * line.way.X, line.from.Y + t * line.way.Y); };
        const cInt t0 = random.bounded(60), t1 = t0 + 4 + random.bounded(60);
        Path path{on(t0)};
        if (random.bounded(3) == 0)
            path.push_back(on(t0 + 1 + random.bounded(int(t1 - t0 - 1))));
        path.push_back(on(t1));
        const cInt side = (random.bounded(2) ? 1 : -1) * (1 + random.bounded(40));
        const IntPoint apex = on(t0 + random.bounded(int(t1 - t0 + 1)));
        path.emplace_back(apex.X - side * line.way.Y, apex.Y + side * line.way.X);
        if (random.bounded(3) == 0)
            path.emplace_back(apex.X - side * line.way.Y / 2 - random.bounded(20), apex.Y + side * line.way.X / 2 + random.bounded(20));
        if (random.bounded(2))
            std::reverse(path.begin(), path.end());
        paths.push_back(path);
    }
    return paths;
}

// Shapes on a coarse lattice, each drawn again: the same, backwards, with a corner in the middle
// of a side, from another corner; and neighbours sharing part of a side.
Paths repeated(QRandomGenerator &random)
{
    Paths paths;
    const int count = 5 + random.bounded(5);
    for (int i = 0; i < count; ++i) {
        Path shape;
        const int corners = 3 + random.bounded(2);
        for (int k = 0; k < corners; ++k)
            shape.emplace_back(1000 + 16 * random.bounded(25), 1000 + 16 * random.bounded(25));
        paths.push_back(shape);
        const int copies = random.bounded(3);
        for (int c = 0; c < copies; ++c) {
            Path copy = shape;
            switch (random.bounded(4)) {
            case 0:
                std::reverse(copy.begin(), copy.end());
                break;
            case 1: {
                const size_t k = size_t(random.bounded(corners));
                const IntPoint &a = copy[k], &b = copy[(k + 1) % copy.size()];
                copy.insert(copy.begin() + long(k) + 1, IntPoint((a.X + b.X) / 2, (a.Y + b.Y) / 2));
                break;
            }
            case 2:
                std::rotate(copy.begin(), copy.begin() + 1, copy.end());
                break;
            default: {
                // Along a quarter to the end of a side, the tip on the other side.
                const IntPoint &a = copy[0], &b = copy[1];
                copy = {IntPoint(a.X + (b.X - a.X) / 4, a.Y + (b.Y - a.Y) / 4), b,
                        IntPoint((a.X + b.X) / 2 + (b.Y - a.Y) / 2, (a.Y + b.Y) / 2 - (b.X - a.X) / 2)};
                break;
            }
            }
            paths.push_back(copy);
        }
    }
    return paths;
}

// A polygon round a point, its corners on whole units, stacked: each copy a unit or two on from
// the one before, or on it.
Paths stacked(QRandomGenerator &random)
{
    static const IntPoint steps[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, -1}, {2, 1}};
    Paths paths;
    const int shapes = 1 + random.bounded(2);
    for (int s = 0; s < shapes; ++s) {
        Path shape;
        const int corners = 5 + random.bounded(8);
        const double radius = 100 + random.bounded(200.0);
        const IntPoint centre(1400 + random.bounded(200), 1400 + random.bounded(200));
        for (int k = 0; k < corners; ++k) {
            const double a = 2 * M_PI * k / corners, r = radius * (0.4 + random.bounded(0.6));
            shape.emplace_back(centre.X + cInt(std::llround(r * std::cos(a))), centre.Y + cInt(std::llround(r * std::sin(a))));
        }
        const int copies = 3 + random.bounded(8);
        IntPoint at(0, 0);
        for (int c = 0; c < copies; ++c) {
            Path copy;
            for (const IntPoint &p : shape)
                copy.emplace_back(p.X + at.X, p.Y + at.Y);
            if (random.bounded(4) == 0)
                std::reverse(copy.begin(), copy.end());
            paths.push_back(copy);
            const IntPoint &step = steps[random.bounded(6)];
            at = IntPoint(at.X + step.X, at.Y + step.Y);
        }
    }
    return paths;
}

// The clipart strokes, as the tools convert them, moved by whole units (which the grid rounds
// the same way), each ring either way round and the rings in any order; in half the rounds
// turned or mirrored on the grid, and a few rings drawn again a unit or two on.
Paths strokes(QRandomGenerator &random)
{
    const PolygonClipper clipper{};
    Paths rings;
    for (const QPolygonF &ring : overlappingStrokes()) {
        Path path = clipper.toPath(ring);
        path.pop_back();
        rings.push_back(path);
    }
    const int turn = random.bounded(2) ? 0 : 1 + random.bounded(7);
    const IntPoint by(1000 + random.bounded(50), 1000 + random.bounded(50));
    Paths paths;
    for (const Path &ring : rings) {
        Path moved;
        for (const IntPoint &p : ring) {
            const cInt x = p.X - 97000, y = p.Y - 59900;
            const cInt tx = turn & 1 ? y : x, ty = turn & 1 ? x : y;
            moved.emplace_back(by.X + (turn & 2 ? 600 - tx : tx), by.Y + (turn & 4 ? 600 - ty : ty));
        }
        if (random.bounded(2))
            std::reverse(moved.begin(), moved.end());
        paths.push_back(moved);
    }
    std::shuffle(paths.begin(), paths.end(), random);
    for (int again = random.bounded(4); again > 0; --again) {
        Path copy = paths[size_t(random.bounded(int(paths.size())))];
        const cInt dx = random.bounded(3), dy = random.bounded(3);
        for (IntPoint &p : copy)
            p = IntPoint(p.X + dx, p.Y + dy);
        paths.push_back(copy);
    }
    return paths;
}

// Thin triangles fanning out from one point to a quarter circle of `radius` units, each from its
// own step of the quarter to a step drawn at random: their far sides cross one another all over.
// Of the `twice` first ones, each is drawn a second time, the same way or backwards (the two
// cancel out under the even-odd rule), and a last one runs along the quarter's first side.
Paths pointFan(QRandomGenerator &random, int count, cInt radius, int twice)
{
    const auto at = [&](int step) {
        const double a = M_PI / 2 * step / count;
        return IntPoint(2000 + cInt(std::llround(radius * std::cos(a))), 2000 + cInt(std::llround(radius * std::sin(a))));
    };
    const IntPoint apex(2000, 2000);
    Paths paths;
    for (int i = 0; i < count; ++i)
        paths.push_back({apex, at(i), at(random.bounded(count + 1))});
    for (int i = 0; i < twice; ++i) {
        Path again = paths[size_t(i)];
        if (random.bounded(2))
            std::reverse(again.begin(), again.end());
        paths.push_back(again);
    }
    if (twice > 0)
        paths.push_back({apex, at(0), IntPoint(at(0).X, at(0).Y - radius / 50)});
    return paths;
}

// Thin triangles from one side of a long box to the other, their tips a unit apart and their
// far ends two units apart in shuffled order: their long edges cross one another all along.
Paths bundle(QRandomGenerator &random, int count, cInt length)
{
    std::vector<cInt> order;
    for (int i = 0; i < count; ++i)
        order.push_back(2 * i);
    std::shuffle(order.begin(), order.end(), random);
    Paths paths;
    for (int i = 0; i < count; ++i)
        paths.push_back({{1000, 1000 + i}, {1000 + length, 1000 + order[size_t(i)]}, {1000 + length, 1000 + order[size_t(i)] + 1}});
    return paths;
}

// Two rings, each a comb of `teeth` teeth 4,000 units long, one with its teeth across and the
// other's along: every tooth of the one crosses every tooth of the other, the rings cross each
// other many times more often than they have edges, and neither crosses itself.
Paths combs(int teeth)
{
    Path across{{1000, 1000}};
    for (int k = 0; k < teeth; ++k) {
        const cInt y = 1000 + 100 * k;
        across.insert(across.end(), {{5000, y}, {5000, y + 50}, {1050, y + 50}, {1050, y + 100}});
    }
    across.back().X = 1000;
    Path along;
    for (const IntPoint &p : across)
        along.push_back({p.Y + 25, p.X + 25});
    return {across, along};
}

// --- The plain reading -------------------------------------------------------------------

// Where the outside of a region reaches for certain: the cells of a grid, 4 units a side, over
// the drawing's box and some room round it, that can be reached from the room round it through
// cells lying whole more than two units from every edge of the drawing and outside the region.
// Snap rounding moves no edge so far, so a point of such a cell lies outside the region with its
// gaps filled, whatever the grid makes of thin parts elsewhere.
// The box round the paths' points.
ClipperLib::IntRect boxOf(const Paths &paths)
{
    ClipperLib::IntRect box{paths.front().front().X, paths.front().front().Y, paths.front().front().X, paths.front().front().Y};
    for (const Path &path : paths) {
        for (const IntPoint &p : path) {
            box.left = std::min(box.left, p.X);
            box.right = std::max(box.right, p.X);
            box.top = std::min(box.top, p.Y);
            box.bottom = std::max(box.bottom, p.Y);
        }
    }
    return box;
}

// Whether the region of `contours` is about that of `whole`, as one pass over all the rings
// gives it: the area in one of them only at most one and a half units along the contours of
// `whole` (worked out in steps, the region's border is rounded to the grid once more). Else a
// warning with both figures.
bool aboutTheSame(const Paths &contours, const Paths &whole)
{
    Paths apart;
    if (!snapRoundedClip(ClipperLib::ctXor, contours, ClipperLib::pftNonZero, whole, ClipperLib::pftNonZero, apart))
        return false;
    double area = 0, length = 0;
    for (const Path &path : apart)
        area += std::abs(ClipperLib::Area(path));
    for (const Path &contour : whole) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const IntPoint &a = contour[i], &b = contour[(i + 1) % contour.size()];
            length += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
        }
    }
    if (area <= 1.5 * length)
        return true;
    qWarning("%g apart, %g long", area, length);
    return false;
}

class OpenOutside
{
public:
    OpenOutside(const Paths &drawing, const std::function<bool(const IntPoint &)> &inRegion)
    {
        const ClipperLib::IntRect box = boxOf(drawing);
        const cInt x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
        origin = IntPoint(x0 - 3 * Cell, y0 - 3 * Cell);
        columns = int((x1 - origin.X) / Cell) + 4;
        rows = int((y1 - origin.Y) / Cell) + 4;
        std::vector<char> blocked(size_t(columns) * size_t(rows), 0);
        // Within two units of an edge anywhere in the cell: its middle within 2 + the half
        // diagonal.
        const double reach = 2 + Cell * std::sqrt(0.5);
        for (const Path &path : drawing) {
            for (size_t i = 0; i < path.size(); ++i) {
                const QPointF a(path[i].X, path[i].Y), b(path[(i + 1) % path.size()].X, path[(i + 1) % path.size()].Y);
                const int c0 = std::max(0, int((std::min(a.x(), b.x()) - reach - origin.X) / Cell));
                const int c1 = std::min(columns - 1, int((std::max(a.x(), b.x()) + reach - origin.X) / Cell));
                const int r0 = std::max(0, int((std::min(a.y(), b.y()) - reach - origin.Y) / Cell));
                const int r1 = std::min(rows - 1, int((std::max(a.y(), b.y()) + reach - origin.Y) / Cell));
                for (int r = r0; r <= r1; ++r) {
                    // Only the cells beside the part of the edge within reach of the row's middles.
                    const double y = middle(0, r).y();
                    double t0 = 0, t1 = 1;
                    if (a.y() != b.y()) {
                        t0 = std::clamp((y - reach - a.y()) / (b.y() - a.y()), 0.0, 1.0);
                        t1 = std::clamp((y + reach - a.y()) / (b.y() - a.y()), 0.0, 1.0);
                    }
                    const double xa = a.x() + t0 * (b.x() - a.x()), xb = a.x() + t1 * (b.x() - a.x());
                    const int from = std::max(c0, int((std::min(xa, xb) - reach - origin.X) / Cell) - 1);
                    const int to = std::min(c1, int((std::max(xa, xb) + reach - origin.X) / Cell) + 1);
                    for (int c = from; c <= to; ++c) {
                        if (distance(middle(c, r), a, b) <= reach)
                            blocked[size_t(r) * size_t(columns) + size_t(c)] = 1;
                    }
                }
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                char &cell = blocked[size_t(r) * size_t(columns) + size_t(c)];
                if (!cell) {
                    const QPointF m = middle(c, r);
                    cell = inRegion(IntPoint(cInt(m.x()), cInt(m.y())));
                }
            }
        }
        reached.assign(blocked.size(), 0);
        std::deque<std::pair<int, int>> next;
        for (int c = 0; c < columns; ++c) {
            next.emplace_back(c, 0);
            next.emplace_back(c, rows - 1);
        }
        for (int r = 0; r < rows; ++r) {
            next.emplace_back(0, r);
            next.emplace_back(columns - 1, r);
        }
        while (!next.empty()) {
            const auto [c, r] = next.front();
            next.pop_front();
            if (c < 0 || r < 0 || c >= columns || r >= rows)
                continue;
            const size_t at = size_t(r) * size_t(columns) + size_t(c);
            if (reached[at] || blocked[at])
                continue;
            reached[at] = 1;
            next.emplace_back(c + 1, r);
            next.emplace_back(c - 1, r);
            next.emplace_back(c, r + 1);
            next.emplace_back(c, r - 1);
        }
    }

    bool reaches(const IntPoint &p) const
    {
        const cInt c = (p.X - origin.X) / Cell, r = (p.Y - origin.Y) / Cell;
        return c >= 0 && r >= 0 && c < columns && r < rows && reached[size_t(r) * size_t(columns) + size_t(c)];
    }

private:
    static constexpr cInt Cell = 4;
    IntPoint origin;
    int columns = 0, rows = 0;
    std::vector<char> reached;

    QPointF middle(int c, int r) const { return QPointF(origin.X + (c + 0.5) * Cell, origin.Y + (r + 0.5) * Cell); }
    static double distance(const QPointF &p, const QPointF &a, const QPointF &b)
    {
        const QPointF d = b - a;
        const double length = QPointF::dotProduct(d, d);
        const double t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length, 0.0, 1.0) : 0.0;
        return QLineF(p, a + t * d).length();
    }
};

} // namespace

class TestOverlappingStretches : public QObject
{
    Q_OBJECT

    const PolygonClipper clipper{};

    // What each operation gives for the objects (integer paths; the subject of Subtract last).
    struct Results
    {
        Paths unite, subtract, intersect, exclude, boundary, simplify;
    };
    Results allOperations(const QList<Paths> &objects) const
    {
        QList<QList<QPolygonF>> inMillimetres;
        for (const Paths &object : objects)
            inMillimetres << millimetres(object);
        QList<QPolygonF> closed;
        for (const QPolygonF &ring : millimetres(joined(objects))) {
            QPolygonF withEnd = ring;
            withEnd << ring.first();
            closed << withEnd;
        }
        Results r;
        r.unite = units(clipper.unitePolygons(inMillimetres));
        r.subtract = units(clipper.subtractPolygons(inMillimetres.last(), inMillimetres.mid(0, inMillimetres.size() - 1)));
        r.intersect = units(clipper.intersectPolygons(inMillimetres));
        r.exclude = units(clipper.excludePolygons(inMillimetres));
        r.boundary = units(clipper.outerBoundary(inMillimetres));
        r.simplify = units(clipper.unionClosedPolygons(closed, false));
        return r;
    }

private slots:
    // The strokes whose Boundary ended the program (a chain of seams moved corners of the border
    // several steps, onto other edges; the sweep that counts windings took two stretches on one
    // line for one and let go of the same place twice), and whose Unite and Exclude gave contours
    // that crossed: every operation ends with contours that cross nowhere, also with the strokes
    // split into two objects, and Boundary outlines what Unite's contours enclose.
    void overlappingStrokesGiveEveryOperation_data()
    {
        QTest::addColumn<int>("objects");
        QTest::newRow("one object") << 1;
        QTest::newRow("two objects") << 2;
    }
    void overlappingStrokesGiveEveryOperation()
    {
        QFETCH(int, objects);
        const QList<QPolygonF> rings = overlappingStrokes();
        QList<Paths> split;
        for (int k = 0; k < objects; ++k) {
            Paths object;
            for (int i = k; i < rings.size(); i += objects) {
                Path path = clipper.toPath(rings[i]);
                path.pop_back();
                object.push_back(path);
            }
            split << object;
        }
        const int refusedBefore = PolygonClipper::refusals();
        const Results r = allOperations(split);
        QCOMPARE(PolygonClipper::refusals(), refusedBefore);
        const char *names[] = {"Unite", "Subtract", "Intersect", "Exclude", "Boundary", "Simplify"};
        int k = 0;
        for (const Paths *result : {&r.unite, &r.subtract, &r.intersect, &r.exclude, &r.boundary, &r.simplify})
            QVERIFY2(contoursAreSimpleAndApart(*result), names[k++]);
        QVERIFY(!r.unite.empty());
        // Only outlines, of about the area the union's contours enclose: the strokes are a few
        // units wide, so the outlines may differ from them by a unit along their length.
        QVERIFY(!r.boundary.empty());
        double area = 0, enclosedArea = 0, length = 0;
        for (const Path &outline : r.boundary) {
            QVERIFY(ClipperLib::Orientation(outline));
            area += ClipperLib::Area(outline);
        }
        for (const Path &outline : filledOutlines(r.unite)) {
            enclosedArea += ClipperLib::Area(outline);
            for (size_t i = 0; i < outline.size(); ++i) {
                const IntPoint &a = outline[i], &b = outline[(i + 1) % outline.size()];
                length += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
            }
        }
        QVERIFY2(std::abs(area - enclosedArea) <= length, qPrintable(QStringLiteral("%1 against %2").arg(area).arg(enclosedArea)));
    }

    // Boundary of a bundle whose rings cross one another many times over works out the outlines
    // of halves of the rings and joins them, which finds only the crossings near the outlines.
    // It gives about the region one pass over all the rings gives (the area in one of them only
    // at most one and a half units along their length: joined outlines are rounded to the grid
    // twice), and, as that pass, at points more than two units from every edge, what the rings
    // cover and not what the outside reaches for certain. Also where rings drawn twice cancel out
    // under the even-odd rule, among them one along the outlines.
    void boundaryInHalvesGivesWhatOnePassGives_data()
    {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<int>("twice");
        QTest::newRow("fan from one point") << "point fan" << 0;
        QTest::newRow("fan from one point, some drawn twice") << "point fan" << 30;
        QTest::newRow("bundle") << "bundle" << 0;
        QTest::newRow("two combs crossing") << "combs" << 0;
    }
    void boundaryInHalvesGivesWhatOnePassGives()
    {
        using namespace ClipperLib;
        QFETCH(QString, drawing);
        QFETCH(int, twice);
        for (int round = 0; round < 3; ++round) {
            QRandomGenerator random(quint32(8600 + round));
            const Paths rings = drawing == "bundle" ? bundle(random, 160, 40000)
                                : drawing == "combs"  ? combs(40)
                                                      : pointFan(random, 240, 6000, twice);
            const QByteArray what = drawing.toLatin1() + " round " + QByteArray::number(round);
            const int refusedBefore = PolygonClipper::refusals();
            const Paths halved = units(clipper.outerBoundary({millimetres(rings)}));
            QVERIFY2(PolygonClipper::refusals() == refusedBefore, what.constData());
            Paths whole;
            QVERIFY(snapRoundedClip(ctUnion, rings, pftEvenOdd, {}, pftEvenOdd, whole, true));
            QVERIFY2(contoursAreSimpleAndApart(halved), what.constData());
            QVERIFY2(aboutTheSame(halved, whole), what.constData());
            const ClipperLib::IntRect box = boxOf(rings);
            const cInt x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
            const auto covered = [&](const IntPoint &p) { return insideOf(p, rings, pftEvenOdd) == 1; };
            // The grid asks row by row, away from the edges: where the edges cross each row, once.
            cInt rowY = std::numeric_limits<cInt>::min();
            std::vector<double> rowCrossings;
            const auto coveredInRows = [&](const IntPoint &p) {
                if (p.Y != rowY) {
                    rowY = p.Y;
                    rowCrossings.clear();
                    for (const Path &ring : rings) {
                        for (size_t i = 0, n = ring.size(); i < n; ++i) {
                            const IntPoint &a = ring[i], &b = ring[(i + 1) % n];
                            if ((a.Y <= rowY) != (b.Y <= rowY))
                                rowCrossings.push_back(double(a.X) + double(rowY - a.Y) * double(b.X - a.X) / double(b.Y - a.Y));
                        }
                    }
                    std::sort(rowCrossings.begin(), rowCrossings.end());
                }
                return (rowCrossings.end() - std::upper_bound(rowCrossings.begin(), rowCrossings.end(), double(p.X))) % 2 == 1;
            };
            const OpenOutside outside(rings, coveredInRows);
            bool checked = false;
            for (int k = 0; k < 1500; ++k) {
                const IntPoint p(x0 - 8 + cInt(random.bounded(int(x1 - x0 + 17))), y0 - 8 + cInt(random.bounded(int(y1 - y0 + 17))));
                if (nearAnEdge(p, {&rings}))
                    continue;
                const QByteArray at = what + " at (" + QByteArray::number(qlonglong(p.X)) + ", " + QByteArray::number(qlonglong(p.Y)) + ")";
                if (covered(p)) {
                    checked = true;
                    QVERIFY2(insideOf(p, halved, pftNonZero) == 1 && insideOf(p, whole, pftNonZero) == 1, at.constData());
                } else if (outside.reaches(p)) {
                    checked = true;
                    QVERIFY2(insideOf(p, halved, pftNonZero) == 0 && insideOf(p, whole, pftNonZero) == 0, at.constData());
                }
            }
            QVERIFY(checked);
        }
    }

    // Subtract by many cutters whose regions overlap one another many times over, each ring of
    // a bundle its own object, from a copy of the bundle moved aside: the subject and the
    // cutters cross more often than a few times for each of their edges, so the cutters' union
    // is worked out first. It gives about what one pass over the subject and all the cutters'
    // regions gives (the area in one of them only at most one and a half units along their
    // length: the union's border is rounded to the grid once more), and at points more than two
    // units from every edge what the subject covers and no cutter does.
    void subtractByManyCuttersGivesWhatOnePassGives_data()
    {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("bundle, copy moved along") << "bundle" << 2500 << 20;
        QTest::newRow("bundle, copy moved across") << "bundle" << 0 << 7;
        QTest::newRow("fan from one point, copy moved aside") << "point fan" << 300 << 150;
    }
    void subtractByManyCuttersGivesWhatOnePassGives()
    {
        using namespace ClipperLib;
        QFETCH(QString, drawing);
        QFETCH(int, dx);
        QFETCH(int, dy);
        for (int round = 0; round < 3; ++round) {
            QRandomGenerator random(quint32(8700 + round));
            const Paths rings = drawing == "bundle" ? bundle(random, 80, 20000) : pointFan(random, 120, 3000, 0);
            Paths subject;
            for (const Path &ring : rings)
                subject.push_back(PolygonClipper::translatePath(ring, IntPoint(dx, dy)));
            const QByteArray what = drawing.toLatin1() + " round " + QByteArray::number(round);
            QList<QList<QPolygonF>> cutters;
            Paths regions;
            for (const Path &ring : rings) {
                cutters << millimetres({ring});
                Paths region;
                QVERIFY(snapRoundedClip(ctUnion, {ring}, pftEvenOdd, {}, pftEvenOdd, region));
                regions.insert(regions.end(), region.begin(), region.end());
            }
            // The drawing takes the cutters' union first.
            size_t edges = 0;
            for (const Paths *paths : {&subject, &regions}) {
                for (const Path &path : *paths)
                    edges += path.size();
            }
            Crowding crowding{16 * edges};
            Paths crowded;
            QVERIFY(!snapRoundedClip(ctDifference, subject, pftEvenOdd, regions, pftNonZero, crowded, false, &crowding));
            QVERIFY2(crowding.crowded, what.constData());

            const int refusedBefore = PolygonClipper::refusals();
            const Paths rest = units(clipper.subtractPolygons(millimetres(subject), cutters));
            QVERIFY2(PolygonClipper::refusals() == refusedBefore, what.constData());
            QVERIFY2(contoursAreSimpleAndApart(rest), what.constData());
            QVERIFY2(!rest.empty(), what.constData());
            Paths whole;
            QVERIFY(snapRoundedClip(ctDifference, subject, pftEvenOdd, regions, pftNonZero, whole));
            QVERIFY2(aboutTheSame(rest, whole), what.constData());

            const Paths all = joined({rings, subject});
            const ClipperLib::IntRect box = boxOf(all);
            int checked = 0;
            for (int k = 0; k < 1500; ++k) {
                const IntPoint p(box.left - 8 + cInt(random.bounded(int(box.right - box.left + 17))),
                                 box.top - 8 + cInt(random.bounded(int(box.bottom - box.top + 17))));
                if (nearAnEdge(p, {&all}))
                    continue;
                ++checked;
                bool cut = false;
                for (const Path &ring : rings)
                    cut = cut || insideOf(p, {ring}, pftEvenOdd) == 1;
                const bool kept = insideOf(p, subject, pftEvenOdd) == 1 && !cut;
                const QByteArray at = what + " at (" + QByteArray::number(qlonglong(p.X)) + ", " + QByteArray::number(qlonglong(p.Y)) + ")";
                QVERIFY2((insideOf(p, rest, pftNonZero) == 1) == kept, at.constData());
            }
            QVERIFY2(checked > 0, what.constData());
        }
    }

    // Drawings whose edges run along one another on one line, in random rounds, split into one
    // to three objects: every operation ends with contours that cross nowhere and, at points
    // more than two units from every edge (snap rounding moves nothing that far), gives what
    // the objects' rings give there, each object what its rings cover an odd number of times.
    // Boundary, and the gap pass on its own for every operation of a subject and a clip, hold
    // what the region holds, leave out what the outside reaches for certain, and (Boundary) fill
    // what the contours of Unite enclose.
    void linedUpEdgesGiveWhatThePlainReadingGives_data()
    {
        QTest::addColumn<QString>("drawing");
        for (const char *drawing : {"collinear", "repeated", "stacked", "strokes"})
            QTest::newRow(drawing) << QString::fromLatin1(drawing);
    }
    void linedUpEdgesGiveWhatThePlainReadingGives()
    {
        using namespace ClipperLib;
        QFETCH(QString, drawing);
        const std::function<Paths(QRandomGenerator &)> make = drawing == "collinear" ? collinear
                                                             : drawing == "repeated" ? repeated
                                                             : drawing == "stacked"  ? stacked
                                                                                     : strokes;
        for (int round = 0; round < 24; ++round) {
            QRandomGenerator random(quint32(8500 + round));
            const Paths all = make(random);
            const int count = 1 + random.bounded(3);
            QList<Paths> objects;
            for (int k = 0; k < count; ++k)
                objects << Paths();
            for (const Path &path : all)
                objects[random.bounded(count)].push_back(path);
            objects.erase(std::remove_if(objects.begin(), objects.end(), [](const Paths &o) { return o.empty(); }), objects.end());
            const QByteArray what = drawing.toLatin1() + " round " + QByteArray::number(round);

            const int refusedBefore = PolygonClipper::refusals();
            const Results r = allOperations(objects);
            QVERIFY2(PolygonClipper::refusals() == refusedBefore, what.constData());
            // The gap pass of every operation, the last object the clip and the others the subject.
            const Paths subject = joined(objects.mid(0, objects.size() - 1)), &clip = objects.last();
            const PolyFillType subjectFill = round % 2 ? pftNonZero : pftEvenOdd, clipFill = round % 4 < 2 ? pftEvenOdd : pftNonZero;
            Paths gaps[4];
            for (int type = 0; type < 4; ++type)
                QVERIFY2(snapRoundedClip(ClipType(type), subject, subjectFill, clip, clipFill, gaps[type], true), what.constData());
            for (const Paths *result : std::initializer_list<const Paths *>{&r.unite, &r.subtract, &r.intersect, &r.exclude, &r.boundary, &r.simplify, &gaps[0], &gaps[1],
                                        &gaps[2], &gaps[3]})
                QVERIFY2(contoursAreSimpleAndApart(*result), what.constData());

            const auto inObject = [&](const IntPoint &p, int k) { return insideOf(p, objects[k], pftEvenOdd) == 1; };
            const auto inUnion = [&](const IntPoint &p) {
                for (int k = 0; k < objects.size(); ++k) {
                    if (inObject(p, k))
                        return true;
                }
                return false;
            };
            const auto inOperation = [&](const IntPoint &p, int type) {
                const bool s = insideOf(p, subject, subjectFill) == 1, c = insideOf(p, clip, clipFill) == 1;
                return type == ctIntersection ? s && c : type == ctUnion ? s || c : type == ctDifference ? s && !c : s != c;
            };
            const OpenOutside outsideUnion(all, inUnion);
            std::vector<OpenOutside> outsideOperation;
            for (int type = 0; type < 4; ++type)
                outsideOperation.emplace_back(all, [&, type](const IntPoint &p) { return inOperation(p, type); });
            // The union's gaps as the contours of Unite enclose them.
            const Paths enclosed = filledOutlines(r.unite);

            const ClipperLib::IntRect box = boxOf(all);
            const cInt x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
            int checked = 0;
            for (int k = 0; k < 1500; ++k) {
                const IntPoint p(x0 - 8 + cInt(random.bounded(int(x1 - x0 + 17))), y0 - 8 + cInt(random.bounded(int(y1 - y0 + 17))));
                if (nearAnEdge(p, {&all}))
                    continue;
                ++checked;
                int odd = 0;
                bool any = false, every = true, others = false;
                for (int o = 0; o < objects.size(); ++o) {
                    const bool in = inObject(p, o);
                    odd += in;
                    any = any || in;
                    every = every && in;
                    if (o + 1 < objects.size())
                        others = others || in;
                }
                const bool subtracted = inObject(p, int(objects.size()) - 1) && !others;
                const QByteArray at = what + " at (" + QByteArray::number(qlonglong(p.X)) + ", " + QByteArray::number(qlonglong(p.Y)) + "): ";
                const auto in = [&](const Paths &result) { return insideOf(p, result, pftNonZero) == 1; };
                QVERIFY2(in(r.unite) == any, (at + "Unite").constData());
                QVERIFY2(in(r.subtract) == subtracted, (at + "Subtract").constData());
                QVERIFY2(in(r.intersect) == every, (at + "Intersect").constData());
                QVERIFY2(in(r.exclude) == bool(odd % 2), (at + "Exclude").constData());
                QVERIFY2(in(r.simplify) == bool(odd % 2), (at + "Simplify").constData());
                if (any)
                    QVERIFY2(in(r.boundary), (at + "Boundary leaves out a point of the union").constData());
                else if (outsideUnion.reaches(p))
                    QVERIFY2(!in(r.boundary), (at + "Boundary fills a point the outside reaches").constData());
                else if (insideOf(p, enclosed, pftNonZero) == 1)
                    QVERIFY2(in(r.boundary), (at + "Boundary leaves out an enclosed point").constData());
                for (int type = 0; type < 4; ++type) {
                    if (inOperation(p, type))
                        QVERIFY2(in(gaps[type]), (at + "the gap pass of operation " + QByteArray::number(type) + " leaves out a point of it").constData());
                    else if (outsideOperation[size_t(type)].reaches(p))
                        QVERIFY2(!in(gaps[type]), (at + "the gap pass of operation " + QByteArray::number(type) + " fills a point the outside reaches").constData());
                }
            }
            // Most drawings leave room between their edges (the strokes hardly any).
            QVERIFY2(checked > 0 || drawing == "strokes", what.constData());
        }
    }
};

VT_REGISTER_TEST(TestOverlappingStretches);
#include "tst_overlappingstretches.moc"
