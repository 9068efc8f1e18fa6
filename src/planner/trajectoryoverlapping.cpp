/*
 * Joins two neighbouring corners whose blends run into each other by one profile, from the middle
 * state of the first corner to the middle state of the second. A plan tries the corners as they
 * are, then slows the one chosen by mode, and at last slows the other to 0.9 and searches pairs of
 * factors for both. These stages share chain, which tries candidate records in a fixed order
 * against one limit test. A successful adjustment is written back into the corners, which
 * neighbouring transitions also use, and vck and vck1 note the corner speeds.
 */
#include "planner/trajectoryoverlapping.h"

#include "planner/pairsearch.h"
#include "planner/tolerance.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace overlappingProfile;

namespace trajectoryPlanner {

namespace {

AxisState xOf(const MotionState &s)
{
    return {s.P.x, s.V.x, s.A.x};
}

AxisState yOf(const MotionState &s)
{
    return {s.P.y, s.V.y, s.A.y};
}

double averageDuration(const MotionState &s0, const MotionState &s1)
{
    return averageSpeedDuration(s0.P.x, s0.P.y, s1.P.x, s1.P.y, s0.V.x, s0.V.y, s1.V.x, s1.V.y);
}

// OverlappingTransition::checkCurrentParams, inlined where the searches try many records.
inline bool keepsLimits(const OverlappingParams &p)
{
    // A fraction that is not a number fails its range comparisons, so such a record is rejected.
    // Each jerk may pass jMax by the tolerance: with jMax = 50000 a jerk of 50000.05 still counts.
    return isGreaterBeyondTolerance(p.T, 0, 1e-4) && p.alphaX >= 0 && p.alphaX <= 1 && p.alphaY >= 0
           && p.alphaY <= 1 && isLessOrAlmostEqual(std::abs(p.J1x), jMax, 0.1)
           && isLessOrAlmostEqual(std::abs(p.J2x), jMax, 0.1) && isLessOrAlmostEqual(std::abs(p.J1y), jMax, 0.1)
           && isLessOrAlmostEqual(std::abs(p.J2y), jMax, 0.1);
}

// Either axis as the one whose fraction is given: the record with that fraction, the other
// axis's fraction from relation 2 (dropped unless within [0, 1]) and both axes' jerks. Its
// duration lies below `bound`, twice the average-speed duration of the two states.
OverlappingParams switchFractionParams(double fraction, const MotionState &s0, const MotionState &s1, bool onY,
                                       double bound)
{
    // g is the axis whose fraction is given, o the other one. The formulas below need not know
    // which is x; onY matters again only when the results are sorted back into the record.
    const AxisState g0 = onY ? yOf(s0) : xOf(s0), g1 = onY ? yOf(s1) : xOf(s1);
    const AxisState o0 = onY ? xOf(s0) : yOf(s0), o1 = onY ? xOf(s1) : yOf(s1);
    const Durations roots = durationsFor(fraction, g0, g1);
    auto candidate = [&](double T) -> std::optional<OverlappingParams> {
        // Written as a negated range so that a root that is not a number is dropped too. With a
        // bound of 0.04, roots of -0.01, 0.04 and NaN go, while 0.03 is tried.
        if (!(T >= 0 && T < bound))
            return std::nullopt;
        const double other = switchFraction(T, o0, o1);
        if (!(other >= 0 && other <= 1))
            return std::nullopt;
        const AxisJerks jg = jerksFor(T, fraction, g0, g1), jo = jerksFor(T, other, o0, o1);
        OverlappingParams r;
        r.T = T;
        r.alphaX = onY ? other : fraction;
        r.alphaY = onY ? fraction : other;
        r.J1x = onY ? jo.J1 : jg.J1;
        r.J2x = onY ? jo.J2 : jg.J2;
        r.J1y = onY ? jg.J1 : jo.J1;
        r.J2y = onY ? jg.J2 : jo.J2;
        if (!keepsLimits(r))
            return std::nullopt;
        return r;
    };
    // Both roots are checked in full before the shorter is chosen, so a quicker root that breaks a
    // limit cannot hide a slower one that works.
    const std::optional<OverlappingParams> a = candidate(roots.minus), b = candidate(roots.plus);
    OverlappingParams r = invalidOverlappingParams();
    if (a && b)
        r = a->T < b->T ? *a : *b;
    else if (a)
        r = *a;
    else if (b)
        r = *b;
    return r;
}

} // namespace

OverlappingTransition::OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner,
                                             int mode, TransitionBase::Unplanned)
    : previousCorner(previousCorner), nextCorner(nextCorner)
{
    type = Overlapping;
    this->mode = mode;
    // Measured once; later overlap tests, also the one in the window passes of the plan, rely on
    // this value, so the corner points must stay where they are.
    cornerDistance = Point2D(nextCorner->pc.x - previousCorner->pc.x, nextCorner->pc.y - previousCorner->pc.y).norm;
}

