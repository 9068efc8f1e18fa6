// Motion planner: planning the corners and lines of long polylines, and whole polylines in
// both editions, with the planned motion time beside the planning time (counters "motion_s",
// "planning_s" and "motion_per_planning", how many times longer the motion runs than its
// planning took).

#include "plannerchain.h"
#include "plannermotion.h"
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
#include <cstdio>
#include <memory>
#include <unistd.h>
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

// The main edition's windows with the plain restore of every later corner after each window
// (quadratic) against the program's, which restores the window's own corners only.
template <class Planner>
void planPolygon(benchmark::State &state)
{
    const QPolygonF points = randomPolyline(int(state.range(0)), 29);
    double planning = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Planner plan(points, 100, 0.1, 5000, 500000);
        planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["samples"] = plan.motionStates.size();
        state.counters["motion_s"] = plan.planTimes.empty() ? 0.0 : plan.planTimes.back();
    }
    state.counters["planning_s"] = planning;
}
BENCHMARK_TEMPLATE(planPolygon, MotionPolygon)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(planPolygon, plannertest::PlainMotionPolygon)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Whole polylines in both editions with the limits (100 mm/s, 2000 mm/s^2, 50000 mm/s^3,
// 0.08 mm): a sine wave sampled every 0.5 mm (wavy) and a random walk (random), 1,000 to
// 100,000 points. Each planner must plan far faster than the motion it plans runs.
enum Shape { Wavy = 0, Random = 1 };

QPolygonF shapeOf(int shape, int n)
{
    return shape == Wavy ? plannermotion::wavy(n) : randomPolyline(n, 31);
}

// Planning time and motion time of one plan.
struct Timed
{
    double planning;
    double motion;
};

Timed planMain(const QPolygonF &points)
{
    const auto start = std::chrono::steady_clock::now();
    const MotionPolygon plan(points, 100, 0.08, 2000, 50000);
    const double planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {planning, plan.planTimes.empty() ? 0.0 : plan.planTimes.back()};
}

Timed planStandalone(const QPolygonF &points)
{
    std::vector<trajectoryPlanner::Point2D> pts;
    pts.reserve(size_t(points.size()));
    for (const QPointF &p : points)
        pts.emplace_back(p.x(), p.y());
    const auto start = std::chrono::steady_clock::now();
    const trajectoryPlanner::TrajectoryPlan plan(pts, 100, 2000, 50000, 0.08);
    const double planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {planning, plan.plannedStates.empty() ? 0.0 : plan.plannedStates.back().partTime};
}

template <Timed (*Plan)(const QPolygonF &)>
void planPath(benchmark::State &state)
{
    const int shape = int(state.range(0)), n = int(state.range(1));
    const QPolygonF points = shapeOf(shape, n);
    Timed t{0, 0};
    for (auto _ : state)
        t = Plan(points);
    state.SetLabel(shape == Wavy ? "wavy" : "random");
    state.counters["planning_s"] = t.planning;
    state.counters["motion_s"] = t.motion;
    state.counters["motion_per_planning"] = t.motion / t.planning;
    state.counters["planning_us_per_point"] = t.planning / n * 1e6;
}

void pathArguments(benchmark::internal::Benchmark *b)
{
    for (int shape : {Wavy, Random}) {
        for (int n : {1000, 10000, 100000})
            b->Args({shape, n});
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK_TEMPLATE(planPath, planMain)->Apply(pathArguments)->Name("planPath/main");
BENCHMARK_TEMPLATE(planPath, planStandalone)->Apply(pathArguments)->Name("planPath/standalone");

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
