/*
 * Closed forms for the blend at a corner. The usual path picks the limiting axis, arranges the
 * directions' sines and cosines for it with axisTerms(), works out an acceleration-limited and a
 * jerk-limited candidate from a corner error or an end speed, and chooses between them; the
 * header's apply functions then write the choice into the corner. Straight and reversed corners
 * have to be diverted through degenerateBlendSpeed() before an error is used, since the divisors
 * vanish there.
 */
#include "planner/cornerblend.h"

namespace cornerBlend {

namespace {
constexpr double CubeRootOf48 = 3.6342411856642793;
constexpr double CubeRootOf288 = 6.603854497789253;
constexpr double TwelveRootTwo = 16.970562748477143;
} // namespace

double epsilonAngle(double startAngle, double endAngle)
{
    const double m = (startAngle + endAngle) * 0.5;
    // The difference of two unit vectors is perpendicular to their mean direction, and the order
    // of the angles picks the side. From 0 to pi/2 the mean is pi/4 and eps is 3pi/4, the
    // direction of (0,1) - (1,0).
    double eps = startAngle <= endAngle ? m + PlannerPi / 2 : m - PlannerPi / 2;
    normalizeAngle(eps, 1e-8);
    return eps;
}

int limitingAxis(double startAngle, double endAngle)
{
    const double xSum = std::cos(startAngle) + std::cos(endAngle);
    const double ySum = std::sin(startAngle) + std::sin(endAngle);
    return std::abs(xSum) <= std::abs(ySum) ? 1 : 0;
}

bool isStraight(double startAngle, double endAngle)
{
    // Cosines and sines are compared, not the angles, so directions a full turn apart count as
    // equal.
    return std::abs(std::cos(endAngle) - std::cos(startAngle)) < 1e-8
           && std::abs(std::sin(endAngle) - std::sin(startAngle)) < 1e-8;
}

bool isReversal(double startAngle, double endAngle)
{
    return std::abs(std::cos(endAngle) + std::cos(startAngle)) < 1e-8
           && std::abs(std::sin(endAngle) + std::sin(startAngle)) < 1e-8;
}

double degenerateBlendSpeed(double startAngle, double endAngle, double Ec, double vMax, double aMax)
{
    if (isStraight(startAngle, endAngle))
        return 2 * vMax;
    // With |ue - us| = 2 the corner error is Vc^2/(6*Ac), solved here for Vc at Ac = aMax.
    if (isReversal(startAngle, endAngle))
        return std::sqrt(6 * aMax * Ec);
    return std::nan("");
}

AxisTerms axisTerms(int yLimiting, double s, double e, double eps)
{
    AxisTerms t;
    if (yLimiting) {
        t = {std::sin(s), std::sin(e), std::sin(eps), std::cos(s), std::cos(e), std::cos(eps)};
    } else {
        t = {std::cos(s), std::cos(e), std::cos(eps), std::sin(s), std::sin(e), std::sin(eps)};
    }
    return t;
}

double lengthFromError(double Ec, double s, double e, double eps)
{
    const double dx = std::cos(e) - std::cos(s);
    // Both x terms vanish when the directions mirror across the x axis, so the y terms give the
    // same ratio, 8/|ue - us|.
    if (std::abs(dx) < 1e-8)
        return std::abs(8 * Ec * std::sin(eps) / (std::sin(e) - std::sin(s)));
    return std::abs(8 * Ec * std::cos(eps) / dx);
}

double errorFromLength(double Lc, double s, double e, double eps, ErrorSwitch sw)
{
    return errorFromLength(Lc, blendTrig(s, e, eps), sw);
}

double errorFromLength(double Lc, const BlendTrig &t, ErrorSwitch sw)
{
    const double dx = t.ce - t.cs;
    const double test = sw == ErrorSwitch::OnEpsilon ? t.ceps : dx;
    if (std::abs(test) < 1e-8)
        return std::abs((t.se - t.ss) * Lc / (8 * t.seps));
    return std::abs(dx * Lc / (8 * t.ceps));
}

// Overwrites whatever corner held this entry; the returned reference is good only until the entry
// is reused.
const BlendTrig &keepBlendTrig(BlendTrigEntry &entry, double s, double e, double eps)
{
    entry.used = true;
    entry.startAngle = s;
    entry.endAngle = e;
    entry.epsilon = eps;
    entry.trig = {std::cos(s), std::sin(s), std::cos(e), std::sin(e), std::cos(eps), std::sin(eps),
                  std::cos(s + PlannerPi), std::sin(s + PlannerPi)};
    return entry.trig;
}

ErrorCandidates candidatesFromError(double Ec, double Lc, const AxisTerms &t, double aMax, double jMax)
{
    ErrorCandidates c;
    const double S = t.S(), D = t.D();
    // Ec*ceps/D would be 0/0 here, so the blend comes from Lc, with S = 2*cs.
    if (std::abs(D) < 1e-8) {
        // The directions mirror each other across the limiting axis.
        c.Jacc = signOf(S) * std::sqrt(std::abs(2.0 / 3.0 * aMax * aMax * aMax * t.cs * t.cs / Lc));
        // Jacc carries the sign of cs, which keeps the time positive.
        c.Tacc = 2 * aMax * t.cs / c.Jacc;
        c.Vacc = aMax * c.Tacc * 0.5;
        c.Ajerk = std::abs(std::cbrt(std::abs(1.5 * jMax * jMax * Lc * t.cs)) / t.cs);
        c.Tjerk = 2 * c.Ajerk * t.cs / (signOf(S) * jMax);
        c.Vjerk = 0.5 * c.Tjerk * c.Ajerk;
        return c;
    }
    // Follows from Ec = Vc^2*|D/ceps|/(12*Ac). K = 1 with aMax = 2 gives Tacc = 4 and Vacc = 4,
    // and 2*Vacc/aMax is 4 again.
    const double K = std::abs(3 * Ec * t.ceps / (D * aMax));
    c.Tacc = 4 * std::sqrt(K);
    c.Vacc = 2 * aMax * std::sqrt(K);
    c.Jacc = aMax * S / c.Tacc;
    const double N = std::cbrt(std::abs(Ec * t.ceps / (D * jMax)));
    c.Tjerk = 2 * std::cbrt(std::abs(6 * S)) * N;
    c.Ajerk = CubeRootOf48 * jMax * N / std::pow(std::abs(S), 2.0 / 3.0);
    c.Vjerk = CubeRootOf288 * jMax * N * N / std::pow(std::abs(S), 1.0 / 3.0);
    return c;
}

SpeedCandidates candidatesFromSpeed(double v, const AxisTerms &t, double aMax, double jMax)
{
    SpeedCandidates c;
    const double S = t.S(), D = t.D();
    c.Tacc = 2 * v / aMax;
    c.Jacc = aMax * aMax * S / (2 * v);
    c.Eacc = v * v * D / (t.ceps * 12 * aMax);
    // Solves jMax = A^2*|S|/(2*v) for A. With S = 1, v = 2 and jMax = 4, Ajerk is 4 and Tjerk is
    // 1. Both v and S must be nonzero.
    const double R = std::sqrt(std::abs(S * v));
    c.Ajerk = std::sqrt(2.0) * std::sqrt(jMax) * v / R;
    c.Tjerk = std::sqrt(2.0) * R / std::sqrt(jMax);
    c.Ejerk = R * v * D / (t.ceps * std::sqrt(jMax) * TwelveRootTwo);
    return c;
}

Choice chooseFromError(const ErrorCandidates &c, double aMax, double jMax)
{
    // Equal times go to the acceleration-limited blend.
    if (std::abs(c.Jacc) <= jMax)
        return std::abs(c.Ajerk) <= aMax && c.Tjerk < c.Tacc ? Choice::Jerk : Choice::Acceleration;
    return std::abs(c.Ajerk) <= aMax ? Choice::Jerk : Choice::Keep;
}

Choice chooseFromErrorTolerant(const ErrorCandidates &c, double aMax, double jMax)
{
    // A Jacc just above jMax can still win here by being quicker, where the strict rule would take
    // the jerk-limited blend.
    if (isLessOrAlmostEqual(std::abs(c.Jacc), jMax, 1e-4) && isLessOrAlmostEqual(std::abs(c.Ajerk), aMax, 1e-4))
        return c.Tjerk < c.Tacc ? Choice::Jerk : Choice::Acceleration;
    if (std::abs(c.Jacc) <= jMax)
        return Choice::Acceleration;
    return std::abs(c.Ajerk) <= aMax ? Choice::Jerk : Choice::Keep;
}

Choice chooseFromSpeed(int yLimiting, const SpeedCandidates &c, double aMax, double jMax)
{
    const double J = std::abs(c.Jacc), A = std::abs(c.Ajerk);
    if (!yLimiting) {
        if ((J <= jMax && A <= aMax && c.Tjerk < c.Tacc) || (J > jMax && A <= aMax))
            return Choice::Jerk;
        if (J > jMax && A > aMax)
            return Choice::Keep;
        return Choice::Acceleration;
    }
    // Unlike on the x axis, equal times choose Jerk here, and Ajerk exactly at aMax does not
    // qualify: with J above jMax that yields Keep.
    if ((J < jMax && A < aMax && c.Tjerk <= c.Tacc) || (J > jMax && A < aMax))
        return Choice::Jerk;
    if (J > jMax && A >= aMax)
        return Choice::Keep;
    return Choice::Acceleration;
}

} // namespace cornerBlend
