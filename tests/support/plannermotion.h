#pragma once
// The planned motion of both planner editions as one list of samples, polylines to plan
// (the shared fixtures and generated families), and a check of the sampled motion against
// the limits it was planned with.

#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <vector>

class MotionPolygon;
namespace trajectoryPlanner {
class TrajectoryPlan;
}

namespace plannermotion {

// vMax, aMax, jMax and the corner tolerance of one plan.
struct Limits
{
    double vMax;
    double aMax;
    double jMax;
    double tolerance;
    const char *name;
};

// The sets every polyline is planned with: the three sets S, Q and F, and the sets of the
// corner (C) and smoother (M) check values.
const std::vector<Limits> &limitSets();

// One sample with its time since the start of the plan.
struct Sample
{
    double t, px, py, vx, vy, ax, ay, jx, jy;
};

enum class Edition { Qt, Standalone };
const char *editionName(Edition e);

// Plans the polyline and returns its samples in path order; without the final check when
// asked (the windows' plan).
std::vector<Sample> plan(Edition edition, const QPolygonF &points, const Limits &limits, bool finalCheck = true);
// The samples of a plan made.
std::vector<Sample> samplesOf(const MotionPolygon &plan);
std::vector<Sample> samplesOf(const trajectoryPlanner::TrajectoryPlan &plan);

// The polyline of a fixture file: one "x y" per line, lines beginning with '#' skipped.
QPolygonF loadPolyline(const QString &path);

// Generated polylines; the same seed gives the same points.
QPolygonF nearCollinear(int n, quint32 seed);
QPolygonF tinySegments(int n, quint32 seed);
QPolygonF reversals(int n, quint32 seed);
QPolygonF randomWalk(int n, quint32 seed);
QPolygonF spiral(int n);
QPolygonF wavy(int n);
// Arcs of 0.3 to 30 mm radius drawn with chords of 0.01 to 0.5 mm, turning either way.
QPolygonF denseArcs(int n, quint32 seed);
// Zig-zag hatch rows 0.05 mm apart, 0.5 to 20 mm long.
QPolygonF hatchRows(int n, quint32 seed);
// A random walk in which about one point in three is repeated.
QPolygonF repeatedPoints(int n, quint32 seed);

// Every way in which the sampled motion leaves its limits, one line per kind with the
// worst case; empty when the motion is physical.
QStringList motionFailures(const std::vector<Sample> &samples, const QPolygonF &points, const Limits &limits);

// Total time of the sampled motion.
inline double motionTime(const std::vector<Sample> &samples)
{
    return samples.empty() ? 0.0 : samples.back().t - samples.front().t;
}

} // namespace plannermotion
