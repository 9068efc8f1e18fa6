// Motion planner: planning the corners and lines of long polylines, and whole polylines in
// both editions, with the planned motion time beside the planning time (counters "motion_s",
// "planning_s" and "motion_per_planning", how many times longer the motion runs than its
// planning took) and, for whole polylines, the peak memory of a plan.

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
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A walk of n points from the origin: each edge as long as length(rng) says, each turn up
// to maxTurn either way.
template <class Length>
QPolygonF walkPolyline(int n, quint32 seed, Length length, double maxTurn)
{
    QRandomGenerator rng(seed);
    QPolygonF points;
    points << QPointF(0, 0);
    double heading = 0;
    while (points.size() < n) {
        const double edge = length(rng);
        points << points.last() + edge * QPointF(std::cos(heading), std::sin(heading));
        heading += (rng.bounded(2.0) - 1) * maxTurn;
    }
    return points;
}

// A random walk of n points: edges of 0.5 to 20 mm, turns up to 150 degrees either way.
QPolygonF randomPolyline(int n, quint32 seed)
{
    return walkPolyline(n, seed, [](QRandomGenerator &rng) { return 0.5 + rng.bounded(19.5); }, 2.6);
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
        state.counters["samples"] = double(plan.motionStates.size());
        state.counters["motion_s"] = plan.motionTime();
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
// 0.08 mm): a sine wave sampled every 0.5 mm (wavy), a random walk (random) and a walk of
// 0.01 to 0.1 mm segments turning up to 86 degrees a point (tiny), 1,000 to 100,000 points.
// Each plan is made in a child process of its own, so that its peak resident memory is its
// own. Counters: the planning time (wall and processor), the motion time, how many times
// longer the motion runs than its planning took, and the peak memory of the child beside
// what it held before planning.
enum Shape { Wavy = 0, Random = 1, Tiny = 2 };

QPolygonF tinyPolyline(int n, quint32 seed)
{
    return walkPolyline(n, seed, [](QRandomGenerator &rng) { return std::pow(10.0, -2 + rng.bounded(1.0)); }, 1.5);
}

QPolygonF shapeOf(int shape, int n)
{
    return shape == Wavy ? plannermotion::wavy(n) : shape == Random ? randomPolyline(n, 31) : tinyPolyline(n, 32);
}

const char *shapeName(int shape)
{
    return shape == Wavy ? "wavy" : shape == Random ? "random" : "tiny";
}

// What a child reports of its plan.
struct Planned
{
    double planning;  // wall seconds
    double processor; // processor seconds
    double motion;
    double samples;
    double residentBefore; // kB
};

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long residentKb()
{
    long kb = 0;
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmRSS: %ld", &kb) == 1)
                break;
        }
        std::fclose(f);
    }
    return kb;
}

Planned planMain(const QPolygonF &points)
{
    Planned p{0, 0, 0, 0, double(residentKb())};
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processorSeconds();
    const MotionPolygon plan(points, 100, 0.08, 2000, 50000);
    p.processor = processorSeconds() - cpu;
    p.planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.motion = plan.motionTime();
    p.samples = double(plan.motionStates.size());
    return p;
}

Planned planStandalone(const QPolygonF &points)
{
    std::vector<trajectoryPlanner::Point2D> pts;
    pts.reserve(size_t(points.size()));
    for (const QPointF &p : points)
        pts.emplace_back(p.x(), p.y());
    Planned p{0, 0, 0, 0, double(residentKb())};
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processorSeconds();
    const trajectoryPlanner::TrajectoryPlan plan(pts, 100, 2000, 50000, 0.08);
    p.processor = processorSeconds() - cpu;
    p.planning = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.motion = plan.plannedStates.empty() ? 0.0 : plan.plannedStates.back().partTime;
    p.samples = double(plan.plannedStates.size());
    return p;
}

// Plans in a forked child; the child's peak resident memory comes from its exit.
template <Planned (*Plan)(const QPolygonF &)>
bool planInChild(const QPolygonF &points, Planned *planned, long *peakKb)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(fds[0]);
        const Planned p = Plan(points);
        const bool written = ::write(fds[1], &p, sizeof p) == ssize_t(sizeof p);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    const bool read = ::read(fds[0], planned, sizeof *planned) == ssize_t(sizeof *planned);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *peakKb = usage.ru_maxrss;
    return read;
}

template <Planned (*Plan)(const QPolygonF &)>
void planPath(benchmark::State &state)
{
    const int shape = int(state.range(0)), n = int(state.range(1));
    const QPolygonF points = shapeOf(shape, n);
    Planned p{0, 0, 0, 0, 0};
    long peakKb = 0;
    for (auto _ : state) {
        if (!planInChild<Plan>(points, &p, &peakKb)) {
            state.SkipWithError("the planning child failed");
            return;
        }
    }
    state.SetLabel(shapeName(shape));
    state.counters["planning_s"] = p.planning;
    state.counters["processor_s"] = p.processor;
    state.counters["motion_s"] = p.motion;
    state.counters["motion_per_planning"] = p.motion / p.planning;
    state.counters["motion_per_processor"] = p.motion / p.processor;
    state.counters["planning_us_per_point"] = p.planning / n * 1e6;
    state.counters["samples"] = p.samples;
    state.counters["peak_MB"] = double(peakKb) / 1024;
    state.counters["plan_MB"] = (double(peakKb) - p.residentBefore) / 1024;
    state.counters["plan_kB_per_point"] = (double(peakKb) - p.residentBefore) / n;
}

void pathArguments(benchmark::internal::Benchmark *b)
{
    for (int shape : {Wavy, Random, Tiny}) {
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
