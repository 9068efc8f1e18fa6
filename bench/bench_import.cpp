// Imports end to end, from the file to the objects in a shown document (scene, canvas
// view and layers tree), each next to its peer in the same run; the longest stall of
// the GUI thread while each runs (the longest gap between ticks of a 10 ms timer);
// the heap memory each imported object takes; and the open, save and close of a
// document of 200,000 objects. Growth is reported at 1/100, 1/10 and the full size.
//
// Peers: QSvgRenderer loading the same SVG file; ezdxf (python3) reading the same
// DXF file and iterating its entities, block references expanded.
#include "app/appfonts.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/editingparts.h"
#include "controller/centralwindowcontroller.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "dxfpairs.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = workDir().filePath(name);
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(content);
        f.commit();
    }
    return path;
}

// Heap bytes in use.
double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// Runs `work`, which returns at once and ends by calling `done`, or runs to its end
// itself; measures the wall time until then and the longest gap between ticks of a
// 10 ms timer meanwhile (a synchronous `work` is one gap as long as itself).
struct Run {
    double ms = 0;
    double longestStallMs = 0; // until the work is done
    double repaintMs = 0;      // the first repaint of canvas and layers tree afterwards
};

Run measure(const std::function<void(std::function<void()> done)> &work)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    qint64 lastTick = 0;
    qint64 longest = 0;
    bool finished = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    Run run;
    work([&] {
        run.ms = clock.nsecsElapsed() / 1e6;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - lastTick);
    ticker.stop();
    run.longestStallMs = longest / 1e6;
    // the scene's index and the first paint of everything shown
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    run.repaintMs = (clock.nsecsElapsed() - end) / 1e6;
    return run;
}

// One open document as the window shows it: canvas view and layers tree side by side, the
// tree a page of a stack of pages as in the window's left panel.
struct ShownDocument {
    QWidget window;
    QStackedWidget *layers = nullptr;
    QWidget *otherPage = nullptr;
    MV_QGraphicsScene *scene = nullptr;
    GraphicsTreeWidget *tree = nullptr;
    MV_QGraphicsView *view = nullptr;

