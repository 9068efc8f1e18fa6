#include "userwait.h"

#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/largepages.h"
#include "promptrecorder.h"
#include "tabclosebutton.h"
#include "widgets/mv_qaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace userwait {

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Sees the paints of every widget; tells `onPaint` as a paint of the canvas begins, and
// `onFrame` once the frame that holds it is on the screen: when the repaint of the canvas's
// window that held the paint has returned (the window's backing store is flushed as it
// ends), or, for a paint outside such a repaint, when the paint has returned.
class PaintWatch : public QObject
{
public:
    std::function<QWidget *()> canvas;
    std::function<void()> onPaint;
    std::function<void(QWidget *canvas)> onFrame;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event handed on below, on its way through the filters again.
        if (event == m_passing)
            return false;
        QWidget *shown = canvas ? canvas() : nullptr;
        if (!shown)
            return false;
        if (event->type() == QEvent::Paint && watched == shown) {
            onPaint();
            if (m_windowRepaints > 0) {
                m_canvasPainted = shown;
                return false;
            }
            pass(watched, event);
            onFrame(shown);
            return true;
        }
        if (event->type() == QEvent::UpdateRequest && watched == shown->window()) {
            ++m_windowRepaints;
            pass(watched, event);
            if (--m_windowRepaints == 0 && m_canvasPainted) {
                const QPointer<QWidget> painted = m_canvasPainted;
                m_canvasPainted.clear();
                onFrame(painted);
            }
            return true;
        }
        return false;
    }

private:
    void pass(QObject *watched, QEvent *event)
    {
        QEvent *const before = m_passing;
        m_passing = event;
        QCoreApplication::sendEvent(watched, event);
        m_passing = before;
    }

    QEvent *m_passing = nullptr;
    int m_windowRepaints = 0;
    QPointer<QWidget> m_canvasPainted;
};

// Waits until the renderer has drawn all it was given for `canvas`.
void finishRendering(QWidget *canvas)
{
    auto *gl = qobject_cast<QOpenGLWidget *>(canvas);
    if (!gl || !gl->context())
        return;
    gl->makeCurrent();
    gl->context()->functions()->glFinish();
    gl->doneCurrent();
}

// VT_BENCH_TURNS=<ms>: each gap longer than that between two ticks of a 10 ms timer (a long
// turn of the GUI thread's event loop) is told on standard error with the events delivered in
// it that took 3 ms or more until the next (receiver, its parent, the event type): a profiler
// of the eye, for the long turns of a measure.
class TurnTrace : public QObject
{
public:
    explicit TurnTrace(qint64 thresholdMs) : m_thresholdNs(thresholdMs * 1000000)
    {
        m_clock.start();
        qApp->installEventFilter(this);
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(10);
        connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
        m_ticker.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_entries.size() < 20000) {
            QObject *parent = watched->parent();
            m_entries.append({m_clock.nsecsElapsed(), threadCpuNs(),
                              QByteArray(watched->metaObject()->className()) + '(' + watched->objectName().toLatin1()
                                  + ")<" + (parent ? parent->metaObject()->className() : "-") + "> ev "
                                  + QByteArray::number(int(event->type()))});
        }
        return false;
    }

private:
    struct Entry {
        qint64 at, cpu;
        QByteArray what;
    };
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed(), cpu = threadCpuNs();
        if (now - m_lastTick >= m_thresholdNs) {
            std::fprintf(stderr, "turn of %.1f ms (GUI CPU %.1f ms) at %.3f s:\n", (now - m_lastTick) / 1e6,
                         (cpu - m_lastCpu) / 1e6, m_lastTick / 1e9);
            for (int i = 0; i < m_entries.size(); ++i) {
                const Entry &e = m_entries.at(i);
                const qint64 next = i + 1 < m_entries.size() ? m_entries.at(i + 1).at : now;
                const qint64 nextCpu = i + 1 < m_entries.size() ? m_entries.at(i + 1).cpu : cpu;
                if (next - e.at >= 3000000)
                    std::fprintf(stderr, "  %7.1f (CPU %6.1f) %s\n", (next - e.at) / 1e6, (nextCpu - e.cpu) / 1e6,
                                 e.what.constData());
            }
        }
        m_lastTick = now;
        m_lastCpu = cpu;
        m_entries.clear();
    }
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_thresholdNs;
    qint64 m_lastTick = 0, m_lastCpu = 0;
    QList<Entry> m_entries;
};

void traceTurns()
{
    static TurnTrace *trace = nullptr;
    const int ms = qEnvironmentVariableIntValue("VT_BENCH_TURNS");
    if (!trace && ms > 0)
        trace = new TurnTrace(ms);
}

} // namespace

QString Wait::text() const
{
    return QStringLiteral("%1 ms (longest stall %2 ms, GUI CPU %3 ms in it, %4 ms in all)%5")
        .arg(wallMs, 0, 'f', 1)
        .arg(longestStallMs, 0, 'f', 1)
        .arg(longestTurnCpuMs, 0, 'f', 1)
        .arg(totalCpuMs, 0, 'f', 1)
        .arg(timedOut ? QStringLiteral(" TIMED OUT") : QString());
}

