#pragma once
// Standalone edition: the line between two corners with the seven-phase profile of the Qt
// edition (linephases.h). It takes its stretch from the corner points and blend lengths and
// slows a neighbouring corner itself when the stretch is too short: the next one in mode 0,
// the previous one otherwise.

#include "planner/linephases.h"
#include "planner/threesegment.h"
#include "planner/trajectorycorner.h"
#include "planner/trajectorytypes.h"

namespace trajectoryPlanner {

class LineTransition : public MotionTransition, public linePhases::LineFields<CornerTransition, Point2D>
{
public:
    LineTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode);
    // The same line without a plan (not valid).
    LineTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode, TransitionBase::Unplanned);

    bool update() override;
    bool updateParams() override;
    void sampleMotionStates() override;
    double totalTime() override;

    void updateBoundaryConditions();
    static ThreeSegmentParams getThreeSegmentParams(const SpeedChange &boundary, const MotionLimits &limits);
    bool updateTimeIntervalsOnce();
    bool updateTimeIntervals();
    ThreeSegmentParams directTransitionParams();
    bool searchCruiseSpeed();
    void updateAdjacentCorners();
    void adjustNextCorner();
    void adjustPreviousCorner();
    // Sets valid to (Llk >= 0) and answers whether the blends overlap.
    bool isOverlapping();

    double lineLength = 0; // distance between the two corner points

    // The 0.9 fallback of the corner adjustment re-plans the line, which may come back to
    // the adjustment: it runs at most this many times in a row.
    static constexpr int MaxFallbacks = 10;

private:
    static ThreeSegmentParams solve(double V0, double a0, double V1, double a1);
    void rescaleCorner(CornerTransition *corner, double alpha);
    void adjustCorner(bool next);
    int fallbackDepth = 0;
};

} // namespace trajectoryPlanner
