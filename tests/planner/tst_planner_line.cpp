/*
 * Tests how one straight edge between two corners is planned, from the three-phase speed change up
 * to random polylines. Small cases compare durations with values that can be worked out by hand;
 * random ones integrate or sample the result and hold it against limits and boundary values.
 * lineFailure is the shared judge: it samples a planned line and returns the first broken rule as
 * text, or an empty string. A line is given no limits as arguments, so a QtLimits object is set up
 * before it is built. Building a line can change the corners it joins, so old corner values are
 * read first.
 */
#include "plannertestsupport.h"
#include "planner/factorsearch.h"
#include "planner/linetransition.h"
#include "planner/threesegment.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using plannertest::QtLimits;
using plannertest::QtPolyline;

namespace {

const double Pi = 3.141592653589793;

// Integrates a speed change phase by phase from its jerks and durations, as a second route to the
// end speed, end acceleration and distance that the planner reports.
struct Kinematics
{
    double v = 0, a = 0, s = 0;
    // The huge start values make the first note() replace both speed extremes, so note() has to
    // run once on the start state before any phase is added.
    double vMin = 1e300, vMaxSeen = -1e300, aMaxSeen = 0;

    void note()
    {
        vMin = std::min(vMin, v);
        vMaxSeen = std::max(vMaxSeen, v);
        aMaxSeen = std::max(aMaxSeen, std::abs(a));
    }

