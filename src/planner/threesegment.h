#pragma once
// A jerk-limited change of speed in three segments, shared by both planner editions:
// jerk jerk1 for t1, constant acceleration peakAcc for t2, jerk jerk3 = -jerk1 for t3,
// from speed V0 with acceleration a0 to V1 with a1.

struct ThreeSegmentParams
{
    double t1 = 0;
    double t2 = 0;
    double t3 = 0;
    double peakAcc = 0;
    double jerk1 = 0;
    double jerk3 = 0;
    double distance = 0; // length travelled during the three segments
};

// The record of a change that is not feasible: t1 = -1, everything else 0.
inline ThreeSegmentParams infeasibleThreeSegmentParams()
{
    ThreeSegmentParams p;
    p.t1 = -1;
    return p;
}

inline bool isFeasible(const ThreeSegmentParams &p)
{
    return p.t1 != -1;
}

struct SpeedChange
{
    double V0;
    double a0;
    double V1;
    double a1;
};

struct MotionLimits
{
    double vMax;
    double aMax;
    double jMax;
};

// Whether both end states lie within the limits (tolerance 1e-5), also once their
// acceleration is brought to 0 at full jerk.
bool isSpeedChangeFeasible(const SpeedChange &b, const MotionLimits &l);

// The change from b.V0, b.a0 to b.V1, b.a1 without the feasibility test. When the
// acceleration cannot reach aMax and the term under the square root of its peak is
// negative, *negativeRadicand is set (the peak is then NaN).
ThreeSegmentParams threeSegmentProfile(const SpeedChange &b, const MotionLimits &l, double equalityTolerance,
                                       bool *negativeRadicand = nullptr);

// The change from b.V0, b.a0 to b.V1, b.a1, or the not-feasible record. The branch in
// which the acceleration change alone makes the speed change is taken when the two differ
// by less than equalityTolerance (0: only on exact equality).
ThreeSegmentParams threeSegmentChange(const SpeedChange &b, const MotionLimits &l, double equalityTolerance);
