// Imports end to end, from the file to the objects in a shown document (scene, canvas
// view and layers tree), each next to its peer in the same run; the longest stall of
// the GUI thread while each runs (the longest gap between ticks of a 10 ms timer);
// the heap memory each imported object takes; the open, save and close of a
// document of 200,000 objects; and the tabs of two documents (open, switch, select
// all, deselect all, close). Growth is reported at 1/100, 1/10 and the full size.
// "actions" measures the whole-document actions of a document of 4,000 and of 20,000
// separate drawings through the window's own actions (select all, a nudge, paste, undo and
// redo, delete, group, ungroup), each until its result is selected as it should be and a
// frame painted with it has nothing left to draw; the longest stall with the GUI thread's
// CPU time in it, and that thread's CPU time in all. Run it under Xvfb with
// QT_QPA_PLATFORM=xcb, once as it is (the default canvas) and once with
// QT_XCB_GL_INTEGRATION=none (raster).
// "items" measures the making of the objects alone, from the paths a reader made, and
// frames of the canvas showing them. "canvas" measures the painting of a large imported
// group with the raster and the OpenGL viewport: frames zoomed to fit and zoomed in,
// the longest stall while it lands, while the view is zoomed in and out with the wheel
// and while it is panned; with pictures of the group drawn off the GUI thread and, next
// to it in the same run, with the group drawn straight onto the view at every frame.
//
// Peers: QSvgRenderer loading the same SVG file; ezdxf (python3) reading the same
// DXF file and iterating its entities, block references expanded. The full sizes are
// the median of 3 runs of ours and of the peer's, in the same run of the benchmark.
// An import runs as a user runs it: the window's Add SVG or Add DXF action on a new
// document of the window as the user has it, the file chosen in its dialog; it ends when its objects have landed in the document (one undo step, selected),
// or it was refused, and a correct frame of the canvas shows them (see userwait.h); the
// ratio to the peer is taken on that whole. The peak memory is the growth of the resident
// set from the action on. The process CPU is that of all the benchmark's threads over the
// same time (its child processes, the peer's and the busy ones, left out), with the first
// writes to its pages meanwhile: on a loaded machine these move far less than wall times. The imports are measured once on the machine as it is, and again
// with 4 processes burning a core each beside the benchmark ("busy"), ours and the peer's
// alike. The whole benchmark runs twice: with the default canvas, then with raster.
#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/editingparts.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "dxfdrawings.h"
#include "io/dxfreader.h"
#include "io/svgparser.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/itemfactory.h"
#include "model/grouppicture.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_treeitem.h"
#include "model/sceneimport.h"
#include "platform/freedmemory.h"
#include "promptrecorder.h"
#include "tabclosebutton.h"
#include "tools/imagepanelcontroller.h"
#include "tools/toppanelcontroller.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMap>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtConcurrent>

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using dxfbench::writeFile;

// Heap bytes in use.
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// A line "<key>: <n> kB" of /proc/self/status, in MB.
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The growth of the resident set from its making to its highest since, in MB.
class PeakMemory
{
public:
    PeakMemory()
    {
        // "5" sets the highest resident set back to the present one.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_start = statusMb("VmRSS:");
    }
    double grownMb() const { return statusMb("VmHWM:") - m_start; }

private:
    double m_start = 0;
};

// Processes that each burn a core while they live, beside the benchmark: the machine a
// user imports on is seldom idle, and the import's workers compete with them.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0)
                m_pids.append(pid);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t pid : qAsConst(m_pids)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

private:
    QList<pid_t> m_pids;
};

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Runs `work`, which returns at once and ends by calling `done`, or runs to its end
// itself; measures the wall time until then and the longest gap between ticks of a
// 10 ms timer meanwhile and during the first repaint after it (a synchronous `work`
// is one gap as long as itself).
struct Run {
    double ms = 0;
    double longestStallMs = 0; // until the first repaint after the work is done
    double repaintMs = 0;      // the first repaint of canvas and layers tree afterwards
    double longestStallUntilDoneMs = 0; // until the work is done, without that repaint
    double longestStallInRepaintMs = 0;  // in that repaint, from the end of the work on
};

