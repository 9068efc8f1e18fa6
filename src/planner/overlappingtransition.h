#pragma once
// Qt edition: where two corner blends overlap on the edge between them, one two-phase
// constant-jerk profile per axis leads from the previous corner's middle state to the next
// corner's (overlappingprofile.h). When no profile keeps the limits, the corners are slowed
// until one does.

#include "planner/cornertransition.h"
#include "planner/motiontransition.h"
#include "planner/overlappingprofile.h"
#include "planner/pairsearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

class OverlappingTransition : public MotionTransition
{
public:
    // Plans at once; both corners must be given. The transition owns neither.
    OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner);
    // The same transition without a plan (not valid).
    OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner, TransitionBase::Unplanned);

    void sampleMotionStates() override;
    double totalTime() override;

    // T >= 0, both fractions in (0, 1] and every jerk within jMax.
    static bool checkCurrentParams(const OverlappingParams &p);
    // The profile whose duration comes from the average of the two speeds.
    static OverlappingParams getAverageSpeedParams(const MotionState &s0, const MotionState &s1);
    // The profile in which the x axis switches its jerk at alphaX.
    static OverlappingParams getSwitchFractionParams(double alphaX, const MotionState &s0, const MotionState &s1);
    // Plans from the corners' current middle states; stores the result in params.
    bool MidStates(double alphaX);
    // Searches switch fractions and corner speed factors; sets alphaK, alphaK1 and valid.
    OverlappingParams getAdjustedOverlappingParams();
    void adjustOverlappingParams();
    // Re-plans after the corners changed.
    void updateOverlappingParams();
    // The two corners' blends still overlap on the edge between them.
    bool cornersOverlap() const;

    CornerTransition *previousCorner = nullptr;
    CornerTransition *nextCorner = nullptr;
    OverlappingParams params;
    double vck = 0;
    double vck1 = 0;
    double alphaK = 1;
    double alphaK1 = 1;
    // Sample the profile's end state even where the added-up steps miss it by rounding (the
    // last transition of a plan, which must end at rest in its last point).
    bool sampleEnd = false;

private:
    void logParams() const;
};

// The factors of a corner search: from max(bound, 1) down by step, ending at the bound or
// before a factor below 0.1 (a bound that is not a number counts as no bound).
std::vector<double> descendingFactors(double bound, double step);

// Calls visit(factor) for the factors above in turn while it answers true.
template <class Visit>
void forEachDescendingFactor(double bound, double step, Visit visit)
{
    for (pairSearch::DescendingFactors f(bound, step); !f.done() && visit(f.factor()); f.next()) {
    }
}
