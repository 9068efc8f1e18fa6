/*
 * Defines the planner's limits with their starting values, and the arithmetic, geometry and
 * printing helpers for points and lines, where results are built through the constructor so that
 * the norm fits the coordinates.
 */
#include "planner/trajectorytypes.h"

#include "planner/plannernumerics.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace trajectoryPlanner {

double vMax = 100;
double aMax = 2000;
double jMax = 50000;
double cornerTolerance = 0.08;

Point2D operator*(const Point2D &p, double s)
{
    return Point2D(p.x * s, p.y * s);
}

Point2D operator*(double s, const Point2D &p)
{
    return p * s;
}

Point2D operator/(const Point2D &p, double s)
{
    return Point2D(p.x / s, p.y / s);
}

Point2D operator/(double s, const Point2D &p)
{
    return p / s;
}

// The norm comes from the new coordinates and not from the two norms: (3, 0) + (0, 4) has norm 5,
// not 7.
Point2D operator+(const Point2D &a, const Point2D &b)
{
    return Point2D(a.x + b.x, a.y + b.y);
}

std::ostream &operator<<(std::ostream &out, const Point2D &p)
{
    return out << "x: " << p.x << "\ty: " << p.y << "\t";
}

double lineAngle(const Point2D &p1, const Point2D &p2)
{
    return directionAngle(p2.x - p1.x, p2.y - p1.y);
}

Line2D::Line2D(const Point2D &p1, const Point2D &p2)
    : p1(p1.x, p1.y),
      p2(p2.x, p2.y),
      length(Point2D(p2.x - p1.x, p2.y - p1.y).norm),
      angle(lineAngle(p1, p2))
{
    // Set in the body because direction is declared before angle: in the initialiser list it would
    // be computed from an angle that has no value yet.
    direction = Point2D(std::cos(angle), std::sin(angle));
}

std::ostream &operator<<(std::ostream &out, const Line2D &line)
{
    return out << "p1:" << line.p1 << "\tp2: " << line.p2 << "\t";
}

void printPoints(const std::vector<Point2D> &points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        // The conversion is needed because %4d reads an int, not a size_t.
        std::printf("Point%4d:\t", int(i));
        std::printf("Point2D:: %10.4f %10.4f\n", points[i].x, points[i].y);
    }
}

void printLines(const std::vector<Line2D> &lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line2D &l = lines[i];
        std::printf("Line%4d:\t", int(i));
        std::printf("Line2D:\tp1:%10.4f %10.4f\tp2:%10.4f %10.4f\t", l.p1.x, l.p1.y, l.p2.x, l.p2.y);
        std::printf("L: %10.4f\t", l.length);
        std::printf("A: %10.4f\n", l.angle);
    }
}

} // namespace trajectoryPlanner
