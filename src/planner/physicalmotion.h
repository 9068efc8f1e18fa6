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
#include <initializer_list>
#include <limits>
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

// Gives a corner or a record the parameters of a blend shape (its points are not moved).
template <class C>
void takeShape(C &c, const BlendShape &b)
{
    c.Vc = b.Vc;
    c.Ac = b.Ac;
    c.Tc = b.Tc;
    c.Lc = b.Lc;
    c.Ec = b.Ec;
    c.Jx = b.Jx;
    c.Jy = b.Jy;
}

// A blend keeps the limits when it ends where and as its model says (psc to pec, speed Vc
// and acceleration Ac along the segments), runs at most vMax, accelerates at most aMax,
// keeps the jerk limit per axis and passes its corner point within the tolerance. A
// corner at rest keeps them.
template <class C>
bool blendKeepsLimits(const C &c, const Limits &l)
{
    using cornerBlend::xOf;
    using cornerBlend::yOf;
    if (c.Vc == 0)
        return c.Lc == 0 && c.Tc == 0;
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

// The same for a corner of a plan: its first and last point are stops.
template <class C>
bool blendIsPhysical(const C &c, const Limits &l)
{
    if (!c.isInner())
        return c.Vc == 0 && c.Lc == 0 && c.Tc == 0;
    return blendKeepsLimits(c, l);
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
    takeShape(c, b);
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

// The polyline near a transition, for the distance of its motion from the path: its own
// edge first, then up to two on either side, the nearer first.
struct Segment
{
    double x1, y1, x2, y2;
};
struct NearSegments
{
    Segment segment[5];
    int count = 0;
    void add(const Segment &s) { segment[count++] = s; }
    const Segment *begin() const { return segment; }
    const Segment *end() const { return segment + count; }
};

using overlappingProfile::AxisState;

// Whether the profile leads from (x0, y0) to (x1, y1) within the limits and the tolerance
// of the segments.
bool overlappingIsPhysical(const OverlappingParams &p, const AxisState &x0, const AxisState &y0,
                           const AxisState &x1, const AxisState &y1, const NearSegments &near,
                           const Limits &l);

// The quickest overlapping profile between the two states that keeps the limits, tried at
// the average-speed duration and at the durations of the switch fractions 0.1 .. 0.85;
// none that takes longer than `longest` is tried.
std::optional<OverlappingParams> physicalOverlapping(const AxisState &x0, const AxisState &y0, const AxisState &x1,
                                                     const AxisState &y1, const NearSegments &near,
                                                     const Limits &l,
                                                     double longest = std::numeric_limits<double>::infinity());

// ---- The whole chain -------------------------------------------------------------------

// Works on an edition's chain of corners 0 .. edges() and transitions 0 .. edges() - 1
// through an adapter with: edges(), corner(k), transition(e) (type and valid), line(e),
// overlapping(e), startOf(e) and endOf(e) (the transition's own corners), edgeLength(e),
// segment(e), replaceWithLine(e) and replaceWithOverlapping(e) (unplanned),
// loadLineBoundary(e) and note(what, index), which reports each replacement.
template <class Chain>
class ChainRepair
{
public:
    ChainRepair(Chain &chain, const Limits &limits)
        : chain(chain), l(limits), E(chain.edges())
    {
    }

    // Checks every part; a part that fails is replaced by the quickest one that keeps the
    // limits, and its neighbours are checked again. Repairs only ever slow corners down, so
    // this ends; should it take more work than a plan of this length can need, every corner
    // becomes a stop. Then overlapping profiles that crawl are planned again, and the
    // corners that the windows' searches or the repairs left slower than their neighbours
    // allow are sped up.
    void run()
    {
        if (E <= 0)
            return;
        queued.assign(size_t(2 * E + 1), 0);
        adjusted.assign(size_t(E + 1), 0);
        for (int k = 1; k < E; ++k)
            push(cornerTask(k));
        for (int e = 0; e < E; ++e)
            push(edgeTask(e));
        if (!drain())
            return;
        replanCrawlingProfiles();
        speedUp();
        drain();
    }

private:
    using Corner = typename Chain::Corner;
    using Record = typename Corner::Record;

    // Works through the queue; false when it gave up and stopped at every corner.
    bool drain()
    {
        long work = 0;
        const long workLimit = 40L * (E + 1) + 1000;
        while (!tasks.empty()) {
            if (++work > workLimit) {
                chain.note("no plan keeps the limits within the work allowed: a stop at every corner", -1);
                tasks.clear();
                stopAtEveryCorner();
                return false;
            }
            const int task = tasks.front();
            tasks.pop_front();
            queued[size_t(task)] = 0;
            if (task % 2 == 0)
                checkCorner(task / 2);
            else
                checkEdge(task / 2);
        }
        return true;
    }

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

    bool isLine(int e) { return chain.transition(e).type == TransitionBase::Line; }
    bool cornerSampled(int k) { return isLine(k - 1) || isLine(k); }

    void checkCorner(int k)
    {
        if (cornerSampled(k) && !blendIsPhysical(chain.corner(k), l)) {
            chain.note("corner blend breaks a limit: slowed", k);
            makeBlendPhysical(chain.corner(k), l);
            adjusted[size_t(k)] = 1;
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

    NearSegments near(int e)
    {
        NearSegments segments;
        for (int i : {e, e - 1, e + 1, e - 2, e + 2}) {
            if (i >= 0 && i < E)
                segments.add(chain.segment(i));
        }
        return segments;
    }

    static SpeedChange endsOf(const Record &a, const Record &b) { return {a.Vc, a.Ac, b.Vc, -b.Ac}; }

    double stretch(int e) { return chain.edgeLength(e) - chain.startOf(e).Lc - chain.endOf(e).Lc; }

    bool edgeIsPhysical(int e)
    {
        const Corner &a = chain.startOf(e), &b = chain.endOf(e);
        if (isLine(e)) {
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
    static Record scaled(const Record &c, double beta)
    {
        if (beta >= 1e-8)
            return cornerBlend::scaledRecord(beta, c);
        Record r = c;
        r.Tc = r.Ec = r.Lc = r.Vc = r.Ac = r.Jx = r.Jy = 0;
        r.psc = r.pec = r.pc;
        return r;
    }

    // The speed of scaled(c, beta), without the rest of the record.
    static double scaledSpeed(const Record &c, double beta)
    {
        if (!(beta >= 1e-8))
            return 0;
        return beta == 1 || std::abs(c.Vc) < 1e-8 ? c.Vc : beta * beta * c.Vc;
    }

    static double lineTime(const LineProfile &p, const Record &a, const Record &b)
    {
        double time = (a.Tc + b.Tc) / 2;
        for (double t : p.T)
            time += t;
        return time;
    }

    // What edge e takes as it stands, from the middle of one corner to the middle of the
    // other: a line's time counts the blends' halves on its edge.
    double edgeTime(int e)
    {
        if (isLine(e))
            return lineTime(profileOf(chain.line(e)), chain.startOf(e).record(), chain.endOf(e).record());
        return chain.overlapping(e).params.T;
    }

    // A way to replace edge e: the records its two corners take (changed or not) and what
    // runs between them, an overlapping profile or a line, with its time.
    struct Option
    {
        Record a, b;
        bool changesA = false, changesB = false;
        std::optional<OverlappingParams> overlapping;
        std::optional<LineProfile> line;
        double time = std::numeric_limits<double>::infinity();
    };

    std::optional<Option> overlappingBetween(int e, const Record &ra, const Record &rb,
                                             double longest = std::numeric_limits<double>::infinity())
    {
        const Middle ma = middleOf(ra), mb = middleOf(rb);
        std::optional<OverlappingParams> q = physicalOverlapping(ma.x, ma.y, mb.x, mb.y, near(e), l, longest);
        if (!q)
            return std::nullopt;
        Option o{ra, rb, false, false, q, std::nullopt, q->T};
        return o;
    }

    // A line covers the stretch between the blends exactly.
    std::optional<Option> lineBetween(int e, const Record &ra, const Record &rb)
    {
        const double L = chain.edgeLength(e) - ra.Lc - rb.Lc;
        if (!(L >= 0))
            return std::nullopt;
        std::optional<LineProfile> p = exactLineProfile(endsOf(ra, rb), L, l.motion());
        if (!p)
            return std::nullopt;
        Option o{ra, rb, false, false, std::nullopt, p, lineTime(*p, ra, rb)};
        return o;
    }

    static void keepFaster(std::optional<Option> &best, std::optional<Option> o)
    {
        if (o && (!best || o->time < best->time))
            best = std::move(o);
    }

    // Edge e with its corners scaled by betaA and betaB.
    template <class Make>
    std::optional<Option> withFactors(int e, double betaA, double betaB, Make make)
    {
        std::optional<Option> o = make(e, scaled(chain.startOf(e).record(), betaA), scaled(chain.endOf(e).record(), betaB));
        if (o) {
            o->changesA = betaA != 1;
            o->changesB = betaB != 1;
        }
        return o;
    }

    // The first option that `make` finds as the corners of edge e are slowed, each corner
    // from the factor it starts at, by the sequence 0.95, 0.9, ..., 0.05, 0 of it: the faster
    // corner alone when that is enough, else both.
    template <class Make>
    std::optional<Option> slowedOption(int e, double fromA, double fromB, Make make)
    {
        const bool aFaster = chain.startOf(e).Vc * fromA * fromA >= chain.endOf(e).Vc * fromB * fromB;
        for (const auto &option : {std::make_pair(aFaster, !aFaster), std::make_pair(true, true)}) {
            for (int step = 19; step >= 0; --step) {
                const double beta = step * 0.05;
                std::optional<Option> o =
                    withFactors(e, option.first ? fromA * beta : fromA, option.second ? fromB * beta : fromB, make);
                if (o)
                    return o;
            }
        }
        return std::nullopt;
    }

    // Replaces edge e by the quicker of an overlapping profile and a line between its
    // corners as they are; where neither keeps the limits, by whichever of the two slows the
    // corners less; and by a line between stops at both corners where that is more than
    // twice as quick (an overlapping profile between slow corners can crawl along a long
    // edge) or nothing else keeps the limits.
    void repairEdge(int e)
    {
        chain.note(isLine(e) ? "line breaks a limit or misses a corner: planned again"
                             : "overlapping profile breaks a limit or misses a corner: planned again",
                   e);
        const Corner &a = chain.startOf(e), &b = chain.endOf(e);
        const double length = chain.edgeLength(e);
        // The blends of a line must not overlap on its edge.
        double lineFrom = 1;
        if (a.Lc + b.Lc > length)
            lineFrom = length > 0 ? std::cbrt(length / (a.Lc + b.Lc)) * (1 - 1e-12) : 0.0;
        auto overlapping = [this](int i, const Record &ra, const Record &rb) { return overlappingBetween(i, ra, rb); };
        auto line = [this](int i, const Record &ra, const Record &rb) { return lineBetween(i, ra, rb); };

        // From rest to rest any length has a line.
        const std::optional<Option> stops = withFactors(e, 0, 0, line);
        auto acceptable = [&](const std::optional<Option> &o) { return o && (!stops || o->time <= 2 * stops->time); };
        std::optional<Option> best = withFactors(e, 1, 1, overlapping);
        keepFaster(best, withFactors(e, lineFrom, lineFrom, line));
        if (!acceptable(best)) {
            const std::optional<Option> o = slowedOption(e, 1, 1, overlapping);
            const std::optional<Option> q = slowedOption(e, lineFrom, lineFrom, line);
            auto speeds = [](const Option &x) { return x.a.Vc + x.b.Vc; };
            if (o && q && speeds(*o) != speeds(*q)) {
                best = speeds(*o) > speeds(*q) ? o : q;
            } else {
                best = o;
                keepFaster(best, q);
            }
        }
        if (!acceptable(best))
            keepFaster(best, stops);
        if (!best) {
            chain.note("no line keeps the limits, not even between stops", e);
            const Option none{scaled(a.record(), 0), scaled(b.record(), 0), true, true, std::nullopt, std::nullopt, 0};
            apply(e, none);
            return;
        }
        if (best->changesA || best->changesB)
            chain.note("its corners slowed", e);
        apply(e, *best);
    }

    void setCorner(int k, Corner &c, const Record &r)
    {
        c.restoreParams(r);
        cornerChanged(k);
    }

    // Puts an option in place: its corners, its kind of transition and its profile.
    void apply(int e, const Option &o)
    {
        if (o.changesA) {
            setCorner(e, chain.startOf(e), o.a);
            adjusted[size_t(e)] = 1;
        }
        if (o.changesB) {
            setCorner(e + 1, chain.endOf(e), o.b);
            adjusted[size_t(e + 1)] = 1;
        }
        const bool line = !o.overlapping;
        if (isLine(e) != line) {
            if (line) {
                chain.note("a line in place of the overlapping profile", e);
                chain.replaceWithLine(e);
            } else {
                chain.note("an overlapping profile in place of the line", e);
                chain.replaceWithOverlapping(e);
            }
            // Its corners' blends are sampled on this edge, or no longer.
            cornerChanged(e);
            cornerChanged(e + 1);
        }
        if (!line) {
            auto &t = chain.overlapping(e);
            t.params = *o.overlapping;
            t.vck = chain.startOf(e).Vc;
            t.vck1 = chain.endOf(e).Vc;
            t.valid = true;
            return;
        }
        chain.loadLineBoundary(e);
        auto &t = chain.line(e);
        if (o.line)
            setProfile(t, *o.line);
        t.valid = o.line.has_value();
    }

    // ---- Speeding corners up

    // The quickest blend of corner c within the limits; Vc is 0 when there is none.
    static Record quickestBlend(const Corner &c, const Limits &l)
    {
        Record r = c.record();
        takeShape(r, physicalBlend(c.startAngle, c.endAngle, l.vMax, l));
        cornerBlend::placeBlendEnds(r);
        return r;
    }

    // The windows only ever slow the corners beside an overlapping profile, their look-ahead
    // can leave a corner far below the speed its blend allows, and a repair slows corners
    // for the sake of one edge: such corners are free to be sped up again. Other corners
    // keep what the windows gave them.
    bool isFree(int k)
    {
        const Corner &c = chain.corner(k);
        if (!c.isInner())
            return false;
        if (adjusted[size_t(k)] || !isLine(k - 1) || !isLine(k))
            return true;
        return c.Vc < quickestBlend(c, l).Vc / 2;
    }

    // The quickest of an overlapping profile and a line on edge e between two corner records
    // (the profile where they take as long); a line needs room between the blends, and
    // samples them, so they must keep the limits. The line is worked out first: no profile
    // slower than it is tried.
    std::optional<Option> edgeBetween(int e, const Record &ra, const Record &rb)
    {
        std::optional<Option> line;
        if (chain.edgeLength(e) - ra.Lc - rb.Lc >= 0 && blendKeepsLimits(ra, l) && blendKeepsLimits(rb, l))
            line = lineBetween(e, ra, rb);
        std::optional<Option> overlapping =
            overlappingBetween(e, ra, rb, line ? line->time : std::numeric_limits<double>::infinity());
        return overlapping ? overlapping : line;
    }

    // Both edges of corner k with the corner's record r, each the quickest option between
    // r and its other corner as it is; none when either edge has none.
    struct Sides
    {
        Option before, after;
        double time() const { return before.time + after.time; }
    };
    std::optional<Sides> sidesWith(int k, const Record &r)
    {
        std::optional<Option> before = edgeBetween(k - 1, chain.startOf(k - 1).record(), r);
        if (!before)
            return std::nullopt;
        std::optional<Option> after = edgeBetween(k, r, chain.endOf(k).record());
        if (!after)
            return std::nullopt;
        return Sides{*before, *after};
    }

    // The windows' searches can leave an overlapping profile crawling far slower than its
    // corners: one that takes more than four times as long as their average speed would is
    // planned again between them as they stand, and the quickest option replaces it.
    void replanCrawlingProfiles()
    {
        for (int e = 0; e < E; ++e) {
            if (isLine(e))
                continue;
            const Corner &a = chain.startOf(e), &b = chain.endOf(e);
            const Middle ma = middleOf(a), mb = middleOf(b);
            const double distance = std::hypot(mb.x.p - ma.x.p, mb.y.p - ma.y.p);
            if (!(chain.overlapping(e).params.T * (a.Vc + b.Vc) / 2 > 4 * distance))
                continue;
            std::optional<Option> o = edgeBetween(e, a.record(), b.record());
            if (o && o->time < edgeTime(e) * (1 - 1e-6))
                apply(e, *o);
        }
    }

    // Raises corner k to the quickest of a few speeds above its own at which the edges on
    // both of its sides keep the limits with their other corners as they are: its own blend
    // scaled up, or fractions of the quickest blend within the limits. Each of the two kinds
    // is tried from the slowest up to the first that breaks a limit, so that a corner that
    // cannot rise a little costs little. A blend reaching far beyond a short edge also tries
    // a few slower speeds. False when none is quicker.
    bool raiseCorner(int k)
    {
        Corner &c = chain.corner(k);
        double bestTime = edgeTime(k - 1) + edgeTime(k);
        std::optional<Sides> best;
        Record chosen = c.record();
        auto climb = [&](const Record &base, std::initializer_list<double> factors, bool up = true) {
            for (double f : factors) {
                // Only the speed decides whether a factor is tried.
                const double v = scaledSpeed(base, f);
                if ((up && !(v > chosen.Vc * 1.01)) || v > l.vMax)
                    continue;
                const Record r = scaled(base, f);
                std::optional<Sides> s = sidesWith(k, r);
                if (!s && up)
                    return;
                if (!s)
                    continue;
                if (s->time() < bestTime * (1 - 1e-6)) {
                    bestTime = s->time();
                    best = std::move(s);
                    chosen = r;
                }
            }
        };
        if (c.Vc > 0)
            climb(c.record(), {1.03, 1.1, 1.25, 1.5, 2, 3});
        const Record quickest = quickestBlend(c, l);
        if (quickest.Vc >= 1e-8)
            climb(quickest, {1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1});
        // A blend reaching far beyond a short edge puts its middle far from the edge, and the
        // profile there can take long: a slower one may be quicker. Where the slowest of them
        // is no quicker the others are rarely so, and are not tried.
        if (c.Vc > 0 && c.Lc > 4 * std::min(chain.edgeLength(k - 1), chain.edgeLength(k))) {
            climb(c.record(), {0.1}, false);
            if (chosen.Vc < c.Vc)
                climb(c.record(), {0.8, 0.5, 0.25}, false);
        }
        if (!best)
            return false;
        setCorner(k, c, chosen);
        apply(k - 1, best->before);
        apply(k, best->after);
        return true;
    }

    // Whether corner k is far slower than both its neighbours: blends reaching beyond short
    // edges can leave every other corner slow, and none of them can rise alone.
    bool isDip(int k)
    {
        const double v = chain.corner(k).Vc;
        return v < 0.5 * chain.startOf(k - 1).Vc && v < 0.5 * chain.endOf(k).Vc;
    }

    // Raises a run of corners together, each to the same fraction of its quickest blend, from
    // corner `first` on (the speeds of the corners around the run are kept). A slow corner
    // between quick ones cannot rise past them one at a time, nor they come down to meet it.
    // Of every fraction and every length of run up to 64 corners whose edges fit, the one that
    // saves the most time is taken. Returns how many corners rose: 0 when no run saves time.
    int raiseRun(int first)
    {
        constexpr int Longest = 64;
        std::vector<Record> quickest;
        std::vector<Option> edges, chosen;
        double bestSaving = 0;
        for (double f : {1.0, 0.975, 0.95, 0.9, 0.8}) {
            edges.clear();
            Record previous = chain.startOf(first - 1).record();
            double before = edgeTime(first - 1), after = 0;
            for (int i = first; i < E && i - first < Longest && isFree(i); ++i) {
                if (int(quickest.size()) <= i - first)
                    quickest.push_back(quickestBlend(chain.corner(i), l));
                if (!(quickest[size_t(i - first)].Vc >= 1e-8))
                    break;
                const Record r = scaled(quickest[size_t(i - first)], f);
                std::optional<Option> e = edgeBetween(i - 1, previous, r);
                if (!e)
                    break;
                after += e->time;
                edges.push_back(std::move(*e));
                previous = r;
                before += edgeTime(i);
                // The run may end here when the edge after it fits the corner there.
                std::optional<Option> next = edgeBetween(i, r, chain.endOf(i).record());
                if (next && before - (after + next->time) > std::max(bestSaving, 1e-6 * before)) {
                    bestSaving = before - (after + next->time);
                    chosen = edges;
                    chosen.push_back(std::move(*next));
                }
            }
        }
        if (chosen.empty())
            return 0;
        for (size_t j = 1; j < chosen.size(); ++j)
            setCorner(first - 1 + int(j), chain.startOf(first - 1 + int(j)), chosen[j].a);
        for (size_t j = 0; j < chosen.size(); ++j)
            apply(first - 1 + int(j), chosen[j]);
        return int(chosen.size()) - 1;
    }

    // Free corners are raised one at a time, each as the quickest motion on its two edges
    // has it, in passes forward and back; a corner far slower than both its neighbours that
    // cannot rise alone rises with a run of them. A corner is tried again only when it or a
    // neighbour rose since. Every rise makes the motion quicker.
    void speedUp()
    {
        constexpr int Passes = 5;
        std::vector<char> rose(size_t(E + 1), 1);
        for (int pass = 0; pass < Passes; ++pass) {
            std::vector<char> risen(size_t(E + 1), 0);
            bool any = false;
            for (int i = 1; i < E; ++i) {
                const int k = pass % 2 == 0 ? i : E - i;
                const bool moved = rose[size_t(k - 1)] || rose[size_t(k)] || rose[size_t(k + 1)]
                                   || risen[size_t(k - 1)] || risen[size_t(k + 1)];
                if (!moved || !isFree(k))
                    continue;
                if (raiseCorner(k)) {
                    risen[size_t(k)] = 1;
                    any = true;
                } else if (isDip(k)) {
                    // The run starts at the quick corner before the dip where that may come down.
                    const int first = k > 1 && isFree(k - 1) ? k - 1 : k;
                    const int count = raiseRun(first);
                    std::fill(risen.begin() + first, risen.begin() + first + count, 1);
                    any = any || count > 0;
                }
            }
            if (!any)
                return;
            rose.swap(risen);
        }
    }

    void stopAtEveryCorner()
    {
        for (int k = 0; k <= E; ++k)
            chain.corner(k).collapseToPoint();
        for (int e = 0; e < E; ++e) {
            if (!isLine(e))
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
    std::vector<char> adjusted; // corners that a repair slowed
};

template <class Chain>
void repairChain(Chain &chain, const Limits &limits)
{
    ChainRepair<Chain>(chain, limits).run();
}

} // namespace physicalMotion
