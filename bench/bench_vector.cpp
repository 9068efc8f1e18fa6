// The vector tools' clipping next to the same work done by calling the clipping library
// directly on ready integer paths: the difference is what our conversions and containment
// grouping cost.
//   union of 10,000 overlapping circles (a 100 x 100 grid, neighbours overlapping, no circle's
//   centre inside another, so both sides compute the same union);
//   offset of one outline of 50,000 points by 1 mm with round corners.
// The plain transcription of the union's containment test is timed beside ours on 2,000 circles.
#include "geometry_reference.h"
#include "tools/polygonclipper.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using georef::circle;

QList<QPolygonF> circleGrid(int side)
{
    QList<QPolygonF> circles;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column)
            circles << circle(QPointF(column * 7.0, row * 7.0), 5.0, 64);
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
    const QList<QPolygonF> circles = circleGrid(int(state.range(0)));
    const PolygonClipper clipper{};
    for (auto _ : state)
        benchmark::DoNotOptimize(clipper.unitePolygons(circles));
    state.SetLabel(std::to_string(circles.size()) + " circles");
}

void BM_UniteCircles_ClipperDirect(benchmark::State &state)
{
    const ClipperLib::Paths paths = readyPaths(circleGrid(int(state.range(0))));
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

void BM_UniteCircles_PlainContainment(benchmark::State &state)
{
    const QList<QPolygonF> circles = circleGrid(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(georef::unitePolygons(circles));
    state.SetLabel(std::to_string(circles.size()) + " circles");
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

} // namespace

// At least two seconds each, so that the large runs repeat on warm memory like their peers.
BENCHMARK(BM_UniteCircles_Ours)->Arg(100)->Arg(45)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniteCircles_ClipperDirect)->Arg(100)->Arg(45)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniteCircles_PlainContainment)->Arg(45)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOutline_Ours)->Arg(50000)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOutline_ClipperDirect)->Arg(50000)->MinTime(2.0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
