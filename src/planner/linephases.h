#pragma once
// The seven-phase line profile shared by both planner editions: planning the phases for a
// cruise speed, searching a lower cruise speed, and sampling the phases. The templates work
// on either edition's line (fields Vck, Ack, Vck1, Ack1, F, Llk, T1..T7, A, D, JA, JD).

#include "planner/threesegment.h"
#include "planner/tolerance.h"

#include <cmath>

namespace linePhases {

// The fields of a line transition in both editions, between two corners of type Corner;
// P is the edition's point type.
template <class Corner, class P>
struct LineFields
{
    Corner *previousCorner = nullptr;
    Corner *nextCorner = nullptr;
    double F = 0;    // cruise speed
    double Llk = 0;  // length to cover between the blends
    double Vck = 0;  // speed at the start: the previous corner's Vc
    double Vck1 = 0; // speed at the end: the next corner's Vc
    double Ack = 0;  // acceleration at the start: the previous corner's Ac
    double Ack1 = 0; // acceleration at the end: the next corner's Ac negated
    double Lck = 0;
    double Lck1 = 0;
    double A = 0; // acceleration held in phase 2
    double D = 0; // acceleration held in phase 6
    double T1 = 0;
    double T2 = 0;
    double T3 = 0;
    double T4 = 0;
    double T5 = 0;
    double T6 = 0;
    double T7 = 0;
    double JA = 0;   // jerk of phase 1; phase 3 has it negated
    double JD = 0;   // jerk of phase 5; phase 7 has it negated
    double angle = 0; // direction of the line: the previous corner's endAngle
    P direction;      // (cos angle, sin angle)

