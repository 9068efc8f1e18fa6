// Start-up: the time from launching the application to its main window being shown, on the X
// display the benchmark runs under (make bench runs it under Xvfb). Each launch starts the built
// program in a fresh working directory (its settings files are relative to it), watches the X
// server until a viewable top-level window carries the main window's title, then ends the
// program. The splash before it is meant to last about a second.
//
// "slowPaint" launches with QT_SCALE_FACTOR=2: four times the pixels for every repaint of the
// splash's blurred glow, so that each repaint takes longer than the splash's 5 ms tick, as on a
// bare X server of a slow machine; the splash must last about a second all the same.
//
// VT_STARTUP_APP names another build of the program to launch instead (to compare two builds in
// one session).
#include "app/appfonts.h"
#include "app/splashscreen.h"
#include "widgets/dropshadow.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstring>

namespace {

const char *const MainWindowTitle = "Vantrel 5.10";
constexpr int LaunchTimeoutMs = 60000;

// Windows come and go while the tree is read; a request about one that has gone fails, which
// only means it is not the main window.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

bool isTitled(Display *display, Window window)
{
    char *name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    const bool match = std::strcmp(name, MainWindowTitle) == 0;
    XFree(name);
    return match;
}

bool isViewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A viewable window with the main window's title among the root's children or, under a window
// manager that wraps them in frames, their children.
bool mainWindowShown(Display *display, Window parent, int depth)
{
    Window root = 0;
    Window ignored = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (isTitled(display, children[i]))
            found = isViewable(display, children[i]);
        else if (depth > 0)
            found = mainWindowShown(display, children[i], depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

QString applicationPath()
{
    const QByteArray chosen = qgetenv("VT_STARTUP_APP");
    return chosen.isEmpty() ? QStringLiteral(VT_APP_PATH) : QString::fromLocal8Bit(chosen);
}

// Seconds from the launch to the main window shown, or a negative value on failure.
double launchToMainWindow(Display *display, bool slowPaint, QString *error)
{
    QTemporaryDir workDir;
    QProcess app;
    app.setWorkingDirectory(workDir.path());
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (slowPaint)
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    app.setProcessEnvironment(environment);

    QElapsedTimer clock;
    clock.start();
    app.start(applicationPath(), QStringList());
    double seconds = -1;
    if (!app.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start ") + applicationPath();
    } else {
        while (clock.elapsed() < LaunchTimeoutMs && app.state() == QProcess::Running) {
            if (mainWindowShown(display, DefaultRootWindow(display), 1)) {
                seconds = clock.nsecsElapsed() / 1e9;
                break;
            }
            QThread::msleep(2);
        }
        if (seconds < 0)
            *error = QStringLiteral("no main window within the time limit");
    }
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return seconds;
}

void BM_LaunchToMainWindow(benchmark::State &state)
{
    Display *display = XOpenDisplay(nullptr);
    XSetErrorHandler(ignoreXError);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    const bool slowPaint = state.range(0) != 0;
    for (auto _ : state) {
        QString error;
        const double seconds = launchToMainWindow(display, slowPaint, &error);
        if (seconds < 0) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.SetIterationTime(seconds);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_LaunchToMainWindow)
    ->ArgName("slowPaint")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// One tick's repaint of the splash: the glow changes colour and the splash repaints at once.
// "plainShadow" puts back the widget family's plain drop shadow, which blurs the frame's empty
// picture on every repaint, beside the splash's own glow, which skips that.
void BM_SplashTickRepaint(benchmark::State &state)
{
    initApplicationResources();
    SplashScreen splash;
    splash.timer.stop();
    if (state.range(0) != 0)
        applyDropShadow(splash.splashFrame, 30, QColor(0, 24, 250), QPoint(0, 0));
    splash.show();
    QCoreApplication::processEvents();
    auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(splash.splashFrame->graphicsEffect());
    int tick = 0;
    for (auto _ : state) {
        const double hue = qMin(1.0, (tick++ % 143) / 100.0 * 0.7);
        glow->setColor(QColor::fromHsvF(float(hue), 1, 1, 1));
        splash.repaint();
    }
}
BENCHMARK(BM_SplashTickRepaint)->ArgName("plainShadow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
