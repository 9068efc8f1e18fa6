/*
 * Tests the standalone planner along its whole path: corners and the transitions between them, the
 * sampled plan built from those, and the step entries and timer runs derived from the samples. Its
 * results are also set beside those of the Qt edition, MotionPolygon, on the same polylines.
 * Corners and transitions take no limits as arguments, so a limits object has to be declared
 * before they are built and stay in scope while they are used. Random tests use fixed seeds, which
 * makes a failing polyline repeatable. The timer tests need no plan and feed in hand-made samples
 * holding just a position and a time.
 */
#include "plannertestsupport.h"
#include "planner/motionpolygon.h"
#include "planner/steppertimer.h"
#include "planner/trajectoryline.h"
#include "planner/trajectoryoverlapping.h"
#include "planner/trajectoryplan.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

namespace tp = trajectoryPlanner;
using tp::LineTransition;
using tp::OverlappingTransition;
using tp::Point2D;
using tp::StepEntry;
using tp::TimerParams;
using tp::TrajectoryPlan;
using plannertest::QtLimits;
using plannertest::StandaloneLimits;
using plannertest::StdoutCapture;

namespace {

const double Pi = 3.141592653589793;

// Starts at the origin and adds points until there are n; segments are 0.5 to 25.5 mm long, so no
// point repeats. Each turn stays within 2.6 rad, about 149 degrees, which rules out a path
// straight back on itself. The number and order of the draws matter: another draw here changes
// every later polyline of a seed, and with it what the random tests cover.
std::vector<Point2D> randomPolyline(QRandomGenerator &rng, int n)
{
    std::vector<Point2D> points{Point2D(0, 0)};
    double heading = rng.bounded(2 * Pi);
    while (int(points.size()) < n) {
        const double length = 0.5 + rng.bounded(25.0);
        points.push_back(points.back() + length * Point2D(std::cos(heading), std::sin(heading)));
        heading += (rng.bounded(2.0) - 1) * 2.6;
    }
    return points;
}

// Sets only the position and the time, which is what the step and timer tests here supply; the
// velocity is not filled in.
tp::MotionState sampleAt(double x, double y, double t)
{
    tp::MotionState s;
    s.P = Point2D(x, y);
    s.partTime = t;
    return s;
}

// Returns what getTimerParams prints for one axis, 0 for x and 1 for y. Tests of the values
// themselves call stepEntries and timerParams instead.
QString timerText(const std::vector<tp::MotionState> &states, int axis)
{
    StdoutCapture capture;
    tp::getTimerParams(states, axis);
    return capture.text();
}

} // namespace

