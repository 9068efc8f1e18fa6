// The geometry of the tool-path preview and of the fly-cut preview, without windows, and the
// preview's worker under a narrow memory budget.
#include "job/flycut.h"
#include "job/polygonsthread.h"
#include "job/toolpathpreview.h"
#include "model/metatypes.h"
#include "platform/memorybudget.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QtMath>

namespace {

// Joins the points into one subpath: the first becomes the move, each later one a line. The list
// must hold at least one point, because first() may not be called on an empty list.
QPainterPath polyline(const QList<QPointF> &points)
{
    QPainterPath path(points.first());
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    return path;
}

// Each path's elements as "M x,y" and "L x,y" with two decimals.
QStringList describe(const QList<QPainterPath> &paths)
{
    // The result has one string per path, and a path without elements gives an empty string rather
    // than no entry. That is why the tables below expect QStringList{""} for an empty preview and
    // QStringList{} where no path is returned.
    QStringList text;
    for (const QPainterPath &path : paths) {
        QStringList parts;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // Anything that is neither a move nor a line prints as "C", so a cubic would show as
            // three "C" entries: its two control points and its end.
            parts << QStringLiteral("%1 %2,%3")
                         .arg(e.isMoveTo() ? "M" : e.isLineTo() ? "L" : "C")
                         .arg(e.x, 0, 'f', 2)
                         .arg(e.y, 0, 'f', 2);
        }
        text << parts.join(QLatin1Char(' '));
    }
    return text;
}

// The first corner is repeated at the end, so the polygon is closed by its own points: five
// points, four sides, and a length of 4 * side.
QPolygonF square(double x, double y, double side)
{
    return QPolygonF({QPointF(x, y), QPointF(x + side, y), QPointF(x + side, y + side), QPointF(x, y + side),
                      QPointF(x, y)});
}

} // namespace

// Makes the list type known to QMetaType so that a test table can hold it in a column. The macro
// has to stand outside any namespace and ahead of the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(QList<flycut::RectObject>)

