/*
 * Plans and samples the straight stretch between two corner blends as seven phases: three to
 * change to the cruise speed, the cruise, and three to change to the next corner's speed. The
 * planning constructor loads the boundary from the corners, tries the top speed, then lower cruise
 * speeds, and turns to updateAdjacentCorners when no plan is found. Planning may rescale a corner,
 * and the boundary is reloaded after that because the line works on copies of the corner's values.
 * sampleMotionStates needs the finished durations and jerks. planRamp and updateCruiseTime compute
 * the same durations one part at a time.
 */
#include "planner/linetransition.h"

#include "planner/linephases.h"
#include "planner/plannerlog.h"
#include "planner/tolerance.h"

#include <QDebug>
#include <QString>

#include <cmath>

using motionPlanner::aMax;
using motionPlanner::jMax;
using motionPlanner::vMax;

// Links the line to its corners without planning it. The direction comes from the previous
// corner's endAngle, not from fullLine, so that corner must have its angles first.
LineTransition::LineTransition(QLineF *cornerlessLine, QLineF *fullLine, CornerTransition *previousCorner,
                               CornerTransition *nextCorner, TransitionBase::Unplanned)
    : cornerlessLine(cornerlessLine), fullLine(fullLine)
{
    type = Line;
    this->previousCorner = previousCorner;
    this->nextCorner = nextCorner;
    F = vMax;
    angle = previousCorner->endAngle;
    direction = QPointF(std::cos(angle), std::sin(angle));
}

LineTransition::LineTransition(QLineF *cornerlessLine, QLineF *fullLine, CornerTransition *previousCorner,
                               CornerTransition *nextCorner)
    : LineTransition(cornerlessLine, fullLine, previousCorner, nextCorner, TransitionBase::Unplanned())
{
    qCDebug(plannerLog).noquote()
        << "----------------------------------\nLineTransition::"
        << "\npreviousCorner: " << previousCorner->pc << "\nnextCorner: " << nextCorner->pc
        << "\norginalLine: " << *fullLine << "Length: " << fullLine->length()
        << "\ncornerlesssLine: " << *cornerlessLine << "Length: " << cornerlessLine->length()
        << QStringLiteral("[Lck + Llk + Lck1] = Lk :: [%1 + %2 + %3] = %4 ")
               .arg(previousCorner->Lc)
               .arg(cornerlessLine->length())
               .arg(nextCorner->Lc)
               .arg(previousCorner->Lc + cornerlessLine->length() + nextCorner->Lc);

    // Measured on the full line, because the length of the cornerless line is never negative and
    // could not reveal an overlap: a full length of 10 with blends of 6 and 5 gives -1, and the
    // line stays unplanned.
    Llk = fullLine->length() - (previousCorner->Lc + nextCorner->Lc);
    if (Llk < 0) {
        qCDebug(plannerLog) << "Overlapping";
        valid = false;
        return;
    }
    valid = true;
    updateBoundaryConditions();
    if (!updateTimeIntervals())
        updateAdjacentCorners();
    logPlan();
}

void LineTransition::logPlan() const
{
    qCDebug(plannerLog) << "Time Intervals :" << T1 << T2 << T3 << T4 << T5 << T6 << T7
                        << "Total Time: " << T1 + T2 + T3 + T4 + T5 + T6 + T7;
    qCDebug(plannerLog) << "Boundary Conditions : F << Vck << Ack << Vck1 << Ack1 << A << D:: " << F << Vck << Ack
                        << Vck1 << Ack1 << A << D;
}

void LineTransition::takeSpeedUp(const ThreeSegmentParams &r)
{
    linePhases::takeSpeedUp(*this, r);
}

void LineTransition::clearDurations()
{
    linePhases::clearDurations(*this);
}

// Also discards the current plan: loadBoundary puts F back to vMax and zeroes A, D, both jerks and
// all seven durations. It leaves Llk alone, so the length is read again here from the line whose
// ends the corners write.
void LineTransition::updateBoundaryConditions()
{
    linePhases::loadBoundary(*this, vMax);
    Llk = cornerlessLine->length();
    qCDebug(plannerLog)
        << "------------------>updateBoundaryConditions::  << Vck << Vck1 << Ack << Ack1 << Jmax << Lck << Lck1 << Llk : "
        << Vck << Vck1 << Ack << Ack1 << jMax << Lck << Lck1 << Llk;
    qCDebug(plannerLog) << "previousCorner: Se Ve Ae :: " << previousCorner->pec << previousCorner->endVel
                        << previousCorner->endAcc;
    qCDebug(plannerLog) << "nextCorner: Ss Vs As :: " << nextCorner->psc << nextCorner->startVel
                        << nextCorner->startAcc;
}

