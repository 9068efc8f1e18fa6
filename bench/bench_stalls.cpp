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
//  - large: a document as a user builds it, of 370,000 drawings in 24 groups (an SVG drawing of
//    15,426 paths added, the results of Exclude and Unite of it, and pastes of them moved aside),
//    saved and opened through File > Open, each action on the whole selection:
//      File > Open (old road: the file read in the window's thread);
//      View > Change Theme > Dark and > Light, until all of the theme is applied (old road: the
//        whole theme applied in one turn);
//      typing X, Y, W, H and R in the selection panel, measured from the Return (old road: each
//        drawing moved, as where every drawing of the groups drew itself);
//      each boolean and Simplify from its action until its worker runs (then cancelled; old road:
//        the groups' combined paths made in the window's thread), and on two of the groups until
//        its result has landed (old road: that result added in one turn, as Redo adds it);
//      File > Save (old road: written in the window's thread).
//    VT_BENCH_GROUPS=<n> builds n groups; VT_BENCH_ONLY=<names> runs only the parts named
//    (open, theme, typing, boolean, save; landing: the booleans' landings alone);
//    VT_BENCH_VERBOSE=1 tells each run.
//  - bundle: one path of 3,000 thin triangles 100 mm long whose long edges cross one another all
//    along (as Add SVG brings it: a group of one drawing), opened through File > Open, then set
//    to Fill with the vector tools' Fill button, zoomed in and out a wheel notch at a time,
//    panned (Shift and Alt with the wheel), clicked off it and on it, and set back to Outline;
//    each step from the user's action until a frame shows its fill for the view as it is, with
//    the longest stall meanwhile. The old road is the binary before (the same source runs
//    there): each paint filled the path in the window's thread.
// Each is run 3 times; the medians are shown, the stall with the ratio of the old road's to ours.
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "geometry/pathflattening.h"
#include "geometry/pathjoining.h"
#include "model/document.h"
#include "model/documenthistory.h"
#include "model/documentloader.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/savefile.h"
#include "crossingbundle.h"
#include "promptrecorder.h"
#include "geometry/polygonclipper.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectorbooleanthread.h"
#include "tools/vectormenu.h"
#include "tools/vectorpanelcontroller.h"
#include "tools/vectortoolstopframe.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtConcurrent>
#include <QRadioButton>
#include <QWheelEvent>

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


// ---- a document as a user builds it ---------------------------------------------------------

// An SVG drawing's paths as Add SVG brings them: small closed shapes of lines and curves (about
// 20 elements each), on a grid of 150 columns, each overlapping its neighbours.
QList<QPainterPath> svgPaths(int count)
{
    QList<QPainterPath> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = (i % 150) * 3.0, y = (i / 150) * 3.0, r = 1.7 + 0.2 * std::sin(i * 0.7);
        QPainterPath p(QPointF(x - r, y));
        p.cubicTo(x - r, y - 0.55 * r, x - 0.55 * r, y - r, x, y - r);
        for (int k = 1; k <= 4; ++k)
            p.lineTo(x + 0.2 * r * k, y - r + 0.05 * k * (k % 2));
        p.cubicTo(x + r, y - r, x + r, y - 0.55 * r, x + r, y);
        p.cubicTo(x + r, y + 0.55 * r, x + 0.55 * r, y + r, x, y + r);
        p.lineTo(x - 0.5 * r, y + r);
        p.closeSubpath();
        paths << p;
    }
    return paths;
}

// A boolean's result as it lands: contours in scene millimetres, every other one a hole.
QList<QPolygonF> resultContours(int count)
{
    QList<QPolygonF> contours;
    contours.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = (i / 2 % 150) * 3.0, y = (i / 2 / 150) * 3.0 + 500, r = (i % 2) ? 0.6 : 1.3;
        QPolygonF c;
        for (int k = 0; k <= 12; ++k) {
            const double a = (i % 2 ? -1 : 1) * k * M_PI / 6;
            c << QPointF(x + r * std::cos(a), y + r * std::sin(a));
        }
        contours << c;
    }
    return contours;
}

