#pragma once
// Standalone edition: the overlapping transition (profile model in overlappingprofile.h). It
// tries more solvers for its first plan, tests feasibility with tolerances, searches a fixed
// grid of corner factors and, chosen by its mode, can slow one corner on its own.

#include "planner/overlappingprofile.h"
#include "planner/trajectorycorner.h"
#include "planner/trajectorytypes.h"

namespace trajectoryPlanner {

class OverlappingTransition : public MotionTransition
{
public:
    // mode: the corner the one-corner adjustment slows, non-zero the previous one, 0 the next.
    OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode);
    // The same transition without a plan (not valid).
    OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode,
                          TransitionBase::Unplanned);

    bool update() override;
    // Re-plans when the corners overlap; answers valid (false without a change when they
    // no longer overlap).
    bool updateParams() override;
    // Replaces the samples (unless the duration is almost 0).
    void sampleMotionStates() override;
    double totalTime() override;

    static bool checkCurrentParams(const OverlappingParams &p);
    static OverlappingParams getAverageSpeedParams(const MotionState &s0, const MotionState &s1);
    static OverlappingParams getSwitchFractionParamsX(double fraction, const MotionState &s0, const MotionState &s1);
    static OverlappingParams getSwitchFractionParamsY(double fraction, const MotionState &s0, const MotionState &s1);
    bool MidStates();
    bool planOverlapping();
    OverlappingParams getAdjustedOverlappingParams();
    void adjustOverlappingParams();
    void adjustOneCorner();
    void adjustPreviousCorner();
    void adjustNextCorner();
    bool cornersOverlap() const;

    CornerTransition *previousCorner = nullptr;
    CornerTransition *nextCorner = nullptr;
    double cornerDistance = 0;
    OverlappingParams params;
    double vck = 0;
    double vck1 = 0;
    double alphaK = 0;
    double alphaK1 = 0;

private:
    // The first-plan chain: average speed, then the x and y fractions at 0.5 (steps 1-3),
    // with `scans` the best of 16 fractions on each axis as well (steps 4-5).
    OverlappingParams chain(const MotionState &s0, const MotionState &s1, bool scans, bool *valid) const;
};

} // namespace trajectoryPlanner
