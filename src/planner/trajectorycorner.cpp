/*
 * Plans the blend that rounds a corner, from its allowed error or from a given speed. The
 * constructor fixes the angles, sorts the corner into start, end or inner, and plans only an inner
 * one; the others collapse to a point. When a speed is given, the order matters: the chosen motion
 * yields the length Lc, the length yields the error Ec, and the blend's points are updated last.
 */
#include "planner/trajectorycorner.h"

#include <cmath>

using namespace cornerBlend;

namespace trajectoryPlanner {

CornerTransition::CornerTransition(const Point2D &prevPoint, const Point2D &cornerPoint, const Point2D &nextPoint)
    : prevPoint(prevPoint.x, prevPoint.y), nextPoint(nextPoint.x, nextPoint.y)
{
    type = Corner;
    pc = Point2D(cornerPoint.x, cornerPoint.y);
    Ec = cornerTolerance;
    // The angles are set before the early return below because a line leaving a start point takes
    // its direction from endAngle.
    startAngle = lineAngle(this->prevPoint, pc);
    endAngle = lineAngle(pc, this->nextPoint);
    epsilonAngle = cornerBlend::epsilonAngle(startAngle, endAngle);
    if (isAlmostEqual(prevPoint.x, pc.x, 1e-8) && isAlmostEqual(prevPoint.y, pc.y, 1e-8))
        cornerState = StartPoint;
    else if (isAlmostEqual(pc.x, nextPoint.x, 1e-8) && isAlmostEqual(pc.y, nextPoint.y, 1e-8))
        cornerState = EndPoint;
    else
        cornerState = InnerCorner;

    if (cornerState != InnerCorner) {
        collapseToPoint();
        return;
    }
    yLimiting = limitingAxis(startAngle, endAngle);
    updateCornerParams();
    initialParams = record();
}

MotionLimits CornerTransition::limits()
{
    return {vMax, aMax, jMax};
}

bool CornerTransition::update()
{
    // Planning has to come first: updateParams() computes nothing and only tells whether Tc
    // differs from 0.
    if (cornerState == InnerCorner)
        updateCornerParams();
    return updateParams();
}

bool CornerTransition::updateParams()
{
    return Tc != 0;
}

Choice CornerTransition::chooseFromError(const ErrorCandidates &c) const
{
    // The qualifier is needed: the bare name would find this member function, not the free one.
    return yLimiting ? cornerBlend::chooseFromError(c, aMax, jMax) : chooseFromErrorTolerant(c, aMax, jMax);
}

void CornerTransition::updateCornerParamsFromSpeed(double v)
{
    if (cornerState != InnerCorner || std::abs(v) < 1e-8) {
        collapseToPoint();
        return;
    }
    Vc = v;
    const AxisTerms t = axisTerms(yLimiting, startAngle, endAngle, epsilonAngle);
    const SpeedCandidates c = candidatesFromSpeed(v, t, aMax, jMax);
    applySpeedChoice(*this, chooseFromSpeed(yLimiting, c, aMax, jMax), c, t, aMax, jMax);

    // The blend length from the motion itself, the error from the length.
    const double cs = std::cos(startAngle), ce = std::cos(endAngle);
    // The blend starts Lc before the corner and ends Lc after it, so its displacement in x is Lc *
    // (cs + ce). For directions of 45 and 135 degrees that sum is 0, and the y displacement over
    // ss + se is used instead.
    const double ss = std::sin(startAngle), se = std::sin(endAngle);
    if (isReversal(startAngle, endAngle))
        Lc = consistentLength(Vc, Ac); // both direction sums vanish
    else if (std::abs(cs + ce) < 1e-8)
        Lc = std::abs(((6 * v - 3 * Ac * Tc) * Tc * ss + Jy * Tc * Tc * Tc) / (6 * (ss + se)));
    else
        Lc = std::abs(((6 * v - 3 * Ac * Tc) * Tc * cs + Jx * Tc * Tc * Tc) / (6 * (cs + ce)));
    Ec = errorFromLength(Lc, startAngle, endAngle, epsilonAngle, ErrorSwitch::OnDifference);
    updateCornerPoints();
}

void CornerTransition::updateCornerPoints()
{
    if (cornerState != InnerCorner) {
        collapseToPoint();
        return;
    }
    placeBlendEnds(*this);
    updateBoundaryStates();
}

void CornerTransition::collapseToPoint()
{
    collapseFields(*this);
}

void CornerTransition::appendBlendSample(int first, double t, const BlendState<Point2D> &s)
{
    // The second half's part time starts at the midpoint.
    const double partTime = first == 10 ? t - Tc / 2 : t;
    // With Tc = 0.2, a second-half sample at t = 0.15 gets part time 0.05, while t itself still
    // counts from the start of the blend.
    samples.push_back({t, partTime, s.position, s.velocity, s.acceleration, Point2D(Jx, Jy)});
}

CornerParams scaledCornerParams(double alpha, const CornerParams &p)
{
    return scaledRecord(alpha, p);
}

MotionState cornerMidState(const CornerParams &p)
{
    MotionState s;
    if (std::abs(p.Vc) < 1e-8) {
        s.P = p.psc;
        return s;
    }
    // The midpoint gets part time 0, matching appendBlendSample, where the second half counts from
    // Tc / 2.
    const double h = p.Tc * 0.5;
    const BlendState<Point2D> b = blendStateAt(p, h);
    return {h, 0, b.position, b.velocity, b.acceleration, Point2D(p.Jx, p.Jy)};
}

} // namespace trajectoryPlanner
