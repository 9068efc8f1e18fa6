#pragma once
// Qt edition's planner: a polyline becomes a chain of transitions, a corner at every point
// and a line or an overlapping transition on every edge. Each edge is planned in a window
// with up to three following edges, as if the motion stopped at the end of the window;
// the window's first transition is kept. The samples of the whole motion end up in
// motionStates, in path order; each transition's sample times start at 0, and planTime
// gives the time of any sample since the start of the plan.

#include "planner/cornertransition.h"
#include "planner/motiontransition.h"
#include "planner/samplestore.h"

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
    // The samples of the whole motion; each part's own list is emptied once its samples are
    // here.
    SampleStore<MotionState> motionStates;
    // The time since the start of the plan of sample k of motionStates.
    double planTime(std::size_t k) const;
    // The duration of the whole motion.
    double motionTime() const { return motionStates.empty() ? 0.0 : planTime(motionStates.size() - 1); }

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
    // The stop corner at the end of the window being planned, and the one the last edge
    // keeps.
    std::unique_ptr<CornerTransition> stopCorner;
    std::unique_ptr<CornerTransition> endCorner;
    // The parts of the motion in motionStates: where each begins, when it starts, and how
    // its samples' own times give their time in the part.
    struct Part
    {
        std::size_t first;
        double start;
        double shift; // subtracted from T (corner halves)
        bool line;    // a line's samples carry their time in transitionTime
    };
    std::vector<Part> parts;
};
