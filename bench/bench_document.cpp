// Documents as the user meets them in the shown window, each measured from the window's own
// action until its result is in place and a correct frame of the canvas shows it (userwait.h),
// once with the default canvas and once with raster:
//  - newtab: File > New Plot, until the new tab's canvas has painted its first frame;
//  - open: File > Open of a document of 20,000 and of 200,000 small drawings, until all are in
//    the scene, selected, the view fitted to them and painted; next to it, in the same run, File
//    > Save of the same document; then the close by the tab's close button, until the other
//    tab is painted, and until the closed document is freed;
//  - paint: File > Add SVG of 50,000 paths, until the group is in and selected; View > Zoom to
//    fit; a frame zoomed to fit; fifteen wheel notches in (8.1 times), until the first correct
//    frame; a frame there; and the notches back out.
// The longest stall of each and the GUI thread's CPU time in it are given with the time.
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QWheelEvent>

#include <cstdio>

namespace {

using userwait::ShownWindow;
using userwait::Wait;

void row(const char *what, const Wait &wait)
{
    std::printf("  %-34s %s\n", what, qPrintable(wait.text()));
    std::fflush(stdout);
}

// The current document holds `count` objects, all selected, and its view shows them.
bool opened(CentralWindowController *central, const QString &file, int count)
{
    Document *document = central->currentDocument;
    return document && document->filePath == file && !document->loader
        && document->scene->selectionList.size() == count && !document->view->sceneRepaintsHeld();
}

// Opens `file` (of `count` objects) through File > Open.
Wait openDocument(ShownWindow &w, const QString &file, int count)
{
    CentralWindowController *central = w.central();
    return userwait::measure([&] { w.openThroughMenu(file); }, [&] { return opened(central, file, count); },
                             [&] { return w.currentCanvas(); });
}

// Closes the current document by its tab's close button: until the tab shown next is painted,
// and from there until the document is freed.
QPair<Wait, Wait> closeCurrent(ShownWindow &w)
{
    CentralWindowController *central = w.central();
    QPointer<Document> closing = central->currentDocument;
    MV_QGraphicsView *view = closing->view;
    const Wait shown = userwait::measure([&] { w.closeTabOf(view); },
                                         [&] { return !closing && central->currentView; },
                                         [&] { return w.currentCanvas(); });
    const Wait freed = userwait::measure([] {}, [&] { return !central->findChild<SceneTeardown *>(); },
                                         [] { return nullptr; });
    return {shown, freed};
}

void newTabs()
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    QList<Wait> runs;
    for (int i = 0; i < 5; ++i) {
        const int before = central->documents.size();
        runs << userwait::measure([&] { w.window()->mainMenu->newPlotAction->trigger(); },
                                  [&] {
                                      return central->documents.size() == before + 1 && central->currentView
                                          && central->currentView->viewport()->isVisible();
                                  },
                                  [&] { return w.currentCanvas(); });
        userwait::settle();
    }
    std::printf("New tab (%s viewport), median of 5:\n", qPrintable(userwait::canvasOf(central->currentView)));
    row("File > New Plot until painted", userwait::median(runs));
}

void openAndClose(int count, int runs)
{
    ShownWindow w;
    const QString file = userwait::documentFile(w.workFile(QStringLiteral("document%1.vtd").arg(count)),
                                                userwait::smallObjects(0, count));
    QList<Wait> opens, shown, freed;
    QList<double> saves;
    for (int r = 0; r < runs; ++r) {
        opens << openDocument(w, file, count);
        userwait::settle();
        QElapsedTimer clock;
        clock.start();
        w.window()->mainMenu->saveAction->trigger();
        saves << clock.nsecsElapsed() / 1e6;
        userwait::settle();
        const QPair<Wait, Wait> close = closeCurrent(w);
        shown << close.first;
        freed << close.second;
        userwait::settle(1000);
    }
    std::sort(saves.begin(), saves.end());
    const double save = saves.at(saves.size() / 2);
    const Wait open = userwait::median(opens);
    std::printf("Document of %d drawings (%s viewport), median of %d: File > Save %.1f ms; open / save %.2f%s\n",
                count, qPrintable(userwait::canvasOf(w.central()->currentView)), runs, save, open.wallMs / save,
                w.prompts().messages.isEmpty() ? "" : " (a message was shown)");
    row("File > Open until shown", open);
    row("tab's close until the next shown", userwait::median(shown));
    row("  and from there until freed", userwait::median(freed));
}