OverlappingTransition::OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner,
                                             int mode)
    : OverlappingTransition(previousCorner, nextCorner, mode, TransitionBase::Unplanned())
{
    // Planning can already slow one or both corners, so merely building this transition may change
    // what its neighbours were planned for.
    updateParams();
}

bool OverlappingTransition::update()
{
    return updateParams();
}

bool OverlappingTransition::cornersOverlap() const
{
    // Strictly below 0, so blends that only touch do not count. With a distance of 10, Lc values
    // of 6 and 5 give -1 and overlap; 5 and 5 give 0 and do not.
    return cornerDistance - (previousCorner->Lc + nextCorner->Lc) < 0;
}

bool OverlappingTransition::updateParams()
{
    if (!cornersOverlap())
        return false;
    return planOverlapping();
}

bool OverlappingTransition::planOverlapping()
{
    if (MidStates())
        return true;
    // The adjustment returns nothing: it and the pair search behind it report through valid, which
    // MidStates has just set to false.
    adjustOneCorner();
    return valid;
}

bool OverlappingTransition::checkCurrentParams(const OverlappingParams &p)
{
    return keepsLimits(p);
}

namespace {

// The record for the average-speed duration T of the two states.
OverlappingParams averageSpeedParams(double T, const MotionState &s0, const MotionState &s1)
{
    // A record that breaks a limit keeps its fractions and jerks but gets the duration -1, so a
    // caller that looks at T alone sees the failure as well.
    OverlappingParams r = paramsForDuration(T, xOf(s0), xOf(s1), yOf(s0), yOf(s1));
    if (!OverlappingTransition::checkCurrentParams(r))
        r.T = -1;
    return r;
}

} // namespace

OverlappingParams OverlappingTransition::getAverageSpeedParams(const MotionState &s0, const MotionState &s1)
{
    return averageSpeedParams(averageDuration(s0, s1), s0, s1);
}

OverlappingParams OverlappingTransition::getSwitchFractionParamsX(double fraction, const MotionState &s0,
                                                                  const MotionState &s1)
{
    return switchFractionParams(fraction, s0, s1, false, 2 * averageDuration(s0, s1));
}

OverlappingParams OverlappingTransition::getSwitchFractionParamsY(double fraction, const MotionState &s0,
                                                                  const MotionState &s1)
{
    return switchFractionParams(fraction, s0, s1, true, 2 * averageDuration(s0, s1));
}

OverlappingParams OverlappingTransition::chain(const MotionState &s0, const MotionState &s1, bool scans,
                                               bool *valid) const
{
    // The average-speed duration, worked out once for every record tried.
    const double average = averageDuration(s0, s1), bound = 2 * average;
    // The order decides: the first of these three records that keeps the limits is taken, even if
    // a later one would be quicker. Only the scans further down compare durations between
    // fractions.
    OverlappingParams r = averageSpeedParams(average, s0, s1);
    *valid = checkCurrentParams(r);
    if (!*valid) {
        r = switchFractionParams(0.5, s0, s1, false, bound);
        *valid = checkCurrentParams(r);
    }
    if (!*valid) {
        r = switchFractionParams(0.5, s0, s1, true, bound);
        *valid = checkCurrentParams(r);
    }
    for (bool onY : {false, true}) {
        if (*valid || !scans)
            break;
        // The fraction -1 makes this starting record fail checkCurrentParams, so a scan that finds
        // nothing is not mistaken for a plan lasting 100000.
        OverlappingParams best;
        best.T = 100000;
        best.alphaX = -1;
        // A fraction's record is taken only when it is quicker than the best so far: its
        // durations from that one on are not tried.
        double f = 0.1;
        // Sixteen fractions from 0.1 to 0.1 + 15 * 0.05 = 0.85. Counting with i keeps rounding in
        // the repeated sums from changing the number of tries.
        for (int i = 0; i < 16; ++i, f += 0.05) {
            const OverlappingParams q = switchFractionParams(f, s0, s1, onY, std::min(bound, best.T));
            if (q.T > 0 && q.T < best.T)
                best = q;
        }
        if (checkCurrentParams(best)) {
            r = best;
            *valid = true;
        }
    }
    return r;
}

