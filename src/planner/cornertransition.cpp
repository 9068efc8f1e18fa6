/*
 * Works out the blend at one point of a polyline and keeps the straight stretches on both sides in
 * step with it. The constructor goes from angles to limiting axis to parameters;
 * updateCornerParamsFromSpeed later replaces them for a given speed. The result reaches the
 * neighbours through the two cornerless lines, which get the blend ends, or pc itself once the
 * corner is collapsed. LineTransition measures its stretch on those lines. The shared maths sit in
 * cornerBlend and the base class, for which the small private methods here act as hooks.
 */
#include "planner/cornertransition.h"

#include "planner/plannerlog.h"

#include <QDebug>
#include <QString>

#include <cmath>

using namespace cornerBlend;
using motionPlanner::aMax;
using motionPlanner::jMax;
using motionPlanner::vMax;

namespace {

double lengthOf(const QPointF &p)
{
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

// In radians from -pi to pi, in the axes of the points themselves: a line from (0, 0) to (0, 5)
// gives pi / 2. QLineF::angle() would answer in degrees with y pointing up.
double lineDirection(const QLineF &line)
{
    return std::atan2(line.dy(), line.dx());
}

} // namespace

CornerTransition::CornerTransition(QLineF *cornerlessLineIn, QLineF *cornerlessLineOut, QLineF *lineIn,
                                   QLineF *lineOut)
    : cornerlessLineIn(cornerlessLineIn), cornerlessLineOut(cornerlessLineOut), lineIn(lineIn), lineOut(lineOut)
{
    type = Corner;
    Ec = motionPlanner::cornerTolerance;
    if (lineIn)
        pc = lineIn->p2();
    else if (lineOut)
        pc = lineOut->p1();
    else
        qCDebug(plannerLog) << "CornerTransition::CornerTransition: ERROR:: No valid corners!";

    // The order matters: the limiting axis is chosen from the angles, and the record is taken once
    // the parameters exist, so initialParams keeps the state before a later rescale or speed
    // change.
    if (isInner()) {
        qCDebug(plannerLog).nospace() << "----------------------------------\nCornerTransition::" << pc << "\n";
        updateAngles();
        updateLimitingAxis();
        updateCornerParams();
        initialParams = record();
        cornerParams();
        qCDebug(plannerLog) << "----------------------------------\n";
        return;
    }
    // An end point has a segment on one side, so one angle exists. For the first point that is
    // endAngle, which LineTransition takes as the direction of the stretch that follows.
    collapseToPoint();
    if (lineIn)
        startAngle = lineDirection(*lineIn);
    else if (lineOut)
        endAngle = lineDirection(*lineOut);
}

MotionLimits CornerTransition::limits()
{
    return {vMax, aMax, jMax};
}

void CornerTransition::updateAngles()
{
    startAngle = lineDirection(*lineIn);
    endAngle = lineDirection(*lineOut);
    normalizeAngle(startAngle, 1e-8);
    normalizeAngle(endAngle, 1e-8);
    epsilonAngle = cornerBlend::epsilonAngle(startAngle, endAngle);
}

void CornerTransition::updateLimitingAxis()
{
    yLimiting = limitingAxis(startAngle, endAngle);
}

Choice CornerTransition::chooseFromError(const ErrorCandidates &c) const
{
    return cornerBlend::chooseFromError(c, aMax, jMax);
}

void CornerTransition::noteLimitingAxis() const
{
    qCDebug(plannerLog) << (yLimiting ? "YLimitingAxis: " : "XLimitingAxis: ");
}

void CornerTransition::noteInvalidParams() const
{
    qCDebug(plannerLog) << "Invalid Corner Params!";
}

void CornerTransition::noteErrorParams() const
{
    qCDebug(plannerLog) << "CornerTransition::updateCornerParams: Vc = " << Vc << "Vmax = " << vMax
                        << "Ec = " << Ec << "Lc = " << Lc;
}

void CornerTransition::noteSpeedCap() const
{
    qCDebug(plannerLog) << "Vc: " << Vc << "\tVm: " << midVel << lengthOf(midVel) << "\tAc: " << Ac
                        << "\tAm: " << midAcc << lengthOf(midAcc);
}

void CornerTransition::noteScaled(double alpha) const
{
    qCDebug(plannerLog) << "CornerTransition::updateCornerParamsFromAlpha: Vc = " << Vc << "Vmax = " << vMax
                        << "Ec = " << Ec << "Lc = " << Lc << "alpha: " << alpha;
    cornerParams();
}

void CornerTransition::updateCornerParamsFromSpeed(double v)
{
    // Near speed 0 there is no blend to compute. Returning here also keeps the jerk below, which
    // is divided by v, from growing without bound.
    if (!isInner() || std::abs(v) < 1e-8) {
        collapseToPoint();
        return;
    }
    Vc = v;
    const AxisTerms t = axisTerms(yLimiting, startAngle, endAngle, epsilonAngle);
    if (std::abs(t.D()) < 1e-8) {
        // No jerk limit is applied in this case.
        Tc = 2 * v / aMax;
        Ac = aMax;
        // Tc grows with v and Ec with its square, while the jerk shrinks as 1 / v. For v = 10 and
        // aMax = 100, Tc is 0.2 and v * v / aMax is 1, so Ec is a twelfth of the size of (oe - os)
        // / oeps; at v = 20, Tc is 0.4 and Ec four times as large.
        Ec = std::abs(v * v * (t.oe - t.os) / (t.oeps * aMax)) / 12;
        setJerks(*this, aMax * aMax * t.cs / v, t);
    } else {
        const SpeedCandidates c = candidatesFromSpeed(v, t, aMax, jMax);
        if (!applySpeedChoice(*this, chooseFromSpeed(yLimiting, c, aMax, jMax), c, t, aMax, jMax))
            qCDebug(plannerLog) << "Invalid Corner Params!";
    }
    // Straight on, the error is 0 for any length: the length follows from speed and
    // acceleration.
    Lc = isStraight(startAngle, endAngle) ? consistentLength(Vc, Ac)
                                          : lengthFromError(Ec, startAngle, endAngle, epsilonAngle);
    updateCornerPoints();
    qCDebug(plannerLog) << "CornerTransition::updateCornerParamsFromSpeed: Vc = " << v << "Vmax = " << vMax
                        << "Ec = " << Ec << "Lc = " << Lc;
    qCDebug(plannerLog) << "CornerTransition::updateCornerParamsFromSpeed:: " << yLimiting << Ec << Lc << Tc
                        << v << Ac << Jx << Jy << startAngle << endAngle;
}

void CornerTransition::cornerParams() const
{
    // Skips formatting twenty values when nothing would be logged. Each arg() fills the
    // lowest-numbered marker left, so the calls must stay in the order of the markers.
    if (!plannerLog().isDebugEnabled())
        return;
    if (!isInner()) {
        qCDebug(plannerLog) << "NULL CORNER: pc=" << pc;
        return;
    }
    const QPointF ps = lineIn->p2(), pe = lineOut->p1();
    const QString values =
        QStringLiteral("%1, {%2, %3}, %4, %5, {%6,%7}, {%8, %9,%10},{{%11,%12},{%13,%14},{%15,%16},{%17,%18},{%19,%20}}")
            .arg(Tc).arg(Ec).arg(Lc).arg(Vc).arg(Ac).arg(Jx).arg(Jy).arg(startAngle).arg(endAngle)
            .arg(epsilonAngle).arg(ps.x()).arg(ps.y()).arg(pe.x()).arg(pe.y()).arg(pc.x()).arg(pc.y())
            .arg(psc.x()).arg(psc.y()).arg(pec.x()).arg(pec.y());
    qCDebug(plannerLog).noquote()
        << "CornerTransition::cornerParams: [Tc, {Ec, Lc}, Vc, Ac, {Jx,Jy}, {startAngle, endAngle,epsilonAngle},{ps,pe,pc,psc,pec}]\n:"
        << values;
}

void CornerTransition::updateCornerPoints()
{
    if (!isInner()) {
        collapseToPoint();
        return;
    }
    // Has to come first: psc and pec are copied into the cornerless lines right after it.
    placeBlendEnds(*this);
    cornerlessLineIn->setP2(psc);
    cornerlessLineOut->setP1(pec);
    updateBoundaryStates();
}

void CornerTransition::collapseToPoint()
{
    collapseFields(*this);
    // The neighbouring stretches of an inner corner reach the point itself now.
    if (isInner()) {
        cornerlessLineIn->setP2(pc);
        cornerlessLineOut->setP1(pc);
    }
}

void CornerTransition::appendBlendSample(int, double t, const BlendState<QPointF> &s)
{
    motionStates.append({t, 0, s.position.x(), s.position.y(), s.velocity.x(), s.velocity.y(), s.acceleration.x(),
                         s.acceleration.y(), Jx, Jy});
}

CornerParams CornerTransition::scaledCornerParams(double alpha, const CornerParams &p)
{
    return scaledRecord(alpha, p);
}

MotionState CornerTransition::cornerMidState(const CornerParams &p)
{
    MotionState s;
    // A collapsed corner has no blend to evaluate, so the state holds just the point and leaves
    // the other fields at their defaults.
    if (std::abs(p.Vc) < 1e-8) {
        s.Px = p.psc.x();
        s.Py = p.psc.y();
        return s;
    }
    const double h = p.Tc * 0.5;
    const BlendState<QPointF> b = blendStateAt(p, h);
    return {h, 0, b.position.x(), b.position.y(), b.velocity.x(), b.velocity.y(), b.acceleration.x(),
            b.acceleration.y(), p.Jx, p.Jy};
}