Wait measure(const std::function<void()> &action, const std::function<bool()> &ready,
             const std::function<QWidget *()> &canvas, int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer clock;
    Wait wait;
    qint64 lastTick = 0, lastCpu = 0, startCpu = 0, longest = 0, longestCpu = 0, readyAt = -1;
    bool over = false;
    // The last paint of the canvas: when it ended, and whether it left no picture in the making
    // (the canvas starts settled, as it was painted before the action).
    qint64 lastPaintEnd = -1;
    bool lastPaintCorrect = true;
    int paintsSinceReady = 0, quietTicks = 0;
    // Closes the gap since the last tick (at a tick, and at the end).
    auto gapEnds = [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNs();
        if (now - lastTick > longest) {
            longest = now - lastTick;
            longestCpu = cpu - lastCpu;
        }
        lastTick = now;
        lastCpu = cpu;
        return now;
    };
    auto seeReady = [&] {
        if (readyAt < 0 && ready())
            readyAt = clock.nsecsElapsed();
        return readyAt >= 0;
    };
    // `shownAt`: when the frame that shows the result ended (now, when not given).
    auto end = [&](bool timedOut, qint64 shownAt = -1) {
        if (over)
            return;
        over = true;
        const qint64 now = gapEnds();
        wait.wallMs = (shownAt >= 0 ? shownAt : now) / 1e6;
        wait.totalCpuMs = (lastCpu - startCpu) / 1e6;
        wait.timedOut = timedOut;
        loop.quit();
    };

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    // VT_BENCH_TRACE=1: a line a second on where a wait stands, for a wait that does not end.
    const bool trace = qEnvironmentVariableIntValue("VT_BENCH_TRACE") != 0;
    qint64 tracedAt = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gapEnds();
        if (trace && clock.elapsed() - tracedAt >= 1000) {
            tracedAt = clock.elapsed();
            std::fprintf(stderr,
                         "userwait: %.1f s, ready %d, %d frames (%d since ready, the last %s), %d pictures in the "
                         "making\n",
                         tracedAt / 1e3, int(ready()), wait.frames, paintsSinceReady,
                         lastPaintCorrect ? "correct" : "stale", grouppicture::viewPicturesInFlight());
        }
        if (clock.elapsed() > timeoutMs) {
            end(true);
        } else if (seeReady()) {
            // Without a canvas to show it, the result being there is all. When the last step
            // of the result changed nothing the canvas shows, no paint follows: the canvas
            // shows it from its last frame, if that one was correct, once two ticks have
            // passed without a paint (a repaint asked for comes in the next turn).
            if (!canvas())
                end(false);
            else if (++quietTicks > 2 && lastPaintCorrect && grouppicture::viewPicturesInFlight() == 0)
                end(false, std::max(readyAt, lastPaintEnd));
        }
    });

    PaintWatch watch;
    watch.canvas = canvas;
    // Whether the result was there as the paints of the frame to come began.
    bool frameAfterReady = false;
    watch.onPaint = [&] {
        if (over)
            return;
        ++wait.frames;
        if (seeReady()) {
            ++paintsSinceReady;
            frameAfterReady = true;
        }
        quietTicks = 0;
    };
    // A frame is correct when no paint in it left a picture in the making.
    watch.onFrame = [&](QWidget *painted) {
        const bool afterReady = frameAfterReady;
        frameAfterReady = false;
        if (over)
            return;
        lastPaintCorrect = grouppicture::viewPicturesInFlight() == 0;
        finishRendering(painted);
        lastPaintEnd = clock.nsecsElapsed();
        if (afterReady && lastPaintCorrect)
            end(false);
    };
    qApp->installEventFilter(&watch);

    // The long turns told of (VT_BENCH_TURNS) are told within a measure or without.
    const bool turnsTold = qEnvironmentVariableIntValue("VT_BENCH_TURNS") > 0;
    if (turnsTold)
        std::fprintf(stderr, "measure begins\n");
    clock.start();
    startCpu = lastCpu = threadCpuNs();
    ticker.start();
    action();
    if (!over)
        loop.exec();
    qApp->removeEventFilter(&watch);
    ticker.stop();
    wait.readyMs = readyAt >= 0 ? readyAt / 1e6 : wait.wallMs;
    wait.longestStallMs = longest / 1e6;
    wait.longestTurnCpuMs = longestCpu / 1e6;
    if (turnsTold)
        std::fprintf(stderr, "measure ends: %s\n", qPrintable(wait.text()));
    return wait;
}

