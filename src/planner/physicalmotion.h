#pragma once
// The last step of both planners: a plan is physical or it is not made. After the
// look-ahead windows every corner blend and every transition of the chain is checked
// against the limits and against its neighbours; a part that breaks a limit, leaves the
// corner tolerance, misses its neighbour or runs time backwards is replaced by one that
// keeps every limit, slowing corners (down to a stop at the corner) where nothing else fits.
// Parts that pass are left exactly as the windows made them.

#include "planner/cornerblend.h"
#include "planner/overlappingprofile.h"
#include "planner/threesegment.h"
#include "planner/transitionbase.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace physicalMotion {

// Relative slack on every limit, so that rounding does not count as breaking it.
constexpr double Slack = 1e-3;
// Where a line meets its next corner: how far it may end from where the corner begins (mm;
// the motion jumps by as much at that instant, well below a motor step), and how far its
// speed and acceleration may differ there, relative to the limits. The plan's last line must
// end closer to its last point, and at rest within EndSpeed (mm/s).
struct Join
{
    double position;
    double speed;
};
constexpr double PositionTolerance = 0.0035;
constexpr double JoinTolerance = 1e-4;
constexpr double EndTolerance = 0.0009;
constexpr double EndSpeed = 0.0009;
// How closely an overlapping profile must end in its next corner's middle state, relative to
// the limits (and, for the position, to its distance from the origin).
constexpr double EndStateTolerance = 1e-8;

struct Limits
{
    double vMax;
    double aMax;
    double jMax;
    double tolerance;
    MotionLimits motion() const { return {vMax, aMax, jMax}; }
};

// ---- Corner blends -------------------------------------------------------------------

// The consistent blend at end speed v or slower that keeps every limit: acceleration as
// high as aMax and the jerk limit allow, the speed lowered until the midpoint keeps the
// tolerance. Vc is 0 when only a stop at the corner keeps them.
struct BlendShape
{
    double Vc, Ac, Tc, Lc, Ec, Jx, Jy;
};
BlendShape physicalBlend(double startAngle, double endAngle, double v, const Limits &l);

// A blend keeps the limits when it ends where and as its model says (psc to pec, speed Vc
// and acceleration Ac along the segments), runs at most vMax, accelerates at most aMax,
// keeps the jerk limit per axis and passes its corner point within the tolerance. A
// corner at rest keeps them.
template <class C>
bool blendIsPhysical(const C &c, const Limits &l)
{
    using cornerBlend::xOf;
    using cornerBlend::yOf;
    if (!c.isInner() || c.Vc == 0)
        return c.Vc == 0 && c.Lc == 0 && c.Tc == 0;
    for (double v : {c.Tc, c.Vc, c.Ac, c.Lc, c.Ec, c.Jx, c.Jy}) {
        if (!std::isfinite(v))
            return false;
    }
    if (!(c.Vc > 0 && c.Ac > 0 && c.Tc > 0))
        return false;
    if (c.Vc > l.vMax * (1 + Slack) || c.Ac > l.aMax * (1 + Slack) || std::abs(c.Jx) > l.jMax * (1 + Slack)
        || std::abs(c.Jy) > l.jMax * (1 + Slack))
        return false;
    const cornerBlend::BlendTrig t = cornerBlend::trigOf(c);
    const auto end = cornerBlend::blendStateAt(c, c.Tc);
    const double scale = 1e-7;
    if (std::hypot(xOf(end.position) - xOf(c.pec), yOf(end.position) - yOf(c.pec)) > scale * std::max(1.0, c.Lc)
        || std::hypot(xOf(end.velocity) - c.Vc * t.ce, yOf(end.velocity) - c.Vc * t.se) > scale * std::max(1.0, c.Vc)
        || std::hypot(xOf(end.acceleration) - c.Ac * t.ce, yOf(end.acceleration) - c.Ac * t.se)
               > scale * std::max(1.0, c.Ac))
        return false;
    const auto mid = cornerBlend::blendStateAt(c, c.Tc / 2);
    return std::hypot(xOf(mid.position) - xOf(c.pc), yOf(mid.position) - yOf(c.pc)) <= l.tolerance * (1 + Slack);
}

