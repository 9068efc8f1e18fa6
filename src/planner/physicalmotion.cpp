#include "planner/physicalmotion.h"

#include "planner/tolerance.h"

#include <algorithm>
#include <functional>

namespace physicalMotion {

namespace {

ThreeSegmentParams solve(double V0, double a0, double V1, double a1, const MotionLimits &l)
{
    return threeSegmentChange({V0, a0, V1, a1}, l, 1e-5);
}

// Phases shorter than 1e-8 s are dropped, as both editions sample them.
void dropShortPhases(LineProfile &p)
{
    for (double &t : p.T) {
        if (isAlmostZero(t, 1e-8))
            t = 0;
    }
}

AxisState advance(const AxisState &s, double j, double t)
{
    return {s.p + s.v * t + s.a * t * t / 2 + j * t * t * t / 6, s.v + s.a * t + j * t * t / 2, s.a + j * t};
}

} // namespace

BlendShape physicalBlend(double startAngle, double endAngle, double v, const Limits &l)
{
    BlendShape b{0, 0, 0, 0, 0, 0, 0};
    const double cs = std::cos(startAngle), ss = std::sin(startAngle);
    const double ce = std::cos(endAngle), se = std::sin(endAngle);
    const double sumMax = std::max(std::abs(cs + ce), std::abs(ss + se));
    const double chord = std::hypot(ce - cs, se - ss); // |ue - us|
    // Per axis the jerk is Ac^2 * |us + ue| / (2 v): the acceleration the jerk limit allows.
    auto accelerationAt = [&](double speed) {
        return sumMax > 1e-12 ? std::min(l.aMax, std::sqrt(2 * speed * l.jMax / sumMax)) : l.aMax;
    };
    auto errorAt = [&](double speed) { return chord * speed * speed / (12 * accelerationAt(speed)); };
    if (!(v > 0))
        return b;
    if (errorAt(v) > l.tolerance) {
        // The error grows with the speed: the fastest blend within the tolerance.
        double lo = 0, hi = v;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            (errorAt(mid) <= l.tolerance ? lo : hi) = mid;
        }
        v = lo;
    }
    if (!(v >= 1e-8))
        return b;
    b.Vc = v;
    b.Ac = accelerationAt(v);
    b.Tc = 2 * v / b.Ac;
    b.Lc = 2 * v * v / (3 * b.Ac);
    b.Ec = errorAt(v);
    b.Jx = (cs + ce) * b.Ac / b.Tc;
    b.Jy = (ss + se) * b.Ac / b.Tc;
    return b;
}

