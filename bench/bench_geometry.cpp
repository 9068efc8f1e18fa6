// Job geometry: each fast routine beside the plain version it must agree with.
// The plain joining and the plain nearest-end ordering are quadratic: for 50,000 fragments
// and for 50,000 and 100,000 polygons only their first 1,000 steps are timed, and the full
// run is extrapolated from them (counter "plain_full_s", in seconds, each step's scan being
// proportional to the items still remaining). With VT_BENCH_FULL_PLAIN set in the
// environment the full plain runs are timed as well (about ten minutes). The fast versions
// are timed after a warm-up run, so that first-touch page faults of a fresh process do not
// count.

#include "geometry_reference.h"
#include "job/hatchlines.h"
#include "geometry/pathflattening.h"
#include "job/polygonordering.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace {

constexpr int PlainSteps = 1000;

QPolygonF circle(const QPointF &centre, double radius, int points, double start = 0.0)
{
    QPolygonF c;
    for (int i = 0; i <= points; ++i) {
        const double a = start + 2 * M_PI * (i % points) / points;
        c << centre + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return c;
}

// 5,000 contours of a 600 x 450 mm design, each cut into 10 fragments stored in shuffled
// order, a third of them reversed, with gaps below the join distance.
const QList<QPolygonF> &fragments50k()
{
    static const QList<QPolygonF> fragments = [] {
        QRandomGenerator rng(1);
        QList<QPolygonF> list;
        for (int c = 0; c < 5000; ++c) {
            const QPolygonF ring = circle(QPointF(rng.bounded(600.0), rng.bounded(450.0)),
                                          1 + rng.bounded(4.0), 40, rng.bounded(6.28));
            for (int f = 0; f < 10; ++f) {
                QPolygonF piece = ring.mid(f * 4, 5);
                piece.last() += QPointF(rng.bounded(0.05), rng.bounded(0.05));
                if (rng.bounded(3) == 0)
                    std::reverse(piece.begin(), piece.end());
                list << piece;
            }
        }
        std::shuffle(list.begin(), list.end(), rng);
        return list;
    }();
    return fragments;
}

// Small closed and open outlines scattered over a 600 x 450 mm design.
const QList<QPolygonF> &scattered(int count)
{
    static std::map<int, QList<QPolygonF>> cache;
    auto it = cache.find(count);
    if (it == cache.end()) {
        QRandomGenerator rng(static_cast<quint32>(count));
        QList<QPolygonF> list;
        for (int i = 0; i < count; ++i) {
            const QPointF at(rng.bounded(600.0), rng.bounded(450.0));
            if (rng.bounded(4) == 0) {
                list << QPolygonF(QVector<QPointF>{at, at + QPointF(rng.bounded(5.0), rng.bounded(5.0))});
            } else {
                list << circle(at, 0.5 + rng.bounded(2.0), 6 + rng.bounded(10), rng.bounded(6.28));
            }
        }
        it = cache.emplace(count, list).first;
    }
    return it->second;
}

// 750 shapes of four nested contours (outline, hole, island, hole in the island), shuffled.
const QList<QPolygonF> &nested3000()
{
    static const QList<QPolygonF> polygons = [] {
        QRandomGenerator rng(3);
        QList<QPolygonF> list;
        for (int s = 0; s < 750; ++s) {
            const QPointF centre((s % 30) * 20.0 + 10, (s / 30) * 18.0 + 9);
            for (int level = 0; level < 4; ++level)
                list << circle(centre, 8.0 - level * 1.8, 64, rng.bounded(6.28));
        }
        std::shuffle(list.begin(), list.end(), rng);
        return list;
    }();
    return polygons;
}

// Lines of text filling a 600 x 450 mm area, flattened into polygons.
struct TextArea
{
    QList<QPolygonF> polygons;
    QRectF rect;
};

const TextArea &textArea()
{
    static const TextArea area = [] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        QPainterPath path;
        const QString line = QStringLiteral("Vantrel laser: engrave & cut 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                                            "abcdefghijklmnopqrstuvwxyz @%&$#?!");
        for (int row = 0; row < 37; ++row) {
            QPainterPath text;
            text.addText(0, 0, font, line + line);
            const double scale = 600.0 / text.boundingRect().width();
            path.addPath(QTransform::fromTranslate(0, 10 + row * 12).scale(scale, 1).map(text));
        }
        TextArea a;
        a.polygons = getPolygonsFromPath(path);
        a.rect = path.boundingRect();
        return a;
    }();
    return area;
}

constexpr double Pitch264 = 25.4 / 264;

void joinFast(benchmark::State &state)
{
    const QList<QPolygonF> &input = fragments50k();
    for (auto _ : state)
        benchmark::DoNotOptimize(joinPathFragments(input));
    state.counters["fragments"] = input.size();
}

// Times the first steps of a plain run whose step k scans the n - k items still remaining
// and reports the extrapolated time of the full run.
template <typename Run>
void timeBoundedPlainRun(benchmark::State &state, int n, int steps, Run run)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run(steps < n ? steps : -1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    steps = std::min(steps, n);
    const double done = double(steps) * n - double(steps) * (steps + 1) / 2;
    const double total = double(n) * (n - 1) / 2;
    state.counters["steps"] = steps;
    state.counters["plain_full_s"] = seconds / double(state.iterations()) * total / done;
}

void joinPlain(benchmark::State &state)
{
    const QList<QPolygonF> &input = fragments50k();
    timeBoundedPlainRun(state, input.size(), PlainSteps, [&](int steps) {
        benchmark::DoNotOptimize(georef::joinPathFragments(input, steps));
    });
}

void distanceFast(benchmark::State &state)
{
    const QList<QPolygonF> &input = scattered(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(orderPolygonsByDistance(input));
}

void distancePlain(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QList<QPolygonF> &input = scattered(n);
    timeBoundedPlainRun(state, n, n > 10000 ? PlainSteps : n, [&](int steps) {
        benchmark::DoNotOptimize(georef::orderPolygonsByDistance(input, steps));
    });
}

void chainFast(benchmark::State &state)
{
    const QList<QPolygonF> &input = nested3000();
    for (auto _ : state)
        benchmark::DoNotOptimize(orderPolygonsByChain(input));
}

void chainPlain(benchmark::State &state)
{
    const QList<QPolygonF> &input = nested3000();
    for (auto _ : state)
        benchmark::DoNotOptimize(georef::orderPolygonsByChain(input, DefaultChainTimeLimitMs));
}

void hatchFast(benchmark::State &state)
{
    const TextArea &area = textArea();
    for (auto _ : state)
        benchmark::DoNotOptimize(getInfillLines(area.polygons, Pitch264, area.rect));
    state.counters["polygons"] = area.polygons.size();
    state.counters["rows"] = int(area.rect.height() / Pitch264);
}

void hatchPlain(benchmark::State &state)
{
    const TextArea &area = textArea();
    for (auto _ : state)
        benchmark::DoNotOptimize(georef::getInfillLines(area.polygons, Pitch264, area.rect));
    state.counters["polygons"] = area.polygons.size();
}

} // namespace

BENCHMARK(joinFast)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(joinPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(distanceFast)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(distancePlain)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(chainFast)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(chainPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(hatchFast)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(hatchPlain)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The geometry writes progress lines at debug level; they would swamp the timings.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    if (qEnvironmentVariableIsSet("VT_BENCH_FULL_PLAIN")) {
        benchmark::RegisterBenchmark("joinPlainFull", [](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(georef::joinPathFragments(fragments50k()));
        })->Unit(benchmark::kMillisecond)->Iterations(1);
        for (int n : {50000, 100000}) {
            benchmark::RegisterBenchmark("distancePlainFull", [n](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(georef::orderPolygonsByDistance(scattered(n)));
            })->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
