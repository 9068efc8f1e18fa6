#pragma once
// The corner blend shared by both planner editions. A blend leaves the incoming segment
// (unit vector us) at psc with speed Vc, moves with constant jerk J for Tc and joins the
// outgoing segment (ue) at pec:
//   p(t) = psc + Vc*us*t - Ac*us*t^2/2 + J*t^3/6.
// A consistent blend has Tc = 2*Vc/Ac, J = Ac*(us + ue)/Tc, Lc = 2*Vc^2/(3*Ac) and the
// corner error Ec = Vc^2*|ue - us|/(12*Ac). The helpers below work on any record with the
// corner's fields (Tc, Ec, Lc, Vc, Ac, Jx, Jy, startAngle, endAngle, epsilonAngle, psc,
// pec, pc), whether its points are QPointF or trajectoryPlanner::Point2D.

#include "planner/plannernumerics.h"
#include "planner/trajectorytypes.h"

#include <QPointF>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace cornerBlend {

// The parameters of a corner as a value: both editions' CornerParams.
template <class P>
struct CornerRecord
{
    double Tc = 0;
    double Ec = 0;
    double Lc = 0;
    double Vc = 0;
    double Ac = 0;
    double Jx = 0;
    double Jy = 0;
    double startAngle = 0;
    double endAngle = 0;
    double epsilonAngle = 0;
    P psc;
    P pec;
    P pc;
};

inline double xOf(const QPointF &p) { return p.x(); }
inline double yOf(const QPointF &p) { return p.y(); }
inline double xOf(const trajectoryPlanner::Point2D &p) { return p.x; }
inline double yOf(const trajectoryPlanner::Point2D &p) { return p.y; }

// -1 when the sign bit is set, else +1 (also for 0).
inline double signOf(double x)
{
    return std::signbit(x) ? -1.0 : 1.0;
}

// Direction of ue - us for the two segment directions.
double epsilonAngle(double startAngle, double endAngle);
// 1 when the y axis limits the blend (its jerk, proportional to the direction sum, is the
// larger one), else 0.
int limitingAxis(double startAngle, double endAngle);

// The segments run on in the same direction / turn back onto themselves. The closed forms
// divide by direction differences or sums that vanish there.
bool isStraight(double startAngle, double endAngle);
bool isReversal(double startAngle, double endAngle);

// c is the trigonometric function of the limiting axis (cos for x, sin for y), o the
// other one; S = c(s) + c(e), D = c(e) - c(s).
struct AxisTerms
{
    double cs, ce, ceps;
    double os, oe, oeps;
    double S() const { return cs + ce; }
    double D() const { return ce - cs; }
};
AxisTerms axisTerms(int yLimiting, double startAngle, double endAngle, double epsilon);

// Blend length from the corner error.
double lengthFromError(double Ec, double startAngle, double endAngle, double epsilon);
// Corner error of a blend of length Lc, from the x components unless the test named by
// `sw` is below 1e-8, then from the y components.
enum class ErrorSwitch { OnEpsilon, OnDifference };
double errorFromLength(double Lc, double startAngle, double endAngle, double epsilon, ErrorSwitch sw);
// Length of a consistent blend with end speed Vc and end acceleration Ac.
inline double consistentLength(double Vc, double Ac)
{
    return 2 * Vc * Vc / (3 * Ac);
}

// The acceleration-limited and the jerk-limited blend for a corner error (or, when the
// directions mirror each other across the limiting axis, for a blend length).
struct ErrorCandidates
{
    double Tacc, Vacc, Jacc;
    double Tjerk, Ajerk, Vjerk;
};
ErrorCandidates candidatesFromError(double Ec, double Lc, const AxisTerms &t, double aMax, double jMax);

// The acceleration-limited and the jerk-limited blend for an end speed v.
struct SpeedCandidates
{
    double Tacc, Jacc, Eacc;
    double Tjerk, Ajerk, Ejerk;
};
SpeedCandidates candidatesFromSpeed(double v, const AxisTerms &t, double aMax, double jMax);

enum class Choice { Acceleration, Jerk, Keep };
// From an error: the jerk-limited blend when it is admissible and quicker (or the only
// admissible one), else the acceleration-limited one; Keep when neither is admissible.
Choice chooseFromError(const ErrorCandidates &c, double aMax, double jMax);
// The standalone edition's rule on the x axis, with a tolerance of 1e-4 on both limits.
Choice chooseFromErrorTolerant(const ErrorCandidates &c, double aMax, double jMax);
// From a speed; the comparisons differ slightly between the x and the y axis.
Choice chooseFromSpeed(int yLimiting, const SpeedCandidates &c, double aMax, double jMax);