std::optional<LineProfile> exactLineProfile(const SpeedChange &ends, double length, const MotionLimits &l)
{
    if (!(length >= 0) || !std::isfinite(length))
        return std::nullopt;
    auto ramps = [&](double F, ThreeSegmentParams &up, ThreeSegmentParams &down) {
        up = solve(ends.V0, ends.a0, F, 0, l);
        down = solve(F, 0, ends.V1, ends.a1, l);
        return isFeasible(up) && isFeasible(down);
    };
    // A profile as the editions sample it, without its phases shorter than 1e-8 s; such a
    // phase can leave an acceleration that the cruise then carries for its whole length, so
    // the profile is taken only when it still ends where and as it must.
    const Limits strict{l.vMax, l.aMax, l.jMax, 0};
    auto taken = [&](LineProfile p) -> std::optional<LineProfile> {
        dropShortPhases(p);
        if (profileIsPhysical(p, ends, length, strict, {1e-6 * std::max(1.0, length), 1e-6 * l.vMax}))
            return p;
        return std::nullopt;
    };
    auto profile = [&](double F, const ThreeSegmentParams &up, double cruise, const ThreeSegmentParams &down) {
        return taken({{up.t1, up.t2, up.t3, cruise, down.t1, down.t2, down.t3}, up.peakAcc, down.peakAcc, up.jerk1,
                      down.jerk1, F});
    };
    ThreeSegmentParams up, down;
    if (ramps(l.vMax, up, down)) {
        const double S = up.distance + down.distance;
        std::optional<LineProfile> p;
        if (S <= length && (p = profile(l.vMax, up, (length - S) / l.vMax, down)))
            return p;
        // The two ramps fill the length at some lower cruise speed. Their distance is not
        // monotonic in the cruise speed (it is least near the end speeds), so the speeds are
        // scanned from the limit down for the first one that fits, and the fit is then
        // refined towards the one above. The speeds that the end accelerations alone reach
        // are scanned too: their ramps have a single phase.
        auto fitsAt = [&](double F) { return ramps(F, up, down) && up.distance + down.distance <= length; };
        std::vector<double> candidates;
        for (int i = 0; i <= 100; ++i)
            candidates.push_back(l.vMax * i / 100);
        for (double v : {ends.V0, ends.V1, ends.V0 + ends.a0 * std::abs(ends.a0) / (2 * l.jMax),
                         ends.V1 - ends.a1 * std::abs(ends.a1) / (2 * l.jMax)}) {
            if (v >= 0 && v <= l.vMax)
                candidates.push_back(v);
        }
        std::sort(candidates.begin(), candidates.end(), std::greater<double>());
        double hi = l.vMax;
        for (double F : candidates) {
            if (!fitsAt(F)) {
                hi = F;
                continue;
            }
            double lo = F;
            for (int i = 0; i < 100 && hi - lo > 1e-13 * l.vMax; ++i) {
                const double mid = (lo + hi) / 2;
                (fitsAt(mid) ? lo : hi) = mid;
            }
            for (double cruise : {lo, F}) {
                ramps(cruise, up, down);
                const double rest = length - (up.distance + down.distance);
                if ((cruise > 0 && (p = profile(cruise, up, rest / cruise, down)))
                    || (cruise == 0 && rest <= 1e-9 && (p = profile(cruise, up, 0, down))))
                    return p;
            }
            hi = F;
        }
    }
    // Too short even for a stop between the ramps: one speed change from end to end.
    const ThreeSegmentParams direct = solve(ends.V0, ends.a0, ends.V1, ends.a1, l);
    if (isFeasible(direct) && std::abs(direct.distance - length) <= 1e-6)
        return taken({{direct.t1, direct.t2, direct.t3, 0, 0, 0, 0}, direct.peakAcc, 0, direct.jerk1, 0, l.vMax});
    return std::nullopt;
}

bool profileIsPhysical(const LineProfile &p, const SpeedChange &ends, double length, const Limits &l,
                       const Join &join)
{
    const double jerks[7] = {p.JA, 0, -p.JA, 0, p.JD, 0, -p.JD};
    if (!(std::abs(p.JA) <= l.jMax * (1 + Slack)) || !(std::abs(p.JD) <= l.jMax * (1 + Slack)))
        return false;
    double v = ends.V0, a = ends.a0, s = 0;
    double lowest = v, highest = v, largestAcc = std::abs(a);
    for (int i = 0; i < 7; ++i) {
        const double T = p.T[i];
        if (!std::isfinite(T) || T < 0)
            return false;
        if (isAlmostZero(T, 1e-8))
            continue; // not sampled
        const double j = jerks[i];
        if (j != 0) {
            const double turn = -a / j;
            if (turn > 0 && turn < T) {
                const double vTurn = v + a * turn + j * turn * turn / 2;
                lowest = std::min(lowest, vTurn);
                highest = std::max(highest, vTurn);
            }
        }
        s += v * T + a * T * T / 2 + j * T * T * T / 6;
        v += a * T + j * T * T / 2;
        a += j * T;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        largestAcc = std::max(largestAcc, std::abs(a));
    }
    // Phases shorter than 1e-8 s are not sampled: each leaves up to jMax * 1e-8 of
    // acceleration behind.
    return std::abs(s - length) <= join.position && std::abs(v - ends.V1) <= join.speed
           && std::abs(a - ends.a1) <= JoinTolerance * l.aMax + 3e-8 * l.jMax && lowest >= -join.speed
           && highest <= l.vMax * (1 + Slack) && largestAcc <= l.aMax * (1 + Slack);
}

