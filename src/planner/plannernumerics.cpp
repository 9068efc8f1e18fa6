/*
 * Computes angles and closed-form polynomial roots in double arithmetic, keeping no state between
 * calls. Directions pass from atan2 through normalizeAngle. The four quartic root functions each
 * run quarticTerms afresh and differ only in the signs they combine; solveQuartic calls them in
 * turn. A failed root travels as NaN, which a caller must detect with isnan because NaN never
 * equals itself.
 */
#include "planner/plannernumerics.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Ferrari's intermediate values; every fractional power is a real power, so a negative
// radicand turns the roots that depend on it into NaN.
struct QuarticTerms
{
    double shift; // -b / (4a)
    double S;
    double R1;
    double R2;
};

QuarticTerms quarticTerms(double a, double b, double c, double d, double e)
{
    // Q feeds S, and S feeds R1 and R2, so a NaN in Q spoils all four roots. A negative radicand
    // in R1 alone loses only roots 1 and 2, one in R2 only roots 3 and 4.
    const double D0 = c * c - 3 * b * d + 12 * a * e;
    const double D1 = 2 * c * c * c - 9 * b * c * d + 27 * b * b * e + 27 * a * d * d - 72 * a * c * e;
    const double Q = std::pow((D1 + std::pow(D1 * D1 - 4 * D0 * D0 * D0, 0.5)) / 2, 1.0 / 3.0);
    const double p = (8 * a * c - 3 * b * b) / (8 * a * a);
    const double q = (b * b * b - 4 * a * b * c + 8 * a * a * d) / (8 * a * a * a);
    const double S = 0.5 * std::pow(-2 * p / 3 + (Q + D0 / Q) / (3 * a), 0.5);
    QuarticTerms t;
    t.shift = -b / (4 * a);
    t.S = S;
    t.R1 = 0.5 * std::pow(-4 * S * S - 2 * p + q / S, 0.5);
    t.R2 = 0.5 * std::pow(-4 * S * S - 2 * p - q / S, 0.5);
    return t;
}

} // namespace

void normalizeAngle(double &angle, double tolerance)
{
    double x = angle;
    bool changed = false;
    // Whole turns are added until x is no longer below -tolerance: -7 becomes -0.717, then 5.566.
    // NaN fails the comparisons and passes through unchanged.
    while (std::abs(x) > tolerance && x < 0) {
        x += PlannerTwoPi;
        changed = true;
    }
    if (changed)
        angle = x;
    changed = false;
    while (std::abs(PlannerTwoPi - x) > tolerance && x - PlannerTwoPi > 0) {
        x -= PlannerTwoPi;
        changed = true;
    }
    if (changed)
        angle = x;
}

double radToDeg(double x)
{
    return x * 180 / PlannerPi;
}

double degToRad(double x)
{
    return x * PlannerPi / 180;
}

double directionAngle(double dx, double dy)
{
    // atan2 stays within -pi to pi, so at most one turn is added: (0, -1) gives -pi/2, then
    // 3*pi/2.
    double angle = std::atan2(dy, dx);
    normalizeAngle(angle, 1e-8);
    return angle;
}

int solveQuadratic(double roots[2], double a, double b, double c)
{
    if (std::abs(a) < 1e-8) {
        roots[0] = roots[1] = NaN;
        return -1;
    }
    const double disc = b * b - 4 * a * c;
    // The sign of a decides which root is larger: 1, -3, 2 gives 2 then 1, while -1, 3, -2 gives 1
    // then 2.
    if (disc > 0) {
        roots[0] = (std::sqrt(disc) - b) / (2 * a);
        roots[1] = (-b - std::sqrt(disc)) / (2 * a);
        return 1;
    }
    if (disc == 0) {
        roots[0] = roots[1] = -b / (2 * a);
        return 0;
    }
    roots[0] = roots[1] = NaN;
    return -1;
}

void solveCubic(double *root, double a, double b, double c, double d)
{
    const double D0 = b * b - 3 * a * c;
    const double D1 = 2 * b * b * b - 9 * a * b * c + 27 * a * a * d;
    // Three distinct real roots make the inner radicand negative, hence NaN. For x^3 + x - 2, D0
    // is -3, D1 is -54 and W about 4.777, giving root 1.
    const double W = std::pow(std::pow(D1 * D1 - 4 * D0 * D0 * D0, 0.5) - D1, 1.0 / 3.0);
    const double cubeRootOf2 = std::pow(2.0, 1.0 / 3.0);
    *root = -b / (3 * a) + cubeRootOf2 * D0 / (3 * a * W) + W * std::pow(2.0, -1.0 / 3.0) / (3 * a);
}

double quarticRoot1(double a, double b, double c, double d, double e)
{
    const QuarticTerms t = quarticTerms(a, b, c, d, e);
    return t.shift - t.S - t.R1;
}

double quarticRoot2(double a, double b, double c, double d, double e)
{
    const QuarticTerms t = quarticTerms(a, b, c, d, e);
    return t.shift - t.S + t.R1;
}

double quarticRoot3(double a, double b, double c, double d, double e)
{
    const QuarticTerms t = quarticTerms(a, b, c, d, e);
    return t.shift + t.S - t.R2;
}

double quarticRoot4(double a, double b, double c, double d, double e)
{
    const QuarticTerms t = quarticTerms(a, b, c, d, e);
    return t.shift + t.S + t.R2;
}

void solveQuartic(double roots[4], double a, double b, double c, double d, double e)
{
    // The order is by formula, not by size; only within each pair is the first root never above
    // the second.
    roots[0] = quarticRoot1(a, b, c, d, e);
    roots[1] = quarticRoot2(a, b, c, d, e);
    roots[2] = quarticRoot3(a, b, c, d, e);
    roots[3] = quarticRoot4(a, b, c, d, e);
}

int realRoots(double *out, const std::complex<double> roots[], double count)
{
    int copied = 0;
    for (int i = 0; i < count; ++i) {
        // A NaN imaginary part fails this test, so that entry is skipped. Kept values stay in
        // input order.
        if (std::abs(roots[i].imag()) < 1e-8)
            out[copied++] = roots[i].real();
    }
    return copied;
}

void nearestValue(double *out, double x, const double values[], int count)
{
    int best = 0;
    // Read before the loop, so the list must not be empty.
    double bestDistance = std::abs(x - values[0]);
    for (int i = 1; i < count; ++i) {
        const double distance = std::abs(x - values[i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    *out = values[best];
}

void printRange(const std::vector<double> &values)
{
    for (double v : values)
        std::cout << v << " ";
    std::cout << "\n";
}
