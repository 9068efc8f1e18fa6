// Corner adjustment of the Qt edition's line transition: when the stretch between the two
// blends is too short for the speed change between them, one or both corners are scaled
// down until the stretch is exactly as long as one three-segment speed change needs.

#include "planner/linetransition.h"

#include "planner/factorsearch.h"
#include "planner/plannerlog.h"
#include "planner/tolerance.h"

#include <QDebug>

#include <cmath>

using namespace factorSearch;

namespace {

double distanceBetween(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

} // namespace

// Plans the stretch as one speed change from (V0, a0) to (Vck1, Ack1), held in phases 1 to 3. The
// end values come from the line's own fields, so updateBoundaryConditions must run after the
// corners are scaled; it also clears the plan, which this method does not do before a success. An
// infeasible change leaves the line without durations and not valid.
void LineTransition::finalSolve(double V0, double a0, const char *errorLabel)
{
    const ThreeSegmentParams r = solve(V0, a0, Vck1, Ack1);
    if (!isFeasible(r)) {
        clearDurations();
        valid = false;
        qCDebug(plannerLog) << errorLabel << "final speed change not feasible";
        return;
    }
    valid = true;
    takeSpeedUp(r);
    qCDebug(plannerLog) << errorLabel << Llk - r.distance << Llk << r.distance;
}

void LineTransition::updateAdjacentCorners()
{
    // An end at rest has no speed to give up, so only the opposite corner can yield. With both
    // ends at rest this first test wins and the next corner is adjusted.
    if (isAlmostZero(Vck, 1e-8)) {
        adjustOneCorner(Side::Next);
        return;
    }
    if (isAlmostZero(Vck1, 1e-8)) {
        adjustOneCorner(Side::Previous);
        return;
    }
    adjustBothCorners({"initial: Llk-diff deltaS Llk: ",
                       "LineTransition::updateAdjacentCorners: OOO---XXX---OOO Adjust both corners:: finalAlpha12:  ",
                       "LineTransition::updateAdjacentCorners: Error in Llk "},
                      false);
}

// One end of the line is at rest: only the corner at the other end is scaled.
void LineTransition::adjustOneCorner(Side side)
{
    clearDurations();
    CornerTransition *corner = side == Side::Next ? nextCorner : previousCorner;
    // The probes scale this copy, so the corner itself stays unchanged until a factor has been
    // chosen.
    const CornerParams base = corner->currentParams();
    auto needed = [&](const CornerParams &c) {
        const ThreeSegmentParams r = side == Side::Next ? solve(0, 0, c.Vc, -c.Ac) : solve(c.Vc, c.Ac, 0, 0);
        return r.distance;
    };
    // Scaling moves the point where the blend meets the line as well as the corner's speed, so
    // both terms depend on u. With 12 available and 15 needed the result is -3: too short by 3.
    auto difference = [&](double u) {
        const CornerParams c = CornerTransition::scaledCornerParams(u, base);
        const double available = side == Side::Next ? distanceBetween(cornerlessLine->p1(), c.psc)
                                                    : distanceBetween(c.pec, cornerlessLine->p2());
        return available - needed(c);
    };
    const double referenceDifference = Llk - needed(base);
    const int referenceSign = signOfDifference(referenceDifference);

    std::optional<FactorSample> lastReference = FactorSample{1.0, referenceDifference};
    std::optional<FactorSample> coarseOther;
    double w = 0.95;
    // Coarse pass over 0.95, 0.90 and so on to 0.05, up to the first factor whose difference has
    // another sign than at 1.0. A change at 0.80 leaves lastReference at 0.85 and coarseOther at
    // 0.80, with the zero between them. Without a change w ends near 0, and the fine scan covers
    // 0.05 down to 0.
    for (int k = 0; k < 19; ++k, w -= 0.05) {
        const double d = difference(w);
        if (signOfDifference(d) != referenceSign) {
            coarseOther = FactorSample{w, d};
            break;
        }
        lastReference = FactorSample{w, d};
    }
    Bracket b = fineScan(w + 0.05, w, 0.005, referenceSign, lastReference, [&](double u) {
        const double d = difference(u);
        qCDebug(plannerLog) << u << d;
        return d;
    });
    // When the fine scan gives no sample of the other sign, the coarse one closes the bracket;
    // that is empty too if the coarse pass met no change.
    if (!b.other)
        b.other = coarseOther;
    const std::optional<double> alpha = bracketedFactor(b.reference, b.other);
    qCDebug(plannerLog) << "LineTransition::updateAdjacentCorners: beta = " << w << w + 0.05 << b.lastU
                        << b.lastU + 0.005 << (alpha ? *alpha : std::nan(""));
    if (!alpha) {
        // No factor brings the difference to 0: the corner stays as it is.
        valid = false;
        qCDebug(plannerLog) << "LineTransition::updateAdjacentCorners: no corner factor fits the stretch";
        return;
    }
    // The order matters: the corner takes the factor, the line reloads its boundary values from
    // it, and only then can finalSolve plan between the new speeds.
    corner->updateCornerParamsFromAlpha(*alpha);
    updateBoundaryConditions();
    if (side == Side::Next)
        finalSolve(0, 0, "LineTransition::updateAdjacentCorners: Error in Llk ");
    else
        finalSolve(Vck, Ack, "LineTransition::updateAdjacentCorners: Error in Llk ");
}

// Both corners move: alpha1 scales the previous corner, alpha2 the next one. The inner
// factor belongs to the faster corner and alone gets a fine search.
void LineTransition::adjustBothCorners(const Labels &labels, bool fromOverlapping)
{
    clearDurations();
    const CornerParams c0 = previousCorner->currentParams();
    const CornerParams c1 = nextCorner->currentParams();
    const double s = solve(c0.Vc, c0.Ac, c1.Vc, -c1.Ac).distance;
    qCDebug(plannerLog) << labels.initial << Llk - s << s << Llk;
    const int referenceSign = signOfDifference(Llk - s);
    // Equal speeds count as not accelerating, so the previous corner then gets the inner factor.
    const bool accelerating = fromOverlapping ? nextCorner->Vc > previousCorner->Vc : Vck1 > Vck;
    if (fromOverlapping && accelerating && s == 0)
        updateTimeIntervals();

    struct Evaluation
    {
        double d, needed, available;
        CornerParams p, n;
    };
    auto evaluate = [&](double alpha1, double alpha2) {
        Evaluation e;
        e.p = CornerTransition::scaledCornerParams(alpha1, c0);
        e.n = CornerTransition::scaledCornerParams(alpha2, c1);
        e.needed = solve(e.p.Vc, e.p.Ac, e.n.Vc, -e.n.Ac).distance;
        e.available = distanceBetween(e.p.pec, e.n.psc);
        e.d = e.available - e.needed;
        return e;
    };
    // alpha1, alpha2 for an outer and an inner factor.
    auto pair = [&](double outer, double inner) {
        return accelerating ? std::make_pair(outer, inner) : std::make_pair(inner, outer);
    };

    bool found = false;
    double bestAlpha1 = 1, bestAlpha2 = 1, bestVp = 0, bestVn = 0;
    double outer = 1.0;
    // For each outer factor from 1.0 to 0.05 the inner one falls from 1.0 until the sign changes,
    // and only that first change is refined. The search goes on after a hit, since a smaller outer
    // factor may still give a better pair.
    for (int i = 0; i < 20; ++i, outer -= 0.05) {
        std::optional<FactorSample> lastReference;
        double inner = 1.0;
        for (int j = 0; j < 20; ++j, inner -= 0.05) {
            const auto [a1, a2] = pair(outer, inner);
            const Evaluation e = evaluate(a1, a2);
            qCDebug(plannerLog) << "Alpha12;" << a1 << a2 << e.d << e.needed << e.available;
            if (signOfDifference(e.d) == referenceSign) {
                lastReference = FactorSample{inner, e.d};
                continue;
            }
            // If the outer factor alone has already changed the sign, this is reached at inner 1.0
            // with lastReference empty, and the scan starts at 1.05.
            Bracket b = fineScan(inner + 0.05, inner, 0.005, referenceSign, lastReference, [&](double u) {
                const auto [b1, b2] = pair(outer, u);
                const Evaluation f = evaluate(b1, b2);
                qCDebug(plannerLog) << "Beta: " << u << f.d << f.needed << f.available;
                return f.d;
            });
            if (!b.other)
                b.other = FactorSample{inner, e.d};
            const std::optional<double> bStar = bracketedFactor(b.reference, b.other);
            if (bStar) {
                const auto [s1, s2] = pair(outer, *bStar);
                const Evaluation f = evaluate(s1, s2);
                const double minScaled = std::min(f.p.Vc, f.n.Vc);
                const double minBest = std::min(bestVp, bestVn);
                qCDebug(plannerLog) << s1 << s2 << f.d << f.needed << f.available << "\t" << f.p.Vc << f.n.Vc
                                    << bestVp << bestVn << minScaled << minBest;
                // Among pairs that miss by less than 0.01, the one whose slower corner is fastest
                // wins: speeds 10 and 30 beat 8 and 50. As the best speeds start at 0, a pair that
                // stops a corner is not taken, and a tie keeps the earlier pair with the larger
                // outer factor.
                if (std::abs(f.d) < 0.01 && minScaled > minBest) {
                    found = true;
                    bestAlpha1 = s1;
                    bestAlpha2 = s2;
                    bestVp = f.p.Vc;
                    bestVn = f.n.Vc;
                }
            }
            break;
        }
    }
    qCDebug(plannerLog) << labels.finalAlphas << bestAlpha1 << bestAlpha2;
    if (!found) {
        // No pair of factors fills the stretch: both corners stay as they are.
        clearDurations();
        valid = false;
        qCDebug(plannerLog) << labels.error << "no pair of corner factors fits the stretch";
        return;
    }
    previousCorner->updateCornerParamsFromAlpha(bestAlpha1);
    nextCorner->updateCornerParamsFromAlpha(bestAlpha2);
    updateBoundaryConditions();
    finalSolve(Vck, Ack, labels.error);
    if (fromOverlapping)
        logPlan();
}

void LineTransition::updateFromOverlapping()
{
    qCDebug(plannerLog) << "LineTransition::updateFromOverlapping: " << previousCorner->Vc << nextCorner->Vc;
    previousCorner->cornerParams();
    nextCorner->cornerParams();
    updateBoundaryConditions();
    // A corner next to a standstill first gets a blend as long as the whole edge.
    if (isAlmostZero(previousCorner->Vc, 1e-8) || isAlmostZero(nextCorner->Vc, 1e-8)) {
        CornerTransition *corner = isAlmostZero(previousCorner->Vc, 1e-8) ? nextCorner : previousCorner;
        // The blend length goes with the cube of the factor, hence the cube root: an edge of 8 and
        // a blend of 1 give the factor 2. The corner may thus grow here, before
        // updateAdjacentCorners searches downwards from that size.
        rescaleCorner(corner, std::cbrt(fullLine->length() / corner->Lc));
        updateBoundaryConditions();
        corner->cornerParams();
        updateAdjacentCorners();
        return;
    }
    adjustBothCorners({"updateFromOverlapping:: initial: Llk-diff deltaS Llk: ",
                       "LineTransition::updateFromOverlapping: OOO---XXX---OOO Adjust both corners:: finalAlpha12:  ",
                       "LineTransition::updateFromOverlapping: Error in Llk "},
                      true);
}

void LineTransition::updateFromCorners()
{
    qCDebug(plannerLog) << "Line:: " << Vck << previousCorner->Vc << Vck1 << nextCorner->Vc;
    // Vck and Vck1 hold the speeds the line last loaded, while a neighbour may since have slowed a
    // shared corner. An unchanged line keeps its plan and its valid flag.
    if (Vck == previousCorner->Vc && Vck1 == nextCorner->Vc)
        return;
    updateBoundaryConditions();
    // Slowing a corner is the last resort, because it also changes the boundary of the transition
    // on the corner's other side, which then has to be updated in turn.
    if (!updateTimeIntervals())
        updateAdjacentCorners();
    logPlan();
}
