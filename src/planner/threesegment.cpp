/*
 * Computes the durations, peak acceleration and length of a jerk-limited speed change.
 * threeSegmentChange tests the end states and then hands over to threeSegmentProfile, which can
 * also be called without that test. The profile falls into one of three cases: the change of
 * acceleration alone gives the speed change, the acceleration is held at aMax, or it peaks without
 * a hold.
 */
#include "planner/threesegment.h"

#include "planner/cornerblend.h"
#include "planner/tolerance.h"

#include <cmath>

using cornerBlend::signOf;

bool isSpeedChangeFeasible(const SpeedChange &b, const MotionLimits &l)
{
    constexpr double tol = 1e-5;
    const double J = l.jMax;
    // The speed once a0 has run down to 0 at full jerk: V0 = 100, a0 = 1000, J = 10000 give 100 +
    // 50 = 150. s1 looks back instead, to the speed at which a1 began to build up from 0.
    const double s0 = b.V0 + b.a0 * std::abs(b.a0) / (2 * J);
    const double s1 = b.V1 - b.a1 * std::abs(b.a1) / (2 * J);
    return isLessOrAlmostEqual(std::abs(b.a0), l.aMax, tol) && isLessOrAlmostEqual(std::abs(b.a1), l.aMax, tol)
           && isLessOrAlmostEqual(0, b.V0, tol) && isLessOrAlmostEqual(b.V0, l.vMax, tol)
           && isLessOrAlmostEqual(0, b.V1, tol) && isLessOrAlmostEqual(b.V1, l.vMax, tol)
           && isLessOrAlmostEqual(0, s0, tol) && isLessOrAlmostEqual(s0, l.vMax, tol)
           && isLessOrAlmostEqual(0, s1, tol) && isLessOrAlmostEqual(s1, l.vMax, tol);
}

ThreeSegmentParams threeSegmentChange(const SpeedChange &b, const MotionLimits &l, double equalityTolerance)
{
    if (!isSpeedChangeFeasible(b, l))
        return infeasibleThreeSegmentParams();
    return threeSegmentProfile(b, l, equalityTolerance);
}

ThreeSegmentParams threeSegmentProfile(const SpeedChange &b, const MotionLimits &l, double equalityTolerance,
                                       bool *negativeRadicand)
{
    if (negativeRadicand)
        *negativeRadicand = false;
    const double J = l.jMax, Amax = l.aMax;
    const double V0 = b.V0, a0 = b.a0, V1 = b.V1, a1 = b.a1;
    const double dV = V1 - V0;
    const double s = signOf(a1 - a0);
    // Speed gained by going straight from a0 to a1; 0 to 1000 at J = 10000 gives 50. A larger dV
    // needs a detour through a higher acceleration, a smaller one through a lower.
    const double dVmin = (a1 * a1 - a0 * a0) * s / (2 * J);
    // isAlmostEqual is strict and fails even on equal values at tolerance 0, hence the separate
    // ==.
    const bool accelerationAlone = equalityTolerance > 0 ? isAlmostEqual(dV, dVmin, equalityTolerance) : dV == dVmin;

    ThreeSegmentParams r;
    if (accelerationAlone) {
        r.jerk1 = s * J;
        r.t1 = (a1 - a0) / r.jerk1;
        r.peakAcc = a1;
        r.jerk3 = -r.jerk1;
        r.distance = (a0 * a0 * a0 / 3 - a0 * a0 * a1 / 2 + a1 * a1 * a1 / 6) / (J * J) + V0 * (a1 - a0) / r.jerk1;
        return r;
    }
    r.jerk1 = signOf(dV - dVmin) * J;
    r.jerk3 = -r.jerk1;
    const double s3 = signOf(r.jerk1);
    // How long the acceleration could be held at full aMax.
    const double hold = (s3 * dV - Amax * Amax / J + (a0 * a0 + a1 * a1) / (2 * J)) / Amax;
    // With a0 = a1 = 0, aMax = 1000 and J = 10000, the two ramps alone give 100: dV = 300 needs a
    // hold of 0.2 s. For dV = 25 hold is negative and the peak is sqrt(25 * 10000) = 500.
    if (hold > 0) {
        r.peakAcc = s3 * Amax;
        r.t2 = hold;
    } else {
        const double radicand = dV * r.jerk1 + (a0 * a0 + a1 * a1) / 2;
        if (negativeRadicand)
            *negativeRadicand = radicand < 0;
        r.peakAcc = s3 * std::sqrt(radicand);
    }
    const double P = r.peakAcc;
    r.t1 = (P - a0) / r.jerk1;
    r.t3 = (P - a1) / r.jerk1;
    r.distance = (V1 * V1 - V0 * V0) / (2 * P) + (P / 2 - a1 + a1 * a1 / (2 * P)) * V1 / r.jerk1
                 + (P / 2 - a0 + a0 * a0 / (2 * P)) * V0 / r.jerk1
                 + ((a1 * a1 * a1 * a1 - a0 * a0 * a0 * a0) / (8 * P) + P * (a1 * a1 - a0 * a0) / 4
                    + (a0 * a0 * a0 - a1 * a1 * a1) / 3)
                       / (J * J);
    return r;
}
