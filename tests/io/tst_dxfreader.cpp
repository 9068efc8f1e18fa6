// The DXF reader fed with records directly, no file involved.
#include "io/dxfreader.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtMath>

namespace {

// Extents (0, 0)-(1000, 1000) in millimetres: a drawing point (x, y) lands at (x, 1000 - y).
DxfHeaderRecord millimetreHeader(double size = 1000, int units = 4)
{
    // The same size serves for both axes, and its y value decides where scene y is zero: with the
    // default of 1000 a point at drawing y = 100 is expected at scene y = 900.
    DxfHeaderRecord h;
    h.coordinates.insert("$EXTMIN", QPointF(0, 0));
    h.coordinates.insert("$EXTMAX", QPointF(size, size));
    h.integers.insert("$INSUNITS", units);
    return h;
}

QList<QPainterPath> finished(MV_DXF_Reader &reader)
{
    // finish() must come before the blocks are taken: it is the step after which tests find scene
    // coordinates. Tests that skip it and call takeModelBlocks() directly compare coordinates as
    // they were added, with y still pointing up.
    reader.finish();
    QList<QPainterPath> paths;
    const QList<DxfBlock *> blocks = reader.takeModelBlocks();
    for (DxfBlock *b : blocks) {
        // The caller of takeModelBlocks() owns the blocks, so they are deleted here. The paths
        // outlive them because the list holds its own implicitly shared copies.
        paths += b->paths;
        delete b;
    }
    return paths;
}

bool near(const QPointF &a, const QPointF &b, double eps = 1e-6)
{
    // The tolerance holds for x and y separately and is strict. A NaN coordinate makes the
    // comparison false, so it fails a check instead of slipping through.
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps;
}

bool isClosed(const QPainterPath &p)
{
    // The count is tested first, which keeps elementAt(0) off an empty path and stops a lone move
    // from passing as closed. Only the positions are compared, so a path whose last line returns
    // to its start counts as closed too.
    return p.elementCount() > 1 && near(p.elementAt(0), p.currentPosition());
}

// The running chain of LINE entities as first written, copying the chain for
// every line put in front of it; the reader must build the same paths.
struct PlainLineChain {
    // The chain still being built. It is not in paths until append() moves it there, so a caller
    // has to end with append() before comparing.
    QPainterPath chain;
    QList<QPainterPath> paths;

    static bool matches(const QPointF &a, const QPointF &b)
    {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
    }
    void append()
    {
        // A path that is empty or holds only a move is dropped. Calling append() straight after a
        // chain was closed therefore adds nothing, and neither does a zero-length line that began
        // a chain.
        if (!chain.isEmpty())
            paths.append(chain);
        chain = QPainterPath();
    }
    void addLine(const QPointF &S, const QPointF &E)
    {
        // append() leaves a fresh path with no elements, so this branch runs for the first line
        // and again after a chain has closed.
        if (chain.elementCount() == 0) {
            chain.moveTo(S);
            chain.lineTo(E);
        } else {
            const QPointF F = chain.elementAt(0);
            const QPointF C = chain.currentPosition();
            // Rebuilds the whole chain behind a new first segment a to b, where b is the end that
            // touches the old start. This costs a copy of the chain for every such line, which is
            // acceptable only for short test chains.
            auto putInFront = [this](const QPointF &a, const QPointF &b) {
                QPainterPath p;
                p.moveTo(a);
                p.lineTo(b);
                QPointF last = b;
                for (int i = 0; i < chain.elementCount(); ++i) {
                    const QPointF pt = chain.elementAt(i);
                    // The old start usually equals b and is then written once. If the two matched
                    // only within the tolerance, say 4e-7 apart, both points stay in the path, and
                    // the reader has to keep both as well.
                    if (pt != last)
                        p.lineTo(pt);
                    last = pt;
                }
                chain = p;
            };
            // The order of these four tests is part of the expected result. A line that touches
            // both ends of the chain goes to its end, not in front: with the chain (0,0), (1,0),
            // (1,1), a line from (0,0) to (1,1) is appended backwards and closes it.
            if (matches(S, C)) {
                chain.lineTo(E);
            } else if (matches(E, C)) {
                chain.lineTo(S);
            } else if (matches(S, F)) {
                putInFront(E, S);
            } else if (matches(E, F)) {
                putInFront(S, E);
            } else {
                // Neither end touches, so the running chain is finished and this line starts the
                // next one. A later line cannot join the finished chain any more.
                append();
                chain.moveTo(S);
                chain.lineTo(E);
            }
        }
        // Checked after every line, so a loop is handed over as soon as it closes. closeSubpath()
        // also brings an end that is only within the tolerance exactly back to the start.
        if (chain.elementCount() > 0 && matches(chain.currentPosition(), chain.elementAt(0))) {
            chain.closeSubpath();
            append();
        }
    }
};

QString pathText(const QPainterPath &p)
{
    // Seventeen significant digits identify a double exactly, so equal texts mean equal element
    // types and coordinates, and a mismatch prints both paths in readable form.
    QString t;
    for (int i = 0; i < p.elementCount(); ++i)
        t += QStringLiteral("%1:%2,%3 ").arg(p.elementAt(i).type).arg(p.elementAt(i).x, 0, 'g', 17).arg(p.elementAt(i).y, 0, 'g', 17);
    return t;
}

} // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, the partner
// fills a table first and the test runs once per row, reading its columns with QFETCH by name. The
// tests that read a drawing build their own MV_DXF_Reader, so no state passes from one to another.
class TestDxfReader : public QObject {
    Q_OBJECT
private slots:
    void linesChainIntoClosedTriangle()
    {
        MV_DXF_Reader r("tri.dxf");
        r.addHeader(millimetreHeader());
        r.addLine({QPointF(0, 0), QPointF(10, 0)});
        r.addLine({QPointF(10, 0), QPointF(10, 10)});
        r.addLine({QPointF(10, 10), QPointF(0, 0)});
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        QVERIFY(isClosed(paths[0]));
        // Drawing y from 0 to 10 turns into scene y from 1000 to 990, so the rectangle's top is
        // 990.
        QCOMPARE(paths[0].boundingRect(), QRectF(0, 990, 10, 10));
    }

