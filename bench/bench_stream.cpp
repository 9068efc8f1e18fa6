// Speed of the machine command stream: megabytes of stream per second, and the generation time
// as a fraction of the time the stream takes over the 115200 baud serial link (10 bits a byte).
// Beside it, the tool-path preview of the same design, which should cost no more than its stream.
#include "job/hatchblock.h"
#include "job/hatchlines.h"
#include "job/machinestream.h"
#include "job/outlineblock.h"
#include "geometry/pathflattening.h"
#include "job/performer.h"
#include "job/polygonordering.h"
#include "job/rasterblock.h"
#include "job/toolpathpreview.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QtMath>
#include <benchmark/benchmark.h>

namespace {

constexpr double LinkBytesPerSecond = 115200.0 / 10.0;

void reportStream(benchmark::State &state, qint64 streamChars)
{
    state.SetBytesProcessed(streamChars * state.iterations());
    state.counters["stream_MB"] = double(streamChars) / 1e6;
    // Elapsed time over the link time of all iterations' streams: the fraction of the link time.
    state.counters["gen_over_link"] =
        benchmark::Counter(double(streamChars) / LinkBytesPerSecond * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

job::RunObjectSnapshot greyImageSnapshot()
{
    // 5000 x 5000 pixels at 264 dpi: 481 mm square, one pixel per scan row.
    const int size = 5000;
    QImage image(size, size, QImage::Format_Grayscale8);
    for (int y = 0; y < size; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size; ++x)
            line[x] = uchar((x * 7 + y * 3 + (x * y) % 97) % 256);
    }
    job::RunObjectSnapshot s;
    s.type = job::ImageType;
    s.plotMode = 1;
    const double mm = size * 25.4 / 264.0;
    s.sceneRect = QRectF(0, 0, mm, mm);
    s.sceneTransform = QTransform::fromScale(mm / size, mm / size);
    s.displayedImage = image;
    return s;
}

// Octagons of 2 mm on a 3 mm grid, 100 rows of the given number of columns, one drawing,
// filled and outlined: 20,000 of them (600 x 300 mm) by default.
job::RunObjectSnapshot octagonsSnapshot(int columns = 200)
{
    QPainterPath path;
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < columns; ++col) {
            const QPointF c(2 + col * 3.0, 2 + row * 3.0);
            QPolygonF octagon;
            for (int k = 0; k <= 8; ++k) {
                const double a = (k % 8) * M_PI / 4 + M_PI / 8;
                octagon << c + QPointF(std::cos(a), std::sin(a));
            }
            path.addPolygon(octagon);
        }
    }
    job::RunObjectSnapshot s;
    s.type = job::DrawingType;
    s.plotMode = 3;
    s.scenePath = path;
    s.sceneRect = path.boundingRect();
    return s;
}

QString runPerformer(const job::RunObjectSnapshot &snapshot, bool distance)
{
    Performer performer;
    performer.setRunSnapshots({snapshot});
    performer.setRunPolygonMode(distance);
    performer.start();
    performer.wait();
    QCoreApplication::removePostedEvents(&performer);
    return performer.fullRunData;
}

