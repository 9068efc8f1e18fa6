#pragma once
// The velocity point smoother: neighbouring points are joined by cubic Bezier segments whose
// end tangents follow the neighbours, the speed at every place is limited by the curvature
// there, and the curve is walked in small steps. Plain functions on their own data.

#include "planner/trajectorytypes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace trajectoryPlanner {

struct MotionSplinePath
{
    std::vector<Point2D> points;
    std::vector<MotionState> samples; // neither filled nor read by the smoother
    double vMax = 0;
    double aMax = 0;
    double jMax = 0;
    double cornerTolerance = 0;  // lateral tolerance of a segment's handles
    double contourTolerance = 0; // deviation of the smoothed motion from the curve
};

struct VelocityPoint
{
    Point2D position;
    Point2D velocity;
};

struct SplineLimits
{
    double vMax;
    double aMax;
    double jMax;
    double cornerTolerance;
    double contourTolerance;
};

// The cubic Bezier from one point of a path to the next.
struct SplineSegment
{
    Point2D p0;
    Point2D c0;
    Point2D c1;
    Point2D p1;
    // (curve parameter, chord length from the start), filled by velocityPoints.
    std::vector<std::pair<double, double>> chordLengths;

    Point2D position(double u) const;
    Point2D firstDerivative(double u) const;
    Point2D secondDerivative(double u) const;
    // The speed limit at u from the curvature there.
    double speedLimit(double u, const SplineLimits &limits) const;
};

using FirTable = std::array<double, 101>;
// The two low-pass tables (41 Hamming-windowed taps, then zeros) at 1000 Hz: cut-off 12/pi Hz
// and 40/pi Hz.
const FirTable &firstFirTable();
const FirTable &secondFirTable();

class FirFilter
{
public:
    void reset();
    // Takes the next input and returns the new output: sum of table[k] * input(n - k).
    double push(double x, const FirTable &table);

private:
    std::array<double, 101> history{};
    std::uint8_t writeIndex = 0;
    double output = 0;
};

// The unnormalised tangent at point i: the central difference, one-sided at the ends.
Point2D tangentAt(const MotionSplinePath &path, int i);
SplineSegment buildSegment(const MotionSplinePath &path, int i, const SplineLimits &limits);

// One point per millisecond of motion along the curve, velocity through two cascaded FIR
// filters per axis. Ends with the first point again, at rest.
std::vector<VelocityPoint> filteredVelocityPoints(const MotionSplinePath &path);
// One point per 0.01 mm of curve, velocity by a moving average, redundant points dropped.
std::vector<VelocityPoint> velocityPoints(const MotionSplinePath &path);

// A value rising from a to b over T with rounded ends of length tau.
double rampValue(double a, double b, double t, double T, double tau);

} // namespace trajectoryPlanner
