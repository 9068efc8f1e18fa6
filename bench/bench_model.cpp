// Document scene with thousands of drawing objects: add them in one step, select
// them all and align them; and undo of the addition. Time should grow about
// linearly with the number of objects. Each user action is followed by one turn
// of the event loop, as in the program.
#include "canvas/editingparts.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QUndoStack>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A scene and its layers tree tied together as the benchmarks need them; the tree is never shown,
// so no painting of its rows enters the times.
struct Document
{
    Document()
        : scene(new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000))),
          tree(new GraphicsTreeWidget(scene.get()))
    {
        attachEditingParts(scene.get());
        scene->layersTree = tree.get();
    }
    ~Document()
    {
        // The order matters: the scene goes while the tree that its layersTree points to still
        // exists. Left to the members' own order, the tree, declared last, would be destroyed
        // first.
        scene.reset();
        tree.reset();
    }
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<GraphicsTreeWidget> tree;
};

QList<MV_PlotObject *> makeDrawings(int count)
{
    QList<MV_PlotObject *> objects;
    objects.reserve(count);
    QPainterPath square;
    square.addRect(0, 0, 4, 4);
    for (int i = 0; i < count; ++i) {
        // Rows of 100, 6 apart, each object pushed down by i % 7; i / 100 is a whole-number
        // division. For i = 205: x = 5 * 6 = 30, y = 2 * 6 + 2 = 14.
        const QTransform at = QTransform::fromTranslate((i % 100) * 6.0, (i / 100) * 6.0 + (i % 7));
        objects << new MV_DrawingItem(square, QStringLiteral("Path %1").arg(i), at);
    }
    return objects;
}

// Each iteration needs a fresh document, since the objects can be added only once; building and
// destroying it stay outside the timed part.
void BM_AddSelectAllAlign(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        const QList<MV_PlotObject *> objects = makeDrawings(count);
        state.ResumeTiming();

        doc->scene->addItems(objects, false);
        // The event loop turn that follows (polishing, scene index).
        QCoreApplication::processEvents();
        // Selecting starts from an empty selection, whatever the addition left selected.
        doc->scene->clearSelection();
        doc->scene->selectItems(objects);
        doc->scene->alignSelectedItems(Qt::AlignLeft);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc->scene->selectionProperties.selectedCount);

        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}

void BM_UndoAddMultiple(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        // The event loop turn after this runs untimed too, so work the addition put off is not
        // charged to the undo.
        doc->scene->addItems(makeDrawings(count), false);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        // A single call, so it covers all objects only as long as addItems pushes one command for
        // the whole list.
        doc->scene->undoStack->undo();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc->scene->selectionList.size());

        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}

} // namespace

// The iterations are fixed because the library would otherwise repeat until enough timed work adds
// up, with an untimed setup each round. The four sizes feed the linear fit through SetComplexityN.
BENCHMARK(BM_AddSelectAllAlign)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);
BENCHMARK(BM_UndoAddMultiple)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