    void lineTouchingChainStartGoesInFront()
    {
        MV_DXF_Reader r("front.dxf");
        r.addLine({QPointF(0, 0), QPointF(10, 0)});
        r.addLine({QPointF(0, 0), QPointF(0, 5)}); // start touches the chain's start: reversed in front
        r.addLine({QPointF(20, 20), QPointF(30, 20)}); // flushes the chain
        // Taken without finish(), so the points below are in drawing coordinates: the chain reads
        // (0,5), (0,0), (10,0), with the second line turned round. The third line is still the
        // running chain and is not among the paths.
        const QList<DxfBlock *> blocks = r.takeModelBlocks();
        QCOMPARE(blocks.size(), 1);
        const QPainterPath chain = blocks[0]->paths.value(0);
        QCOMPARE(chain.elementCount(), 3);
        QCOMPARE(QPointF(chain.elementAt(0)), QPointF(0, 5));
        QCOMPARE(QPointF(chain.elementAt(2)), QPointF(10, 0));
        qDeleteAll(blocks);
    }

    void arcRunsCounterClockwiseThroughZero()
    {
        MV_DXF_Reader r("arc.dxf");
        // The end angle is smaller than the start angle, so the arc has to pass through zero: half
        // a turn from (0,-10) by way of (10,0) to (0,10). Running the other way would keep it at x
        // of zero or less.
        r.addArc({QPointF(0, 0), 10, 3 * M_PI / 2, M_PI / 2});
        r.addLine({QPointF(50, 50), QPointF(60, 50)});
        const QList<DxfBlock *> blocks = r.takeModelBlocks();
        const QPainterPath arc = blocks[0]->paths.value(0);
        QCOMPARE(arc.elementCount(), 100);
        QVERIFY(near(arc.elementAt(0), QPointF(0, -10)));
        QVERIFY(near(arc.currentPosition(), QPointF(0, 10)));
        // With 100 evenly spaced points over half a turn, none falls exactly on angle 0. The
        // nearest lie half a step away, about 0.016 radians, where x is roughly 9.9987, hence 9.99
        // and not 10.
        QVERIFY(arc.boundingRect().right() > 9.99); // passes angle 0
        qDeleteAll(blocks);
    }

