#pragma once
// Qt edition of the motion planner: its process-wide limits, the sample record and the
// base of the line, corner and overlapping transitions.

#include "planner/transitionbase.h"

#include <QList>

namespace motionPlanner {
// Limits read by every transition of this edition; a MotionPolygon overwrites them.
extern double vMax;            // speed along the path, mm/s
extern double aMax;            // acceleration, mm/s^2
extern double jMax;            // jerk per axis, mm/s^3
extern double cornerTolerance; // deviation of a corner blend from its corner point, mm
} // namespace motionPlanner

// One sample of planned motion. T is the time inside the sample's phase; transitionTime
// the time since the start of the whole transition (lines only; others write 0).
struct MotionState
{
    double T = 0;
    double transitionTime = 0;
    double Px = 0;
    double Py = 0;
    double Vx = 0;
    double Vy = 0;
    double Ax = 0;
    double Ay = 0;
    double Jx = 0;
    double Jy = 0;
};

class MotionTransition : public TransitionBase
{
public:
    // Appends this transition's samples to motionStates.
    virtual void sampleMotionStates() = 0;
    // Duration in seconds.
    virtual double totalTime() = 0;

    QList<MotionState> motionStates;
};