// Turns the event loop until no picture of a group is being drawn and the views have
// shown those drawn.
void settlePictures()
{
    QCoreApplication::processEvents();
    while (grouppicture::rendersInFlight() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
}

Run measure(const std::function<void(std::function<void()> done)> &work)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 longestInRepaint = 0;
    qint64 end = 0;
    bool finished = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        if (finished)
            longestInRepaint = std::max(longestInRepaint, now - std::max(lastTick, end));
        lastTick = now;
    });
    clock.start();
    ticker.start();
    Run run;
    work([&] {
        end = clock.nsecsElapsed();
        run.ms = end / 1e6;
        run.longestStallUntilDoneMs = std::max(longest, end - lastTick) / 1e6;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    // The scene's index and the first paint of everything shown, still with the ticker:
    // a stall is a stall, also when it comes right after the import. A large group shows
    // once its picture is drawn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    settlePictures();
    const qint64 repainted = clock.nsecsElapsed();
    longest = std::max(longest, repainted - lastTick);
    longestInRepaint = std::max(longestInRepaint, repainted - std::max(lastTick, end));
    ticker.stop();
    run.longestStallMs = longest / 1e6;
    run.longestStallInRepaintMs = longestInRepaint / 1e6;
    run.repaintMs = (repainted - end) / 1e6;
    return run;
}

// One open document as the window shows it: canvas view and layers tree side by side.
struct ShownDocument {
    QWidget window;
    MV_QGraphicsScene *scene = nullptr;
    GraphicsTreeWidget *tree = nullptr;
    MV_QGraphicsView *view = nullptr;

    explicit ShownDocument(bool raster = qEnvironmentVariableIntValue("VT_BENCH_RASTER") != 0)
    {
        scene = new MV_QGraphicsScene(QRectF(-100, -100, 2000, 2000));
        attachEditingParts(scene);
        tree = new GraphicsTreeWidget(scene, &window);
        scene->layersTree = tree;
        view = new MV_QGraphicsView(&window);
        // Under Xvfb OpenGL is Mesa's software renderer, far slower than any graphics
        // card; VT_BENCH_RASTER=1 measures with the raster viewport of machines without it
        // (the one the tests use).
        if (raster)
            view->setViewport(new QWidget);
        view->setScene(scene);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(view, 1);
        window.resize(1400, 900);
        window.show();
        view->fitInView(QRectF(0, 0, 1000, 1000), Qt::KeepAspectRatio);
        QCoreApplication::processEvents();
        userwait::settleCanvases(&window);
    }
    ~ShownDocument() { close(); }
    // As the window closes a document: its small blocks are merged as they are freed and
    // the free pages given back, not left for the next import's first large blocks to merge.
    void close()
    {
        if (!scene)
            return;
        {
            const platform::FreedBlocksMergedAtOnce merging;
            delete view;
            delete tree;
            delete scene;
        }
        scene = nullptr;
        QThreadPool::globalInstance()->waitForDone();
    }
};

// --- SVG ---------------------------------------------------------------------------

// Groups of 100 small closed paths (lines, curves, an arc), moved by translate transforms.
QByteArray svgDrawing(int pathCount)
{
    QByteArray out;
    out.reserve(pathCount * 160);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" viewBox=\"0 0 1000 1000\">\n";
    const int perGroup = 100;
    for (int g = 0; g < (pathCount + perGroup - 1) / perGroup; ++g) {
        out += "<g transform=\"translate(" + QByteArray::number((g % 25) * 40) + ","
            + QByteArray::number((g / 25) * 40 % 1000) + ")\">\n";
        for (int i = 0; i < perGroup && g * perGroup + i < pathCount; ++i) {
            const double x = (i % 10) * 4.0, y = (i / 10) * 4.0;
            out += "<path d=\"M" + QByteArray::number(x) + "," + QByteArray::number(y)
                + " l2,0 c0.5,0 1,0.5 1,1 a1,1 0 0 1 -1,1 s-1.5,0.2 -2,0 z\" fill=\"none\" stroke=\"#000\"/>\n";
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

// The CPU time of the whole process (all its threads, its child processes left out) and
// the first writes to its pages (minor faults) so far.
struct ProcessUsage {
    double cpuMs = 0;
    double pageFaults = 0;
    static ProcessUsage now()
    {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return {ms(usage.ru_utime) + ms(usage.ru_stime), double(usage.ru_minflt)};
    }
};

// What one import through the window's action gave.
struct Import {
    userwait::Wait wait;
    ProcessUsage usage; // from the action to the end of the measure
    double peakMb = 0;
    double bytesPerObject = 0;
    int objects = 0; // drawings in the document
    QString message; // the first message shown, if any
};

// Imports `file` through the window's `action` into a new document, until the import's
// dispatch has sent `finished` (its objects landed, or it was refused) and a correct frame
// shows the document; then closes the document through its tab's close button.
template <typename Dispatch>
Import importThroughAction(userwait::ShownWindow &w, MV_QAction *action, const QString &file, Dispatch *dispatch,
                           void (Dispatch::*finished)())
{
    CentralWindowController *central = w.central();
    w.window()->mainMenu->newPlotAction->trigger();
    userwait::settle();
    PromptRecorder &prompts = w.prompts();
    prompts.messages.clear();
    prompts.fileAnswers << QStringList{file};
    bool done = false;
    const QMetaObject::Connection told = QObject::connect(dispatch, finished, [&done] { done = true; });
    Import result;
    const double before = heapBytes();
    const PeakMemory peak;
    const ProcessUsage start = ProcessUsage::now();
    result.wait = userwait::measure([action] { action->trigger(); }, [&done] { return done; },
                                    [&w] { return w.currentCanvas(); });
    const ProcessUsage end = ProcessUsage::now();
    result.usage = {end.cpuMs - start.cpuMs, end.pageFaults - start.pageFaults};
    result.peakMb = peak.grownMb();
    QObject::disconnect(told);
    for (QGraphicsItem *item : central->currentScene->items()) {
        if (item->type() == ItemType::Drawing)
            ++result.objects;
    }
    result.bytesPerObject = result.objects > 0 ? (heapBytes() - before) / result.objects : 0;
    result.message = prompts.messages.isEmpty() ? QString() : prompts.messages.first().text.left(60);
    // Closed without being asked to save it.
    central->currentScene->undoStack->setClean();
    w.closeTabOf(central->currentView);
    userwait::settle();
    return result;
}

// The medians of an import's runs.
struct ImportFigures {
    QList<userwait::Wait> waits;
    QList<double> memory, peaks, cpu, faults;

    void add(const Import &import)
    {
        waits << import.wait;
        cpu << import.usage.cpuMs;
        faults << import.usage.pageFaults;
        memory << import.bytesPerObject;
        peaks << import.peakMb;
    }
    double totalMs() const { return userwait::median(waits).wallMs; }
    // Ours, as each row gives it.
    QByteArray text() const
    {
        const userwait::Wait wait = userwait::median(waits);
        return QStringLiteral("%1 (landed at %2 ms, process CPU %5 ms, %6 page faults, %3 bytes per object, peak +%4 MB)")
            .arg(wait.text())
            .arg(wait.readyMs, 0, 'f', 1)
            .arg(medianOf(memory), 0, 'f', 0)
            .arg(medianOf(peaks), 0, 'f', 0)
            .arg(medianOf(cpu), 0, 'f', 0)
            .arg(medianOf(faults), 0, 'f', 0)
            .toUtf8();
    }
};

const char *busyNote(bool busy)
{
    return busy ? " [4 busy processes]" : "";
}

void svgImport(userwait::ShownWindow &w, int pathCount, int runs, bool busy)
{
    const QString file = writeFile(QStringLiteral("paths%1.svg").arg(pathCount), svgDrawing(pathCount));
    ImportFigures ours;
    QList<double> peers;
    bool valid = true;
    for (int r = 0; r < runs; ++r) {
        ours.add(importThroughAction(w, w.window()->mainMenu->addSVGAction, file, w.central()->svgImageImportDispatch,
                                     &SvgImageImportDispatch::svgImportFinished));
        QElapsedTimer clock;
        clock.start();
        QSvgRenderer renderer(file);
        peers << clock.nsecsElapsed() / 1e6;
        valid = valid && renderer.isValid();
    }
    const double peerMs = medianOf(peers);
    std::printf("SVG %7d paths%s: %s; QSvgRenderer %8.1f ms (%s); import / QSvgRenderer %.2f%s\n", pathCount,
                busyNote(busy), ours.text().constData(), peerMs, valid ? "valid" : "invalid", ours.totalMs() / peerMs,
                runs > 1 ? " (medians of 3)" : "");
    std::fflush(stdout);
}

// --- DXF ---------------------------------------------------------------------------

double ezdxfMs(const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VT_BENCH_DIR "/ezdxf_read.py"), file});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

void dxfImport(userwait::ShownWindow &w, const char *what, const QString &file, int expectedObjects, int runs,
               bool busy)
{
    ImportFigures ours;
    QList<double> peers;
    int objects = 0;
    QString refusal;
    for (int r = 0; r < runs; ++r) {
        const Import import = importThroughAction(w, w.window()->mainMenu->addDXFAction, file,
                                                  w.central()->dxfImportDispatch,
                                                  &DxfImportDispatch::dxfImportFinished);
        ours.add(import);
        objects = import.objects;
        refusal = import.message;
        peers << ezdxfMs(file);
    }
    const double peer = medianOf(peers);
    std::printf("DXF %-32s%s: %s, %d objects; ezdxf %8.1f ms; ezdxf / import %.1f%s%s%s\n", what, busyNote(busy),
                ours.text().constData(), objects, peer, peer / ours.totalMs(),
                objects >= expectedObjects ? "" : " (fewer objects than expected)", runs > 1 ? " (medians of 3)" : "",
                refusal.isEmpty() ? "" : qPrintable(QStringLiteral(" (refused: \"%1...\")").arg(refusal)));
    std::fflush(stdout);
}

// --- a document of 200,000 objects ------------------------------------------------------

// The whole window, in a working folder of its own (settings files are read from there).
struct Window {
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    Window()
    {
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(QFileInfo(dxfbench::workFile(QStringLiteral("window"))).absolutePath());
        window.reset(new MainWindow);
        window->resize(1400, 900);
        window->show();
        QCoreApplication::processEvents();
        userwait::settleCanvases(window.get());
    }
    ~Window()
    {
        window.reset();
        QDir::setCurrent(oldDir);
    }
    CentralWindowController *central() const { return window->controller->centralWindowController; }
};

// Calls `done` once `finished` holds, looking every millisecond.
void whenTrue(std::function<bool()> finished, std::function<void()> done)
{
    auto *poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, finished, done] {
        if (!finished())
            return;
        poll->stop();
        poll->deleteLater();
        done();
    });
    poll->start();
}

