// DXF import of a generated drawing of 100,000 LINEs and 5,000 ARCs, next to
// ezdxf reading the same file (through python3, skipped when it is missing).
#include "io/dxfreader.h"
#include "dxfpairs.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 25,000 squares of four LINEs (each square's sides out of order, one reversed)
// on a grid, and 5,000 half-circle ARCs; millimetres with extents.
QByteArray generatedDrawing()
{
    QByteArray out;
    out.reserve(12 << 20);
    const int squares = 25000, arcs = 5000, perRow = 200;
    const double pitch = 10.0, side = 6.0;
    const double width = perRow * pitch, height = (squares / perRow + arcs / perRow + 2) * pitch;
    dxfHeaderSection(out, width, height);
    pair(out, 0, "SECTION");
    pair(out, 2, "ENTITIES");
    auto line = [&out](double x1, double y1, double x2, double y2) {
        pair(out, 0, "LINE");
        pair(out, 8, "0");
        pair(out, 10, x1);
        pair(out, 20, y1);
        pair(out, 11, x2);
        pair(out, 21, y2);
    };
    for (int i = 0; i < squares; ++i) {
        const double x = (i % perRow) * pitch, y = (i / perRow) * pitch;
        line(x, y, x + side, y);
        line(x + side, y + side, x, y + side);
        line(x + side, y + side, x + side, y); // reversed
        line(x, y + side, x, y);
    }
    const double arcTop = (squares / perRow + 1) * pitch;
    for (int i = 0; i < arcs; ++i) {
        pair(out, 0, "ARC");
        pair(out, 8, "0");
        pair(out, 10, (i % perRow) * pitch + 5);
        pair(out, 20, arcTop + (i / perRow) * pitch);
        pair(out, 40, 3.0);
        pair(out, 50, 0.0);
        pair(out, 51, 180.0);
    }
    pair(out, 0, "ENDSEC");
    pair(out, 0, "EOF");
    return out;
}

struct Drawing {
    QTemporaryDir dir;
    QString fileName;
    Drawing()
    {
        fileName = dir.filePath("generated.dxf");
        QSaveFile f(fileName);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(generatedDrawing());
            f.commit();
        }
    }
};

Drawing &drawing()
{
    static Drawing d;
    return d;
}

void BM_ImportDxf(benchmark::State &state)
{
    const QString file = drawing().fileName;
    int paths = 0;
    for (auto _ : state) {
        const DxfImportResult r = MV_DXF_Reader::readFile(file);
        paths = 0;
        for (const auto &b : r.blocks)
            paths += b.paths.size();
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = paths;
}
BENCHMARK(BM_ImportDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EzdxfReadsSameFile(benchmark::State &state)
{
    const QString file = drawing().fileName;
    const QString script = QStringLiteral(VT_BENCH_DIR "/ezdxf_read.py");
    const QStringList args{script, file};
    {
        QProcess probe;
        probe.start("/usr/bin/python3", {script, "--probe"});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            state.SkipWithError("python3 with ezdxf is not installed");
            return;
        }
    }
    for (auto _ : state) {
        QProcess p;
        p.start("/usr/bin/python3", args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("ezdxf could not read the file");
            return;
        }
    }
}
BENCHMARK(BM_EzdxfReadsSameFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // text outlines need fonts; no window is shown
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