// Sets the limiting axis's jerk and derives the other axis's from Ac and Tc.
template <class C>
void setJerks(C &c, double limitingJerk, const AxisTerms &t)
{
    // A corner that never had valid values has Tc = 0 here.
    const double other = c.Tc != 0 ? (t.os + t.oe) * c.Ac / c.Tc : 0.0;
    if (c.yLimiting) {
        c.Jy = limitingJerk;
        c.Jx = other;
    } else {
        c.Jx = limitingJerk;
        c.Jy = other;
    }
}

// Segments that run straight on or turn straight back have no finite blend for an error
// by the closed forms; their blend comes from a speed instead: straight on, the midpoint
// (the slowest point, at half the end speed) at the speed limit; turning back, the blend
// whose midpoint lies Ec before the corner point. NaN for every other corner.
double degenerateBlendSpeed(double startAngle, double endAngle, double Ec, double vMax, double aMax);

// Applies a choice between error candidates; false (and the old values kept) for Keep.
template <class C>
bool applyErrorChoice(C &c, Choice choice, const ErrorCandidates &k, const AxisTerms &t, double aMax,
                      double jMax)
{
    double limitingJerk = c.yLimiting ? c.Jy : c.Jx;
    if (choice == Choice::Acceleration) {
        c.Tc = k.Tacc;
        c.Vc = k.Vacc;
        c.Ac = aMax;
        limitingJerk = k.Jacc;
    } else if (choice == Choice::Jerk) {
        c.Tc = k.Tjerk;
        c.Vc = k.Vjerk;
        c.Ac = k.Ajerk;
        limitingJerk = jMax * signOf(t.S());
    }
    setJerks(c, limitingJerk, t);
    return choice != Choice::Keep;
}

// Applies a choice between speed candidates (Vc is already set); false for Keep.
template <class C>
bool applySpeedChoice(C &c, Choice choice, const SpeedCandidates &k, const AxisTerms &t, double aMax,
                      double jMax)
{
    double limitingJerk = c.yLimiting ? c.Jy : c.Jx;
    if (choice == Choice::Acceleration) {
        c.Tc = k.Tacc;
        c.Ac = aMax;
        c.Ec = k.Eacc;
        limitingJerk = k.Jacc;
    } else if (choice == Choice::Jerk) {
        c.Tc = k.Tjerk;
        c.Ac = k.Ajerk;
        c.Ec = k.Ejerk;
        limitingJerk = jMax * signOf(t.S());
    }
    setJerks(c, limitingJerk, t);
    return choice != Choice::Keep;
}

// The sines and cosines of a corner's directions, kept for the corners worked on last (the
// searches scale the same corners over and over).
struct BlendTrig
{
    double cs, ss;         // of startAngle
    double ce, se;         // of endAngle
    double ceps, seps;     // of epsilonAngle
    double csBack, ssBack; // of startAngle + pi: back along the incoming segment
};

// A corner's place among those kept: from the bits of both its angles (a corner's start
// angle is its neighbour's end angle). The corners in reach of the searches at a time are a
// transition's two and their neighbours, and the runs that the final check raises together.
struct BlendTrigEntry
{
    bool used;
    double startAngle, endAngle, epsilon;
    BlendTrig trig;
};
inline BlendTrigEntry &blendTrigEntry(double startAngle, double endAngle)
{
    constexpr int Bits = 6;
    thread_local BlendTrigEntry kept[1 << Bits] = {};
    std::uint64_t s = 0, e = 0;
    std::memcpy(&s, &startAngle, sizeof s);
    std::memcpy(&e, &endAngle, sizeof e);
    return kept[((s * 0x9E3779B97F4A7C15ULL) ^ (e * 0xC2B2AE3D27D4EB4FULL)) >> (64 - Bits)];
}

// Works the entry's sines and cosines out and keeps them.
const BlendTrig &keepBlendTrig(BlendTrigEntry &entry, double startAngle, double endAngle, double epsilon);

inline BlendTrig blendTrig(double startAngle, double endAngle, double epsilon)
{
    BlendTrigEntry &entry = blendTrigEntry(startAngle, endAngle);
    if (entry.used && entry.startAngle == startAngle && entry.endAngle == endAngle && entry.epsilon == epsilon)
        return entry.trig;
    return keepBlendTrig(entry, startAngle, endAngle, epsilon);
}