// The objects saved as a document file by the program itself.
QString savedDocument(const QString &name, const QList<MV_PlotObject *> &objects)
{
    return userwait::documentFile(dxfbench::workFile(name), objects);
}

double stallWhile(int steps, const std::function<void(int)> &step);

// Opens, saves and closes a document through the window's own paths: the tab, the reading in
// the background, the layers tree, the theme and the fit of the view; Save; the tab's close
// and the freeing of the document after it.
void largeDocument(const char *what, int groups, int perGroup)
{
    const int total = (groups > 0 ? groups : 1) * perGroup;
    const QString file = savedDocument(QStringLiteral("large.vtd"), userwait::smallObjects(groups, perGroup));
    const double sizeMb = QFileInfo(file).size() / 1e6;

    Window w;
    PromptRecorder prompts;
    CentralWindowController *central = w.central();
    const double before = heapBytes();
    const Run open = measure([&](std::function<void()> done) {
        central->addNewDocument(file);
        // Done when the window has heard of the end (its own handler runs first) and the view
        // is set to show what was read (fitted to it, repainting it again).
        MV_QGraphicsView *view = central->currentView;
        QObject::connect(central->currentDocument->loader.data(), &DocumentLoader::finished, [view, done] {
            whenTrue([view] { return !view->sceneRepaintsHeld(); }, done);
        });
    });
    const double perObject = (heapBytes() - before) / total;
    const int selected = central->currentScene->selectionList.size();

    QElapsedTimer clock;
    clock.start();
    central->saveCurrentDocumentToFile();
    const double saveMs = clock.nsecsElapsed() / 1e6;

    const Run close = measure([&](std::function<void()> done) {
        emit central->centralWindow->tabCloseRequested(central->centralWindow->currentIndex());
        whenTrue([central] { return !central->findChild<SceneTeardown *>(); }, done);
    });
    // The freed memory goes back to the system after the close, beside the window.
    const double afterCloseMs = stallWhile(20, [](int) {});
    std::printf("Document of %d objects, %s (%.0f MB): save %.1f ms; open %.1f ms (longest GUI stall %.1f ms until "
                "open, %.1f ms with the first repaint of %.1f ms after it, %.1f ms in it; %.0f bytes per object, %d "
                "selected); close %.1f ms (longest GUI stall %.1f ms, %.1f ms in the 1.2 s after it)%s\n",
                total, what, sizeMb, saveMs, open.ms, open.longestStallUntilDoneMs, open.longestStallMs,
                open.repaintMs, open.longestStallInRepaintMs, perObject, selected, close.ms, close.longestStallMs,
                afterCloseMs,
                prompts.messages.isEmpty() ? "" : " (a message was shown)");
}

// Two documents of `count` small objects, opened one after the other through the Open action
// (each selects all it read; the second one's tab takes the first one's place, which ends the
// first one's selection); a switch back to the first tab, while the second one has all its
// objects selected; select all and deselect all in the first, in the scene and then in its
// layers tree; and the close of the first through its tab's close button, with all its objects
// selected. Each is one change of the selection of thousands of objects made by the program.
double frameMs(MV_QGraphicsView *view);