// An SVG file of `count` small closed paths (lines, curves, an arc) in groups of 100.
QString svgFile(const QString &path, int count)
{
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1000mm\" "
                     "viewBox=\"0 0 1000 1000\">\n";
    for (int g = 0; g < (count + 99) / 100; ++g) {
        out += "<g transform=\"translate(" + QByteArray::number((g % 25) * 40) + ","
            + QByteArray::number((g / 25) * 40 % 1000) + ")\">\n";
        for (int i = 0; i < 100 && g * 100 + i < count; ++i)
            out += "<path d=\"M" + QByteArray::number((i % 10) * 4.0) + "," + QByteArray::number((i / 10) * 4.0)
                + " l2,0 c0.5,0 1,0.5 1,1 a1,1 0 0 1 -1,1 s-1.5,0.2 -2,0 z\" fill=\"none\" stroke=\"#000\"/>\n";
        out += "</g>\n";
    }
    out += "</svg>\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
    return path;
}

// Turns the wheel `notches` times over the middle of the canvas (away from the user when negative).
void wheel(MV_QGraphicsView *view, int notches)
{
    QWidget *canvas = view->viewport();
    const QPoint at = canvas->rect().center();
    for (int i = 0; i < qAbs(notches); ++i) {
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &event);
    }
}

void paintPaths(int count)
{
    ShownWindow w;
    CentralWindowController *central = w.central();
    const QString file = svgFile(w.workFile(QStringLiteral("paths.svg")), count);
    // The imported group is in the scene with all its drawings, and selected.
    auto landed = [&] {
        MV_QGraphicsScene *scene = central->currentScene;
        auto *group = scene && scene->selectionList.size() == 1
                          ? dynamic_cast<MV_GroupItem *>(scene->selectionList.first())
                          : nullptr;
        return group && group->allChildren.size() == count && !group->hasUnattachedChildren();
    };
    auto canvas = [&] { return w.currentCanvas(); };
    const Wait import = userwait::measure(
        [&] {
            w.prompts().fileAnswers << QStringList{file};
            w.window()->mainMenu->addSVGAction->trigger();
        },
        landed, canvas);
    userwait::settle();
    MV_QGraphicsView *view = central->currentView;
    auto always = [] { return true; };
    const Wait fit =
        userwait::measure([&] { w.window()->mainMenu->zoomToFitAction->trigger(); }, always, canvas);
    userwait::settle();
    auto frames = [&] {
        QList<Wait> runs;
        for (int i = 0; i < 5; ++i)
            runs << userwait::measure([&] { view->viewport()->update(); }, always, canvas);
        return userwait::median(runs);
    };
    const Wait fitted = frames();
    const Wait zoomIn = userwait::measure([&] { wheel(view, 15); }, always, canvas);
    userwait::settle();
    const Wait zoomed = frames();
    const Wait zoomOut = userwait::measure([&] { wheel(view, -15); }, always, canvas);
    std::printf("%d SVG paths in one group (%s viewport):\n", count, qPrintable(userwait::canvasOf(view)));
    row("File > Add SVG until shown", import);
    row("View > Zoom to fit until shown", fit);
    row("a frame zoomed to fit (median of 5)", fitted);
    row("15 notches in until a correct frame", zoomIn);
    row("a frame zoomed in 8x (median of 5)", zoomed);
    row("15 notches out until a correct frame", zoomOut);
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
    std::printf("Documents, %s:\n", qPrintable(userwait::canvasName()));
    if (wanted("newtab"))
        newTabs();
    if (wanted("open")) {
        openAndClose(20000, 3);
        openAndClose(200000, 3);
    }
    if (wanted("paint"))
        paintPaths(50000);
    return 0;
}
