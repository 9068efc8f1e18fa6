// The window's longest stall while long work runs, against the goal of 100 ms, in the shown
// window with the default canvas and with raster (userwait.h), each next to the old road in the
// same run:
//  - save: File > Save of a generated document of about 300 MB (15,000 drawings of 1,000 lines
//    each), opened through File > Open, from the action until the file is written and the
//    document marked saved. The peer is the old road: the same document written in the window's
//    thread (QSaveFile, the document writer, flush and sync, as Save did before).
//  - simplify: Vector > Simplify of a generated drawing of 15,000 paths (overlapping rounded
//    shapes, one group as Add SVG makes it), from the action until its group has landed in the
//    document and a frame shows it. The peer is the old road: a worker flattens the outlines, and
//    the union and the result's group are made in the window's thread.
// Each is run 3 times; the medians are shown, the stall with the ratio of the old road's to ours.
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "job/pathflattening.h"
#include "model/document.h"
#include "model/documenthistory.h"
#include "model/documentloader.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/savefile.h"
#include "promptrecorder.h"
#include "tools/polygonclipper.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "tools/vectorpanelcontroller.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtConcurrent>

#include <cmath>
#include <cstdio>

namespace {

using userwait::ShownWindow;
using userwait::Wait;

constexpr double GoalMs = 100;

void row(const char *what, const Wait &wait)
{
    std::printf("  %-44s %s\n", what, qPrintable(wait.text()));
    std::fflush(stdout);
}

void verdict(const Wait &ours, const Wait &old)
{
    std::printf("  longest stall %.1f ms (goal %.0f ms: %s); old road / ours %.1f\n", ours.longestStallMs, GoalMs,
                ours.longestStallMs <= GoalMs ? "met" : "MISSED", old.longestStallMs / ours.longestStallMs);
    std::fflush(stdout);
}

// Opens `file` of `count` top-level objects through File > Open, until they are in and shown.
void openDocument(ShownWindow &w, const QString &file, int count)
{
    CentralWindowController *central = w.central();
    userwait::measure([&] { w.openThroughMenu(file); },
                      [&] {
                          Document *document = central->currentDocument;
                          return document && document->filePath == file && !document->loader
                              && document->scene->selectionList.size() == count
                              && !document->view->sceneRepaintsHeld();
                      },
                      [&] { return w.currentCanvas(); });
    userwait::settle(1000);
}

// 15,000 drawings of a closed zigzag of 1,000 points each.
QList<MV_PlotObject *> heavyDrawings(int drawings, int points)
{
    QList<MV_PlotObject *> objects;
    for (int i = 0; i < drawings; ++i) {
        const double x0 = (i % 150) * 12.0, y0 = (i / 150) * 12.0;
        QPainterPath path(QPointF(x0, y0));
        for (int k = 1; k < points; ++k)
            path.lineTo(x0 + 10.0 * k / points, y0 + ((k % 2) ? 10.0 : 0.0) + 1e-3 * (k % 7));
        path.closeSubpath();
        auto *drawing = new MV_DrawingItem(path, QStringLiteral("Path %1").arg(i), QTransform());
        drawing->setPlotMode(2);
        objects << drawing;
    }
    return objects;
}

// What Save did before: everything in the window's thread.
bool saveInTheWindowsThread(Document *document)
{
    QSaveFile file(document->filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_6);
    out << document->scene;
    if (out.status() != QDataStream::Ok || !platform::commitCompletely(file))
        return false;
    document->scene->undoStack->setClean();
    return true;
}

void save(int runs)
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    const int drawings = 15000;
    const QString file = userwait::documentFile(w.workFile(QStringLiteral("large.vtd")), heavyDrawings(drawings, 1000));
    const double sizeMb = QFileInfo(file).size() / 1e6;
    openDocument(w, file, drawings);
    Document *document = central->currentDocument;
    QList<Wait> ours, old;
    for (int r = 0; r < runs; ++r) {
        for (bool oldRoad : {false, true}) {
            document->scene->markChanged();
            const Wait wait = userwait::measure(
                [&] {
                    if (oldRoad)
                        saveInTheWindowsThread(document);
                    else
                        w.window()->mainMenu->saveAction->trigger();
                },
                [&] { return document->scene->undoStack->isClean(); }, [&] { return w.currentCanvas(); });
            (oldRoad ? old : ours) << wait;
            if (qEnvironmentVariableIsSet("VT_BENCH_VERBOSE"))
                std::printf("    %s: %s, file %lld bytes\n", oldRoad ? "old" : "ours", qPrintable(wait.text()),
                            QFileInfo(file).size());
            userwait::settle(500);
        }
    }
    std::printf("File > Save of %d drawings, %.0f MB (%s), median of %d:\n", drawings, sizeMb,
                qPrintable(userwait::canvasOf(central->currentView)), runs);
    row("Save, written by a worker", userwait::median(ours));
    row("old road: written in the window's thread", userwait::median(old));
    verdict(userwait::median(ours), userwait::median(old));
    if (!w.prompts().messages.isEmpty())
        std::printf("  (a message was shown: %s)\n", qPrintable(w.prompts().messages.first().text));
}

