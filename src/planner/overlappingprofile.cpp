#include "planner/overlappingprofile.h"

#include <cmath>

namespace overlappingProfile {

AxisJerks jerksFor(double T, double alpha, const AxisState &s0, const AxisState &s1)
{
    const double u = 2 * (s1.v - s0.v) / T - (1 + alpha) * s0.a - (1 - alpha) * s1.a;
    return {u / (alpha * T), (s1.a - s0.a - u) / ((1 - alpha) * T)};
}

double switchFraction(double T, const AxisState &s0, const AxisState &s1)
{
    return (s1.a * T * T - 2 * (s0.v + 2 * s1.v) * T + 6 * (s1.p - s0.p))
           / ((s0.a + s1.a) * T * T + 2 * (s0.v - s1.v) * T);
}

Durations durationsFor(double alpha, const AxisState &s0, const AxisState &s1)
{
    const double d = alpha * s0.a + (alpha - 1) * s1.a;
    const double e = (1 + alpha) * s0.v + (2 - alpha) * s1.v;
    const double D = e * e - 6 * d * (s0.p - s1.p);
    return {(-e - std::sqrt(D)) / d, (-e + std::sqrt(D)) / d};
}

double averageSpeedDuration(double p0x, double p0y, double p1x, double p1y, double v0x, double v0y, double v1x,
                            double v1y)
{
    const double distance = std::sqrt((p1x - p0x) * (p1x - p0x) + (p1y - p0y) * (p1y - p0y));
    return 2 * distance / (std::sqrt(v0x * v0x + v0y * v0y) + std::sqrt(v1x * v1x + v1y * v1y));
}

OverlappingParams paramsForDurationAndFractionX(double T, double alphaX, const AxisState &x0, const AxisState &x1,
                                                const AxisState &y0, const AxisState &y1)
{
    OverlappingParams r;
    r.T = T;
    r.alphaX = alphaX;
    const AxisJerks jx = jerksFor(T, alphaX, x0, x1);
    r.J1x = jx.J1;
    r.J2x = jx.J2;
    r.alphaY = switchFraction(T, y0, y1);
    const AxisJerks jy = jerksFor(T, r.alphaY, y0, y1);
    r.J1y = jy.J1;
    r.J2y = jy.J2;
    return r;
}

OverlappingParams paramsForDuration(double T, const AxisState &x0, const AxisState &x1, const AxisState &y0,
                                    const AxisState &y1)
{
    return paramsForDurationAndFractionX(T, switchFraction(T, x0, x1), x0, x1, y0, y1);
}

namespace {

AxisState advance(const AxisState &s, double j, double t)
{
    return {s.p + s.v * t + s.a * t * t / 2 + j * t * t * t / 6, s.v + s.a * t + j * t * t / 2, s.a + j * t};
}

// One axis walked through its two jerk phases.
struct AxisWalk
{
    AxisState start;
    double switchTime;
    double J1;
    double J2;
    bool switched = false;
    double since = 0;

    AxisState at(double t, double *jerk)
    {
        if (!switched && t > switchTime) {
            start = advance(start, J1, switchTime);
            since = switchTime;
            switched = true;
        }
        *jerk = switched ? J2 : J1;
        return advance(start, *jerk, t - since);
    }
};

} // namespace

std::vector<Sample> sampleProfile(const OverlappingParams &p, const AxisState &x0, const AxisState &y0, int steps,
                                  bool endAtT)
{
    std::vector<Sample> samples;
    if (!(p.T >= 0))
        return samples;
    AxisWalk x{x0, p.alphaX * p.T, p.J1x, p.J2x};
    AxisWalk y{y0, p.alphaY * p.T, p.J1y, p.J2y};
    double t = 0;
    // Bounded by the count as well: a profile of duration 0 would never advance t.
    for (int k = 0; k <= steps && t <= p.T; ++k, t += p.T / steps) {
        Sample s;
        s.t = t;
        s.x = x.at(t, &s.jx);
        s.y = y.at(t, &s.jy);
        samples.push_back(s);
    }
    if (endAtT && p.T > 0 && int(samples.size()) == steps) {
        Sample s;
        s.t = p.T;
        s.x = x.at(p.T, &s.jx);
        s.y = y.at(p.T, &s.jy);
        samples.push_back(s);
    }
    return samples;
}

} // namespace overlappingProfile
