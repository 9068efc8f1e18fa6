// Dithering a 5000 x 5000 photograph with each kernel, next to ImageMagick's
// "convert -dither FloydSteinberg -monochrome" on the same picture, and tracing it next to the
// potrace program, in the same run. The outside programs are skipped when they are missing.
#include "geometry/ditherengine.h"
#include "geometry/imageops.h"
#include "io/bitmaptrace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Buffers, files, program arguments and printed sizes all follow from this. One grey picture is
// 25,000,000 bytes, which fits an int; Side * Side is computed in int in places, so a value above
// 46,340 would overflow there.
constexpr int Side = 5000;

// Made at the first call and removed with its contents when the process ends, so paths built from
// it hold for the whole run.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString convertProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("convert"));
}

QString potraceProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("potrace"));
}

// Waits without a time limit, as a run on this picture may outlast Qt's default of 30 seconds. The
// result is false when the program cannot start, crashes or exits with a non-zero code.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The picture: a plasma fractal from ImageMagick (a photograph-like texture of soft clouds and
// edges), as raw 8-bit grey; without ImageMagick, soft waves made here.
const QString &greyFile()
{
    // Built once and then shared, so both sides of each comparison work from the same pixels. The
    // fixed seed keeps the fractal from changing between runs.
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("photo.gray"));
        const QString size = QStringLiteral("%1x%1").arg(Side);
        if (!convertProgram().isEmpty()
            && run(convertProgram(), {"-size", size, "-seed", "7", "plasma:fractal", "-colorspace", "Gray",
                                      "-depth", "8", "gray:" + file}))
            return file;
        // Reached also when convert is there but fails; the file is then written anew under the
        // same name.
        QByteArray bytes(Side * Side, Qt::Uninitialized);
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                bytes[y * Side + x] = char(127.5 + 60 * std::sin(x / 97.0) * std::cos(y / 131.0)
                                           + 60 * std::sin((x + y) / 413.0));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return file;
    }();
    return path;
}

const std::vector<uint8_t> &greyBuffer()
{
    static const std::vector<uint8_t> buffer = [] {
        QFile in(greyFile());
        // Starts all white, so a file that is missing or too short leaves white pixels instead of
        // undefined ones; the qMin below cuts off a file that is too long.
        std::vector<uint8_t> b(size_t(Side) * Side, 255);
        if (in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            std::memcpy(b.data(), bytes.constData(), qMin(size_t(bytes.size()), b.size()));
        }
        return b;
    }();
    return buffer;
}

const QImage &greyImage()
{
    static const QImage image = [] {
        // Copied row by row because QImage aligns each scan line to 4 bytes: a Side that is not a
        // multiple of 4 would leave padding that a single copy would run into.
        QImage img(Side, Side, QImage::Format_Grayscale8);
        for (int y = 0; y < Side; ++y)
            std::memcpy(img.scanLine(y), greyBuffer().data() + size_t(y) * Side, Side);
        return img;
    }();
    return image;
}

// The ink of the tracer's threshold (grey below 127) as a binary PBM.
const QString &pbmFile()
{
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("photo.pbm"));
        QByteArray out = "P4\n" + QByteArray::number(Side) + ' ' + QByteArray::number(Side) + '\n';
        // PBM rows start on a whole byte, so the width is rounded up: 5000 pixels take 625 bytes,
        // 5001 would take 626.
        const int rowBytes = (Side + 7) / 8;
        for (int y = 0; y < Side; ++y) {
            QByteArray row(rowBytes, 0);
            // The leftmost pixel is the highest bit and a set bit is black: pixel 10 goes into
            // byte 1 with the mask 0x80 >> 2 = 0x20.
            for (int x = 0; x < Side; ++x)
                if (greyBuffer()[size_t(y) * Side + x] < 127)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            out += row;
        }
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(out);
        return file;
    }();
    return path;
}

void BM_DitherKernel(benchmark::State &state)
{
    const uint8_t kernel = uint8_t(state.range(0));
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        // The engine gets a writable pointer, so each iteration starts from a fresh copy. Copying,
        // and making the picture at the first call, stay outside the timing; setting up the engine
        // is inside it.
        state.PauseTiming();
        buffer = greyBuffer();
        state.ResumeTiming();
        DitherEngine engine;
        engine.init(Side, Side, 0);
        engine.errorDiffuse(buffer.data(), 1, kernel);
        benchmark::DoNotOptimize(buffer.data());
    }
    // The counter is given per iteration and the library multiplies it by their number: 25 Mpx in
    // 3 iterations taking 0.6 s in total give 125 Mpx/s.
    state.counters["Mpx/s"] =
        benchmark::Counter(double(Side) * Side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
// The range includes both ends, so nine kernels are run, each number passed to errorDiffuse as it
// is.
BENCHMARK(BM_DitherKernel)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(3);

// The dithering tool's whole step on the image: copy out, diffuse, copy back.
void BM_DitherToolFloydSteinberg(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::errorDiffusion(greyImage(), DitherEngine::FloydSteinberg));
}
BENCHMARK(BM_DitherToolFloydSteinberg)->Unit(benchmark::kMillisecond)->Iterations(3);