    // Constant jerk j for t, noting the extreme speeds on the way.
    void advance(double j, double t)
    {
        // Within a phase of constant jerk the speed can rise and fall again, so its extreme may
        // lie between the two ends that note() sees. With a = 2000 and j = -50000 the acceleration
        // passes 0 after 0.04 s, where the speed is 80 - 40 = 40 above its start. The acceleration
        // itself is linear in time, so its extremes are at the ends. Zero jerk is left out because
        // of the division.
        if (j != 0) {
            const double turn = -a / j; // where the acceleration passes 0
            if (turn > 0 && turn < t) {
                Kinematics mid = *this;
                mid.v = v + a * turn + j * turn * turn / 2;
                vMin = std::min(vMin, mid.v);
                vMaxSeen = std::max(vMaxSeen, mid.v);
            }
        }
        // The order matters: s needs the old v and a, and v needs the old a. Updating a first
        // would integrate the phase from its end state.
        s += v * t + a * t * t / 2 + j * t * t * t / 6;
        v += a * t + j * t * t / 2;
        a += j * t;
        note();
    }
};

// Replays the three phases from the start state. The middle one has no jerk and holds whatever
// acceleration the first one reached, so r.peakAcc is not used here and stays free to be checked
// separately.
Kinematics integrate(const ThreeSegmentParams &r, double V0, double a0)
{
    Kinematics k;
    k.v = V0;
    k.a = a0;
    k.note();
    k.advance(r.jerk1, r.t1);
    k.advance(0, r.t2);
    k.advance(r.jerk3, r.t3);
    return k;
}

double lengthOf(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// A planned line's samples against its corners and the limits; the first failure.
QString lineFailure(LineTransition &line, double vMax, double aMax, double jMax)
{
    // The durations are checked before the valid flag, so a line that could not be planned must
    // still carry finite durations that are not negative.
    for (double t : {line.T1, line.T2, line.T3, line.T4, line.T5, line.T6, line.T7}) {
        if (!std::isfinite(t) || t < 0)
            return QStringLiteral("duration %1").arg(t);
    }
    // An unplanned line counts as no failure. Callers that expect a plan have to check line.valid
    // themselves.
    if (!line.valid)
        return QString();
    // The corners are read after the line was built, so these are the values it left them with,
    // including any rescaling.
    const CornerTransition &p = *line.previousCorner, &n = *line.nextCorner;
    // Sampling appends to the list. Without the clear, first() would belong to an earlier run when
    // the caller has sampled already.
    line.motionStates.clear();
    line.sampleMotionStates();
    const MotionState &first = line.motionStates.first(), &last = line.motionStates.last();
    if (lengthOf(first.Px - p.pec.x(), first.Py - p.pec.y()) > 1e-12 * 100
        || lengthOf(first.Vx - p.endVel.x(), first.Vy - p.endVel.y()) > 1e-9
        || lengthOf(first.Ax - p.endAcc.x(), first.Ay - p.endAcc.y()) > 1e-9)
        return QStringLiteral("start state differs from the previous corner's end");
    // The speed tolerance grows with the limit but not below a limit of 1: at vMax = 1000 the end
    // velocity may differ by 0.01.
    const double scale = std::max(1.0, vMax);
    // The end position is held far less tightly than the start: about 0.01 mm against 1e-10 mm.
    // The extra 0.0001 keeps a miss of just 0.01 mm from failing on rounding.
    if (lengthOf(last.Px - n.psc.x(), last.Py - n.psc.y()) > 0.0101)
        return QStringLiteral("ends %1 mm from the next corner")
            .arg(lengthOf(last.Px - n.psc.x(), last.Py - n.psc.y()));
    if (lengthOf(last.Vx - n.startVel.x(), last.Vy - n.startVel.y()) > 1e-5 * scale)
        return QStringLiteral("end velocity (%1, %2) differs from the next corner's start (%3, %4); T %5 %6 %7 %8 %9 %10 %11 F %12 valid %13")
            .arg(last.Vx).arg(last.Vy).arg(n.startVel.x()).arg(n.startVel.y())
            .arg(line.T1).arg(line.T2).arg(line.T3).arg(line.T4).arg(line.T5).arg(line.T6).arg(line.T7).arg(line.F).arg(line.valid);
    if (lengthOf(last.Ax - n.startAcc.x(), last.Ay - n.startAcc.y()) > 1e-5 * std::max(1.0, aMax))
        return QStringLiteral("end acceleration differs from the next corner's start");
    for (const MotionState &s : line.motionStates) {
        const double speed = lengthOf(s.Vx, s.Vy), acc = lengthOf(s.Ax, s.Ay), jerk = lengthOf(s.Jx, s.Jy);
        // Phases shorter than 1e-8 s are dropped, which leaves up to jMax * 1e-8 of
        // acceleration behind.
        if (speed > vMax * (1 + 1e-9) + 1e-5 || acc > aMax * (1 + 1e-9) + 1e-7 * jMax)
            return QStringLiteral("speed %1 or acceleration %2 beyond the limits %3 %4%5; T %6 %7 %8 %9 %10 %11 %12 corners Ac %13 %14 Vc %15 %16")
                .arg(speed, 0, 'g', 17).arg(acc, 0, 'g', 17).arg(vMax, 0, 'g', 17).arg(aMax, 0, 'g', 17).arg(QString())
                .arg(line.T1).arg(line.T2).arg(line.T3).arg(line.T4).arg(line.T5).arg(line.T6).arg(line.T7)
                .arg(p.Ac).arg(n.Ac).arg(p.Vc).arg(n.Vc);
        // On a straight line the jerk is either zero or the full limit, so a value in between
        // means that a phase was sampled with the wrong jerk. Values up to 1e-9 pass as zero.
        if (jerk > 1e-9 && std::abs(jerk - jMax) > 1e-6 * jMax)
            return QStringLiteral("jerk %1").arg(jerk);
        // The motion stays on the edge, moving forward.
        if (s.Vx * line.direction.x() + s.Vy * line.direction.y() < -1e-4 * std::max(1.0, vMax))
            return QStringLiteral("moves backwards: %1; T %2 %3 %4 %5 %6 %7 %8 F %9 Vc %10 %11 Ac %12 %13 valid %14")
                .arg(s.Vx * line.direction.x() + s.Vy * line.direction.y())
                .arg(line.T1).arg(line.T2).arg(line.T3).arg(line.T4).arg(line.T5).arg(line.T6).arg(line.T7)
                .arg(line.F).arg(p.Vc).arg(n.Vc).arg(p.Ac).arg(n.Ac).arg(line.valid);
    }
    // The two corner lengths and the straight part between them must add up to the whole edge.
    // This also catches a line that rescaled a corner without updating its own length Llk.
    if (std::abs(p.Lc + line.Llk + n.Lc - line.fullLine->length()) > 1e-9 * std::max(1.0, line.fullLine->length()))
        return QStringLiteral("Lck + Llk + Lck1 != edge length");
    return QString();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table of rows
// for the slot of the same name, which then runs once per row.
class TestPlannerLine : public QObject
{
    Q_OBJECT

private slots:
    // Planner messages are silenced unless VT_PLANNER_LOG is set to something that is not empty.
    void initTestCase() { if (qEnvironmentVariableIsEmpty("VT_PLANNER_LOG")) plannertest::quietPlannerLog(); }

    void threeSegmentChange_data()
    {
        // The four boundary values are start speed, start acceleration, end speed and end
        // acceleration.
        QTest::addColumn<QVector<double>>("boundary");
        QTest::addColumn<QVector<double>>("expected"); // t1 t2 t3 peakAcc jerk1 jerk3 distance
        // With nothing to change the durations, peak and distance are zero, yet the two jerks
        // still carry their signs.
        QTest::newRow("no change") << QVector<double>{40, 0, 40, 0} << QVector<double>{0, 0, 0, 0, 50000, -50000, 0};
        // The acceleration reaches 2000 after 2000 / 50000 = 0.04 s. The two ramps gain 40 each,
        // the remaining 20 take 20 / 2000 = 0.01 s, and the mean speed of 50 over 0.09 s gives
        // 4.5.
        QTest::newRow("rest to the limit")
            << QVector<double>{0, 0, 100, 0} << QVector<double>{0.04, 0.01, 0.04, 2000, 50000, -50000, 4.5};
        // The acceleration limit is not reached: the peak is sqrt(20 * 50000) = 1000 after 0.02 s,
        // so the middle phase vanishes and the distance is 10 * 0.04 = 0.4.
        QTest::newRow("short speed-up")
            << QVector<double>{0, 0, 20, 0} << QVector<double>{0.02, 0, 0.02, 1000, 50000, -50000, 0.4};
        // The mirror image of the speed-up, with the signs of peak and jerks turned over. The end
        // acceleration of -0.0 must behave like 0.
        QTest::newRow("limit to rest")
            << QVector<double>{100, 0, 0, -0.0} << QVector<double>{0.04, 0.01, 0.04, -2000, -50000, 50000, 4.5};
        // A change that cannot be made is reported by t1 = -1 with the other fields at zero. The
        // start acceleration here is 1.1e-5 above the limit, just outside the tolerance tested in
        // feasibilityTolerance().
        QTest::newRow("infeasible start acceleration")
            << QVector<double>{10, 2000.000011, 50, 0} << QVector<double>{-1, 0, 0, 0, 0, 0, 0};
        QTest::newRow("infeasible end speed") << QVector<double>{10, 0, 101, 0} << QVector<double>{-1, 0, 0, 0, 0, 0, 0};
    }

    void threeSegmentChange()
    {
        QFETCH(QVector<double>, boundary);
        QFETCH(QVector<double>, expected);
        QtLimits limits(100, 2000, 50000, 0.8);
        // The QLineF arguments are just carriers of four numbers: the first holds the boundary
        // values, the second vMax, aMax, jMax and an unused 0.
        const ThreeSegmentParams r = LineTransition::getThreeSegmentParams(
            QLineF(boundary[0], boundary[1], boundary[2], boundary[3]), QLineF(100, 2000, 50000, 0));
        const double got[] = {r.t1, r.t2, r.t3, r.peakAcc, r.jerk1, r.jerk3, r.distance};
        for (int i = 0; i < 7; ++i) {
            // The tolerance is absolute for values up to 1 and relative above: 1e-12 for a
            // duration, 5e-8 for a jerk of 50000.
            QVERIFY2(std::abs(got[i] - expected[i]) <= 1e-12 * std::max(1.0, std::abs(expected[i])),
                     qPrintable(QStringLiteral("field %1: %2").arg(i).arg(got[i], 0, 'g', 17)));
        }
    }

    void feasibilityTolerance()
    {
        const MotionLimits l{100, 2000, 50000};
        // These pairs enclose the tolerance. An acceleration may exceed its limit by 0.5e-5 but
        // not by 1.1e-5, and a speed may lie 0.5e-5 below zero but not 1e-5.
        QVERIFY(isSpeedChangeFeasible({10, 2000 + 0.5e-5, 50, 0}, l));
        QVERIFY(!isSpeedChangeFeasible({10, 2000 + 1.1e-5, 50, 0}, l));
        QVERIFY(isSpeedChangeFeasible({-0.5e-5, 0, 50, 0}, l));
        QVERIFY(!isSpeedChangeFeasible({-1e-5, 0, 50, 0}, l));
        // Bringing the acceleration to 0 would overshoot the speed limit.
        QVERIFY(!isSpeedChangeFeasible({99, 2000, 50, 0}, l));
    }

    void randomSpeedChangesKeepTheirLimits()
    {
        // The fixed seed gives the same cases on each run, so the values printed by a failure can
        // be reproduced.
        QRandomGenerator rng(2821);
        int checked = 0;
        // Infeasible draws are skipped, so up to 40000 are made to collect 20000 checked ones. The
        // check after the loop fails if too few were feasible, so the test cannot pass on a
        // handful of cases.
        for (int i = 0; i < 40000 && checked < 20000; ++i) {
            const MotionLimits l{10 + rng.bounded(500.0), 100 + rng.bounded(10000.0), 1000 + rng.bounded(1e6)};
            const SpeedChange b{rng.bounded(l.vMax), (rng.bounded(2.0) - 1) * l.aMax, rng.bounded(l.vMax),
                                (rng.bounded(2.0) - 1) * l.aMax};
            if (!isSpeedChangeFeasible(b, l))
                continue;
            ++checked;
            // The leading :: is needed because the test slot of the same name hides the free
            // function inside this class.
            const ThreeSegmentParams r = ::threeSegmentChange(b, l, 0.0);
            const QString where = QStringLiteral("%1 %2 -> %3 %4 limits %5 %6 %7")
                                      .arg(b.V0).arg(b.a0).arg(b.V1).arg(b.a1).arg(l.vMax).arg(l.aMax).arg(l.jMax);
            QVERIFY2(r.t1 >= 0 && r.t2 >= 0 && r.t3 >= 0, qPrintable(where));
            const Kinematics k = integrate(r, b.V0, b.a0);
            const double tolerance = 1e-9 * std::max(1.0, l.vMax);
            QVERIFY2(std::abs(k.v - b.V1) < tolerance, qPrintable(where));
            QVERIFY2(std::abs(k.a - b.a1) < 1e-9 * l.aMax, qPrintable(where));
            QVERIFY2(std::abs(k.s - r.distance) < 1e-9 * std::max(1.0, r.distance), qPrintable(where));
            QVERIFY2(std::abs(r.peakAcc) <= l.aMax * (1 + 1e-12), qPrintable(where));
            // Both extremes include turning points inside a phase, so an overshoot that is gone
            // again by the end of the change is still found.
            QVERIFY2(k.vMin >= -tolerance && k.vMaxSeen <= l.vMax + tolerance, qPrintable(where));
        }
        QVERIFY(checked == 20000);
    }

    void lineFromRestToRest()
    {
        QtLimits limits(100, 2000, 50000, 0.8);
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {100, 0}}));
        LineTransition line(&p.cornerless[0], &p.lines[0], p.corners[0].get(), p.corners[1].get());
        QVERIFY(line.valid);
        const double expected[] = {0.04, 0.01, 0.04, 0.91, 0.04, 0.01, 0.04};
        const double got[] = {line.T1, line.T2, line.T3, line.T4, line.T5, line.T6, line.T7};
        for (int i = 0; i < 7; ++i)
            QVERIFY2(std::abs(got[i] - expected[i]) < 1e-12, qPrintable(QString::number(got[i], 'g', 17)));
        QVERIFY(std::abs(line.totalTime() - 1.09) < 1e-12);
        QCOMPARE(line.F, 100.0);
        line.sampleMotionStates();
        QCOMPARE(line.motionStates.size(), 308);
        const MotionState &last = line.motionStates.last();
        QVERIFY(std::abs(last.Px - 100) < 1e-9 && std::abs(last.Py) < 1e-12);
        QVERIFY(std::abs(last.Vx) < 1e-9 && std::abs(last.Ax) < 1e-9);
        // transitionTime runs on over the whole line, so the last sample must carry the total
        // duration.
        QVERIFY(std::abs(last.transitionTime - 1.09) < 1e-12);
        QCOMPARE(lineFailure(line, 100, 2000, 50000), QString());
    }

