#pragma once
// Standalone edition: the corner blend (model in cornerblend.h), built from three points.

#include "planner/cornerblend.h"
#include "planner/trajectorytypes.h"

namespace trajectoryPlanner {

using CornerParams = cornerBlend::CornerRecord<Point2D>;

class CornerTransition : public MotionTransition
{
public:
    enum State { StartPoint = 0, InnerCorner = 1, EndPoint = 2 };

    // cornerState: StartPoint when prevPoint and cornerPoint coincide, else EndPoint when
    // cornerPoint and nextPoint coincide, else InnerCorner.
    CornerTransition(const Point2D &prevPoint, const Point2D &cornerPoint, const Point2D &nextPoint);

    // Re-plans an inner corner from its error; answers whether it has a duration.
    bool update() override;
    bool updateParams() override;
    void sampleMotionStates() override;
    double totalTime() override;

    void updateCornerParams();
    void updateCornerParamsFromSpeed(double speed);
    void updateCornerParamsFromAlpha(double alpha);
    void restoreInitialParams();
    void updateCornerPoints();
    void updateBoundaryStates();
    void collapseToPoint();
    void appendMotionStates(int first, int last, int steps);
    void appendMotionStatesIfInner(int first, int last, int steps);
    void sampleFirstHalf();
    void sampleSecondHalf();
    // The current parameters as a new record.
    CornerParams cornerParams() const;

    Point2D pc;
    Point2D prevPoint;
    Point2D nextPoint;
    int yLimiting = 0;
    int cornerState = InnerCorner;
    double Ec = 0;
    double Tc = 0;
    double Lc = 0;
    double Vc = 0;
    double Ac = 0;
    double Jx = 0;
    double Jy = 0;
    double startAngle = 0;
    double endAngle = 0;
    double epsilonAngle = 0;
    Point2D psc;
    Point2D pec;
    Point2D startAcc;
    Point2D startVel;
    Point2D endAcc;
    Point2D endVel;
    Point2D midAcc;
    Point2D midVel;
    Point2D midPos;
    CornerParams initialParams;
};

CornerParams scaledCornerParams(double alpha, const CornerParams &p);
MotionState cornerMidState(const CornerParams &p);

} // namespace trajectoryPlanner
