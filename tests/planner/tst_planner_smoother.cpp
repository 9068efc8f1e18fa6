/*
 * Tests the planner's velocity smoothing from its parts up to whole motions: filter tables, ring
 * filter, spline segments with their speed limits, and the two functions that turn a path into
 * velocity points. Paths come from one helper with fixed limits, and a second helper runs a
 * smoother while swallowing what it prints. Whole motions are judged by properties such as step
 * length, point count and finite values, while tables, ramp values and the printed limits are
 * compared with fixed numbers. A motion's last point is its first one again, so scans along the
 * path leave it out.
 */
#include "plannertestsupport.h"
#include "planner/velocitysmoother.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace trajectoryPlanner;

namespace {

// The acceleration, jerk and tolerances set here are repeated as {30, 3000, 50000, 0.08, 0.05} in
// the tests that call buildSegment directly. Change both together, or those tests check a segment
// under other limits than the motion uses.
MotionSplinePath path(const std::vector<Point2D> &points, double vMax = 30)
{
    MotionSplinePath p;
    p.points = points;
    p.vMax = vMax;
    p.aMax = 3000;
    p.jMax = 50000;
    p.cornerTolerance = 0.08;
    p.contourTolerance = 0.05;
    return p;
}

// Takes the smoother as a function pointer so that both variants, filteredVelocityPoints and
// velocityPoints, go through the same capture. The captured text is dropped here; a test of the
// output has to hold its own capture.
std::vector<VelocityPoint> quietly(std::vector<VelocityPoint> (*smoother)(const MotionSplinePath &),
                                   const MotionSplinePath &p)
{
    plannertest::StdoutCapture capture;
    return smoother(p);
}

} // namespace

// Qt Test runs the private slots as tests, so a helper added among them would be run as a test
// too; helpers stay in the unnamed namespace above.
class TestPlannerSmoother : public QObject
{
    Q_OBJECT

private slots:
    void filterTables()
    {
        const FirTable &a = firstFirTable(), &b = secondFirTable();
        QCOMPARE(a[0], 0.00357233478201741);
        QCOMPARE(a[40], a[0]);
        QCOMPARE(a[10], 0.024824788490629);
        QCOMPARE(a[20], 0.0464161439652858);
        QCOMPARE(b[0], 0.00246904413157475);
        QCOMPARE(b[10], 0.0239211818467288);
        QCOMPARE(b[20], 0.0494019474716406);
        double sumA = 0, sumB = 0;
        for (int n = 0; n <= 40; ++n) {
            sumA += a[n];
            sumB += b[n];
        }
        // Coefficients that add up to 1 make a constant input come out unchanged once the filter
        // is full.
        QVERIFY(std::abs(sumA - 1) < 1e-15 && std::abs(sumB - 1) < 1e-15);
        for (int n = 41; n <= 100; ++n)
            QVERIFY(a[n] == 0 && b[n] == 0);
    }

    void constantInputReachesItsValue()
    {
        // With k inputs pushed, only the first k coefficients have contributed. At push 40 the
        // last one is still missing, 7.5 * 0.00357 = 0.027, so the output reaches 7.5 at push 41
        // and not before.
        FirFilter f;
        f.reset();
        double out = 0;
        for (int k = 1; k <= 41; ++k) {
            out = f.push(7.5, firstFirTable());
            if (k < 41)
                QVERIFY(out < 7.5 - 1e-6);
        }
        QVERIFY(std::abs(out - 7.5) < 1e-12);
        // The ring wraps after 101 inputs and keeps the value.
        for (int k = 0; k < 150; ++k)
            out = f.push(7.5, firstFirTable());
        QVERIFY(std::abs(out - 7.5) < 1e-12);
        // After a reset the first output must be the first coefficient alone; anything left of the
        // 7.5 inputs would show up in it.
        f.reset();
        QCOMPARE(f.push(1, firstFirTable()), firstFirTable()[0]);
    }