// Whole runs of one object, as the Run button makes them, worker thread included.
void measureRun(benchmark::State &state, const job::RunObjectSnapshot &s, bool distance = true)
{
    qint64 chars = 0;
    for (auto _ : state) {
        const QString data = runPerformer(s, distance);
        chars = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    reportStream(state, chars);
}

void BM_RasterImageStream(benchmark::State &state)
{
    measureRun(state, greyImageSnapshot());
}
BENCHMARK(BM_RasterImageStream)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Encoding alone, from the ordered polygons and the hatch rows.
void BM_OctagonsEncodingOnly(benchmark::State &state)
{
    const job::RunObjectSnapshot s = octagonsSnapshot();
    const QList<QPolygonF> polygons = getPolygonsFromPath(s.scenePath);
    const QList<QPolygonF> ordered = orderPolygonsByDistance(polygons);
    const job::HatchRows rows = getInfillLines(polygons, 25.4 / s.infill.DPI, s.scenePath.boundingRect());
    qint64 chars = 0;
    for (auto _ : state) {
        job::HatchSegments segments;
        job::RunCommandLists lists;
        lists.infillCommands = job::buildHatchBlock(rows, s.sceneRect, s.infill, segments).commands;
        lists.outlineCommands = job::buildOutlineBlock(ordered, s.sceneRect, s.outline).commands;
        const QString data = job::stream::assembleRunData({{3, &lists}});
        chars = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    reportStream(state, chars);
}
BENCHMARK(BM_OctagonsEncodingOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole run: flattening, ordering ("Distance" or "Chain"), hatch lines and encoding.
void BM_OctagonsFullRun(benchmark::State &state)
{
    measureRun(state, octagonsSnapshot(), state.range(0) != 0);
}
BENCHMARK(BM_OctagonsFullRun)->ArgName("distance")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The two designs whose generation time is held against the link time:
// - the 300 mm hatch: a 300 x 300 mm field of 10,000 octagons (100 x 100), filled only;
// - the 300 mm square, as the rectangle tool draws it, filled and outlined, and its outline
//   alone (a stream of about a hundred characters, where the fixed cost of a run shows).
job::RunObjectSnapshot square300Snapshot(int plotMode)
{
    QPainterPath path;
    path.addRect(QRectF(5, 5, 300, 300));
    job::RunObjectSnapshot s;
    s.type = job::DrawingType;
    s.plotMode = plotMode;
    s.scenePath = path;
    s.sceneRect = path.boundingRect();
    return s;
}

void BM_Hatch300Run(benchmark::State &state)
{
    job::RunObjectSnapshot s = octagonsSnapshot(100);
    s.plotMode = job::FillBit;
    measureRun(state, s);
}
BENCHMARK(BM_Hatch300Run)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Square300Run(benchmark::State &state)
{
    measureRun(state, square300Snapshot(job::FillBit | job::OutlineBit));
}
BENCHMARK(BM_Square300Run)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_Square300OutlineRun(benchmark::State &state)
{
    measureRun(state, square300Snapshot(job::OutlineBit));
}
BENCHMARK(BM_Square300OutlineRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The tool-path preview of the octagons as the Preview button makes it: the worker's polygons
// and ordering, then the fill and outline paths with their estimate, joined into the preview.
void BM_OctagonsPreview(benchmark::State &state)
{
    const job::RunObjectSnapshot s = octagonsSnapshot();
    const bool distance = state.range(0) != 0;
    const preview::ObjectSettings settings{s.plotMode, s.infill.DPI, s.infill.EngravingSpeed, s.outline.CuttingSpeed};
    int elements = 0;
    double minutes = 0;
    for (auto _ : state) {
        const QList<QPolygonF> polygons = getPolygonsFromPath(s.scenePath);
        const QList<QPolygonF> ordered = distance ? orderPolygonsByDistance(polygons) : orderPolygonsByChain(polygons);
        const preview::ObjectPreview result =
            preview::buildObjectPreview(polygons, ordered, settings, s.scenePath.boundingRect());
        QPainterPath previewPath = result.fillPath;
        previewPath.addPath(result.outlinePath);
        elements = previewPath.elementCount();
        minutes = result.minutes;
        benchmark::DoNotOptimize(previewPath);
    }
    state.counters["elements"] = elements;
    state.counters["minutes"] = minutes;
}
BENCHMARK(BM_OctagonsPreview)->ArgName("distance")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One step of the player: half of the octagons' preview path.
void BM_OctagonsPreviewPlayerStep(benchmark::State &state)
{
    const job::RunObjectSnapshot s = octagonsSnapshot();
    const QList<QPolygonF> polygons = getPolygonsFromPath(s.scenePath);
    const preview::ObjectPreview result = preview::buildObjectPreview(
        polygons, orderPolygonsByDistance(polygons),
        {s.plotMode, s.infill.DPI, s.infill.EngravingSpeed, s.outline.CuttingSpeed}, s.scenePath.boundingRect());
    QPainterPath previewPath = result.fillPath;
    previewPath.addPath(result.outlinePath);
    for (auto _ : state)
        benchmark::DoNotOptimize(preview::partialPreviewPath(previewPath, 50));
}
BENCHMARK(BM_OctagonsPreviewPlayerStep)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