    ShownDocument()
    {
        scene = new MV_QGraphicsScene(QRectF(-100, -100, 2000, 2000));
        attachEditingParts(scene);
        layers = new QStackedWidget(&window);
        layers->setFixedWidth(300);
        otherPage = new QWidget(layers);
        tree = new GraphicsTreeWidget(scene, layers);
        layers->addWidget(otherPage);
        layers->addWidget(tree);
        layers->setCurrentWidget(tree);
        scene->layersTree = tree;
        view = new MV_QGraphicsView(&window);
        // Under Xvfb OpenGL is Mesa's software renderer, far slower than any graphics
        // card; VT_BENCH_RASTER=1 measures with the raster viewport of machines without it.
        if (qEnvironmentVariableIntValue("VT_BENCH_RASTER"))
            view->setViewport(new QWidget);
        view->setScene(scene);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(layers);
        layout->addWidget(view, 1);
        window.resize(1400, 900);
        window.show();
        view->fitInView(QRectF(0, 0, 1000, 1000), Qt::KeepAspectRatio);
        QCoreApplication::processEvents();
    }
    ~ShownDocument() { close(); }
    void close()
    {
        delete view;
        delete tree;
        delete scene;
        scene = nullptr;
        view = nullptr;
        tree = nullptr;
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

void svgImport(int pathCount)
{
    const QString file = writeFile(QStringLiteral("paths%1.svg").arg(pathCount), svgDrawing(pathCount));
    ShownDocument doc;
    PromptRecorder prompts;
    SvgImageImportDispatch dispatch([&doc] { return doc.scene; }, &doc.window, nullptr);
    const double before = heapBytes();
    const Run run = measure([&](std::function<void()> done) {
        QObject::connect(&dispatch, &SvgImageImportDispatch::svgImportFinished, done);
        dispatch.importSvgFile(file);
    });
    const double perObject = (heapBytes() - before) / pathCount;

    QElapsedTimer clock;
    clock.start();
    QSvgRenderer renderer(file);
    const double peerMs = clock.nsecsElapsed() / 1e6;
    std::printf("SVG %7d paths: import %8.1f ms (longest GUI stall %6.1f ms, first repaint %6.1f ms, %5.0f bytes "
                "per object); QSvgRenderer %8.1f ms (%s); import / QSvgRenderer %.2f\n",
                pathCount, run.ms, run.longestStallMs, run.repaintMs, perObject, peerMs,
                renderer.isValid() ? "valid" : "invalid", run.ms / peerMs);
}

// --- DXF ---------------------------------------------------------------------------

QByteArray dxfHeader()
{
    QByteArray out;
    dxfHeaderSection(out, 1000.0, 1000.0);
    return out;
}

void line(QByteArray &out, double x1, double y1, double x2, double y2)
{
    pair(out, 0, "LINE");
    pair(out, 8, "0");
    pair(out, 10, x1);
    pair(out, 20, y1);
    pair(out, 11, x2);
    pair(out, 21, y2);
}

// LINEs at random places and directions, none touching another.
QByteArray scatteredLines(int count)
{
    QRandomGenerator random(7);
    QByteArray out = dxfHeader();
    pair(out, 0, "SECTION");
    pair(out, 2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const double x = random.bounded(1000.0), y = random.bounded(1000.0);
        line(out, x, y, x + random.bounded(4.0) - 2, y + random.bounded(4.0) - 2);
    }
    pair(out, 0, "ENDSEC");
    pair(out, 0, "EOF");
    return out;
}

// ARCs, cubic SPLINEs and INSERTs of a small block, in the given proportions.
QByteArray mixedDrawing(int arcs, int splines, int inserts)
{
    QRandomGenerator random(11);
    QByteArray out = dxfHeader();
    pair(out, 0, "SECTION");
    pair(out, 2, "BLOCKS");
    pair(out, 0, "BLOCK");
    pair(out, 8, "0");
    pair(out, 2, "PART");
    pair(out, 70, "0");
    pair(out, 10, 0.0);
    pair(out, 20, 0.0);
    line(out, 0, 0, 4, 0);
    line(out, 4, 0, 4, 3);
    line(out, 4, 3, 0, 3);
    line(out, 0, 3, 0, 0);
    pair(out, 0, "CIRCLE");
    pair(out, 8, "0");
    pair(out, 10, 2.0);
    pair(out, 20, 1.5);
    pair(out, 40, 1.0);
    pair(out, 0, "ENDBLK");
    pair(out, 8, "0");
    pair(out, 0, "ENDSEC");
    pair(out, 0, "SECTION");
    pair(out, 2, "ENTITIES");
    for (int i = 0; i < arcs; ++i) {
        pair(out, 0, "ARC");
        pair(out, 8, "0");
        pair(out, 10, random.bounded(1000.0));
        pair(out, 20, random.bounded(1000.0));
        pair(out, 40, 0.5 + random.bounded(3.0));
        pair(out, 50, random.bounded(360.0));
        pair(out, 51, random.bounded(360.0));
    }
    for (int i = 0; i < splines; ++i) {
        const double x = random.bounded(1000.0), y = random.bounded(1000.0);
        pair(out, 0, "SPLINE");
        pair(out, 100, "AcDbEntity");
        pair(out, 8, "0");
        pair(out, 100, "AcDbSpline"); // ezdxf insists on the subclass markers
        pair(out, 70, "8");
        pair(out, 71, "3");
        pair(out, 72, "10");
        pair(out, 73, "6");
        for (double k : {0, 0, 0, 0, 1, 2, 3, 3, 3, 3})
            pair(out, 40, k);
        for (int c = 0; c < 6; ++c) {
            pair(out, 10, x + c);
            pair(out, 20, y + (c % 2) * 2);
        }
    }
    for (int i = 0; i < inserts; ++i) {
        pair(out, 0, "INSERT");
        pair(out, 8, "0");
        pair(out, 2, "PART");
        pair(out, 10, random.bounded(1000.0));
        pair(out, 20, random.bounded(1000.0));
        pair(out, 50, random.bounded(360.0));
    }
    pair(out, 0, "ENDSEC");
    pair(out, 0, "EOF");
    return out;
}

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

void dxfImport(const char *what, const QString &file, int expectedObjects)
{
    ShownDocument doc;
    PromptRecorder prompts;
    DxfImportDispatch dispatch([&doc] { return doc.scene; }, &doc.window, nullptr);
    const double before = heapBytes();
    const Run run = measure([&](std::function<void()> done) {
        QObject::connect(&dispatch, &DxfImportDispatch::dxfImportFinished, done);
        dispatch.importDxfFile(file);
    });
    int objects = 0;
    for (QGraphicsItem *item : doc.scene->items()) {
        if (item->type() == ItemType::Drawing)
            ++objects;
    }
    const double perObject = objects > 0 ? (heapBytes() - before) / objects : 0;
    const double peer = ezdxfMs(file);
    std::printf("DXF %-32s: import %8.1f ms (longest GUI stall %6.1f ms, first repaint %6.1f ms, %d objects, "
                "%5.0f bytes per object); ezdxf %8.1f ms; ezdxf / import %.1f%s\n",
                what, run.ms, run.longestStallMs, run.repaintMs, objects, perObject, peer, peer / run.ms,
                objects >= expectedObjects ? "" : " (fewer objects than expected)");
}

// --- a document of 200,000 objects ------------------------------------------------------

// Small closed paths (lines and a curve): `groups` groups of `perGroup` (the groups lie over
// each other, a millimetre apart), or as many objects without groups when `groups` is 0 (on
// a grid of 450 columns).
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

// The whole window, in a working folder of its own (settings files are read from there).
struct Window {
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    Window()
    {
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir().path());
        window.reset(new MainWindow);
        window->resize(1400, 900);
        window->show();
        QCoreApplication::processEvents();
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

// Opens, saves and closes a document through the window's own paths: the tab, the reading in
// the background, the layers tree, the theme and the fit of the view; Save; the tab's close
// and the freeing of the document after it.
void largeDocument(const char *what, int groups, int perGroup)
{
    const int total = (groups > 0 ? groups : 1) * perGroup;
    const QString file = workDir().filePath(QStringLiteral("large.vtd"));
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        scene.appendPlotObjects(smallObjects(groups, perGroup));
        QSaveFile out(file);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_5_6);
        stream << &scene;
        out.commit();
    }
    const double sizeMb = QFileInfo(file).size() / 1e6;

    Window w;
    PromptRecorder prompts;
    CentralWindowController *central = w.central();
    const double before = heapBytes();
    const Run open = measure([&](std::function<void()> done) {
        central->addNewDocument(file);
        // Done when the window has heard of the end (its own handler runs first).
        QObject::connect(central->currentDocument->loader.data(), &DocumentLoader::finished, done);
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
    std::printf("Document of %d objects, %s (%.0f MB): save %.1f ms; open %.1f ms (longest GUI stall %.1f ms, "
                "%.0f bytes per object, %d selected; first repaint %.1f ms); close %.1f ms (longest GUI stall "
                "%.1f ms)%s\n",
                total, what, sizeMb, saveMs, open.ms, open.longestStallMs, perObject, selected, open.repaintMs,
                close.ms, close.longestStallMs, prompts.messages.isEmpty() ? "" : " (a message was shown)");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    const QStringList args = app.arguments();
    auto wanted = [&](const char *name) { return args.size() < 2 || args.contains(QLatin1String(name)); };

    if (wanted("svg")) {
        for (int n : {500, 5000, 50000})
            svgImport(n);
    }
    if (wanted("lines")) {
        for (int n : {1000, 10000, 100000})
            dxfImport(qPrintable(QStringLiteral("%1 scattered LINEs").arg(n)),
                      writeFile(QStringLiteral("lines%1.dxf").arg(n), scatteredLines(n)), n);
    }
    if (wanted("mixed")) {
        for (int scale : {100, 10, 1}) {
            const int arcs = 20000 / scale, splines = 5000 / scale, inserts = 1000 / scale;
            dxfImport(qPrintable(QStringLiteral("%1 arcs, %2 splines, %3 inserts").arg(arcs).arg(splines).arg(inserts)),
                      writeFile(QStringLiteral("mixed%1.dxf").arg(scale), mixedDrawing(arcs, splines, inserts)),
                      arcs + splines + inserts);
        }
    }
    if (wanted("document") || wanted("groups"))
        largeDocument("20 groups of 10,000", 20, 10000);
    if (wanted("document") || wanted("flat"))
        largeDocument("no groups", 0, 200000);
    return 0;
}