// QLineF merely carries four numbers here: boundary holds (V0, a0) and (V1, a1); limits holds
// (vMax, aMax) and jMax in x2, with y2 unread. A result that is not feasible is still returned, so
// callers test it themselves.
ThreeSegmentParams LineTransition::getThreeSegmentParams(const QLineF &boundary, const QLineF &limits)
{
    const SpeedChange b{boundary.x1(), boundary.y1(), boundary.x2(), boundary.y2()};
    const MotionLimits l{limits.x1(), limits.y1(), limits.x2()};
    const ThreeSegmentParams r = threeSegmentChange(b, l, 0.0);
    if (!isFeasible(r)) {
        qCDebug(plannerLog) << "getThreeSegmentParams::Not Feasible!";
        qCDebug(plannerLog) << "LineTransition::getThreeSegmentParams: " << b.V0 << b.a0 << b.V1 << b.a1 << l.vMax
                            << l.aMax << l.jMax;
    }
    return r;
}

ThreeSegmentParams LineTransition::solve(double V0, double a0, double V1, double a1)
{
    return getThreeSegmentParams(QLineF(V0, a0, V1, a1), QLineF(vMax, aMax, jMax, 0));
}

void LineTransition::rescaleCorner(CornerTransition *corner, double alpha)
{
    // A ratio without a finite root (a corner speed of 0 or below) leaves the corner as it is.
    if (!std::isfinite(alpha)) {
        qCDebug(plannerLog) << "LineTransition: corner factor not finite:" << alpha;
        return;
    }
    corner->updateCornerParamsFromAlpha(alpha);
}

bool LineTransition::updateTimeIntervalsOnce()
{
    auto rescale = [this](bool previous, double alpha) {
        rescaleCorner(previous ? previousCorner : nextCorner, alpha);
        updateBoundaryConditions();
    };
    auto logRamps = [this](const ThreeSegmentParams &r1, const ThreeSegmentParams &r2) {
        const double S = r1.distance + r2.distance;
        qCDebug(plannerLog) << "r1:" << r1.t1 << r1.t2 << r1.t3 << r1.peakAcc << r1.jerk1 << r1.distance;
        qCDebug(plannerLog) << "r2:" << r2.t1 << r2.t2 << r2.t3 << r2.peakAcc << r2.jerk1 << r2.distance;
        qCDebug(plannerLog) << "updateTimeIntervalsOnce::Cross Check:: " << S << Llk << Llk - S << (Llk - S) / F;
    };
    return linePhases::planSevenPhases(*this, {vMax, aMax, jMax}, &LineTransition::solve, rescale, logRamps);
}

// Tries the current F first, then checks whether a direct change between the two corner speeds
// fills the stretch, and last searches for a lower cruise speed. On false the constructor turns to
// the corners instead.
bool LineTransition::updateTimeIntervals()
{
    if (updateTimeIntervalsOnce())
        return true;
    qCDebug(plannerLog) << F << "Time Intervals :" << T1 << T2 << T3 << T4 << T5 << T6 << T7
                        << "Total Time: " << T1 + T2 + T3 + T4 + T5 + T6 + T7;
    qCDebug(plannerLog) << "updateTimeIntervals:: ---->iterate with the same corners:::: ";
    // The failed try may have changed a corner or left a negative T4, so the boundary and
    // durations start afresh.
    updateBoundaryConditions();
    previousCorner->cornerParams();
    nextCorner->cornerParams();

    const ThreeSegmentParams r = solve(previousCorner->Vc, previousCorner->Ac, nextCorner->Vc, -nextCorner->Ac);
    qCDebug(plannerLog) << "initial: Llk-diff deltaS Llk: " << Llk - r.distance << r.distance << Llk;
    // With Llk = 10 and a direct change that takes 12 this is -2: the change does not fit even
    // without a cruise, so no lower F is tried.
    const double diff = Llk - r.distance;
    if (isAlmostZero(diff, 0.001)) {
        if (!isFeasible(r)) {
            // A stretch of almost nothing between corners whose speeds cannot be joined.
            qCDebug(plannerLog) << "updateTimeIntervals:: direct change not feasible";
            valid = false;
            return false;
        }
        // The whole stretch becomes phases 1 to 3; T4 to T7 are still 0 from the reload.
        takeSpeedUp(r);
        return true;
    }
    if (diff < 0)
        return false;
    return searchCruiseSpeed();
}