void documentTabs(int count, double &firstPerObject)
{
    const QString firstFile = savedDocument(QStringLiteral("tabs-a.vtd"), userwait::smallObjects(0, count));
    const QString secondFile = savedDocument(QStringLiteral("tabs-b.vtd"), userwait::smallObjects(0, count));
    Window w;
    PromptRecorder prompts;
    CentralWindowController *central = w.central();
    CentralWindow *tabs = central->centralWindow;
    auto openThroughAction = [&](const QString &file) {
        return measure([&](std::function<void()> done) {
            prompts.fileAnswers << QStringList{file};
            w.window->mainMenu->openAction->trigger();
            // The tab comes once the file has been looked at; the reading then goes on.
            whenTrue([central] { return !central->isCheckingFiles(); }, [central, done] {
                if (DocumentLoader *loader = central->currentDocument->loader.data())
                    QObject::connect(loader, &DocumentLoader::finished, done);
                else
                    done();
            });
        });
    };
    auto synchronous = [](const std::function<void()> &step) {
        return measure([&](std::function<void()> done) {
            step();
            done();
        });
    };
    const Run openFirst = openThroughAction(firstFile);
    Document *first = central->currentDocument;
    const Run openSecond = openThroughAction(secondFile);
    const int selectedAfterOpen = central->currentScene->selectionList.size();
    const Run switchBack = synchronous([&] { tabs->setCurrentWidget(first->view); });
    const Run selectAll = synchronous([&] { central->currentScene->selectAllItems(); });
    const int selectedAll = central->currentScene->selectionList.size();
    const Run deselectAll = synchronous([&] { central->currentScene->clearSelectedItems(); });
    const Run treeSelectAll = synchronous([&] { central->currentScene->layersTree->selectAll(); });
    const Run treeDeselectAll = synchronous([&] { central->currentScene->layersTree->clearSelection(); });
    central->currentScene->selectAllItems();
    QCoreApplication::processEvents();
    // A frame of the canvas with all selected, and the same frame with every drawing
    // drawn straight onto the view, as before pictures of the scene's drawings.
    const double pictureFrameMs = frameMs(first->view);
    const double budget = grouppicture::budget();
    grouppicture::setBudget(1e300);
    const double directFrameMs = frameMs(first->view);
    grouppicture::setBudget(budget);
    const Run close = measure([&](std::function<void()> done) {
        tabCloseButton(tabs, tabs->indexOf(first->view))->click();
        whenTrue([central] { return !central->findChild<SceneTeardown *>(); }, done);
    });
    auto row = [](const char *step, const Run &run) {
        std::printf("  %-28s %8.1f ms (longest GUI stall %7.1f ms until done, %7.1f ms with the first repaint of "
                    "%7.1f ms after it)\n",
                    step, run.ms, run.longestStallUntilDoneMs, run.longestStallMs, run.repaintMs);
    };
    std::printf("Tabs of two documents of %d objects (%d selected after opening, %d by select all)%s:\n", count,
                selectedAfterOpen, selectedAll, prompts.messages.isEmpty() ? "" : " (a message was shown)");
    row("open the first", openFirst);
    row("open the second", openSecond);
    row("switch to the first", switchBack);
    row("select all", selectAll);
    row("deselect all", deselectAll);
    row("select all in the layers", treeSelectAll);
    row("deselect all in the layers", treeDeselectAll);
    row("close it by its close button", close);
    std::printf("  a frame, all selected: %.1f ms (%.1f ms drawn straight)\n", pictureFrameMs, directFrameMs);
    const double total = openFirst.ms + openSecond.ms + switchBack.ms + selectAll.ms + deselectAll.ms +
                         treeSelectAll.ms + treeDeselectAll.ms + close.ms;
    const double perObject = total * 1000 / count;
    if (firstPerObject <= 0)
        firstPerObject = perObject;
    std::printf("  all steps %.1f ms, %.2f us per object (%.2f times that of the smallest size)\n", total,
                perObject, perObject / firstPerObject);
}

// --- the item-making stage alone ------------------------------------------------------

// One frame of the canvas, in ms (median of 5), once the pictures of large groups for
// the view as it is are drawn: the raster viewport painted into a pixmap; the OpenGL
// viewport repainted, composed into the window and finished.
double frameMs(MV_QGraphicsView *view)
{
    view->viewport()->update();
    settlePictures();
    QList<double> frames;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (auto *gl = qobject_cast<QOpenGLWidget *>(view->viewport())) {
            gl->update();
            QCoreApplication::processEvents();
            gl->makeCurrent();
            gl->context()->functions()->glFinish();
            gl->doneCurrent();
        } else {
            const QPixmap frame = view->viewport()->grab();
        }
        frames << clock.nsecsElapsed() / 1e6;
    }
    return medianOf(frames);
}

// From the paths a reader made to objects in a shown document, whatever the readers
// take: the objects made in a worker as the importers make them, then landed in
// slices; the longest stall of the GUI thread meanwhile and in the first repaint; the
// heap memory per object; and frames of the canvas (raster viewport) zoomed to fit and
// zoomed in 8 times. The peer's time is that of reading the whole file.
void itemStage(const char *what, const QList<QPainterPath> &paths, double peerMs)
{
    ShownDocument doc(true);
    const double before = heapBytes();
    QElapsedTimer clock;
    clock.start();
    QFuture<MV_GroupItem *> future = QtConcurrent::run([paths]() {
        MV_GroupItem *group = createImportedGroup(paths, QStringLiteral("SVG Item: %1 Paths").arg(paths.size()));
        moveToGuiThread({group});
        return group;
    });
    future.waitForFinished();
    const double buildMs = clock.nsecsElapsed() / 1e6;
    MV_GroupItem *group = future.result();
    const Run land = measure([&](std::function<void()> done) {
        QObject::connect(SceneImport::start(doc.scene, {group}), &SceneImport::finished, done);
    });
    const double perObject = (heapBytes() - before) / qMax(1, paths.size());
    doc.view->fitInView(QRectF(0, 0, 1000, 1000), Qt::KeepAspectRatio);
    const double fitMs = frameMs(doc.view);
    doc.view->fitInView(QRectF(0, 0, 125, 125), Qt::KeepAspectRatio);
    const double zoomedMs = frameMs(doc.view);
    std::printf("Items %-18s: made %6.1f ms (worker), landed %6.1f ms (longest GUI stall %5.1f ms), %4.0f bytes per "
                "object beside its path; made + landed = %.2f of the peer's %.1f ms; frame zoomed to fit %5.1f ms, "
                "zoomed in %5.1f ms\n",
                what, buildMs, land.ms, land.longestStallMs, perObject, (buildMs + land.ms) / peerMs, peerMs, fitMs,
                zoomedMs);
}