bool OverlappingTransition::MidStates()
{
    // Noted so that passRule can later compare these speeds with the corners' current Vc and see
    // whether this plan still fits.
    vck = previousCorner->Vc;
    vck1 = nextCorner->Vc;
    const MotionState s0 = cornerMidState(previousCorner->cornerParams());
    const MotionState s1 = cornerMidState(nextCorner->cornerParams());
    bool chained = false;
    const OverlappingParams r = chain(s0, s1, true, &chained);
    params = OverlappingParams();
    valid = checkCurrentParams(r);
    if (valid)
        params = r;
    return valid;
}

void OverlappingTransition::adjustOneCorner()
{
    if (mode != 0)
        adjustPreviousCorner();
    else
        adjustNextCorner();
}

void OverlappingTransition::adjustPreviousCorner()
{
    const CornerParams c0 = previousCorner->cornerParams(), c1 = nextCorner->cornerParams();
    const MotionState s1 = cornerMidState(c1);
    OverlappingParams r = invalidOverlappingParams();
    double a = 1;
    // The factors run 1, 0.95 and so on down to 1 - 17 * 0.05 = 0.15. The first that works is the
    // largest on the grid, so the corner is slowed as little as the grid allows.
    for (int i = 0; i < 18; ++i, a -= 0.05) {
        bool ok = false;
        r = chain(cornerMidState(scaledCornerParams(a, c0)), s1, false, &ok);
        if (ok) {
            alphaK = a;
            break;
        }
    }
    params = OverlappingParams();
    valid = checkCurrentParams(r);
    if (valid) {
        // The corner is changed only now that a factor is known to work, and vck is read
        // afterwards so that it holds the slowed speed.
        previousCorner->updateCornerParamsFromAlpha(alphaK);
        vck = previousCorner->Vc;
        params = r;
    } else if (!isAlmostZero(nextCorner->Vc, 1e-8)) {
        // Slowing the previous corner alone was not enough. The pair search reads the corners
        // afresh, so its factors for this corner apply on top of the 0.9. A next corner at rest
        // has no speed to give up, so no pair is searched for it.
        nextCorner->updateCornerParamsFromAlpha(0.9);
        vck1 = nextCorner->Vc;
        adjustOverlappingParams();
    }
}

void OverlappingTransition::adjustNextCorner()
{
    const CornerParams c0 = previousCorner->cornerParams(), c1 = nextCorner->cornerParams();
    const MotionState s0 = cornerMidState(c0);
    OverlappingParams r = invalidOverlappingParams();
    // Runs one step further than the scan for the previous corner, down to 0.1. The tolerance of
    // 0.01 keeps that last step even if the repeated subtraction lands just below 0.1; 0.05 ends
    // the loop.
    for (double a = 1; isGreaterOrAlmostEqual(a, 0.1, 0.01); a -= 0.05) {
        bool ok = false;
        r = chain(s0, cornerMidState(scaledCornerParams(a, c1)), false, &ok);
        if (ok) {
            alphaK1 = a;
            break;
        }
    }
    params = OverlappingParams();
    valid = checkCurrentParams(r);
    if (valid) {
        nextCorner->updateCornerParamsFromAlpha(alphaK1);
        vck1 = nextCorner->Vc;
        params = r;
    } else if (!isAlmostZero(previousCorner->Vc, 1e-8)) {
        previousCorner->updateCornerParamsFromAlpha(0.9);
        vck = previousCorner->Vc;
        adjustOverlappingParams();
    }
}