// Makes the corner's blend keep the limits without speeding it up: a blend that is only
// too fast is scaled down (its shape kept), any other is rebuilt by physicalBlend.
template <class C>
void makeBlendPhysical(C &c, const Limits &l)
{
    if (c.Vc > l.vMax && std::isfinite(c.Vc)) {
        c.updateCornerParamsFromAlpha(std::sqrt(l.vMax / c.Vc));
        if (blendIsPhysical(c, l))
            return;
    }
    const double v = std::isfinite(c.Vc) && c.Vc > 0 ? std::min(c.Vc, l.vMax) : 0.0;
    const BlendShape b = physicalBlend(c.startAngle, c.endAngle, v, l);
    if (!(b.Vc >= 1e-8)) {
        c.collapseToPoint();
        return;
    }
    c.Vc = b.Vc;
    c.Ac = b.Ac;
    c.Tc = b.Tc;
    c.Lc = b.Lc;
    c.Ec = b.Ec;
    c.Jx = b.Jx;
    c.Jy = b.Jy;
    c.updateCornerPoints();
}

// ---- Lines ----------------------------------------------------------------------------

// The seven phases of a line: durations, the accelerations held in phases 2 and 6, the
// jerks of phases 1 and 5 and the cruise speed.
struct LineProfile
{
    double T[7];
    double A, D, JA, JD, F;
};

// The profile from (V0, a0) to (V1, a1) that covers exactly `length`: up to a cruise speed
// F (vMax when there is room, else the F at which the two ramps alone fill the length), or
// the direct speed change when that fills it. None when no such profile keeps the limits.
std::optional<LineProfile> exactLineProfile(const SpeedChange &ends, double length, const MotionLimits &l);

// Whether the phases run from (V0, a0) to (V1, a1) over `length`, within the join's
// position and speed tolerances, keeping the limits.
bool profileIsPhysical(const LineProfile &p, const SpeedChange &ends, double length, const Limits &l,
                       const Join &join);

template <class Line>
LineProfile profileOf(const Line &line)
{
    return {{line.T1, line.T2, line.T3, line.T4, line.T5, line.T6, line.T7}, line.A, line.D, line.JA, line.JD, line.F};
}

template <class Line>
void setProfile(Line &line, const LineProfile &p)
{
    double *T[7] = {&line.T1, &line.T2, &line.T3, &line.T4, &line.T5, &line.T6, &line.T7};
    for (int i = 0; i < 7; ++i)
        *T[i] = p.T[i];
    line.A = p.A;
    line.D = p.D;
    line.JA = p.JA;
    line.JD = p.JD;
    line.F = p.F;
}

// ---- Overlapping profiles -------------------------------------------------------------

// The polyline near a transition, for the distance of its motion from the path.
struct Segment
{
    double x1, y1, x2, y2;
};
double distanceToSegments(double x, double y, const std::vector<Segment> &segments);

using overlappingProfile::AxisState;

// Whether the profile leads from (x0, y0) to (x1, y1) within the limits and the tolerance
// of the segments.
bool overlappingIsPhysical(const OverlappingParams &p, const AxisState &x0, const AxisState &y0,
                           const AxisState &x1, const AxisState &y1, const std::vector<Segment> &near,
                           const Limits &l);

// The quickest overlapping profile between the two states that keeps the limits, tried at
// the average-speed duration and at the durations of the switch fractions 0.1 .. 0.85.
std::optional<OverlappingParams> physicalOverlapping(const AxisState &x0, const AxisState &y0, const AxisState &x1,
                                                     const AxisState &y1, const std::vector<Segment> &near,
                                                     const Limits &l);

// ---- The whole chain -------------------------------------------------------------------

// Works on an edition's chain of corners 0 .. edges() and transitions 0 .. edges() - 1
// through an adapter with: edges(), corner(k), transition(e) (type and valid), line(e),
// overlapping(e), startOf(e) and endOf(e) (the transition's own corners), edgeLength(e),
// segment(e), replaceWithLine(e) (an unplanned line), loadLineBoundary(e) and note(what,
// index), which reports each replacement.
template <class Chain>
class ChainRepair
{
public:
    ChainRepair(Chain &chain, const Limits &limits)
        : chain(chain), l(limits), E(chain.edges())
    {
    }

    // Checks every part; a part that fails is repaired and its neighbours are checked again.
    // Corners only ever slow down, so this ends; should it take more work than a plan of
    // this length can need, every corner becomes a stop.
    void run()
    {
        if (E <= 0)
            return;
        queued.assign(size_t(2 * E + 1), 0);
        for (int k = 1; k < E; ++k)
            push(cornerTask(k));
        for (int e = 0; e < E; ++e)
            push(edgeTask(e));
        long work = 0;
        const long workLimit = 40L * (E + 1) + 1000;
        while (!tasks.empty()) {
            if (++work > workLimit) {
                chain.note("no plan keeps the limits within the work allowed: a stop at every corner", -1);
                stopAtEveryCorner();
                return;
            }
            const int task = tasks.front();
            tasks.pop_front();
            queued[size_t(task)] = 0;
            if (task % 2 == 0)
                checkCorner(task / 2);
            else
                checkEdge(task / 2);
        }
    }

private:
    using Corner = typename Chain::Corner;
    using Record = typename Corner::Record;