namespace {

// A segment of the path with its direction and squared length worked out once.
struct PreparedSegment
{
    double x1, y1, dx, dy, len2;
};

struct PreparedSegments
{
    PreparedSegment segment[5];
    int count = 0;
    explicit PreparedSegments(const NearSegments &near)
    {
        for (const Segment &g : near) {
            const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
            segment[count++] = {g.x1, g.y1, dx, dy, dx * dx + dy * dy};
        }
    }
};

// Whether (x, y) lies within the distance whose square is given of one of the segments.
bool nearSegments(double x, double y, const PreparedSegments &segments, double distance2)
{
    for (int i = 0; i < segments.count; ++i) {
        const PreparedSegment &g = segments.segment[i];
        const double t =
            g.len2 > 0 ? std::clamp(((x - g.x1) * g.dx + (y - g.y1) * g.dy) / g.len2, 0.0, 1.0) : 0.0;
        const double ex = g.x1 + t * g.dx - x, ey = g.y1 + t * g.dy - y;
        if (ex * ex + ey * ey <= distance2)
            return true;
    }
    return false;
}

// std::hypot(dx, dy) <= bound, answered from the squares where they are far enough from the
// bound for their rounding not to matter.
bool withinDistance(double dx, double dy, double bound)
{
    const double d2 = dx * dx + dy * dy, b2 = bound * bound;
    if (d2 >= 1e-280 && d2 <= 1e280 && b2 >= 1e-280 && b2 <= 1e280) {
        if (d2 < b2 * (1 - 1e-9))
            return true;
        if (d2 > b2 * (1 + 1e-9))
            return false;
    }
    return std::hypot(dx, dy) <= bound;
}

// One axis of an overlapping profile, with its state at the switch worked out once.
struct AxisProfile
{
    AxisState start;
    AxisState atSwitch;
    double switchTime;
    double J1;
    double J2;
    AxisProfile(const AxisState &start, double fraction, double T, double J1, double J2)
        : start(start), atSwitch(advance(start, J1, fraction * T)), switchTime(fraction * T), J1(J1), J2(J2)
    {
    }
    // The axis at time t.
    AxisState at(double t) const { return t <= switchTime ? advance(start, J1, t) : advance(atSwitch, J2, t - switchTime); }
};

double squared(double x)
{
    return x * x;
}

// The least and greatest value of c0 + c1 s + c2 s^2 + c3 s^3 on [0, L]: at the ends or at a
// turning point inside.
struct Range
{
    double lo;
    double hi;
};
Range cubicRange(double c0, double c1, double c2, double c3, double L)
{
    auto at = [&](double s) { return c0 + s * (c1 + s * (c2 + s * c3)); };
    Range r{c0, c0};
    auto take = [&](double s) {
        const double v = at(s);
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
    };
    take(L);
    // The turning points: roots of c1 + 2 c2 s + 3 c3 s^2, in the form that does not cancel.
    auto inside = [&](double s) {
        if (s > 0 && s < L)
            take(s);
    };
    if (c3 != 0) {
        const double disc = c2 * c2 - 3 * c3 * c1;
        if (disc >= 0) {
            const double q = -(c2 + std::copysign(std::sqrt(disc), c2));
            inside(q / (3 * c3));
            if (q != 0)
                inside(c1 / q);
        }
    } else if (c2 != 0) {
        inside(-c1 / (2 * c2));
    }
    return r;
}

double largestMagnitude(const Range &r)
{
    return std::max(std::abs(r.lo), std::abs(r.hi));
}

// Whether every state of the profile keeps within the speed, the acceleration and the
// distance from the segments, shown from the polynomials of its pieces (between its switches)
// instead of at its sampled times: per piece, the largest speed and acceleration each axis
// reaches, and one segment whose line the motion stays near without passing either of its
// ends. False where that does not show it; the samples then decide. The margins are far
// wider than the rounding of a sample, so a profile shown to keep them passes at every
// sampled time.
bool provenWithinLimits(const AxisProfile &px, const AxisProfile &py, double T, const PreparedSegments &segments,
                        double speed, double acceleration, double distance)
{
    const double cuts[4] = {0, std::min(px.switchTime, py.switchTime), std::max(px.switchTime, py.switchTime), T};
    const double speedBound = speed * speed * (1 - 1e-7), accelerationBound = acceleration * acceleration * (1 - 1e-7);
    for (int i = 0; i < 3; ++i) {
        const double ta = cuts[i], L = cuts[i + 1] - ta;
        if (L == 0)
            continue;
        if (!(L > 0))
            return false;
        const double middle = ta + L / 2;
        const AxisState x = px.at(ta), y = py.at(ta);
        const double jx = middle <= px.switchTime ? px.J1 : px.J2, jy = middle <= py.switchTime ? py.J1 : py.J2;
        const double vx = largestMagnitude(cubicRange(x.v, x.a, jx / 2, 0, L));
        const double vy = largestMagnitude(cubicRange(y.v, y.a, jy / 2, 0, L));
        if (!(vx * vx + vy * vy <= speedBound))
            return false;
        const double ax = std::max(std::abs(x.a), std::abs(x.a + jx * L));
        const double ay = std::max(std::abs(y.a), std::abs(y.a + jy * L));
        if (!(ax * ax + ay * ay <= accelerationBound))
            return false;
        bool near = false;
        for (int k = 0; k < segments.count && !near; ++k) {
            const PreparedSegment &g = segments.segment[k];
            if (!(g.len2 > 0))
                continue;
            const double len = std::sqrt(g.len2);
            const double rx = x.p - g.x1, ry = y.p - g.y1;
            // Along the segment, as a fraction of it, and across its line.
            const Range along = cubicRange((rx * g.dx + ry * g.dy) / g.len2, (x.v * g.dx + y.v * g.dy) / g.len2,
                                           (x.a * g.dx + y.a * g.dy) / (2 * g.len2),
                                           (jx * g.dx + jy * g.dy) / (6 * g.len2), L);
            if (!(along.lo >= 0 && along.hi <= 1))
                continue;
            const Range across = cubicRange((ry * g.dx - rx * g.dy) / len, (y.v * g.dx - x.v * g.dy) / len,
                                             (y.a * g.dx - x.a * g.dy) / (2 * len),
                                             (jy * g.dx - jx * g.dy) / (6 * len), L);
            const double margin =
                1e-6 * distance + 1e-11 * (1 + std::abs(x.p) + std::abs(y.p) + std::abs(g.x1) + std::abs(g.y1));
            near = largestMagnitude(across) <= distance - margin;
        }
        if (!near)
            return false;
    }
    return true;
}

} // namespace