class TestPreviewGeometry : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slot with the _data suffix first and then calls the slot of the same name
    // once for each row. The column names and types here must match the QFETCH lines there.
    void partialPath_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QStringList>("shown");
        const QPainterPath seven = polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
        QTest::newRow("0 shows nothing") << seven << 0 << QStringList{""};
        // The move counts as an entry too. Half of 7 is 3.5, which is cut to 3: the move and two
        // lines.
        QTest::newRow("50 of 7 entries shows 3") << seven << 50 << QStringList{"M 0.00,0.00 L 1.00,0.00 L 2.00,0.00"};
        // 14 percent of 7 is 0.98, which is cut to 0 and not rounded to 1.
        QTest::newRow("14 of 7 entries shows nothing") << seven << 14 << QStringList{""};
        QTest::newRow("100 shows all") << seven << 100
                                       << describe({seven});
        QPainterPath jumps = polyline({{0, 0}, {1, 0}});
        jumps.moveTo(5, 5);
        jumps.lineTo(6, 5);
        // The path has four elements, M L M L, and 75 percent keeps three. The jump to 5,5 stays
        // as the last element although no line follows it.
        QTest::newRow("75 keeps the jump") << jumps << 75 << QStringList{"M 0.00,0.00 L 1.00,0.00 M 5.00,5.00"};
        QPainterPath curve(QPointF(0, 0));
        // A cubic is stored as three elements, none of them a line. With these dropped, the line
        // to 4,0 starts from the last point kept, 0,0.
        curve.cubicTo(1, 1, 2, 1, 3, 0);
        curve.lineTo(4, 0);
        QTest::newRow("curves are left out") << curve << 100 << QStringList{"M 0.00,0.00 L 4.00,0.00"};
    }
    void partialPath()
    {
        QFETCH(QPainterPath, path);
        QFETCH(int, percent);
        QFETCH(QStringList, shown);
        QCOMPARE(describe({preview::partialPreviewPath(path, percent)}), shown);
    }

    void fillPathPairsCrossings()
    {
        // Crossings are taken two at a time. The first row has three, so 0 to 4 becomes a segment
        // and the 9 without a partner is dropped. The empty row adds nothing, and the last row
        // gives 0 to 2 and 5 to 7 with the gap left open.
        const HatchRows rows{{{0, 1}, {4, 1}, {9, 1}}, {}, {{0, 2}, {2, 2}, {5, 2}, {7, 2}}};
        QCOMPARE(describe({preview::fillPreviewPath(rows)}),
                 QStringList{"M 0.00,1.00 L 4.00,1.00 M 0.00,2.00 L 2.00,2.00 M 5.00,2.00 L 7.00,2.00"});
    }

    void travelCountsTheJumps()
    {
        QPainterPath path = polyline({{0, 0}, {10, 0}});
        path.moveTo(20, 0);
        path.lineTo(30, 0);
        // 10 drawn, 10 jumped and 10 drawn make 30, which at speed 2 takes 15 seconds.
        // blockMinutes turns this into minutes and adds a fifth: 15 / 60 * 1.2 = 0.3.
        QCOMPARE(preview::pathTravelTime(path, 2), 15.0);
        QCOMPARE(preview::blockMinutes(path, 2), 15.0 / 60 * 1.2);
    }

    // The estimate of an object adds its fill and its outline; a block without a speed adds
    // nothing (and no infinite time).
    void objectEstimateAddsItsBlocks_data()
    {
        QTest::addColumn<int>("plotMode");
        QTest::addColumn<double>("engravingSpeed");
        QTest::addColumn<double>("cuttingSpeed");
        QTest::addColumn<int>("skipped");
        // plotMode is a set of bits: 1 is the fill, 2 the outline, and 3 both.
        QTest::newRow("outline") << 2 << 500.0 << 30.0 << 0;
        QTest::newRow("fill") << 1 << 500.0 << 30.0 << 0;
        QTest::newRow("both") << 3 << 500.0 << 30.0 << 0;
        QTest::newRow("fill without speed") << 3 << 0.0 << 30.0 << 1;
        QTest::newRow("outline without speed") << 3 << 500.0 << 0.0 << 1;
    }
    void objectEstimateAddsItsBlocks()
    {
        QFETCH(int, plotMode);
        QFETCH(double, engravingSpeed);
        QFETCH(double, cuttingSpeed);
        QFETCH(int, skipped);
        const QList<QPolygonF> polygons{square(0, 0, 10)};
        const QRectF rect(0, 0, 10, 10);
        // 254 rows an inch are 25.4 / 254 = 0.1 mm apart, the pitch the row check below relies on.
        preview::ObjectSettings settings{plotMode, 254, engravingSpeed, cuttingSpeed};
        const preview::ObjectPreview result = preview::buildObjectPreview(polygons, polygons, settings, rect);

        // The outline alone: 40 mm at the cutting speed.
        const double outline = cuttingSpeed > 0 ? 40.0 / cuttingSpeed / 60 * 1.2 : 0;
        // The fill's time is taken from a second build with the fill alone, so the test checks
        // that the times add up. The mode may change only now, after the result has been built
        // with the row's own mode.
        settings.plotMode = 1;
        const double fill = engravingSpeed > 0
            ? preview::buildObjectPreview(polygons, polygons, settings, rect).minutes : 0;
        const double expected = ((plotMode & 1) ? fill : 0) + ((plotMode & 2) ? outline : 0);
        QVERIFY(qIsFinite(result.minutes));
        QVERIFY2(qAbs(result.minutes - expected) < 1e-12, qPrintable(QString::number(result.minutes)));
        QCOMPARE(result.skippedBlocks, skipped);
        // The paths depend on the mode alone. A block without a speed counts as skipped and adds
        // no time, yet its path is still there to be shown.
        QCOMPARE(!result.fillPath.isEmpty(), bool(plotMode & 1));
        QCOMPARE(result.outlinePath.elementCount(), (plotMode & 2) ? 5 : 0);
        if (plotMode & 1) {
            // One segment across the square on each of its rows, 0.1 mm apart.
            const int count = result.fillPath.elementCount();
            // 10 mm at 0.1 mm make about 100 rows with two elements each. The bound of 196 lets
            // two rows at the edges be missing.
            QVERIFY(count >= 196 && count % 2 == 0);
            for (int i = 0; i < count; i += 2) {
                const QPainterPath::Element from = result.fillPath.elementAt(i);
                const QPainterPath::Element to = result.fillPath.elementAt(i + 1);
                QVERIFY(from.isMoveTo() && to.isLineTo());
                QCOMPARE(QLineF(from.x, from.y, to.x, to.y), QLineF(0, from.y, 10, from.y));
            }
        }
    }

    // A fill-only object shows its polygons as found, an object with an outline the ordered ones.
    void objectPreviewChoosesItsPolygons()
    {
        // The two squares lie apart, 0 to 10 and 20 to 25, so one edge of the bounding box tells
        // which list was used.
        const QList<QPolygonF> found{square(0, 0, 10)};
        const QList<QPolygonF> ordered{square(20, 0, 5)};
        const QRectF rect(0, 0, 30, 10);
        const preview::ObjectPreview fill = preview::buildObjectPreview(found, ordered, {1, 254, 500, 30}, rect);
        QCOMPARE(fill.fillPath.boundingRect().right(), 10.0);
        const preview::ObjectPreview both = preview::buildObjectPreview(found, ordered, {3, 254, 500, 30}, rect);
        QCOMPARE(both.fillPath.boundingRect().left(), 20.0);
        QCOMPARE(both.outlinePath.boundingRect(), QRectF(20, 0, 5, 5));
        QVERIFY(preview::buildObjectPreview({}, {}, {2, 254, 500, 30}, rect).noPolygons);
        // With an outline the ordered list decides: if it is empty, the object counts as having no
        // polygons even though some were found.
        QVERIFY(preview::buildObjectPreview(found, {}, {3, 254, 500, 30}, rect).noPolygons);
    }

    void rectangleFlyCut_data()
    {
        QTest::addColumn<QList<flycut::RectObject>>("objects");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one rectangle")
            << QList<flycut::RectObject>{{QRectF(10, 20, 30, 40), true}}
            << QStringList{"M 10.00,20.00 L 10.00,60.00", "M 40.00,20.00 L 40.00,60.00",
                           "M 10.00,20.00 L 40.00,20.00", "M 10.00,60.00 L 40.00,60.00"};
        // The left edges differ by 0.5 and still count as one column. The lower rectangle is
        // listed first, so the expected order comes from sorting and not from the input. Left
        // edges go from y 20 to 50 and right edges from 50 back to 20, but each single edge is
        // still drawn downwards.
        QTest::newRow("column: left edges top down, right edges bottom up")
            << QList<flycut::RectObject>{{QRectF(10.7, 50, 10, 10), true}, {QRectF(10.2, 20, 10, 10), true}}
            << QStringList{"M 10.20,20.00 L 10.20,30.00", "M 10.70,50.00 L 10.70,60.00",
                           "M 20.70,50.00 L 20.70,60.00", "M 20.20,20.00 L 20.20,30.00",
                           "M 10.20,20.00 L 20.20,20.00", "M 10.20,30.00 L 20.20,30.00",
                           "M 10.70,50.00 L 20.70,50.00", "M 10.70,60.00 L 20.70,60.00"};
        // Tops at 5 and 5.5 count as one row. The top edges run from x 30 back to 0 and the bottom
        // edges from 0 to 30, while each edge itself is drawn left to right.
        QTest::newRow("row: top edges from the furthest right")
            << QList<flycut::RectObject>{{QRectF(0, 5, 10, 10), true}, {QRectF(30, 5.5, 10, 10), true}}
            << QStringList{"M 0.00,5.00 L 0.00,15.00", "M 10.00,5.00 L 10.00,15.00", "M 30.00,5.50 L 30.00,15.50",
                           "M 40.00,5.50 L 40.00,15.50", "M 30.00,5.50 L 40.00,5.50", "M 0.00,5.00 L 10.00,5.00",
                           "M 0.00,15.00 L 10.00,15.00", "M 30.00,15.50 L 40.00,15.50"};
        QTest::newRow("no outline, no lines") << QList<flycut::RectObject>{{QRectF(10, 20, 30, 40), false}}
                                              << QStringList{};
    }
    void rectangleFlyCut()
    {
        QFETCH(QList<flycut::RectObject>, objects);
        QFETCH(QStringList, lines);
        QCOMPARE(describe(flycut::rectangleLines(objects)), lines);
    }

    void hexagonFlyCut()
    {
        // A height of 10 * sqrt(3) gives corners 10 from the centre: 90 and 110 across, and 100
        // -/+ 8.66, so 91.34 and 108.66, for the flat sides.
        const flycut::HexagonObject hexagon{10 * std::sqrt(3.0), QTransform::fromTranslate(100, 100), 90};
        QCOMPARE(describe(flycut::hexagonLines({hexagon})),
                 (QStringList{"M 90.00,100.00 L 95.00,91.34", "M 95.00,108.66 L 90.00,100.00",
                              "M 110.00,100.00 L 105.00,108.66", "M 105.00,91.34 L 110.00,100.00",
                              "M 95.00,91.34 L 105.00,91.34", "M 105.00,108.66 L 95.00,108.66"}));
    }

    // The preview's worker that runs short says so instead of giving polygons; nothing
    // leaves the thread.
    void previewWorkerOverTheBudgetSaysSo()
    {
        QPainterPath path;
        for (int i = 0; i < 2000; ++i)
            path.addEllipse(QPointF((i % 50) * 4.0, (i / 50) * 4.0), 3, 2);
        // The limit is 1 MiB. The object must have a name, since a temporary would be gone before
        // the thread starts.
        const platform::MemoryBudgetForTests budget(1 << 20);
        PolygonsThread thread(path, 0, nullptr, false);
        // The spies must be connected before start(), or an early signal would be missed.
        // QSignalSpy connects directly, so its counts are complete once wait() returns, without an
        // event loop.
        QSignalSpy failed(&thread, &PolygonsThread::polygonsFailed);
        QSignalSpy ready(&thread, &PolygonsThread::polygonsReady);
        thread.start();
        QVERIFY(thread.wait(60000));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), platform::notEnoughMemoryReason());
        QCOMPARE(ready.size(), 0);
    }

    // The fill preview of a drawing of many contours at a fine pitch comes to many crossings of
    // its rows: where the flattening fits the budget and the rows do not, the preview's worker
    // says so and makes no preview; with the memory it needs, it makes it.
    void previewOfAFineFillOverTheBudgetSaysSo_data()
    {
        QTest::addColumn<int>("megabytesLeft");
        QTest::addColumn<bool>("made");
        // Both rows use the same drawing and settings, so the memory left is what decides between
        // failure and preview.
        QTest::newRow("16 MB left") << 16 << false;
        QTest::newRow("256 MB left") << 256 << true;
    }
    void previewOfAFineFillOverTheBudgetSaysSo()
    {
        QFETCH(int, megabytesLeft);
        QFETCH(bool, made);
        // 400 circles over 100 mm, 20 in each row, filled at 1,200 rows an inch: some 190,000
        // crossings, far more memory than the circles' outlines.
        QPainterPath path;
        // i / 20 is an integer division that gives the row, so the centres run from 2.5 to 97.5
        // both ways. With radius 2 and a pitch of 5 the circles stay 1 mm apart.
        for (int i = 0; i < 400; ++i)
            path.addEllipse(QPointF((i % 20) * 5.0 + 2.5, (i / 20) * 5.0 + 2.5), 2, 2);
        const platform::MemoryBudgetForTests budget(qint64(megabytesLeft) << 20);
        PolygonsThread thread(path, 0, nullptr, true);
        // The worker's fields are filled in before start(), because run() reads them on the other
        // thread.
        thread.makePreview = true;
        thread.previewSettings.plotMode = 1;
        thread.previewSettings.dpi = 1200;
        thread.previewSettings.engravingSpeed = 100;
        QSignalSpy failed(&thread, &PolygonsThread::polygonsFailed);
        QSignalSpy previews(&thread, &PolygonsThread::objectPreviewReady);
        thread.start();
        QVERIFY(thread.wait(60000));
        // Just one of the two signals is expected, once: a preview or a failure.
        QCOMPARE(previews.size(), made ? 1 : 0);
        QCOMPARE(failed.size(), made ? 0 : 1);
        // The guard is needed because first() may not be called on the empty list of a run that
        // succeeded.
        if (!made)
            QCOMPARE(failed.first().first().toString(), platform::notEnoughMemoryReason());
    }
};

VT_REGISTER_TEST(TestPreviewGeometry);
#include "tst_preview_geometry.moc"
