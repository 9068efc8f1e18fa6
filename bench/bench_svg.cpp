// SVG import of a generated drawing of 50,000 small paths, next to QSvgRenderer
// loading the same file in the same run; and the tokens of the file alone, by the plain
// XML reader next to QXmlStreamReader.
#include "io/plainxmlreader.h"
#include "io/svgparser.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times loading one generated SVG through SVGParser and through QSvgRenderer, and reading its
// tokens with two XML readers. The drawing is built and written once, on the first request for its
// path, and every measurement then reads that same file. The registered benchmarks run first under
// the library's control. A separate hand-timed comparison follows them, whatever benchmark filter
// was given, and prints a single ratio.
constexpr int pathCount = 50000;

// 500 groups of 100 paths each, every path a small closed shape with lines,
// curves and an arc, the groups moved by translate transforms; millimetres.
QByteArray generatedDrawing()
{
    // The viewBox matches the size in millimetres, so one user unit is 1 mm. Groups stand 40 mm
    // apart, 25 to a row: group 499 moves by (960, 760). Inside a group the paths sit in 4 mm
    // cells, so i = 57 starts at (28, 20); each shape is about 3 mm wide and stays clear of its
    // neighbours.
    QByteArray out;
    // A path takes roughly 120 bytes, so the whole text is about 6 MB and fits the 8 MiB reserved
    // without regrowing.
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
    // Declared before the path, so it exists when the initialiser below runs; its destructor
    // removes the folder at exit, which keeps the file available for the whole run.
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
    // Fetched before the loop, so generating and writing the drawing never counts as import time.
    const QString file = drawingFile();
    for (auto _ : state) {
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(file, error);
        // Each path element must come back as one painter path; a partial import would otherwise
        // pass for a fast one.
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

// The tokens alone: the SVG reader's plain XML reader and QXmlStreamReader reading the
// same file, doing nothing with them.
void BM_PlainXmlReaderTokens(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(drawingFile());
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        PlainXmlReader reader(file, {});
        int tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        // A reader that stops early also ends the loop, and its short time would be misleading.
        if (reader.gaveUp())
            state.SkipWithError("the plain reader gave up");
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_PlainXmlReaderTokens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QXmlStreamReaderTokens(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(drawingFile());
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QXmlStreamReader reader(&file);
        // Keeps namespace resolution part of the measured work.
        reader.setNamespaceProcessing(true);
        int tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError())
            state.SkipWithError("QXmlStreamReader reports an error");
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_QXmlStreamReaderTokens)->Unit(benchmark::kMillisecond)->Iterations(5);

// Three timed loads of each, taken in turn, printed as the ratio of the medians
// import / QSvgRenderer.
void printRatio()
{
    const QString file = drawingFile();
    std::vector<double> importMs, rendererMs;
    int paths = 0;
    bool valid = true;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        paths = SVGParser::parseSvgFile(file, error).size();
        importMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        // The temporary renderer is destroyed within this statement, so its teardown is timed too,
        // as is that of the import's path list above.
        valid = valid && QSvgRenderer(file).isValid();
        rendererMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Sorting puts the median of the three at index 1: 410, 395 and 520 ms give 410, so one slow
    // round does not shift the ratio.
    std::sort(importMs.begin(), importMs.end());
    std::sort(rendererMs.begin(), rendererMs.end());
    std::printf("SVG import of %d paths: %.1f ms; QSvgRenderer load: %.1f ms (%s); ratio %.2f (medians of 3)\n", paths,
                importMs[1], rendererMs[1], valid ? "valid" : "invalid", importMs[1] / rendererMs[1]);
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the application object, which picks its platform plugin when constructed; a
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
