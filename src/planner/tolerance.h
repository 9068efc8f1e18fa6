#pragma once
// Comparisons with an explicit tolerance, shared by the motion planner, the canvas and the
// job generator. Every test is strict: a difference of exactly the tolerance is neither
// "almost equal" nor "beyond the tolerance", and any comparison with NaN is false.

#include <cmath>

inline bool isAlmostEqual(double a, double b, double tolerance)
{
    return tolerance > std::abs(b - a);
}

inline bool isAlmostZero(double a, double tolerance)
{
    return tolerance > std::abs(a);
}

inline bool isLessBeyondTolerance(double a, double b, double tolerance)
{
    return std::abs(b - a) > tolerance && a - b < 0;
}

inline bool isGreaterBeyondTolerance(double a, double b, double tolerance)
{
    return std::abs(b - a) > tolerance && a - b > 0;
}

inline bool isLessOrAlmostEqual(double a, double b, double tolerance)
{
    return isLessBeyondTolerance(a, b, tolerance) || isAlmostEqual(a, b, tolerance);
}

inline bool isGreaterOrAlmostEqual(double a, double b, double tolerance)
{
    return isGreaterBeyondTolerance(a, b, tolerance) || isAlmostEqual(a, b, tolerance);
}

// a when it lies below b by more than the tolerance, else b.
inline double minBeyondTolerance(double a, double b, double tolerance)
{
    return isLessBeyondTolerance(a, b, tolerance) ? a : b;
}

// a when it lies above b by more than the tolerance, else b.
inline double maxBeyondTolerance(double a, double b, double tolerance)
{
    return isGreaterBeyondTolerance(a, b, tolerance) ? a : b;
}