// --- painting a large group ----------------------------------------------------------

// Calls `step` with 0, 1, ... 2 * steps - 1, one call every 30 ms; returns the longest
// gap between ticks of a 10 ms timer from the first call until the pictures are drawn.
double stallWhile(int steps, const std::function<void(int)> &step)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    qint64 lastTick = 0, longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    QTimer stepper;
    stepper.setInterval(30);
    int done = 0;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (done == 2 * steps) {
            stepper.stop();
            loop.quit();
            return;
        }
        step(done++);
    });
    clock.start();
    ticker.start();
    stepper.start();
    loop.exec();
    settlePictures();
    QCoreApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - lastTick);
    return longest / 1e6;
}

// Turns the mouse wheel over the middle of the view: `steps` notches towards the user
// (zooming in), then as many away.
double zoomStall(MV_QGraphicsView *view, int steps)
{
    return stallWhile(steps, [view, steps](int notch) {
        const QPoint at = view->viewport()->rect().center();
        const QPoint delta(0, notch < steps ? 120 : -120);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &event);
    });
}

// Pans the view `steps` times by a tenth of its width to the right and down, then back.
double panStall(MV_QGraphicsView *view, int steps)
{
    return stallWhile(steps, [view, steps](int step) {
        const int sign = step < steps ? 1 : -1;
        QScrollBar *across = view->horizontalScrollBar(), *down = view->verticalScrollBar();
        across->setValue(across->value() + sign * view->viewport()->width() / 10);
        down->setValue(down->value() + sign * view->viewport()->height() / 10);
    });
}

struct Painting {
    Run land;
    double fitMs = 0, zoomedMs = 0, zoomStallMs = 0, panStallMs = 0;
};

// A group made from `paths` as an importer makes it lands in a shown document; then
// frames zoomed to fit and zoomed in 8 times, the wheel zooming in 6 notches and out
// again from the fitted view, and the view zoomed in twice panned 10 times and back.
Painting paintGroup(const QList<QPainterPath> &paths, bool raster)
{
    ShownDocument doc(raster);
    QFuture<MV_GroupItem *> future = QtConcurrent::run([paths]() {
        MV_GroupItem *group = createImportedGroup(paths, QStringLiteral("SVG Item: %1 Paths").arg(paths.size()));
        moveToGuiThread({group});
        return group;
    });
    future.waitForFinished();
    MV_GroupItem *group = future.result();
    Painting painting;
    painting.land = measure([&](std::function<void()> done) {
        QObject::connect(SceneImport::start(doc.scene, {group}), &SceneImport::finished, done);
    });
    doc.view->fitInView(QRectF(0, 0, 1000, 1000), Qt::KeepAspectRatio);
    painting.fitMs = frameMs(doc.view);
    painting.zoomStallMs = zoomStall(doc.view, 6);
    doc.view->fitInView(QRectF(0, 0, 125, 125), Qt::KeepAspectRatio);
    painting.zoomedMs = frameMs(doc.view);
    doc.view->fitInView(QRectF(0, 0, 500, 500), Qt::KeepAspectRatio);
    settlePictures();
    painting.panStallMs = panStall(doc.view, 10);
    return painting;
}

void canvasStage(const char *what, const QList<QPainterPath> &paths)
{
    for (const bool raster : {true, false}) {
        const double budget = grouppicture::budget();
        const Painting pictures = paintGroup(paths, raster);
        grouppicture::setBudget(1e300);
        const Painting direct = paintGroup(paths, raster);
        grouppicture::setBudget(budget);
        std::printf("Canvas %-17s %-6s: landing stall %6.1f ms, shown %6.1f ms after landing (drawn straight: %6.1f, "
                    "%6.1f); frame zoomed to fit %6.1f ms (%6.1f), zoomed in 8x %6.1f ms (%6.1f); longest stall "
                    "zooming in and out %6.1f ms (%6.1f), panning %6.1f ms (%6.1f)\n",
                    what, raster ? "raster" : "OpenGL", pictures.land.longestStallMs, pictures.land.repaintMs,
                    direct.land.longestStallMs, direct.land.repaintMs, pictures.fitMs, direct.fitMs, pictures.zoomedMs,
                    direct.zoomedMs, pictures.zoomStallMs, direct.zoomStallMs, pictures.panStallMs, direct.panStallMs);
        std::fflush(stdout);
    }
}


// --- whole-document actions -----------------------------------------------------------

// The calling thread's CPU time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What a user waits for after one action of the window.
struct ActionRun {
    double ms = 0;          // from the action until a correct frame has been painted
    double stallMs = 0;     // the longest gap between ticks of a 10 ms timer meanwhile
    double stallCpuMs = 0;  // the GUI thread's CPU time in that gap
    double cpuMs = 0;       // the GUI thread's CPU time in all
    bool ok = false;        // the result came (and was right, see documentActions)
};

// Notes each paint of the canvas that began while the result was there.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *canvas, std::function<bool()> result) : m_canvas(canvas), m_result(std::move(result))
    {
        canvas->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (m_canvas)
            m_canvas->removeEventFilter(this);
    }
    bool paintedWithResult = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_canvas && event->type() == QEvent::Paint && m_result())
            paintedWithResult = true;
        return false;
    }

