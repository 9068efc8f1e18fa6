/*
 * Turns a path of points into positions with velocities, along cubic Bezier curves whose speed is
 * held down by their curvature. Both walks build one segment at a time with buildSegment and ask
 * speedLimit for the pace. filteredVelocityPoints goes by time, a millisecond per step, and
 * smooths velocity with filters whose history runs on over the joints; velocityPoints goes by
 * length, through a chord table per segment, and thins its result at the end. Neither keeps state
 * between calls, and the filter tables are built once, on first use.
 */
#include "planner/velocitysmoother.h"

#include "planner/plannernumerics.h"
#include "planner/tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trajectoryPlanner {

namespace {

constexpr double StepTime = 0.001; // 1 ms
// A segment ends after this many steps whatever its speed limit (1000 s of motion).
constexpr long MaxStepsPerSegment = 1000000;

double dot(const Point2D &a, const Point2D &b)
{
    return a.x * b.x + a.y * b.y;
}

Point2D minus(const Point2D &a, const Point2D &b)
{
    return Point2D(a.x - b.x, a.y - b.y);
}

// The sinc is centred on tap 20, which makes the table symmetric and delays a signal by 20
// samples.
FirTable lowPassTable(double cutoffHz)
{
    // The cut-off as a fraction of the 1000 Hz sample rate. That rate matches StepTime, so
    // changing one alone would shift the real cut-off.
    const double fc = cutoffHz / 1000.0;
    FirTable h{};
    double sum = 0;
    for (int n = 0; n <= 40; ++n) {
        const double w = 0.54 - 0.46 * std::cos(2 * PlannerPi * n / 40);
        const int m = n - 20;
        // At the centre the quotient would be 0 / 0, so its limit 2 * fc is used.
        const double sinc = m == 0 ? 2 * fc : std::sin(2 * PlannerPi * fc * m) / (PlannerPi * m);
        h[n] = w * sinc;
        sum += h[n];
    }
    // Scaled to a sum of 1, so that a constant velocity comes out unchanged once the history is
    // full of it.
    for (int n = 0; n <= 40; ++n)
        h[n] /= sum;
    return h;
}

// The values meet the members of SplineLimits by position. All are doubles, so a changed order
// there would still compile here but mix up the limits.
SplineLimits limitsOf(const MotionSplinePath &path)
{
    return {path.vMax, path.aMax, path.jMax, path.cornerTolerance, path.contourTolerance};
}

// Handle length for a tangent at angle theta to the chord of length d.
double handleLength(double theta, double d, double tolerance)
{
    // Square to the chord the cosine nears zero and the chord bound would grow without limit, so
    // the tolerance alone decides.
    if (std::abs(std::cos(theta)) < 1e-8)
        return std::abs(tolerance / std::sin(theta));
    // Along the chord the tolerance bound would divide by almost zero; a third of the chord
    // remains, so d = 3 gives 1.
    if (std::abs(std::sin(theta)) < 1e-8)
        return std::abs(d / (3 * std::cos(theta)));
    // The first bound keeps the handle's end within the tolerance sideways, the second keeps its
    // reach along the chord to a third. With theta 30 degrees, d = 3 and tolerance 0.1 they are
    // 0.2 and about 1.15, so 0.2 is taken.
    return std::min(std::abs(tolerance / std::sin(theta)), std::abs(d / (3 * std::cos(theta))));
}

// A vector shorter than 1e-8 comes back as it is, because dividing by a zero length would give no
// usable direction.
Point2D unit(const Point2D &t)
{
    return t.norm < 1e-8 ? t : t / t.norm;
}

} // namespace

// Bernstein form with the middle weights multiplied out: u = 0 gives p0 and u = 1 gives p1.
Point2D SplineSegment::position(double u) const
{
    const double v = 1 - u;
    return v * v * v * p0 + (3 * u * u * u - 6 * u * u + 3 * u) * c0 + (3 * u * u - 3 * u * u * u) * c1
           + u * u * u * p1;
}

// At u = 0 this is 3 * (c0 - p0) and at u = 1 it is 3 * (p1 - c1), so the handles set the end
// tangents.
Point2D SplineSegment::firstDerivative(double u) const
{
    return (-3 * u * u + 6 * u - 3) * p0 + (9 * u * u - 12 * u + 3) * c0 + (6 * u - 9 * u * u) * c1 + 3 * u * u * p1;
}

Point2D SplineSegment::secondDerivative(double u) const
{
    return (6 - 6 * u) * p0 + (18 * u - 12) * c0 + (6 - 18 * u) * c1 + 6 * u * p1;
}