namespace {

// overlappingIsPhysical with the segments prepared: the profile search prepares them once
// for all its candidates.
bool overlappingKeepsLimits(const OverlappingParams &p, const AxisState &x0, const AxisState &y0, const AxisState &x1,
                            const AxisState &y1, const PreparedSegments &segments, const Limits &l)
{
    const double T = p.T;
    if (!(T > 1e-8) || !std::isfinite(T))
        return false;
    if (!(p.alphaX >= 0 && p.alphaX <= 1 && p.alphaY >= 0 && p.alphaY <= 1))
        return false;
    for (double j : {p.J1x, p.J2x, p.J1y, p.J2y}) {
        if (!(std::abs(j) <= l.jMax * (1 + Slack)))
            return false;
    }
    const AxisProfile px(x0, p.alphaX, T, p.J1x, p.J2x), py(y0, p.alphaY, T, p.J1y, p.J2y);
    // Compared as squares.
    const double speed2 = squared(l.vMax * (1 + Slack)), acceleration2 = squared(l.aMax * (1 + Slack));
    const double distance2 = squared(l.tolerance * (1 + Slack) + 1e-9);
    auto stateOk = [&](double t) {
        const AxisState x = px.at(t);
        const AxisState y = py.at(t);
        return x.v * x.v + y.v * y.v <= speed2 && x.a * x.a + y.a * y.a <= acceleration2
               && nearSegments(x.p, y.p, segments, distance2);
    };
    // The first switch, where most profiles that fail break a limit, comes first.
    if (!stateOk(p.alphaX * T))
        return false;
    const AxisState x = px.at(T);
    const AxisState y = py.at(T);
    // The profile must end in the next corner's middle state, up to the rounding of its closed
    // forms: a profile made for a corner that has changed since does not.
    const double e = EndStateTolerance;
    if (!(withinDistance(x.p - x1.p, y.p - y1.p, e * (1 + std::abs(x1.p) + std::abs(y1.p)))
          && withinDistance(x.v - x1.v, y.v - y1.v, e * l.vMax) && withinDistance(x.a - x1.a, y.a - y1.a, e * l.aMax)))
        return false;
    // The other switch and the end, where the acceleration peaks, then the times the editions
    // sample (T/20 added up) and the points between them.
    if (!stateOk(p.alphaY * T) || !stateOk(T))
        return false;
    if (provenWithinLimits(px, py, T, segments, l.vMax * (1 + Slack), l.aMax * (1 + Slack),
                           l.tolerance * (1 + Slack) + 1e-9))
        return true;
    const double step = T / 20;
    double t = 0;
    for (int k = 0; k <= 20 && t <= T; ++k, t += step) {
        for (double u : {t, t + step / 3, t + 2 * step / 3}) {
            if (u <= T && !stateOk(u))
                return false;
        }
    }
    return true;
}

} // namespace

