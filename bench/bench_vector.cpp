// The vector tools' clipping next to the same work done by calling the clipping library
// directly on ready integer paths: the difference is what our conversions, the per-object
// regions and the rebuilt contours (one per outline and hole) cost.
//   each boolean operation and Simplify on 1,000 overlapping circles, each an object of its own
//   (the reference tests' lattice, all running one way, so both sides compute the same region);
//   union of 10,000 overlapping circles, each an object of its own (a 100 x 100 grid,
//   neighbours overlapping, all running one way, so both sides compute the same union);
//   offset of one outline of 50,000 points by 1 mm with round corners.
// Nesting of 50 mixed parts on a 600 x 400 mm sheet with the nesting tool's settings (population
// 5, 10 generations, mutation rate 0.05, 2 mm clearance), seeded: time per generation, including
// the initial population, and the share of the sheet the placed parts cover.
#include "geometry/polygonclipper.h"
#include "geometry/polygonnesting.h"
#include "geometry_reference.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using georef::circle;

QList<QList<QPolygonF>> circleGrid(int side)
{
    QList<QList<QPolygonF>> circles;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column)
            circles.append({circle(QPointF(column * 7.0, row * 7.0), 5.0, 64)});
    }
    return circles;
}

QPolygonF wavyOutline(int points)
{
    QPolygonF polygon;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        const double r = 100 + 2 * std::sin(40 * a);
        polygon << QPointF(150 + r * std::cos(a), 150 + r * std::sin(a));
    }
    return polygon;
}

ClipperLib::Paths readyPaths(const QList<QPolygonF> &polygons)
{
    const PolygonClipper clipper{};
    ClipperLib::Paths paths;
    for (const QPolygonF &polygon : polygons)
        paths.push_back(clipper.toPath(polygon));
    return paths;
}

void BM_UniteCircles_Ours(benchmark::State &state)
{
    const QList<QList<QPolygonF>> circles = circleGrid(int(state.range(0)));
    const PolygonClipper clipper{};
    for (auto _ : state)
        benchmark::DoNotOptimize(clipper.unitePolygons(circles));
    state.SetLabel(std::to_string(circles.size()) + " circles");
}

void BM_UniteCircles_ClipperDirect(benchmark::State &state)
{
    QList<QPolygonF> circles;
    for (const QList<QPolygonF> &object : circleGrid(int(state.range(0))))
        circles.append(object);
    const ClipperLib::Paths paths = readyPaths(circles);
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::PolyTree tree;
        c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        ClipperLib::Paths united;
        ClipperLib::PolyTreeToPaths(tree, united);
        benchmark::DoNotOptimize(united);
    }
    state.SetLabel(std::to_string(paths.size()) + " circles");
}

const char *const OperationNames[] = {"unite", "subtract", "intersect", "exclude", "boundary", "simplify"};

