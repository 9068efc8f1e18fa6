// Results of the vector tools checked against an independent geometry library (Shapely, run by
// Debian's python3 from tests/data/vector/check_results.py) on a table of shapes.
#include "geometry_reference.h"
#include "shapelycheck.h"
#include "testregistry.h"
#include "tools/polygonclipper.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using georef::poly;
using georef::circle;
using georef::square;

// Takes its own copy, so the caller's ring stays as it was. The points are the same in the
// opposite order, which turns the sign of the ring's area and its winding.
QPolygonF reversed(QPolygonF polygon)
{
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

using Objects = QList<QList<QPolygonF>>;

// Drops the borders between objects but keeps the order of the rings. For the operations that take
// one list of outlines.
QList<QPolygonF> flattened(const Objects &objects)
{
    QList<QPolygonF> all;
    for (const QList<QPolygonF> &object : objects)
        all.append(object);
    return all;
}

// One row of the table. Each object is a list of rings, as a drawing may have several outlines,
// and the order of the objects counts: subtract cuts the last one by those before it.
struct Shapes
{
    QString name;
    Objects objects;
};

// Shapes on whole and half millimetres, apart from the circles.
QList<Shapes> shapeTable()
{
    // Spans 5 to 15 inside the frame's 0 to 20 and runs against it, so the windings cancel to 0
    // there: a hole by the even-odd and the nonzero rule alike.
    const QPolygonF frameHole = reversed(square(5, 5, 10));
    // Its corners average to (9, 5), inside the square from 0 to 10, although the bar reaches out
    // to x = 12.
    const QPolygonF bar = poly({{6, 3}, {12, 3}, {12, 7}, {6, 7}});
    // The two diagonals cross at (5, 5), which the square from 3 to 7 in the figure-eight row
    // covers.
    const QPolygonF bowTie = poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    // An outline drawn in one stroke that crosses itself and covers its middle twice.
    const QPolygonF knot = poly({{0, 0}, {30, 0}, {30, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 30}, {0, 30}});
    // The knot winds twice around x and y from 10 to 20, and the square from 12 to 18 lies wholly
    // in there. Where a frame's inner square runs the same way as the outer one, the winding
    // inside is 2: filled by the nonzero rule, a hole by even-odd. Those rows show which rule an
    // operation follows.
    return {
        {"overlapping squares", {{square(0, 0, 10)}, {square(5, 5, 10)}}},
        {"squares touching along an edge", {{square(0, 0, 10)}, {square(10, 0, 10)}}},
        {"squares touching at a corner", {{square(0, 0, 10)}, {square(10, 10, 10)}}},
        {"square nested in a square", {{square(0, 0, 20)}, {square(5, 5, 5)}}},
        {"three nested circles", {{circle({50, 50}, 30)}, {circle({52, 50}, 15)}, {circle({54, 50}, 5)}}},
        {"overlapping circles", {{circle({20, 20}, 10)}, {circle({35, 20}, 10)}}},
        {"circles drawn in opposite directions", {{circle({20, 20}, 10)}, {reversed(circle({35, 20}, 10))}}},
        {"self-intersecting bow tie and a square",
         {{poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}})}, {square(5, -5, 10)}}},
        {"frame with a hole and a square across it", {{square(0, 0, 20), frameHole}, {square(15, 5, 10)}}},
        {"open polyline and a square", {{poly({{0, 0}, {10, 0}, {10, 10}})}, {square(5, 2.5, 10)}}},
        // Shapes whose mean point lies inside another shape, drawn either way.
        {"partly overlapping square and bar", {{square(0, 0, 10)}, {bar}}},
        {"partly overlapping square and bar drawn opposite ways", {{square(0, 0, 10)}, {reversed(bar)}}},
        {"circles drawn opposite ways, one's centre inside the other",
         {{circle({20, 20}, 10)}, {reversed(circle({28, 20}, 8))}}},
        {"square nested in a square drawn the other way", {{square(0, 0, 20)}, {reversed(square(5, 5, 5))}}},
        {"figure-eight and a square over its crossing", {{bowTie}, {square(3, 3, 4)}}},
        {"self-crossing outline and a square in its twice-covered middle", {{knot}, {square(12, 12, 6)}}},
        {"self-crossing outline and a square apart", {{knot}, {square(40, 0, 10)}}},
        {"frame with an island in its hole", {{square(0, 0, 20), frameHole}, {square(8, 8, 4)}}},
        {"frame whose inner square runs its way, and a square over its hole",
         {{square(0, 0, 20), square(5, 5, 10)}, {square(3, 3, 14)}}},
        {"frame whose inner square runs its way, and a square apart",
         {{square(0, 0, 20), square(5, 5, 10)}, {square(30, 0, 10)}}},
    };
}

// The op string goes into the case for the checker, while run computes the result here; the two
// must mean the same operation.
struct Operation
{
    QString op;
    std::function<QList<QPolygonF>(const Objects &)> run;
};

QList<Operation> operations()
{
    // The lambdas capture this by value, because they are called after the function has returned;
    // a reference would dangle.
    const PolygonClipper clipper{};
    // Unite and intersect need to know which rings belong together, so they get the objects;
    // exclude and boundary get one flat list. Subtract takes the last object as the one to cut:
    // for the overlapping squares, the one at (5, 5) loses the shared 5 by 5 corner, and 75 of its
    // 100 remain.
    return {
        {"unite", [clipper](const Objects &o) { return clipper.unitePolygons(o); }},
        {"subtract",
         [clipper](const Objects &o) { return clipper.subtractPolygons(o.last(), flattened(o.mid(0, o.size() - 1))); }},
        {"intersect", [clipper](const Objects &o) { return clipper.intersectPolygons(o); }},
        {"exclude", [clipper](const Objects &o) { return clipper.excludePolygons(flattened(o)); }},
        {"boundary", [clipper](const Objects &o) { return clipper.outerBoundary(flattened(o)); }},
    };
}