// The drawing of 15,426 paths added, the results of Exclude and Unite of it, and the three pasted
// again and again, each paste moved aside: `groups` top-level groups, about 15,400 drawings each.
QList<MV_PlotObject *> builtDocument(int groups, int &drawings)
{
    constexpr int SvgPaths = 15426;
    MV_GroupItem *svg = createGroupFromPaths(svgPaths(SvgPaths), QStringLiteral("SVG Item: %1 Paths").arg(SvgPaths),
                                             QTransform());
    svg->setPlotMode(2);
    MV_GroupItem *excluded = createGroupFromPolygons(resultContours(SvgPaths), QStringLiteral("Excluded Object"),
                                                     QTransform());
    MV_GroupItem *united = createGroupFromPolygons(resultContours(SvgPaths - 26), QStringLiteral("United Object"),
                                                   QTransform());
    QList<MV_PlotObject *> objects{svg, excluded, united};
    for (int i = 3; i < groups; ++i) {
        MV_GroupItem *copy = cloneGroup(static_cast<MV_GroupItem *>(objects.at(i % 3)));
        copy->setTransform(QTransform::fromTranslate(500.0 * (i / 3 % 3), 1000.0 * (i / 9)), true);
        objects << copy;
    }
    drawings = 0;
    for (MV_PlotObject *object : qAsConst(objects))
        drawings += static_cast<MV_GroupItem *>(object)->allChildren.size();
    return objects;
}

QLineEdit *field(ShownWindow &w, char which)
{
    TransformToolsGroupBox *t = w.central()->centralWindow->selectionPropertyWidget->transformTools;
    switch (which) {
    case 'X':
        return t->xEdit;
    case 'Y':
        return t->yEdit;
    case 'W':
        return t->widthEdit;
    case 'H':
        return t->heightEdit;
    default:
        return t->rotationEdit;
    }
}

// Types `text` into the field as a person does, a key a turn (its old text selected first),
// then Return; the measure starts with the Return.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : text) {
        QTest::keyClick(edit, c.toLatin1());
        QCoreApplication::processEvents();
    }
}

// The group's combined path made from its members where they lie, as a group made it in the
// window's thread when a boolean first asked for it.
QPainterPath unitedInTheWindowsThread(const MV_PlotObject *object)
{
    if (object->type() != ItemType::Group)
        return object->path();
    QList<QPainterPath> parts;
    int elements = 0;
    for (const MV_PlotObject *member : static_cast<const MV_GroupItem *>(object)->allChildren) {
        const QPainterPath part = member->mapToParent(unitedInTheWindowsThread(member));
        if (!part.isEmpty()) {
            parts << part;
            elements += part.elementCount();
        }
    }
    QPainterPath united;
    pathjoining::joinPaths(united, parts, elements + 1);
    return united;
}

// The old road of a boolean's start: the sources' combined paths made in the window's thread,
// then the worker started.
void startBooleanInTheWindowsThread(VectorBooleanThread *&thread, const QList<QGraphicsItem *> &selection, int operation)
{
    QList<QPainterPath> paths;
    QList<QTransform> toScene;
    for (QGraphicsItem *item : selection) {
        auto *object = static_cast<MV_PlotObject *>(item);
        paths << unitedInTheWindowsThread(object);
        toScene << object->sceneTransform();
    }
    thread = new VectorBooleanThread(VectorBooleanThread::Operation(operation), paths, toScene);
    thread->start();
}

// What each measure shows: ours beside the old road, each the median of the runs.
struct Rows {
    QList<QPair<QString, QPair<Wait, Wait>>> rows;
    void add(const QString &what, const QList<Wait> &ours, const QList<Wait> &old)
    {
        rows.append({what, {userwait::median(ours), userwait::median(old)}});
    }
    void print() const
    {
        int missed = 0;
        for (const auto &r : rows) {
            const Wait &ours = r.second.first, &old = r.second.second;
            std::printf("  %-48s longest stall %7.1f ms (CPU %6.1f), old road %7.1f ms: %5.1fx; %s\n",
                        qPrintable(r.first), ours.longestStallMs, ours.longestTurnCpuMs, old.longestStallMs,
                        old.longestStallMs / qMax(ours.longestStallMs, 0.1), ours.longestStallMs <= GoalMs ? "met" : "MISSED");
            missed += ours.longestStallMs > GoalMs;
        }
        std::printf("  %d of %d over the goal of %.0f ms\n", missed, int(rows.size()), GoalMs);
        std::fflush(stdout);
    }
};

