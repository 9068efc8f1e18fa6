/*
 * Checks getInfillLines, which cuts polygons with horizontal rows and returns the crossing points
 * of each row. Small shapes with known crossings pin down the edge cases, among them rows on edges
 * or vertices, shared edges, open lines and unusable pitches. Seeded random polygons, touching
 * cells and glyph outlines are compared with georef::getInfillLines, and stars and glyphs also
 * with an even-odd scan written here. That scan treats vertices and close crossings differently
 * from getInfillLines, so compareWithScan() leaves such rows out.
 */
#include "geometry_reference.h"
#include "job/hatchlines.h"
#include "geometry/pathflattening.h"
#include "testregistry.h"

#include <QFont>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using georef::poly;
using georef::square;

QRectF boundsOf(const QList<QPolygonF> &polygons)
{
    QRectF r;
    for (const QPolygonF &p : polygons)
        r = r.united(p.boundingRect());
    return r;
}

QList<double> xs(const HatchRow &row)
{
    QList<double> values;
    for (const QPointF &p : row)
        values << p.x();
    return values;
}

// Polygons with vertices on the rows and horizontal edges, open ones among them.
QList<QPolygonF> latticePolygons(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QPolygonF> polygons;
    for (int i = 0; i < count; ++i) {
        QPolygonF p;
        const int n = 2 + rng.bounded(8);
        for (int k = 0; k < n; ++k) {
            // One y in three is any value below 20; the others are multiples of 0.5 up to 19.5,
            // which is what puts vertices on rows and makes edges horizontal.
            const double y = rng.bounded(3) == 0 ? rng.bounded(20.0) : rng.bounded(40) * 0.5;
            p << QPointF(rng.bounded(40) * 0.5 + (rng.bounded(4) == 0 ? rng.bounded(0.05) : 0.0), y);
        }
        // About one polygon in four stays open.
        if (rng.bounded(4) != 0)
            p << p.first();
        polygons << p;
    }
    return polygons;
}

// Star-shaped simple polygons, well apart from each other.
QList<QPolygonF> stars(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QPolygonF> polygons;
    for (int i = 0; i < count; ++i) {
        // Six stars to a row, with centres 30 apart: star 7 sits at (45, 45). Radii stay below 13,
        // so neighbours keep a gap of more than 4.
        const QPointF centre((i % 6) * 30.0 + 15, (i / 6) * 30.0 + 15);
        const int n = 5 + rng.bounded(40);
        QPolygonF p;
        for (int k = 0; k < n; ++k) {
            // The angle grows with each point, so the outline does not cross itself whatever the
            // radii.
            const double a = 2 * M_PI * k / n;
            const double r = 4 + rng.bounded(9.0);
            p << centre + QPointF(r * std::cos(a), r * std::sin(a));
        }
        p << p.first();
        polygons << p;
    }
    return polygons;
}

// Even-odd crossings of the scan line at y, found independently: an edge crosses when its
// ends lie on different sides of the line. Rows near a vertex are not asked for.
QList<double> scanCrossings(const QList<QPolygonF> &polygons, double y)
{
    QList<double> crossings;
    for (const QPolygonF &p : polygons) {
        for (int i = 0; i + 1 < p.size(); ++i) {
            const QPointF &a = p.at(i);
            const QPointF &b = p.at(i + 1);
            // An end exactly at y counts as the far side, so a horizontal edge never crosses and
            // the divisor is never zero. The edge from (0, 0) to (10, 10) crosses y = 4 at x = 4.
            if ((a.y() < y) != (b.y() < y))
                crossings << a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
        }
    }
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

bool nearVertex(const QList<QPolygonF> &polygons, double y)
{
    for (const QPolygonF &p : polygons) {
        for (const QPointF &v : p) {
            // getInfillLines moves vertices that lie on a row, which can shift crossings, so rows
            // this close are left to the other tests.
            if (std::abs(v.y() - y) <= 0.01)
                return true;
        }
    }
    return false;
}

// Compares every row that lies clear of vertices and whose crossings are clear of each
// other with the independent scan. The rows start a third of a pitch above the shapes, so
// that no vertex lies exactly on a row and every polygon keeps its shape.
void compareWithScan(const QList<QPolygonF> &polygons, double pitch, const QRectF &bounds)
{
    const QRectF rect = bounds.adjusted(0, -pitch / 3, 0, 0);
    const HatchRows rows = getInfillLines(polygons, pitch, rect);
    QCOMPARE(rows.size(), int(rect.height() / pitch));
    int compared = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const double y = rect.y() + r * pitch;
        if (nearVertex(polygons, y))
            continue;
        const QList<double> expected = scanCrossings(polygons, y);
        bool crowded = false;
        // Crossings at one x are merged by getInfillLines but kept by the scan, so a row with two
        // closer than 0.05 could differ in count.
        for (int k = 0; k + 1 < expected.size(); ++k)
            crowded = crowded || expected.at(k + 1) - expected.at(k) < 0.05;
        if (crowded)
            continue;
        const QList<double> actual = xs(rows.at(r));
        QCOMPARE(actual.size(), expected.size());
        for (int k = 0; k < actual.size(); ++k)
            QVERIFY2(std::abs(actual.at(k) - expected.at(k)) < 1e-6, qPrintable(QString::number(y)));
        for (const QPointF &p : rows.at(r))
            QVERIFY(std::abs(p.y() - y) < 1e-6);
        ++compared;
    }
    // Guards against a run that skips nearly all rows and so proves nothing.
    QVERIFY(compared > rows.size() / 4);
}

} // namespace