Wait median(const QList<Wait> &runs)
{
    Wait m;
    if (runs.isEmpty())
        return m;
    auto mid = [&runs](auto field) {
        QList<double> values;
        for (const Wait &w : runs)
            values << double(w.*field);
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    m.wallMs = mid(&Wait::wallMs);
    m.readyMs = mid(&Wait::readyMs);
    m.longestStallMs = mid(&Wait::longestStallMs);
    m.longestTurnCpuMs = mid(&Wait::longestTurnCpuMs);
    m.totalCpuMs = mid(&Wait::totalCpuMs);
    m.frames = int(mid(&Wait::frames));
    m.timedOut = std::any_of(runs.begin(), runs.end(), [](const Wait &w) { return w.timedOut; });
    return m;
}

void settleCanvases(QWidget *window)
{
    // Benchmarks with a window of their own tell of long turns too.
    traceTurns();
    QElapsedTimer clock;
    clock.start();
    auto hidden = [window] {
        for (MV_QGraphicsView *view : window->findChildren<MV_QGraphicsView *>())
            if (view->isVisible() && !view->viewport()->isVisible())
                return true;
        return false;
    };
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (hidden() && clock.elapsed() < 5000);
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms || grouppicture::rendersInFlight() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int runOnEachCanvas(int argc, char **argv)
{
    (void)argc;
    platform::restartWithLargeHeapPages(argv);
    if (qEnvironmentVariableIsSet("VT_BENCH_CANVAS"))
        return -1;
    int status = 0;
    for (const char *kind : {"default", "raster"}) {
        std::printf("=== %s canvas ===\n", kind);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            setenv("VT_BENCH_CANVAS", kind, 1);
            if (std::string(kind) == "raster")
                setenv("QT_XCB_GL_INTEGRATION", "none", 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int childStatus = 1;
        if (child < 0 || waitpid(child, &childStatus, 0) < 0 || !WIFEXITED(childStatus)
            || WEXITSTATUS(childStatus) != 0)
            status = 1;
    }
    return status;
}

QString canvasName()
{
    return qEnvironmentVariable("VT_BENCH_CANVAS") == QLatin1String("raster") ? QStringLiteral("raster")
                                                                              : QStringLiteral("default canvas");
}

QString canvasOf(const MV_QGraphicsView *view)
{
    return view && qobject_cast<QOpenGLWidget *>(view->viewport()) ? QStringLiteral("OpenGL")
                                                                   : QStringLiteral("raster");
}

ShownWindow::ShownWindow() : m_prompts(new PromptRecorder)
{
    traceTurns();
    initApplicationResources();
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    m_window.reset(new MainWindow);
    m_window->resize(1400, 900);
    m_window->show();
    // Start from the window as the user sees it.
    settleCanvases(m_window.get());
    settle();
}

ShownWindow::~ShownWindow()
{
    m_window.reset();
    QDir::setCurrent(m_oldDir);
}

CentralWindowController *ShownWindow::central() const
{
    return m_window->controller->centralWindowController;
}

QWidget *ShownWindow::currentCanvas() const
{
    MV_QGraphicsView *view = central()->currentView;
    return view ? view->viewport() : nullptr;
}

void ShownWindow::openThroughMenu(const QString &path)
{
    m_prompts->fileAnswers << QStringList{path};
    m_window->mainMenu->openAction->trigger();
}

void ShownWindow::closeTabOf(MV_QGraphicsView *view)
{
    CentralWindow *tabs = central()->centralWindow;
    tabCloseButton(tabs, tabs->indexOf(view))->click();
}

} // namespace userwait

namespace userwait {

QList<MV_PlotObject *> smallObjects(int groups, int perGroup)
{
    QList<MV_PlotObject *> objects;
    const int blocks = groups > 0 ? groups : 1;
    const int columns = groups > 0 ? 100 : 450;
    for (int g = 0; g < blocks; ++g) {
        QList<QPainterPath> paths;
        for (int i = 0; i < perGroup; ++i) {
            QPainterPath p;
            const double x = (i % columns) * 4.0, y = (i / columns) * 4.0 + g;
            p.moveTo(x, y);
            p.lineTo(x + 2, y);
            p.cubicTo(x + 2.5, y, x + 3, y + 0.5, x + 3, y + 1);
            p.lineTo(x, y + 2);
            p.closeSubpath();
            paths << p;
        }
        if (groups > 0) {
            MV_GroupItem *group = createGroupFromPaths(paths, QStringLiteral("SVG Item: %1 Paths").arg(perGroup), {});
            group->setPlotMode(2);
            objects << group;
            continue;
        }
        for (int i = 0; i < paths.size(); ++i) {
            auto *drawing = new MV_DrawingItem(paths.at(i), QStringLiteral("Path %1").arg(i), QTransform());
            drawing->setPlotMode(2);
            objects << drawing;
        }
    }
    return objects;
}

QString documentFile(const QString &path, const QList<MV_PlotObject *> &objects)
{
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        scene.appendPlotObjects(objects);
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_5_6);
        stream << &scene;
        out.commit();
        // Items leave a scene in linear time only once it has polished them (a turn of the
        // event loop after they were added); without it Qt looks each one up in a list.
        QCoreApplication::processEvents();
    }
    return path;
}

} // namespace userwait