    // Tasks: 2k checks corner k, 2e + 1 checks edge e.
    static int cornerTask(int k) { return 2 * k; }
    static int edgeTask(int e) { return 2 * e + 1; }
    void push(int task)
    {
        if (!queued[size_t(task)]) {
            queued[size_t(task)] = 1;
            tasks.push_back(task);
        }
    }

    void cornerChanged(int k)
    {
        if (k > 0 && k < E)
            push(cornerTask(k));
        if (k > 0)
            push(edgeTask(k - 1));
        if (k < E)
            push(edgeTask(k));
    }

    bool cornerSampled(int k)
    {
        return chain.transition(k - 1).type == TransitionBase::Line || chain.transition(k).type == TransitionBase::Line;
    }

    void checkCorner(int k)
    {
        if (cornerSampled(k) && !blendIsPhysical(chain.corner(k), l)) {
            chain.note("corner blend breaks a limit: slowed", k);
            makeBlendPhysical(chain.corner(k), l);
            cornerChanged(k);
        }
    }

    void checkEdge(int e)
    {
        if (!edgeIsPhysical(e))
            repairEdge(e);
    }

    // The middle state of a blend, per axis.
    struct Middle
    {
        AxisState x;
        AxisState y;
    };
    template <class C>
    static Middle middleOf(const C &c)
    {
        using cornerBlend::xOf;
        using cornerBlend::yOf;
        if (c.Vc == 0)
            return {{xOf(c.pc), 0, 0}, {yOf(c.pc), 0, 0}};
        const auto m = cornerBlend::blendStateAt(c, c.Tc / 2);
        return {{xOf(m.position), xOf(m.velocity), xOf(m.acceleration)},
                {yOf(m.position), yOf(m.velocity), yOf(m.acceleration)}};
    }

    std::vector<Segment> near(int e)
    {
        std::vector<Segment> segments;
        for (int i = std::max(0, e - 2); i <= std::min(E - 1, e + 2); ++i)
            segments.push_back(chain.segment(i));
        return segments;
    }

    static SpeedChange endsOf(const Record &a, const Record &b) { return {a.Vc, a.Ac, b.Vc, -b.Ac}; }

    double stretch(int e) { return chain.edgeLength(e) - chain.startOf(e).Lc - chain.endOf(e).Lc; }

    bool edgeIsPhysical(int e)
    {
        const Corner &a = chain.startOf(e), &b = chain.endOf(e);
        if (chain.transition(e).type == TransitionBase::Line) {
            const double L = stretch(e);
            // A line that runs past its end by more than the corner tolerance leaves the path.
            const double position = std::min(e == E - 1 ? EndTolerance : PositionTolerance, l.tolerance / 2);
            const Join join{position, e == E - 1 ? EndSpeed : JoinTolerance * l.vMax};
            return L >= -1e-9
                   && profileIsPhysical(profileOf(chain.line(e)), endsOf(a.record(), b.record()), std::max(L, 0.0), l,
                                        join);
        }
        const auto &o = chain.overlapping(e);
        const Middle ma = middleOf(a), mb = middleOf(b);
        return o.valid && overlappingIsPhysical(o.params, ma.x, ma.y, mb.x, mb.y, near(e), l);
    }

    // A record of the corner scaled by beta; a stop at its point for beta 0.
    static Record scaled(const Corner &c, double beta)
    {
        Record r = c.record();
        if (beta >= 1e-8)
            return cornerBlend::scaledRecord(beta, r);
        r.Tc = r.Ec = r.Lc = r.Vc = r.Ac = r.Jx = r.Jy = 0;
        r.psc = r.pec = r.pc;
        return r;
    }

    void scaleCorner(int k, Corner &c, double beta)
    {
        if (beta == 1 || c.Vc == 0)
            return;
        c.updateCornerParamsFromAlpha(beta);
        cornerChanged(k);
    }