class TestGeometryHatch : public QObject
{
    Q_OBJECT

private slots:
    void squareRowsStartBelowTheTopEdge()
    {
        const QPolygonF s = square(0, 0, 10);
        const HatchRows rows = getInfillLines({s}, 1.0, s.boundingRect());
        QCOMPARE(rows.size(), 10);
        // Row 0 runs along the top edge and gives nothing. Ten rows fit, the last at y = 9, so
        // none reaches the bottom edge.
        QVERIFY(rows.at(0).isEmpty());
        for (int r = 1; r < 10; ++r)
            QCOMPARE(rows.at(r), HatchRow({QPointF(0, r), QPointF(10, r)}));
    }

    void squareWithHoleGivesFourCrossings()
    {
        const QList<QPolygonF> shape{square(0, 0, 10), square(3, 3, 4)};
        const HatchRows rows = getInfillLines(shape, 1.0, QRectF(0, 0, 10, 10));
        // The hole needs no marking: the four sorted crossings pair up as 0 to 3 and 7 to 10,
        // which leaves 3 to 7 free.
        QCOMPARE(xs(rows.at(5)), QList<double>({0, 3, 7, 10}));
        QCOMPARE(xs(rows.at(2)), QList<double>({0, 10}));
    }

    void sharedVerticalEdgeIsMerged()
    {
        // Both squares cross a row at x = 10. The two equal crossings cancel, and one span from 0
        // to 20 remains instead of two that meet.
        const QList<QPolygonF> shapes{square(0, 0, 10), square(10, 0, 10)};
        const HatchRows rows = getInfillLines(shapes, 1.0, QRectF(0, 0, 20, 10));
        for (int r = 1; r < 10; ++r)
            QCOMPARE(xs(rows.at(r)), QList<double>({0, 20}));
    }

    void vertexOnRowGivesNoCrossing()
    {
        const QPolygonF diamond = poly({{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}});
        const HatchRows rows = getInfillLines({diamond}, 1.0, diamond.boundingRect());
        QVERIFY(rows.at(0).isEmpty());
        // Row 5 passes through the left and right corners and still gives two points, so the span
        // stays paired.
        QCOMPARE(rows.at(5).size(), 2);
        // The top vertex stays moved for the rows below it, which shifts their crossings.
        QCOMPARE(rows.at(3).size(), 2);
        // Without the move the edges would cross y = 3 at exactly 2 and 8; the tolerance allows
        // for the shift.
        QVERIFY(std::abs(rows.at(3).at(0).x() - 2) < 0.01);
        QVERIFY(std::abs(rows.at(3).at(1).x() - 8) < 0.01);
    }

    void openPolylineLeavesAnOddRow()
    {
        const QPolygonF line = poly({{0, 0.5}, {4, 9.5}});
        // The message is part of the test: QTest fails when an ignored message never arrives.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^TODO:: getInfillLines:: "));
        const HatchRows rows = getInfillLines({line}, 1.0, QRectF(0, 0, 4, 2));
        QCOMPARE(rows.size(), 2);
        // Row 1 lies at y = 1 and crosses the single edge once. The lone point is returned, not
        // dropped, so users of the rows can meet an odd count.
        QCOMPARE(rows.at(1).size(), 1);
    }

    void straightSegmentsContributeNothing()
    {
        // One segment is horizontal and one vertical, unlike the slanted line above, which does
        // give a point. At pitch 0.5 row 4 lies on the first, and the rows between y = 0 and 10
        // cross the second, yet all stay empty.
        const QList<QPolygonF> segments{poly({{0, 2}, {10, 2}}), poly({{5, 0}, {5, 10}})};
        const HatchRows rows = getInfillLines(segments, 0.5, QRectF(0, 0, 10, 10));
        QCOMPARE(rows.size(), 20);
        for (const HatchRow &row : rows)
            QVERIFY(row.isEmpty());
    }

