// SVG import of a generated drawing of 50,000 small paths, next to QSvgRenderer
// loading the same file in the same run.
#include "io/svgparser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int pathCount = 50000;

// 500 groups of 100 paths each, every path a small closed shape with lines,
// curves and an arc, the groups moved by translate transforms; millimetres.
QByteArray generatedDrawing()
{
    QByteArray out;
    out.reserve(8 << 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" viewBox=\"0 0 1000 1000\">\n";
    const int perGroup = 100;
    for (int g = 0; g < pathCount / perGroup; ++g) {
        out += "<g transform=\"translate(" + QByteArray::number((g % 25) * 40) + ","
            + QByteArray::number((g / 25) * 40) + ")\">\n";
        for (int i = 0; i < perGroup; ++i) {
            const double x = (i % 10) * 4.0, y = (i / 10) * 4.0;
            out += "<path d=\"M" + QByteArray::number(x) + "," + QByteArray::number(y)
                + " l2,0 c0.5,0 1,0.5 1,1 a1,1 0 0 1 -1,1 s-1.5,0.2 -2,0 z\" "
                  "fill=\"none\" stroke=\"#000\" stroke-width=\"0.1\"/>\n";
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

const QString &drawingFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("paths.svg"));
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(generatedDrawing());
            out.commit();
        }
        return path;
    }();
    return file;
}

void BM_ImportSvg(benchmark::State &state)
{
    const QString file = drawingFile();
    for (auto _ : state) {
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(file, error);
        if (paths.size() != pathCount || !error.isEmpty())
            state.SkipWithError("unexpected import result");
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = pathCount;
}
BENCHMARK(BM_ImportSvg)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QSvgRendererLoadsSameFile(benchmark::State &state)
{
    const QString file = drawingFile();
    for (auto _ : state) {
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            state.SkipWithError("QSvgRenderer could not load the file");
        benchmark::DoNotOptimize(renderer.viewBoxF());
    }
}
BENCHMARK(BM_QSvgRendererLoadsSameFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// One timed load of each, printed as the ratio import / QSvgRenderer.
void printRatio()
{
    const QString file = drawingFile();
    QElapsedTimer timer;
    timer.start();
    QString error;
    const int paths = SVGParser::parseSvgFile(file, error).size();
    const qint64 importNs = timer.nsecsElapsed();
    timer.restart();
    const bool valid = QSvgRenderer(file).isValid();
    const qint64 rendererNs = timer.nsecsElapsed();
    std::printf("SVG import of %d paths: %.1f ms; QSvgRenderer load: %.1f ms (%s); ratio %.2f\n", paths,
                importNs / 1e6, rendererNs / 1e6, valid ? "valid" : "invalid", double(importNs) / rendererNs);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio();
    return 0;
}