// T1 is the time to reach vMax at aMax; T2 reduces to aMax / jMax, the time to reach aMax at jMax.
// The three limits must be above zero, since they end up as divisors.
double SplineSegment::speedLimit(double u, const SplineLimits &l) const
{
    const double T1 = l.vMax / l.aMax;
    const double T2 = l.vMax / (T1 * l.jMax);
    const Point2D d1 = firstDerivative(u), d2 = secondDerivative(u);
    const double k = d1.x * d2.y - d1.y * d2.x;
    // Radius of curvature, |d1|^3 / |k|. Where k is almost zero the curve counts as straight and a
    // fixed large radius avoids the division.
    const double R = std::abs(k) < 1e-8 ? 100000 : std::abs(d1.norm * d1.norm * d1.norm / k);
    // The first two solve v * v / R = aMax and v * v * v / (R * R) = jMax for v: with aMax = 1000
    // and R = 10 the first gives 100.
    const double candidates[] = {std::sqrt(l.aMax * R),
                                 std::cbrt(l.jMax * R * R),
                                 std::sqrt(24 * l.contourTolerance * R / (T1 * T1 + T2 * T2)),
                                 PlannerPi * R / (2 * (T1 + T2)),
                                 std::cbrt(R * R) / T1,
                                 std::cbrt(R * R) / T2};
    double v = l.vMax;
    for (double c : candidates)
        v = minBeyondTolerance(c, v, 1e-8);
    return v;
}

const FirTable &firstFirTable()
{
    static const FirTable table = lowPassTable(12 / PlannerPi);
    return table;
}

const FirTable &secondFirTable()
{
    static const FirTable table = lowPassTable(40 / PlannerPi);
    return table;
}

// A history of zeros means that the motion before the first input was at rest.
void FirFilter::reset()
{
    history.fill(0);
    writeIndex = 0;
    output = 0;
}

// The history is a ring of the last 101 inputs. It holds inputs and not products, which is why the
// table comes with each call.
double FirFilter::push(double x, const FirTable &table)
{
    history[writeIndex] = x;
    writeIndex = writeIndex == 100 ? 0 : writeIndex + 1;
    double sum = 0;
    int index = writeIndex;
    for (int k = 0; k <= 100; ++k) {
        // Stepping back before reading lets k = 0 meet the input just stored: after the first push
        // writeIndex is 1 and the walk starts at slot 0.
        index = index == 0 ? 100 : index - 1;
        sum += table[k] * history[index];
    }
    output = sum;
    return output;
}

// Needs at least two points. The walks ensure this, as they build a segment only where point i + 1
// exists.
Point2D tangentAt(const MotionSplinePath &path, int i)
{
    const std::vector<Point2D> &P = path.points;
    const int n = int(P.size());
    if (i == 0)
        return minus(P[1], P[0]);
    if (i == n - 1)
        return minus(P[n - 1], P[n - 2]);
    return minus(P[i + 1], P[i - 1]);
}

// Both segments that meet at an inner point use the same tangent there, so the direction of motion
// does not jump at the joint.
SplineSegment buildSegment(const MotionSplinePath &path, int i, const SplineLimits &limits)
{
    const Point2D A = path.points[i], B = path.points[i + 1];
    const Point2D t0 = tangentAt(path, i), t1 = tangentAt(path, i + 1);
    const double d = minus(B, A).norm;
    const double a = lineAngle(A, B);
    double a0 = lineAngle(A, A + t0);
    // Lifted by a full turn so that the difference to the chord's angle is not negative.
    // handleLength takes absolute sines and cosines, so whole turns and the sign do not change its
    // result.
    if (isGreaterBeyondTolerance(a, a0, 1e-8))
        a0 += PlannerTwoPi;
    const double theta0 = a0 - a;
    double a1 = lineAngle(A, A + t1);
    if (isGreaterBeyondTolerance(a, a1, 1e-8))
        a1 += PlannerTwoPi;
    const double theta1 = PlannerTwoPi - (a1 - a);
    const double h0 = handleLength(theta0, d, limits.cornerTolerance);
    const double h1 = handleLength(theta1, d, limits.cornerTolerance);
    SplineSegment s;
    s.p0 = A;
    s.c0 = A + h0 * unit(t0);
    // The handle at B points backwards, so that the curve arrives at B along t1.
    s.c1 = B + (-h1) * unit(t1);
    s.p1 = B;
    return s;
}