template <class C>
BlendTrig trigOf(const C &c)
{
    return blendTrig(c.startAngle, c.endAngle, c.epsilonAngle);
}

// Corner error of a blend of length Lc (see the overload with angles).
double errorFromLength(double Lc, const BlendTrig &t, ErrorSwitch sw);

// The blend scaled by alpha at unchanged jerk: Lc*alpha^3, Vc*alpha^2, Ac*alpha, Tc*alpha,
// Ec*alpha^3. The blend points are not moved.
template <class C>
void scaleBlend(C &c, double alpha)
{
    const BlendTrig t = trigOf(c);
    c.Lc = alpha * alpha * alpha * c.Lc;
    c.Vc = alpha * alpha * c.Vc;
    c.Ac = alpha * c.Ac;
    c.Tc = 2 * c.Vc / c.Ac;
    c.Ec = errorFromLength(c.Lc, t, ErrorSwitch::OnEpsilon);
    c.Jx = (t.cs + t.ce) * c.Ac * c.Ac / (2 * c.Vc);
    c.Jy = (t.ss + t.se) * c.Ac * c.Ac / (2 * c.Vc);
}

// Blend start Lc before the corner point, blend end Lc after it.
template <class C>
void placeBlendEnds(C &c)
{
    using P = decltype(c.psc);
    const BlendTrig t = trigOf(c);
    c.psc = P(xOf(c.pc) + c.Lc * t.csBack, yOf(c.pc) + c.Lc * t.ssBack);
    c.pec = P(xOf(c.pc) + c.Lc * t.ce, yOf(c.pc) + c.Lc * t.se);
}

template <class P>
struct BlendState
{
    P position;
    P velocity;
    P acceleration;
};

// State at time t of the constant-jerk motion from (p0, v0, a0) with jerk (jx, jy).
template <class P>
BlendState<P> constantJerkState(const P &p0, const P &v0, const P &a0, double jx, double jy, double t)
{
    const double t2 = t * t / 2, t3 = t * t * t / 6;
    BlendState<P> s;
    s.position = P(xOf(p0) + xOf(v0) * t + xOf(a0) * t2 + jx * t3,
                   yOf(p0) + yOf(v0) * t + yOf(a0) * t2 + jy * t3);
    s.velocity = P(xOf(v0) + xOf(a0) * t + jx * t2, yOf(v0) + yOf(a0) * t + jy * t2);
    s.acceleration = P(xOf(a0) + jx * t, yOf(a0) + jy * t);
    return s;
}

// A copy of the record scaled by alpha, its blend points moved; a copy as it is when alpha
// is exactly 1 or the corner is at rest.
template <class P>
CornerRecord<P> scaledRecord(double alpha, const CornerRecord<P> &p)
{
    CornerRecord<P> r = p;
    if (alpha == 1 || std::abs(p.Vc) < 1e-8)
        return r;
    scaleBlend(r, alpha);
    placeBlendEnds(r);
    return r;
}

// State at time t of the blend described by the record c.
template <class C>
auto blendStateAt(const C &c, double t)
{
    using P = decltype(c.psc);
    const BlendTrig g = trigOf(c);
    return constantJerkState(c.psc, P(c.Vc * g.cs, c.Vc * g.ss), P(-c.Ac * g.cs, -c.Ac * g.ss), c.Jx, c.Jy, t);
}

} // namespace cornerBlend

namespace cornerBlend {

// Start, end and middle states of the corner's blend.
template <class C>
void updateBoundaryStatesOf(C &c)
{
    using P = decltype(c.psc);
    const BlendTrig t = trigOf(c);
    c.startAcc = P(-c.Ac * t.cs, -c.Ac * t.ss);
    c.startVel = P(c.Vc * t.cs, c.Vc * t.ss);
    c.endAcc = P(c.Ac * t.ce, c.Ac * t.se);
    c.endVel = P(c.Vc * t.ce, c.Vc * t.se);
    const auto mid = blendStateAt(c, c.Tc * 0.5);
    c.midPos = mid.position;
    c.midVel = mid.velocity;
    c.midAcc = mid.acceleration;
}

// The corner as a stop at its point: every parameter 0, angles and point kept.
template <class C>
void collapseFields(C &c)
{
    using P = decltype(c.psc);
    c.psc = c.pec = c.midPos = c.pc;
    c.startAcc = c.startVel = c.endAcc = c.endVel = c.midVel = c.midAcc = P();
    c.Ec = c.Tc = c.Lc = c.Vc = c.Ac = c.Jx = c.Jy = 0;
}

} // namespace cornerBlend
