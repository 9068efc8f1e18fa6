#include "planner/trajectorycorner.h"

#include <cmath>

using namespace cornerBlend;

namespace trajectoryPlanner {

CornerTransition::CornerTransition(const Point2D &prevPoint, const Point2D &cornerPoint, const Point2D &nextPoint)
    : pc(cornerPoint.x, cornerPoint.y),
      prevPoint(prevPoint.x, prevPoint.y),
      nextPoint(nextPoint.x, nextPoint.y),
      Ec(cornerTolerance)
{
    type = Corner;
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
    initialParams = cornerParams();
}

bool CornerTransition::update()
{
    if (cornerState == InnerCorner)
        updateCornerParams();
    return updateParams();
}

bool CornerTransition::updateParams()
{
    return Tc != 0;
}

void CornerTransition::updateCornerParams()
{
    if (cornerState != InnerCorner)
        return;
    const double degenerateSpeed = degenerateBlendSpeed(startAngle, endAngle, Ec, vMax, aMax);
    if (!std::isnan(degenerateSpeed)) {
        updateCornerParamsFromSpeed(degenerateSpeed);
        return;
    }
    Lc = lengthFromError(Ec, startAngle, endAngle, epsilonAngle);
    const AxisTerms t = axisTerms(yLimiting, startAngle, endAngle, epsilonAngle);
    const ErrorCandidates c = candidatesFromError(Ec, Lc, t, aMax, jMax);
    const Choice choice = yLimiting ? chooseFromError(c, aMax, jMax) : chooseFromErrorTolerant(c, aMax, jMax);
    applyErrorChoice(*this, choice, c, t, aMax, jMax);
    updateCornerPoints();
    // The cap holds the slowest point of the blend, its midpoint, to the speed limit.
    if (Vc > vMax && midVel.norm > vMax)
        updateCornerParamsFromSpeed(vMax * Vc / midVel.norm);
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

void CornerTransition::updateCornerParamsFromAlpha(double alpha)
{
    // A corner at rest stays at rest: its blend has no speed to scale.
    if (cornerState != InnerCorner || std::abs(alpha) < 1e-8 || std::abs(Vc) < 1e-8) {
        collapseToPoint();
        return;
    }
    if (alpha == 1)
        return;
    scaleBlend(*this, alpha);
    updateCornerPoints();
}

void CornerTransition::restoreInitialParams()
{
    if (cornerState != InnerCorner) {
        collapseToPoint();
        return;
    }
    assignRecord(*this, initialParams);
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

void CornerTransition::updateBoundaryStates()
{
    updateBoundaryStatesOf(*this);
}

void CornerTransition::collapseToPoint()
{
    collapseFields(*this);
}

void CornerTransition::appendMotionStates(int first, int last, int steps)
{
    const Point2D J(Jx, Jy);
    for (int i = first; i <= last; ++i) {
        const double t = double(i) / steps * Tc;
        const BlendState<Point2D> s = constantJerkState(psc, startVel, startAcc, Jx, Jy, t);
        const double partTime = first == 10 ? t - Tc / 2 : t;
        samples.push_back({t, partTime, s.position, s.velocity, s.acceleration, J});
    }
}

void CornerTransition::appendMotionStatesIfInner(int first, int last, int steps)
{
    if (cornerState == InnerCorner)
        appendMotionStates(first, last, steps);
}

void CornerTransition::sampleMotionStates()
{
    appendMotionStatesIfInner(0, 20, 20);
}

void CornerTransition::sampleFirstHalf()
{
    appendMotionStatesIfInner(0, 10, 20);
}

void CornerTransition::sampleSecondHalf()
{
    appendMotionStatesIfInner(10, 20, 20);
}

double CornerTransition::totalTime()
{
    return Tc;
}

CornerParams CornerTransition::cornerParams() const
{
    return recordOf<Point2D>(*this);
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
    const double h = p.Tc * 0.5;
    const BlendState<Point2D> b = blendStateAt(p, h);
    return {h, 0, b.position, b.velocity, b.acceleration, Point2D(p.Jx, p.Jy)};
}

} // namespace trajectoryPlanner