    // Of many separate arcs or lines, each path holds the memory of about its own points:
    // an arc that did not meet the one before left that one's path with room for twice its
    // points, and a line's path had room for sixteen.
    void separatePiecesKeepOnlyTheirOwnRoom_data()
    {
        QTest::addColumn<bool>("arcs");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("room");
        // The points column counts one separate piece, and room is the largest capacity its path
        // may keep.
        QTest::newRow("arcs") << true << 100 << 100;
        QTest::newRow("lines") << false << 2 << 4;
    }
    void separatePiecesKeepOnlyTheirOwnRoom()
    {
        QFETCH(bool, arcs);
        QFETCH(int, points);
        QFETCH(int, room);
        MV_DXF_Reader r("apart.dxf");
        if (arcs) {
            r.addArc({QPointF(0, 0), 10, 0, M_PI});
            r.addArc({QPointF(100, 0), 10, 0, M_PI}); // apart from the first
            // This arc runs from (70, 0) to (90, 0), so it is its end that touches the chain and
            // it has to be joined backwards. The third line of the other branch repeats the same
            // situation.
            r.addArc({QPointF(80, 0), 10, M_PI, 0}); // goes on from the second's end at (90, 0)
        } else {
            r.addLine({QPointF(0, 0), QPointF(10, 0)});
            r.addLine({QPointF(110, 0), QPointF(90, 0)});
            r.addLine({QPointF(70, 0), QPointF(90, 0)});
        }
        r.addLine({QPointF(500, 500), QPointF(510, 500)}); // hands on the chain of the last two
        const QList<DxfBlock *> blocks = r.takeModelBlocks();
        QCOMPARE(blocks.size(), 1);
        const QList<QPainterPath> &paths = blocks[0]->paths;
        // The first piece was handed over when the second did not meet it, the joined pair when
        // the far line came. That far line is still running and is not counted.
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths[0].elementCount(), points);
        QVERIFY2(paths[0].capacity() <= room, qPrintable(QString::number(paths[0].capacity())));
        // Two joined pieces share one point, which gives 199 elements for the arcs and 3 for the
        // lines. The shared point (90, 0) is then the last point of the first piece, at index
        // points - 1.
        QCOMPARE(paths[1].elementCount(), 2 * points - 1);
        QVERIFY(near(paths[1].elementAt(points - 1), QPointF(90, 0)));
        qDeleteAll(blocks);
    }

    // Arcs and splines whose paths workers made beforehand give the very blocks the
    // reader makes alone: arcs starting a chain, going on from its end forwards and
    // backwards, apart from it; splines with a span of no length and without knots.
    void pathsMadeBeforehandGiveTheSameBlocks()
    {
        // Nine knots fit five control points of a cubic, 5 + 3 + 1, and the inner knot at 0.5
        // splits the curve into two spans.
        DxfSplineRecord spline;
        spline.controlPoints = {QPointF(0, 0), QPointF(10, 20), QPointF(30, 20), QPointF(40, 0), QPointF(60, 5)};
        spline.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        DxfSplineRecord still = spline;
        // The control points coincide, so the whole curve collapses to one point and leaves no
        // path to draw.
        still.controlPoints = {QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
        still.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        DxfSplineRecord weighted = spline;
        weighted.weights = {1, 2, 1, 0.5, 1};
        DxfSplineRecord knotless = spline;
        knotless.knots.clear();
        const QVector<DxfArcRecord> arcs = {
            {QPointF(0, 0), 10, 0, M_PI},              // starts a chain
            {QPointF(-20, 0), 10, 0, M_PI},            // goes on from (-10, 0), forwards
            {QPointF(-40, 0), 10, M_PI, 2 * M_PI},     // goes on from its end at (-30, 0), backwards
            {QPointF(300, 300), 5, 1.5 * M_PI, 0.5},   // apart: starts another, through angle 0
            {QPointF(0, 0), qInf(), 0, 1},             // adds nothing
        };
        auto read = [&](bool beforehand) {
            MV_DXF_Reader r("made.dxf");
            for (const DxfArcRecord &arc : arcs) {
                // The path is made in both runs, and only handing over its address differs. A
                // fresh one is made per record, so nothing the reader does to it can reach the
                // next record.
                QPainterPath made = MV_DXF_Reader::arcPath(arc);
                beforehand ? r.addArc(arc, &made) : r.addArc(arc);
            }
            r.addLine({QPointF(500, 0), QPointF(510, 0)}); // hands on the chain of the last arc
            for (const DxfSplineRecord &s : {spline, still, weighted, knotless}) {
                QPainterPath made = MV_DXF_Reader::splinePath(s);
                beforehand ? r.addSpline(s, &made) : r.addSpline(s);
            }
            r.addLine({QPointF(600, 0), QPointF(610, 0)}); // hands on the first line
            QList<QPainterPath> paths;
            for (DxfBlock *b : r.takeModelBlocks()) {
                paths += b->paths;
                delete b;
            }
            // The blocks were taken without finish(), so the comparison is made on the points as
            // the reader built them, before any mapping to the scene.
            return paths;
        };
        const QList<QPainterPath> alone = read(false), made = read(true);
        QCOMPARE(made.size(), alone.size());
        // two chains of arcs, two splines (one of no length is a lone point: nothing), the line
        QCOMPARE(alone.size(), 5);
        for (int i = 0; i < alone.size(); ++i) {
            QCOMPARE(made[i].elementCount(), alone[i].elementCount());
            for (int e = 0; e < alone[i].elementCount(); ++e) {
                const QPainterPath::Element a = alone[i].elementAt(e), b = made[i].elementAt(e);
                // Compared with == and no tolerance, because a path made beforehand has to be the
                // same to the last bit as the one the reader makes itself.
                QVERIFY2(a.type == b.type && a.x == b.x && a.y == b.y, qPrintable(QStringLiteral("path %1, element %2").arg(i).arg(e)));
            }
        }
        QCOMPARE(alone[0].elementCount(), 3 * 100 - 2); // one arc, two more going on from it
    }

    void extentsMapToMillimetresYDown_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("scale");
        QTest::newRow("mm") << 4 << 1.0;
        QTest::newRow("inch") << 1 << 25.4;
        QTest::newRow("cm") << 5 << 10.0;
        // A drawing that declares no unit is expected to be read as millimetres.
        QTest::newRow("unitless") << 0 << 1.0;
    }
    void extentsMapToMillimetresYDown()
    {
        QFETCH(int, units);
        QFETCH(double, scale);
        MV_DXF_Reader r("ext.dxf");
        DxfHeaderRecord h;
        h.coordinates.insert("$EXTMIN", QPointF(0, 0));
        h.coordinates.insert("$EXTMAX", QPointF(100, 50));
        h.integers.insert("$INSUNITS", units);
        r.addHeader(h);
        // The line runs from the top left corner of the extents to the bottom right. Its start
        // must come to the scene's origin for every unit, and its end shows the scale: in inches
        // (100, 0) lands at (2540, 1270).
        r.addLine({QPointF(0, 50), QPointF(100, 0)});
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        QVERIFY(near(paths[0].elementAt(0), QPointF(0, 0)));
        QVERIFY(near(paths[0].currentPosition(), QPointF(100 * scale, 50 * scale), 1e-9));
    }

    void missingExtentsUseDrawingBounds()
    {
        MV_DXF_Reader r("noext.dxf");
        // With no header the bounds of the line itself, x from 10 to 30 and y from 20 to 60, take
        // the place of the extents. A point then maps to (x - 10, 60 - y).
        r.addLine({QPointF(10, 20), QPointF(30, 60)});
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        // upright: the drawing's top (y = 60) comes to the scene's top
        QVERIFY(near(paths[0].elementAt(0), QPointF(0, 40)));
        QVERIFY(near(paths[0].currentPosition(), QPointF(20, 0)));
    }

    void bulgeSquareJoinsIntoOneClosedPath()
    {
        MV_DXF_Reader r("bulge.dxf");
        r.addHeader(millimetreHeader());
        DxfPolylineRecord p;
        // Flag 1 closes the polyline, so the bulge of the fourth vertex applies to the side back
        // to the first. A bulge is the tangent of a quarter of the arc's angle, so 1.0 means half
        // a turn, with radius 5 on a side of 10.
        p.flags = 1;
        for (const QPointF &pt : {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)})
            p.vertices.append({pt, 1.0});
        r.addLWPolyline(p);
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        QVERIFY(isClosed(paths[0]));
        // four half circles bulge 5 units out of every side
        const QRectF b = paths[0].boundingRect();
        // Ten units of side and a bulge of 5 at both ends give 20. The tolerance leaves room for
        // arcs built from sampled points, which need not hit the outermost point.
        QVERIFY(std::abs(b.width() - 20) < 0.01);
        QVERIFY(std::abs(b.height() - 20) < 0.01);
    }

    void degenerateInputGivesNoNaN_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("zero-chord bulge") << 0;
        QTest::newRow("spline with short knot list") << 1;
        QTest::newRow("spline with degree above its points") << 2;
        QTest::newRow("zero-length ellipse axis") << 3;
    }
    void degenerateInputGivesNoNaN()
    {
        QFETCH(int, kind);
        MV_DXF_Reader r("bad.dxf");
        r.addHeader(millimetreHeader());
        if (kind == 0) {
            DxfPolylineRecord p;
            // The first two vertices coincide but carry a bulge, so the arc between them has a
            // chord of zero, from which no radius or centre can be worked out.
            p.vertices = {{QPointF(1, 1), 0.5}, {QPointF(1, 1), 0.5}, {QPointF(5, 1), 0.0}};
            r.addLWPolyline(p);
        } else if (kind == 1 || kind == 2) {
            DxfSplineRecord s;
            // Five control points at degree 3 need nine knots and get six. Degree 7 would need at
            // least eight control points.
            s.degree = kind == 1 ? 3 : 7;
            s.controlPoints = {QPointF(0, 0), QPointF(1, 2), QPointF(3, 2), QPointF(4, 0), QPointF(5, 5)};
            s.knots = {0, 0, 0, 0, 0.5, 1};
            r.addSpline(s);
        } else {
            r.addEllipse({QPointF(1, 1), QPointF(0, 0), 0.5, 0, 1});
        }
        // Only the finiteness of what comes out is fixed here. A reader that drops the record
        // entirely passes as well, since the loop then has nothing to check.
        for (const QPainterPath &p : finished(r))
            QVERIFY(dxftest::allFinite(p));
    }

    void lineChainsMatchPlainChaining()
    {
        // The fixed seed gives the same lines on every run, so a failing trial can be repeated.
        QRandomGenerator random(4711);
        for (int trial = 0; trial < 300; ++trial) {
            MV_DXF_Reader r("chain.dxf");
            // The pointer is the reader's own model block, kept so that its paths can be read
            // while the reader still holds it. It is not taken over here and must not be deleted.
            DxfBlock *model = r.ensureCurrentBlock();
            PlainLineChain plain;
            auto point = [&random] {
                // a 3 x 3 lattice, sometimes nudged within the matching tolerance
                const double nudge = random.bounded(4) == 0 ? 4e-7 : 0.0;
                // Nine lattice points make lines meet often, at either end of the chain and at
                // both. Nudged points differ from their neighbours by 4e-7, below the 1e-6
                // tolerance, so they must match although they are not equal.
                return QPointF(random.bounded(3) + nudge, random.bounded(3));
            };
            const int lines = 1 + random.bounded(60);
            for (int i = 0; i < lines; ++i) {
                // About one line in ten is given zero length on purpose, to compare how both sides
                // treat a line that adds no new point.
                const QPointF s = point(), e = random.bounded(10) == 0 ? s : point();
                r.addLine({s, e});
                plain.addLine(s, e);
            }
            r.addBlock({"end", QPointF()}); // ends the running chain in the model block
            plain.append();
            QCOMPARE(model->paths.size(), plain.paths.size());
            for (int i = 0; i < plain.paths.size(); ++i)
                QCOMPARE(pathText(model->paths.at(i)), pathText(plain.paths.at(i)));
        }
    }

    // Damaged or hostile records must end soon and in bounded memory.
    void hostileRecordsStayBounded_data()
    {
        QTest::addColumn<int>("kind");
        // An upper limit on the elements of the finished drawing. Zero demands that nothing is
        // drawn at all.
        QTest::addColumn<qint64>("maxElements");
        QTest::newRow("empty blocks, ten references each, sixteen deep") << 0 << qint64(0);
        QTest::newRow("a large block referenced many times") << 1 << qint64(10000000);
        // A full ellipse made of one cubic curve per quarter turn takes 1 + 4 × 3 = 13 elements,
        // so 20 allows one turn but not two.
        QTest::newRow("ellipse parameters far beyond a turn") << 2 << qint64(20);
        QTest::newRow("spline of a huge degree") << 3 << qint64(0);
    }
    void hostileRecordsStayBounded()
    {
        QFETCH(int, kind);
        QFETCH(qint64, maxElements);
        MV_DXF_Reader r("hostile.dxf");
        r.addHeader(millimetreHeader());
        if (kind == 0) {
            for (int level = 0; level < 17; ++level) {
                r.addBlock({QString::number(level), QPointF(0, 0)});
                // Blocks 0 to 15 each hold ten references to the next and block 16 is empty.
                // Following every reference would take 10^16 steps for no path at all, so a limit
                // on drawn elements alone would not end it.
                for (int i = 0; level < 16 && i < 10; ++i)
                    r.addInsert({QString::number(level + 1), QPointF(i, 0), 1, 1, 0});
                r.endBlock();
            }
            r.addInsert({"0", QPointF(0, 0), 1, 1, 0});
        } else if (kind == 1) {
            DxfPolylineRecord p;
            // The vertices fill 100 rows of 1000 points, so neighbours never coincide. A thousand
            // copies of 100,000 points would be 10^8 elements, ten times the limit, so the reader
            // has to stop expanding before the end.
            for (int i = 0; i < 100000; ++i)
                p.vertices.append({QPointF(i % 1000, i / 1000), 0.0});
            r.addBlock({"Big", QPointF(0, 0)});
            r.addLWPolyline(p);
            r.endBlock();
            for (int i = 0; i < 1000; ++i)
                r.addInsert({"Big", QPointF(0, 0), 1, 1, 0});
        } else if (kind == 2) {
            r.addEllipse({QPointF(10, 10), QPointF(5, 0), 0.5, -1.0, 1e9}); // hundreds of millions of quarter turns
        } else {
            DxfSplineRecord s;
            s.degree = 20000;
            for (int i = 0; i <= s.degree; ++i)
                s.controlPoints.append(QPointF(i, i % 2));
            // The knot count is right for the degree: 20001 control points and 40002 knots,
            // clamped at both ends. The record is well formed, and the size of the degree is the
            // only reason to draw nothing.
            for (int i = 0; i < 2 * (s.degree + 1); ++i)
                s.knots.append(i < s.degree + 1 ? 0.0 : 1.0);
            r.addSpline(s);
        }
        qint64 elements = 0;
        for (const QPainterPath &p : finished(r)) {
            elements += p.elementCount();
            QVERIFY(dxftest::allFinite(p));
        }
        QVERIFY2(elements <= maxElements, qPrintable(QString::number(elements)));
        // Without this lower bound a reader that simply dropped the ellipse would pass.
        if (kind == 2)
            QVERIFY(elements > 0); // still drawn, once around
    }

    void clampedCubicSplineHitsItsEnds()
    {
        MV_DXF_Reader r("spline.dxf");
        r.addHeader(millimetreHeader());
        DxfSplineRecord s;
        s.controlPoints = {QPointF(0, 0), QPointF(1, 2), QPointF(3, 2), QPointF(4, 0)};
        s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        r.addSpline(s);
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths[0].elementCount(), 101); // the span's 101 points, the first being the move
        QVERIFY(near(paths[0].elementAt(0), QPointF(0, 1000)));
        QVERIFY(near(paths[0].currentPosition(), QPointF(4, 1000)));
        // the curve's peak is 1.5 (Bezier of 0, 2, 2, 0 at t = 0.5)
        QVERIFY(std::abs(paths[0].boundingRect().top() - 998.5) < 1e-6);
    }

    void insertMapsBaseOntoInsertionPoint()
    {
        MV_DXF_Reader r("ins.dxf");
        r.addHeader(millimetreHeader());
        r.addInsert({"B", QPointF(0, 0), 1, 1, 0}); // before its definition: ignored
        r.addBlock({"B", QPointF(5, 5)});
        r.addCircle({QPointF(5, 5), 1});
        r.addInsert({"Inner", QPointF(5, 5), 1, 1, 0}); // nested, defined later
        r.endBlock();
        r.addBlock({"Inner", QPointF(0, 0)});
        r.addCircle({QPointF(0, 0), 2});
        r.endBlock();
        // A point p of B goes to (100, 100) plus p - (5, 5), doubled and turned by a quarter. Both
        // circles are centred on the base point, Inner's because its reference stands there, so
        // the offset vanishes and only the radii grow: 1 gives a width of 4, 2 gives 8.
        r.addInsert({"B", QPointF(100, 100), 2, 2, M_PI / 2});
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 2);
        // both circles centred on the insertion point, scaled by 2
        QVERIFY(near(paths[0].boundingRect().center(), QPointF(100, 900), 1e-6));
        QVERIFY(std::abs(paths[0].boundingRect().width() - 4) < 1e-6);
        QVERIFY(near(paths[1].boundingRect().center(), QPointF(100, 900), 1e-6));
        QVERIFY(std::abs(paths[1].boundingRect().width() - 8) < 1e-6);
    }

    void selfContainingBlocksEndWithoutRepeating()
    {
        MV_DXF_Reader r("cycle.dxf");
        r.addHeader(millimetreHeader());
        r.addBlock({"A", QPointF(0, 0)});
        r.addCircle({QPointF(0, 0), 1});
        r.addInsert({"B", QPointF(10, 0), 1, 1, 0});
        // A refers to itself directly here and also through B, so both the short and the longer
        // cycle are covered by one drawing.
        r.addInsert({"A", QPointF(20, 0), 1, 1, 0});
        r.endBlock();
        r.addBlock({"B", QPointF(0, 0)});
        r.addCircle({QPointF(0, 0), 2});
        r.addInsert({"A", QPointF(0, 10), 1, 1, 0});
        r.endBlock();
        r.addInsert({"A", QPointF(100, 100), 1, 1, 0});
        // A's circle and B's circle once each; the references back to A are left out
        QCOMPARE(finished(r).size(), 2);
    }

    void solidFirstInModelSpaceIsKept()
    {
        MV_DXF_Reader r("solid.dxf");
        r.addHeader(millimetreHeader());
        DxfSolidRecord s;
        s.corners[0] = QPointF(0, 0);
        s.corners[1] = QPointF(10, 0);
        s.corners[2] = QPointF(0, 5);
        s.corners[3] = QPointF(10, 5);
        // Nothing before the solid has made the reader open a model block, so adding it has to do
        // that itself or the shape would be lost.
        r.addSolid(s);
        const QList<QPainterPath> paths = finished(r);
        QCOMPARE(paths.size(), 1);
        // corners in the order first, second, fourth, third
        const QPainterPath &p = paths[0];
        // Solids store their third and fourth corners crosswise. Drawn in stored order (0,0),
        // (10,0), (0,5), (10,5) the outline would cross itself like a bow tie, so the last two are
        // swapped.
        QVERIFY(near(p.elementAt(0), QPointF(0, 1000)));
        QVERIFY(near(p.elementAt(1), QPointF(10, 1000)));
        QVERIFY(near(p.elementAt(2), QPointF(10, 995)));
        QVERIFY(near(p.elementAt(3), QPointF(0, 995)));
        QVERIFY(isClosed(p));
    }

    void refineJoinsPiecesWithinLimit_data()
    {
        QTest::addColumn<double>("gapX");
        QTest::addColumn<double>("gapY");
        QTest::addColumn<int>("pathCount");
        // The row names add the x and y offsets. The straight-line distances are smaller, about
        // 0.0064 and 0.0085, which matters when the way the gap is measured changes.
        QTest::newRow("0.009 apart") << 0.005 << 0.004 << 1;
        QTest::newRow("0.012 apart") << 0.006 << 0.006 << 2;
    }
    void refineJoinsPiecesWithinLimit()
    {
        QFETCH(double, gapX);
        QFETCH(double, gapY);
        QFETCH(int, pathCount);
        DxfBlock b;
        QPainterPath a, c;
        a.moveTo(0.5, 0.5);
        a.lineTo(1.5, 0.5);
        // Only this joint can connect the two pieces, since their outer ends lie about two units
        // apart.
        c.moveTo(1.5 + gapX, 0.5 + gapY);
        c.lineTo(2.5, 0.5);
        b.paths = {a, c};
        b.refineBlock();
        QCOMPARE(b.paths.size(), pathCount);
    }

    void refineClosesSquareFromMixedPieces()
    {
        DxfBlock b;
        auto piece = [](QPointF p, QPointF q) {
            QPainterPath x;
            x.moveTo(p);
            x.lineTo(q);
            return x;
        };
        // Going round from the first piece, the fourth has to be turned to run from (10,10) to
        // (10,0). The second and third then follow as they are, so joining needs both directions
        // and an order other than the list's.
        b.paths = {piece({0, 10}, {10, 10}), piece({10, 0}, {0, 0}), piece({0, 0}, {0, 10}), piece({10, 0}, {10, 10})};
        b.refineBlock();
        QCOMPARE(b.paths.size(), 1);
        QVERIFY(isClosed(b.paths[0]));
        QCOMPARE(b.paths[0].boundingRect(), QRectF(0, 0, 10, 10));
    }

    // The chaining grid of a drawing with scattered pieces holds hundreds of thousands
    // of cells; they must spread over the hash, or every lookup walks a long bucket.
    // (Qt's hash of a key packing x << 32 | y gave 800,000 cells about 2,000 values.)
    void gridCellsSpreadOverTheHash()
    {
        QSet<uint> values;
        for (int x = -500; x < 500; ++x) {
            // This gives 800,000 distinct cells, including negative x. Spread evenly over 32 bits
            // they would collide about 75 times, so the limit of 1000 lost values leaves ample
            // room for chance but none for a systematic overlap.
            for (int y = 0; y < 800; ++y)
                values.insert(qHash(DxfCell{x * 37, y * 53}));
        }
        QVERIFY2(values.size() > 799000, qPrintable(QString::number(values.size())));
    }

    void reversedSubpathKeepsCurves()
    {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(1, 0);
        p.cubicTo(2, 0, 3, 1, 3, 2);
        // A curve's end point becomes its start when reversed, so its two control points have to
        // change places: the result moves to (3,2), curves by (3,1) and (2,0) to (1,0), then runs
        // straight to (0,0).
        const QPainterPath r = DxfBlock::reversedSubpath(p);
        QCOMPARE(r.elementCount(), p.elementCount());
        QCOMPARE(QPointF(r.elementAt(0)), QPointF(3, 2));
        QCOMPARE(QPointF(r.elementAt(1)), QPointF(3, 1));
        QCOMPARE(QPointF(r.elementAt(2)), QPointF(2, 0));
        QCOMPARE(QPointF(r.currentPosition()), QPointF(0, 0));
    }

    void textStandsUprightWithCapitalHeight()
    {
        MV_DXF_Reader r("text.dxf");
        r.addHeader(millimetreHeader());
        r.addText({QPointF(100, 100), 10, "AB", "Standard"});
        QRectF b;
        for (const QPainterPath &p : finished(r))
            b |= p.boundingRect(); // the glyph contours, one path each
        // capitals stand on the baseline (scene y 900) and are about 10 tall
        QVERIFY2(std::abs(b.bottom() - 900) < 0.5, qPrintable(QString::number(b.bottom())));
        QVERIFY2(std::abs(b.height() - 10) < 0.5, qPrintable(QString::number(b.height())));
        QVERIFY(b.left() >= 100 && b.left() < 102);
    }

    void mtextTopSitsAtInsertionPoint_data()
    {
        QTest::addColumn<int>("attachment");
        QTest::addColumn<bool>("rightAligned");
        QTest::newRow("1") << 1 << false;
        QTest::newRow("3") << 3 << true;
        // Attachment 7 is expected to sit like 1: top edge at the insertion point and left edge
        // beside it.
        QTest::newRow("7") << 7 << false;
    }
    void mtextTopSitsAtInsertionPoint()
    {
        QFETCH(int, attachment);
        QFETCH(bool, rightAligned);
        MV_DXF_Reader r("mtext.dxf");
        r.addHeader(millimetreHeader());
        r.addMText({QPointF(200, 200), 5, "{\\fArial|b0|i0|c0|p34;Hello}\\PWorld", attachment, 1.0});
        r.addLine({QPointF(0, 0), QPointF(1, 0)});
        const QList<QPainterPath> paths = finished(r);
        // The whole MTEXT is one path whatever its number of glyphs and lines, unlike addText(),
        // which leaves one path per contour. The other path is the line.
        QCOMPARE(paths.size(), 2);
        const QRectF b = paths[0].boundingRect();
        QVERIFY2(std::abs(b.top() - 800) < 1e-6, qPrintable(QString::number(b.top())));
        QVERIFY(b.height() > 10); // two lines
        if (rightAligned)
            QVERIFY(b.right() <= 200.5 && b.right() > 195);
        else
            QVERIFY(b.left() >= 200 && b.left() < 202);
    }

    // A text of hundreds of lines is outlined by several workers: every line comes in its
    // place and in its order, once, as the same line alone would.
    void longMTextKeepsItsLinesInOrder()
    {
        QStringList lines;
        // The lines are identical on purpose: each must repeat the first one's outline, and its
        // height in the drawing tells which line it is.
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("Part 7 cut");
        MV_DXF_Reader r("mtext.dxf");
        r.addMText({QPointF(10, 500), 2.5, lines.join(QStringLiteral("\\P")), 1, 1.0});
        r.addLine({QPointF(0, 0), QPointF(1, 0)}); // hands on nothing: the text is its own path
        const QList<DxfBlock *> blocks = r.takeModelBlocks();
        QCOMPARE(blocks.size(), 1);
        const QPainterPath text = blocks[0]->paths.first();
        qDeleteAll(blocks);
        QCOMPARE(text.elementCount() % lines.size(), 0);
        const int perLine = text.elementCount() / lines.size();
        QVERIFY(perLine > 10);
        // each line is the first moved down by its number of line advances
        const double advance = text.elementAt(0).y - text.elementAt(perLine).y;
        QVERIFY(advance > 2.5);
        for (int line = 1; line < lines.size(); ++line) {
            for (int e = 0; e < perLine; ++e) {
                const QPainterPath::Element a = text.elementAt(e), b = text.elementAt(line * perLine + e);
                QVERIFY2(a.type == b.type && std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - line * advance - b.y) < 1e-6,
                         qPrintable(QStringLiteral("line %1, element %2").arg(line).arg(e)));
            }
        }
    }

    void cleanMText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        QTest::newRow("font group") << "{\\fArial|b0|i0|c0|p34;Hello}\\PWorld" << "Hello\nWorld";
        QTest::newRow("indent") << "\\pi-2.5;First\\PSecond" << "First\nSecond";
        QTest::newRow("fraction") << "\\S1^2;" << "1/2";
        QTest::newRow("symbols") << "%%c25 %%p0.1" << QString::fromUtf8("\u230025 \u00B10.1");
        QTest::newRow("degree") << "90%%d" << QString::fromUtf8("90\u00B0");
        QTest::newRow("height and colour") << "\\H2.5x;\\C1;Red" << "Red";
        // Runs of blanks and tabs shrink to one space, and those at either end go.
        QTest::newRow("spaces") << "  a \t  b  " << "a b";
    }
    void cleanMText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(MV_DXF_Reader::cleanMText(raw), clean);
    }

    // Formatting codes are read, never drawn: each MTEXT below is outlined exactly as the
    // text it says (written without codes, its lines joined by \P), moved by the first-line
    // indent it gives. ("\fArial|b0|i0;Hello" was drawn as 29 contours where "Hello" has 7.)
    void mtextCodesAreNotDrawn_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("indent");
        auto row = [](const char *name, const char *raw, const char *text, double indent = 0.0) {
            QTest::newRow(name) << QString::fromUtf8(raw) << QString::fromUtf8(text) << indent;
        };
        row("font", R"(\fArial|b0|i0;Hello)", "Hello");
        row("font in a group", R"({\fArial|b0;}Hello)", "Hello");
        row("font file", R"(\FRomans.shx;Hello)", "Hello");
        row("font and its text in a group", R"({\fArial|b1|i0|c0|p34;Hel}lo)", "Hello");
        row("height", R"(\H2.5;Hello)", "Hello");
        row("height factor", R"(\H0.7x;Hello)", "Hello");
        row("width", R"(\W0.8;Hello)", "Hello");
        row("colour index", R"(\C1;Hello)", "Hello");
        row("colour", R"(\c16711680;Hello)", "Hello");
        row("tracking", R"(\T1.2;Hello)", "Hello");
        row("oblique angle", R"(\Q15;Hello)", "Hello");
        row("alignment", R"(\A1;Hello)", "Hello");
        row("underline", R"(\LHel\llo)", "Hello");
        row("overline", R"(\OHel\olo)", "Hello");
        row("strike-through", R"(\KHel\klo)", "Hello");
        row("stacked with a caret", R"(\S1^2;)", "1/2");
        row("stacked with a slash", R"(\S1/2;)", "1/2");
        row("stacked with a hash", R"(\S1#2;)", "1/2");
        row("stacked, a separator written as text", R"(\S1\/2^3;)", "1/2/3");
        row("groups", R"({Hel}{lo})", "Hello");
        row("nested groups", R"({\C1;{\H2x;Hel}lo})", "Hello");
        row("paragraph", R"(Hel\Plo)", "Hel\nlo");
        row("column", R"(Hel\Nlo)", "Hel\nlo");
        row("non-breaking spaces", R"(scale\~\~1\~:\~1)", "scale\u00A0\u00A01\u00A0:\u00A01");
        row("backslash", R"(C:\\Parts)", R"(C:\Parts)");
        row("braces", R"(\{a\})", "{a}");
        row("character by its code", R"(90\U+00B0)", "90\u00B0");
        row("symbols", "%%c25 %%p0.1 90%%d", "\u230025 \u00B10.1 90\u00B0");
        row("tab", "a^Ib", "a b");
        // The indent is a length in drawing units, not a multiple of the text height: at height 5
        // the outline moves left by 2.5.
        row("first-line indent", R"(\pi-2.5;Hello)", "Hello", -2.5);
        row("indents and tabs", R"(\pxi-2.5,l2.5,t4;Hello)", "Hello", -2.5);
        row("paragraph alignment", R"(\pxqc;Hello)", "Hello");
        row("a backslash that starts no code", R"(a\zb)", R"(a\zb)");
        // No number and semicolon follow \H, so it is no code and must stay in the text with its
        // backslash, not swallow the letters behind it.
        row("a code without its semicolon", R"(\HHello)", R"(\HHello)");
    }
    void mtextCodesAreNotDrawn()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QFETCH(double, indent);
        QCOMPARE(MV_DXF_Reader::cleanMText(raw), text);
        auto outline = [](const QString &mtext) {
            MV_DXF_Reader r("mtext.dxf");
            r.addHeader(millimetreHeader());
            r.addMText({QPointF(100, 500), 5, mtext, 1, 1.0});
            const QList<QPainterPath> paths = finished(r);
            return paths.isEmpty() ? QPainterPath() : paths.first();
        };
        QString plain = text;
        // The expected text goes through the same reader, so its special characters need escaping.
        // Backslashes have to be doubled first, otherwise those added for the braces and for \P
        // would be doubled too.
        plain.replace('\\', "\\\\").replace('{', "\\{").replace('}', "\\}").replace('\n', "\\P");
        const QPainterPath coded = outline(raw);
        const QPainterPath expected = outline(plain).translated(indent, 0);
        // Two empty outlines would agree with each other, so this makes sure there is something to
        // compare.
        QVERIFY(expected.elementCount() > 0);
        QCOMPARE(coded.elementCount(), expected.elementCount());
        for (int i = 0; i < coded.elementCount(); ++i) {
            const QPainterPath::Element a = coded.elementAt(i), b = expected.elementAt(i);
            QVERIFY2(a.type == b.type && near(a, b, 1e-9), qPrintable(QString::number(i)));
        }
    }

    // References are expanded after the whole drawing is read; their copies still
    // stand where the references stood among the other paths of the block.
    void insertCopiesKeepTheirPlace()
    {
        MV_DXF_Reader r("order.dxf");
        r.addHeader(millimetreHeader());
        r.addBlock({"B", QPointF(0, 0)});
        r.addCircle({QPointF(0, 0), 1});
        r.endBlock();
        r.addLine({QPointF(100, 0), QPointF(110, 0)}); // a chain, handed over at the next line
        r.addInsert({"B", QPointF(200, 0)});
        r.addLine({QPointF(300, 0), QPointF(310, 0)});
        r.addInsert({"B", QPointF(400, 0)});
        r.addCircle({QPointF(500, 0), 1});
        QList<double> lefts;
        for (const QPainterPath &p : finished(r))
            lefts << std::round(p.boundingRect().left());
        // Left edges in path order. The copy at 200 comes first with 200 - 1 = 199, because the
        // line at 100 was still a running chain and is handed over only when the line at 300
        // arrives. That line in turn waits for finish() and comes last, after the copy at 400 and
        // the circle.
        QCOMPARE(lefts, (QList<double>{199, 100, 399, 499, 300}));
    }

    void blockDefinitionsAloneGiveNoGroups()
    {
        MV_DXF_Reader r("defs.dxf");
        r.addBlock({"B", QPointF(0, 0)});
        // The line belongs to B, and no reference places B in the drawing, so nothing may reach
        // the model blocks.
        r.addLine({QPointF(0, 0), QPointF(1, 1)});
        r.endBlock();
        QCOMPARE(finished(r).size(), 0);
    }
};

VT_REGISTER_TEST(TestDxfReader);
#include "tst_dxfreader.moc"
