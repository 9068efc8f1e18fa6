// The clipping helpers of the vector tools: conversions to and from integer paths, the composite
// operations, and what they do with points the clipping library cannot hold.
#include "geometry/clipcontrol.h"
#include "geometry/pathflattening.h"
#include "geometry/polygonclipper.h"
#include "geometry/regionclipping.h"
#include "geometry/regioncontours.h"
#include "geometry_reference.h"
#include "peakmemory.h"
#include "regionchecks.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <numeric>
#include <stdexcept>
#include <map>
#include <thread>

Q_DECLARE_METATYPE(ClipperLib::Paths)

namespace {

using georef::poly;
using georef::circle;
using georef::signedArea;
using georef::square;
using regionchecks::contoursAreSimpleAndApart;
using regionchecks::insideOf;
using regionchecks::nearAnEdge;

double regionArea(const QList<QPolygonF> &polygons)
{
    double area = 0;
    for (const QPolygonF &polygon : polygons)
        area += signedArea(polygon);
    return area;
}

QPolygonF reversed(QPolygonF polygon)
{
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// A random star-shaped polygon around the centre, running either way.
QPolygonF randomStar(QRandomGenerator &random, QPointF centre, double minRadius, double maxRadius)
{
    const int n = 5 + int(random.bounded(20));
    QPolygonF polygon;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = minRadius + random.generateDouble() * (maxRadius - minRadius);
        // On an eighth of a millimetre, which converts to whole units exactly.
        const QPointF p = centre + QPointF(r * std::cos(a), r * std::sin(a));
        polygon << QPointF(std::round(p.x() * 8) / 8, std::round(p.y() * 8) / 8);
    }
    if (random.bounded(2))
        std::reverse(polygon.begin(), polygon.end());
    return polygon;
}


// The contours' signed areas, smallest first.
std::vector<double> sortedAreas(const ClipperLib::Paths &contours)
{
    std::vector<double> areas;
    for (const ClipperLib::Path &contour : contours)
        areas.push_back(ClipperLib::Area(contour));
    std::sort(areas.begin(), areas.end());
    return areas;
}

// n bands each way across a square of 100 mm, slanted a little so that their edges cross
// between grid points: some 4 n² crossings.
ClipperLib::Paths crossingBands(int n)
{
    using ClipperLib::cInt;
    ClipperLib::Paths bands;
    const cInt side = 100000, width = 37, slant = 7001;
    for (int i = 0; i < n; ++i) {
        const cInt at = cInt(i) * (side / n);
        bands.push_back({{0, at}, {side, at + slant}, {side, at + slant + width}, {0, at + width}});
        bands.push_back({{at, 0}, {at + width, 0}, {at + slant + width, side}, {at + slant, side}});
    }
    return bands;
}
} // namespace

