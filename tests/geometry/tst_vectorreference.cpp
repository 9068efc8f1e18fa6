// Results of the vector tools checked against an independent geometry library (Shapely, run by
// Debian's python3 from tests/data/vector/check_results.py) on a table of shapes.
#include "geometry/polygonclipper.h"
#include "geometry_reference.h"
#include "shapelycheck.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

using georef::poly;
using georef::circle;
using georef::square;

QPolygonF reversed(QPolygonF polygon)
{
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

using Objects = QList<QList<QPolygonF>>;

QList<QPolygonF> flattened(const Objects &objects)
{
    QList<QPolygonF> all;
    for (const QList<QPolygonF> &object : objects)
        all.append(object);
    return all;
}

struct Shapes
{
    QString name;
    Objects objects;
    // In mm²: where crossings fall between whole micrometres, the grid moves them.
    double tolerance = 0.01;
};

// A five-pointed star drawn in one stroke, each point to the next but one, its corners on an
// eighth of a millimetre: its five points are filled and its middle, covered twice, is not.
QPolygonF pentagram(QPointF centre, double radius)
{
    QPolygonF star;
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * M_PI * ((2 * k) % 5) / 5;
        const QPointF p = centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
        star << QPointF(std::round(p.x() * 8) / 8, std::round(p.y() * 8) / 8);
    }
    return star;
}

// Shapes on whole and half millimetres, apart from the circles.
QList<Shapes> shapeTable()
{
    const QPolygonF frameHole = reversed(square(5, 5, 10));
    const QPolygonF bar = poly({{6, 3}, {12, 3}, {12, 7}, {6, 7}});
    const QPolygonF bowTie = poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    // An outline drawn in one stroke that crosses itself and covers its middle twice.
    const QPolygonF knot = poly({{0, 0}, {30, 0}, {30, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 30}, {0, 30}});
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
        {"O whose counter runs its way, and a square inside the counter",
         {{circle({20, 20}, 15), circle({20, 20}, 8)}, {square(17, 17, 6)}}},
        {"overlapping squares drawn opposite ways", {{square(0, 0, 10)}, {reversed(square(5, 5, 10))}}},
        {"a square pasted twice", {{square(0, 0, 10)}, {square(0, 0, 10)}}},
        {"a circle pasted twice, once turned over", {{circle({20, 20}, 10)}, {reversed(circle({20, 20}, 10))}}},
        {"two overlapping cutters across a bar",
         {{square(0, 0, 10)}, {square(5, 0, 10)}, {poly({{-5, 3}, {20, 3}, {20, 7}, {-5, 7}})}}},
        {"four nested cutters over a square",
         {{square(0, 0, 40)}, {square(5, 5, 30)}, {square(10, 10, 20)}, {square(15, 15, 10)}, {square(16, 16, 8)}}},
        {"three nested squares drawn the same way", {{square(0, 0, 30)}, {square(5, 5, 20)}, {square(10, 10, 10)}}},
        {"three nested squares in one object", {{square(0, 0, 30), square(5, 5, 20), square(10, 10, 10)}}},
        {"squares sharing part of an edge", {{square(0, 0, 10)}, {square(10, 5, 10)}}},
        {"overlapping squares with edges in common", {{square(0, 0, 10)}, {poly({{0, 0}, {10, 0}, {10, 5}, {0, 5}})}}},
        {"a square over the middle of another with edges in common",
         {{square(0, 0, 10)}, {poly({{5, 0}, {15, 0}, {15, 10}, {5, 10}})}}},
        {"a triangle inside a square touching its edge at a point",
         {{square(0, 0, 10)}, {poly({{5, 0}, {8, 5}, {2, 5}})}}},
        {"a corner touching the middle of an edge", {{square(0, 0, 10)}, {poly({{10, 5}, {15, 0}, {20, 5}, {15, 10}})}}},
        {"two squares inside a frame touching at a corner",
         {{square(0, 0, 30)}, {square(5, 5, 10)}, {square(15, 15, 10)}}},
        {"four squares around a gap, touching at corners",
         {{square(10, 0, 10)}, {square(0, 10, 10)}, {square(20, 10, 10)}, {square(10, 20, 10)}}},
        {"four squares around a gap, touching at corners, in one object",
         {{square(10, 0, 10), square(0, 10, 10), square(20, 10, 10), square(10, 20, 10)}}},
        {"an outline that touches itself at a point, and a square apart",
         {{poly({{0, 0}, {20, 0}, {20, 20}, {10, 20}, {15, 10}, {5, 10}, {10, 20}, {0, 20}})}, {square(30, 0, 5)}}},
        {"an outline that touches itself at a point, and a square in its notch",
         {{poly({{0, 0}, {20, 0}, {20, 20}, {10, 20}, {15, 10}, {5, 10}, {10, 20}, {0, 20}})}, {square(9, 12, 2)}}},
        // Two L shapes that meet at two corners round the square both cover, which meets the
        // outside only at those corners; a star of five points that meet round its middle.
        {"two overlapping squares in one object", {{square(0, 0, 10), square(5, 5, 10)}}},
        {"a pentagram", {{pentagram({20, 20}, 15)}}, 0.05},
        {"a pentagram and a square across one of its points", {{pentagram({20, 20}, 15)}, {square(17, 0, 6)}}, 0.05},
    };
}

