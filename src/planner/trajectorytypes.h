#pragma once
// Standalone edition of the motion planner (no Qt): points and lines, its process-wide
// limits, the sample record and the transition base.

#include "planner/transitionbase.h"

#include <cmath>
#include <iosfwd>
#include <vector>

namespace trajectoryPlanner {

// Limits read by every transition of this edition; a TrajectoryPlan overwrites them.
extern double vMax;
extern double aMax;
extern double jMax;
extern double cornerTolerance;

// A point with its distance from the origin; every operation that makes a point
// recomputes the norm.
struct Point2D
{
    Point2D() = default;
    Point2D(double x, double y)
        : x(x), y(y), norm(std::sqrt(x * x + y * y))
    {
    }

    double x = 0;
    double y = 0;
    double norm = 0;
};

Point2D operator*(const Point2D &p, double s);
Point2D operator*(double s, const Point2D &p);
Point2D operator/(const Point2D &p, double s);
// Divides the coordinates by the number, like p / s.
Point2D operator/(double s, const Point2D &p);
Point2D operator+(const Point2D &a, const Point2D &b);
std::ostream &operator<<(std::ostream &out, const Point2D &p);

// Direction of p2 - p1 in radians, normalised with tolerance 1e-8.
double lineAngle(const Point2D &p1, const Point2D &p2);

struct Line2D
{
    Line2D() = default;
    Line2D(const Point2D &p1, const Point2D &p2);

    Point2D p1;
    Point2D p2;
    Point2D direction; // (cos angle, sin angle)
    double length = 0;
    double angle = 0;
};

std::ostream &operator<<(std::ostream &out, const Line2D &line);

void printPoints(const std::vector<Point2D> &points);
void printLines(const std::vector<Line2D> &lines);

// One sample: T is the time inside its phase, partTime the time since the start of the
// part being sampled (the plan turns it into time since the start of the plan).
struct MotionState
{
    double T = 0;
    double partTime = 0;
    Point2D P;
    Point2D V;
    Point2D A;
    Point2D J;
};

class MotionTransition : public TransitionBase
{
public:
    // Lines and overlapping transitions re-plan and answer whether they are feasible.
    virtual bool update() = 0;
    virtual bool updateParams() = 0;
    virtual void sampleMotionStates() = 0;
    virtual double totalTime() = 0;

    int mode = 0;
    std::vector<MotionState> samples;
};

} // namespace trajectoryPlanner
