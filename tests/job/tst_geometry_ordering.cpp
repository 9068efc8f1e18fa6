/*
 * Checks two ways of ordering polygons: by distance, where the polygon with the nearest end comes
 * next and open ones may be reversed, and by chain, where a contour comes after those it holds.
 * Small shapes show the rules and the failure cases; seeded random ones are compared with the
 * plain versions in georef. The chain order is also tested through its steps: buildContainmentTree
 * makes a forest, orderSiblingsByFirstPoint sorts nodes of one level, and flattenContainmentTree
 * turns the forest into a list.
 */
#include "geometry_reference.h"
#include "job/polygonordering.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using georef::poly;
using georef::square;

QPolygonF circle(const QPointF &centre, double radius, int points = 24, double startAngle = 0)
{
    QPolygonF c;
    for (int i = 0; i <= points; ++i) {
        // The remainder makes the last point repeat the first exactly; computing it at the full
        // angle could leave a rounding difference and an open polygon.
        const double a = startAngle + 2 * M_PI * (i % points) / points;
        c << centre + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return c;
}

QPolygonF reversedPolygon(QPolygonF p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// Polygons with end points on a small integer lattice, so that equal distances are common.
QList<QPolygonF> latticePolygons(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QPolygonF> polygons;
    for (int i = 0; i < count; ++i) {
        QPolygonF p;
        const int points = 1 + rng.bounded(4);
        for (int k = 0; k < points; ++k)
            p << QPointF(rng.bounded(30), rng.bounded(30));
        if (rng.bounded(5) == 0 && p.size() > 2)
            p << p.first();
        polygons << p;
    }
    return polygons;
}

// Squares and circles placed inside earlier squares at random, so that they nest several
// levels deep; with overlap, some are placed anywhere and may hold each other.
QList<QPolygonF> nestedShapes(quint32 seed, int count, bool allowOverlap)
{
    QRandomGenerator rng(seed);
    struct Square
    {
        double x, y, size;
    };
    QVector<Square> squares;
    QList<QPolygonF> polygons;
    int roots = 0;
    for (int i = 0; i < count; ++i) {
        const bool loose = allowOverlap && rng.bounded(4) == 0;
        // Grid places are 260 apart and sizes stay below 240, so shapes placed here do not touch
        // each other. A place is used up only when roots is raised below; loose and nested shapes
        // leave it to a later one.
        Square s{(roots % 5) * 260.0, (roots / 5) * 260.0, 40 + rng.bounded(200.0)};
        if (loose)
            s = {rng.bounded(1000.0), rng.bounded(1000.0), 40 + rng.bounded(200.0)};
        if (!squares.isEmpty() && rng.bounded(5) != 0 && !loose) {
            const Square &parent = squares.at(rng.bounded(squares.size()));
            s.size = parent.size * (0.2 + rng.bounded(0.5));
            // Leaves a margin of 0.1 on each side: in a parent of size 100 a child of size 50 has
            // room 49.8, so its far edge ends at most at 99.9. Children of one parent may still
            // overlap each other, even without allowOverlap.
            const double room = parent.size - s.size - 0.2;
            s.x = parent.x + 0.1 + rng.bounded(room);
            s.y = parent.y + 0.1 + rng.bounded(room);
        } else if (!loose) {
            ++roots;
        }
        if (rng.bounded(3) == 0) {
            // Starting at the upper left, as the squares do, keeps cycles rare.
            polygons << circle(QPointF(s.x + s.size / 2, s.y + s.size / 2), s.size / 2,
                               8 + rng.bounded(30), loose ? 0.0 : 1.25 * M_PI);
        } else {
            polygons << square(s.x, s.y, s.size);
            // Only squares are stored as possible parents, since the margin above is worked out
            // for a square and would not keep a child inside a circle.
            squares << s;
        }
    }
    return polygons;
}

// Groups of concentric circles on a grid, in shuffled order.
QList<QPolygonF> concentricGroups(quint32 seed, int groups)
{
    QRandomGenerator rng(seed);
    QList<QPolygonF> polygons;
    for (int g = 0; g < groups; ++g) {
        const QPointF centre((g % 8) * 100.0 + 50, (g / 8) * 100.0 + 50);
        // Radii run from 40 down to 10 at five deep, and centres 100 apart keep the groups at
        // least 20 apart.
        const int depth = 1 + rng.bounded(5);
        for (int d = 0; d < depth; ++d)
            polygons << circle(centre, 40.0 - d * 7.5, 12 + d);
    }
    std::shuffle(polygons.begin(), polygons.end(), rng);
    return polygons;
}

// Independent even-odd test by counting crossings of a ray to the right.
bool encloses(const QPolygonF &polygon, const QPointF &p)
{
    bool inside = false;
    const int n = polygon.size();
    // Starting j at the last point adds the closing edge, so open and closed outlines give the
    // same answer.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at(j);
        // Holds only when the ends lie on different sides of the ray, so the division below never
        // meets a horizontal edge.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (p.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace

class TestGeometryOrdering : public QObject
{
    Q_OBJECT

private slots:
    void emptyInputGivesEmptyResult()
    {
        QVERIFY(orderPolygonsByDistance({}).isEmpty());
        QVERIFY(orderPolygonsByChain({}).isEmpty());
    }

    void distanceReversesByNearerLastPoint()
    {
        const QPolygonF a = poly({{-5, 0}, {0, 0}});
        const QPolygonF b = poly({{100, 0}, {1, 0}});
        const QPolygonF c = poly({{50, 0}, {60, 0}});
        // The walk ends a at (0, 0), where b's last point is 1 away and its first 100. Reversed, b
        // ends at (100, 0), from where c's last point is 40 away and its first 50, so c is
        // reversed too.
        const QList<QPolygonF> result = orderPolygonsByDistance({a, b, c});
        QCOMPARE(result, QList<QPolygonF>({a, reversedPolygon(b), reversedPolygon(c)}));
    }

    void distanceKeepsFirstAndClosedPolygonsForwards()
    {
        const QPolygonF first = poly({{10, 10}, {0, 0}});
        const QPolygonF closed = square(3, 3, 3);
        const QPolygonF open = poly({{9, 9}, {1, 1}});
        // The first polygon starts the walk as it stands. From (0, 0) the last point of open is
        // nearest, so open is reversed; closed has the same point at both ends and keeps its
        // direction.
        const QList<QPolygonF> result = orderPolygonsByDistance({first, open, closed});
        QCOMPARE(result.first(), first);
        QCOMPARE(result.at(1), reversedPolygon(open));
        QCOMPARE(result.at(2), closed);
    }

    void distanceMatchesPlainScan_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        // Up to 1200 polygons share a lattice of 30 by 30 points, so the way ties are broken shows
        // in the result.
        for (quint32 seed = 1; seed <= 30; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed << int(seed * 40);
    }
    void distanceMatchesPlainScan()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        const QList<QPolygonF> polygons = latticePolygons(seed, count);
        QVERIFY(georef::identical(orderPolygonsByDistance(polygons),
                                  georef::orderPolygonsByDistance(polygons)));
    }

    void distanceNeverHangsWhenDistancesOverflow()
    {
        // Every distance overflows to infinity: the first remaining polygon is taken.
        const QPolygonF a = poly({{-1e300, 0}, {-1e300, 1}});
        const QPolygonF b = poly({{1e300, 5}, {1e300, 0}});
        const QPolygonF c = poly({{1e300, 9}, {1e300, 7}});
        const QList<QPolygonF> result = orderPolygonsByDistance({a, b, c});
        QCOMPARE(result.size(), 3);
        // b is taken forwards, since its two ends tie at infinity. From its end at (1e300, 0) the
        // distances to c are finite again, 9 and 7, so c is reversed.
        QVERIFY(georef::identical(result, {a, b, reversedPolygon(c)}));
        QVERIFY(georef::identical(result, georef::orderPolygonsByDistance({a, b, c})));
    }

    void nonFinitePointsAndEmptyPolygonsAreLeftOut()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QPolygonF a = poly({{0, 0}, {nan, 1}, {1, 0}});
        const QPolygonF onlyNan = poly({{nan, nan}});
        const QPolygonF b = poly({{5, 0}, {2, 0}});
        // Without its NaN point a ends at (1, 0), so b, whose last point is nearer, is reversed. A
        // polygon left with no points gives no entry in the result.
        QCOMPARE(orderPolygonsByDistance({a, onlyNan, QPolygonF(), b}),
                 QList<QPolygonF>({poly({{0, 0}, {1, 0}}), poly({{2, 0}, {5, 0}})}));
        QCOMPARE(orderPolygonsByChain({square(0, 0, 9), onlyNan, square(1, 1, 2)}),
                 QList<QPolygonF>({square(1, 1, 2), square(0, 0, 9)}));
    }

    void chainPutsInnerContoursFirst()
    {
        const QPolygonF outer = square(0, 0, 100);
        const QPolygonF inner = square(10, 10, 80);
        const QPolygonF c = circle(QPointF(50, 50), 20);
        QCOMPARE(orderPolygonsByChain({outer, c, inner}), QList<QPolygonF>({c, inner, outer}));
    }

    void chainVisitsShapesNearestFirst()
    {
        const QPolygonF farOuter = square(200, 200, 50);
        const QPolygonF farHole = square(210, 210, 10);
        const QPolygonF nearOuter = square(20, 20, 50);
        const QPolygonF nearHole = square(30, 30, 10);
        // The near group comes first although it is last in the list, and within a group the hole
        // comes before its outline.
        QCOMPARE(orderPolygonsByChain({farOuter, farHole, nearOuter, nearHole}),
                 QList<QPolygonF>({nearHole, nearOuter, farHole, farOuter}));
    }

    void chainNestsUnderFirstOverlappingRoot()
    {
        // The two roots overlap without either holding the other's first point.
        const QPolygonF first = poly({{0, 0}, {60, 0}, {60, 40}, {0, 40}, {0, 0}});
        const QPolygonF second = poly({{70, 20}, {70, 60}, {30, 60}, {30, 20}, {70, 20}});
        const QPolygonF small = square(40, 25, 5);
        // small lies in both roots, which span 0 to 60 by 0 to 40 and 30 to 70 by 20 to 60. It
        // goes to the root listed first and appears only once.
        const QList<ContainmentNode> forest = buildContainmentTree({first, second, small});
        QCOMPARE(forest.size(), 2);
        QCOMPARE(forest.at(0).polygon, first);
        QCOMPARE(forest.at(0).children.size(), 1);
        QCOMPARE(forest.at(0).children.first().polygon, small);
        QVERIFY(forest.at(1).children.isEmpty());
    }

    void chainKeepsDirectionAndPoints()
    {
        const QPolygonF outer = reversedPolygon(square(0, 0, 20));
        const QPolygonF hole = square(5, 5, 3);
        // Unlike the distance order, the chain order returns outer in the direction it was given.
        QCOMPARE(orderPolygonsByChain({outer, hole}), QList<QPolygonF>({hole, outer}));
    }

    void chainGivesUpAtOnceOnContoursHoldingEachOther()
    {
        const QPolygonF a = poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
        const QPolygonF b = poly({{10, 10}, {30, 10}, {30, 30}, {-5, 30}, {-5, -5}, {10, -5}});
        // Confirms that the two shapes do hold each other's first point, or the checks below would
        // prove nothing.
        QVERIFY(a.containsPoint(b.first(), Qt::OddEvenFill));
        QVERIFY(b.containsPoint(a.first(), Qt::OddEvenFill));
        QElapsedTimer timer;
        timer.start();
        // One cycle empties the whole result, including the square that has no part in it.
        QVERIFY(orderPolygonsByChain({a, b, square(100, 100, 5)}).isEmpty());
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(buildContainmentTree({a, b}).isEmpty());
    }

    void chainHonoursTheTimeLimit()
    {
        QTest::ignoreMessage(QtDebugMsg, "Timeout reached. Exiting loop.");
        // A limit of -1 has already passed at the first look, and the result is empty rather than
        // partial.
        QVERIFY(orderPolygonsByChain({square(0, 0, 5)}, -1).isEmpty());
    }

    void chainMatchesPlainPasses_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("overlap");
        for (quint32 seed = 1; seed <= 25; ++seed) {
            QTest::newRow(qPrintable(QString("nested %1").arg(seed))) << seed << int(10 + seed * 12) << false;
            QTest::newRow(qPrintable(QString("overlapping %1").arg(seed))) << seed << int(5 + seed * 3) << true;
        }
    }
    void chainMatchesPlainPasses()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(bool, overlap);
        const QList<QPolygonF> polygons = nestedShapes(seed, count, overlap);
        // The plain passes only stop at the limit when contours hold each other.
        QVERIFY(georef::identical(orderPolygonsByChain(polygons),
                                  georef::orderPolygonsByChain(polygons, DefaultChainTimeLimitMs)));
    }

    void chainOrderRespectsContainment()
    {
        const QList<QPolygonF> polygons = concentricGroups(5, 40);
        const QList<QPolygonF> ordered = orderPolygonsByChain(polygons);
        // No two of the circles are equal, so the same size and the presence of each input show
        // that none was lost or doubled.
        QCOMPARE(ordered.size(), polygons.size());
        for (const QPolygonF &p : polygons)
            QVERIFY(ordered.contains(p));
        for (int i = 0; i < ordered.size(); ++i) {
            // Testing one point is enough here, because the circles of a group nest without
            // crossing.
            for (int j = 0; j < i; ++j) {
                // A polygon never comes before one it holds.
                QVERIFY(!encloses(ordered.at(j), ordered.at(i).first()));
            }
        }
    }

    void siblingsBeyondSearchLimitKeepListOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("few") << 3;
        QTest::newRow("many") << 40;
    }
    void siblingsBeyondSearchLimitKeepListOrder()
    {
        // Every node lies more than 100000 mm from the start and from every other node.
        QFETCH(int, count);
        QList<ContainmentNode> nodes;
        // Steps of 200000 put the nodes out of reach of each other. With 40 nodes, node 1 takes
        // place 7 and node 6 place 2, so keeping the list order differs from going nearest first.
        for (int i = 0; i < count; ++i)
            nodes << ContainmentNode{square(300000.0 + ((i * 7) % count) * 200000.0, 0, 1), {}};
        const QList<ContainmentNode> ordered = orderSiblingsByFirstPoint(QPointF(0, 0), nodes);
        QCOMPARE(ordered.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(ordered.at(i).polygon, nodes.at(i).polygon);
    }

    void distanceMatchesPlainScanAcrossClusters()
    {
        // Clusters far apart make the walk jump across empty space.
        QList<QPolygonF> polygons = latticePolygons(77, 3000);
        // The remainders by 7 and 3 together give 21 clusters, each about 30 wide.
        for (int i = 0; i < polygons.size(); ++i)
            polygons[i].translate((i % 7) * 5000.0, (i % 3) * -9000.0);
        QVERIFY(georef::identical(orderPolygonsByDistance(polygons),
                                  georef::orderPolygonsByDistance(polygons)));
    }

    void publicTreeStepsMatchTheChainOrdering()
    {
        const QList<QPolygonF> polygons = concentricGroups(11, 30);
        QList<QPolygonF> flattened;
        // Starts at the origin to give the same order as orderPolygonsByChain; another start could
        // visit the groups in a different order.
        flattenContainmentTree(QPointF(0, 0), buildContainmentTree(polygons), flattened);
        QCOMPARE(flattened, orderPolygonsByChain(polygons));
    }
};

VT_REGISTER_TEST(TestGeometryOrdering);
#include "tst_geometry_ordering.moc"