bool overlappingIsPhysical(const OverlappingParams &p, const AxisState &x0, const AxisState &y0,
                           const AxisState &x1, const AxisState &y1, const NearSegments &near,
                           const Limits &l)
{
    return overlappingKeepsLimits(p, x0, y0, x1, y1, PreparedSegments(near), l);
}

std::optional<OverlappingParams> physicalOverlapping(const AxisState &x0, const AxisState &y0, const AxisState &x1,
                                                     const AxisState &y1, const NearSegments &near,
                                                     const Limits &l, double longest)
{
    // The candidates: the average-speed duration and the durations of the switch fractions
    // 0.1 .. 0.85; the quickest that keeps the limits is taken, so they are checked from the
    // quickest on. Those that take longer than `longest` are never tried, and most break the
    // jerk limit on the x axis: those are left out before the others are put in order (of
    // equal durations the first found first, as a scan in this order would: a stable
    // insertion sort, there are few), and only the others' y axis is worked out.
    struct Candidate
    {
        double T;
        double alphaX;
    };
    Candidate candidates[33];
    int count = 0;
    const double jerkLimit = l.jMax * (1 + Slack);
    auto consider = [&](double T, double alphaX) {
        if (T > longest)
            return;
        const overlappingProfile::AxisJerks jx = overlappingProfile::jerksFor(T, alphaX, x0, x1);
        if (!(std::abs(jx.J1) <= jerkLimit) || !(std::abs(jx.J2) <= jerkLimit))
            return;
        int j = count++;
        for (; j > 0 && T < candidates[j - 1].T; --j)
            candidates[j] = candidates[j - 1];
        candidates[j] = {T, alphaX};
    };
    const double T = overlappingProfile::averageSpeedDuration(x0.p, y0.p, x1.p, y1.p, x0.v, y0.v, x1.v, y1.v);
    if (T > 0 && std::isfinite(T))
        consider(T, overlappingProfile::switchFraction(T, x0, x1));
    double fraction = 0.1;
    for (int i = 0; i < 16; ++i, fraction += 0.05) {
        const overlappingProfile::Durations roots = overlappingProfile::durationsFor(fraction, x0, x1);
        for (double root : {roots.minus, roots.plus}) {
            if (root > 0 && std::isfinite(root))
                consider(root, fraction);
        }
    }
    const PreparedSegments segments(near);
    for (int i = 0; i < count; ++i) {
        const Candidate &c = candidates[i];
        const OverlappingParams q = overlappingProfile::paramsForDurationAndFractionX(c.T, c.alphaX, x0, x1, y0, y1);
        if (overlappingKeepsLimits(q, x0, y0, x1, y1, segments, l))
            return q;
    }
    return std::nullopt;
}

} // namespace physicalMotion
