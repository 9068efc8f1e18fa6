#pragma once
// Standalone edition's planner: for each segment of a polyline a window of up to six points
// is planned as if the motion stopped at its last point; the window's first corner and
// first transition are committed and its second corner is carried into the next window.
// The samples of the whole plan run on in time from the first point to the last.

#include "planner/overlappingprofile.h"
#include "planner/samplestore.h"
#include "planner/trajectorycorner.h"
#include "planner/trajectorytypes.h"

#include <memory>
#include <vector>

namespace trajectoryPlanner {

class TrajectoryPlan
{
public:
    // Sets the edition's limits (they stay set) and plans.
    TrajectoryPlan(std::vector<Point2D> points, double vMax, double aMax, double jMax, double cornerTolerance);
    virtual ~TrajectoryPlan() = default;
    TrajectoryPlan(const TrajectoryPlan &) = delete;
    TrajectoryPlan &operator=(const TrajectoryPlan &) = delete;

    void plan();

    std::vector<Point2D> points;
    // partTime: time since the start of the plan. Each part's own samples are emptied once
    // they are here.
    SampleStore<MotionState> plannedStates;
    // The committed chain: corner k at point k, transition e from corner e to corner e + 1.
    std::vector<std::unique_ptr<CornerTransition>> corners;
    std::vector<std::unique_ptr<MotionTransition>> transitions;

protected:
    struct Deferred
    {
    };
    // Sets the limits and copies the points without planning; plan() does the rest.
    TrajectoryPlan(std::vector<Point2D> points, double vMax, double aMax, double jMax, double cornerTolerance,
                   Deferred);
    // The last step before sampling: a part of the chain that breaks a limit or misses its
    // neighbours is replaced by one that keeps them (physicalmotion.h).
    virtual void keepPhysical();
};

// What a window hands on: its first transition and the two corners it joins (the first one
// empty when it was carried in).
struct PlannedWindow
{
    std::unique_ptr<MotionTransition> transition;
    std::unique_ptr<CornerTransition> firstCorner;
    std::unique_ptr<CornerTransition> secondCorner;
};

// The window of segment i: up to six points from point i on, each copied.
std::vector<Point2D> windowAt(const std::vector<Point2D> &points, size_t i);

// Plans a window of at least two points after the corner carried from the window before
// (none for the first window).
PlannedWindow planWindow(const std::vector<Point2D> &window, std::unique_ptr<CornerTransition> carried);

// The samples that committing a transition adds: the part of its previous corner outside
// any overlapping transition, then its own. They stay in the corner's and the transition's
// own lists; releaseSamples empties both.
std::vector<MotionState> transitionSamples(MotionTransition *transition, int previousType);
void releaseSamples(MotionTransition *transition);

// The length of the path of an overlapping profile from the given start state, over seven
// samples; the three states are left holding the per-axis switch states.
double overlappingPathLength(OverlappingParams &params, Point2D &position, Point2D &velocity, Point2D &acceleration);

} // namespace trajectoryPlanner
