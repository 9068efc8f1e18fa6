#pragma once
// The corner transition of both planner editions: its fields and the operations that work
// alike in both. Derived is the edition's corner class, Base its transition base, P its point
// type. Derived provides isInner(), updateCornerPoints(), collapseToPoint(),
// updateCornerParamsFromSpeed(v), chooseFromError(candidates), appendBlendSample(first, t,
// state) and limits(); it may hide the note...() hooks below, which report the steps.

#include "planner/cornerblend.h"
#include "planner/threesegment.h"

#include <cmath>

namespace cornerBlend {

// The record of a corner's parameters with its derived states.
template <class P>
struct BlendFields : CornerRecord<P>
{
    int yLimiting = 0;
    P startAcc;
    P startVel;
    P endAcc;
    P endVel;
    P midAcc;
    P midVel;
    P midPos;
    // The parameters as construction left them (inner corners only).
    CornerRecord<P> initialParams;
};

template <class Derived, class Base, class P>
class CornerBase : public Base, public BlendFields<P>
{
public:
    using Record = CornerRecord<P>;

    // The whole blend: 21 states at 0, Tc/20, ..., Tc.
    void sampleMotionStates() override { appendMotionStatesIfInner(0, 20, 20); }
    double totalTime() override { return this->Tc; }
    void sampleFirstHalf() { appendMotionStatesIfInner(0, 10, 20); }
    void sampleSecondHalf() { appendMotionStatesIfInner(10, 20, 20); }

    void appendMotionStatesIfInner(int first, int last, int steps)
    {
        if (self().isInner())
            appendMotionStates(first, last, steps);
    }

    // The states at i / steps * Tc for i = first .. last.
    void appendMotionStates(int first, int last, int steps)
    {
        for (int i = first; i <= last; ++i) {
            const double t = double(i) / steps * this->Tc;
            self().appendBlendSample(
                first, t, constantJerkState(this->psc, this->startVel, this->startAcc, this->Jx, this->Jy, t));
        }
    }

    // The quickest blend whose deviation is Ec within aMax and jMax; a blend whose middle
    // runs faster than vMax is slowed until it does not.
    void updateCornerParams()
    {
        if (!self().isInner())
            return;
        const MotionLimits l = Derived::limits();
        const double s = this->startAngle, e = this->endAngle;
        const double degenerateSpeed = degenerateBlendSpeed(s, e, this->Ec, l.vMax, l.aMax);
        if (!std::isnan(degenerateSpeed)) {
            self().updateCornerParamsFromSpeed(degenerateSpeed);
            return;
        }
        this->Lc = lengthFromError(this->Ec, s, e, this->epsilonAngle);
        const AxisTerms t = axisTerms(this->yLimiting, s, e, this->epsilonAngle);
        const ErrorCandidates c = candidatesFromError(this->Ec, this->Lc, t, l.aMax, l.jMax);
        self().noteLimitingAxis();
        if (!applyErrorChoice(*this, self().chooseFromError(c), c, t, l.aMax, l.jMax))
            self().noteInvalidParams();
        self().noteErrorParams();
        self().updateCornerPoints();
        // The cap holds the slowest point of the blend, its midpoint, to the speed limit.
        if (this->Vc > l.vMax) {
            self().noteSpeedCap();
            const double vx = xOf(this->midVel), vy = yOf(this->midVel);
            const double midSpeed = std::sqrt(vx * vx + vy * vy);
            if (midSpeed > l.vMax) {
                self().updateCornerParamsFromSpeed(l.vMax * this->Vc / midSpeed);
                self().noteSpeedCap();
            }
        }
    }

    // The blend scaled at unchanged jerk: speed by alpha^2. A corner at rest stays at rest:
    // its blend has no speed to scale.
    void updateCornerParamsFromAlpha(double alpha)
    {
        if (!self().isInner() || std::abs(alpha) < 1e-8 || std::abs(this->Vc) < 1e-8) {
            self().collapseToPoint();
            return;
        }
        if (alpha == 1)
            return;
        scaleBlend(*this, alpha);
        self().updateCornerPoints();
        self().noteScaled(alpha);
    }

    // The first and the last point have no recorded blend: they stay collapsed.
    void restoreInitialParams() { restoreParams(this->initialParams); }

    // Takes the parameters of a record (of this corner) and moves the blend points.
    void restoreParams(const Record &p)
    {
        if (!self().isInner()) {
            self().collapseToPoint();
            return;
        }
        static_cast<Record &>(*this) = p;
        self().updateCornerPoints();
    }

    void updateBoundaryStates() { updateBoundaryStatesOf(*this); }

    // The current parameters as a record.
    Record record() const { return static_cast<const Record &>(*this); }

protected:
    // Hooks that report the steps; the editions that report nothing keep these.
    void noteLimitingAxis() const {}
    void noteInvalidParams() const {}
    void noteErrorParams() const {}
    void noteSpeedCap() const {}
    void noteScaled(double) const {}

private:
    Derived &self() { return static_cast<Derived &>(*this); }
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

} // namespace cornerBlend
