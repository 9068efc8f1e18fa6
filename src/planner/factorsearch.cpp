/*
 * Narrows down the factor at which a length difference crosses 0: fineScan lowers it until the
 * sign flips, and bracketedFactor turns the two samples around the flip into one factor.
 */
#include "planner/factorsearch.h"

#include <cmath>

namespace factorSearch {

std::optional<double> bracketedFactor(const std::optional<FactorSample> &reference,
                                      const std::optional<FactorSample> &other)
{
    if (reference && other) {
        // For samples (0.8, -2) and (0.6, 2) this gives 0.8 - 0.1 = 0.7. Equal differences divide
        // by 0, so the result counts only after the test below.
        const double alpha = reference->u - reference->d * (reference->u - other->u) / (reference->d - other->d);
        if (reference->d != other->d && std::isfinite(alpha))
            return alpha;
        if (fits(*other))
            return other->u;
        if (fits(*reference))
            return reference->u;
        return std::nullopt;
    }
    if (other && fits(*other))
        return other->u;
    return std::nullopt;
}

Bracket fineScan(double from, double lowest, double step, int referenceSign, std::optional<FactorSample> reference,
                 const std::function<double(double)> &difference)
{
    // When `from` is already below `lowest`, nothing is evaluated and the bracket returns with the
    // known reference alone.
    Bracket b{reference, std::nullopt, from};
    for (double u = from; u >= lowest; u -= step) {
        b.lastU = u;
        const double d = difference(u);
        if (signOfDifference(d) != referenceSign) {
            b.other = FactorSample{u, d};
            break;
        }
        b.reference = FactorSample{u, d};
    }
    return b;
}

} // namespace factorSearch
