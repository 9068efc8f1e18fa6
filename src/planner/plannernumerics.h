#pragma once
// Numeric helpers of the motion planner, shared by its Qt and standalone editions: angle
// normalisation and conversion, closed-form polynomial roots (real arithmetic only, so a
// complex intermediate shows as NaN) and small value-list helpers.

#include "planner/tolerance.h"

#include <complex>
#include <vector>

constexpr double PlannerPi = 3.141592653589793;
constexpr double PlannerTwoPi = 6.283185307179586;

// Brings an angle (radians) into 0 .. 2*pi in place. A value within the tolerance below 0
// stays negative, a value within the tolerance of 2*pi stays, and 4*pi becomes 2*pi.
void normalizeAngle(double &angle, double tolerance);

double radToDeg(double x);
double degToRad(double x);

// Direction of the vector (dx, dy), normalised with tolerance 1e-8.
double directionAngle(double dx, double dy);

// Roots of a*x^2 + b*x + c: 1 two roots (roots[0] from +sqrt), 0 one double root, -1 none
// (both NaN; also when abs(a) < 1e-8).
int solveQuadratic(double roots[2], double a, double b, double c);
// One root of a*x^3 + b*x^2 + c*x + d by Cardano's formula; NaN when it would be complex.
void solveCubic(double *root, double a, double b, double c, double d);
// The four roots of a*x^4 + b*x^3 + c*x^2 + d*x + e by Ferrari's closed form.
double quarticRoot1(double a, double b, double c, double d, double e);
double quarticRoot2(double a, double b, double c, double d, double e);
double quarticRoot3(double a, double b, double c, double d, double e);
double quarticRoot4(double a, double b, double c, double d, double e);
void solveQuartic(double roots[4], double a, double b, double c, double d, double e);
// Copies the real parts of the first `count` values whose imaginary part is below 1e-8 in
// magnitude; returns how many were copied.
int realRoots(double *out, const std::complex<double> roots[], double count);
// Writes the element of values (count >= 1) closest to x; the first one on ties.
void nearestValue(double *out, double x, const double values[], int count);
// Prints the values to standard output, each followed by a blank, then a newline.
void printRange(const std::vector<double> &values);
