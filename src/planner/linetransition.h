#pragma once
// Qt edition: the straight stretch of a polyline between two corner blends, planned as a
// jerk-limited speed profile of seven phases (three up to the cruise speed F, the cruise,
// three down to the next corner's speed). When the stretch is too short even for a direct
// speed change, the neighbouring corners are slowed until it fits.

#include "planner/cornertransition.h"
#include "planner/linephases.h"
#include "planner/motiontransition.h"
#include "planner/threesegment.h"

#include <QLineF>
#include <QPointF>

#include <optional>

class LineTransition : public MotionTransition, public linePhases::LineFields<CornerTransition, QPointF>
{
public:
    // Plans at once; `valid` then tells whether the line fits between its corners. The
    // line owns none of its arguments; cornerlessLine is the previous corner's
    // cornerlessLineOut, fullLine its lineOut.
    LineTransition(QLineF *cornerlessLine, QLineF *fullLine, CornerTransition *previousCorner,
                   CornerTransition *nextCorner);
    // The same line without a plan (not valid).
    LineTransition(QLineF *cornerlessLine, QLineF *fullLine, CornerTransition *previousCorner,
                   CornerTransition *nextCorner, TransitionBase::Unplanned);

    void sampleMotionStates() override;
    double totalTime() override;

    // Reloads F and the boundary values from the corners and clears the plan.
    void updateBoundaryConditions();
    // boundary: (V0, a0) to (V1, a1); limits: (vMax, aMax) and (jMax, unused).
    static ThreeSegmentParams getThreeSegmentParams(const QLineF &boundary, const QLineF &limits);
    // The seven phases for the current F; true when every duration is usable.
    bool updateTimeIntervalsOnce();
    // The seven phases, else the direct speed change, else a search for a lower F.
    bool updateTimeIntervals();
    // Slows one or both corners until one speed change fills the stretch.
    void updateAdjacentCorners();
    // Fits a line whose blends overlap when no overlapping transition can take its place.
    void updateFromOverlapping();
    // Re-derives the line after its corners' speeds changed.
    void updateFromCorners();

    // Planning of the two ramps and of the cruise on their own (kept for callers outside
    // the planner's own passes).
    bool updateStartTimes();
    bool updateEndTimes();
    double updateCruiseTime();

    QLineF *cornerlessLine = nullptr;
    QLineF *fullLine = nullptr;

private:
    enum class Side { Previous, Next };
    struct Labels
    {
        const char *initial;
        const char *finalAlphas;
        const char *error;
    };

    static ThreeSegmentParams solve(double V0, double a0, double V1, double a1);
    void clearDurations();
    // Phases 1 to 3 from a three-segment speed change.
    void takeSpeedUp(const ThreeSegmentParams &r);
    void logPlan() const;
    void rescaleCorner(CornerTransition *corner, double alpha);
    bool searchCruiseSpeed();
    void adjustOneCorner(Side side);
    void adjustBothCorners(const Labels &labels, bool fromOverlapping);
    void finalSolve(double V0, double a0, const char *errorLabel);
    bool planRamp(bool start);
};
