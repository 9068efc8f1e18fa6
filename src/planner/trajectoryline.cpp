/*
 * Plans the motion along the stretch between two corner blends and samples it. updateParams()
 * loads the boundary values, rejects a line whose blends overlap, and otherwise lets
 * updateTimeIntervals() try the seven-phase profile first, then a direct change of speed, and
 * after that either a search for a cruise speed or a slower corner. Planning may change the
 * corners, which are held by pointer, so updateBoundaryConditions() has to follow such a change
 * before the boundary values and Llk are used again. The member valid carries the outcome from
 * step to step.
 */
#include "planner/trajectoryline.h"

#include "planner/factorsearch.h"
#include "planner/linephases.h"
#include "planner/tolerance.h"

#include <cmath>

namespace trajectoryPlanner {

LineTransition::LineTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode,
                               TransitionBase::Unplanned)
{
    type = Line;
    this->mode = mode;
    valid = false;
    this->previousCorner = previousCorner;
    this->nextCorner = nextCorner;
    F = vMax;
    lineLength = Line2D(previousCorner->pc, nextCorner->pc).length;
    angle = previousCorner->endAngle;
    direction = Point2D(std::cos(angle), std::sin(angle));
}

LineTransition::LineTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode)
    : LineTransition(previousCorner, nextCorner, mode, TransitionBase::Unplanned())
{
    // Planning may already slow a neighbouring corner, so constructing a line can change the
    // corners passed in.
    updateParams();
}

bool LineTransition::update()
{
    return updateParams();
}

bool LineTransition::updateParams()
{
    updateBoundaryConditions();
    // Set before updateTimeIntervals(), which returns without setting valid itself when the first
    // profile works.
    valid = !(Llk < 0);
    if (valid)
        updateTimeIntervals();
    return valid;
}

bool LineTransition::isOverlapping()
{
    valid = Llk >= 0;
    return Llk < 0;
}

void LineTransition::updateBoundaryConditions()
{
    linePhases::loadBoundary(*this, vMax);
    // Corners 100 apart with blend lengths 5 and 8 leave 87; a negative result means that the
    // blends overlap.
    Llk = lineLength - (previousCorner->Lc + nextCorner->Lc);
}

ThreeSegmentParams LineTransition::getThreeSegmentParams(const SpeedChange &boundary, const MotionLimits &limits)
{
    return threeSegmentChange(boundary, limits, 1e-5);
}

ThreeSegmentParams LineTransition::solve(double V0, double a0, double V1, double a1)
{
    return getThreeSegmentParams({V0, a0, V1, a1}, {vMax, aMax, jMax});
}

void LineTransition::rescaleCorner(CornerTransition *corner, double alpha)
{
    // A ratio without a finite root (a corner speed of 0 or below) leaves the corner as it is.
    if (std::isfinite(alpha))
        corner->updateCornerParamsFromAlpha(alpha);
}

bool LineTransition::updateTimeIntervalsOnce()
{
    auto rescale = [this](bool previous, double alpha) {
        rescaleCorner(previous ? previousCorner : nextCorner, alpha);
        updateBoundaryConditions();
    };
    return linePhases::planSevenPhases(*this, {vMax, aMax, jMax}, &LineTransition::solve, rescale,
                                       [](const ThreeSegmentParams &, const ThreeSegmentParams &) {});
}

ThreeSegmentParams LineTransition::directTransitionParams()
{
    linePhases::clearDurations(*this);
    // The next corner's Ac is negated because a blend begins with its acceleration against the
    // motion and ends with it along the motion.
    const ThreeSegmentParams r = solve(previousCorner->Vc, previousCorner->Ac, nextCorner->Vc, -nextCorner->Ac);
    if (isAlmostEqual(Llk, r.distance, 0.001)) {
        // A change that is not feasible is never taken (its t1 is -1).
        valid = isFeasible(r);
        if (valid)
            linePhases::takeSpeedUp(*this, r);
    } else {
        // On a stretch of 60 a change that takes 40 leaves room to cruise; one that takes 80 does
        // not fit. The not-feasible record has distance 0, so it passes here on a longer stretch,
        // and searchCruiseSpeed() decides.
        valid = isGreaterOrAlmostEqual(Llk, r.distance, 0.001);
    }
    return r;
}

bool LineTransition::updateTimeIntervals()
{
    if (updateTimeIntervalsOnce())
        return true;
    const ThreeSegmentParams r = directTransitionParams();
    if (valid) {
        // Two cases arrive here as valid: a change that fills the stretch is finished, a shorter
        // one still needs a cruise speed.
        if (isAlmostEqual(Llk, r.distance, 0.001))
            return true;
        searchCruiseSpeed();
        return valid;
    }
    updateAdjacentCorners();
    return valid;
}