// Objects of one or two rings on a 5 mm grid, with edges along the axes and the diagonals, so
// that shapes often share corners, meet at points and run along each other's edges, and every
// crossing lies on whole micrometres (as in the table, the results can then be exact); rings
// run either way, and a bow tie crosses itself.
QList<Shapes> gridShapes(int count)
{
    QRandomGenerator random(51);
    const auto grid = [&](int cells) { return 5.0 * random.bounded(cells); };
    QList<Shapes> table;
    for (int i = 0; i < count; ++i) {
        Objects objects;
        const int objectCount = 2 + int(random.bounded(3));
        for (int o = 0; o < objectCount; ++o) {
            QList<QPolygonF> rings;
            const int ringCount = 1 + int(random.bounded(4)) / 3;
            for (int r = 0; r < ringCount; ++r) {
                const double x = grid(5), y = grid(5), w = 5 + grid(4), h = 5 + grid(4);
                QPolygonF ring;
                switch (random.bounded(4)) {
                case 0:
                    ring = poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
                    break;
                case 1: // a diamond
                    ring = poly({{x + w, y}, {x + 2 * w, y + w}, {x + w, y + 2 * w}, {x, y + w}});
                    break;
                case 2: // a right triangle
                    ring = poly({{x, y}, {x + w, y}, {x, y + w}});
                    break;
                default: // a bow tie
                    ring = poly({{x, y}, {x + w, y + w}, {x + w, y}, {x, y + w}});
                }
                rings << (random.bounded(2) ? reversed(ring) : ring);
            }
            objects << rings;
        }
        table.append({QStringLiteral("grid shapes %1").arg(i), objects});
    }
    return table;
}

struct Operation
{
    QString op;
    std::function<QList<QPolygonF>(const Objects &)> run;
};

QList<Operation> operations()
{
    const PolygonClipper clipper{};
    return {
        {"unite", [clipper](const Objects &o) { return clipper.unitePolygons(o); }},
        {"subtract", [clipper](const Objects &o) { return clipper.subtractPolygons(o.last(), o.mid(0, o.size() - 1)); }},
        {"intersect", [clipper](const Objects &o) { return clipper.intersectPolygons(o); }},
        {"exclude", [clipper](const Objects &o) { return clipper.excludePolygons(o); }},
        {"boundary", [clipper](const Objects &o) { return clipper.outerBoundary(o); }},
    };
}

QJsonObject caseJson(const QString &name, const QString &op, const Objects &objects, const QList<QPolygonF> &result,
                     double tolerance = 0.01)
{
    QJsonArray objectsJson;
    for (const QList<QPolygonF> &object : objects)
        objectsJson.append(vt::ringsJson(object));
    return QJsonObject{{"name", name}, {"op", op}, {"objects", objectsJson}, {"result", vt::ringsJson(result)},
                       {"tolerance", tolerance}};
}

} // namespace

class TestVectorReference : public QObject
{
    Q_OBJECT