void large(int runs)
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    const int groups = qEnvironmentVariableIntValue("VT_BENCH_GROUPS") > 0 ? qEnvironmentVariableIntValue("VT_BENCH_GROUPS")
                                                                          : 24;
    const QString only = qEnvironmentVariable("VT_BENCH_ONLY");
    auto part = [&](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    const bool verbose = qEnvironmentVariableIsSet("VT_BENCH_VERBOSE");
    int drawings = 0;
    const QString file = userwait::documentFile(w.workFile(QStringLiteral("built.vtd")), builtDocument(groups, drawings));
    std::printf("A document of %d groups, %d drawings, %.0f MB (%s), median of %d:\n", groups, drawings,
                QFileInfo(file).size() / 1e6, qPrintable(userwait::canvasName()), runs);
    std::fflush(stdout);
    Rows rows;
    auto canvas = [&] { return w.currentCanvas(); };
    auto measured = [&](const QString &what, bool oldRoad, QList<Wait> &into, const std::function<void()> &start,
                        const std::function<bool()> &ready, bool shown = true) {
        if (verbose)
            std::fprintf(stderr, "action: %s%s\n", qPrintable(what), oldRoad ? " (old road)" : "");
        const Wait wait = userwait::measure(start, ready, shown ? std::function<QWidget *()>(canvas) : [] {
            return static_cast<QWidget *>(nullptr);
        });
        if (verbose)
            std::printf("    %s%s: %s\n", qPrintable(what), oldRoad ? " (old road)" : "", qPrintable(wait.text()));
        into << wait;
    };

    // File > Open; the old road reads the file in the window's thread.
    auto opened = [&] {
        Document *document = central->currentDocument;
        return document && document->filePath == file && !document->loader
            && document->scene->selectionList.size() == groups && !document->view->sceneRepaintsHeld();
    };
    {
        QList<Wait> ours, old;
        for (int r = 0; r < runs; ++r) {
            if (r > 0 || !part("open")) {
                // Each open from a window without the document.
                w.closeTabOf(central->currentView);
                userwait::settle(3000);
            }
            measured("File > Open", false, ours, [&] { w.openThroughMenu(file); }, opened);
            userwait::settle(1000);
            if (!part("open"))
                break;
            std::unique_ptr<MV_QGraphicsScene> read(new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000)));
            bool done = false;
            measured("File > Open", true, old,
                     [&] {
                         QFile in(file);
                         in.open(QIODevice::ReadOnly);
                         QDataStream stream(&in);
                         stream.setVersion(QDataStream::Qt_5_6);
                         stream >> read.get();
                         done = true;
                     },
                     [&] { return done; }, false);
            QCoreApplication::processEvents();
            read.reset();
            userwait::settle(500);
        }
        if (part("open"))
            rows.add(QStringLiteral("File > Open"), ours, old);
    }
    Document *document = central->currentDocument;
    MV_QGraphicsScene *scene = document->scene;
    MainMenu *menu = w.window()->mainMenu;
    QList<QGraphicsItem *> everything = scene->selectionList;

    // View > Change Theme > Dark and > Light, until the whole theme is applied; the old road is
    // the whole pass in one turn.
    if (part("theme")) {
        MainWindowController *controller = w.window()->controller;
        QVector<QList<Wait>> ours(2), old(2);
        for (int r = 0; r < runs; ++r) {
            for (int dark : {1, 0}) {
                MV_QAction *chosen = dark ? menu->BlackThemeAction : menu->whiteThemeAction;
                measured(chosen->text(), false, ours[dark], [&] { chosen->trigger(); },
                         [&] { return !controller->themeBeingApplied(); });
                userwait::settle(500);
            }
            for (int dark : {1, 0}) {
                bool done = false;
                measured(dark ? menu->BlackThemeAction->text() : menu->whiteThemeAction->text(), true, old[dark],
                         [&] {
                             controller->themeSelectionChanged(dark ? QStringLiteral("Black") : QStringLiteral("White"));
                             done = true;
                         },
                         [&] { return done; });
                userwait::settle(500);
            }
        }
        rows.add(QStringLiteral("View > Change Theme > Dark"), ours[1], old[1]);
        rows.add(QStringLiteral("View > Change Theme > Light"), ours[0], old[0]);
    }

    // Typing X, Y, W, H and R for the whole selection, then Return. The old road moves each
    // drawing, as a move did where every drawing of the groups drew itself; it leaves them so,
    // and the document is opened anew after it.
    const struct {
        char field;
        const char *values[2];
    } typed[] = {{'X', {"20", "30"}}, {'Y', {"30", "40"}}, {'W', {"900", "950"}}, {'H', {"1200", "1100"}}, {'R', {"10", "0"}}};
    if (part("typing")) {
        QVector<QList<Wait>> ours(5), old(5);
        for (int r = 0; r < runs; ++r) {
            for (int f = 0; f < 5; ++f) {
                QLineEdit *edit = field(w, typed[f].field);
                typeInto(edit, QString::fromLatin1(typed[f].values[r % 2]));
                const int steps = scene->undoStack->index();
                measured(QStringLiteral("typing %1").arg(typed[f].field), false, ours[f],
                         [&] { QTest::keyClick(edit, Qt::Key_Return); },
                         [&] { return scene->undoStack->index() == steps + 1; });
                userwait::settle(500);
            }
        }
        for (int r = 0; r < runs; ++r) {
            for (int f = 0; f < 5; ++f) {
                const QTransform move = QTransform::fromTranslate(0.5 - r, 0.25 * f);
                bool done = false;
                measured(QStringLiteral("typing %1").arg(typed[f].field), true, old[f],
                         [&] {
                             for (QGraphicsItem *item : everything) {
                                 for (MV_PlotObject *member : static_cast<MV_GroupItem *>(item)->allChildren)
                                     member->setTransform(move, true);
                             }
                             done = true;
                         },
                         [&] { return done; });
                userwait::settle(500);
            }
        }
        for (int f = 0; f < 5; ++f)
            rows.add(QStringLiteral("typing %1 for the selection, Return").arg(typed[f].field), ours[f], old[f]);
        w.closeTabOf(central->currentView);
        userwait::settle(3000);
        w.openThroughMenu(file);
        while (!opened())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        userwait::settle(1000);
        document = central->currentDocument;
        scene = document->scene;
        everything = scene->selectionList;
    }

    // Each boolean: its start on the whole selection, until its worker runs (then cancelled); the
    // old road makes the sources' combined paths in the window's thread. Then the operation on
    // two groups, until its result has landed; the old road adds that result in one turn (as
    // Redo does).
    VectorPanelController *vector = w.window()->findChild<VectorPanelController *>();
    VectorMenu *vectorMenu = menu->vectorMenu;
    const struct {
        const char *what;
        MV_QAction *action;
        int operation;
    } booleans[] = {{"Unite", vectorMenu->vectorUniteAction, VectorBooleanThread::Unite},
                    {"Subtract", vectorMenu->vectorSubtractAction, VectorBooleanThread::Subtract},
                    {"Intersect", vectorMenu->vectorIntersectAction, VectorBooleanThread::Intersect},
                    {"Exclude", vectorMenu->vectorExcludeAction, VectorBooleanThread::Exclude},
                    {"Boundary", vectorMenu->vectorBoundaryAction, VectorBooleanThread::Boundary},
                    {"Simplify", vectorMenu->vectorSimplifyAction, VectorBooleanThread::Simplify}};
    auto select = [&](const QList<QGraphicsItem *> &items) {
        scene->clearSelection();
        scene->selectionOrder.clear();
        for (QGraphicsItem *item : items) {
            item->setSelected(true);
            scene->selectionOrder.append(static_cast<MV_PlotObject *>(item));
        }
        userwait::settle(300);
    };
    auto cancelBoolean = [&] {
        if (vector->processingBox)
            vector->processingBox->button(QMessageBox::Cancel)->click();
        while (vector->runningBooleans > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        userwait::settle(500);
    };
    for (const auto &b : booleans) {
        if (!part("boolean"))
            break;
        QList<Wait> ours, old;
        select(everything);
        for (int r = 0; r < runs; ++r) {
            measured(QStringLiteral("%1 start").arg(b.what), false, ours, [&] { b.action->trigger(); },
                     [&] { return vector->booleansTakingSources() == 0; });
            cancelBoolean();
            VectorBooleanThread *thread = nullptr;
            measured(QStringLiteral("%1 start").arg(b.what), true, old,
                     [&] { startBooleanInTheWindowsThread(thread, everything, b.operation); },
                     [&] { return thread != nullptr; });
            thread->control.cancel();
            thread->wait();
            delete thread;
            userwait::settle(300);
        }
        rows.add(QStringLiteral("Vector > %1: its start, %2 drawings").arg(b.what).arg(drawings), ours, old);
    }
    for (const auto &b : booleans) {
        if (!part("boolean") && !part("landing"))
            break;
        QList<Wait> ours, old;
        select({everything.at(0), everything.at(1)});
        for (int r = 0; r < runs; ++r) {
            const int steps = scene->undoStack->index();
            measured(QStringLiteral("%1 landing").arg(b.what), false, ours, [&] { b.action->trigger(); },
                     [&] { return vector->runningBooleans == 0; });
            if (scene->undoStack->index() != steps + 1) {
                std::printf("  (%s added nothing)\n", b.what);
                break;
            }
            scene->undoStack->undo();
            userwait::settle(500);
            measured(QStringLiteral("%1 landing").arg(b.what), true, old, [&] { scene->undoStack->redo(); },
                     [&] { return scene->undoStack->index() == steps + 1; });
            scene->undoStack->undo();
            userwait::settle(1000);
        }
        rows.add(QStringLiteral("Vector > %1 of 2 groups, until it landed").arg(b.what), ours, old);
    }

    if (part("save")) {
        QList<Wait> ours, old;
        select(everything);
        for (int r = 0; r < runs; ++r) {
            scene->markChanged();
            measured(QStringLiteral("File > Save"), false, ours, [&] { menu->saveAction->trigger(); },
                     [&] { return scene->undoStack->isClean(); });
            userwait::settle(500);
            scene->markChanged();
            measured(QStringLiteral("File > Save"), true, old, [&] { saveInTheWindowsThread(document); },
                     [&] { return scene->undoStack->isClean(); });
            userwait::settle(500);
        }
        rows.add(QStringLiteral("File > Save"), ours, old);
    }
    rows.print();
    if (!w.prompts().messages.isEmpty())
        std::printf("  (a message was shown: %s)\n", qPrintable(w.prompts().messages.first().text));
}

