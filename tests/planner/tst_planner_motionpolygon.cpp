/*
 * Tests the planning of whole polylines: which windows of edges are planned, the order and times
 * of the stored samples, and the quality of the resulting motion. A MotionPolygon plans in its
 * constructor, and the tests then read its corners, transitions and samples. report() condenses a
 * plan into a few extremes, while other tests sample the parts again or plan the same points with
 * PlainMotionPolygon and compare the samples.
 */
#include "plannertestsupport.h"
#include "planner/linetransition.h"
#include "planner/motionpolygon.h"
#include "planner/overlappingtransition.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using plannertest::PlainMotionPolygon;
using plannertest::QtLimits;

namespace {

const double Pi = 3.141592653589793;

// Records the number of edges of every window.
class WindowRecorder : public MotionPolygon
{
public:
    // The Deferred base constructor leaves the planning to this class. Virtual calls made while a
    // base is being constructed do not reach an override, and windowEdges does not exist yet at
    // that time, so plan() has to be called from this body.
    explicit WindowRecorder(const QPolygonF &points)
        : MotionPolygon(points, 100, 0.8, 2000, 50000, Deferred())
    {
        plan();
    }
    QVector<int> windowEdges;

protected:
    void restoreCornersAfterWindow(int first, int edges) override
    {
        windowEdges << edges;
        // The base version must still run, otherwise the corners would not be restored and later
        // windows would start from changed ones.
        MotionPolygon::restoreCornersAfterWindow(first, edges);
    }
};

QPolygonF polyline(const QVector<QPointF> &points)
{
    return QPolygonF(points);
}

// Sixteen points on a circle of radius 10, 9 degrees apart from 0 to 135 degrees, joined by edges
// of about 1.57 mm. The first point is added again at the end, which closes the shape with a chord
// of about 18.5 mm.
QPolygonF builtInArc()
{
    QPolygonF arc;
    for (int k = 0; k <= 15; ++k)
        arc << QPointF(10 * std::cos(k * 2 * Pi / 40), 10 * std::sin(k * 2 * Pi / 40));
    arc << arc.first();
    return arc;
}

double distanceToSegment(const QPointF &p, const QLineF &l)
{
    const QPointF d = l.p2() - l.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // The foot of the perpendicular is clamped to the segment, so beyond an end the distance to
    // that end counts: from (13, 4) to the segment (0, 0)-(10, 0), t = 1.3 becomes 1 and the
    // distance is 5. A segment without length is treated as its first point.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - l.p1(), d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = l.p1() + t * d - p;
    return std::hypot(q.x(), q.y());
}

// The extremes start at 0, so jumpOverSpeed stays 0 when no jump is larger than the motion
// explains.
struct PlanReport
{
    double speed = 0, accX = 0, accY = 0, jerkX = 0, jerkY = 0, jump = 0, jumpOverSpeed = 0, deviation = 0;
    double time = 0;
    bool finite = true;
};

PlanReport report(const MotionPolygon &plan)
{
    PlanReport r;
    const SampleStore<MotionState> &s = plan.motionStates;
    for (size_t i = 0; i < s.size(); ++i) {
        // Finiteness needs a flag of its own: std::max(r, NaN) returns r, so a NaN sample would
        // leave the maxima below unchanged and go unnoticed.
        for (double v : {s[i].T, s[i].Px, s[i].Py, s[i].Vx, s[i].Vy, s[i].Ax, s[i].Ay, s[i].Jx, s[i].Jy})
            r.finite = r.finite && std::isfinite(v);
        r.speed = std::max(r.speed, std::hypot(s[i].Vx, s[i].Vy));
        r.accX = std::max(r.accX, std::abs(s[i].Ax));
        r.accY = std::max(r.accY, std::abs(s[i].Ay));
        r.jerkX = std::max(r.jerkX, std::abs(s[i].Jx));
        r.jerkY = std::max(r.jerkY, std::abs(s[i].Jy));
        // The nearest of all edges counts, not the one the sample was planned for, so the
        // deviation measures the distance from the drawn shape as a whole.
        double nearest = 1e300;
        for (const QLineF &l : plan.lines)
            nearest = std::min(nearest, distanceToSegment(QPointF(s[i].Px, s[i].Py), l));
        r.deviation = std::max(r.deviation, nearest);
        if (i > 0) {
            const double jump = std::hypot(s[i].Px - s[i - 1].Px, s[i].Py - s[i - 1].Py);
            r.jump = std::max(r.jump, jump);
            // A jump beyond what the speed covers between two samples of one part.
            const double dt = s[i].T - s[i - 1].T;
            // T starts again between parts, so a step that is zero or negative says nothing about
            // the speed and is skipped. The allowance takes the full jerk * dt^3, more than the
            // sixth of it that constant jerk would need.
            if (dt > 0)
                r.jumpOverSpeed = std::max(r.jumpOverSpeed, jump - std::hypot(s[i - 1].Vx, s[i - 1].Vy) * dt
                                                                    - 0.5 * std::hypot(s[i - 1].Ax, s[i - 1].Ay) * dt * dt
                                                                    - std::hypot(s[i - 1].Jx, s[i - 1].Jy) * dt * dt * dt);
        }
    }
    for (const auto &t : plan.transitions)
        r.time += t->totalTime();
    for (const auto &c : plan.corners)
        r.time += c->Tc;
    return r;
}

} // namespace