bool LineTransition::searchCruiseSpeed()
{
    // Each try overwrites F and valid, so the line is left with those of the last speed tried.
    auto tryCruise = [this](double f) {
        F = f;
        valid = updateTimeIntervalsOnce();
        return valid;
    };
    const linePhases::CruiseStage stages[3] = {
        {0.02 * vMax, 0.1, 0, true}, {0.1, 0.01, 0.005, true}, {0.2, 0.0001, 5e-5, false}};
    return linePhases::searchCruise(vMax, stages, tryCruise, [this] { return T4; }, [this] { return F; });
}

void LineTransition::updateAdjacentCorners()
{
    if (mode == 0)
        adjustNextCorner();
    else
        adjustPreviousCorner();
}

void LineTransition::adjustNextCorner()
{
    adjustCorner(true);
}

void LineTransition::adjustPreviousCorner()
{
    adjustCorner(false);
}

// Slows one corner (the next one, or the previous one) until the direct speed change from
// corner to corner fills the stretch.
void LineTransition::adjustCorner(bool next)
{
    using factorSearch::FactorSample;
    linePhases::clearDurations(*this);
    // The trials scale these copies, so trying a factor does not alter the corners themselves.
    const CornerParams P = previousCorner->cornerParams(), N = nextCorner->cornerParams();
    valid = false;
    auto margin = [&](double u) {
        const CornerParams p = next ? P : scaledCornerParams(u, P);
        const CornerParams n = next ? scaledCornerParams(u, N) : N;
        const ThreeSegmentParams r = solve(p.Vc, p.Ac, n.Vc, -n.Ac);
        // A trial that is not feasible has distance 0 and can look like a fit, which is why the
        // final plan is tested with isFeasible.
        return FactorSample{u, Line2D(p.pec, n.psc).length - r.distance};
    };
    auto fitsAt = [](const FactorSample &s) { return isGreaterOrAlmostEqual(s.d, 0, 0.001); };

    // Coarse pass: 0.95, 0.90 and so on down to 0.05. The 1e-8 margin keeps a rounding remainder
    // near 0 from counting as one more step.
    double w = 0.95;
    for (; isGreaterBeyondTolerance(w, 0, 1e-8); w -= 0.05) {
        if (fitsAt(margin(w))) {
            valid = true;
            break;
        }
    }
    if (!valid) {
        // Slow the other corner a little and plan again; bounded, as that plan may come back here.
        CornerTransition *other = next ? previousCorner : nextCorner;
        if (fallbackDepth >= MaxFallbacks || isAlmostZero(other->Vc * 0.81, 1e-8))
            return;
        // Counts nested fallbacks: the plan below may enter this function again. Taking the count
        // back afterwards gives the next adjustment its full allowance.
        ++fallbackDepth;
        other->updateCornerParamsFromAlpha(0.9);
        updateBoundaryConditions();
        updateTimeIntervals();
        --fallbackDepth;
        if (valid)
            return;
    }
    std::optional<FactorSample> notFitting, fitting;
    // Fine pass just above w: for w = 0.90 it runs 0.945, 0.940 and so on to 0.90, where the 0.001
    // tolerance admits the last step despite rounding. The last miss and the first fit, say 0.925
    // and 0.920, then bracket the factor.
    for (double u = w + 0.045; isGreaterOrAlmostEqual(u, w, 0.001); u -= 0.005) {
        const FactorSample s = margin(u);
        if (fitsAt(s)) {
            fitting = s;
            break;
        }
        notFitting = s;
    }
    const std::optional<double> alpha = factorSearch::bracketedFactor(notFitting, fitting);
    if (!alpha) {
        valid = false;
        linePhases::clearDurations(*this);
        return;
    }
    (next ? nextCorner : previousCorner)->updateCornerParamsFromAlpha(*alpha);
    // The corner has just changed, so the speeds and accelerations solved with below must be
    // reloaded first.
    updateBoundaryConditions();
    const ThreeSegmentParams r = solve(Vck, Ack, Vck1, Ack1);
    valid = isFeasible(r);
    if (valid)
        linePhases::takeSpeedUp(*this, r);
}

void LineTransition::sampleMotionStates()
{
    const CornerTransition &p = *previousCorner;
    const Point2D J0 = JA * direction;
    // This start sample has to go in first: the callback below reads samples.back() to learn the
    // state to continue from.
    samples.push_back({0, 0, p.pec, p.endVel, p.endAcc, J0});
    const double durations[7] = {T1, T2, T3, T4, T5, T6, T7};
    const double jerks[7] = {JA, 0, -JA, 0, JD, 0, -JD};
    linePhases::appendPhaseSamples(
        durations, jerks, direction.x, direction.y, 10,
        [this] {
            const MotionState &s = samples.back();
            return linePhases::PhaseState{s.P.x, s.P.y, s.V.x, s.V.y, s.A.x, s.A.y, s.J.x, s.J.y, s.partTime};
        },
        [this](double dt, const linePhases::PhaseState &s) {
            samples.push_back({dt, s.time, Point2D(s.px, s.py), Point2D(s.vx, s.vy), Point2D(s.ax, s.ay),
                               Point2D(s.jx, s.jy)});
        });
}

double LineTransition::totalTime()
{
    return durationSum();
}

} // namespace trajectoryPlanner
