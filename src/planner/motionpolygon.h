#pragma once
// Qt edition's planner: a polyline becomes a chain of transitions, a corner at every point
// and a line or an overlapping transition on every edge. Each edge is planned in a window
// with up to three following edges, as if the motion stopped at the end of the window;
// the window's first transition is kept. The samples of the whole motion end up in
// motionStates, in path order; each transition's sample times start at 0.

#include "planner/cornertransition.h"
#include "planner/motiontransition.h"

#include <QLineF>
#include <QList>
#include <QPolygonF>

#include <memory>
#include <vector>

class MotionPolygon
{
public:
    // Sets the planner's limits (they stay set) and plans the whole motion.
    MotionPolygon(QPolygonF points, double vMax, double cornerTolerance, double aMax, double jMax);
    virtual ~MotionPolygon();
    MotionPolygon(const MotionPolygon &) = delete;
    MotionPolygon &operator=(const MotionPolygon &) = delete;

    QPolygonF points;
    std::vector<QLineF> lines;           // edge i from point i to point i + 1
    std::vector<QLineF> cornerlessLines; // the edges shortened by the corner blends
    std::vector<std::unique_ptr<CornerTransition>> corners;
    std::vector<std::unique_ptr<MotionTransition>> transitions; // kept, one per edge
    std::vector<std::unique_ptr<MotionTransition>> window;
    QList<MotionState> motionStates;
    // The time since the start of the plan of every sample of motionStates.
    std::vector<double> planTimes;

protected:
    struct Deferred
    {
    };
    // Sets the limits and copies the points without planning; plan() does the rest.
    MotionPolygon(QPolygonF points, double vMax, double cornerTolerance, double aMax, double jMax, Deferred);
    void plan();

    void buildLines();
    void buildCorners();
    void updateAllTransitions();
    void fillWindow(int first);
    void updateWindowTransition(int index);
    void updateCornerTransitions();
    // After window `first` of `edges` edges: the corners from first + 2 on get their first
    // parameters back. Only the window's own corners can have changed.
    virtual void restoreCornersAfterWindow(int first, int edges);
    // The last step before sampling: a kept transition or corner that breaks a limit or
    // misses its neighbours is replaced by one that keeps them (physicalmotion.h).
    virtual void keepPhysical();

    std::unique_ptr<MotionTransition> getNextTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                        CornerTransition *previousCorner,
                                                        CornerTransition *nextCorner);
    std::unique_ptr<MotionTransition> getNextAdjustedTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                                CornerTransition *previousCorner,
                                                                CornerTransition *nextCorner);
    std::unique_ptr<MotionTransition> makeTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                     CornerTransition *previousCorner, CornerTransition *nextCorner);

private:
    // The stop corners at the end of each window.
    std::vector<std::unique_ptr<CornerTransition>> stopCorners;
};