// 15,000 rounded shapes (four cubics each) on a grid, each overlapping its neighbours.
MV_GroupItem *roundedShapes(int count)
{
    QList<QPainterPath> paths;
    for (int i = 0; i < count; ++i) {
        const double cx = (i % 125) * 4.0, cy = (i / 125) * 4.0, r = 2.6 + 0.3 * std::sin(i);
        QPainterPath p;
        p.addEllipse(QPointF(cx, cy), r, r * 0.8);
        paths << p;
    }
    MV_GroupItem *group = createGroupFromPaths(paths, QStringLiteral("SVG Item: %1 Paths").arg(count), QTransform());
    group->setPlotMode(2);
    return group;
}

MV_GroupItem *simplifiedGroup(MV_QGraphicsScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        auto *group = dynamic_cast<MV_GroupItem *>(item);
        if (group && !group->parentItem() && group->name == QLatin1String("Simplified Object"))
            return group;
    }
    return nullptr;
}

// The old road: a worker flattens; the union and the group in the window's thread.
void simplifyOldRoad(MV_QGraphicsScene *scene, bool &done)
{
    QList<QPainterPath> paths;
    for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
        auto *object = static_cast<MV_PlotObject *>(item);
        paths << object->mapToScene(object->visiblePath());
    }
    auto *watcher = new QFutureWatcher<QList<QPolygonF>>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, scene, &done] {
        const QList<QPolygonF> result = PolygonClipper().unionClosedPolygons(watcher->result(), false);
        watcher->deleteLater();
        scene->addPlotObject(createGroupFromPolygons(result, QStringLiteral("Simplified Object"), QTransform()));
        done = true;
    });
    watcher->setFuture(QtConcurrent::run([paths] {
        QList<QPolygonF> outlines;
        for (const QPainterPath &path : paths)
            outlines << getPolygonsFromPath(path);
        return outlines;
    }));
}

void simplify(int runs)
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    const int paths = 15000;
    const QString file = userwait::documentFile(w.workFile(QStringLiteral("shapes.vtd")), {roundedShapes(paths)});
    openDocument(w, file, 1);
    MV_QGraphicsScene *scene = central->currentScene;
    VectorPanelController *vector = w.window()->findChild<VectorPanelController *>();
    QList<Wait> ours, old;
    int contours = 0;
    for (int r = 0; r < runs; ++r) {
        for (bool oldRoad : {false, true}) {
            bool done = false;
            const Wait wait = userwait::measure(
                [&] {
                    if (oldRoad)
                        simplifyOldRoad(scene, done);
                    else
                        w.window()->mainMenu->vectorMenu->vectorSimplifyAction->trigger();
                },
                [&] { return simplifiedGroup(scene) && (oldRoad ? done : vector->runningBooleans == 0); },
                [&] { return w.currentCanvas(); });
            (oldRoad ? old : ours) << wait;
            if (qEnvironmentVariableIsSet("VT_BENCH_VERBOSE"))
                std::printf("    %s: %s\n", oldRoad ? "old" : "ours", qPrintable(wait.text()));
            if (MV_GroupItem *group = simplifiedGroup(scene))
                contours = group->childItems().size();
            // Undo: the sources alone again, selected.
            w.window()->mainMenu->undoAction->trigger();
            userwait::settle(1000);
        }
    }
    std::printf("Vector > Simplify of %d paths into %d contours (%s), median of %d:\n", paths, contours,
                qPrintable(userwait::canvasOf(central->currentView)), runs);
    row("Simplify, united by its worker", userwait::median(ours));
    row("old road: united in the window's thread", userwait::median(old));
    verdict(userwait::median(ours), userwait::median(old));
    if (!w.prompts().messages.isEmpty())
        std::printf("  (a message was shown: %s)\n", qPrintable(w.prompts().messages.first().text));
}

} // namespace

int main(int argc, char **argv)
{
    const int status = userwait::runOnEachCanvas(argc, argv);
    if (status >= 0)
        return status;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    const QStringList args = app.arguments();
    auto wanted = [&](const char *name) { return args.size() < 2 || args.contains(QLatin1String(name)); };
    std::printf("Stalls, %s:\n", qPrintable(userwait::canvasName()));
    if (wanted("save"))
        save(3);
    if (wanted("simplify"))
        simplify(3);
    return 0;
}
