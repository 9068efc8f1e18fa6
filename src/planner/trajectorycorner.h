#pragma once
// Standalone edition: the corner blend (model in cornerblend.h), built from three points.

#include "planner/cornerbase.h"
#include "planner/trajectorytypes.h"

namespace trajectoryPlanner {

using CornerParams = cornerBlend::CornerRecord<Point2D>;

class CornerTransition : public cornerBlend::CornerBase<CornerTransition, MotionTransition, Point2D>
{
    friend class cornerBlend::CornerBase<CornerTransition, MotionTransition, Point2D>;

public:
    enum State { StartPoint = 0, InnerCorner = 1, EndPoint = 2 };

    // cornerState: StartPoint when prevPoint and cornerPoint coincide, else EndPoint when
    // cornerPoint and nextPoint coincide, else InnerCorner.
    CornerTransition(const Point2D &prevPoint, const Point2D &cornerPoint, const Point2D &nextPoint);

    // Re-plans an inner corner from its error; answers whether it has a duration.
    bool update() override;
    bool updateParams() override;

    void updateCornerParamsFromSpeed(double speed);
    void updateCornerPoints();
    void collapseToPoint();
    // The current parameters as a new record.
    CornerParams cornerParams() const { return record(); }

    bool isInner() const { return cornerState == InnerCorner; }
    static MotionLimits limits();

    Point2D prevPoint;
    Point2D nextPoint;
    int cornerState = InnerCorner;

private:
    cornerBlend::Choice chooseFromError(const cornerBlend::ErrorCandidates &c) const;
    void appendBlendSample(int first, double t, const cornerBlend::BlendState<Point2D> &s);
};

CornerParams scaledCornerParams(double alpha, const CornerParams &p);
MotionState cornerMidState(const CornerParams &p);

} // namespace trajectoryPlanner