// The input keeps one array per object, while the result is a single list of rings. Callers may
// insert further keys before they append the case.
QJsonObject caseJson(const QString &name, const QString &op, const Objects &objects, const QList<QPolygonF> &result)
{
    QJsonArray objectsJson;
    for (const QList<QPolygonF> &object : objects)
        objectsJson.append(vt::ringsJson(object));
    return QJsonObject{{"name", name}, {"op", op}, {"objects", objectsJson}, {"result", vt::ringsJson(result)}};
}

} // namespace

class TestVectorReference : public QObject
{
    Q_OBJECT

    // Runs the checker on the cases; each failing case fails the test with its reason.
    void checkWithShapely(const QJsonArray &cases, const QString &fileName)
    {
        // QSKIP and the checks below return from this function only, so each test calls it as its
        // last step.
        const vt::ScriptCheck check = vt::runScriptCheck("vector/check_results.py", cases, fileName);
        if (!check.skipReason.isEmpty())
            QSKIP(qPrintable(check.skipReason));
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY2(check.failures.isEmpty(), qPrintable(check.failures.join('\n')));
        // Without failures the number passed must still match, so a case the script left out does
        // not go unnoticed.
        QCOMPARE(check.passed, cases.size());
    }

private slots:
    // Silences qDebug() output without a category; warnings still show.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    void booleanOperationsAgreeWithShapely()
    {
        // All cases go to the script in one run: 20 rows by 5 operations make 100, with names such
        // as "overlapping squares / unite".
        QJsonArray cases;
        for (const Shapes &shapes : shapeTable()) {
            for (const Operation &operation : operations()) {
                cases.append(caseJson(shapes.name + " / " + operation.op, operation.op, shapes.objects,
                                      operation.run(shapes.objects)));
            }
        }
        checkWithShapely(cases, "vector-booleans.json");
    }

    void simplifyAgreesWithShapelyAndKeepsOpenPolylines()
    {
        const PolygonClipper clipper{};
        QJsonArray cases;
        for (const Shapes &shapes : shapeTable()) {
            // Simplify works on outlines alone, so the borders between objects do not matter here.
            const QList<QPolygonF> input = flattened(shapes.objects);
            QList<QPolygonF> closedInput, openInput;
            PolygonClipper::splitClosedAndOpen(input, closedInput, openInput);
            // The whole input goes in, open polylines included. With k open ones, the last k
            // results must equal them in order; with none, both sides of the comparison are empty
            // lists.
            const QList<QPolygonF> result = clipper.unionClosedPolygons(input, false);
            // Open polylines follow the simplified contours unchanged.
            QCOMPARE(result.mid(result.size() - openInput.size()), openInput);
            // Only closed rings are handed over, as one object, and the open tail is cut from the
            // result to match.
            cases.append(caseJson(shapes.name + " / simplify", "simplify", {closedInput},
                                  result.mid(0, result.size() - openInput.size())));
        }
        checkWithShapely(cases, "vector-simplify.json");
    }

    void offsetAgreesWithShapely()
    {
        const PolygonClipper clipper{};
        // The arms are 8 wide, so the row that shrinks by 1.5 on each side leaves them 5 wide and
        // the L in one piece.
        const QPolygonF lShape = poly({{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}, {0, 0}});
        // A positive delta grows the shape and a negative one shrinks it; join is one of Clipper's
        // join types, held as an int.
        struct OffsetCase
        {
            QString name;
            QList<QPolygonF> rings;
            float delta;
            int join;
        };
        // The two squares are 2 apart, and growing each by 1.5 closes the gap, so they must merge.
        // The frame's reversed inner ring is a hole, which growing by 1 narrows from 10 to 8.
        const QList<OffsetCase> table{
            {"square grown round", {square(0, 0, 10)}, 1, ClipperLib::jtRound},
            {"square grown miter", {square(0, 0, 10)}, 1, ClipperLib::jtMiter},
            {"L shape grown round", {lShape}, 2, ClipperLib::jtRound},
            {"L shape shrunk miter", {lShape}, -1.5f, ClipperLib::jtMiter},
            {"circle shrunk", {circle({0, 0}, 10)}, -2, ClipperLib::jtRound},
            {"two squares grown into one", {square(0, 0, 10), square(12, 0, 10)}, 1.5f, ClipperLib::jtRound},
            {"frame grown: its hole shrinks", {square(0, 0, 20), reversed(square(5, 5, 10))}, 1, ClipperLib::jtRound},
        };
        QJsonArray cases;
        for (const OffsetCase &c : table) {
            QJsonObject json = caseJson(c.name, "offset", {c.rings}, clipper.offsetPolygons(c.rings, c.delta, c.join, 3.0));
            // The distances in the table are exact as floats, so the checker gets the very value
            // the clipper used.
            json.insert("delta", double(c.delta));
            json.insert("join", c.join);
            // The round corners are flattened to within 0.003 mm, which the bound allows for.
            json.insert("tolerance", 0.05);
            // The array stores a copy, so the extra keys have to be inserted before this.
            cases.append(json);
        }
        checkWithShapely(cases, "vector-offset.json");
    }
};

VT_REGISTER_TEST(TestVectorReference);
#include "tst_vectorreference.moc"
