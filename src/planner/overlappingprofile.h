#pragma once
// The overlapping profile shared by both planner editions: where two corner blends overlap
// on the edge between them, each axis moves from the previous corner's middle state to the
// next corner's with jerk J1 on [0, alpha*T] and J2 on [alpha*T, T]; the axes share T.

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
AxisJerks jerksFor(double T, double alpha, const AxisState &s0, const AxisState &s1);
// Relation 2: the switch fraction for a given duration.
double switchFraction(double T, const AxisState &s0, const AxisState &s1);
// Relation 3: the two durations for a given switch fraction, (-e - sqrt(D))/d and
// (-e + sqrt(D))/d; NaN where D < 0.
struct Durations
{
    double minus;
    double plus;
};
Durations durationsFor(double alpha, const AxisState &s0, const AxisState &s1);

// 2*|P1 - P0| / (|V0| + |V1|).
double averageSpeedDuration(double p0x, double p0y, double p1x, double p1y, double v0x, double v0y, double v1x,
                            double v1y);

// The record for duration T: each axis's fraction from relation 2 (or alphaX given for
// the x axis) and its jerks from relation 1.
OverlappingParams paramsForDuration(double T, const AxisState &x0, const AxisState &x1, const AxisState &y0,
                                    const AxisState &y1);
OverlappingParams paramsForDurationAndFractionX(double T, double alphaX, const AxisState &x0, const AxisState &x1,
                                                const AxisState &y0, const AxisState &y1);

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
