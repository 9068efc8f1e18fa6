#pragma once
// Standalone edition: the line between two corners with the seven-phase profile of the Qt
// edition (linephases.h). It takes its stretch from the corner points and blend lengths and
// slows a neighbouring corner itself when the stretch is too short: the next one in mode 0,
// the previous one otherwise.

#include "planner/threesegment.h"
#include "planner/trajectorycorner.h"
#include "planner/trajectorytypes.h"

namespace trajectoryPlanner {

class LineTransition : public MotionTransition
{
public:
    LineTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, int mode);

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

    CornerTransition *previousCorner = nullptr;
    CornerTransition *nextCorner = nullptr;
    double F = 0;
    double Llk = 0;
    double Vck = 0;
    double Vck1 = 0;
    double Ack = 0;
    double Ack1 = 0;
    double Lck = 0;
    double Lck1 = 0;
    double A = 0;
    double D = 0;
    double T1 = 0;
    double T2 = 0;
    double T3 = 0;
    double T4 = 0;
    double T5 = 0;
    double T6 = 0;
    double T7 = 0;
    double JA = 0;
    double JD = 0;
    double lineLength = 0;
    double angle = 0;
    Point2D direction;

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