class TestPolygonClipper : public QObject
{
    Q_OBJECT
    const PolygonClipper clipper{};

private slots:
    void conversions_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<QVector<QPoint>>("units");
        QTest::newRow("open unit square is closed")
            << poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}})
            << QVector<QPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        QTest::newRow("closed stays as it is") << square(0, 0, 1)
                                              << QVector<QPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        QTest::newRow("truncated toward zero")
            << poly({{0.0009999, 0.0019}, {-2.5005, -0.0019}})
            << QVector<QPoint>{{0, 1}, {-2500, -1}, {0, 1}};
        QTest::newRow("empty") << QPolygonF() << QVector<QPoint>{};
        QTest::newRow("non-finite points dropped, then closed")
            << poly({{qQNaN(), 1}, {1, 0}, {1, std::numeric_limits<double>::infinity()}, {1, 1}, {0, 1},
                     {1e300, 0}})
            << QVector<QPoint>{{1000, 0}, {1000, 1000}, {0, 1000}, {1000, 0}};
    }
    void conversions()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(QVector<QPoint>, units);
        const ClipperLib::Path path = clipper.toPath(polygon);
        QVector<QPoint> got;
        for (const ClipperLib::IntPoint &p : path)
            got << QPoint(int(p.X), int(p.Y));
        QCOMPARE(got, units);
    }

    void backToMillimetres()
    {
        const QPolygonF back = clipper.toPolygon(clipper.toPath(square(0, 0, 1)));
        // The path was closed already, so its first point comes twice at the end.
        QCOMPARE(back, poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}}));
        QVERIFY(clipper.toPolygon({}).isEmpty());

        const ClipperLib::Paths paths = clipper.toPaths({square(0, 0, 1), square(5, 5, 1), square(9, 9, 2)});
        QCOMPARE(int(paths.size()), 6);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(paths[size_t(i)].empty());
            QCOMPARE(int(paths[size_t(i) + 3].size()), 5);
        }
        QCOMPARE(clipper.toPolygons(paths).size(), 6);
    }

    // Boundary outlines everything the union covers and encloses: holes and gaps are filled,
    // also a gap that meets the outside only at points, so a design of one piece is cut along
    // one outline; pieces that only touch at a point keep an outline each.
    void outerBoundaryOutlinesTheFilledUnion_data()
    {
        QTest::addColumn<QList<QList<QPolygonF>>>("objects");
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("outlines");
        using Objects = QList<QList<QPolygonF>>;
        const QList<QPolygonF> frame{square(0, 0, 20), reversed(square(5, 5, 10))};
        // Points every 72 degrees at radius 10, joined to the next but one.
        QPolygonF star;
        for (int k = 0; k < 5; ++k) {
            const double a = 2 * M_PI * ((2 * k) % 5) / 5;
            star << QPointF(20 + 10 * std::sin(a), 20 - 10 * std::cos(a));
        }
        // Its five points and its middle: 5 R r sin 36 degrees, r the inner radius.
        const double inner = 10 * std::cos(2 * M_PI / 5) / std::cos(M_PI / 5);
        const double starArea = 5 * 10 * inner * std::sin(M_PI / 5);
        // What both squares cover belongs to the outline as much as what one covers.
        QTest::newRow("overlapping squares") << Objects{{square(0, 0, 10)}, {square(5, 0, 10)}} << 150.0 << 1;
        QTest::newRow("a square pasted over itself") << Objects{{square(0, 0, 10)}, {square(0, 0, 10)}} << 100.0 << 1;
        QTest::newRow("a frame") << Objects{frame} << 400.0 << 1;
        QTest::newRow("an island in a frame's hole") << Objects{frame, {square(8, 8, 4)}} << 400.0 << 1;
        // Even-odd: two L shapes meeting at two corners round the square both cover.
        QTest::newRow("two overlapping squares in one object")
            << Objects{{square(0, 0, 10), square(5, 5, 10)}} << 175.0 << 1;
        QTest::newRow("a pentagram") << Objects{{star}} << starArea << 1;
        QTest::newRow("four squares round a gap, meeting at corners")
            << Objects{{square(10, 0, 10), square(0, 10, 10), square(20, 10, 10), square(10, 20, 10)}} << 500.0 << 1;
        QTest::newRow("squares meeting at a corner") << Objects{{square(0, 0, 10)}, {square(10, 10, 10)}} << 200.0 << 2;
        QTest::newRow("apart, one in the other's filled gap")
            << Objects{{square(0, 0, 10), square(5, 5, 10)}, {square(7, 7, 1)}, {square(30, 0, 5)}} << 200.0 << 2;
        // The square's corner pokes out of a sheet drawn the other way round it by a sliver
        // 3 x 0.4 micrometres: the sliver and the sheet's rim enclose the square, though the
        // sliver vanishes on the micrometre grid.
        const QList<QPolygonF> sliver{square(0, 0, 10),
                                      poly({{9.982, 10.002}, {10.012, 9.998}, {10.012, -5}, {-5, -5}, {-5, 10.002}})};
        const double sheet = -signedArea(sliver.last());
        QTest::newRow("a gap closed by a sliver under a micrometre") << Objects{sliver} << sheet << 1;
        QTest::newRow("the same beside another object") << Objects{sliver, {square(30, 0, 5)}} << sheet + 25 << 2;
        QTest::newRow("nothing") << Objects{} << 0.0 << 0;
    }
    void outerBoundaryOutlinesTheFilledUnion()
    {
        QFETCH(QList<QList<QPolygonF>>, objects);
        QFETCH(double, area);
        QFETCH(int, outlines);
        const QList<QPolygonF> result = clipper.outerBoundary(objects);
        QCOMPARE(result.size(), outlines);
        for (const QPolygonF &outline : result) {
            QVERIFY(PolygonClipper::isClosed(outline));
            QVERIFY(signedArea(outline) > 0);
        }
        // The corners lie on whole micrometres, where the star's points are truncated to them.
        QVERIFY2(qAbs(regionArea(result) - area) < 0.05, qPrintable(QString::number(regionArea(result))));
    }

    // Unite fills what any object covers, each object filling what its polygons cover an odd
    // number of times (as a run engraves it): holes remain only where no object covers.
    void uniteGivesTheUnionOfTheObjects_data()
    {
        QTest::addColumn<QList<QList<QPolygonF>>>("objects");
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("outers");
        QTest::addColumn<int>("holes");
        const QPolygonF bar = poly({{6, 3}, {12, 3}, {12, 7}, {6, 7}});
        const QPolygonF bowTie = poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
        QList<QPolygonF> plate{square(0, 0, 100)};
        for (int i = 0; i < 5; ++i)
            plate << reversed(square(10 + 15 * i, 60, 5));
        const QList<QPolygonF> frame{square(0, 0, 20), reversed(square(5, 5, 10))};
        using Objects = QList<QList<QPolygonF>>;
        // The bar's mean point lies inside the square; they share a 4 x 4 mm part.
        QTest::newRow("partly overlapping, drawn the same way") << Objects{{square(0, 0, 10)}, {bar}} << 108.0 << 1 << 0;
        QTest::newRow("partly overlapping, drawn opposite ways")
            << Objects{{square(0, 0, 10)}, {reversed(bar)}} << 108.0 << 1 << 0;
        QTest::newRow("a square inside a square, drawn opposite ways")
            << Objects{{square(0, 0, 20)}, {reversed(square(5, 5, 5))}} << 400.0 << 1 << 0;
        // Its two lobes (25 mm² each) and a 4 mm square over the crossing, 8 mm² of it shared.
        QTest::newRow("a figure-eight and a square over its crossing")
            << Objects{{bowTie}, {square(3, 3, 4)}} << 58.0 << 1 << 0;
        QTest::newRow("a frame alone keeps its hole") << Objects{frame} << 300.0 << 1 << 1;
        QTest::newRow("a frame whose inner square runs its way keeps its hole")
            << Objects{{square(0, 0, 20), square(5, 5, 10)}} << 300.0 << 1 << 1;
        QTest::newRow("an island in a frame's hole") << Objects{frame, {square(8, 8, 4)}} << 316.0 << 2 << 1;
        // The square covers 3 x 6 mm of the hole; what it leaves uncovered stays a hole.
        QTest::newRow("a square across a frame's hole") << Objects{frame, {square(12, 7, 6)}} << 318.0 << 1 << 1;
        QTest::newRow("a plate with five windows, two of them covered")
            << Objects{plate, {square(9, 59, 22)}} << 9925.0 << 1 << 3;
        QTest::newRow("apart") << Objects{{square(0, 0, 10)}, {square(20, 0, 10)}} << 200.0 << 2 << 0;
        QTest::newRow("nothing") << Objects{} << 0.0 << 0 << 0;
    }
    void uniteGivesTheUnionOfTheObjects()
    {
        QFETCH(QList<QList<QPolygonF>>, objects);
        QFETCH(double, area);
        QFETCH(int, outers);
        QFETCH(int, holes);
        const QList<QPolygonF> united = clipper.unitePolygons(objects);
        // Outer contours run the library's way, holes the other: the group marks those as holes.
        int outerCount = 0, holeCount = 0;
        for (const QPolygonF &contour : united) {
            QVERIFY(PolygonClipper::isClosed(contour));
            ++(signedArea(contour) > 0 ? outerCount : holeCount);
        }
        QVERIFY2(qAbs(regionArea(united) - area) < 1e-6, qPrintable(QString::number(regionArea(united))));
        QCOMPARE(outerCount, outers);
        QCOMPARE(holeCount, holes);
    }

    // Contours of a region in whatever form the clipping library gives them come out as one
    // contour for each outline and hole, each running its way, whatever way they came in.
    void regionContoursGivesEachOutlineAndHoleOnce_data()
    {
        using ClipperLib::Path;
        using ClipperLib::Paths;
        QTest::addColumn<Paths>("contours");
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("outlines");
        QTest::addColumn<int>("holes");
        const auto box = [](ClipperLib::cInt x, ClipperLib::cInt y, ClipperLib::cInt w, ClipperLib::cInt h) {
            return Path{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        };
        const auto backwards = [](Path path) {
            std::reverse(path.begin(), path.end());
            return path;
        };
        QTest::newRow("a square") << Paths{box(0, 0, 10, 10)} << 100.0 << 1 << 0;
        QTest::newRow("a square running backwards") << Paths{backwards(box(0, 0, 10, 10))} << 100.0 << 1 << 0;
        QTest::newRow("a frame whose hole runs the outline's way")
            << Paths{box(0, 0, 30, 30), box(10, 10, 10, 10)} << 800.0 << 1 << 1;
        QTest::newRow("an island in a hole, all running one way")
            << Paths{box(0, 0, 30, 30), box(5, 5, 20, 20), box(10, 10, 10, 10)} << 600.0 << 2 << 1;
        QTest::newRow("two squares meeting at a corner, as one contour")
            << Paths{{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}} << 200.0 << 2 << 0;
        QTest::newRow("an outline touching itself, with a notch up to the touch")
            << Paths{{{0, 0}, {20, 0}, {20, 20}, {10, 20}, {15, 10}, {5, 10}, {10, 20}, {0, 20}}} << 350.0 << 1 << 1;
        QTest::newRow("a hole meeting its outline at two corners: two parts")
            << Paths{box(0, 0, 20, 20), {{0, 10}, {10, 5}, {20, 10}, {10, 15}}} << 300.0 << 2 << 0;
        QTest::newRow("two squares along a common edge: one outline")
            << Paths{box(0, 0, 10, 10), box(10, 0, 10, 10)} << 200.0 << 1 << 0;
        QTest::newRow("a square along part of a longer edge: one outline")
            << Paths{box(0, 0, 20, 10), box(0, 10, 10, 10)} << 300.0 << 1 << 0;
        QTest::newRow("a corner on another's edge: two parts touching at a point")
            << Paths{box(0, 0, 10, 10), {{10, 5}, {15, 0}, {20, 5}, {15, 10}}} << 150.0 << 2 << 0;
        QTest::newRow("a hole and an island that share stretches both ways")
            << Paths{box(0, 0, 40, 40), backwards(box(10, 10, 20, 20)), box(10, 10, 10, 20)} << 1400.0 << 1 << 1;
        // A crossing the library rounded to two corners a grid step apart: the parts touch there.
        QTest::newRow("two triangles joined by a seam one step long")
            << Paths{{{0, 0}, {100, 0}, {50, 49}, {50, 50}}, {{50, 49}, {100, 100}, {0, 100}, {50, 50}}} << 5000.0 << 2
            << 0;
        QTest::newRow("nothing") << Paths{} << 0.0 << 0 << 0;
    }
    void regionContoursGivesEachOutlineAndHoleOnce()
    {
        QFETCH(ClipperLib::Paths, contours);
        QFETCH(double, area);
        QFETCH(int, outlines);
        QFETCH(int, holes);
        const ClipperLib::Paths result = regionContours(contours);
        int outlineCount = 0, holeCount = 0;
        double total = 0;
        for (const ClipperLib::Path &contour : result) {
            ++(ClipperLib::Orientation(contour) ? outlineCount : holeCount);
            total += ClipperLib::Area(contour);
            // None touches itself.
            for (size_t i = 0; i < contour.size(); ++i) {
                for (size_t j = i + 1; j < contour.size(); ++j)
                    QVERIFY(contour[i] != contour[j]);
            }
        }
        QCOMPARE(total, area);
        QCOMPARE(outlineCount, outlines);
        QCOMPARE(holeCount, holes);
    }

    // Snap rounding gives the region the paths fill, as contours that cross nowhere and touch
    // themselves nowhere. Rectangles on whole units meet and cross on whole units, so it agrees
    // with the library to the unit: the same outlines and holes, of the same areas. Slanted edges
    // cross between units, so there the region is checked at random points against the paths'
    // windings, away from the edges, where rounding moves nothing.
    void snapRoundingGivesTheRegionOfThePaths()
    {
        using namespace ClipperLib;
        QRandomGenerator random(70);
        for (int round = 0; round < 160; ++round) {
            const bool slanted = round >= 60;
            Paths subject, clip;
            for (int i = 0; i < 40; ++i) {
                Path path;
                if (slanted) {
                    // Small stars in a small field cross often, also close to their corners.
                    const double field = round >= 120 ? 2.0 : 20.0, radius = round >= 120 ? 0.4 : 5.0;
                    const QPolygonF star
                        = randomStar(random, {random.bounded(field), random.bounded(field)}, radius / 5, radius);
                    path = clipper.toPath(star);
                    path.pop_back();
                    if (round >= 120) {
                        for (IntPoint &p : path) // off the eighths, onto any unit
                            p = IntPoint(p.X + random.bounded(-7, 8), p.Y + random.bounded(-7, 8));
                    }
                } else {
                    const cInt x = 50 * random.bounded(40), y = 50 * random.bounded(40);
                    const cInt w = 50 * (1 + random.bounded(16)), h = 50 * (1 + random.bounded(16));
                    path = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
                    if (random.bounded(2))
                        std::reverse(path.begin(), path.end());
                }
                (i % 3 == 0 ? clip : subject).push_back(path);
            }
            const ClipType type = ClipType(round % 4);
            const PolyFillType subjectFill = (round / 4) % 2 ? pftEvenOdd : pftNonZero;
            const PolyFillType clipFill = (round / 8) % 2 ? pftEvenOdd : pftNonZero;
            Paths result;
            QVERIFY(snapRoundedClip(type, subject, subjectFill, clip, clipFill, result));
            const QByteArray what = QByteArray("round ") + QByteArray::number(round);
            QVERIFY2(contoursAreSimpleAndApart(result), what.constData());
            // The outlines with the gaps filled, as filledOutlines finds them from the contours;
            // where the grid closed a filled sliver between two edges, a gap it enclosed is
            // filled too, which those contours no longer tell.
            Paths filled;
            QVERIFY(snapRoundedClip(type, subject, subjectFill, clip, clipFill, filled, true));
            QVERIFY2(contoursAreSimpleAndApart(filled), what.constData());
            const Paths fromContours = filledOutlines(result);
            if (round < 120) {
                QVERIFY2(sortedAreas(filled) == sortedAreas(fromContours), what.constData());
            } else {
                // On a grid 1,024 times finer, slivers stay open: what that fills, and what the
                // contours' reading fills, is filled (a gap whose way out is narrower than a unit
                // is filled on the coarser grid only).
                const auto finer = [](Paths paths) {
                    for (Path &path : paths) {
                        for (IntPoint &p : path)
                            p = IntPoint(p.X * 1024, p.Y * 1024);
                    }
                    return paths;
                };
                Paths fine, fineFilled;
                QVERIFY(snapRoundedClip(type, finer(subject), subjectFill, finer(clip), clipFill, fine));
                fineFilled = filledOutlines(fine);
                int missed = 0;
                for (int k = 0; k < 3000; ++k) {
                    const IntPoint point(cInt(random.bounded(-500, 2500)), cInt(random.bounded(-500, 2500)));
                    const int got = insideOf(point, filled, pftNonZero);
                    if (got < 0 || nearAnEdge(point, {&subject, &clip}))
                        continue;
                    const bool wanted = insideOf(IntPoint(point.X * 1024, point.Y * 1024), fineFilled, pftNonZero) == 1
                                        || insideOf(point, fromContours, pftNonZero) == 1;
                    missed += wanted && !got;
                }
                QVERIFY2(missed == 0, (what + ": " + QByteArray::number(missed) + " filled points missed").constData());
            }
            if (!slanted) {
                Clipper whole;
                whole.StrictlySimple(true);
                whole.AddPaths(subject, ptSubject, true);
                whole.AddPaths(clip, ptClip, true);
                Paths expected;
                whole.Execute(type, expected, subjectFill, clipFill);
                expected = regionContours(expected);
                QVERIFY2(sortedAreas(result) == sortedAreas(expected), what.constData());
                continue;
            }
            const double side = round >= 120 ? 2500 : 25000;
            int missed = 0;
            for (int k = 0; k < 3000; ++k) {
                const IntPoint point(cInt(random.bounded(int(-0.2 * side), int(side))), cInt(random.bounded(int(-0.2 * side), int(side))));
                const int s = insideOf(point, subject, subjectFill), c = insideOf(point, clip, clipFill);
                const int got = insideOf(point, result, pftNonZero);
                if (s < 0 || c < 0 || got < 0 || nearAnEdge(point, {&subject, &clip}))
                    continue;
                const bool wanted = type == ctUnion ? s || c : type == ctIntersection ? s && c : type == ctDifference ? s && !c : s != c;
                missed += bool(got) != wanted;
            }
            QVERIFY2(missed == 0, (what + ": " + QByteArray::number(missed) + " points missed").constData());
        }
    }

    // Forty stars whose exclusive or the library, asked for strictly simple contours, gives with
    // two contours crossing where it rounds a spot of near crossings; built into outlines and
    // holes, a whole loop came out on the wrong side and 61 mm² of the result were lost (262 of
    // these points wrong). Snap rounding never lets two edges cross.
    void aRoundedCrossingPutsNoLoopOnTheWrongSide()
    {
        using namespace ClipperLib;
        QRandomGenerator random(33);
        Paths subject, clip;
        for (int i = 0; i < 40; ++i) {
            const double x = random.bounded(20.0);
            const double y = random.bounded(20.0);
            Path path = clipper.toPath(randomStar(random, {x, y}, 1, 5));
            path.pop_back();
            (i % 3 == 0 ? clip : subject).push_back(path);
        }
        Paths result;
        QVERIFY(snapRoundedClip(ctXor, subject, pftNonZero, clip, pftNonZero, result));
        QVERIFY(contoursAreSimpleAndApart(result));
        int checked = 0, missed = 0;
        for (int k = 0; k < 4000; ++k) {
            const IntPoint point(cInt(random.bounded(-5000, 25000)), cInt(random.bounded(-5000, 25000)));
            const int s = insideOf(point, subject, pftNonZero), c = insideOf(point, clip, pftNonZero);
            if (s < 0 || c < 0 || nearAnEdge(point, {&subject, &clip}))
                continue;
            ++checked;
            missed += insideOf(point, result, pftNonZero) != (s != c);
        }
        QVERIFY(checked > 3000);
        QCOMPARE(missed, 0);
        double area = 0;
        for (const Path &path : result)
            area += Area(path);
        QVERIFY2(qAbs(area / 1e6 - 274.03) < 0.01, qPrintable(QString::number(area / 1e6)));
    }

    void areasAddUpOnRandomPairs()
    {
        // area(A ∪ B) + area(A ∩ B) = area(A) + area(B), (A − B) + (A ∩ B) = A, and the odd part
        // plus twice the common part is A + B; the points of A and B convert to units exactly.
        // Each runs either way, and one may hold the other's mean point or lie wholly inside it.
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            const QPolygonF a = randomStar(random, {50, 50}, 4, 8);
            const double angle = random.generateDouble() * 2 * M_PI, distance = 6 + random.generateDouble() * 8;
            const QPolygonF b = randomStar(random, QPointF(50 + distance * std::cos(angle), 50 + distance * std::sin(angle)), 4, 8);
            const double areaA = qAbs(signedArea(a)), areaB = qAbs(signedArea(b));
            const double united = regionArea(clipper.unitePolygons({{a}, {b}}));
            const double common = regionArea(clipper.intersectPolygons({{a}, {b}}));
            const double difference = regionArea(clipper.subtractPolygons({a}, {{b}}));
            const double odd = regionArea(clipper.excludePolygons({{a}, {b}}));
            QVERIFY2(qAbs(united + common - areaA - areaB) < 0.01, qPrintable(QString::number(round)));
            QVERIFY2(qAbs(difference + common - areaA) < 0.01, qPrintable(QString::number(round)));
            QVERIFY2(qAbs(odd + 2 * common - areaA - areaB) < 0.01, qPrintable(QString::number(round)));
        }
    }

    void offsetOfASquare_data()
    {
        QTest::addColumn<float>("delta");
        QTest::addColumn<int>("joinType");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("round grows by the corner arcs") << 1.0f << int(ClipperLib::jtRound) << 140 + M_PI << 0.05
                                                        << QRectF(-1, -1, 12, 12);
        QTest::newRow("miter keeps sharp corners") << 1.0f << int(ClipperLib::jtMiter) << 144.0 << 1e-6
                                                   << QRectF(-1, -1, 12, 12);
        // Square corners are cut at the offset distance along the corner's bisector.
        QTest::newRow("square cuts the corners")
            << 1.0f << int(ClipperLib::jtSquare) << 144 - 4 * (std::sqrt(2.0) - 1) * (std::sqrt(2.0) - 1) << 0.01
            << QRectF(-1, -1, 12, 12);
        QTest::newRow("inward") << -3.0f << int(ClipperLib::jtRound) << 16.0 << 1e-6 << QRectF(3, 3, 4, 4);
    }
    void offsetOfASquare()
    {
        QFETCH(float, delta);
        QFETCH(int, joinType);
        QFETCH(double, area);
        QFETCH(double, tolerance);
        QFETCH(QRectF, bounds);
        const QList<QPolygonF> result = clipper.offsetPolygons({square(0, 0, 10)}, delta, joinType, 3.0);
        QCOMPARE(result.size(), 1);
        QVERIFY(PolygonClipper::isClosed(result.first()));
        QVERIFY2(qAbs(regionArea(result) - area) <= tolerance, qPrintable(QString::number(regionArea(result))));
        const QRectF got = result.first().boundingRect();
        QVERIFY2(qAbs(got.left() - bounds.left()) < 0.002 && qAbs(got.right() - bounds.right()) < 0.002,
                 qPrintable(QString("%1 %2").arg(got.left()).arg(got.right())));
    }

    void offsetThatSwallowsTheShapeIsEmpty()
    {
        QVERIFY(clipper.offsetPolygons({square(0, 0, 10)}, -6, ClipperLib::jtRound, 3.0).isEmpty());
        QVERIFY(clipper.offsetPolygons({}, 1, ClipperLib::jtRound, 3.0).isEmpty());
    }

    void unionOfClosedPolygonsPassesOpenOnesThrough()
    {
        // Nonzero (strict) fills the overlap of the squares; even-odd leaves it out.
        const QPolygonF open = poly({{0, 0}, {20, 20}, {40, 0}});
        for (bool strict : {true, false}) {
            const QList<QPolygonF> result =
                clipper.unionClosedPolygons({square(0, 0, 10), open, square(5, 5, 10)}, strict);
            QCOMPARE(result.last(), open);
            QCOMPARE(regionArea(result.mid(0, result.size() - 1)), strict ? 175.0 : 150.0);
        }
    }

    void pointsTheLibraryCannotHoldNeverStopTheProgram()
    {
        // A damaged import: NaN and infinite points are dropped, the rest is worked on.
        const QPolygonF damaged = poly({{0, 0}, {10, 0}, {qQNaN(), qQNaN()}, {10, 10}, {0, 10},
                                        {std::numeric_limits<double>::infinity(), 3}});
        QCOMPARE(regionArea(clipper.unitePolygons({{damaged}})), 100.0);
        QCOMPARE(regionArea(clipper.excludePolygons({{damaged}, {square(20, 0, 1)}})), 101.0);
        QCOMPARE(clipper.offsetPolygons({poly({{qQNaN(), 0}})}, 1, 1, 3.0).size(), 0);

        // Integer paths beyond the library's range: a warning and an empty result.
        const ClipperLib::Path huge{{0, 0}, {ClipperLib::cInt(1) << 62, 0}, {0, ClipperLib::cInt(1) << 62}};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("intersectionArea refused by the clipping library"));
        QCOMPARE(PolygonClipper::intersectionArea(huge, clipper.toPath(square(0, 0, 1))), 0.0);
    }

    // Whatever a clipping step throws stays in it: a coordinate the library refuses, memory that
    // cannot be had (an offset of 1e11 mm once ended the program so), any other exception. Each
    // is a refusal that says why, with a warning naming the operation.
    void whateverAClippingStepThrowsStaysInIt_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("warning");
        QTest::newRow("the library's") << 0 << int(PolygonClipper::Coordinates) << "refused by the clipping library";
        QTest::newRow("out of memory") << 1 << int(PolygonClipper::OutOfMemory) << "failed: out of memory";
        QTest::newRow("a standard exception") << 2 << int(PolygonClipper::Failed) << "failed: vector too long";
        QTest::newRow("anything else") << 3 << int(PolygonClipper::Failed) << "failed$";
    }
    void whateverAClippingStepThrowsStaysInIt()
    {
        QFETCH(int, thrown);
        QFETCH(int, refusal);
        QFETCH(QString, warning);
        const int refusedBefore = PolygonClipper::refusals();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PolygonClipper:: step " + warning));
        const bool done = PolygonClipper::runGuarded("step", [thrown] {
            switch (thrown) {
            case 0:
                throw ClipperLib::clipperException("Coordinate outside allowed range");
            case 1:
                throw std::bad_alloc();
            case 2:
                throw std::length_error("vector too long");
            default:
                throw 42;
            }
        });
        QVERIFY(!done);
        QCOMPARE(PolygonClipper::refusals(), refusedBefore + 1);
        QCOMPARE(int(PolygonClipper::lastRefusal()), refusal);
        QVERIFY(PolygonClipper::runGuarded("step", [] {}));
        QCOMPARE(PolygonClipper::refusals(), refusedBefore + 1);
    }

    // A clipping call asks the calling thread's control as it goes, with what its work holds: a
    // budget too small for the crossings it finds, or a cancel from another thread while it runs,
    // stops it with nothing in the result. Uncancelled and within budget, the same call is done.
    void stoppedWorkGivesNothing_data()
    {
        QTest::addColumn<size_t>("budget");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("stopped");
        QTest::newRow("a kilobyte") << size_t(1024) << false << int(ClipControl::OverBudget);
        QTest::newRow("8 MB") << (size_t(8) << 20) << false << int(ClipControl::OverBudget);
        QTest::newRow("cancelled") << ClipControl::machineBudget() << true << int(ClipControl::Cancelled);
        QTest::newRow("neither") << ClipControl::machineBudget() << false << int(ClipControl::NotStopped);
    }
    void stoppedWorkGivesNothing()
    {
        QFETCH(size_t, budget);
        QFETCH(bool, cancel);
        QFETCH(int, stopped);
        using namespace ClipperLib;
        // Far more work than the cancel's wait (and a few megabytes of crossings) where it is
        // to stop; little where it is to be done.
        const Paths bands = crossingBands(stopped == ClipControl::NotStopped ? 20 : 400);
        ClipControl control;
        control.setBudget(budget);
        std::atomic<bool> started{false};
        std::thread canceller;
        if (cancel) {
            canceller = std::thread([&] {
                while (!started)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                control.cancel();
            });
        }
        Paths result{{{0, 0}, {10, 0}, {0, 10}}};
        bool done = false;
        {
            ClipControl::Scope scope(control);
            started = true;
            done = snapRoundedClip(ctUnion, bands, pftNonZero, {}, pftNonZero, result);
        }
        if (canceller.joinable())
            canceller.join();
        QCOMPARE(int(control.stopped()), stopped);
        QCOMPARE(done, stopped == ClipControl::NotStopped);
        QCOMPARE(result.empty(), !done);
        QCOMPARE(ClipControl::current(), nullptr);
    }

    // Subtract by many cutters crossing one another all along (3,000 thin triangles 100 mm long,
    // tips 0.2 mm apart, far ends 20 um wide and 40 um apart in shuffled order, each its own
    // object), from the same triangles moved 10 um aside, works out the cutters' union first.
    // Under a budget of 64 MB that pass stops too: the operation gives nothing, counts one
    // refusal, and the process's resident memory never grows past the budget by more than a
    // fixed margin.
    void subtractByManyCuttersStaysWithinANarrowBudget()
    {
        using namespace ClipperLib;
        QRandomGenerator random(85);
        QVector<int> order(3000);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        QList<QList<QPolygonF>> cutters;
        QList<QPolygonF> subject;
        for (int i = 0; i < order.size(); ++i) {
            const QPolygonF triangle({QPointF(10, 10 + i * 0.2), QPointF(110, 10 + order[i] * 0.04), QPointF(110, 10 + order[i] * 0.04 + 0.02)});
            cutters << QList<QPolygonF>{triangle};
            subject << triangle.translated(0.01, 0.01);
        }
        // More than 16 crossings for each of the subject's and the cutters' edges: the cutters'
        // union is worked out first.
        Paths regions, rest;
        for (const QList<QPolygonF> &cutter : qAsConst(cutters))
            regions.push_back(clipper.toPath(cutter.first()));
        Crowding crowding{16 * 6 * size_t(order.size())};
        QVERIFY(!snapRoundedClip(ctDifference, clipper.toPaths(subject), pftEvenOdd, regions, pftNonZero, rest, false, &crowding));
        QVERIFY(crowding.crowded);

        constexpr size_t BudgetMb = 64;
        ClipControl control;
        control.setBudget(BudgetMb << 20);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("subtractPolygons.*stopped: over the memory budget"));
        const int refusedBefore = PolygonClipper::refusals();
        const libtest::PeakMemory peak;
        {
            ClipControl::Scope scope(control);
            QVERIFY(clipper.subtractPolygons(subject, cutters).isEmpty());
        }
        const double grownMb = peak.grownKb() / 1024.0;
        QCOMPARE(PolygonClipper::refusals(), refusedBefore + 1);
        QCOMPARE(int(control.stopped()), int(ClipControl::OverBudget));
        const double allowedMb = BudgetMb + 64 * libtest::SanitizerFactor + libtest::SanitizerHeldBackMb;
        if (peak.resettable)
            QVERIFY2(grownMb <= allowedMb, qPrintable(QStringLiteral("%1 MB, %2 allowed").arg(grownMb).arg(allowedMb)));
    }

    // Once the control has stopped one pass of an operation, the operation runs no further pass,
    // gives nothing, and counts one refusal, with a warning that says why.
    void aStoppedOperationRunsNoFurtherPass_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("cancel");
        for (const char *operation : {"unite", "subtract", "intersect", "exclude", "boundary", "simplify"}) {
            QTest::addRow("%s over budget", operation) << QString::fromLatin1(operation) << false;
            QTest::addRow("%s cancelled", operation) << QString::fromLatin1(operation) << true;
        }
    }
    void aStoppedOperationRunsNoFurtherPass()
    {
        QFETCH(QString, operation);
        QFETCH(bool, cancel);
        const QList<QList<QPolygonF>> objects{{square(0, 0, 10)}, {square(5, 5, 10)}, {square(2, 8, 10)}};
        const std::map<QString, std::function<QList<QPolygonF>()>> operations{
            {"unite", [&] { return clipper.unitePolygons(objects); }},
            {"subtract", [&] { return clipper.subtractPolygons(objects.first(), objects.mid(1)); }},
            {"intersect", [&] { return clipper.intersectPolygons(objects); }},
            {"exclude", [&] { return clipper.excludePolygons(objects); }},
            {"boundary", [&] { return clipper.outerBoundary(objects); }},
            {"simplify", [&] { return clipper.unionClosedPolygons(objects.first() + objects.last(), false); }},
        };
        const auto run = operations.at(operation);
        // Unstopped, under a control of the machine's budget, it is done with no refusal.
        ClipControl ample;
        int refusedBefore = PolygonClipper::refusals();
        {
            ClipControl::Scope scope(ample);
            QVERIFY(!run().isEmpty());
        }
        QCOMPARE(PolygonClipper::refusals(), refusedBefore);
        QCOMPARE(int(ample.stopped()), int(ClipControl::NotStopped));

        ClipControl control;
        if (cancel)
            control.cancel();
        else
            control.setBudget(64);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(cancel ? "stopped: cancelled$" : "stopped: over the memory budget"));
        refusedBefore = PolygonClipper::refusals();
        {
            ClipControl::Scope scope(control);
            QVERIFY(run().isEmpty());
        }
        QCOMPARE(PolygonClipper::refusals(), refusedBefore + 1);
        QCOMPARE(int(control.stopped()), int(cancel ? ClipControl::Cancelled : ClipControl::OverBudget));
        QCOMPARE(int(PolygonClipper::lastRefusal()), int(cancel ? PolygonClipper::Cancelled : PolygonClipper::OverBudget));
    }

    // Simplify's union drops points that cannot be worked on from the closed polygons and from
    // the open ones it passes through, as every other vector tool does.
    void simplifyDropsNonFinitePoints_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QList<QPolygonF>>("input");
        QTest::addColumn<double>("closedArea");
        QTest::addColumn<QList<QPolygonF>>("open");
        const QPolygonF line = poly({{0, 20}, {10, 20}, {10, 30}});
        QTest::newRow("NaN inside an open polyline")
            << QList<QPolygonF>{square(0, 0, 10), poly({{0, 20}, {qQNaN(), qQNaN()}, {10, 20}, {10, 30}})} << 100.0
            << QList<QPolygonF>{line};
        QTest::newRow("infinite point after a closed square's last point")
            << QList<QPolygonF>{square(0, 0, 10) << QPointF(inf, 5), line} << 100.0 << QList<QPolygonF>{line};
        QTest::newRow("NaN inside a closed square")
            << QList<QPolygonF>{poly({{0, 0}, {10, 0}, {qQNaN(), 1}, {10, 10}, {0, 10}, {0, 0}})} << 100.0
            << QList<QPolygonF>{};
        QTest::newRow("a polyline of nothing but damaged points")
            << QList<QPolygonF>{square(0, 0, 10), poly({{qQNaN(), 0}, {-inf, 1}, {1e300, 2}})} << 100.0
            << QList<QPolygonF>{};
    }
    void simplifyDropsNonFinitePoints()
    {
        QFETCH(QList<QPolygonF>, input);
        QFETCH(double, closedArea);
        QFETCH(QList<QPolygonF>, open);
        const QList<QPolygonF> result = clipper.unionClosedPolygons(input, false);
        for (const QPolygonF &polygon : result) {
            for (const QPointF &p : polygon)
                QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()) && qAbs(p.x()) < 1e10,
                         qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
        }
        QVERIFY(result.size() >= open.size());
        QCOMPARE(result.mid(result.size() - open.size()), open);
        QCOMPARE(regionArea(result.mid(0, result.size() - open.size())), closedArea);
    }

    void integerPathHelpers()
    {
        const ClipperLib::Path a = clipper.toPath(square(0, 0, 10));
        const ClipperLib::Path b = PolygonClipper::translatePath(a, {5000, 0});
        QCOMPARE(b.front().X, ClipperLib::cInt(5000));
        QCOMPARE(PolygonClipper::pathArea(a), 1e8);
        QCOMPARE(PolygonClipper::pathArea({{0, 0}, {5, 5}}), 0.0);
        QCOMPARE(PolygonClipper::intersectionArea(a, b), 5e7);
        // Polygons in millimetres scaled to units: two overlaps of half a square each.
        QCOMPARE(PolygonClipper::totalIntersectionArea(a, {square(5, 0, 10), square(-5, 0, 10)}, 1000), 1e8);
        QVERIFY(!PolygonClipper::combinePaths(a, b).empty());
    }
};

VT_REGISTER_TEST(TestPolygonClipper);
#include "tst_polygonclipper.moc"