    // Slows the corners of edge e by the largest factor of the sequence 0.95, 0.9, ..., 0.05, 0
    // at which `fits` accepts them: the faster corner alone when that is enough, else both.
    // False when not even stops at both corners fit.
    template <class Fits>
    bool slowCorners(int e, Fits fits)
    {
        Corner &a = chain.startOf(e), &b = chain.endOf(e);
        const bool aFaster = a.Vc >= b.Vc;
        for (const auto &option : {std::make_pair(aFaster, !aFaster), std::make_pair(true, true)}) {
            for (int step = 19; step >= 0; --step) {
                const double beta = step * 0.05;
                if (fits(scaled(a, option.first ? beta : 1), scaled(b, option.second ? beta : 1))) {
                    if (option.first)
                        scaleCorner(e, a, beta);
                    if (option.second)
                        scaleCorner(e + 1, b, beta);
                    return true;
                }
            }
        }
        return false;
    }

    void repairEdge(int e)
    {
        if (chain.transition(e).type != TransitionBase::Line) {
            const std::vector<Segment> segments = near(e);
            auto profileFor = [&](const Record &a, const Record &b) {
                const Middle ma = middleOf(a), mb = middleOf(b);
                return physicalOverlapping(ma.x, ma.y, mb.x, mb.y, segments, l);
            };
            auto &o = chain.overlapping(e);
            std::optional<OverlappingParams> q = profileFor(chain.startOf(e).record(), chain.endOf(e).record());
            if (!q && slowCorners(e, [&](const Record &a, const Record &b) { return profileFor(a, b).has_value(); })) {
                chain.note("overlapping profile breaks a limit: its corners slowed", e);
                q = profileFor(chain.startOf(e).record(), chain.endOf(e).record());
            } else if (q) {
                chain.note("overlapping profile breaks a limit or misses a corner: planned again", e);
            }
            if (q) {
                o.params = *q;
                o.vck = chain.startOf(e).Vc;
                o.vck1 = chain.endOf(e).Vc;
                o.valid = true;
                return;
            }
            // No profile between the two middles keeps the limits: the corners are drawn
            // apart until a line fits between them.
            chain.note("no overlapping profile keeps the limits: a line in its place", e);
            chain.replaceWithLine(e);
            cornerChanged(e);
            cornerChanged(e + 1);
        }
        planLine(e);
    }

    // Plans edge e as a line that covers its stretch exactly, slowing its corners where
    // they leave no room.
    void planLine(int e)
    {
        Corner &a = chain.startOf(e), &b = chain.endOf(e);
        const double length = chain.edgeLength(e);
        chain.note("line breaks a limit or misses a corner: planned again", e);
        if (a.Lc + b.Lc > length) {
            // The blends must not overlap on the edge.
            const double beta = length > 0 ? std::cbrt(length / (a.Lc + b.Lc)) * (1 - 1e-12) : 0.0;
            scaleCorner(e, a, beta);
            scaleCorner(e + 1, b, beta);
        }
        auto fits = [&](const Record &ra, const Record &rb) {
            const double L = length - ra.Lc - rb.Lc;
            return L >= 0 && exactLineProfile(endsOf(ra, rb), L, l.motion()).has_value();
        };
        if (!fits(a.record(), b.record())) {
            chain.note("the line needs slower corners", e);
            if (!slowCorners(e, fits)) {
                scaleCorner(e, a, 0);
                scaleCorner(e + 1, b, 0);
            }
        }
        chain.loadLineBoundary(e);
        std::optional<LineProfile> p =
            exactLineProfile(endsOf(a.record(), b.record()), std::max(stretch(e), 0.0), l.motion());
        if (!p) {
            // A stop at both corners: from rest to rest any length has a profile.
            scaleCorner(e, a, 0);
            scaleCorner(e + 1, b, 0);
            chain.loadLineBoundary(e);
            p = exactLineProfile({0, 0, 0, 0}, length, l.motion());
        }
        auto &line = chain.line(e);
        if (p)
            setProfile(line, *p);
        line.valid = p.has_value();
    }

    void stopAtEveryCorner()
    {
        for (int k = 0; k <= E; ++k)
            chain.corner(k).collapseToPoint();
        for (int e = 0; e < E; ++e) {
            if (chain.transition(e).type != TransitionBase::Line)
                chain.replaceWithLine(e);
            chain.startOf(e).collapseToPoint();
            chain.endOf(e).collapseToPoint();
            chain.loadLineBoundary(e);
            const std::optional<LineProfile> p = exactLineProfile({0, 0, 0, 0}, chain.edgeLength(e), l.motion());
            if (p)
                setProfile(chain.line(e), *p);
            chain.line(e).valid = p.has_value();
        }
    }

    Chain &chain;
    Limits l;
    int E;
    std::deque<int> tasks;
    std::vector<char> queued;
};

template <class Chain>
void repairChain(Chain &chain, const Limits &limits)
{
    ChainRepair<Chain>(chain, limits).run();
}

} // namespace physicalMotion
