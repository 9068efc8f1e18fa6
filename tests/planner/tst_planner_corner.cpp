/*
 * Checks the corner blends that the Qt and standalone planner editions compute, against pinned
 * numbers, scaling laws and the general conditions in blendFailure. A test first sets the
 * process-wide limits through a guard and then builds its corner, because the corner is planned
 * from those limits while it is constructed. The Qt corner also moves the ends of the cornerless
 * lines it was given, so several tests compare those lines with psc and pec. blendFailure
 * evaluates the blend again from the stored values and serves both editions. The random tests draw
 * from fixed seeds, so a failure repeats on the next run.
 */
#include "plannertestsupport.h"
#include "planner/cornerblend.h"
#include "planner/cornertransition.h"
#include "planner/trajectorycorner.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using plannertest::QtCorner;
using plannertest::QtLimits;
using plannertest::StandaloneLimits;

namespace {

const double Pi = 3.141592653589793;

double lengthOf(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// What every blend must satisfy: it starts at psc with speed Vc along the incoming
// direction, ends at pec with speed Vc and acceleration Ac along the outgoing one, passes
// its corner point at the distance Ec, and keeps its limits. Returns the first failure.
template <class C>
QString blendFailure(const C &c, double aMax, double jMax, double vMax, double tolerance, bool jerkLimited)
{
    using cornerBlend::xOf;
    using cornerBlend::yOf;
    // The end velocity is built from terms as large as Ac * Tc, which is 2 Vc, so the allowed
    // rounding error grows with them. The floor of 1 keeps very slow corners from being held to an
    // unreachable tolerance.
    const double scale = std::max({1.0, c.Vc, c.Ac * c.Tc});
    const double ce = std::cos(c.endAngle), se = std::sin(c.endAngle);
    const auto end = cornerBlend::blendStateAt(c, c.Tc);
    const auto mid = cornerBlend::blendStateAt(c, c.Tc / 2);
    const double values[] = {c.Tc, c.Vc, c.Ac, c.Lc, c.Ec, c.Jx, c.Jy};
    // This has to come before the comparisons below: a NaN makes each "greater than" test false,
    // so a broken corner would pass them all.
    for (double v : values) {
        if (!std::isfinite(v))
            return QStringLiteral("value not finite");
    }
    // The acceleration along the incoming direction fades linearly to zero while it removes the
    // speed Vc, so Ac * Tc / 2 = Vc. With Vc = 184.23 and Ac = 5000 this gives Tc = 0.0737.
    if (std::abs(c.Tc - 2 * c.Vc / c.Ac) > 1e-12 * std::max(1.0, c.Tc))
        return QStringLiteral("Tc != 2 Vc / Ac");
    if (lengthOf(xOf(end.position) - xOf(c.pec), yOf(end.position) - yOf(c.pec)) > 1e-9 * std::max(1.0, c.Lc))
        return QStringLiteral("blend does not end at pec");
    if (lengthOf(xOf(end.velocity) - c.Vc * ce, yOf(end.velocity) - c.Vc * se) > 1e-9 * scale)
        return QStringLiteral("end velocity");
    if (lengthOf(xOf(end.acceleration) - c.Ac * ce, yOf(end.acceleration) - c.Ac * se) > 1e-9 * std::max(1.0, c.Ac))
        return QStringLiteral("end acceleration");
    // By symmetry the blend is closest to its corner point at half time. For a right angle the
    // distance is Lc * sqrt(2) / 8, so Lc = 4.5255 gives 0.8.
    const double deviation = lengthOf(xOf(mid.position) - xOf(c.pc), yOf(mid.position) - yOf(c.pc));
    if (std::abs(deviation - c.Ec) > 1e-9 * std::max(1.0, c.Lc))
        return QStringLiteral("midpoint deviation %1 != Ec %2").arg(deviation).arg(c.Ec);
    if (c.Ac > aMax * (1 + 1e-12))
        return QStringLiteral("Ac above aMax");
    // The jerk limit holds for each axis separately, not for the length of the jerk vector.
    // Callers switch the check off for segments that run straight on.
    if (jerkLimited && (std::abs(c.Jx) > jMax * (1 + 1e-9) || std::abs(c.Jy) > jMax * (1 + 1e-9)))
        return QStringLiteral("jerk %1 %2 above jMax").arg(c.Jx).arg(c.Jy);
    // The speed limit is tested at the midpoint only. The ends may exceed it, as
    // speedAboveLimitAtEndsKept shows.
    const double midSpeed = lengthOf(xOf(mid.velocity), yOf(mid.velocity));
    if (midSpeed > vMax * (1 + 1e-9))
        return QStringLiteral("midpoint speed above vMax");
    if (tolerance < 0)
        return QString(); // the error is not checked
    if (c.Ec > tolerance * (1 + 1e-9))
        return QStringLiteral("Ec above the tolerance");
    // A corner uses the whole tolerance unless its midpoint has reached vMax. With a midpoint
    // speed of 65 under a limit of 1000, Ec must equal the tolerance; with the midpoint at the
    // limit, a smaller Ec is accepted.
    if (midSpeed < vMax * (1 - 1e-9) && std::abs(c.Ec - tolerance) > 1e-9 * tolerance)
        return QStringLiteral("Ec %1 lowered without the speed cap").arg(c.Ec);
    return QString();
}

// Input of one random trial: the two directions, the four limits and the corner point.
struct RandomCorner
{
    double startAngle, endAngle, vMax, aMax, jMax, tolerance;
    QPointF pc;
};

// The order of the draws is part of the test data: adding, removing or swapping one changes the
// corners that a seed produces.
RandomCorner randomCorner(QRandomGenerator &rng)
{
    RandomCorner r;
    r.startAngle = rng.bounded(2 * Pi);
    // The turn lies between -Pi and Pi, so the sum can fall anywhere from -Pi to 3 Pi before it is
    // normalized.
    r.endAngle = r.startAngle + (rng.bounded(2.0) - 1.0) * Pi;
    normalizeAngle(r.endAngle, 1e-8);
    r.vMax = 5 + rng.bounded(1000.0);
    r.aMax = 200 + rng.bounded(10000.0);
    // The argument must stay a double, as 1e6 is: bounded() also has integer overloads, which
    // would yield whole numbers only.
    r.jMax = 1e4 + rng.bounded(1e6);
    r.tolerance = 0.005 + rng.bounded(1.0);
    r.pc = QPointF(rng.bounded(200.0) - 100, rng.bounded(200.0) - 100);
    return r;
}

// The angles get 17 significant digits, enough to restore the exact double when a failing corner
// is rebuilt by hand.
QString describe(const RandomCorner &r)
{
    return QStringLiteral("angles %1 %2, limits %3 %4 %5, tol %6")
        .arg(r.startAngle, 0, 'g', 17)
        .arg(r.endAngle, 0, 'g', 17)
        .arg(r.vMax)
        .arg(r.aMax)
        .arg(r.jMax)
        .arg(r.tolerance);
}

} // namespace

// Qt Test runs the private slots in order of declaration, after initTestCase, and calls a slot
// once per row if a slot of the same name with the suffix _data exists. The limit guards are
// locals, so a failed check that returns early still restores the limits for the next test.
class TestPlannerCorner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    // Pins one corner whose values can be derived from each other: Lc = Vc * Tc / 3 = 184.23 *
    // 0.07369 / 3 = 4.5255, and psc and pec lie that far from (10, 0) on their segments.
    void rightAngleCorner()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        const CornerTransition &c = *q.corner;
        QCOMPARE(c.startAngle, 0.0);
        QCOMPARE(c.endAngle, Pi / 2);
        // The direction from the corner point towards the inside of the turn: (0, 1) - (1, 0) =
        // (-1, 1), which points at 135 degrees.
        QCOMPARE(c.epsilonAngle, 3 * Pi / 4);
        QCOMPARE(c.yLimiting, 1);
        QCOMPARE(c.Lc, 4.525483399593905);
        QCOMPARE(c.psc, QPointF(5.474516600406095, 0));
        QCOMPARE(c.pec, QPointF(10, 4.525483399593905));
        QCOMPARE(q.cornerlessIn.p2(), c.psc);
        QCOMPARE(q.cornerlessOut.p1(), c.pec);
        QCOMPARE(c.Tc, 0.07369246962555052);
        QCOMPARE(c.Vc, 184.23117406387632);
        QCOMPARE(c.Ac, 5000.0);
        // Each axis changes its acceleration by Ac over the whole blend: 5000 / 0.07369 = 67849.5.
        // That is far below jMax, so here aMax is the limit that binds.
        QCOMPARE(c.Jx, 67849.53775339901);
        QCOMPARE(c.Jy, 67849.53775339901);
        QCOMPARE(lengthOf(c.midVel.x(), c.midVel.y()), 65.13555624326307);
        QCOMPARE(lengthOf(c.midPos.x() - 10, c.midPos.y()), 0.8);
        // The cosine of the rounded Pi / 2 is about 6e-17 instead of 0. QCOMPARE is relative for
        // doubles and would reject that against 0, hence the absolute bound.
        QVERIFY(std::abs(c.endVel.x()) < 1e-12 && c.endVel.y() == c.Vc);
        QVERIFY(c.endAcc.y() == 5000.0);
        QCOMPARE(c.initialParams.Vc, c.Vc);

