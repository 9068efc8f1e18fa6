/*
 * Checks how computeLayerInfill fills closed outlines with one segment per row, and how the
 * helpers beside it join subpaths across small gaps, chain separate paths into one closed outline,
 * and move a polygon off a shared corner.
 */
#include "geometry_reference.h"
#include "job/layerinfill.h"
#include "testregistry.h"

#include <QTest>

namespace {
QPolygonF squareOutline()
{
    return georef::square(0, 0, 10);
}
} // namespace

class TestGeometryLayerInfill : public QObject
{
    Q_OBJECT

private slots:
    void zeroSpacingGivesNothing()
    {
        QVERIFY(computeLayerInfill({toPolygon3D(squareOutline())}, 0.0).empty());
    }

    void squareGivesOneSegmentPerRow()
    {
        const auto rows = computeLayerInfill({toPolygon3D(squareOutline())}, 1.0);
        QCOMPARE(int(rows.size()), 10);
        for (size_t r = 0; r < rows.size(); ++r) {
            QCOMPARE(int(rows[r].size()), 1);
            const Line3D &segment = rows[r].front();
            QCOMPARE(segment.start.x, 0.0);
            QCOMPARE(segment.end.x, 10.0);
            // Row 0 lies on the top edge and still has a segment, where getInfillLines leaves such
            // a row empty.
            QCOMPARE(segment.start.y, double(r));
        }
    }

    void openPolylineHasNoLines()
    {
        // An open outline gets points but no lines and so no infill; the closed square gets one
        // line per side.
        const Polygon3D open = toPolygon3D(QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}}));
        QCOMPARE(int(open.points.size()), 3);
        QVERIFY(open.lines.empty());
        QCOMPARE(int(toPolygon3D(squareOutline()).lines.size()), 4);
        QVERIFY(computeLayerInfill({open}, 1.0).empty());
    }

    void nearbySubpathIsJoinedByALine()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(10, 0);
        path.moveTo(10.05, 0);
        path.lineTo(10.05, 10);
        path.moveTo(30, 30);
        path.lineTo(40, 30);
        const QPainterPath refined = getRefinedPath(path);
        // The gap of 0.05 turns the second moveTo into a lineTo without adding an element; (30,
        // 30) is too far away and stays a moveTo.
        QCOMPARE(refined.elementCount(), 6);
        QVERIFY(refined.elementAt(2).isLineTo());
        QCOMPARE(QPointF(refined.elementAt(2)), QPointF(10.05, 0));
        QVERIFY(refined.elementAt(4).isMoveTo());
    }

    void refinedPolygonsChainAndClose()
    {
        QPainterPath a;
        a.moveTo(0, 0);
        a.lineTo(10, 0);
        QPainterPath b;
        b.moveTo(10, 10);
        b.lineTo(10.02, 0.03);
        QPainterPath c;
        c.moveTo(10, 10);
        c.lineTo(0, 0.2);
        // b has to be walked backwards: its last point lies about 0.04 from the end of a, and its
        // first meets c. The end of c, 0.2 from the start, is then closed onto (0, 0).
        const QList<QPainterPath> result = getRefinedPolygons({a, b, c});
        QCOMPARE(result.size(), 1);
        const QPainterPath &joined = result.first();
        QCOMPARE(QPointF(joined.elementAt(joined.elementCount() - 1)), QPointF(0, 0));
    }

    void sharedPointsAndNudge()
    {
        QPolygonF a = squareOutline();
        const QPolygonF b = squareOutline().translated(10, 10);
        QVERIFY(polygonsSharePoint(a, b));
        // The squares meet only at (10, 10); moving a in place by 0.00001 on both axes is enough
        // to part them.
        nudgePolygon(a);
        QCOMPARE(a.first(), QPointF(1e-5, 1e-5));
        QVERIFY(!polygonsSharePoint(a, b));
    }
};

VT_REGISTER_TEST(TestGeometryLayerInfill);
#include "tst_geometry_layerinfill.moc"