    // Runs the checker on the cases; each failing case fails the test with its reason.
    void checkWithShapely(const QJsonArray &cases, const QString &fileName)
    {
        const vt::ScriptCheck check = vt::runScriptCheck("vector/check_results.py", cases, fileName);
        if (!check.skipReason.isEmpty())
            QSKIP(qPrintable(check.skipReason));
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY2(check.failures.isEmpty(), qPrintable(check.failures.join('\n')));
        QCOMPARE(check.passed, cases.size());
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    void booleanOperationsAgreeWithShapely()
    {
        QJsonArray cases;
        for (const Shapes &shapes : shapeTable() + gridShapes(150)) {
            for (const Operation &operation : operations()) {
                cases.append(caseJson(shapes.name + " / " + operation.op, operation.op, shapes.objects,
                                      operation.run(shapes.objects), shapes.tolerance));
            }
        }
        checkWithShapely(cases, "vector-booleans.json");
    }

    // A thousand overlapping circles, each an object of its own. Their crossings fall between
    // whole micrometres, so the areas may differ by what the clipping helpers' grid allows; the
    // rings must not.
    void booleanOperationsOnAThousandCirclesAgreeWithShapely()
    {
        const QList<QPolygonF> rings = georef::overlappingCircles();
        Objects circles;
        for (const QPolygonF &ring : rings)
            circles.append({ring});
        QList<QPair<QString, QList<QPolygonF>>> results;
        for (const Operation &operation : operations())
            results.append({operation.op, operation.run(circles)});
        results.append({"simplify", PolygonClipper().unionClosedPolygons(rings, false)});
        QJsonArray cases;
        for (const auto &result : results) {
            QJsonObject json = caseJson("1000 circles / " + result.first, result.first,
                                        result.first == "simplify" ? Objects{rings} : circles, result.second);
            json.insert("relative", 0.0005);
            cases.append(json);
        }
        checkWithShapely(cases, "vector-circles.json");
    }

    void simplifyAgreesWithShapelyAndKeepsOpenPolylines()
    {
        const PolygonClipper clipper{};
        // Simplify gets its outlines closed; an open polyline of the drawing comes along.
        const QPolygonF open = poly({{0, 50}, {10, 60}, {20, 50}});
        QJsonArray cases;
        for (const Shapes &shapes : shapeTable() + gridShapes(150)) {
            QList<QPolygonF> closedInput;
            for (QPolygonF ring : flattened(shapes.objects)) {
                if (!PolygonClipper::isClosed(ring))
                    ring << ring.first();
                closedInput << ring;
            }
            const QList<QPolygonF> result = clipper.unionClosedPolygons(closedInput + QList<QPolygonF>{open}, false);
            // The open polyline follows the simplified contours unchanged.
            QVERIFY(!result.isEmpty());
            QCOMPARE(result.last(), open);
            cases.append(caseJson(shapes.name + " / simplify", "simplify", {closedInput}, result.mid(0, result.size() - 1),
                                  shapes.tolerance));
        }
        checkWithShapely(cases, "vector-simplify.json");
    }

    void offsetAgreesWithShapely()
    {
        const PolygonClipper clipper{};
        const QPolygonF lShape = poly({{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}, {0, 0}});
        // Shapes whose parts are grown apart and then united (a hole and the island in it; many
        // squares; many holes in a plate, which shrinking grows into one another).
        const QList<QPolygonF> islandInAHole{square(0, 0, 30), reversed(square(5, 5, 20)), square(12, 12, 6)};
        QList<QPolygonF> squares, plate{square(0, 0, 50)};
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j)
                squares << square(6 * i, 6 * j, 4);
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                plate << reversed(square(8 + 10 * i, 8 + 10 * j, 2));
        }
        struct OffsetCase
        {
            QString name;
            QList<QPolygonF> rings;
            float delta;
            int join;
            // Where many round corners show, the bound grows with the result's length (below).
            bool manyCorners = false;
        };
        const QList<OffsetCase> table{
            {"square grown round", {square(0, 0, 10)}, 1, ClipperLib::jtRound},
            {"square grown miter", {square(0, 0, 10)}, 1, ClipperLib::jtMiter},
            {"L shape grown round", {lShape}, 2, ClipperLib::jtRound},
            {"L shape shrunk miter", {lShape}, -1.5f, ClipperLib::jtMiter},
            {"circle shrunk", {circle({0, 0}, 10)}, -2, ClipperLib::jtRound},
            {"two squares grown into one", {square(0, 0, 10), square(12, 0, 10)}, 1.5f, ClipperLib::jtRound},
            {"frame grown: its hole shrinks", {square(0, 0, 20), reversed(square(5, 5, 10))}, 1, ClipperLib::jtRound},
            {"island in a hole grown", islandInAHole, 1, ClipperLib::jtRound},
            {"island in a hole shrunk", islandInAHole, -1, ClipperLib::jtRound},
            {"25 squares grown into one another", squares, 1.5f, ClipperLib::jtRound, true},
            {"plate with 16 holes shrunk: the holes grow into one another", plate, -5, ClipperLib::jtRound, true},
            {"plate with 16 holes shrunk miter", plate, -5, ClipperLib::jtMiter, true},
        };
        QJsonArray cases;
        for (const OffsetCase &c : table) {
            const QList<QPolygonF> result = clipper.offsetPolygons(c.rings, c.delta, c.join, 3.0);
            QJsonObject json = caseJson(c.name, "offset", {c.rings}, result);
            json.insert("delta", double(c.delta));
            json.insert("join", c.join);
            // The round corners are flattened to within 0.003 mm of the true curve, which the
            // bound allows for: where many corners show, along the whole outline.
            double length = 0;
            for (const QPolygonF &ring : result) {
                for (int i = 0; c.manyCorners && i + 1 < ring.size(); ++i)
                    length += QLineF(ring[i], ring[i + 1]).length();
            }
            json.insert("tolerance", 0.05 + 0.003 * length);
            cases.append(json);
        }
        checkWithShapely(cases, "vector-offset.json");
    }
};

VT_REGISTER_TEST(TestVectorReference);
#include "tst_vectorreference.moc"
