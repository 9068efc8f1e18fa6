// The genetic nesting: the rotations offered to each part, where the greedy placement puts parts,
// the fitness, and on random seeds that parts never overlap, stay on the sheet and keep their
// clearance (checked with Shapely, apart from the nesting code).
#include "geometry/clipcontrol.h"
#include "geometry/polygonnesting.h"
#include "geometry_reference.h"
#include "shapelycheck.h"
#include "testregistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Gives the four corners in order without repeating the first one at the end. A width or height of
// 0 still gives four points, which is how the test of an empty sheet builds its bin.
QPolygonF rect(double x, double y, double w, double h)
{
    return QPolygonF(QVector<QPointF>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// A nesting run of the tool's settings on a sheet, with a fixed seed.
struct Nest
{
    // The object under test is open to the tests, so they can attach signal spies to it or call
    // its steps directly instead of going through place().
    PolygonNesting nesting;
    Nest(QPolygonF bin, QVector<QPolygonF> input, int population = 5, int generations = 10, double spacing = 2.0)
        : nesting(bin, input, population, generations, 0.05, spacing)
    {
        nesting.setSeed(1);
    }
    // The placed groups of one individual at the given rotations.
    QVector<PolygonGroup> place(const QVector<double> &rotations)
    {
        // Skips the genetic search: one individual is built by hand and evaluated once, so
        // population and generations play no part here. The rotations go with the groups after
        // sorting by area, not with the input order, so entry 0 turns the largest group.
        // evaluate() writes its result back into the individual, and groups it could not place are
        // missing from the returned list.
        NestingIndividual individual;
        individual.groups = PolygonNesting::sortGroupsByArea(nesting.buildGroups(nesting.polygons));
        individual.rotations = rotations;
        nesting.evaluate(individual);
        lastFitness = individual.fitness;
        return individual.groups;
    }
    // Holds the fitness of the latest place() call and is 0 before the first one.
    double lastFitness = 0;
};

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once per
// row of that table, and the column names there must match the names fetched in the test.
class TestPolygonNesting : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests and switches off debug messages of the default logging category
    // for all of them.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    void candidateRotations_data()
    {
        QTest::addColumn<QPolygonF>("outline");
        QTest::addColumn<QVector<double>>("angles");
        // The comparison covers the order of the angles as well as their values, so 180 must come
        // after 90 and 270.
        QTest::newRow("long") << rect(0, 0, 100, 50) << QVector<double>{0, 90, 270, 180};
        QTest::newRow("square") << rect(0, 0, 50, 50) << QVector<double>{0, 45, 135, 225, 315};
        // Width over height is 0.8 here and 1.2 in the next row. Both get neither the diagonals of
        // the square nor the quarter turns of the long part, only 0.
        QTest::newRow("ratio 0.8") << rect(0, 0, 80, 100) << QVector<double>{0};
        QTest::newRow("ratio 1.2") << rect(0, 0, 120, 100) << QVector<double>{0};
        // With a height of 0 the ratio of width to height has no finite value, yet the line must
        // get the same angles as a long part. A single point, where both sides are 0, gets only
        // the angle 0.
        QTest::newRow("flat line") << QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}}) << QVector<double>{0, 90, 270, 180};
        QTest::newRow("point") << QPolygonF(QVector<QPointF>{{3, 3}}) << QVector<double>{0};
    }
    void candidateRotations()
    {
        QFETCH(QPolygonF, outline);
        QFETCH(QVector<double>, angles);
        QCOMPARE(PolygonNesting::candidateRotations({outline, {}}), angles);
    }

    void placementExamples_data()
    {
        QTest::addColumn<QVector<QPolygonF>>("parts");
        QTest::addColumn<QVector<double>>("rotations");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QVector<QRectF>>("placed");
        const QPolygonF part = rect(0, 0, 100, 50);
        // On the 300 x 100 sheet y grows towards the bottom edge, so a part 50 high that rests on
        // it spans y from 50 to 100.
        QTest::newRow("one part, upright: on the bottom edge, at the left")
            << QVector<QPolygonF>{part} << QVector<double>{0} << 2.0 << QVector<QRectF>{{0, 50, 100, 50}};
        // Turned by 90 degrees the part is 50 wide and 100 high, which fills the height of the
        // sheet exactly, so y is 0.
        QTest::newRow("one part, turned 90") << QVector<QPolygonF>{part} << QVector<double>{90} << 2.0
                                             << QVector<QRectF>{{0, 0, 50, 100}};
        // The second part starts at 105, although 100 + 2 = 102 would already satisfy the
        // clearance. The spacing is a lower limit for the gap, not its exact size. With a spacing
        // of 0 in the next row the part starts at 100, flush with the first.
        QTest::newRow("two parts keep the clearance")
            << QVector<QPolygonF>{part, part} << QVector<double>{0, 0} << 2.0
            << QVector<QRectF>{{0, 50, 100, 50}, {105, 50, 100, 50}};
        QTest::newRow("without clearance parts may touch")
            << QVector<QPolygonF>{part, part} << QVector<double>{0, 0} << 0.0
            << QVector<QRectF>{{0, 50, 100, 50}, {100, 50, 100, 50}};
        // The 400 wide part cannot lie on a 300 wide sheet at rotation 0. It leaves no entry in
        // the result, and the other part is placed as if it were alone.
        QTest::newRow("a part larger than the sheet is skipped")
            << QVector<QPolygonF>{rect(0, 0, 400, 10), part} << QVector<double>{0, 0} << 2.0
            << QVector<QRectF>{{0, 50, 100, 50}};
    }
    void placementExamples()
    {
        QFETCH(QVector<QPolygonF>, parts);
        QFETCH(QVector<double>, rotations);
        QFETCH(double, spacing);
        QFETCH(QVector<QRectF>, placed);
        Nest nest(rect(0, 0, 300, 100), parts, 5, 10, spacing);
        const QVector<PolygonGroup> groups = nest.place(rotations);
        QVector<QRectF> got;
        for (const PolygonGroup &group : groups)
            got << group.outer.boundingRect();
        // Compares number, order and position together, so a skipped or an extra group fails the
        // test too.
        QCOMPARE(got, placed);
    }

    // The fitness is the used share of the sheet, plus placed groups over the number of contours,
    // minus the unused share of the sheet.
    void fitnessOfOnePart()
    {
        Nest nest(rect(0, 0, 300, 100), {rect(0, 0, 100, 50)});
        // The part covers 100 x 50 = 5000 of 300 x 100 = 30000, so the sum is 1/6 + 1 - 5/6 = 1/3.
        nest.place({0});
        // 5000/30000 + 1/1 - 25000/30000
        QCOMPARE(nest.lastFitness, 1.0 / 3.0);
        // A design with a hole never reaches P / n = 1: n counts the hole.
        Nest holed(rect(0, 0, 300, 100), {rect(0, 0, 60, 60), rect(10, 10, 20, 20)});
        // The hole is taken off the used area: 3600 - 400 = 3200, which leaves 26800 unused. One
        // placed group over two contours gives the 0.5, so the total is negative, about -0.287.
        holed.place({0});
        QCOMPARE(holed.lastFitness, 3200.0 / 30000 + 0.5 - 26800.0 / 30000);
    }

    void aPartFitsIntoTheHoleOfAnother()
    {
        // The sheet leaves only 4 mm strips beside the frame: the small part must go into the hole.
        Nest nest(rect(0, 0, 64, 64), {rect(0, 0, 60, 60), rect(10, 10, 40, 40), rect(100, 0, 20, 20)});
        // The small square starts at x = 100, clear of the frame, because a contour lying inside
        // another one would be grouped as its hole. That leaves two groups, the frame first as the
        // larger.
        const QVector<PolygonGroup> groups = nest.place({0, 0});
        QCOMPARE(groups.size(), 2);
        const QRectF frame = groups.at(0).outer.boundingRect();
        const QRectF hole = groups.at(0).holes.first().boundingRect();
        // The frame rests on the bottom edge at the left: 64 - 60 = 4 is left above it and to its
        // right, far too little for a part 20 wide.
        QCOMPARE(frame, QRectF(0, 4, 60, 60));
        const QRectF small = groups.at(1).outer.boundingRect();
        // The hole is shrunk by the spacing of 2 on each side, from 40 x 40 to 36 x 36. Lying
        // within that proves the clearance to the walls as well as the position inside the hole.
        QVERIFY(hole.adjusted(2, 2, -2, -2).contains(small));
    }

    void groupsFromNestedContours()
    {
        // A ring with an island in its hole, and a separate part: the island becomes a hole too.
        const QVector<QPolygonF> input{rect(0, 0, 100, 100), rect(10, 10, 80, 80), rect(40, 40, 20, 20),
                                       rect(200, 0, 10, 10)};
        const QVector<PolygonGroup> groups = Nest(rect(0, 0, 300, 300), input).nesting.buildGroups(input);
        QCOMPARE(groups.size(), 2);
        // Both the inner square and the island inside it count as holes of the outermost contour,
        // so the area loses both: 10000 - 6400 - 400 = 3200.
        QCOMPARE(groups.at(0).holes.size(), 2);
        QCOMPARE(groups.at(1).holes.size(), 0);
        QCOMPARE(groups.at(0).area(), 10000.0 - 6400 - 400);
    }

    void progressOfThreeGroups()
    {
        Nest nest(rect(0, 0, 300, 100), {rect(0, 0, 20, 20), rect(0, 0, 20, 20), rect(0, 0, 20, 20)});
        // The spy has to be connected before place(), since the signals are emitted while the
        // individual is evaluated.
        QSignalSpy spy(&nest.nesting, &PolygonNesting::progressUpdated);
        nest.place({0, 0, 0});
        // One signal at the start, one per group and one at the end. The percentage is the number
        // of groups already handled over the total, rounded down: 0, 33 and 66 for three groups.
        // Checking the count first also keeps the loop below within the list of expected values.
        QCOMPARE(spy.size(), 5);
        const QList<QPair<int, QString>> expected{{0, "Starting nesting process..."},
                                                  {0, "Processing group 1 of 3"},
                                                  {33, "Processing group 2 of 3"},
                                                  {66, "Processing group 3 of 3"},
                                                  {100, "Completed: Placed 3 of 3 groups (Skipped 0)"}};
        for (int i = 0; i < spy.size(); ++i) {
            QCOMPARE(spy.at(i).at(0).toInt(), expected.at(i).first);
            QCOMPARE(spy.at(i).at(1).toString(), expected.at(i).second);
        }
    }

    // A line of two points encloses no area. It still counts as placed, and the top left of its
    // bounding box goes to the bottom left corner of the sheet, (0, 100).
    void degeneratePartsGoToTheFirstCorner()
    {
        Nest nest(rect(0, 0, 300, 100), {QPolygonF(QVector<QPointF>{{7, 7}, {9, 9}})});
        const QVector<PolygonGroup> groups = nest.place({0});
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().outer.boundingRect().topLeft(), QPointF(0, 100));
    }

    void keysIgnoreOrderAndZeroValues()
    {
        const PolygonGroup a{rect(0, 0, 10, 10), {}}, b{rect(0, 0, 20, 10), {}};
        // Group and rotation are swapped together, so each group keeps its own angle and the key
        // stays the same. Swapping only the angles, as in the next check, is a different layout
        // and must change the key.
        QCOMPARE(PolygonNesting::hashIndividual({{a, b}, {0, 90}, 0}),
                 PolygonNesting::hashIndividual({{b, a}, {90, 0}, 0}));
        QVERIFY(PolygonNesting::hashIndividual({{a, b}, {0, 90}, 0}) != PolygonNesting::hashIndividual({{a, b}, {90, 0}, 0}));
        // A group without area at rotation 0 is the case of zero values: two of them give the key
        // 0.
        const PolygonGroup flat{QPolygonF(QVector<QPointF>{{0, 0}, {5, 0}}), {}};
        QCOMPARE(PolygonNesting::hashIndividual({{flat, flat}, {0, 0}, 0}), quint64(0));
    }

    void nothingToNestGivesNothing_data()
    {
        QTest::addColumn<QPolygonF>("bin");
        QTest::addColumn<QVector<QPolygonF>>("parts");
        QTest::newRow("no parts") << rect(0, 0, 300, 100) << QVector<QPolygonF>{};
        // A width of 0 makes the sheet area 0, the divisor of the used and unused shares in the
        // fitness.
        QTest::newRow("sheet of zero width") << rect(0, 0, 0, 100) << QVector<QPolygonF>{rect(0, 0, 10, 10)};
    }
    void nothingToNestGivesNothing()
    {
        QFETCH(QPolygonF, bin);
        QFETCH(QVector<QPolygonF>, parts);
        Nest nest(bin, parts);
        // The three outputs start filled, so the test can tell a run that clears them from one
        // that returns without touching them.
        QVector<QPolygonF> best{rect(1, 1, 1, 1)};
        QVector<double> fitness{1};
        QVector<int> placements{1};
        QSignalSpy done(&nest.nesting, &PolygonNesting::nestingCompleted);
        nest.nesting.runGA(best, fitness, placements);
        QVERIFY(best.isEmpty());
        QVERIFY(fitness.isEmpty());
        QVERIFY(placements.isEmpty());
        // The completion signal must come exactly once even without any work, or a listener
        // waiting for it would never hear that the run has ended.
        QCOMPARE(done.size(), 1);
    }

    void aSeedRepeatsTheRun()
    {
        const QVector<QPolygonF> parts{rect(0, 0, 40, 20), rect(0, 0, 30, 30), rect(0, 0, 25, 10), rect(0, 0, 15, 35)};
        QVector<QVector<QPolygonF>> results;
        for (int run = 0; run < 2; ++run) {
            // Each run gets a new object with the same seed, so nothing left over from the first
            // run can influence the second.
            PolygonNesting nesting(rect(0, 0, 120, 80), parts, 5, 4, 0.5, 2.0);
            nesting.setSeed(99);
            QVector<QPolygonF> best;
            QVector<double> fitness;
            QVector<int> placements;
            nesting.runGA(best, fitness, placements);
            // There is one fitness value per generation, four here. They must not fall from one
            // generation to the next, which means the best layout found so far is never lost.
            QCOMPARE(fitness.size(), 4);
            QVERIFY(std::is_sorted(fitness.cbegin(), fitness.cend()));
            results << best;
        }
        QCOMPARE(results.at(0), results.at(1));
        // Equal results alone could also be two empty ones; all four parts have to be on the
        // sheet.
        QCOMPARE(results.at(0).size(), 4);
    }

    void aRaisedCancelFlagStopsTheSearch()
    {
        // Many parts and generations: minutes of work unless the flag stops it.
        QVector<QPolygonF> parts;
        for (int i = 0; i < 60; ++i)
            parts << georef::circle(QPointF(0, 0), 3 + i % 7, 24);
        PolygonNesting nesting(rect(0, 0, 600, 400), parts, 20, 1000, 0.3, 2.0);
        nesting.setSeed(5);
        std::atomic_bool cancel(false);
        // The flag is handed over by address, so it has to stay alive until runGA() has returned.
        nesting.setCancelFlag(&cancel);
        QVector<QPolygonF> best{rect(1, 1, 1, 1)};
        QVector<double> fitness;
        QVector<int> placements;
        std::atomic_bool placing(false);
        // Connected before the run, so the first progress signal sets the flag. It is atomic
        // because the raiser thread reads it while the search is running.
        connect(&nesting, &PolygonNesting::progressUpdated, [&placing] { placing = true; });
        std::thread raiser([&] {
            // Raised once the search is placing parts.
            while (!placing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cancel = true;
        });
        QSignalSpy done(&nesting, &PolygonNesting::nestingCompleted);
        nesting.runGA(best, fitness, placements);
        // The join comes before the checks because a failing QVERIFY returns at once, and
        // destroying a std::thread that is still joinable ends the program. The raiser only
        // finishes once a progress signal has been emitted.
        raiser.join();
        QVERIFY(best.isEmpty());
        QCOMPARE(done.size(), 1);
        // A full run would give 1000 values, one per generation, so fewer show that the search
        // ended early.
        QVERIFY(fitness.size() < 1000);
    }

    // The search asks the memory budget before it takes more, as its work grows: under a budget
    // that the positions of one part fit in but the parts placed so far outgrow (each position
    // is clipped against the placed parts), it places parts, then stops and gives nothing.
    void aSearchOverItsMemoryBudgetStopsAsItGrows()
    {
        // Outlines of 400 points make each placed part costly to clip against, so the need for
        // memory grows quickly with the number of parts placed.
        QVector<QPolygonF> parts;
        for (int i = 0; i < 100; ++i)
            parts << georef::circle(QPointF(0, 0), 4, 400);
        PolygonNesting nesting(rect(0, 0, 600, 400), parts, 5, 10, 0.05, 2.0);
        nesting.setSeed(5);
        ClipControl control;
        // 4 << 20 is 4194304. Raising it, or using simpler circles, could let the run finish and
        // would defeat the test.
        control.setBudget(size_t(4) << 20);
        // The scope object must exist before runGA() is called and live through it, as the control
        // is not passed to the nesting in any other way.
        const ClipControl::Scope scope(control);
        int groupsTried = 0;
        // Adds 1 for each message about a group and 0 for the start and completion messages.
        connect(&nesting, &PolygonNesting::progressUpdated, [&groupsTried](int, const QString &message) {
            groupsTried += message.startsWith(QLatin1String("Processing group"));
        });
        QVector<QPolygonF> best{rect(1, 1, 1, 1)};
        QVector<double> fitness;
        QVector<int> placements;
        nesting.runGA(best, fitness, placements);
        QVERIFY(nesting.overBudget());
        QCOMPARE(control.stopped(), ClipControl::OverBudget);
        QVERIFY(best.isEmpty());
        QVERIFY(fitness.isEmpty());
        // More than one group was begun, so the budget was not exceeded by the very first part.
        // Fewer than 100 shows that the run stopped before it had worked through all the parts
        // even once.
        QVERIFY2(groupsTried > 1 && groupsTried < parts.size(), qPrintable(QString::number(groupsTried)));
    }

    void randomRunsKeepPartsApartAndOnTheSheet()
    {
        QJsonArray cases;
        for (quint64 seed = 1; seed <= 20; ++seed) {
            // The parts come from their own generator, apart from the seed of the nesting, so a
            // failing case can be repeated from its seed number alone.
            QRandomGenerator random(quint32(seed * 7919));
            QVector<QPolygonF> parts;
            // Gives 4 to 8 shapes. A frame adds two contours, so the list can be longer than this
            // count.
            const int count = 4 + int(random.bounded(5));
            for (int i = 0; i < count; ++i) {
                // The random position matters although nesting moves the parts: a contour that
                // happens to lie inside another one is grouped as its hole.
                const QPointF centre(random.bounded(200.0), random.bounded(200.0));
                switch (random.bounded(3)) {
                case 0:
                    parts << rect(centre.x(), centre.y(), 5 + random.bounded(40.0), 5 + random.bounded(30.0));
                    break;
                case 1:
                    parts << georef::circle(centre, 3 + random.bounded(15.0), 24);
                    break;
                default: {
                    // A frame with a hole that smaller parts may fill.
                    const double side = 30 + random.bounded(20.0);
                    // The walls of the frame are 5 wide, so with a side of 30 to 50 the hole
                    // measures 20 to 40.
                    parts << rect(centre.x(), centre.y(), side, side)
                          << rect(centre.x() + 5, centre.y() + 5, side - 10, side - 10);
                }
                }
            }
            PolygonNesting nesting(rect(0, 0, 150, 100), parts, 5, 3, 0.3, 2.0);
            nesting.setSeed(seed);
            QVector<QPolygonF> best;
            QVector<double> fitness;
            QVector<int> placements;
            nesting.runGA(best, fitness, placements);
            QVERIFY(!best.isEmpty());
            // Each case carries the sheet, the spacing and the placed contours, all the script is
            // given to judge the layout. The name holds the seed, so a failure can be traced back
            // to its run.
            cases.append(QJsonObject{{"name", QStringLiteral("seed %1").arg(seed)},
                                     {"bin", vt::ringsJson({rect(0, 0, 150, 100)})[0]},
                                     {"spacing", 2.0},
                                     {"solution", vt::ringsJson(best.toList())}});
        }
        // The cases are collected first and checked in a single run of the script, instead of
        // starting it once per seed.
        const vt::ScriptCheck check = vt::runScriptCheck("vector/check_nesting.py", cases, "nesting-seeds.json");
        if (!check.skipReason.isEmpty())
            QSKIP(qPrintable(check.skipReason));
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY2(check.failures.isEmpty(), qPrintable(check.failures.join('\n')));
        // An empty list of failures would also result from cases that were never checked, so the
        // number passed has to match the 20 seeds.
        QCOMPARE(check.passed, 20);
    }

    // Compares tryPlaceGroup() with a separate reference routine on the same random positions. The
    // two must agree on each one, accepted or rejected.
    void positionTestMatchesPlainVersion()
    {
        // Random placed parts (some with holes) and candidates near, on and beyond them.
        QRandomGenerator random(11);
        // No parts are given, since only the position test is called and it receives its shapes as
        // arguments.
        PolygonNesting nesting(rect(0, 0, 200, 150), {}, 5, 1, 0.05, 2.0);
        const ClipperLib::Path sheet = PolygonNesting::toPath(rect(0, 0, 200, 150));
        int accepted = 0, rejected = 0;
        for (int round = 0; round < 40; ++round) {
            ClipperLib::Paths placed;
            QVector<PolygonGroup> groups;
            for (int i = 0; i < 8; ++i) {
                const double x = random.bounded(180.0), y = random.bounded(130.0), w = 5 + random.bounded(30.0);
                placed.push_back(PolygonNesting::toPath(rect(x, y, w, w)));
                // Only squares wider than 15 get a hole. With walls of 4 on each side it is w - 8
                // wide, so more than 7, and some of the candidates fit inside.
                if (w > 15)
                    placed.push_back(PolygonNesting::toPath(rect(x + 4, y + 4, w - 8, w - 8)));
            }
            for (int c = 0; c < 50; ++c) {
                const QPolygonF shape = random.bounded(2) ? rect(0, 0, 3 + random.bounded(20.0), 3 + random.bounded(10.0))
                                                          : georef::circle({0, 0}, 2 + random.bounded(8.0), 16);
                const ClipperLib::Path outer = PolygonNesting::toPath(shape);
                const PathBounds gb = PathBounds::of(outer);
                // Clipper paths use whole numbers, here 1000 to the millimetre: x runs from -5000
                // to 204999 on a sheet 200000 wide, so some candidates hang over each edge. The
                // clearance of 2000 below is the spacing of 2.0 in the same units.
                const ClipperLib::cInt x = random.bounded(210000) - 5000, y = random.bounded(160000) - 5000;
                // Both lists are copied for each candidate, so an accepted one cannot join the
                // placed parts and change the answer for those that follow.
                ClipperLib::Paths placedCopy = placed;
                QVector<PolygonGroup> groupsCopy = groups;
                const bool ours = nesting.tryPlaceGroup(outer, {}, gb, x, y, 2000, sheet, placedCopy, groupsCopy);
                ClipperLib::Path moved;
                for (const ClipperLib::IntPoint &p : outer)
                    moved.emplace_back(p.X + x - gb.minX, p.Y + y - gb.minY);
                // x and y say where the lower corner of the bounding box goes, so the path moves
                // by x - minX. With minX = -5000 and x = 1000 each point moves by 6000.
                QCOMPARE(ours, georef::nestingPositionAccepted({moved}, sheet, placed, 2000));
                (ours ? accepted : rejected)++;
            }
        }
        // Of the 2000 candidates more than 100 must fall on each side; otherwise the two versions
        // could agree simply by giving the same answer everywhere.
        QVERIFY(accepted > 100);
        QVERIFY(rejected > 100);
    }

    void olderSearchRoutines()
    {
        // Nothing in the program calls these; they must still work on a small sheet.
        PolygonNesting nesting(rect(0, 0, 40, 30), {rect(0, 0, 10, 10), rect(0, 0, 8, 5)}, 5, 1, 0.05, 1.0);
        const ClipperLib::Path square = PolygonNesting::toPath(rect(0, 0, 10, 10));
        const ClipperLib::Path sheet = PolygonNesting::toPath(rect(0, 0, 40, 30));
        QVERIFY(nesting.isWithinBounds(square, sheet));
        // The square would reach from 35 to 45 on a sheet 40 wide.
        QVERIFY(!nesting.isWithinBounds(PolygonNesting::toPath(rect(35, 0, 10, 10)), sheet));
        // These three calls depend on their order: the square fits while the index is empty, is
        // then placed at (0, 0), and afterwards the same spot is taken.
        QVERIFY(nesting.fitsIndexed(square));
        QVERIFY(nesting.tryPlaceIndexed(square, {}, {0, 0}));
        QVERIFY(!nesting.fitsIndexed(square));
        QVERIFY(nesting.spiralSearch(square, {}, sheet, true));
        const QVector<QPolygonF> placed = nesting.placeGroupsAtRandomAngles();
        QCOMPARE(placed.size(), 2);
        ClipperLib::Paths grid;
        nesting.placeOnGrid({rect(0, 0, 5, 5)}, grid);
        QVERIFY(!grid.empty());
        // The result is not looked at; the call only has to run through.
        PolygonNesting::freeSpacePolygons(sheet, {square});
        // The 4 x 1 and 1 x 4 boxes have equal areas, and the one that comes earlier in the input
        // is expected first.
        QCOMPARE(PolygonNesting::sortByBoundingBox({rect(0, 0, 1, 1), rect(0, 0, 4, 1), rect(0, 0, 1, 4)}).first(),
                 rect(0, 0, 4, 1));
        // The small square has its centroid at (3, 3), inside the 10 x 10 square; the one in the
        // next check has it at (21, 3), outside.
        QVERIFY(PolygonNesting::centroidInside(PolygonNesting::toPath(rect(2, 2, 2, 2)), square));
        QVERIFY(!PolygonNesting::centroidInside(PolygonNesting::toPath(rect(20, 2, 2, 2)), square));
        QCOMPARE(PolygonNesting::centroid(rect(0, 0, 4, 2)), QPointF(2, 1));
        const PolygonGroup group{rect(0, 0, 3, 3), {rect(1, 1, 1, 1)}};
        QVERIFY(PolygonNesting::containsGroup({group}, group));
        // The outer contour is the same but the hole is missing, so groups only match when their
        // holes match too.
        QVERIFY(!PolygonNesting::containsGroup({group}, {rect(0, 0, 3, 3), {}}));
        // An empty population has no mean to divide by and must give 0.
        QCOMPARE(PolygonNesting::populationDiversity({}), 0.0);
        // The fitness values 1 and 3 each lie 1 away from their mean of 2, and 1 / 2 = 0.5.
        QCOMPARE(PolygonNesting::populationDiversity({{{}, {}, 1.0}, {{}, {}, 3.0}}), 0.5);
        PolygonNesting::clearFreeSpaceCache();
        const double angle = PolygonNesting::randomAngle();
        QVERIFY(angle >= 0 && angle < 360);
    }
};

// Makes the class known to the test runner. The moc file is included after it because a class with
// Q_OBJECT defined in a .cpp file needs its generated code in the same file.
VT_REGISTER_TEST(TestPolygonNesting);
#include "tst_polygonnesting.moc"