class TestPlannerMotionPolygon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    void twoPointsPlanOneLine()
    {
        // The speed and tolerance here differ from those given to the plan, so the comparisons at
        // the end show that the planner has put its own values in place.
        QtLimits keep(0, 5000, 500000, 0.8);
        const MotionPolygon plan(polyline({{0, 0}, {100, 0}}), 100, 0.3, 2000, 50000);
        QCOMPARE(int(plan.corners.size()), 2);
        QCOMPARE(int(plan.transitions.size()), 1);
        QCOMPARE(plan.transitions[0]->type, int(MotionTransition::Line));
        QCOMPARE(int(plan.motionStates.size()), 308);
        // The same line as in the single-line test: two speed changes of 0.09 s and 91 mm at speed
        // 100 make 1.09 s.
        QVERIFY(std::abs(plan.transitions[0]->totalTime() - 1.09) < 1e-12);
        const MotionState &last = plan.motionStates.last();
        QVERIFY(std::abs(last.Px - 100) < 1e-9 && std::abs(last.Vx) < 1e-9);
        // The limits stay as the planner set them.
        QCOMPARE(motionPlanner::vMax, 100.0);
        QCOMPARE(motionPlanner::cornerTolerance, 0.3);
    }

    void windowsCoverUpToFourEdges_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QVector<int>>("windows");
        QTest::newRow("2 points") << 2 << QVector<int>{1};
        QTest::newRow("3 points") << 3 << QVector<int>{2, 1};
        // A window starts at each edge in turn and takes up to four of those left. Seven edges
        // give four full windows from edges 0 to 3, then 3, 2 and 1.
        QTest::newRow("8 points") << 8 << QVector<int>{4, 4, 4, 4, 3, 2, 1};
    }

    void windowsCoverUpToFourEdges()
    {
        QFETCH(int, points);
        QFETCH(QVector<int>, windows);
        QtLimits keep(0, 5000, 500000, 0.8);
        QPolygonF zigzag;
        // Steps of 20 across and 15 up or down make edges of 25 mm.
        for (int i = 0; i < points; ++i)
            zigzag << QPointF(20 * i, (i % 2) * 15);
        WindowRecorder plan(zigzag);
        QCOMPARE(plan.windowEdges, windows);
        QCOMPARE(int(plan.transitions.size()), points - 1);
    }

    // Transition 0, corner 1, transition 1, ...: a corner beside an overlapping transition
    // gives its outer half, between two of them nothing. Each sample is stored once: the
    // parts' own lists are empty after the plan, and sampled again they give its samples,
    // with times running on from part to part.
    void samplesInPathOrder()
    {
        QtLimits keep(0, 5000, 500000, 0.8);
        // Both shapes have short edges, about 1.57 mm on the arc and 3 mm in the second one, which
        // leave little room between neighbouring corners.
        for (const QPolygonF &points : {builtInArc(), polyline({{0, 0}, {10, 0}, {10, 3}, {0, 3}, {0, 6}, {10, 6}})}) {
            const MotionPolygon plan(points, 20, 0.8, 5000, 500000);
            QList<MotionState> expected;
            QVector<double> times;
            double start = 0;
            // Collects one part's samples with their times in the whole plan. Lines use
            // transitionTime, other parts use T less the shift, and start then moves on by the
            // duration of the part.
            auto take = [&](QList<MotionState> &part, double shift, bool line, double duration) {
                for (const MotionState &s : qAsConst(part)) {
                    expected << s;
                    times << start + (line ? s.transitionTime : s.T - shift);
                }
                part.clear();
                start += duration;
            };
            const size_t L = plan.transitions.size();
            for (size_t i = 0; i < L; ++i) {
                MotionTransition &t = *plan.transitions[i];
                // The emptiness has to be checked before sampling again, since that fills the very
                // list in question.
                QVERIFY(t.motionStates.isEmpty());
                t.sampleMotionStates();
                const bool line = t.type == MotionTransition::Line;
                // A line moves the clock on by the time of its last sample, so the next part
                // starts where the stored samples of the line end.
                take(t.motionStates, 0, line, line ? t.motionStates.last().transitionTime : t.totalTime());
                // The loop visits the corners between two transitions. The first and the last
                // corner of the polyline add no samples.
                if (i + 1 == L)
                    break;
                const bool before = t.type == MotionTransition::Overlapping;
                const bool after = plan.transitions[i + 1]->type == MotionTransition::Overlapping;
                CornerTransition &c = *plan.corners[i + 1];
                QVERIFY(c.motionStates.isEmpty());
                if (before && after)
                    continue;
                if (before)
                    c.sampleSecondHalf();
                else if (after)
                    c.sampleFirstHalf();
                else
                    c.sampleMotionStates();
                // A whole corner has 21 samples and either half has 11, because both halves
                // include the middle one.
                QCOMPARE(c.motionStates.size(), before || after ? 11 : 21);
                // In the second half T still counts from the start of the corner, so Tc / 2 is
                // taken off: with Tc = 0.02 the first sample has T = 0.01 and must land at 0
                // within this part.
                take(c.motionStates, before ? c.Tc / 2 : 0, false, before || after ? c.Tc / 2 : c.Tc);
            }
            QCOMPARE(int(plan.motionStates.size()), expected.size());
            for (int k = 0; k < expected.size(); ++k) {
                QCOMPARE(plan.motionStates[size_t(k)].Px, expected[k].Px);
                QCOMPARE(plan.planTime(size_t(k)), times[k]);
            }
            // The motion time is the time of the last stored sample, not a separate sum of
            // durations.
            QCOMPARE(plan.motionTime(), times.last());
        }
    }

    void shapesReportTheirInvariants_data()
    {
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<double>("vMax");
        QTest::newRow("square") << polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}) << 30.0;
        QTest::newRow("built-in arc") << builtInArc() << 20.0;
        QTest::newRow("2 points") << polyline({{0, 0}, {30, 10}}) << 30.0;
        QTest::newRow("3 points") << polyline({{0, 0}, {30, 0}, {30, 30}}) << 30.0;
        QTest::newRow("6 points") << polyline({{0, 0}, {10, 0}, {12, 3}, {2, 5}, {2, 15}, {20, 15}}) << 30.0;
    }

    void shapesReportTheirInvariants()
    {
        QFETCH(QPolygonF, points);
        QFETCH(double, vMax);
        QtLimits keep(0, 5000, 500000, 0.8);
        const MotionPolygon plan(points, vMax, 0.8, 5000, 500000);
        const PlanReport r = report(plan);
        // These figures are logged for the reader. What can fail the test are the checks below:
        // finite samples, the start, the end and the durations.
        qInfo("%s: %d samples, %.4f s; max speed %.3f (limit %.0f), acc x %.1f y %.1f (limit 5000), jerk x %.0f "
              "y %.0f (limit 500000), largest jump %.4f mm (%.4f beyond the speed), deviation %.4f mm (tolerance 0.8)",
              QTest::currentDataTag(), int(plan.motionStates.size()), r.time, r.speed, vMax, r.accX, r.accY, r.jerkX,
              r.jerkY, r.jump, r.jumpOverSpeed, r.deviation);
        QVERIFY(r.finite);
        // The plan starts at the first point and stops at the last one.
        const MotionState &first = plan.motionStates.first(), &last = plan.motionStates.last();
        QVERIFY(std::hypot(first.Px - points.first().x(), first.Py - points.first().y()) < 1e-9);
        QVERIFY(std::hypot(first.Vx, first.Vy) < 1e-9);
        // Phases shorter than 1e-8 s are dropped (the planner's rule), which leaves up to
        // jMax * 1e-8 of acceleration behind for the rest of a line.
        const double endMiss = std::hypot(last.Px - points.last().x(), last.Py - points.last().y());
        qInfo("end: %.3g mm from the last point, speed %.3g, acceleration %.3g", endMiss, std::hypot(last.Vx, last.Vy),
              std::hypot(last.Ax, last.Ay));
        QVERIFY(endMiss < 0.01);
        // The bound of 0.01 leaves room for the dropped phases, which at jMax = 500000 can leave
        // 500000 * 1e-8 = 0.005 of acceleration.
        QVERIFY(std::hypot(last.Vx, last.Vy) < 0.01 && std::hypot(last.Ax, last.Ay) < 0.01);
        for (const auto &t : plan.transitions)
            QVERIFY(t->totalTime() >= 0);
    }

    // The program restores only the corners a window can have changed; the plain version
    // restores every corner after the window. Both plan the very same motion.
    void sameMotionAsThePlainRestore()
    {
        QRandomGenerator rng(2912);
        QtLimits keep(0, 5000, 500000, 0.8);
        for (int i = 0; i < 25; ++i) {
            QPolygonF points;
            points << QPointF(0, 0);
            double heading = rng.bounded(2 * Pi);
            // Polylines of 5 to 24 points have at least four edges, so at least one full window
            // occurs, followed by the shorter ones at the end.
            const int n = 5 + int(rng.bounded(20));
            for (int k = 1; k < n; ++k) {
                points << points.last() + (0.5 + rng.bounded(20.0)) * QPointF(std::cos(heading), std::sin(heading));
                heading += (rng.bounded(2.0) - 1) * 2.6;
            }
            const double vMax = 10 + rng.bounded(100.0), tolerance = 0.05 + rng.bounded(0.8);
            const MotionPolygon fast(points, vMax, tolerance, 5000, 500000);
            const PlainMotionPolygon plain(points, vMax, tolerance, 5000, 500000);
            // The sizes are compared first because the loop uses the indices of one plan to read
            // the other.
            QCOMPARE(fast.motionStates.size(), plain.motionStates.size());
            for (size_t k = 0; k < fast.motionStates.size(); ++k) {
                const MotionState &a = fast.motionStates[k], &b = plain.motionStates[k];
                // Exact equality is intended. QCOMPARE accepts small relative differences between
                // doubles, which would hide a corner that was restored almost but not quite to its
                // old state.
                QVERIFY2(a.T == b.T && a.Px == b.Px && a.Py == b.Py && a.Vx == b.Vx && a.Vy == b.Vy && a.Ax == b.Ax
                             && a.Ay == b.Ay && a.Jx == b.Jx && a.Jy == b.Jy,
                         qPrintable(QStringLiteral("polyline %1 sample %2").arg(i).arg(qulonglong(k))));
            }
        }
    }

    void fewerThanTwoPointsPlanNothing()
    {
        QtLimits keep(0, 5000, 500000, 0.8);
        const MotionPolygon none(QPolygonF(), 20, 0.8, 5000, 500000);
        const MotionPolygon one(polyline({{1, 1}}), 20, 0.8, 5000, 500000);
        // With no point or a single one the constructor must return with empty lists, without
        // reaching for a first edge.
        QVERIFY(none.motionStates.isEmpty() && none.corners.empty());
        QVERIFY(one.motionStates.isEmpty() && one.transitions.empty());
    }
};

VT_REGISTER_TEST(TestPlannerMotionPolygon);
#include "tst_planner_motionpolygon.moc"