std::vector<VelocityPoint> filteredVelocityPoints(const MotionSplinePath &path)
{
    const SplineLimits limits = limitsOf(path);
    const double T1 = path.vMax / path.aMax;
    const double T2 = path.vMax / (T1 * path.jMax);
    std::printf("T1:[%8.4f\t%8.4f]\tT2:[%8.4f\t%8.4f]\tvMax:%8.4f\taMax:%8.4f\tjMax:%8.4f\n", T1,
                1 / (2 * PlannerPi * T1), T2, 1 / (2 * PlannerPi * T2), path.vMax, path.aMax, path.jMax);
    std::vector<VelocityPoint> out;
    if (path.points.empty())
        return out;
    FirFilter X1, Y1, X2, Y2;
    // One pair of filters per axis lives through the whole path; a reset per segment would make
    // the velocity drop at each joint.
    for (FirFilter *f : {&X1, &Y1, &X2, &Y2})
        f->reset();
    const FirTable &first = firstFirTable(), &second = secondFirTable();
    out.push_back({path.points.front(), Point2D(0, 0)});

    double carry = 0; // distance left over from the previous segment
    for (int i = 0; i + 1 < int(path.points.size()); ++i) {
        const SplineSegment seg = buildSegment(path, i, limits);
        double u = 0;
        for (long step = 0;; ++step) {
            const Point2D P = seg.position(u);
            if (step == MaxStepsPerSegment) {
                carry = minus(seg.p1, P).norm;
                break;
            }
            double v = seg.speedLimit(u, limits);
            // The distance left before the joint is taken off the first step, so that the step
            // over the joint keeps its full length. At v = 100 a step is 0.1 long; a carry of 0.04
            // lowers v to 60, which leaves 0.06 for this segment.
            if (!isAlmostZero(carry, 1e-8))
                v -= carry / StepTime;
            carry = 0;
            // Heun's method for du/dt = speed / |C'(u)|: the rate at u and the rate at the
            // predicted um are averaged.
            auto heunStep = [&](double speed) {
                const double du1 = speed / seg.firstDerivative(u).norm;
                const double um = u + StepTime * du1;
                const double du2 = speed / seg.firstDerivative(um).norm;
                return u + StepTime / 2 * (du1 + du2);
            };
            double next;
            if (v <= 1e-9) {
                // A step that could not advance: a plain step at a crawl instead.
                next = heunStep(1e-3);
            } else {
                next = heunStep(v);
                // Correct the step to the length v * 1 ms.
                const Point2D D = minus(seg.position(next), P), g = seg.firstDerivative(next);
                // Solves |D + g * x| = h for the change x of the parameter, taking the curve as
                // straight near next. Squared, this is q * x * x + L * x + S * S - h * h = 0, and
                // the larger root is used.
                const double q = dot(g, g), L = 2 * dot(D, g), S = D.norm, h = StepTime * v;
                const double radicand = L * L - 4 * q * (S * S - h * h);
                const double corrected = next + (std::sqrt(radicand) - L) / (2 * q);
                // The root is worked out before this test and may not be a number. The Heun value
                // stays unless the root is real and still moves forward.
                if (radicand >= 0 && q > 0 && corrected > u)
                    next = corrected;
            }
            // A derivative of zero makes next non-finite, and this ends the segment too. The point
            // past the end is not stored; the straight distance from P to the end goes to the next
            // segment.
            if (!std::isfinite(next) || isGreaterBeyondTolerance(next, 1, 1e-8)) {
                carry = minus(seg.p1, P).norm;
                break;
            }
            const Point2D Q = seg.position(next);
            // Measured from the last stored point, which may lie on the previous segment, so the
            // velocity covers the step over a joint as well. Only velocity is filtered; positions
            // stay on the curve.
            const Point2D w = minus(Q, out.back().position) / StepTime;
            out.push_back({Q, Point2D(X2.push(X1.push(w.x, first), second), Y2.push(Y1.push(w.y, first), second))});
            u = next;
        }
    }
    out.push_back({path.points.front(), Point2D(0, 0)});
    return out;
}