    double durationSum() const { return T1 + T2 + T3 + T4 + T5 + T6 + T7; }
};

template <class L>
void takeSpeedUp(L &line, const ThreeSegmentParams &r)
{
    line.T1 = r.t1;
    line.T2 = r.t2;
    line.T3 = r.t3;
    line.A = r.peakAcc;
    line.JA = r.jerk1;
}

template <class L>
void takeSlowDown(L &line, const ThreeSegmentParams &r)
{
    line.T5 = r.t1;
    line.T6 = r.t2;
    line.T7 = r.t3;
    line.D = r.peakAcc;
    line.JD = r.jerk1;
}

// The cruise speed back at the limit, the plan cleared and the boundary taken from the
// corners: start speed and acceleration from the previous corner, end speed and (negated)
// acceleration from the next one.
template <class L>
void loadBoundary(L &line, double vMax)
{
    line.F = vMax;
    line.A = line.D = line.JA = line.JD = 0;
    line.T1 = line.T2 = line.T3 = line.T4 = line.T5 = line.T6 = line.T7 = 0;
    line.Vck = line.previousCorner->Vc;
    line.Ack = line.previousCorner->Ac;
    line.Lck = line.previousCorner->Lc;
    line.Vck1 = line.nextCorner->Vc;
    line.Ack1 = -line.nextCorner->Ac;
    line.Lck1 = line.nextCorner->Lc;
}

template <class L>
void clearDurations(L &line)
{
    line.T1 = line.T2 = line.T3 = line.T4 = line.T5 = line.T6 = line.T7 = 0;
}

// Speed-up from (Vck, Ack) to (F, 0), cruise, slow-down from (F, 0) to (Vck1, Ack1). A ramp
// that is not feasible rescales its corner once (rescale(previous?, alpha), which reloads the
// boundary) and is solved again. solve(V0, a0, V1, a1) is the edition's solver; ramps(r1, r2)
// sees both ramps before the durations are taken. True when every duration is usable; a
// ramp that stays not feasible leaves its durations 0.
template <class L, class Solve, class Rescale, class Ramps>
bool planSevenPhases(L &line, const MotionLimits &lim, Solve solve, Rescale rescale, Ramps ramps)
{
    clearDurations(line);
    const double F0 = line.F, Vck10 = line.Vck1, Ack10 = line.Ack1;
    ThreeSegmentParams r1 = solve(line.Vck, line.Ack, line.F, 0);
    if (!isFeasible(r1)) {
        rescale(true, std::sqrt(lim.vMax / (line.Vck + line.Ack * std::abs(line.Ack) / (2 * lim.jMax))));
        r1 = solve(line.Vck, line.Ack, line.F, 0);
    }
    ThreeSegmentParams r2 = solve(F0, 0, Vck10, Ack10);
    if (!isFeasible(r2)) {
        rescale(false, std::sqrt(lim.vMax / (line.Vck1 - line.Ack1 * std::abs(line.Ack1) / (2 * lim.jMax))));
        r2 = solve(line.F, 0, line.Vck1, line.Ack1);
    }
    ramps(r1, r2);
    const double S = r1.distance + r2.distance;
    if (isAlmostZero(line.Llk - S, 1e-5)) {
        line.T4 = 0;
    } else {
        line.T4 = (line.Llk - S) / line.F;
        if (line.T4 < 0)
            return false;
    }
    if (!isFeasible(r1) || !isFeasible(r2))
        return false;
    takeSpeedUp(line, r1);
    takeSlowDown(line, r2);
    for (double *t : {&line.T1, &line.T2, &line.T3, &line.T4, &line.T5, &line.T6, &line.T7}) {
        if (isAlmostZero(*t, 1e-8))
            *t = 0;
    }
    return line.T1 >= 0 && line.T2 >= 0 && line.T3 >= 0 && line.T4 >= 0 && line.T5 >= 0 && line.T6 >= 0
           && line.T7 >= 0;
}

// One stage of the search below a cruise speed Fs: tries from Fs + above down by step while
// not below Fs (with a tolerance when it is not 0); when watchT4, the stage ends as soon as
// the cruise time shrinks again.
struct CruiseStage
{
    double above;
    double step;
    double tolerance;
    bool watchT4;
};

// Stage 1 tries n/50 * vMax for n = 49 .. 1 (watching T4), then the three stages follow,
// each from the F the one before left. tryCruise(F) plans and answers success; t4() reads
// the line's cruise time; F reads the line's current cruise speed. largestLastT4 receives
// the largest T4 of the last stage.
template <class Try, class T4, class CurrentF>
bool searchCruise(double vMax, const CruiseStage (&stages)[3], Try tryCruise, T4 t4, CurrentF F,
                  double *largestLastT4 = nullptr)
{
    double previous = -100000;
    for (int n = 49; n >= 1; --n) {
        if (tryCruise(n / 50.0 * vMax))
            return true;
        if (t4() < previous)
            break;
        previous = t4();
    }
    double largest = -100000;
    for (const CruiseStage &stage : stages) {
        const double Fs = F();
        previous = largest = -100000;
        for (double f = Fs + stage.above;
             stage.tolerance > 0 ? isGreaterOrAlmostEqual(f, Fs, stage.tolerance) : f >= Fs; f -= stage.step) {
            if (tryCruise(f))
                return true;
            largest = std::max(largest, t4());
            if (stage.watchT4 && t4() < previous)
                break;
            previous = t4();
        }
    }
    if (largestLastT4)
        *largestLastT4 = largest;
    return false;
}

// Position, velocity, acceleration and jerk of one sample along both axes.
struct PhaseState
{
    double px, py, vx, vy, ax, ay, jx, jy;
    double time; // the sample's time since the start of the line
};

// Appends the samples of the seven phases after the initial state: phase 1 from k = 1, the
// cruise (phase 4) at its start and end, the others at k = 0 .. steps, each phase starting
// from the last state appended (last()) with its own jerk along (dx, dy). Phases shorter than
// 1e-8 s add nothing. append(dt, state) stores a sample at dt into its phase.
template <class Last, class Append>
void appendPhaseSamples(const double (&durations)[7], const double (&jerks)[7], double dx, double dy, int steps,
                        Last last, Append append)
{
    for (int phase = 0; phase < 7; ++phase) {
        const double Ti = durations[phase];
        if (isAlmostZero(Ti, 1e-8))
            continue;
        const PhaseState ref = last();
        const double jx = jerks[phase] * dx, jy = jerks[phase] * dy;
        const bool cruise = phase == 3;
        const int firstK = phase == 0 ? 1 : 0, lastK = cruise ? 1 : steps;
        for (int k = firstK; k <= lastK; ++k) {
            const double dt = cruise ? k * Ti : double(k) / steps * Ti;
            const double h2 = dt * dt / 2, h3 = dt * dt * dt / 6;
            append(dt, PhaseState{ref.px + ref.vx * dt + ref.ax * h2 + jx * h3, ref.py + ref.vy * dt + ref.ay * h2 + jy * h3,
                                  ref.vx + ref.ax * dt + jx * h2, ref.vy + ref.ay * dt + jy * h2, ref.ax + jx * dt,
                                  ref.ay + jy * dt, jx, jy, ref.time + dt});
        }
    }
}

} // namespace linePhases