// ---- one filled path of thousands of crossing edges -----------------------------------------

// One path of 3,000 thin triangles 100 mm long, their tips 0.2 mm apart down one side, their far
// ends 20 um wide and 40 um apart in shuffled order, as Add SVG brings it: a group of one drawing.
void filledBundle(int runs)
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    constexpr int Triangles = 3000;
    MV_GroupItem *made = createGroupFromPaths({vt::crossingTriangles(Triangles, 0.2, 0.04, 0.02, QPointF(10, 10))},
                                             QStringLiteral("bundle.svg"), QTransform());
    made->setPlotMode(2);
    const QString file = userwait::documentFile(w.workFile(QStringLiteral("bundle.vtd")), {made});
    openDocument(w, file, 1);
    MV_QGraphicsView *view = central->currentView;
    MV_QGraphicsScene *scene = central->currentScene;
    auto *group = static_cast<MV_GroupItem *>(scene->selectionList.value(0));
    VectorToolsTopFrame *tools = w.window()->findChild<VectorToolsTopFrame *>();
    if (!group || !tools) {
        std::printf("  (the bundle or the vector tools are missing)\n");
        return;
    }
    const bool verbose = qEnvironmentVariableIsSet("VT_BENCH_VERBOSE");
    auto canvas = [&] { return w.currentCanvas(); };
    QWidget *viewport = view->viewport();
    // A wheel notch over the middle of the canvas, with the modifiers given.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, QPointF(viewport->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    auto click = [&](const QPoint &at) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    };
    // The kinds of steps, each measured at every one of its steps in every run.
    const QStringList kinds{QStringLiteral("Fill (the vector tools' button)"), QStringLiteral("zoom in, a wheel notch"),
                            QStringLiteral("zoom out, a wheel notch"), QStringLiteral("pan (Shift or Alt and the wheel)"),
                            QStringLiteral("click off it, click on it"), QStringLiteral("Outline (the button)")};
    QVector<QList<Wait>> waits(kinds.size());
    auto step = [&](int kind, const std::function<void()> &action, const std::function<bool()> &ready) {
        const Wait wait = userwait::measure(action, ready, canvas, 120000);
        waits[kind] << wait;
        if (verbose)
            std::printf("    %s: %s\n", qPrintable(kinds.at(kind)), qPrintable(wait.text()));
        userwait::settle(300);
    };
    for (int r = 0; r < runs; ++r) {
        view->zoomToFit();
        userwait::settle(1000);
        step(0, [&] { tools->fillRadioBtn->click(); },
             [&] { return group->plotMode == 1 && static_cast<MV_PlotObject *>(group->allChildren.value(0))->plotMode == 1; });
        for (int i = 0; i < 4; ++i) {
            const qreal before = view->transform().m11();
            step(1, [&] { wheel(120, Qt::NoModifier); }, [&] { return view->transform().m11() > before; });
        }
        for (const Qt::KeyboardModifiers modifiers : {Qt::ShiftModifier, Qt::AltModifier, Qt::ShiftModifier}) {
            const QPointF before = view->mapToScene(QPoint(0, 0));
            step(3, [&] { wheel(-120, modifiers); }, [&] { return view->mapToScene(QPoint(0, 0)) != before; });
        }
        // Off the bundle, where the canvas is empty: the selection goes; then on the bundle.
        const QPoint off = view->mapFromScene(QPointF(-40, -40)), on = view->mapFromScene(group->sceneBoundingRect().center());
        step(4, [&] { click(off); }, [&] { return scene->selectionList.isEmpty(); });
        step(4, [&] { click(on); }, [&] { return scene->selectionList.size() == 1; });
        for (int i = 0; i < 4; ++i) {
            const qreal before = view->transform().m11();
            step(2, [&] { wheel(-120, Qt::NoModifier); }, [&] { return view->transform().m11() < before; });
        }
        step(5, [&] { tools->outlineRadioBtn->click(); }, [&] { return group->plotMode == 2; });
    }
    std::printf("One path of %d thin triangles crossing one another, filled (%s), median of %d runs:\n", Triangles,
                qPrintable(userwait::canvasOf(view)), runs);
    int missed = 0;
    for (int k = 0; k < kinds.size(); ++k) {
        const Wait m = userwait::median(waits[k]);
        double longest = 0, slowest = 0;
        for (const Wait &wait : qAsConst(waits[k])) {
            longest = qMax(longest, wait.longestStallMs);
            slowest = qMax(slowest, wait.wallMs);
        }
        std::printf("  %-36s longest stall %7.1f ms (CPU %6.1f; worst %7.1f), shown %7.1f ms (slowest %7.1f) over %d; %s\n",
                    qPrintable(kinds.at(k)), m.longestStallMs, m.longestTurnCpuMs, longest, m.wallMs, slowest,
                    int(waits[k].size()), m.longestStallMs <= GoalMs ? "met" : "MISSED");
        missed += m.longestStallMs > GoalMs;
    }
    std::printf("  %d of %d over the goal of %.0f ms\n", missed, int(kinds.size()), GoalMs);
    std::fflush(stdout);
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
    if (wanted("large"))
        large(3);
    if (wanted("bundle"))
        filledBundle(3);
    return 0;
}
