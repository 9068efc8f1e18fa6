/*
 * Checks how painter paths become polygons: curves are flattened into points, fragments whose ends
 * meet are joined, and points that hardly deviate are thinned out. Small drawings with literal
 * results pin single rules, such as the distance at which a chain closes. Seeded random input goes
 * through both the library and its plain counterpart in georef, and the two must agree.
 * getPolygonsFromPathUnrefined gives the raw subpaths, and getPolygonsFromPath is held to what
 * joining those subpaths gives. The last tests cover the memory budget, which can stop either step
 * with an exception.
 */
#include "geometry/pathflattening.h"
#include "geometry_reference.h"
#include "platform/memorybudget.h"
#include "testregistry.h"

#include <QFont>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using georef::poly;
using georef::square;

// The size test comes first because first() and last() need a point to read. It also keeps two
// equal points from counting as closed. QPointF compares fuzzily, so the ends need not be equal
// bit for bit.
bool isClosed(const QPolygonF &p)
{
    return p.size() > 2 && p.first() == p.last();
}

// Fragments whose ends often meet: end points on a coarse lattice, moved by less than,
// about, or more than the join distance; some reversed, some closed, some single points.
QList<QPolygonF> randomFragments(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    // Twelve steps of 0.5 each way, 0 to 5.5, give 144 places, so many fragments share one.
    auto lattice = [&] {
        return QPointF(rng.bounded(12) * 0.5, rng.bounded(12) * 0.5);
    };
    auto jitter = [&](const QPointF &p) {
        // 0.0 stands three times, so a third of the ends stay exactly on the lattice. The values
        // round 0.1 and just below and at 0.5 sit on both sides of the limits where a comparison
        // decides. The draw below must match the nine entries.
        static const double offsets[] = {0.0, 0.0, 0.03, 0.0999, 0.1, 0.1001, 0.3, 0.4999, 0.5};
        const double d = offsets[rng.bounded(9)];
        const double a = rng.bounded(6.283);
        return p + QPointF(d * std::cos(a), d * std::sin(a));
    };
    QList<QPolygonF> fragments;
    for (int i = 0; i < count; ++i) {
        // One in ten is a single point (0) and one in ten is closed (1); the rest are open.
        const int kind = rng.bounded(10);
        QPolygonF f;
        const QPointF a = lattice();
        if (kind == 0) {
            f << jitter(a);
        } else {
            f << jitter(a);
            // None to three inner points, so a fragment has two to five points. A closed one
            // without inner points is the same point twice, a case the joining has to cope with
            // too.
            const int inner = rng.bounded(4);
            for (int k = 0; k < inner; ++k)
                f << QPointF(rng.bounded(6.0), rng.bounded(6.0));
            // The closing point is an exact copy of the first, without jitter. The conditional
            // yields a value, so nothing refers into the polygon while it grows.
            f << (kind == 1 ? f.first() : jitter(lattice()));
        }
        fragments << f;
    }
    return fragments;
}