    void straightPathAtTheSpeedLimit()
    {
        const std::vector<VelocityPoint> motion =
            quietly(filteredVelocityPoints, path({Point2D(0, 0), Point2D(1, 0), Point2D(2, 0)}));
        // 2 mm at 30 mm/s, one point per millisecond, then the first point again at rest.
        QVERIFY(motion.size() >= 66 && motion.size() <= 69);
        // The bound k + 1 < size leaves out the jump back to the start. Positions advance by the
        // full 30 mm/s * 1 ms = 0.03 mm from the first step on, although the reported velocity is
        // still ramping up.
        for (size_t k = 1; k + 1 < motion.size(); ++k) {
            const double step = std::hypot(motion[k].position.x - motion[k - 1].position.x,
                                           motion[k].position.y - motion[k - 1].position.y);
            QVERIFY2(std::abs(step - 0.03) < 1e-9, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(step)));
            QVERIFY(std::abs(motion[k].position.y) < 1e-12);
        }
        // Both filters full (81 steps) would show 30 mm/s; the ramp of the filters is still rising.
        QVERIFY(motion[60].velocity.x > motion[20].velocity.x);
        QVERIFY(motion[60].velocity.x < 30 + 1e-9);
        QCOMPARE(motion.back().position.x, 0.0);
        QCOMPARE(motion.back().velocity.norm, 0.0);
    }

    void segmentLimitsOnAStraightPath()
    {
        const MotionSplinePath p = path({Point2D(0, 0), Point2D(1, 0), Point2D(2, 0)});
        const SplineSegment s = buildSegment(p, 0, {30, 3000, 50000, 0.08, 0.05});
        // On a straight path the handles sit at the thirds of the 1 mm chord.
        QVERIFY(std::abs(s.c0.x - 1.0 / 3) < 1e-12 && std::abs(s.c1.x - 2.0 / 3) < 1e-12);
        QCOMPARE(s.speedLimit(0.5, {30, 3000, 50000, 0.08, 0.05}), 30.0);
    }

    void cornerSlowsTheMotion()
    {
        const MotionSplinePath p = path({Point2D(0, 0), Point2D(5, 0), Point2D(5, 5)});
        const SplineSegment s = buildSegment(p, 0, {30, 3000, 50000, 0.08, 0.05});
        // The handle at the corner is held to the tolerance / |sin 45 degrees|.
        QVERIFY(std::abs(std::hypot(s.c1.x - 5, s.c1.y) - 0.08 / std::sin(3.141592653589793 / 4)) < 1e-12);
        const std::vector<VelocityPoint> motion = quietly(filteredVelocityPoints, p);
        double slowest = 1e300;
        // Skips 100 points at each end, more than the 81 steps the filters need to fill, so that
        // the ramps are not taken for the corner. A motion too short for this range leaves 1e300
        // and fails the check below.
        for (size_t k = 100; k + 100 < motion.size(); ++k)
            slowest = std::min(slowest, motion[k].velocity.norm);
        QVERIFY(slowest < 20);
        QCOMPARE(motion.back().position.x, 0.0);
    }

    void onePointAndNoPoint()
    {
        const std::vector<VelocityPoint> one = quietly(filteredVelocityPoints, path({Point2D(3, 4)}));
        QCOMPARE(int(one.size()), 2);
        QCOMPARE(one[0].position.norm, 5.0);
        QCOMPARE(one[1].velocity.norm, 0.0);
        QVERIFY(quietly(filteredVelocityPoints, path({})).empty());
    }

    // The walk ends and writes only finite points, also for repeated points, hairpins and a
    // speed limit of (almost) nothing.
    void walkAlwaysEnds()
    {
        QRandomGenerator rng(2913);
        for (int i = 0; i < 40; ++i) {
            std::vector<Point2D> points{Point2D(0, 0)};
            for (int k = 0; k < 6; ++k) {
                // Kinds 2 and 3 take a random step of up to 2 mm per axis, as does kind 1 while
                // there is no earlier point to go back to.
                const int kind = int(rng.bounded(4));
                if (kind == 0)
                    points.push_back(points.back()); // repeated point
                else if (kind == 1 && points.size() > 1)
                    points.push_back(points[points.size() - 2]); // straight back
                else
                    points.emplace_back(points.back().x + rng.bounded(4.0) - 2, points.back().y + rng.bounded(4.0) - 2);
            }
            for (const VelocityPoint &v : quietly(filteredVelocityPoints, path(points))) {
                QVERIFY(std::isfinite(v.position.x) && std::isfinite(v.position.y));
                QVERIFY(std::isfinite(v.velocity.x) && std::isfinite(v.velocity.y));
            }
        }
        const std::vector<VelocityPoint> crawl =
            quietly(filteredVelocityPoints, path({Point2D(0, 0), Point2D(0.002, 0)}, 1e-12));
        // At 1e-12 mm/s the 0.002 mm would take 2e12 points of one millisecond each, so the bound
        // holds only if the walk keeps a least advance per point.
        QVERIFY(crawl.size() > 2 && crawl.size() < 2100);
    }

    void printsItsLimits()
    {
        plannertest::StdoutCapture capture;
        filteredVelocityPoints(path({Point2D(0, 0)}));
        // T1 is vMax / aMax = 30 / 3000 = 0.01 s and T2 is aMax / jMax = 3000 / 50000 = 0.06 s;
        // the number beside each is 1 / (2 * pi * T), for example 15.9155 for T1.
        QCOMPARE(capture.text(), QStringLiteral("T1:[  0.0100\t 15.9155]\tT2:[  0.0600\t  2.6526]\tvMax: 30.0000\t"
                                                "aMax:3000.0000\tjMax:50000.0000\n"));
    }

    void chordLengthFormDropsStraightInteriorPoints()
    {
        const std::vector<VelocityPoint> motion =
            quietly(velocityPoints, path({Point2D(0, 0), Point2D(1, 0), Point2D(2, 0)}));
        // The moving average ramps the speed at both ends; in between, nothing changes.
        QVERIFY(motion.size() < 60);
        QCOMPARE(motion.front().position.x, 0.0);
        QCOMPARE(motion.back().position.x, 0.0);
    }

    void ramp()
    {
        // A time before the start gives the end value 10, not 0. The others follow a ramp lasting
        // 1 + 0.2: at 0.1 the slope is still building up, 0.5 * (10 / 0.2) * 0.1 * 0.1 = 0.25, and
        // 1.1 mirrors this with 10 - 0.25.
        QCOMPARE(rampValue(0, 10, -1, 1, 0.2), 10.0);
        QCOMPARE(rampValue(0, 10, 0.1, 1, 0.2), 0.25);
        QCOMPARE(rampValue(0, 10, 0.6, 1, 0.2), 5.0);
        QVERIFY(std::abs(rampValue(0, 10, 1.1, 1, 0.2) - 9.75) < 1e-12);
        QCOMPARE(rampValue(0, 10, 2, 1, 0.2), 10.0);
    }
};

VT_REGISTER_TEST(TestPlannerSmoother);
#include "tst_planner_smoother.moc"
