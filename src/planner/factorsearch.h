#pragma once
// Searches for the scale factor of a corner at which a stretch is exactly as long as the
// speed change across it needs: the difference (available length - needed distance)
// changes sign between two sampled factors, and a secant step between them finds 0.

#include <functional>
#include <optional>

namespace factorSearch {

// A scale factor and the difference it gives.
struct FactorSample
{
    double u;
    double d;
};

// -1 for a negative difference, else +1 (0 included).
inline int signOfDifference(double d)
{
    return d < 0 ? -1 : 1;
}

// The stretch is long enough at this factor.
inline bool fits(const FactorSample &s)
{
    return s.d >= 0;
}

// The secant step between the last sample with the reference sign and the first sample
// with the other sign. When the step cannot be taken (equal differences, or a result that
// is not finite) the end of the pair that fits; without a pair, the sample of the other
// sign when it fits; otherwise none.
std::optional<double> bracketedFactor(const std::optional<FactorSample> &reference,
                                      const std::optional<FactorSample> &other);

struct Bracket
{
    std::optional<FactorSample> reference; // last sample with the reference sign
    std::optional<FactorSample> other;     // first sample with the other sign
    double lastU;                          // last factor evaluated
};

// Scans from `from` down by `step` while the factor is not below `lowest`, stopping at the first sample whose sign
// differs from referenceSign. `reference` is the sample known before the scan.
Bracket fineScan(double from, double lowest, double step, int referenceSign, std::optional<FactorSample> reference,
                 const std::function<double(double)> &difference);

} // namespace factorSearch
