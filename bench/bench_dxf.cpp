// The DXF reader stage (file to paths in millimetres, before any item is made):
// a generated drawing of 100,000 LINEs and 5,000 ARCs next to ezdxf reading the
// same file (through python3, skipped when it is missing), and the library's read
// of it alone, whole and in parts; then a table of the
// drawings of the import benchmark and of large ARC and MTEXT files at 1/100,
// 1/10 and the full size, each the median of 3 runs next to ezdxf's median in
// the same run; then the time and peak memory of refusing drawings whose block
// references would make too much.
#include "io/dxfreader.h"
#include "io/dxfrecording.h"
#include "io/dxfsource.h"
#include "dxfdrawings.h"
#include "dxfpairs.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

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
    dxfbench::beginSection(out, "ENTITIES");
    auto line = [&out](double x1, double y1, double x2, double y2) { dxfbench::line(out, x1, y1, x2, y2); };
    for (int i = 0; i < squares; ++i) {
        const double x = (i % perRow) * pitch, y = (i / perRow) * pitch;
        line(x, y, x + side, y);
        line(x + side, y + side, x, y + side);
        line(x + side, y + side, x + side, y); // reversed
        line(x, y + side, x, y);
    }
    const double arcTop = (squares / perRow + 1) * pitch;
    for (int i = 0; i < arcs; ++i)
        dxfbench::arc(out, (i % perRow) * pitch + 5, arcTop + (i / perRow) * pitch, 3.0, 0.0, 180.0);
    dxfbench::endFile(out);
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

// The source alone: dxflib through the adapter into a receiver that keeps the
// records, the file read whole (range 0) next to the same file read in parts as
// the import reads it (range 1, one part per processor).
void BM_DxfSource(benchmark::State &state)
{
    const QString file = drawing().fileName;
    const qint64 partBytes = state.range(0) ? 0 : std::numeric_limits<qint64>::max();
    for (auto _ : state) {
        DxfRecording records;
        benchmark::DoNotOptimize(DxfLibSource::readFile(file, &records, nullptr, partBytes));
    }
}
BENCHMARK(BM_DxfSource)->ArgName("inParts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

using dxfbench::writeFile;

double medianMs(int runs, const std::function<bool()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!work())
            return -1;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool ezdxfReads(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VT_BENCH_DIR "/ezdxf_read.py"), file});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void readerNextToEzdxf(const QString &what, const QString &file)
{
    int paths = 0;
    qint64 points = 0;
    QString error;
    const double ours = medianMs(3, [&] {
        const DxfImportResult r = MV_DXF_Reader::readFile(file);
        paths = 0;
        points = 0;
        for (const auto &b : r.blocks) {
            paths += b.paths.size();
            for (const QPainterPath &p : b.paths)
                points += p.elementCount();
        }
        error = r.error;
        return true;
    });
    const double peer = medianMs(3, [&] { return ezdxfReads(file); });
    std::printf("%-34s reader %8.1f ms (%7d paths, %9lld points%s); ezdxf %8.1f ms; ezdxf / reader %6.1f\n",
                qPrintable(what), ours, paths, points, error.isEmpty() ? "" : ", refused", peer,
                peer > 0 ? peer / ours : 0.0);
    std::fflush(stdout);
}

// Resident memory of this process in kB: the peak since the last reset, and now.
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression re(QLatin1String(field) + QStringLiteral(":\\s+(\\d+) kB"));
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

void refusal(const QString &what, const QString &file)
{
    const bool reset = resetPeak();
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const DxfImportResult r = MV_DXF_Reader::readFile(file);
    const double ms = clock.nsecsElapsed() / 1e6;
    const qint64 peak = statusKb("VmHWM");
    std::printf("%-34s %s in %7.1f ms, peak memory %s%6.1f MB above the start (%d blocks)\n", qPrintable(what),
                r.error.contains(QLatin1String("too large")) ? "refused" : "NOT refused", ms, reset ? "" : "(not reset) ",
                (peak - before) / 1024.0, int(r.blocks.size()));
    std::fflush(stdout);
}

void readerTable()
{
    using namespace dxfbench;
    for (int scale : {100, 10, 1}) {
        const int n = 100000 / scale;
        readerNextToEzdxf(QStringLiteral("%1 scattered LINEs").arg(n),
                          writeFile(QStringLiteral("lines%1.dxf").arg(n), scatteredLines(n)));
    }
    for (int scale : {100, 10, 1}) {
        const int arcs = 20000 / scale, splines = 5000 / scale, inserts = 1000 / scale;
        readerNextToEzdxf(QStringLiteral("%1 arcs, %2 splines, %3 inserts").arg(arcs).arg(splines).arg(inserts),
                          writeFile(QStringLiteral("mixed%1.dxf").arg(scale), mixedDrawing(arcs, splines, inserts)));
    }
    for (int scale : {100, 10, 1}) {
        const int n = 100000 / scale;
        readerNextToEzdxf(QStringLiteral("%1 scattered ARCs").arg(n),
                          writeFile(QStringLiteral("arcs%1.dxf").arg(n), scatteredArcs(n)));
    }
    for (int scale : {100, 10, 1}) {
        const int bytes = (1 << 20) / scale;
        readerNextToEzdxf(QStringLiteral("one MTEXT of %1 KB").arg(bytes / 1024),
                          writeFile(QStringLiteral("mtext%1.dxf").arg(scale), bigMText(bytes)));
    }
    const QByteArray grid = circleGrid(1000, 1000);
    refusal(QStringLiteral("MINSERT 1000 x 1000 (%1 bytes)").arg(grid.size()), writeFile(QStringLiteral("grid.dxf"), grid));
    refusal(QStringLiteral("200,000 INSERTs"), writeFile(QStringLiteral("inserts.dxf"), manyInserts(200000)));
}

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
    readerTable();
    return 0;
}