bool LineTransition::searchCruiseSpeed()
{
    auto tryCruise = [this](double f) {
        F = f;
        qCDebug(plannerLog) << "F: " << f;
        // A failed try still informs the search: ramps that are too long leave T4 negative, for
        // example (50 - 80) / 100 = -0.3, and the search watches whether that value rises or falls
        // from try to try.
        valid = updateTimeIntervalsOnce();
        if (valid) {
            qCDebug(plannerLog) << F << "YESS! Time Intervals :" << T1 << T2 << T3 << T4 << T5 << T6 << T7
                                << "Total Time: " << T1 + T2 + T3 + T4 + T5 + T6 + T7;
        }
        return valid;
    };
    // Each stage starts above the F where the one before ended, as a better T4 may lie between its
    // last tries. The coarse scan steps by 0.02 * vMax, so 0.04 * vMax reaches back two steps:
    // with vMax = 100 and F left at 60, the next tries are 64, 63.9, 63.8 and so on.
    const linePhases::CruiseStage stages[3] = {{0.04 * vMax, 0.1, 0, true}, {0.2, 0.01, 0, true}, {0.2, 0.0001, 0, true}};
    double largestT4 = 0;
    if (linePhases::searchCruise(vMax, stages, tryCruise, [this] { return T4; }, [this] { return F; }, &largestT4))
        return true;
    qCDebug(plannerLog) << "\n\n\n"
                        << "ERROR:: Missed to find the Fnew. Current T4:" << largestT4 << "\n\n\n";
    return false;
}

void LineTransition::sampleMotionStates()
{
    qCDebug(plannerLog) << "Angles: " << previousCorner->endAngle
                        << QPointF(std::cos(previousCorner->endAngle), std::sin(previousCorner->endAngle)) << angle
                        << direction << "\n"
                        << *previousCorner->lineOut << *cornerlessLine;

    MotionState initial;
    initial.Px = cornerlessLine->p1().x();
    initial.Py = cornerlessLine->p1().y();
    initial.Vx = previousCorner->endVel.x();
    initial.Vy = previousCorner->endVel.y();
    initial.Ax = previousCorner->endAcc.x();
    initial.Ay = previousCorner->endAcc.y();
    initial.Jx = JA * direction.x();
    initial.Jy = JA * direction.y();
    qCDebug(plannerLog) << "Intial state: " << cornerlessLine->p1() << previousCorner->endVel << previousCorner->endAcc
                        << QPointF(initial.Jx, initial.Jy) << JA << direction;
    qCDebug(plannerLog) << "Time Intervals :" << T1 << T2 << T3 << T4 << T5 << T6 << T7
                        << "Total Time: " << T1 + T2 + T3 + T4 + T5 + T6 + T7;
    // Must be stored before the phases: each one starts from the last stored state, and phase 1
    // skips its own k = 0 because this is that sample.
    motionStates.append(initial);

    const double durations[7] = {T1, T2, T3, T4, T5, T6, T7};
    const double jerks[7] = {JA, 0, -JA, 0, JD, 0, -JD};
    // With 50 steps, a phase of 0.5 s is sampled every 0.01 s. Where two phases meet, the same
    // instant is stored twice, first with the old jerk and then with the new one.
    linePhases::appendPhaseSamples(
        durations, jerks, direction.x(), direction.y(), 50,
        [this] {
            const MotionState &s = motionStates.last();
            return linePhases::PhaseState{s.Px, s.Py, s.Vx, s.Vy, s.Ax, s.Ay, s.Jx, s.Jy, s.transitionTime};
        },
        [this](double dt, const linePhases::PhaseState &p) {
            motionStates.append({dt, p.time, p.px, p.py, p.vx, p.vy, p.ax, p.ay, p.jx, p.jy});
        });

    logPlan();
    const MotionState &last = motionStates.last();
    qCDebug(plannerLog) << "Boundary" << nextCorner->startVel << QPointF(last.Vx, last.Vy)
                        << std::sqrt(last.Vx * last.Vx + last.Vy * last.Vy) << nextCorner->psc
                        << QPointF(last.Px, last.Py);
}