std::vector<VelocityPoint> velocityPoints(const MotionSplinePath &path)
{
    const SplineLimits limits = limitsOf(path);
    const double T1 = path.vMax / path.aMax;
    const double T2 = path.vMax / (T1 * path.jMax);
    std::printf("T1:%8.4f\tT2:%8.4f\tvMax:%8.4f\taMax:%8.4f\tjMax:%8.4f\n", T1, T2, path.vMax, path.aMax, path.jMax);
    std::vector<VelocityPoint> out;
    if (path.points.empty())
        return out;
    out.push_back({path.points.front(), Point2D(0, 0)});
    for (int i = 0; i + 1 < int(path.points.size()); ++i) {
        SplineSegment seg = buildSegment(path, i, limits);
        // The table gets 33 entries, with the length summed over 32 chords at equal steps of u.
        seg.chordLengths.push_back({0, 0});
        for (int j = 1; j <= 32; ++j) {
            const double length = minus(seg.position(j / 32.0), seg.position((j - 1) / 32.0)).norm;
            seg.chordLengths.push_back({j / 32.0, seg.chordLengths.back().second + length});
        }
        const double total = seg.chordLengths.back().second;
        std::vector<double> us;
        size_t entry = 1;
        for (long m = 0;; ++m) {
            // Computed from m instead of added up, so rounding errors do not pile up. A total of
            // 0.035 gives s = 0, 0.01, 0.02 and 0.03; the segment's end is not sampled.
            const double s = m * 0.01;
            if (!isLessBeyondTolerance(s, total, 1e-8))
                break;
            // s only grows, so the search goes on from the entry of the previous sample.
            while (entry + 1 < seg.chordLengths.size() && seg.chordLengths[entry].second < s)
                ++entry;
            const auto &lo = seg.chordLengths[entry - 1], &hi = seg.chordLengths[entry];
            const double span = hi.second - lo.second;
            // Linear between two entries: halfway between the lengths at 1/32 and 2/32, u is
            // 1.5/32. Entries of equal length would divide by zero, so the lower parameter is
            // taken.
            us.push_back(span > 0 ? lo.first + (s - lo.second) / span * (hi.first - lo.first) : lo.first);
        }
        // Each point gets the speed limit at the start of its step and the direction of the step.
        // A segment with fewer than two samples adds no point.
        for (size_t j = 0; j + 1 < us.size(); ++j) {
            const double v = seg.speedLimit(us[j], limits);
            const Point2D D = minus(seg.position(us[j + 1]), seg.position(us[j]));
            out.push_back({seg.position(us[j + 1]), D * v / D.norm});
        }
    }
    out.push_back({path.points.front(), Point2D(0, 0)});

    const int count = int(out.size());
    for (int i = 0; i < count; ++i) {
        Point2D sum(0, 0);
        for (int k = std::max(i - 12, 0); k < std::min(i + 12, count - 1); ++k)
            sum = sum + out[k].velocity;
        out[i].velocity = sum / 25.0;
    }
    std::printf("velocityPoints: Size: %ld\n", long(out.size()));
    // Point i + 1 goes when it moves on like point i, in speed and direction; the point after
    // it is then compared with point i.
    if (out.size() > 2) {
        size_t kept = 0;
        for (size_t c = 1; c < out.size(); ++c) {
            // The last point has no successor to compare directions with and is kept, so the path
            // still ends at rest in its first point.
            if (c + 1 < out.size()) {
                const Point2D &va = out[kept].velocity, &vb = out[c].velocity;
                const bool sameVelocity = isAlmostEqual(va.x, vb.x, 0.1) && isAlmostEqual(va.y, vb.y, 0.1);
                const bool sameDirection = isAlmostEqual(lineAngle(out[kept].position, out[c].position),
                                                         lineAngle(out[c].position, out[c + 1].position), 0.01);
                if (sameVelocity && sameDirection)
                    continue;
            }
            // kept + 1 never exceeds c, so moving points forward in place overwrites none that are
            // still to be read.
            out[++kept] = out[c];
        }
        out.resize(kept + 1);
    }
    std::printf("velocityPoints: Size: %ld\n", long(out.size()));
    return out;
}

// The slope grows over tau, stays at (b - a) / T and falls again over tau, so b is reached at T +
// tau. With a = 0, b = 10, T = 4 and tau = 2 the value is 0.625 at t = 1, 2.5 at 2, 7.5 at 4 and
// 10 from 6 on. The pieces fit together only if tau is at most T.
double rampValue(double a, double b, double t, double T, double tau)
{
    const double tol = 1e-8;
    if (isGreaterOrAlmostEqual(t, 0, tol) && isLessBeyondTolerance(t, tau, tol))
        return a + (b - a) * t * t / (2 * tau * T);
    if (isGreaterOrAlmostEqual(t, tau, tol) && isLessBeyondTolerance(t, T, tol))
        return a + (b - a) * (t - tau / 2) / T;
    if (isGreaterOrAlmostEqual(t, T, tol) && isLessBeyondTolerance(t, T + tau, tol))
        return b - (b - a) * (T + tau - t) * (T + tau - t) / (2 * tau * T);
    return b;
}

} // namespace trajectoryPlanner
