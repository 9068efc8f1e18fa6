// Motion planner: planning the corners and lines of long polylines, and whole polylines,
// with the planned motion time beside the planning time (counters "motion_s" and
// "planning_per_motion").

#include "plannerchain.h"
#include "planner/cornertransition.h"
#include "planner/linetransition.h"
#include "planner/motionpolygon.h"
#include "planner/trajectoryplan.h"
#include "planner/motiontransition.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPolygonF>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A random walk of n points: edges of 0.5 to 20 mm, turns up to 150 degrees either way.
QPolygonF randomPolyline(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QPolygonF points;
    points << QPointF(0, 0);
    double heading = 0;
    while (points.size() < n) {
        const double length = 0.5 + rng.bounded(19.5);
        points << points.last() + length * QPointF(std::cos(heading), std::sin(heading));
        heading += (rng.bounded(2.0) - 1) * 2.6;
    }
    return points;
}

// Corners at every point and a line on every edge, each planned as it is made.
struct CornersAndLines : plannertest::QtPolyline
{
    explicit CornersAndLines(const QPolygonF &points)
        : QtPolyline(points)
    {
        for (size_t e = 0; e < lines.size(); ++e)
            transitions.push_back(
                std::make_unique<LineTransition>(&cornerless[e], &lines[e], corners[e].get(), corners[e + 1].get()));
    }

    double motionTime() const
    {
        double total = 0;
        for (const auto &c : corners)
            total += c->Tc;
        for (const auto &t : transitions)
            total += t->totalTime();
        return total;
    }

    std::vector<std::unique_ptr<LineTransition>> transitions;
};

void planCornersAndLines(benchmark::State &state)
{
    motionPlanner::vMax = 100;
    motionPlanner::aMax = 5000;
    motionPlanner::jMax = 500000;
    motionPlanner::cornerTolerance = 0.1;
    const QPolygonF points = randomPolyline(int(state.range(0)), 28);
    double motion = 0, planning = 0;
    int valid = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CornersAndLines plan(points);
        planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        motion = plan.motionTime();
        valid = 0;
        for (const auto &t : plan.transitions)
            valid += t->valid;
    }
    state.counters["motion_s"] = motion;
    state.counters["planning_per_motion"] = planning / motion;
    state.counters["valid_lines"] = valid;
}
BENCHMARK(planCornersAndLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2);

// The whole planner with its look-ahead windows; the plain version restores every later
// corner after each window (quadratic), the program only the window's own corners.
template <class Planner>
void planPolygon(benchmark::State &state)
{
    const QPolygonF points = randomPolyline(int(state.range(0)), 29);
    double motion = 0, planning = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Planner plan(points, 100, 0.1, 5000, 500000);
        planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        motion = 0;
        for (const auto &t : plan.transitions)
            motion += t->totalTime();
        for (const auto &c : plan.corners)
            motion += c->Tc;
        state.counters["samples"] = plan.motionStates.size();
    }
    state.counters["motion_s"] = motion;
    state.counters["planning_per_motion"] = planning / motion;
}
BENCHMARK_TEMPLATE(planPolygon, MotionPolygon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(planPolygon, plannertest::PlainMotionPolygon)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The standalone edition on the same polylines (windows of six points, its own corner
// adjustment), for comparison with MotionPolygon above.
void planTrajectory(benchmark::State &state)
{
    const QPolygonF polygon = randomPolyline(int(state.range(0)), 29);
    std::vector<trajectoryPlanner::Point2D> points;
    for (const QPointF &p : polygon)
        points.emplace_back(p.x(), p.y());
    for (auto _ : state) {
        const trajectoryPlanner::TrajectoryPlan plan(points, 100, 5000, 500000, 0.1);
        state.counters["motion_s"] = plan.plannedStates.back().partTime;
        state.counters["samples"] = plan.plannedStates.size();
    }
}
BENCHMARK(planTrajectory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vantrel.planner.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