private:
    QPointer<QWidget> m_canvas;
    std::function<bool()> m_result;
};

// Runs the window's action `act` and turns the event loop until `result` holds and a frame of
// `canvas` painted while it held has nothing left to draw (no picture of drawings still in
// the making). `result` is looked at in every paint: it must be cheap.
ActionRun measureAction(QWidget *canvas, const std::function<void()> &act, const std::function<bool()> &result,
                        int timeoutMs = 120000)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer ticker, poll;
    ticker.setInterval(10);
    poll.setInterval(1);
    qint64 lastTick = 0, lastCpu = 0, longest = 0, longestCpu = 0;
    auto gap = [&](qint64 now, qint64 cpu) {
        if (now - lastTick > longest) {
            longest = now - lastTick;
            longestCpu = cpu - lastCpu;
        }
        lastTick = now;
        lastCpu = cpu;
    };
    QObject::connect(&ticker, &QTimer::timeout, [&] { gap(clock.nsecsElapsed(), threadCpuNs()); });
    PaintWatch watch(canvas, result);
    ActionRun run;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A paint with the result that laid an outdated picture asked for a new one.
        if (watch.paintedWithResult && grouppicture::rendersInFlight() == 0) {
            run.ok = true;
            loop.quit();
            return;
        }
        watch.paintedWithResult = false;
        if (clock.elapsed() > timeoutMs)
            loop.quit();
    });
    const qint64 cpuStart = threadCpuNs();
    clock.start();
    lastCpu = cpuStart;
    ticker.start();
    poll.start();
    act();
    loop.exec();
    const qint64 end = clock.nsecsElapsed();
    const qint64 cpuEnd = threadCpuNs();
    gap(end, cpuEnd);
    run.ms = end / 1e6;
    run.stallMs = longest / 1e6;
    run.stallCpuMs = longestCpu / 1e6;
    run.cpuMs = (cpuEnd - cpuStart) / 1e6;
    return run;
}

// Lets the window settle after an action that was not measured: no picture in the making,
// the repaints done.
void settleWindow()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        settlePictures();
    }
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(to, &release);
}