OverlappingParams OverlappingTransition::getAdjustedOverlappingParams()
{
    const CornerParams c0 = previousCorner->cornerParams(), c1 = nextCorner->cornerParams();
    OverlappingParams r;
    r.T = 100000;
    // Reset so that a factor left by an earlier one-corner scan does not survive a search that
    // finds nothing.
    alphaK = alphaK1 = 1;
    // The pair whose slower corner runs fastest (of two such, the first in the scan), visited
    // from the fastest pair down so that the first that works is the one to keep.
    auto speedOf = [](double alpha, const CornerParams &c) {
        // A corner's speed goes with the square of its factor: 0.9 on a speed of 50 gives 0.81 *
        // 50 = 40.5.
        return alpha == 1 || std::abs(c.Vc) < 1e-8 ? c.Vc : alpha * alpha * c.Vc;
    };
    double factors[18];
    double a = 1;
    for (double &f : factors) {
        f = a;
        a -= 0.05;
    }
    // The middle states of the scaled corners and their speeds, worked out once each.
    MotionState previousMiddles[18], nextMiddles[18];
    for (int i = 0; i < 18; ++i) {
        previousMiddles[i] = cornerMidState(scaledCornerParams(factors[i], c0));
        nextMiddles[i] = cornerMidState(scaledCornerParams(factors[i], c1));
    }
    // A pair whose chain could accept nothing: every duration it tries lies below twice the
    // average-speed duration, 2 * 2 d / (s0 + s1), which must exceed 1e-4 and leave time for
    // the change of acceleration within the jerk limit (and its tolerance of 0.1). Worked out
    // on squares, with margins for their rounding.
    auto hopeless = [&](int row, int column) {
        // For example, with d = 1, speeds adding up to 100 and jMax = 50000, durations stay below
        // 4 / 100 = 0.04, in which the acceleration can change by about 2000. A pair that needs a
        // change of 2100 on one axis is skipped.
        const MotionState &m0 = previousMiddles[row], &m1 = nextMiddles[column];
        const double dx = m1.P.x - m0.P.x, dy = m1.P.y - m0.P.y, d2 = dx * dx + dy * dy;
        const double s = m0.V.norm + m1.V.norm;
        const double ax = m1.A.x - m0.A.x, ay = m1.A.y - m0.A.y;
        // Values that are not finite prove nothing, so the pair is left to the full chain.
        if (!std::isfinite(d2) || !std::isfinite(s) || !std::isfinite(ax) || !std::isfinite(ay))
            return false;
        const double j = jMax + 0.1;
        return 16 * d2 * (1 + 1e-6) < 1e-8 * s * s || std::max(ax * ax, ay * ay) * s * s > 16 * j * j * d2 * (1 + 1e-6);
    };
    auto works = [&](int row, int column) {
        bool ok = false;
        // The record and both factors are stored together and only on success, so they belong to
        // the same pair.
        const OverlappingParams q = chain(previousMiddles[row], nextMiddles[column], true, &ok);
        if (!(q.T > 0))
            return false;
        r = q;
        alphaK = factors[row];
        alphaK1 = factors[column];
        return true;
    };
    // A previous corner whose speed is not a number makes no pair worth keeping.
    if (!std::isnan(c0.Vc)) {
        pairSearch::firstWorkingPair(
            18, false, [&](int row) { return speedOf(factors[row], c0); },
            [&](int, int column, double *speed) {
                // The next corner's speeds do not depend on the row, so that index is unused;
                // false says that the columns have run out.
                if (column >= 18)
                    return false;
                *speed = speedOf(factors[column], c1);
                return true;
            },
            works, hopeless);
    }
    // The starting duration is still in place, so no pair was accepted; -1 makes
    // adjustOverlappingParams drop the record and leave the corners as they are.
    if (r.T == 100000) {
        valid = false;
        r.T = -1;
    }
    return r;
}

void OverlappingTransition::adjustOverlappingParams()
{
    const OverlappingParams r = getAdjustedOverlappingParams();
    if (!checkCurrentParams(r))
        return;
    // Both corners must take their factors before the speeds are read, or vck and vck1 would
    // describe the corners before the slowing.
    previousCorner->updateCornerParamsFromAlpha(alphaK);
    nextCorner->updateCornerParamsFromAlpha(alphaK1);
    vck = previousCorner->Vc;
    vck1 = nextCorner->Vc;
    valid = true;
    params = r;
}

void OverlappingTransition::sampleMotionStates()
{
    const double T = totalTime();
    if (isAlmostZero(T, 1e-8))
        return;
    samples.clear();
    const CornerTransition &p = *previousCorner;
    // The params fit only the middle state they were planned from, so the previous corner must not
    // have changed since. The transition is a single phase, hence the same time twice.
    for (const Sample &s :
         sampleProfile(params, {p.midPos.x, p.midVel.x, p.midAcc.x}, {p.midPos.y, p.midVel.y, p.midAcc.y}, 20, true)) {
        samples.push_back({s.t, s.t, Point2D(s.x.p, s.y.p), Point2D(s.x.v, s.y.v), Point2D(s.x.a, s.y.a),
                           Point2D(s.jx, s.jy)});
    }
}

double OverlappingTransition::totalTime()
{
    return params.T;
}

} // namespace trajectoryPlanner