        // The standalone edition plans the same corner to the same values.
        StandaloneLimits standalone(1000, 5000, 500000, 0.8);
        const auto s = plannertest::standaloneCorner(QPointF(10, 0), 0, Pi / 2);
        QCOMPARE(s->cornerState, int(trajectoryPlanner::CornerTransition::InnerCorner));
        QCOMPARE(s->Vc, c.Vc);
        QCOMPARE(s->Tc, c.Tc);
        QCOMPARE(s->psc.x, c.psc.x());
        QCOMPARE(s->midVel.norm, 65.13555624326307);
    }

    // A factor alpha scales time and acceleration by alpha, speed by its square and lengths by its
    // cube, and leaves the jerk alone. For 0.5, Vc falls from 184.23 to 46.06 and Ec from 0.8 to
    // 0.1.
    void scaledByAlpha()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        CornerTransition &c = *q.corner;
        const CornerParams before = c.currentParams();
        c.updateCornerParamsFromAlpha(1);
        QCOMPARE(c.Vc, before.Vc);
        QCOMPARE(c.psc, before.psc);

        c.updateCornerParamsFromAlpha(0.5);
        QCOMPARE(c.Lc, 0.5656854249492381);
        QCOMPARE(c.Vc, 46.05779351596908);
        QCOMPARE(c.Ac, 2500.0);
        QCOMPARE(c.Tc, 0.03684623481277526);
        QCOMPARE(c.Ec, 0.1);
        QCOMPARE(c.Jx, before.Jx);
        QCOMPARE(c.Jy, before.Jy);
        QCOMPARE(q.cornerlessIn.p2(), c.psc);
        // The tolerance passed is the scaled Ec, 0.1: the midpoint is far below 1000, so
        // blendFailure demands that Ec equals the tolerance.
        QCOMPARE(blendFailure(c, 5000, 500000, 1000, 0.1, true), QString());

        // The record scaled without touching the corner is the same blend.
        const CornerParams scaled = CornerTransition::scaledCornerParams(0.5, before);
        QCOMPARE(scaled.Vc, c.Vc);
        QCOMPARE(scaled.psc, c.psc);
        QCOMPARE(scaled.pec, c.pec);

        // Restoring must also move the shared cornerless lines back, not just the corner's own
        // values.
        c.restoreInitialParams();
        QCOMPARE(c.Vc, before.Vc);
        QCOMPARE(q.cornerlessOut.p1(), before.pec);
    }

    void zeroSpeedOrFactorCollapses_data()
    {
        QTest::addColumn<bool>("bySpeed");
        QTest::newRow("speed 0") << true;
        QTest::newRow("factor 0") << false;
    }

    // Both ways of stopping at the corner must end in the same state, a blend shrunk to the corner
    // point with all its values exactly zero.
    void zeroSpeedOrFactorCollapses()
    {
        QFETCH(bool, bySpeed);
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        CornerTransition &c = *q.corner;
        if (bySpeed)
            c.updateCornerParamsFromSpeed(0);
        else
            c.updateCornerParamsFromAlpha(0);
        QCOMPARE(c.psc, c.pc);
        QCOMPARE(c.pec, c.pc);
        QCOMPARE(c.midPos, c.pc);
        for (double v : {c.Tc, c.Ec, c.Lc, c.Vc, c.Ac, c.Jx, c.Jy})
            QCOMPARE(v, 0.0);
        // The neighbouring stretches now reach the corner point.
        QCOMPARE(q.cornerlessIn.p2(), c.pc);
        QCOMPARE(q.cornerlessOut.p1(), c.pc);
        // A corner at rest stays at rest when scaled.
        c.updateCornerParamsFromAlpha(0.5);
        QCOMPARE(c.Vc, 0.0);
        QCOMPARE(c.psc, c.pc);
        QVERIFY(!std::isnan(c.Tc));
    }

    void mirrorSymmetricCorners_data()
    {
        QTest::addColumn<double>("startAngle");
        QTest::addColumn<double>("endAngle");
        QTest::addColumn<int>("yLimiting");
        QTest::newRow("mirrored across x") << Pi / 6 << 11 * Pi / 6 << 0;
        QTest::newRow("mirrored across y") << Pi / 3 << 2 * Pi / 3 << 1;
    }

    // In each row the two directions share one component: both have x = 0.866 in the first and y =
    // 0.866 in the second, while the other component changes sign. This makes the term D() vanish
    // up to rounding, and the blend must still be finite and within its limits.
    void mirrorSymmetricCorners()
    {
        QFETCH(double, startAngle);
        QFETCH(double, endAngle);
        QFETCH(int, yLimiting);
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtCorner q(QPointF(0, 0), startAngle, endAngle);
        QCOMPARE(q.corner->yLimiting, yLimiting);
        const cornerBlend::AxisTerms t =
            cornerBlend::axisTerms(q.corner->yLimiting, startAngle, endAngle, q.corner->epsilonAngle);
        QVERIFY(std::abs(t.D()) < 1e-8);
        QCOMPARE(blendFailure(*q.corner, 5000, 500000, 1000, 0.8, true), QString());
    }

    // The midpoint speed is 65.1, below the limit of 100, so the result matches the corner planned
    // under a limit of 1000.
    void speedAboveLimitAtEndsKept()
    {
        // A right angle's midpoint runs at Vc * |us + ue| / 4 = 0.354 Vc: a corner whose
        // ends run above the limit keeps them as long as its midpoint does not.
        QtLimits limits(100, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        QCOMPARE(q.corner->Vc, 184.23117406387632);
        QCOMPARE(q.corner->Ec, 0.8);
    }

    // The uncapped midpoint would run at 65.1, above 50. Bringing it down to 50 needs Vc = 4 * 50
    // / sqrt(2) = 141.4, and the corner then cuts less than the tolerance allows.
    void speedCapLowersTheCorner()
    {
        QtLimits limits(50, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        const CornerTransition &c = *q.corner;
        QVERIFY(c.Vc < 184.2);
        QCOMPARE(lengthOf(c.midVel.x(), c.midVel.y()), 50.0);
        QVERIFY(c.Ec < 0.8);
        QCOMPARE(blendFailure(c, 5000, 500000, 50, 0.8, true), QString());
    }

    // A full sampling takes 20 equal time steps, so 21 states with both ends included.
    void sampling()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtCorner q(QPointF(10, 0), 0, Pi / 2);
        CornerTransition &c = *q.corner;
        c.sampleMotionStates();
        QCOMPARE(c.motionStates.size(), 21);
        for (int i = 0; i <= 20; ++i) {
            QCOMPARE(c.motionStates[i].T, i / 20.0 * c.Tc);
            QCOMPARE(c.motionStates[i].transitionTime, 0.0);
        }
        QCOMPARE(QPointF(c.motionStates.first().Px, c.motionStates.first().Py), c.psc);
        QVERIFY(std::abs(c.motionStates.last().Px - c.pec.x()) < 1e-12);
        QVERIFY(std::abs(c.motionStates.last().Py - c.pec.y()) < 1e-12);

        // The second half adds to the states of the first, so the list is emptied before. Each
        // half has 11 states and both contain the midpoint, which therefore appears twice, at 10
        // and 11.
        c.motionStates.clear();
        c.sampleFirstHalf();
        c.sampleSecondHalf();
        QCOMPARE(c.motionStates.size(), 22);
        QCOMPARE(c.motionStates[10].Px, c.motionStates[11].Px);
        QCOMPARE(c.motionStates[10].T, c.Tc / 2);

        // The standalone halves: the second half's part time starts at the midpoint.
        StandaloneLimits standalone(1000, 5000, 500000, 0.8);
        auto s = plannertest::standaloneCorner(QPointF(10, 0), 0, Pi / 2);
        s->sampleSecondHalf();
        QCOMPARE(int(s->samples.size()), 11);
        QCOMPARE(s->samples.front().partTime, 0.0);
        QCOMPARE(s->samples.back().partTime, s->Tc / 2);
        QCOMPARE(s->samples.back().T, s->Tc);

        // First and last points of a polyline have no samples.
        QLineF line(0, 0, 10, 0), cornerless(line);
        // A null incoming or outgoing pair marks the first or last point of a polyline. Such a
        // corner takes its point from the one line it has.
        CornerTransition first(nullptr, &cornerless, nullptr, &line);
        CornerTransition last(&cornerless, nullptr, &line, nullptr);
        first.sampleMotionStates();
        last.sampleMotionStates();
        QVERIFY(first.motionStates.isEmpty());
        QVERIFY(last.motionStates.isEmpty());
        QCOMPARE(first.pc, QPointF(0, 0));
        QCOMPARE(last.pc, QPointF(10, 0));
        QCOMPARE(last.totalTime(), 0.0);
        // Restoring a corner without a blend must leave its point and the shared line unchanged.
        last.restoreInitialParams();
        QCOMPARE(last.psc, last.pc);
        QCOMPARE(cornerless, line);
    }

    // The record has a Tc of 1 but describes no motion: its middle state is the point psc at time
    // 0, not at 0.5.
    void midStateOfRestingCorner()
    {
        CornerParams p;
        p.psc = QPointF(3, 4);
        p.Tc = 1;
        const MotionState s = CornerTransition::cornerMidState(p);
        QCOMPARE(s.T, 0.0);
        QCOMPARE(QPointF(s.Px, s.Py), QPointF(3, 4));
        QCOMPARE(s.Vx, 0.0);
        QCOMPARE(s.Jy, 0.0);
    }

    // Segments running straight on or turning straight back still get a finite,
    // consistent blend.
    void straightAndReversedCorners_data()
    {
        QTest::addColumn<double>("startAngle");
        QTest::addColumn<double>("endAngle");
        QTest::newRow("straight along x") << 0.0 << 0.0;
        QTest::newRow("straight along y") << Pi / 2 << Pi / 2;
        QTest::newRow("straight diagonal") << Pi / 4 << Pi / 4;
        QTest::newRow("back along x") << 0.0 << Pi;
        QTest::newRow("back along y") << Pi / 2 << 3 * Pi / 2;
        QTest::newRow("back diagonal") << Pi / 4 << 5 * Pi / 4;
    }

    void straightAndReversedCorners()
    {
        QFETCH(double, startAngle);
        QFETCH(double, endAngle);
        QtLimits limits(100, 5000, 500000, 0.8);
        StandaloneLimits standalone(100, 5000, 500000, 0.8);
        QtCorner q(QPointF(5, 5), startAngle, endAngle);
        auto s = plannertest::standaloneCorner(QPointF(5, 5), startAngle, endAngle);
        // Straight on, the blend's ends run at twice the limit (its midpoint at the limit)
        // and its jerk is not limited.
        const bool straight = cornerBlend::isStraight(startAngle, endAngle);
        // Going straight on, the path passes through the corner point itself, so Ec has to be 0.
        // Turning back, the two directions cancel and the midpoint speed is 0; the speed cap never
        // acts and Ec must reach the full 0.8.
        const double tolerance = straight ? 0.0 : 0.8;
        QCOMPARE(blendFailure(*q.corner, 5000, 500000, 100, tolerance, !straight), QString());
        QCOMPARE(blendFailure(*s, 5000, 500000, 100, tolerance, !straight), QString());
        QVERIFY(q.corner->Vc > 0);
        if (straight)
            QCOMPARE(q.corner->Vc, 200.0);
    }

    void randomCornersKeepTheBlendInvariants()
    {
        QRandomGenerator rng(2811);
        int capped = 0;
        for (int i = 0; i < 5000; ++i) {
            const RandomCorner r = randomCorner(rng);
            QtLimits limits(r.vMax, r.aMax, r.jMax, r.tolerance);
            StandaloneLimits standalone(r.vMax, r.aMax, r.jMax, r.tolerance);
            QtCorner q(r.pc, r.startAngle, r.endAngle);
            QString failure = blendFailure(*q.corner, r.aMax, r.jMax, r.vMax, r.tolerance, true);
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("Qt: ") + failure + ", " + describe(r)));
            const auto s = plannertest::standaloneCorner(r.pc, r.startAngle, r.endAngle);
            failure = blendFailure(*s, r.aMax, r.jMax, r.vMax, r.tolerance, true);
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("standalone: ") + failure + ", " + describe(r)));
            // blendFailure has already accepted this corner, so an Ec below the tolerance means
            // that the midpoint speed limit fixed it.
            if (q.corner->Ec < r.tolerance * (1 - 1e-9))
                ++capped;
        }
        // Both ways of fixing a corner were exercised.
        QVERIFY(capped > 0 && capped < 5000);
    }

    // Checks the scaling powers on the record alone, then applies the same factor to the corner
    // and expects the same blend. Factors reach from 0.05 to 1.25, so corners are enlarged as well
    // as shrunk.
    void randomScalingKeepsTheBlendConsistent()
    {
        QRandomGenerator rng(2812);
        for (int i = 0; i < 3000; ++i) {
            const RandomCorner r = randomCorner(rng);
            QtLimits limits(r.vMax, r.aMax, r.jMax, r.tolerance);
            QtCorner q(r.pc, r.startAngle, r.endAngle);
            const CornerParams before = q.corner->currentParams();
            const double alpha = 0.05 + rng.bounded(1.2);
            const CornerParams scaled = CornerTransition::scaledCornerParams(alpha, before);
            QVERIFY(std::abs(scaled.Lc - before.Lc * alpha * alpha * alpha) <= 1e-12 * std::max(1.0, scaled.Lc));
            QVERIFY(std::abs(scaled.Vc - before.Vc * alpha * alpha) <= 1e-12 * std::max(1.0, scaled.Vc));
            QVERIFY(std::abs(scaled.Tc - before.Tc * alpha) <= 1e-12 * std::max(1.0, scaled.Tc));
            QVERIFY(std::abs(scaled.Ec - before.Ec * alpha * alpha * alpha) <= 1e-9 * std::max(1e-3, scaled.Ec));
            QVERIFY(std::abs(scaled.Jx - before.Jx) <= 1e-9 * std::max(1.0, std::abs(before.Jx)));
            QVERIFY(std::abs(scaled.Jy - before.Jy) <= 1e-9 * std::max(1.0, std::abs(before.Jy)));

            q.corner->updateCornerParamsFromAlpha(alpha);
            QCOMPARE(q.corner->Vc, scaled.Vc);
            QVERIFY(lengthOf(q.corner->pec.x() - scaled.pec.x(), q.corner->pec.y() - scaled.pec.y()) < 1e-12 * 200);
            // A factor above 1 may exceed the planning limits, so they grow with it: 1.2 allows
            // 1.2 times aMax and 1.44 times vMax. The jerk does not change with the factor and
            // keeps its limit. Ec no longer matches the tolerance after scaling, so -1 skips that
            // check.
            const QString failure = blendFailure(*q.corner, r.aMax * std::max(1.0, alpha), r.jMax,
                                                 r.vMax * std::max(1.0, alpha * alpha), -1, true);
            QVERIFY2(failure.isEmpty(), qPrintable(failure + ", " + describe(r)));
        }
    }
};

VT_REGISTER_TEST(TestPlannerCorner);
#include "tst_planner_corner.moc"