void BM_ThousandCircles_Ours(benchmark::State &state)
{
    const QList<QPolygonF> circles = georef::overlappingCircles();
    QList<QList<QPolygonF>> objects;
    for (const QPolygonF &c : circles)
        objects.append({c});
    const PolygonClipper clipper{};
    size_t contours = 0;
    for (auto _ : state) {
        QList<QPolygonF> result;
        switch (state.range(0)) {
        case 0:
            result = clipper.unitePolygons(objects);
            break;
        case 1:
            result = clipper.subtractPolygons(objects.last(), objects.mid(0, objects.size() - 1));
            break;
        case 2:
            result = clipper.intersectPolygons(objects);
            break;
        case 3:
            result = clipper.excludePolygons(objects);
            break;
        case 4:
            result = clipper.outerBoundary(objects);
            break;
        default:
            result = clipper.unionClosedPolygons(circles, false);
        }
        contours = size_t(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(OperationNames[state.range(0)]) + ", " + std::to_string(contours) + " contours");
}

void BM_ThousandCircles_ClipperDirect(benchmark::State &state)
{
    using namespace ClipperLib;
    const Paths paths = readyPaths(georef::overlappingCircles());
    size_t contours = 0;
    for (auto _ : state) {
        Paths result;
        Clipper c;
        switch (state.range(0)) {
        case 0: // unite
        case 4: // boundary
            c.AddPaths(paths, ptSubject, true);
            c.Execute(ctUnion, result, pftNonZero, pftNonZero);
            if (state.range(0) == 4)
                result.erase(std::remove_if(result.begin(), result.end(), [](const Path &p) { return !Orientation(p); }),
                             result.end());
            break;
        case 1:
            c.AddPath(paths.back(), ptSubject, true);
            c.AddPaths(Paths(paths.begin(), paths.end() - 1), ptClip, true);
            c.Execute(ctDifference, result, pftNonZero, pftNonZero);
            break;
        case 2:
            result = {paths.front()};
            for (size_t i = 1; i < paths.size(); ++i) {
                Clipper step;
                step.AddPaths(result, ptSubject, true);
                step.AddPath(paths[i], ptClip, true);
                step.Execute(ctIntersection, result, pftNonZero, pftNonZero);
            }
            break;
        case 3:
            c.AddPaths(paths, ptSubject, true);
            c.Execute(ctUnion, result, pftEvenOdd, pftEvenOdd);
            break;
        default:
            SimplifyPolygons(paths, result, pftEvenOdd);
        }
        contours = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(OperationNames[state.range(0)]) + ", " + std::to_string(contours) + " contours");
}

void BM_OffsetOutline_Ours(benchmark::State &state)
{
    const QList<QPolygonF> outline{wavyOutline(int(state.range(0)))};
    const PolygonClipper clipper{};
    for (auto _ : state)
        benchmark::DoNotOptimize(clipper.offsetPolygons(outline, 1.0f, ClipperLib::jtRound, 3.0));
}

void BM_OffsetOutline_ClipperDirect(benchmark::State &state)
{
    const ClipperLib::Paths paths = readyPaths({wavyOutline(int(state.range(0)))});
    for (auto _ : state) {
        ClipperLib::ClipperOffset offset(2.0, 3.0);
        offset.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offset.Execute(solution, 1000.0);
        benchmark::DoNotOptimize(solution);
    }
}

QVector<QPolygonF> mixedParts(int count)
{
    QRandomGenerator random(50);
    QVector<QPolygonF> parts;
    auto rect = [](double x, double y, double w, double h) {
        return QPolygonF(QVector<QPointF>{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    };
    // Each part drawn in a cell of its own, as a user's drawings lie apart on the canvas.
    for (int i = 0; i < count; ++i) {
        const double a = 10 + random.bounded(60.0), b = 10 + random.bounded(40.0);
        const QPointF cell(1000 + (i % 10) * 100.0, (i / 10) * 100.0);
        switch (i % 4) {
        case 0:
            parts << rect(cell.x(), cell.y(), a, b);
            break;
        case 1:
            parts << circle(cell + QPointF(b / 2, b / 2), b / 2, 48);
            break;
        case 2: // an L
            parts << QPolygonF(QVector<QPointF>{{0, 0}, {a, 0}, {a, b / 3}, {a / 3, b / 3}, {a / 3, b}, {0, b}})
                         .translated(cell);
            break;
        default: // a frame with a hole
            parts << rect(cell.x(), cell.y(), a, b) << rect(cell.x() + 4, cell.y() + 4, a - 8, b - 8);
        }
    }
    return parts;
}

void BM_Nesting50Parts(benchmark::State &state)
{
    const QVector<QPolygonF> parts = mixedParts(50);
    const QPolygonF sheet(QVector<QPointF>{{0, 0}, {600, 0}, {600, 400}, {0, 400}});
    const int generations = 10;
    double utilisation = 0, perGeneration = 0;
    int placed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PolygonNesting nesting(sheet, parts, 5, generations, 0.05, 2.0);
        nesting.setSeed(7);
        QVector<QPolygonF> best;
        QVector<double> fitness;
        QVector<int> placements;
        nesting.runGA(best, fitness, placements);
        perGeneration = double(timer.elapsed()) / generations;
        state.PauseTiming();
        double used = 0;
        for (const PolygonGroup &group : nesting.buildGroups(best))
            used += group.area();
        utilisation = used / (600.0 * 400.0);
        placed = placements.isEmpty() ? 0 : placements.last();
        state.ResumeTiming();
    }
    state.counters["ms_per_generation"] = perGeneration;
    state.counters["sheet_used"] = utilisation;
    state.counters["groups_placed"] = placed;
}

} // namespace

BENCHMARK(BM_Nesting50Parts)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ThousandCircles_Ours)->DenseRange(0, 5)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandCircles_ClipperDirect)->DenseRange(0, 5)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// At least two seconds each, so that the large runs repeat on warm memory like their peers.
BENCHMARK(BM_UniteCircles_Ours)->Arg(100)->Arg(45)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniteCircles_ClipperDirect)->Arg(100)->Arg(45)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOutline_Ours)->Arg(50000)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOutline_ClipperDirect)->Arg(50000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
