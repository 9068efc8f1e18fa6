#pragma once
// The edges, cornerless copies and corners of a polyline for the Qt edition of the motion
// planner, as its motion polygon builds them, for tests and benchmarks of single
// transitions.

#include "planner/cornertransition.h"

#include <QLineF>
#include <QPolygonF>

#include <memory>
#include <vector>

namespace plannertest {

// The edges, cornerless copies and corners of a polyline, as the motion polygon builds
// them: corner 0 and corner L collapse onto the first and the last point.
struct QtPolyline
{
    explicit QtPolyline(const QPolygonF &points)
    {
        const int L = points.size() - 1;
        lines.reserve(L);
        for (int i = 0; i < L; ++i)
            lines.emplace_back(points[i], points[i + 1]);
        cornerless = lines;
        corners.push_back(std::make_unique<CornerTransition>(nullptr, &cornerless[0], nullptr, &lines[0]));
        for (int k = 1; k < L; ++k) {
            corners.push_back(std::make_unique<CornerTransition>(&cornerless[k - 1], &cornerless[k], &lines[k - 1],
                                                                 &lines[k]));
        }
        corners.push_back(std::make_unique<CornerTransition>(&cornerless[L - 1], nullptr, &lines[L - 1], nullptr));
    }
    std::vector<QLineF> lines;
    std::vector<QLineF> cornerless;
    std::vector<std::unique_ptr<CornerTransition>> corners;
};

} // namespace plannertest

#include "planner/motionpolygon.h"

namespace plannertest {

// The motion polygon as the planner's description has it: after each window every corner
// from the window's first + 2 to the last one gets its first parameters back. The program's
// version restores only the window's own corners; both must plan the same motion.
class PlainMotionPolygon : public MotionPolygon
{
public:
    PlainMotionPolygon(QPolygonF points, double vMax, double cornerTolerance, double aMax, double jMax)
        : MotionPolygon(std::move(points), vMax, cornerTolerance, aMax, jMax, Deferred())
    {
        plan();
    }

protected:
    void restoreCornersAfterWindow(int first, int) override
    {
        for (size_t k = size_t(first) + 2; k < corners.size(); ++k)
            corners[k]->restoreInitialParams();
    }
};

} // namespace plannertest