double LineTransition::totalTime()
{
    return durationSum();
}

bool LineTransition::planRamp(bool start)
{
    const char *name = start ? "updateStartTimes" : "updateEndTimes";
    CornerTransition *corner = start ? previousCorner : nextCorner;
    auto stopSpeed = [&] {
        return start ? Vck + Ack * std::abs(Ack) / (2 * jMax) : Vck1 - Ack1 * std::abs(Ack1) / (2 * jMax);
    };
    // The speed at which the acceleration is 0 when jMax acts throughout; a * |a| keeps the sign.
    // With Vck = 95, Ack = 40 and jMax = 100 it is 95 + 1600 / 200 = 103, too high for a vMax of
    // 100 although Vck is below it. With Ack = -40 it is 87.
    double s = stopSpeed();
    if (s < 0 || s > vMax) {
        qCDebug(plannerLog).noquote() << QStringLiteral("Error:: %1:: Not %2 ")
                                             .arg(QLatin1String(name))
                                             .arg(QLatin1String(start ? "isStartFeasible" : "isEndFeasible"))
                                      << QString::number(s, 'f', 10) << QString::number(vMax, 'f', 10);
        if (!start)
            qCDebug(plannerLog) << s << vMax << Vck1 << Ack1 << Ack1 * Ack1 / (2 * jMax);
        // The square of the factor is vMax / s: s = 144 and vMax = 100 give about 0.833. A
        // negative s has no real root, so rescaleCorner leaves the corner alone and the second
        // test gives up the ramp.
        rescaleCorner(corner, std::sqrt(vMax / s));
        updateBoundaryConditions();
        s = stopSpeed();
        if (s < 0 || s > vMax)
            return false;
    }
    const SpeedChange b = start ? SpeedChange{Vck, Ack, F, 0} : SpeedChange{F, 0, Vck1, Ack1};
    bool negativeRadicand = false;
    const ThreeSegmentParams r = threeSegmentProfile(b, {vMax, aMax, jMax}, 1e-8, &negativeRadicand);
    if (negativeRadicand)
        qCDebug(plannerLog).noquote() << QStringLiteral("Error:: %1::1").arg(QLatin1String(name));
    if (start) {
        takeSpeedUp(r);
        qCDebug(plannerLog) << "LineTransition::updateStartTimes" << T1 << T2 << T3 << A << JA;
    } else {
        linePhases::takeSlowDown(*this, r);
        qCDebug(plannerLog) << "LineTransition::updateEndTimes" << T5 << T6 << T7 << D << JD;
    }
    return true;
}

bool LineTransition::updateStartTimes()
{
    return planRamp(true);
}

bool LineTransition::updateEndTimes()
{
    return planRamp(false);
}

// Solves the distance balance of the line for T4, so both ramps, Llk and a nonzero F must be set
// before. With F above 0, a negative result means that the ramps alone are longer than the
// stretch.
double LineTransition::updateCruiseTime()
{
    const double S = T1 + T2 + T3, E = T5 + T6 + T7;
    // Six times the distance that a unit jerk adds over a ramp when it acts in the first phase and
    // is reversed in the third; it equals S^3 - (T2 + T3)^3 - T3^3. With all three durations 1
    // that is 27 - 8 - 1 = 18, a distance of 3. K2 is the same for the slow-down, which starts
    // without acceleration and so needs no term like Ack * S * S / 2.
    const double K1 = T1 * T1 * T1 - T3 * T3 * T3 + 3 * T1 * T1 * (T2 + T3) + 3 * T1 * (T2 + T3) * (T2 + T3);
    const double K2 = T5 * T5 * T5 - T7 * T7 * T7 + 3 * T5 * T5 * (T6 + T7) + 3 * T5 * (T6 + T7) * (T6 + T7);
    T4 = (Llk - Vck * S - Ack * S * S / 2 - JA * K1 / 6 - F * E - JD * K2 / 6) / F;
    return T4;
}