// A document of `count` separate drawings, opened through the window, and the whole-document
// actions a user takes on it, each through the window's own action (menus, context menu,
// keys): select all (Ctrl+A in the layers), a nudge (an arrow key on the canvas), copy and
// paste, undo and redo of the paste, delete and its undo, group, ungroup and its undo. Each
// ends when its result is in the document, selected as it should be, and a frame of the
// canvas painted with it has nothing left to draw.
QMap<QString, ActionRun> documentActions(int count, bool &openGL)
{
    const QString file = savedDocument(QStringLiteral("actions.vtd"), userwait::smallObjects(0, count));
    Window w;
    PromptRecorder prompts;
    MainWindow *window = w.window.get();
    CentralWindowController *central = w.central();
    central->addNewDocument(file);
    QElapsedTimer opening;
    opening.start();
    while (opening.elapsed() < 120000
           && (!central->currentScene || central->currentScene->selectionList.size() != count
               || central->currentView->sceneRepaintsHeld()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settleWindow();
    QApplication::setActiveWindow(window);
    MV_QGraphicsScene *scene = central->currentScene;
    MV_QGraphicsView *view = central->currentView;
    GraphicsTreeWidget *tree = scene->layersTree;
    QWidget *canvas = view->viewport();
    openGL = qobject_cast<QOpenGLWidget *>(canvas);
    QUndoStack *stack = scene->undoStack;
    ImagePanelController *images = window->controller->topPanelController->imagePanelController;
    MainMenu *menu = window->mainMenu;

    QList<MV_PlotObject *> originals;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        originals << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject;
    auto rows = [tree] { return tree->topLevelItemCount(); };
    auto selected = [scene] { return scene->selectionList.size(); };
    auto selectAllQuietly = [&] {
        scene->selectItems(originals);
        settleWindow();
    };

    QMap<QString, ActionRun> runs;
    // VT_BENCH_ACTIONS_UNTIL names the last action to take (for a profiler).
    const QString until = qEnvironmentVariable("VT_BENCH_ACTIONS_UNTIL");
    bool stopped = false;
    auto measure = [&](const QString &name, const std::function<void()> &act, const std::function<bool()> &result,
                       const std::function<bool()> &right, int timeoutMs = 120000) {
        if (stopped)
            return;
        stopped = name == until;
        ActionRun run = measureAction(canvas, act, result, timeoutMs);
        run.ok = run.ok && right();
        runs.insert(name, run);
        settleWindow();
    };

    // Select all, from nothing selected.
    scene->clearSelectedItems();
    settleWindow();
    measure(
        QStringLiteral("select all"),
        [&] {
            tree->setFocus();
            sendKey(tree, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        },
        [&] { return selected() == count; },
        [&] { return scene->selectedItems().size() == count && tree->selectedItems().size() == count; });

    // A nudge of everything one millimetre to the right.
    const QTransform firstAt = originals.first()->sceneTransform(), lastAt = originals.last()->sceneTransform();
    const int stepsBeforeNudge = stack->count();
    measure(
        QStringLiteral("nudge"),
        [&] {
            view->setFocus();
            sendKey(view, Qt::Key_Right, Qt::NoModifier);
        },
        [&] {
            return stack->count() == stepsBeforeNudge + 1
                   && originals.first()->sceneTransform() == firstAt * QTransform::fromTranslate(1, 0)
                   && originals.last()->sceneTransform() == lastAt * QTransform::fromTranslate(1, 0);
        },
        [&] { return selected() == count; });

    // Copy and paste: the copies are added and become the selection.
    menu->copyAction->trigger();
    const QSet<MV_PlotObject *> originalSet(originals.cbegin(), originals.cend());
    auto copySelected = [&] {
        return selected() == count && !originalSet.contains(static_cast<MV_PlotObject *>(scene->selectionList.first()))
               && !originalSet.contains(static_cast<MV_PlotObject *>(scene->selectionList.last()));
    };
    measure(
        QStringLiteral("paste"), [&] { menu->pasteAction->trigger(); },
        [&] { return rows() == 2 * count && copySelected(); },
        [&] {
            for (QGraphicsItem *item : scene->selectionList)
                if (originalSet.contains(static_cast<MV_PlotObject *>(item)))
                    return false;
            return true;
        });
    QList<QPointer<MV_PlotObject>> copies;
    for (QGraphicsItem *item : scene->selectionList)
        copies << static_cast<MV_PlotObject *>(item);
    auto copiesOut = [&] { return copies.first() && !copies.first()->scene() && copies.last() && !copies.last()->scene(); };
    measure(
        QStringLiteral("undo (paste)"), [&] { menu->undoAction->trigger(); },
        [&] { return rows() == count && selected() == 0 && copiesOut(); }, [&] { return scene->items().size() > 0; });
    measure(
        QStringLiteral("redo (paste)"), [&] { menu->redoAction->trigger(); },
        [&] { return rows() == 2 * count && copies.first()->scene() == scene && copies.last()->scene() == scene; },
        [&] { return true; });
    menu->undoAction->trigger();
    settleWindow();

    // Delete everything, and undo it.
    selectAllQuietly();
    measure(
        QStringLiteral("delete"), [&] { menu->deleteAction->trigger(); },
        [&] { return rows() == 0 && selected() == 0 && !originals.first()->scene() && !originals.last()->scene(); },
        [&] { return true; });
    measure(
        QStringLiteral("undo (delete)"), [&] { menu->undoAction->trigger(); },
        [&] { return rows() == count && originals.first()->scene() == scene && originals.last()->scene() == scene; },
        [&] { return true; });

    // Group everything; ungroup the group, and undo that.
    selectAllQuietly();
    MV_GroupItem *group = nullptr;
    auto groupSelected = [&] {
        if (selected() != 1 || scene->selectionList.first()->type() != ItemType::Group)
            return false;
        group = static_cast<MV_GroupItem *>(scene->selectionList.first());
        return group->allChildren.size() == count && !originals.first()->isVisible() && !originals.last()->isVisible();
    };
    measure(QStringLiteral("group"), [&] { window->contextMenu->groupAction->trigger(); }, groupSelected,
            [&] { return true; });
    const int rowsWithGroup = rows();
    measure(
        QStringLiteral("ungroup"), [&] { window->contextMenu->unGroupAction->trigger(); },
        [&] { return rows() == rowsWithGroup + count && !images->processingMessage && group && !group->isVisible(); },
        [&] { return true; });
    const int stepsAfterUngroup = stack->index();
    measure(
        QStringLiteral("undo (ungroup)"), [&] { menu->undoAction->trigger(); },
        [&] { return stack->index() < stepsAfterUngroup && rows() == rowsWithGroup && group && group->isVisible(); },
        [&] { return true; }, 15000);
    return runs;
}

void wholeDocumentActions()
{
    const QStringList order{QStringLiteral("select all"),    QStringLiteral("nudge"),
                            QStringLiteral("paste"),         QStringLiteral("undo (paste)"),
                            QStringLiteral("redo (paste)"),  QStringLiteral("delete"),
                            QStringLiteral("undo (delete)"), QStringLiteral("group"),
                            QStringLiteral("ungroup"),       QStringLiteral("undo (ungroup)")};
    const int runs = qMax(1, qEnvironmentVariableIntValue("VT_BENCH_RUNS"));
    QMap<int, QMap<QString, QList<ActionRun>>> all;
    bool openGL = false;
    // VT_BENCH_ACTION_SIZES=20000 runs one size alone (for a profiler).
    QList<int> sizes{4000, 20000};
    if (!qEnvironmentVariableIsEmpty("VT_BENCH_ACTION_SIZES")) {
        sizes.clear();
        for (const QString &size : qEnvironmentVariable("VT_BENCH_ACTION_SIZES").split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    for (int r = 0; r < runs; ++r) {
        for (int count : qAsConst(sizes)) {
            const QMap<QString, ActionRun> one = documentActions(count, openGL);
            for (auto it = one.cbegin(); it != one.cend(); ++it)
                all[count][it.key()] << it.value();
        }
    }
    auto median = [](const QList<ActionRun> &list, double ActionRun::*field) {
        QList<double> values;
        for (const ActionRun &run : list)
            values << run.*field;
        return medianOf(values);
    };
    std::printf("Whole-document actions through the window, %s canvas (median of %d; ms; stall = longest gap "
                "between ticks of a 10 ms timer, CPU = the GUI thread's):\n",
                openGL ? "OpenGL" : "raster", runs);
    std::printf("  %-15s | %6d objects: wall, stall (CPU), GUI CPU | %6d objects: wall, stall (CPU), GUI CPU | growth x "
                "(wall, GUI CPU)\n",
                "", sizes.first(), sizes.last());
    for (const QString &name : order) {
        const QList<ActionRun> &small = all[sizes.first()][name], &large = all[sizes.last()][name];
        bool ok = true;
        for (const ActionRun &run : small + large)
            ok = ok && run.ok;
        const double sMs = median(small, &ActionRun::ms), lMs = median(large, &ActionRun::ms);
        const double sCpu = median(small, &ActionRun::cpuMs), lCpu = median(large, &ActionRun::cpuMs);
        std::printf("  %-15s | %8.1f, %7.1f (%7.1f), %8.1f | %8.1f, %7.1f (%7.1f), %8.1f | %5.1f, %5.1f%s\n",
                    qPrintable(name), sMs, median(small, &ActionRun::stallMs), median(small, &ActionRun::stallCpuMs),
                    sCpu, lMs, median(large, &ActionRun::stallMs), median(large, &ActionRun::stallCpuMs), lCpu,
                    lMs / sMs, lCpu / sCpu, ok ? "" : "  (RESULT WRONG OR NOT REACHED)");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int status = userwait::runOnEachCanvas(argc, argv);
    if (status >= 0)
        return status;
    // The window is drawn offscreen (on an X display its canvas is OpenGL as with xcb); raster
    // is the offscreen platform without OpenGL.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (userwait::canvasName() == QLatin1String("raster"))
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    const QStringList args = app.arguments();
    auto wanted = [&](const char *name) { return args.size() < 2 || args.contains(QLatin1String(name)); };
    std::printf("Imports, %s:\n", qPrintable(userwait::canvasName()));
    // VT_BENCH_NO_PICTURES=1: everything is drawn straight onto the views at every frame,
    // as before pictures, for figures to compare with in the same build.
    if (qEnvironmentVariableIntValue("VT_BENCH_NO_PICTURES") != 0)
        grouppicture::setBudget(1e300);

    // The imports on the machine as it is, then with 4 processes burning a core each.
    const bool anyImport = wanted("svg") || wanted("lines") || wanted("mixed") || wanted("arcs") || wanted("mtext");
    for (const bool busy : {false, true}) {
        if (!anyImport || (busy && !wanted("busy")))
            continue;
        userwait::ShownWindow w;
        w.window()->mainMenu->newPlotAction->trigger();
        userwait::settleCanvases(w.window());
        if (auto *view = qobject_cast<MV_QGraphicsView *>(w.currentCanvas() ? w.currentCanvas()->parentWidget() : nullptr))
            std::printf("(the window's canvas: %s)\n", qPrintable(userwait::canvasOf(view)));
        std::unique_ptr<BusyProcesses> burning(busy ? new BusyProcesses(4) : nullptr);
        if (wanted("svg")) {
            for (int n : {500, 5000, 50000})
                svgImport(w, n, n == 50000 ? 3 : 1, busy);
        }
        if (wanted("lines")) {
            for (int n : {1000, 10000, 100000})
                dxfImport(w, qPrintable(QStringLiteral("%1 scattered LINEs").arg(n)),
                          writeFile(QStringLiteral("lines%1.dxf").arg(n), dxfbench::scatteredLines(n)), n,
                          n == 100000 ? 3 : 1, busy);
        }
        if (wanted("mixed")) {
            for (int scale : {100, 10, 1}) {
                const int arcs = 20000 / scale, splines = 5000 / scale, inserts = 1000 / scale;
                dxfImport(w,
                          qPrintable(QStringLiteral("%1 arcs, %2 splines, %3 inserts").arg(arcs).arg(splines).arg(inserts)),
                          writeFile(QStringLiteral("mixed%1.dxf").arg(scale), dxfbench::mixedDrawing(arcs, splines, inserts)),
                          arcs + splines + inserts, scale == 1 ? 3 : 1, busy);
            }
        }
        if (wanted("arcs")) {
            for (int n : {1000, 10000, 100000})
                dxfImport(w, qPrintable(QStringLiteral("%1 scattered ARCs").arg(n)),
                          writeFile(QStringLiteral("arcs%1.dxf").arg(n), dxfbench::scatteredArcs(n)), n,
                          n == 100000 ? 3 : 1, busy);
        }
        if (wanted("mtext")) {
            // One MTEXT of 1 MB of text, and one of a single line of '@': each makes more
            // points than one import may hold, and is refused.
            for (int kb : {10, 100, 1024})
                dxfImport(w, qPrintable(QStringLiteral("one MTEXT of %1 KB").arg(kb)),
                          writeFile(QStringLiteral("mtext%1.dxf").arg(kb), dxfbench::bigMText(kb * 1024)), 0,
                          kb == 1024 ? 3 : 1, busy);
            dxfImport(w, "one MTEXT of 1024 KB of '@'",
                      writeFile(QStringLiteral("mtextat.dxf"), dxfbench::bigMText(1024 * 1024, '@')), 0, 3, busy);
        }
    }
    if (wanted("items")) {
        const QString svg = writeFile(QStringLiteral("items.svg"), svgDrawing(50000));
        QElapsedTimer clock;
        clock.start();
        QSvgRenderer renderer(svg);
        const double svgPeer = clock.nsecsElapsed() / 1e6;
        QString error;
        itemStage("SVG 50000 paths", SVGParser::parseSvgFile(svg, error), svgPeer);
        const QString lines = writeFile(QStringLiteral("items.dxf"), dxfbench::scatteredLines(100000));
        itemStage("DXF 100000 LINEs", MV_DXF_Reader::readFile(lines).blocks.value(0).paths, ezdxfMs(lines));
        const QString mixed = writeFile(QStringLiteral("itemsmixed.dxf"), dxfbench::mixedDrawing(20000, 5000, 1000));
        itemStage("DXF mixed", MV_DXF_Reader::readFile(mixed).blocks.value(0).paths, ezdxfMs(mixed));
    }
    if (wanted("canvas")) {
        QString error;
        canvasStage("SVG 50000 paths", SVGParser::parseSvgFile(writeFile(QStringLiteral("canvas.svg"), svgDrawing(50000)), error));
        canvasStage("DXF 100000 LINEs",
                    MV_DXF_Reader::readFile(writeFile(QStringLiteral("canvas.dxf"), dxfbench::scatteredLines(100000)))
                        .blocks.value(0)
                        .paths);
        canvasStage("DXF mixed", MV_DXF_Reader::readFile(writeFile(QStringLiteral("canvasmixed.dxf"),
                                                                   dxfbench::mixedDrawing(20000, 5000, 1000)))
                                     .blocks.value(0)
                                     .paths);
    }
    if (wanted("document") || wanted("groups"))
        largeDocument("20 groups of 10,000", 20, 10000);
    if (wanted("document") || wanted("onegroup"))
        largeDocument("one group", 1, 200000);
    if (wanted("document") || wanted("flat"))
        largeDocument("no groups", 0, 200000);
    if (wanted("actions"))
        wholeDocumentActions();
    if (wanted("tabs")) {
        double smallestPerObject = 0;
        for (int n : {2000, 20000, 200000})
            documentTabs(n, smallestPerObject);
    }
    return 0;
}