QStringList imageMagickArguments(bool dither)
{
    // Raw grey data has no header, so size and depth must stand before the input name.
    QStringList a{"-size", QStringLiteral("%1x%1").arg(Side), "-depth", "8", "gray:" + greyFile()};
    if (dither)
        a << "-dither" << "FloydSteinberg" << "-monochrome";
    a << "gray:" + workDir().filePath(QStringLiteral("im_out.gray"));
    return a;
}

// ImageMagick on the same picture; without the dithering it measures its reading and writing.
void BM_ImageMagick(benchmark::State &state, bool dither)
{
    if (convertProgram().isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    // Makes the picture before the clock runs; otherwise the first iteration would include
    // generating it.
    greyFile();
    for (auto _ : state)
        if (!run(convertProgram(), imageMagickArguments(dither)))
            state.SkipWithError("convert failed");
}
BENCHMARK_CAPTURE(BM_ImageMagick, FloydSteinbergMonochrome, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ImageMagick, ReadWriteOnly, false)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TraceImage(benchmark::State &state)
{
    // Built here so that the first traced iteration does not pay for it.
    greyImage();
    int shapes = 0;
    for (auto _ : state) {
        // 1.0, 0.2 and 2 match --alphamax, --opttolerance and --turdsize in the potrace calls, and
        // 127 matches the threshold in pbmFile. Change them together, here and in printRatios, or
        // the two sides no longer do the same work.
        const QList<TracedShape> traced = traceImageToShapes(greyImage(), 127, 1.0, 0.2, 2);
        shapes = traced.size();
        benchmark::DoNotOptimize(traced);
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_TraceImage)->Unit(benchmark::kMillisecond)->Iterations(2);

// The potrace program on the same ink, from a PBM file to an SVG file.
void BM_PotraceProgram(benchmark::State &state)
{
    if (potraceProgram().isEmpty()) {
        state.SkipWithError("potrace is not installed");
        return;
    }
    // Written before the loop, so potrace's time leaves out the thresholding, while ours starts
    // from the grey image.
    const QString in = pbmFile();
    const QString out = workDir().filePath(QStringLiteral("photo.svg"));
    for (auto _ : state)
        if (!run(potraceProgram(), {"--svg", "--turdsize", "2", "--alphamax", "1", "--opttolerance", "0.2",
                                    "--output", out, in}))
            state.SkipWithError("potrace failed");
}
BENCHMARK(BM_PotraceProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

double timedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// One timed run of each pair, printed as ratios ours / theirs.
void printRatios()
{
    const double ours = timedMs([] { imageops::errorDiffusion(greyImage(), DitherEngine::FloydSteinberg); });
    if (!convertProgram().isEmpty()) {
        const double im = timedMs([] { run(convertProgram(), imageMagickArguments(true)); });
        // The same command without dithering, to be subtracted as the cost of starting the
        // program, reading and writing.
        const double io = timedMs([] { run(convertProgram(), imageMagickArguments(false)); });
        // With ours 100 ms, ImageMagick 600 ms and 200 ms of that for files, the ratios are 0.17
        // and 100 / 400 = 0.25. The qMax keeps the divisor at 1 ms or more when noise makes the
        // plain run as slow as the dithering one.
        std::printf("Floyd-Steinberg on %dx%d: ours %.1f ms; ImageMagick %.1f ms (of which %.1f ms reading and "
                    "writing); ratio %.2f, %.2f against its dithering alone\n",
                    Side, Side, ours, im, io, ours / im, ours / qMax(1.0, im - io));
    }
    if (!potraceProgram().isEmpty()) {
        // Creates the file beforehand; the call inside the timed lambda then only returns its
        // path.
        pbmFile();
        const double trace = timedMs([] { traceImageToShapes(greyImage(), 127, 1.0, 0.2, 2); });
        const QString out = workDir().filePath(QStringLiteral("photo.svg"));
        const double program = timedMs([&] {
            run(potraceProgram(), {"--svg", "--turdsize", "2", "--alphamax", "1", "--opttolerance", "0.2",
                                   "--output", out, pbmFile()});
        });
        std::printf("Tracing %dx%d: ours %.1f ms; potrace program %.1f ms; ratio %.2f\n", Side, Side, trace,
                    program, trace / program);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the benchmark library reads the arguments, since Qt removes its own options
    // from them and the check below rejects what neither knows.
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Not a registered benchmark, so it runs whatever filter was given on the command line.
    printRatios();
    return 0;
}
