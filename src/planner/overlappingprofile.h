#pragma once
// The overlapping profile shared by both planner editions: where two corner blends overlap
// on the edge between them, each axis moves from the previous corner's middle state to the
// next corner's with jerk J1 on [0, alpha*T] and J2 on [alpha*T, T]; the axes share T.

#include <cmath>
#include <vector>

struct OverlappingParams
{
    double T = 0; // -1: not feasible
    double alphaX = 0;
    double alphaY = 0;
    double J1x = 0;
    double J1y = 0;
    double J2x = 0;
    double J2y = 0;
};

inline OverlappingParams invalidOverlappingParams()
{
    OverlappingParams p;
    p.T = -1;
    return p;
}

namespace overlappingProfile {

// Position, velocity and acceleration of one axis.
struct AxisState
{
    double p;
    double v;
    double a;
};

struct AxisJerks
{
    double J1;
    double J2;
};

// Relation 1: the jerks that take the axis from s0 to s1 in T with the switch at alpha*T.
inline AxisJerks jerksFor(double T, double alpha, const AxisState &s0, const AxisState &s1)
{
    const double u = 2 * (s1.v - s0.v) / T - (1 + alpha) * s0.a - (1 - alpha) * s1.a;
    return {u / (alpha * T), (s1.a - s0.a - u) / ((1 - alpha) * T)};
}

// Relation 2: the switch fraction for a given duration.
inline double switchFraction(double T, const AxisState &s0, const AxisState &s1)
{
    return (s1.a * T * T - 2 * (s0.v + 2 * s1.v) * T + 6 * (s1.p - s0.p))
           / ((s0.a + s1.a) * T * T + 2 * (s0.v - s1.v) * T);
}

// Relation 3: the two durations for a given switch fraction, (-e - sqrt(D))/d and
// (-e + sqrt(D))/d; NaN where D < 0.
struct Durations
{
    double minus;
    double plus;
};
inline Durations durationsFor(double alpha, const AxisState &s0, const AxisState &s1)
{
    const double d = alpha * s0.a + (alpha - 1) * s1.a;
    const double e = (1 + alpha) * s0.v + (2 - alpha) * s1.v;
    const double D = e * e - 6 * d * (s0.p - s1.p);
    return {(-e - std::sqrt(D)) / d, (-e + std::sqrt(D)) / d};
}

// 2*|P1 - P0| / (|V0| + |V1|).
inline double averageSpeedDuration(double p0x, double p0y, double p1x, double p1y, double v0x, double v0y,
                                   double v1x, double v1y)
{
    const double distance = std::sqrt((p1x - p0x) * (p1x - p0x) + (p1y - p0y) * (p1y - p0y));
    return 2 * distance / (std::sqrt(v0x * v0x + v0y * v0y) + std::sqrt(v1x * v1x + v1y * v1y));
}

// The record for duration T: each axis's fraction from relation 2 (or alphaX given for
// the x axis) and its jerks from relation 1.
inline OverlappingParams paramsForDurationAndFractionX(double T, double alphaX, const AxisState &x0,
                                                       const AxisState &x1, const AxisState &y0, const AxisState &y1)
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

inline OverlappingParams paramsForDuration(double T, const AxisState &x0, const AxisState &x1, const AxisState &y0,
                                           const AxisState &y1)
{
    return paramsForDurationAndFractionX(T, switchFraction(T, x0, x1), x0, x1, y0, y1);
}

struct Sample
{
    double t;
    AxisState x;
    AxisState y;
    double jx;
    double jy;
};

// The profile from (x0, y0) at t = 0, T/steps, 2T/steps, ... while t <= T (the step added up
// in floating point, at most steps + 1 samples). Nothing when T is not >= 0. With endAtT, a
// last sample that the added-up steps miss by rounding is taken at T itself.
std::vector<Sample> sampleProfile(const OverlappingParams &p, const AxisState &x0, const AxisState &y0, int steps,
                                  bool endAtT = false);

} // namespace overlappingProfile