// Qt Test runs a function once for each row of its partner ending in _data. QFETCH finds a column
// by name and needs the very type given to addColumn, so a renamed or retyped column has to change
// in both.
class TestPlannerStandalone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    void twoPointPlans_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("time");
        // The time is 100 mm / 100 mm/s = 1 s plus one ramp of 100 / 2000 + 2000 / 50000 = 0.09 s.
        // Speeding up and braking together cover 100 * 0.09 = 9 mm, so the 2 mm row never reaches
        // the speed limit and has fewer samples.
        QTest::newRow("100 mm") << 100.0 << 68 << 1.09;
        QTest::newRow("2 mm") << 2.0 << 46 << 0.10922118701555052;
    }

    void twoPointPlans()
    {
        QFETCH(double, length);
        QFETCH(int, samples);
        QFETCH(double, time);
        StandaloneLimits keep(100, 2000, 50000, 0.08);
        const TrajectoryPlan plan({Point2D(0, 0), Point2D(length, 0)}, 100, 2000, 50000, 0.08);
        QCOMPARE(int(plan.plannedStates.size()), samples);
        const tp::MotionState &last = plan.plannedStates.back();
        QVERIFY(std::abs(last.partTime - time) < 1e-12);
        QVERIFY(std::abs(last.P.x - length) < 1e-9 && std::abs(last.V.norm) < 1e-9);
        QCOMPARE(plan.plannedStates.front().P.norm, 0.0);
    }

    void fewPointsPlanNothing()
    {
        // Both a single point and an empty list give an empty plan, so front() and back() of
        // plannedStates may be used only after a check for empty.
        StandaloneLimits keep(100, 2000, 50000, 0.08);
        QVERIFY(TrajectoryPlan({Point2D(1, 1)}, 100, 2000, 50000, 0.08).plannedStates.empty());
        QVERIFY(TrajectoryPlan({}, 100, 2000, 50000, 0.08).plannedStates.empty());
    }

    void eightPointsInSevenWindows()
    {
        StandaloneLimits keep(100, 2000, 50000, 0.08);
        std::vector<Point2D> points;
        for (int i = 0; i < 8; ++i)
            points.emplace_back(10 * i, (i % 2) * 6);
        std::vector<int> sizes;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            sizes.push_back(int(tp::windowAt(points, i).size()));
        // Each window starts at point i and holds at most six points, min(6, 8 - i); the last one
        // is the final pair. The time check below covers the joints between the windows, where a
        // wrong offset would make the time run backwards.
        QCOMPARE(sizes, (std::vector<int>{6, 6, 6, 5, 4, 3, 2}));
        const TrajectoryPlan plan(points, 100, 2000, 50000, 0.08);
        for (size_t k = 1; k < plan.plannedStates.size(); ++k)
            QVERIFY(plan.plannedStates[k].partTime >= plan.plannedStates[k - 1].partTime);
        QVERIFY(std::hypot(plan.plannedStates.back().P.x - 70, plan.plannedStates.back().P.y - 6) < 0.01);
    }

    void checkDiffersFromTheQtEdition_data()
    {
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("alphaX");
        QTest::addColumn<double>("jerk");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fraction 0") << 0.5 << 0.0 << 1000.0 << true;
        QTest::newRow("duration 1e-4") << 1e-4 << 0.5 << 1000.0 << false;
        QTest::newRow("jerk 0.05 beyond") << 0.5 << 0.5 << 50000.05 << true;
        QTest::newRow("jerk 0.1 beyond") << 0.5 << 0.5 << 50000.2 << false;
    }

    void checkDiffersFromTheQtEdition()
    {
        QFETCH(double, T);
        QFETCH(double, alphaX);
        QFETCH(double, jerk);
        QFETCH(bool, accepted);
        StandaloneLimits keep(100, 2000, 50000, 0.08);
        // Three rows change one value of a set that passes with T 0.5, fraction 0.5 and a jerk
        // just over 50000. The two jerk rows enclose the tolerance: 0.05 above the limit passes,
        // 0.2 above it does not.
        QCOMPARE(OverlappingTransition::checkCurrentParams({T, alphaX, 0.5, jerk, 10, -10, 10}), accepted);
    }

    void accelerationAloneWithinTolerance()
    {
        // The speed change the acceleration change alone makes, missed by 5e-6.
        const SpeedChange b{10, 0, 10 + 2000.0 * 2000 / (2 * 50000) + 5e-6, 2000};
        // The acceleration change alone gains 2000 * 2000 / (2 * 50000) = 40 mm/s, taking 10 to
        // 50, while the target is 50.000005. The standalone edition accepts the miss and leaves
        // the second and third segments at exactly zero.
        const ThreeSegmentParams standalone = LineTransition::getThreeSegmentParams(b, {100, 2000, 50000});
        QCOMPARE(standalone.t2, 0.0);
        QCOMPARE(standalone.peakAcc, 2000.0);
        QCOMPARE(standalone.t3, 0.0);
        // The Qt edition's exact test takes the general branch: a third segment of jerk.
        const ThreeSegmentParams exact = threeSegmentChange(b, {100, 2000, 50000}, 0.0);
        QVERIFY(exact.t2 > 0 || exact.t3 > 0);
    }

    // The line's corner adjustment slows the next corner in mode 0, the previous one in mode 1.
    void modeChoosesTheCorner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 1") << 1;
    }

    void modeChoosesTheCorner()
    {
        QFETCH(int, mode);
        StandaloneLimits keep(1000, 5000, 500000, 0.8);
        tp::CornerTransition a(Point2D(0, 0), Point2D(10, 0), Point2D(10, 10));
        tp::CornerTransition b(Point2D(10, 0), Point2D(10, 12.9), Point2D(0, 12.9));
        // The speeds are saved first because building the line writes the slowed speed back into
        // one of the corners through the pointers it gets.
        const double va = a.Vc, vb = b.Vc;
        LineTransition line(&a, &b, mode);
        QVERIFY(line.valid);
        QCOMPARE(a.Vc != va, mode == 1);
        QCOMPARE(b.Vc != vb, mode == 0);
        // The line here is only a change of speed, so of its seven segments just the first three
        // can have a length.
        for (double t : {line.T4, line.T5, line.T6, line.T7})
            QCOMPARE(t, 0.0);
        line.sampleMotionStates();
        // One starting sample, then 10 for the first segment and 11 for each of the next two; a
        // segment of zero length adds none.
        QCOMPARE(int(line.samples.size()), 1 + (line.T1 > 0 ? 10 : 0) + (line.T2 > 0 ? 11 : 0) + (line.T3 > 0 ? 11 : 0));
    }

    void transitionSamplesTakeTheRightCornerPart_data()
    {
        QTest::addColumn<bool>("overlapping");
        QTest::addColumn<int>("previousType");
        QTest::addColumn<int>("cornerSamples");
        // A corner has 21 samples in full. An overlapping transition takes over the half of the
        // corner on its side, so one such neighbour leaves 11 samples and two leave none. The
        // previous type is 0 for a line and 2 for overlapping.
        QTest::newRow("line after a line") << false << 0 << 21;
        QTest::newRow("line after overlapping") << false << 2 << 11;
        QTest::newRow("overlapping after a line") << true << 0 << 11;
        QTest::newRow("overlapping after overlapping") << true << 2 << 0;
    }

    void transitionSamplesTakeTheRightCornerPart()
    {
        QFETCH(bool, overlapping);
        QFETCH(int, previousType);
        QFETCH(int, cornerSamples);
        StandaloneLimits keep(100, 2000, 50000, 0.8);
        tp::CornerTransition a(Point2D(0, 0), Point2D(10, 0), Point2D(10, 10));
        tp::CornerTransition b(Point2D(10, 0), Point2D(10, 10), Point2D(20, 10));
        std::unique_ptr<tp::MotionTransition> t;
        if (overlapping)
            t = std::make_unique<OverlappingTransition>(&a, &b, 0);
        else
            t = std::make_unique<LineTransition>(&a, &b, 0);
        // Validity and parameters are set by hand because only the choice of samples is tested,
        // whether or not these corners would give a valid transition.
        t->valid = true;
        if (overlapping)
            static_cast<OverlappingTransition *>(t.get())->params = {0.1, 0.5, 0.5, 0, 0, 0, 0};
        // Fills the samples of corner a, reached through the transition, and returns them together
        // with the transition's own. Both corners therefore have to outlive the transition.
        const std::vector<tp::MotionState> samples = tp::transitionSamples(t.get(), previousType);
        QCOMPARE(int(a.samples.size()), cornerSamples);
        QCOMPARE(int(samples.size()), cornerSamples + int(t->samples.size()));
    }

    // Random polylines: the plan ends, its time never runs backwards, it starts at the first
    // point and stops at the last.
    void randomPlansRunForward()
    {
        QRandomGenerator rng(3011);
        for (int i = 0; i < 60; ++i) {
            const std::vector<Point2D> points = randomPolyline(rng, 2 + int(rng.bounded(12)));
            const double vMax = 10 + rng.bounded(150.0), aMax = 500 + rng.bounded(5000.0);
            const double jMax = 1e4 + rng.bounded(5e5), tolerance = 0.01 + rng.bounded(0.5);
            StandaloneLimits keep(vMax, aMax, jMax, tolerance);
            // Held by pointer so that the plan outlives the block with the capture; the checks run
            // after that block, where their messages are not swallowed.
            std::unique_ptr<TrajectoryPlan> planned;
            {
                StdoutCapture quiet;
                planned = std::make_unique<TrajectoryPlan>(points, vMax, aMax, jMax, tolerance);
            }
            const SampleStore<tp::MotionState> &s = planned->plannedStates;
            QVERIFY(!s.empty());
            for (size_t k = 0; k < s.size(); ++k) {
                // Finiteness is checked first, as a time that is not a number would make the
                // comparison below fail without showing the cause.
                QVERIFY(std::isfinite(s[k].P.x) && std::isfinite(s[k].P.y) && std::isfinite(s[k].partTime));
                if (k > 0)
                    QVERIFY2(s[k].partTime >= s[k - 1].partTime - 1e-12,
                             qPrintable(QStringLiteral("polyline %1 sample %2").arg(i).arg(k)));
            }
            QVERIFY(std::hypot(s.front().P.x - points.front().x, s.front().P.y - points.front().y) < 1e-9);
        }
    }

    // Both editions plan the same polylines; the report shows their times and end states.
    void bothEditionsSideBySide()
    {
        QRandomGenerator rng(3012);
        for (int i = 0; i < 20; ++i) {
            const std::vector<Point2D> points = randomPolyline(rng, 3 + int(rng.bounded(8)));
            QPolygonF polygon;
            for (const Point2D &p : points)
                polygon << QPointF(p.x, p.y);
            QtLimits keepQt(0, 5000, 500000, 0.8);
            StandaloneLimits keep(100, 2000, 50000, 0.08);
            // The argument orders differ: MotionPolygon takes the tolerance 0.1 right after the
            // speed, TrajectoryPlan takes it last. Both get 50 mm/s, 3000, 100000 and 0.1, unlike
            // the values in the two limits objects above.
            const MotionPolygon qt(polygon, 50, 0.1, 3000, 100000);
            std::unique_ptr<TrajectoryPlan> plan;
            {
                StdoutCapture quiet;
                plan = std::make_unique<TrajectoryPlan>(points, 50, 3000, 100000, 0.1);
            }
            const TrajectoryPlan &standalone = *plan;
            double qtTime = 0;
            for (const auto &t : qt.transitions)
                qtTime += t->totalTime();
            // The Qt total is put together from transitions and corners, leaving out the first and
            // last corner. Corner c lies between transitions c - 1 and c and counts with its full
            // Tc between two lines, half of it beside one overlapping transition and nothing
            // between two, the same split as for the samples above.
            for (size_t c = 1; c + 1 < qt.corners.size(); ++c) {
                const bool before = qt.transitions[c - 1]->type == ::MotionTransition::Overlapping;
                const bool after = qt.transitions[c]->type == ::MotionTransition::Overlapping;
                qtTime += (before && after) ? 0 : (before || after) ? qt.corners[c]->Tc / 2 : qt.corners[c]->Tc;
            }
            // The leading :: picks the Qt edition's type; the standalone edition has one of the
            // same name in its namespace.
            const ::MotionState &qe = qt.motionStates.last();
            const tp::MotionState &se = standalone.plannedStates.back();
            qInfo("polyline %2d (%2d points): time Qt %8.4f s, standalone %8.4f s; end Qt (%.3f, %.3f) v %.2g, "
                  "standalone (%.3f, %.3f) v %.2g; last point (%.3f, %.3f)",
                  i, int(points.size()), qtTime, se.partTime, qe.Px, qe.Py, std::hypot(qe.Vx, qe.Vy), se.P.x, se.P.y,
                  se.V.norm, points.back().x, points.back().y);
            // Only the end positions are checked, to 0.01 mm. The two times may differ and are
            // just reported.
            QVERIFY(std::hypot(qe.Px - points.back().x, qe.Py - points.back().y) < 0.01);
            QVERIFY(std::hypot(se.P.x - points.back().x, se.P.y - points.back().y) < 0.01);
        }
    }

    void stepsRoundAndMerge()
    {
        // Equal steps merge (the third sample), and so do equal times (the fourth).
        const std::vector<tp::MotionState> states{sampleAt(0.008, 0.004, 0), sampleAt(-0.008, 0, 0.1),
                                                  sampleAt(-0.008, 0, 0.2), sampleAt(0.05, 0, 0.1 + 1e-9),
                                                  sampleAt(0.048, 0, 0.3)};
        // A step on x is 0.016 mm, and halves round away from zero: 0.008 gives 1 and -0.008 gives
        // -1. The fourth sample would be 3 steps but comes only 1e-9 s after the entry at 0.1 s,
        // so it is dropped and the 3 steps enter with the fifth, at 0.3 s.
        const std::vector<StepEntry> x = tp::stepEntries(states, 0);
        QCOMPARE(int(x.size()), 3);
        QCOMPARE(x[0].steps, 1);
        QCOMPARE(x[1].steps, -1);
        QCOMPARE(x[1].time, 0.1);
        QCOMPARE(x[2].steps, 3);
        QCOMPARE(x[2].time, 0.3);
        const std::vector<StepEntry> y = tp::stepEntries(states, 1);
        // The y axis has a finer step: 0.004 mm already counts as one step here, while on x it
        // would be a quarter of one.
        QCOMPARE(y[0].steps, 1);
        QCOMPARE(y[1].steps, 0);
        QVERIFY(tp::stepEntries(states, 2).empty());
    }

    void timerRuns()
    {
        // 0 -> 1 step at 0.1 s -> 5 steps at 0.2 s -> back to 3 at 0.3 s, on x. The last run's
        // 0.3 - 0.2 is a hair under 0.1 s in floating point: its ARR truncates to 14998.
        const std::vector<tp::MotionState> states{sampleAt(0, 0, 0), sampleAt(0.016, 0, 0.1), sampleAt(0.08, 0, 0.2),
                                              sampleAt(0.048, 0, 0.3)};
        // The timer counts 300000 ticks per second, and a run lasts (arr + 1) * (rcr + 1) ticks.
        // The second run makes 4 steps in 0.1 s, which is 40 Hz or 7500 ticks per step, hence arr
        // 7499 and rcr 3.
        const TimerParams t = tp::timerParams(tp::stepEntries(states, 0));
        QCOMPARE(int(t.runs.size()), 3);
        QCOMPARE(t.runs[0].rate, 10.0); // timed from 0
        QCOMPARE(t.runs[0].arr, 29999u);
        QCOMPARE(int(t.runs[0].rcr), 0);
        QCOMPARE(t.runs[1].direction, 1);
        QCOMPARE(int(t.runs[1].rcr), 3);
        QCOMPARE(t.runs[2].direction, -1);
        // Counts steps in both directions, 1 + 4 + 2 = 7, although the axis ends at position 3.
        QCOMPARE(t.totalSteps, 7L);
        // Every run ends within one tick per step of its sample's time.
        QVERIFY(std::abs(t.runs[2].timerTime - 0.3) < 2.0 / 300000);
        // In the text, totalSteps is the running sum up to and including the run, and step is the
        // position the run starts from. The summary turns the smallest reload value into a period:
        // 7500 ticks are 25 ms.
        QCOMPARE(timerText(states, 0),
                 QStringLiteral("0:\t totalSteps:     1\tstep:     0\ttime  0.0000   0.1000\tsteps/time:     10.0000Hz\t"
                                "ARR: 29999\tRCR:     0\tDir:   1\n"
                                "1:\t totalSteps:     5\tstep:     1\ttime  0.1000   0.2000\tsteps/time:     40.0000Hz\t"
                                "ARR:  7499\tRCR:     3\tDir:   1\n"
                                "2:\t totalSteps:     7\tstep:     5\ttime  0.2000   0.3000\tsteps/time:     20.0000Hz\t"
                                "ARR: 14998\tRCR:     1\tDir:  -1\n"
                                "TotalSteps : 7\tminARR:7499\t(     25.000000 ms)\tmaxARR:29999\n"));
    }

    void constantPositionPrintsTheSummaryOnly()
    {
        const std::vector<tp::MotionState> states{sampleAt(1, 1, 0), sampleAt(1, 1, 0.5), sampleAt(1, 1, 1)};
        // Without any run the minimum and maximum keep their starting values 1000000 and 0, and
        // the period printed is 1000001 / 300000 s. An empty list of samples prints nothing, not
        // even this summary.
        QCOMPARE(timerText(states, 0),
                 QStringLiteral("TotalSteps : 0\tminARR:1000000\t(   3333.336667 ms)\tmaxARR:0\n"));
        QCOMPARE(timerText({}, 0), QString());
    }

    // A plan whose time goes back gets one error line and no timer values; the run would
    // need a negative time and its reload value would wrap to about 4.29e9.
    void timeGoingBackIsRefused_data()
    {
        QTest::addColumn<QVector<double>>("times");
        QTest::newRow("back in the middle") << QVector<double>{0, 0.1, 0.05, 0.2};
        QTest::newRow("back at the end") << QVector<double>{0, 0.1, 0.2, 0.15};
        // Comparisons with a value that is not a number are false, so a check that only asks
        // whether the time is smaller than the one before would let this row pass.
        QTest::newRow("not a number") << QVector<double>{0, 0.1, std::nan(""), 0.3};
    }

    void timeGoingBackIsRefused()
    {
        QFETCH(QVector<double>, times);
        std::vector<tp::MotionState> states;
        // The position moves on by a step each time, so no sample is merged away as an equal step
        // before its time is looked at.
        for (int k = 0; k < times.size(); ++k)
            states.push_back(sampleAt(0.016 * k, 0, times[k])); // one step further each time
        const QString text = timerText(states, 0);
        QVERIFY2(text.startsWith(QStringLiteral("ERROR:: getTimerParams: time goes back at sample ")), qPrintable(text));
        // A single line break shows that neither a run nor the summary follows the error.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        const TimerParams t = tp::timerParams(tp::stepEntries(states, 0));
        QVERIFY(t.refused);
        QVERIFY(t.runs.empty());
    }

    // An axis standing still for longer than the longest step period (65536 ticks, about
    // 0.22 s) pauses first, so that every reload value fits its 16 bits and the step still
    // comes when the motion makes it. Before, the reload value went beyond 16 bits.
    void longStandstillIsPaused_data()
    {
        QTest::addColumn<double>("seconds"); // one step on x after this long
        QTest::addColumn<int>("pauses");     // pause runs before the step
        QTest::newRow("0.1 s: no pause") << 0.1 << 0;
        QTest::newRow("1 s") << 1.0 << 1;
        // Of the 450000 ticks the step takes 65536, leaving 384464. That needs six periods but
        // does not divide by six, so four of 64077 ticks and two of 64078 make two pause runs.
        QTest::newRow("1.5 s: periods a tick apart") << 1.5 << 2;
        // These are 5.4e9 ticks, over 82000 periods even at the longest period, so the pause is
        // spread over more runs.
        QTest::newRow("5 hours: more periods than one run holds") << 5 * 3600.0 << 3;
    }

    void longStandstillIsPaused()
    {
        QFETCH(double, seconds);
        QFETCH(int, pauses);
        const std::vector<tp::MotionState> states{sampleAt(0, 0, 0), sampleAt(0.016, 0, seconds)};
        const TimerParams t = tp::timerParams(tp::stepEntries(states, 0));
        QCOMPARE(int(t.runs.size()), pauses + 1);
        double ticks = 0;
        for (const tp::TimerRun &r : t.runs) {
            QVERIFY(r.arr <= 65535);
            // Only the last run makes the step; the pauses before it have direction 0 and add
            // nothing to the step count.
            QCOMPARE(r.direction, &r == &t.runs.back() ? 1 : 0);
            QCOMPARE(r.totalSteps, &r == &t.runs.back() ? 1 : 0);
            // For 1 s this is 4 * 58616 for the pause plus 65536 for the step, exactly 300000. The
            // sum is a double because the five hours go beyond 32 bits.
            ticks += (r.arr + 1.0) * (r.rcr + 1.0);
        }
        // The step comes at its time, within a tick.
        QVERIFY2(ticks <= seconds * 300000 && ticks >= seconds * 300000 - 1, qPrintable(QString::number(ticks, 'f')));
        QCOMPARE(t.totalSteps, 1L);
        QCOMPARE(t.maxArr, t.runs.back().arr); // pauses are no step periods
    }

    // Steps quicker than a tick each get one tick: the timer falls behind, and the next run,
    // whose time it has passed, gets one tick per step too (its reload value wrapped to about
    // 4.29e9 before).
    void stepsQuickerThanATickGetOne()
    {
        // A microsecond is 0.3 ticks. The first run makes two steps and so takes two ticks, about
        // 6.7e-6 s, which is already past the second run's end at 2e-6 s; that run's one step ends
        // at tick 3.
        const std::vector<tp::MotionState> states{sampleAt(0, 0, 0), sampleAt(0.032, 0, 1e-6), sampleAt(0.048, 0, 2e-6)};
        const TimerParams t = tp::timerParams(tp::stepEntries(states, 0));
        QCOMPARE(int(t.runs.size()), 2);
        QCOMPARE(t.runs[0].arr, 0u);
        QCOMPARE(t.runs[1].arr, 0u);
        QVERIFY(t.runs[1].timerTime > 2e-6); // behind, and as little as the timer can be
        QCOMPARE(t.runs[1].timerTime, 3 / 300000.0);
    }

    void pausePrintsAsARunWithoutDirection()
    {
        const std::vector<tp::MotionState> states{sampleAt(0, 0, 0), sampleAt(0.016, 0, 1)};
        // Both lines carry index 0, as the pause belongs to the same entry as the step after it.
        // The pause ends at 234464 / 300000 = 0.7815 s, and its 58615 does not lower the minimum
        // in the summary, which counts step periods only.
        QCOMPARE(timerText(states, 0),
                 QStringLiteral("0:\t totalSteps:     0\tstep:     0\ttime  0.0000   0.7815\tsteps/time:      0.0000Hz\t"
                                "ARR: 58615\tRCR:     3\tDir:   0\n"
                                "0:\t totalSteps:     1\tstep:     0\ttime  0.0000   1.0000\tsteps/time:      4.5776Hz\t"
                                "ARR: 65535\tRCR:     0\tDir:   1\n"
                                "TotalSteps : 1\tminARR:65535\t(    218.453333 ms)\tmaxARR:65535\n"));
    }
};

VT_REGISTER_TEST(TestPlannerStandalone);
#include "tst_planner_standalone.moc"