// Paths of lines, cubics, quadratics and arcs, closed or open, with the odd non-finite point.
QPainterPath randomPath(quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto at = [&] { return QPointF(rng.bounded(50.0), rng.bounded(50.0)); };
    QPainterPath path;
    // 1 to 39 elements, as the upper bound is exclusive. A path that begins with something other
    // than a move starts at the origin.
    const int elements = rng.bounded(1, 40);
    for (int i = 0; i < elements; ++i) {
        switch (rng.bounded(8)) {
        case 0: path.moveTo(at()); break;
        case 1: path.cubicTo(at(), at(), at()); break;
        case 2: path.quadTo(at(), at()); break;
        // The sweep may be negative, which turns the arc the other way. arcTo first draws a line
        // from the current point to the start of the arc.
        case 3: path.arcTo(QRectF(at(), QSizeF(8, 5)), rng.bounded(360), rng.bounded(-300, 300)); break;
        case 4: path.closeSubpath(); break;
        // One in twenty of these lines aims at a NaN, which QPainterPath ignores, so the next
        // element goes on from the previous point.
        case 5: path.lineTo(rng.bounded(20) == 0 ? QPointF(qQNaN(), 1) : at()); break;
        default: path.lineTo(at()); break;
        }
    }
    return path;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the slot
// named before it, which then runs once per row.
class TestGeometryFlattening : public QObject
{
    Q_OBJECT

private slots:
    // An empty path must give an empty list, not a list holding an empty polygon.
    void emptyPathGivesNoPolygons()
    {
        QVERIFY(getPolygonsFromPath(QPainterPath()).isEmpty());
        QVERIFY(getPolygonsFromPathUnrefined(QPainterPath()).isEmpty());
    }

    // closeSubpath leads back to (0, 0), so four corners give five points, and thinning must not
    // take a corner away.
    void rectangleStaysClosedWithFivePoints()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(10, 0);
        path.lineTo(10, 5);
        path.lineTo(0, 5);
        path.closeSubpath();
        const QList<QPolygonF> result = getPolygonsFromPath(path);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first(), poly({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}));
    }

    // All 51 points lie on y = x / 2. The last one, 50 steps on, is (35, 17.5), so the two ends
    // describe the whole line.
    void collinearPointsAreThinnedToTheEnds()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        for (int i = 1; i <= 50; ++i)
            path.lineTo(i * 0.7, i * 0.35);
        const QList<QPolygonF> result = getPolygonsFromPath(path);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first(), poly({{0, 0}, {35, 17.5}}));
    }

    // A move with nothing drawn after it still makes a polygon of one point, and it comes after
    // the closed rectangle.
    void trailingMoveBecomesOpenSinglePoint()
    {
        QPainterPath path;
        path.addRect(0, 0, 4, 4);
        path.moveTo(20, 20);
        const QList<QPolygonF> result = getPolygonsFromPath(path);
        QCOMPARE(result.size(), 2);
        QVERIFY(isClosed(result.at(0)));
        QCOMPARE(result.at(1), poly({{20, 20}}));
    }

    // Both curves run from (0, 0) to (20, 0). One closed contour can come about only if one of
    // them is walked backwards, which makes this the test for reversing a fragment.
    void twoHalfCirclesJoinIntoOneClosedContour()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.cubicTo(0, 13.33, 20, 13.33, 20, 0);
        path.moveTo(0, 0);
        path.cubicTo(0, -13.33, 20, -13.33, 20, 0);
        const QList<QPolygonF> result = getPolygonsFromPath(path);
        QCOMPARE(result.size(), 1);
        QVERIFY(isClosed(result.first()));
        QCOMPARE(result.first().first(), QPointF(0, 0));
    }

    void chainGrowsOnlyAtItsEnd()
    {
        // B ends where A starts, A does not end at B: nothing attaches to A's end.
        const QPolygonF a = poly({{0, 0}, {10, 0}, {10, 10}});
        // Both ends of B, (-10, 20) and (0, 0), are far from A's end at (10, 10). The order of the
        // arguments matters: with B first, its end would meet A's start.
        const QPolygonF b = poly({{-10, 20}, {-10, 5}, {0, 0}});
        const QList<QPolygonF> result = joinPathFragments({a, b});
        QCOMPARE(result.size(), 2);
        QCOMPARE(result.at(0), a);
        QCOMPARE(result.at(1), b);
    }

    // The starts lie 0.05 apart. The first contour is closed already, yet it is still joined with
    // the second, so the result runs round both and returns to its start.
    void closedContoursWithNearStartsAreChained()
    {
        const QPolygonF first = poly({{0, 0}, {5, 0}, {5, 5}, {0, 0}});
        const QPolygonF second = poly({{0.05, 0}, {-5, 0}, {-5, -5}, {0.05, 0}});
        const QList<QPolygonF> result = joinPathFragments({first, second});
        QCOMPARE(result.size(), 1);
        const QPolygonF joined = result.first();
        QVERIFY(isClosed(joined));
        // Around the first contour, then around the second.
        QCOMPARE(joined.mid(0, 3), first.mid(0, 3));
        // indexOf gives -1 for a missing point, so a lost (-5, -5) fails here. The check above has
        // already placed (5, 5) at index 2.
        QVERIFY(joined.indexOf(QPointF(-5, -5)) > joined.indexOf(QPointF(5, 5)));
    }

    // The open chain starts at (0, 0) and ends at (0, gap), so the gap is the distance between its
    // ends. Below 0.5 it is closed; at exactly 0.5 it stays open.
    void nearlyClosedChains_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("closed");
        QTest::newRow("0.3 apart") << 0.3 << true;
        QTest::newRow("0.4999 apart") << 0.4999 << true;
        QTest::newRow("0.5 apart") << 0.5 << false;
        QTest::newRow("2 apart") << 2.0 << false;
    }
    void nearlyClosedChains()
    {
        QFETCH(double, gap);
        QFETCH(bool, closed);
        const QPolygonF open = poly({{0, 0}, {10, 0}, {10, 10}, {0, gap}});
        const QList<QPolygonF> result = joinPathFragments({open});
        QCOMPARE(result.size(), 1);
        QCOMPARE(isClosed(result.first()), closed);
        // Closing appends the start as a fifth point; the fourth is not moved onto it.
        QCOMPARE(result.first().size(), closed ? 5 : 4);
    }

    void twoPointFragments_data()
    {
        QTest::addColumn<QPolygonF>("fragment");
        QTest::addColumn<bool>("kept");
        // The length is the root of 0.09 + 0.09, about 0.42, so the fragment is dropped.
        QTest::newRow("shorter than 0.5") << poly({{1, 1}, {1.3, 1.3}}) << false;
        QTest::newRow("equal points") << poly({{1, 1}, {1, 1}}) << false;
        // 1, 1.5 and their difference are exact in binary, so this row tests the limit itself: a
        // length of 0.5 is kept.
        QTest::newRow("exactly 0.5") << poly({{1, 1}, {1.5, 1}}) << true;
        QTest::newRow("long") << poly({{1, 1}, {9, 1}}) << true;
    }
    void twoPointFragments()
    {
        QFETCH(QPolygonF, fragment);
        QFETCH(bool, kept);
        const QList<QPolygonF> result = joinPathFragments({fragment});
        QCOMPARE(result.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(result.first(), fragment);
    }

    // The open polygon goes in first and comes out last. The two lie far apart, so sorting is the
    // only thing that can change the list.
    void closedPolygonsComeFirst()
    {
        const QPolygonF open = poly({{50, 50}, {60, 50}, {60, 60}});
        const QPolygonF closed = poly({{0, 0}, {5, 0}, {5, 5}, {0, 0}});
        const QList<QPolygonF> result = joinPathFragments({open, closed});
        QCOMPARE(result, QList<QPolygonF>({closed, open}));
    }

    // Here joining would merge the first two subpaths, which meet at (0.02, 0), and thinning would
    // remove (0.01, 0). The unrefined result must show neither, and must keep the single point at
    // (7, 7).
    void unrefinedKeepsEverySubpath()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(0.01, 0);
        path.lineTo(0.02, 0);
        path.moveTo(0.02, 0);
        path.lineTo(5, 5);
        path.moveTo(7, 7);
        const QList<QPolygonF> result = getPolygonsFromPathUnrefined(path);
        QCOMPARE(result, QList<QPolygonF>({poly({{0, 0}, {0.01, 0}, {0.02, 0}}),
                                           poly({{0.02, 0}, {5, 5}}), poly({{7, 7}})}));
    }

    void cubicGivesHundredPoints()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.cubicTo(0, 10, 10, 10, 10, 0);
        const QList<QPolygonF> result = getPolygonsFromPathUnrefined(path);
        QCOMPARE(result.size(), 1);
        // The start and one point for each of a hundred steps.
        QCOMPARE(result.first().size(), 101);
        // Halfway, at t = 0.5, the weights are 1, 3, 3 and 1 eighths: x = (3 * 10 + 10) / 8 = 5
        // and y = (3 * 10 + 3 * 10) / 8 = 7.5.
        QCOMPARE(result.first().at(50), QPointF(5, 7.5));
        QCOMPARE(result.first().last().x(), 10.0);
        // Compared on its own, since comparing whole points would let a tiny y pass as zero. The
        // curve has to end on its end point.
        QCOMPARE(result.first().last().y(), 0.0);
    }

    void flatteningMatchesPointByPointGrowth_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 60; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void flatteningMatchesPointByPointGrowth()
    {
        QFETCH(quint32, seed);
        const QPainterPath path = randomPath(seed);
        // The reference fragments also feed the second check, so a seed that passes the first and
        // fails the second points to the steps after flattening.
        const QList<QPolygonF> plain = georef::flattenPath(path);
        QVERIFY(georef::identical(getPolygonsFromPathUnrefined(path), plain));
        QVERIFY(georef::identical(getPolygonsFromPath(path), georef::joinPathFragments(plain)));
    }

    void nonFinitePointsAreDropped()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(10, 0);
        path.lineTo(nan, 3);
        path.lineTo(10, 10);
        path.lineTo(inf, 0);
        path.lineTo(0, 10);
        path.closeSubpath();
        const QList<QPolygonF> result = getPolygonsFromPath(path);
        QCOMPARE(result, QList<QPolygonF>({poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})}));

        // These fragments reach the joining without passing through a QPainterPath, so it must
        // drop the bad points itself. What is left meets at (4, 0), which appears once in the
        // chain.
        const QList<QPolygonF> joined = joinPathFragments({poly({{0, 0}, {nan, nan}, {4, 0}}),
                                                           poly({{4, 0}, {inf, 1}, {4, 4}})});
        QCOMPARE(joined, QList<QPolygonF>({poly({{0, 0}, {4, 0}, {4, 4}})}));
    }

    void joiningMatchesPlainScan_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        // The count grows from 35 fragments at seed 1 to 620 at seed 40. With 144 lattice places,
        // that is about eight ends to a place in the largest round, so many candidates compete for
        // each join.
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed << int(20 + seed * 15);
    }
    void joiningMatchesPlainScan()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        const QList<QPolygonF> fragments = randomFragments(seed, count);
        QVERIFY(georef::identical(joinPathFragments(fragments), georef::joinPathFragments(fragments)));
    }

    void joiningFarFromTheOriginMatchesPlainScan()
    {
        // Far out, fuzzy equality reaches beyond the join distance; the result must still
        // be that of the plain scan.
        QList<QPolygonF> fragments = randomFragments(99, 300);
        // Fuzzy comparison allows about one part in 1e12. At 3e12 that is about 3 units, far more
        // than the offsets between the ends.
        for (QPolygonF &f : fragments)
            f.translate(3e12, -3e12);
        // The end of the first and the start of the second are 0.5 apart: too far for the join
        // distance, but equal to a fuzzy comparison.
        fragments << poly({{3e12, -3e12}, {3e12 + 10, -3e12}})
                  << poly({{3e12 + 10 + 0.5, -3e12}, {3e12 + 20, -3e12 + 5}});
        QVERIFY(georef::identical(joinPathFragments(fragments), georef::joinPathFragments(fragments)));
    }

    void textOutlinesMatchPlainJoining()
    {
        // Glyph outlines cut into pieces, as imports deliver them, in shuffled order.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(30);
        QPainterPath text;
        text.addText(0, 30, font, QStringLiteral("Outline & 8 @"));
        QList<QPolygonF> pieces;
        for (const QPolygonF &contour : getPolygonsFromPathUnrefined(text)) {
            // Neighbouring pieces share a point: the first holds points 0 to 37, the second 37 to
            // 74. The condition stops before a piece of one point; a contour of 75 points ends
            // after the second piece, as 74 + 1 is not below 75.
            for (int start = 0; start + 1 < contour.size(); start += 37)
                pieces << contour.mid(start, 38);
        }
        QRandomGenerator rng(3);
        std::shuffle(pieces.begin(), pieces.end(), rng);
        const QList<QPolygonF> joined = joinPathFragments(pieces);
        QVERIFY(georef::identical(joined, georef::joinPathFragments(pieces)));
        int closed = 0;
        for (const QPolygonF &p : joined)
            closed += isClosed(p) ? 1 : 0;
        // Every contour of the uncut text must be found again as one closed polygon.
        QCOMPARE(closed, getPolygonsFromPath(text).size());
    }

    void thinningMatchesRecursiveSplit()
    {
        QRandomGenerator rng(7);
        for (int round = 0; round < 200; ++round) {
            QPolygonF p;
            const int n = 3 + rng.bounded(200);
            QPointF at(0, 0);
            for (int i = 0; i < n; ++i) {
                // x never falls and y wavers by at most 0.02 a step, so the line is nearly
                // straight.
                at += QPointF(rng.bounded(0.05), rng.bounded(0.04) - 0.02);
                p << at;
            }
            // Every third round is closed. The ends of the whole span then coincide, and there is
            // no direction to measure distances from.
            if (round % 3 == 0)
                p << p.first();
            // Thinning changes its argument in place, so each version gets its own copy.
            QPolygonF fast = p;
            QPolygonF plain = p;
            simplifyPolygon(fast);
            georef::simplifyPolygon(plain);
            QVERIFY(georef::identical({fast}, {plain}));
        }
    }

    void thinningDeepSplitsNeedNoRecursion()
    {
        // Each split lands next to the span's end, so a recursive splitter would nest once
        // per point; every point deviates by far more than the tolerance and stays.
        QPolygonF zigzag;
        // The swing grows from 1 at the first point to 20.999 at the last, which puts the farthest
        // points near the end of the span.
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            zigzag << QPointF(i, (i % 2 ? 1.0 : -1.0) * (1.0 + i * 1e-3));
        QPolygonF thinned = zigzag;
        simplifyPolygon(thinned);
        QCOMPARE(thinned, zigzag);
    }

    // Where a step asks (a FlatteningBudgetScope), flattening and joining a drawing whose
    // outlines pass what is left of the program's memory budget stop before they are made;
    // within the budget, or where nobody asks, they give what they always give.
    void flatteningAsksTheBudgetBeforeItGrows_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<qint64>("budgetLeft");
        QTest::addColumn<bool>("refused");
        // 1 << 20 is 1 MiB, well below the 12.8 MB the outlines take.
        QTest::newRow("asked, over the budget") << true << qint64(1 << 20) << true;
        QTest::newRow("asked, within the budget") << true << qint64(-1) << false;
        QTest::newRow("not asked, over the budget") << false << qint64(1 << 20) << false;
    }
    void flatteningAsksTheBudgetBeforeItGrows()
    {
        QFETCH(bool, asked);
        QFETCH(qint64, budgetLeft);
        QFETCH(bool, refused);
        // 2,000 ellipses: 800,000 points once flattened, 12.8 MB.
        QPainterPath path;
        // 50 to a row in 40 rows. Each ellipse is four cubics of a hundred steps, about 400 points
        // of 16 bytes. Their starts are at least 4 apart, so no two contours are joined.
        for (int i = 0; i < 2000; ++i)
            path.addEllipse(QPointF((i % 50) * 4.0, (i / 50) * 4.0), 3, 2);
        // Made before the budget and the scope exist, so neither can refuse the expected result or
        // the fragments.
        const QList<QPolygonF> expected = getPolygonsFromPath(path);
        QList<QPolygonF> fragments = getPolygonsFromPathUnrefined(path);
        // -1: the machine's budget; else what is left of it from now.
        std::unique_ptr<platform::MemoryBudgetForTests> budget;
        if (budgetLeft >= 0)
            budget.reset(new platform::MemoryBudgetForTests(budgetLeft));
        // Without a scope nobody asks, and the last row shows that a small budget alone refuses
        // nothing. Declared after the budget, the scope is gone before the budget is.
        std::unique_ptr<FlatteningBudgetScope> scope(asked ? new FlatteningBudgetScope : nullptr);
        // Step 0 goes from the path to the joined polygons and step 1 joins ready fragments, so
        // each must ask the budget on its own account.
        for (int step = 0; step < 2; ++step) {
            bool threw = false;
            QList<QPolygonF> made;
            try {
                made = step == 0 ? getPolygonsFromPath(path) : joinPathFragments(fragments);
            } catch (const FlatteningOverBudget &) {
                threw = true;
            }
            QCOMPARE(threw, refused);
            if (!refused)
                QCOMPARE(made, expected);
        }
    }

    void pointToLineDistanceOfDegenerateLine()
    {
        // With both line points equal, the distance is that to the point: the root of 9 + 16.
        QCOMPARE(pointToLineDistance(QPointF(3, 4), QPointF(0, 0), QPointF(0, 0)), 5.0);
        // The line is endless: (3, 4) lies beyond the end at x = 1, and the distance to the
        // segment would be about 4.47.
        QCOMPARE(pointToLineDistance(QPointF(3, 4), QPointF(-1, 0), QPointF(1, 0)), 4.0);
    }
};

// The .moc file included below holds the meta-object code of the class. It is needed because a
// class with Q_OBJECT is defined in a source file here.
VT_REGISTER_TEST(TestGeometryFlattening);
#include "tst_geometry_flattening.moc"