    void rowCount_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<int>("rows");
        QTest::newRow("9.99 by 1") << 9.99 << 1.0 << 9;
        QTest::newRow("below the pitch") << 0.9 << 1.0 << 0;
        QTest::newRow("254 DPI") << 10.0 << 0.1 << 100;
        QTest::newRow("zero pitch") << 10.0 << 0.0 << 0;
        QTest::newRow("negative pitch") << 10.0 << -1.0 << 0;
        QTest::newRow("NaN pitch") << 10.0 << double(NAN) << 0;
        // A stray point far away in an imported drawing, or a damaged DPI: far more rows than
        // any machine can engrave, which would take gigabytes to plan.
        QTest::newRow("a kilometre at 254 DPI") << 1.0e6 << 0.1 << 0;
        // The limit itself is accepted; above it the result is empty, not cut short to
        // MaxScanRows.
        QTest::newRow("at the row limit") << double(MaxScanRows) << 1.0 << MaxScanRows;
    }
    void rowCount()
    {
        QFETCH(double, height);
        QFETCH(double, pitch);
        QFETCH(int, rows);
        // The row count follows the rectangle, not the polygon, which stays 10 high throughout.
        QCOMPARE(getInfillLines({square(0, 0, 10)}, pitch, QRectF(0, 0, 10, height)).size(), rows);
    }

    void nonFinitePointsAreDropped()
    {
        QPolygonF s = square(0, 0, 10);
        // The point lands between two corners. Dropping it restores the square, while keeping it
        // would spoil the edges on both sides.
        s.insert(2, QPointF(NAN, 4));
        const HatchRows rows = getInfillLines({s}, 1.0, QRectF(0, 0, 10, 10));
        QCOMPARE(xs(rows.at(4)), QList<double>({0, 10}));
    }

    void rowsMatchPlainScan_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("pitch");
        // Seeds divisible by 3 get a fine pitch, 0.0833 for seed 3 and 0.0083 for seed 30; the
        // rest use 0.5, the step of the vertex lattice.
        for (quint32 seed = 1; seed <= 30; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed << (seed % 3 ? 0.5 : 0.25 / seed);
    }
    void rowsMatchPlainScan()
    {
        QFETCH(quint32, seed);
        QFETCH(double, pitch);
        const QList<QPolygonF> polygons = latticePolygons(seed, int(seed * 3));
        const QRectF rect = boundsOf(polygons).adjusted(0, -1, 0, 1);
        QVERIFY(georef::identical(getInfillLines(polygons, pitch, rect),
                                  georef::getInfillLines(polygons, pitch, rect)));
    }

    // Touching cells whose shared edges cross each row at one x (their crossings then differ in
    // y by rounding only): rows must come out as the plain scan sorts them, whether the shapes
    // arrive from left to right, from right to left or shuffled.
    void rowsMatchPlainScanInAnyShapeOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("left to right") << 0;
        QTest::newRow("right to left") << 1;
        QTest::newRow("shuffled") << 2;
    }
    void rowsMatchPlainScanInAnyShapeOrder()
    {
        QFETCH(int, order);
        QList<QPolygonF> cells;
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 120; ++col) {
                const double x = 0.3 + col * 1.7;
                // Cells are about 3 high but their rows only 2.3 apart, so they overlap
                // vertically, and the offset by col % 3 staggers the ends of the shared edges.
                const double y = 0.11 + row * 2.3 + (col % 3) * 0.37;
                cells << QPolygonF(QVector<QPointF>{{x, y}, {x + 1.7, y + 0.13}, {x + 1.7, y + 2.9},
                                                     {x, y + 3.1}, {x, y}});
            }
        }
        if (order == 1)
            std::reverse(cells.begin(), cells.end());
        if (order == 2) {
            QRandomGenerator rng(5);
            std::shuffle(cells.begin(), cells.end(), rng);
        }
        const QRectF rect = boundsOf(cells);
        QVERIFY(georef::identical(getInfillLines(cells, 0.0962, rect),
                                  georef::getInfillLines(cells, 0.0962, rect)));
    }

    void rowsMatchIndependentScanOfStars()
    {
        const QList<QPolygonF> polygons = stars(3, 30);
        compareWithScan(polygons, 0.0962, boundsOf(polygons));
    }

    void rowsMatchIndependentScanOfText()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        QPainterPath path;
        path.addText(2, 40, font, QStringLiteral("Vantrel 8&Q@%"));
        const QList<QPolygonF> polygons = getPolygonsFromPath(path);
        // Makes sure the font gave real contours, the inner ones of the letters included.
        QVERIFY(polygons.size() > 15);
        // 25.4 / 264 is about 0.0962, the spacing in millimetres of 264 lines per inch.
        compareWithScan(polygons, 25.4 / 264, path.boundingRect());
        QVERIFY(georef::identical(getInfillLines(polygons, 25.4 / 264, path.boundingRect()),
                                  georef::getInfillLines(polygons, 25.4 / 264, path.boundingRect())));
    }
};

VT_REGISTER_TEST(TestGeometryHatch);
#include "tst_geometry_hatch.moc"