    void shortLineLowersItsCruiseSpeed()
    {
        QtLimits limits(100, 2000, 50000, 0.8);
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {2, 0}}));
        LineTransition line(&p.cornerless[0], &p.lines[0], p.corners[0].get(), p.corners[1].get());
        QVERIFY(line.valid);
        // At 36 one speed change has two ramps of sqrt(36 / 50000) = 0.02683 s and covers 36 *
        // 0.02683 = 0.966 mm. Two of them leave 0.068 mm, which at speed 36 takes the 0.00189 s of
        // T4. The peak acceleration of about 1342 stays below 2000, so T2 and T6 are zero.
        QCOMPARE(line.F, 36.0);
        QCOMPARE(line.T1, 0.02683281572999748);
        QCOMPARE(line.T3, line.T1);
        QCOMPARE(line.T5, line.T1);
        QCOMPARE(line.T7, line.T1);
        QCOMPARE(line.T2, 0.0);
        QCOMPARE(line.T6, 0.0);
        QCOMPARE(line.T4, 0.0018899240955606023);
        QVERIFY(std::abs(line.totalTime() - 0.10922118701555052) < 1e-15);
        line.sampleMotionStates();
        // This is 102 samples fewer than on the 100 mm line, where T2 and T6 are not zero.
        QCOMPARE(line.motionStates.size(), 206);
        QCOMPARE(lineFailure(line, 100, 2000, 50000), QString());
    }

    void sampledTwiceAppendsTwice()
    {
        QtLimits limits(100, 2000, 50000, 0.8);
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {100, 0}}));
        LineTransition line(&p.cornerless[0], &p.lines[0], p.corners[0].get(), p.corners[1].get());
        line.sampleMotionStates();
        line.sampleMotionStates();
        QCOMPARE(line.motionStates.size(), 616);
        // Index 308 is the first sample of the second run, where the time T starts again from 0.
        QCOMPARE(line.motionStates[308].T, 0.0);
    }

    void overlappingBlendsLeaveTheLineUnplanned()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        // Two right angles 6 mm apart: their blends (4.5 mm each) overlap.
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 6}, {0, 6}}));
        LineTransition line(&p.cornerless[1], &p.lines[1], p.corners[1].get(), p.corners[2].get());
        // The straight part would be 6 - 2 * 4.5 = -3 mm long. The line keeps that negative
        // length, is marked as not valid and reports no duration.
        QVERIFY(!line.valid);
        QVERIFY(line.Llk < 0);
        QCOMPARE(line.totalTime(), 0.0);
    }

    void adjustmentScalesTheCornersItMust_data()
    {
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<int>("edge");
        QTest::addColumn<bool>("previousScaled");
        QTest::addColumn<bool>("nextScaled");
        QTest::newRow("from a standstill") << QPolygonF(QVector<QPointF>{{0, 0}, {6, 0}, {6, 10}}) << 0 << false << true;
        QTest::newRow("into a standstill") << QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 6}}) << 1 << true << false;
        // The blends take about 9 mm of the 9.2 mm edge, so hardly any length is left to change
        // speed in, and both corners have to give way.
        QTest::newRow("between two corners") << QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 9.2}, {0, 9.2}}) << 1 << true << true;
    }

    void adjustmentScalesTheCornersItMust()
    {
        QFETCH(QPolygonF, points);
        QFETCH(int, edge);
        QFETCH(bool, previousScaled);
        QFETCH(bool, nextScaled);
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtPolyline p(points);
        const CornerTransition &previous = *p.corners[edge], &next = *p.corners[edge + 1];
        // The speeds are copied before the line is built, because its constructor rescales the
        // corners in place and the references then show the new values.
        const double previousVc = previous.Vc, nextVc = next.Vc;
        LineTransition line(&p.cornerless[edge], &p.lines[edge], p.corners[edge].get(), p.corners[edge + 1].get());
        QVERIFY(line.valid);
        QCOMPARE(previous.Vc != previousVc, previousScaled);
        QCOMPARE(next.Vc != nextVc, nextScaled);
        // With everything from T4 on at zero, the line is a single speed change from one corner to
        // the other in T1 to T3, without a cruise or a second change.
        for (double v : {line.T4, line.T5, line.T6, line.T7, line.D, line.JD})
            QCOMPARE(v, 0.0);
        QCOMPARE(line.F, 1000.0);
        QCOMPARE(lineFailure(line, 1000, 5000, 500000), QString());
    }

    void unchangedCornersLeaveTheLineAlone()
    {
        QtLimits limits(100, 2000, 50000, 0.8);
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {2, 0}}));
        LineTransition line(&p.cornerless[0], &p.lines[0], p.corners[0].get(), p.corners[1].get());
        // F serves as a marker: updateFromCorners() must notice that the corners are as they were
        // when the line was planned and leave the result untouched.
        line.F = 12345; // would be reset by any re-plan
        line.updateFromCorners();
        QCOMPARE(line.F, 12345.0);
    }

    void factorBracket_data()
    {
        QTest::addColumn<bool>("hasReference");
        QTest::addColumn<bool>("hasOther");
        QTest::addColumn<double>("referenceD");
        QTest::addColumn<double>("otherD");
        QTest::addColumn<double>("expected"); // NaN: none
        // NaN stands for "no factor expected". It is not equal to itself, so the test has to ask
        // isnan() and not compare.
        const double none = std::nan("");
        // Reference at u = 0.6, other sign at u = 0.5.
        QTest::newRow("secant step") << true << true << -1.0 << 3.0 << 0.575;
        // Equal differences would make the secant step divide by zero, so the result falls back to
        // u = 0.5. For the secant row above, the zero between -1 at 0.6 and 3 at 0.5 lies a
        // quarter of the way along: 0.6 - 0.025 = 0.575.
        QTest::newRow("equal differences: the fitting end") << true << true << 2.0 << 2.0 << 0.5;
        QTest::newRow("difference not a number: the fitting end") << true << true << std::nan("") << 0.5 << 0.5;
        QTest::newRow("no reference, other fits") << false << true << 0.0 << 0.5 << 0.5;
        QTest::newRow("no reference, other does not fit") << false << true << 0.0 << -0.5 << none;
        QTest::newRow("no other") << true << false << 1.0 << 0.0 << none;
    }

    void factorBracket()
    {
        QFETCH(bool, hasReference);
        QFETCH(bool, hasOther);
        QFETCH(double, referenceD);
        QFETCH(double, otherD);
        QFETCH(double, expected);
        using factorSearch::FactorSample;
        std::optional<FactorSample> reference, other;
        if (hasReference)
            reference = FactorSample{0.6, referenceD};
        if (hasOther)
            other = FactorSample{0.5, otherD};
        const std::optional<double> alpha = factorSearch::bracketedFactor(reference, other);
        if (std::isnan(expected)) {
            QVERIFY(!alpha);
        } else {
            QVERIFY(alpha);
            QVERIFY(std::abs(*alpha - expected) < 1e-12);
        }
    }

    void fineScanStopsAtTheSignChange()
    {
        using factorSearch::FactorSample;
        // The difference is linear with its zero at 0.4321. Going down from 0.45 in steps of 0.005
        // it is still 0.0029 at 0.435 and already -0.0021 at 0.43, so these two must form the
        // bracket, and one secant step finds the zero.
        auto difference = [](double u) { return u - 0.4321; };
        factorSearch::Bracket b = factorSearch::fineScan(0.45, 0.4, 0.005, 1, std::nullopt, difference);
        QVERIFY(b.reference && b.other);
        QVERIFY(std::abs(b.reference->u - 0.435) < 1e-12);
        QVERIFY(std::abs(b.other->u - 0.43) < 1e-12);
        QVERIFY(std::abs(*factorSearch::bracketedFactor(b.reference, b.other) - 0.4321) < 1e-12);
        // This range ends before the sign changes, so there is no other end. The reference passed
        // in at 0.5 must still move down to a scanned point.
        b = factorSearch::fineScan(0.45, 0.44, 0.005, 1, FactorSample{0.5, 1}, difference);
        QVERIFY(!b.other);
        QVERIFY(b.reference && b.reference->u < 0.4451);
    }

    // Lines between random corners, some with corners made under other limits than the
    // line's (as when a neighbour has rescaled them), so that the not-feasible paths run.
    void randomLinesKeepTheirCornersAndLimits()
    {
        QRandomGenerator rng(2822);
        int valid = 0, lines = 0;
        for (int i = 0; i < 600; ++i) {
            const double vMax = 10 + rng.bounded(300.0), aMax = 500 + rng.bounded(5000.0);
            const double jMax = 1e4 + rng.bounded(1e6), tolerance = 0.01 + rng.bounded(0.8);
            QPolygonF points;
            points << QPointF(0, 0);
            double heading = rng.bounded(2 * Pi);
            for (int k = 0; k < 4; ++k) {
                const double length = 0.2 + rng.bounded(40.0);
                points << points.last() + length * QPointF(std::cos(heading), std::sin(heading));
                // The heading turns by up to 2.8 rad, about 160 degrees, either way, which gives
                // sharp corners but no full reversal.
                heading += (rng.bounded(2.0) - 1) * 2.8;
            }
            QtLimits cornerLimits(vMax, aMax, jMax, tolerance);
            QtPolyline p(points);
            // About one polyline in four is planned under new limits: speed 0.3 to 1.3 times and
            // acceleration 0.5 to 1.5 times the old ones. The corners already exist by then and
            // keep what they were made with.
            const bool changed = rng.bounded(4) == 0;
            QtLimits lineLimits(changed ? vMax * (0.3 + rng.bounded(1.0)) : vMax,
                                changed ? aMax * (0.5 + rng.bounded(1.0)) : aMax, jMax, tolerance);
            // Neighbouring lines share a corner, so a line may start from one that the line before
            // it has rescaled. Each line is therefore judged right after it is built, before the
            // next one can change their common corner.
            for (int e = 0; e < 4; ++e) {
                LineTransition line(&p.cornerless[e], &p.lines[e], p.corners[e].get(), p.corners[e + 1].get());
                const QString failure =
                    lineFailure(line, motionPlanner::vMax, motionPlanner::aMax, motionPlanner::jMax);
                QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("polyline %1 edge %2: ").arg(i).arg(e) + failure));
                for (const auto &c : p.corners)
                    QVERIFY(std::isfinite(c->Vc) && std::isfinite(c->Lc) && std::isfinite(c->Tc));
                valid += line.valid;
                ++lines;
            }
        }
        // Most lines must have been planned and at least one must not, which shows that the random
        // cases reach both outcomes.
        QVERIFY(valid > lines / 2 && valid < lines);
    }
};

VT_REGISTER_TEST(TestPlannerLine);
#include "tst_planner_line.moc"
