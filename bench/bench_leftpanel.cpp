// Layers tree of a document with thousands of objects, shown on screen: select all from the
// tree and from the canvas, hide all with the eye of a selected row, and move one row (what a
// drop does). Each user action is followed by one turn of the event loop, as in the program.
// Peers in the same run: a plain QTreeWidget with as many rows selecting all and moving one
// row through Qt's own take and insert. Time should grow about linearly with the rows.
#include "canvas/editingparts.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct ShownDocument
{
    explicit ShownDocument(int count)
        : scene(new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000))),
          tree(new GraphicsTreeWidget(scene.get()))
    {
        attachEditingParts(scene.get());
        scene->layersTree = tree.get();
        QPainterPath square;
        square.addRect(0, 0, 4, 4);
        for (int i = 0; i < count; ++i) {
            const QTransform at = QTransform::fromTranslate((i % 100) * 6.0, (i / 100) * 6.0);
            objects << new MV_DrawingItem(square, QStringLiteral("Path %1").arg(i), at);
        }
        scene->addItems(objects, false);
        scene->clearSelection();
        tree->resize(300, 800);
        tree->show();
        QCoreApplication::processEvents();
    }
    ~ShownDocument()
    {
        scene.reset();
        tree.reset();
    }
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<GraphicsTreeWidget> tree;
    QList<MV_PlotObject *> objects;
};

struct PlainTree
{
    explicit PlainTree(int count)
    {
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < count; ++i)
            rows << new QTreeWidgetItem(QStringList{QStringLiteral("Path %1").arg(i)});
        tree.addTopLevelItems(rows);
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree.setUniformRowHeights(true);
        tree.resize(300, 800);
        tree.show();
        QCoreApplication::processEvents();
    }
    QTreeWidget tree;
};

void BM_SelectAllFromTree(benchmark::State &state)
{
    ShownDocument doc(int(state.range(0)));
    for (auto _ : state) {
        doc.tree->selectAll();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc.scene->selectionList.size());
        state.PauseTiming();
        doc.scene->clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_SelectAllFromCanvas(benchmark::State &state)
{
    ShownDocument doc(int(state.range(0)));
    for (auto _ : state) {
        doc.scene->selectAllItems();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc.tree->selectionModel()->hasSelection());
        state.PauseTiming();
        doc.scene->clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// A click on the eye of the first row while every row is selected.
void BM_HideAllWithEye(benchmark::State &state)
{
    ShownDocument doc(int(state.range(0)));
    const QRect first = doc.tree->visualItemRect(doc.tree->topLevelItem(0));
    const QPoint eye(first.left() + 205, first.center().y());
    for (auto _ : state) {
        state.PauseTiming();
        for (MV_PlotObject *object : qAsConst(doc.objects))
            object->setVisible(true);
        doc.scene->selectAllItems();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        QMouseEvent press(QEvent::MouseButtonPress, eye, doc.tree->viewport()->mapToGlobal(eye), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(doc.tree->viewport(), &press);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc.objects.last()->isVisible());
    }
    state.SetComplexityN(state.range(0));
}

// The top row moved below the last one, as a drop moves it, and the z values renumbered.
void BM_MoveOneRow(benchmark::State &state)
{
    ShownDocument doc(int(state.range(0)));
    doc.scene->selectItems({doc.objects.first()});
    for (auto _ : state) {
        doc.tree->moveTopLevelRows({doc.tree->topLevelItem(0)}, doc.tree->topLevelItemCount());
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(doc.objects.first()->zValue());
    }
    state.SetComplexityN(state.range(0));
}

void BM_PlainTreeSelectAll(benchmark::State &state)
{
    PlainTree plain(int(state.range(0)));
    for (auto _ : state) {
        plain.tree.selectAll();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(plain.tree.selectionModel()->hasSelection());
        state.PauseTiming();
        plain.tree.clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_PlainTreeMoveOneRow(benchmark::State &state)
{
    PlainTree plain(int(state.range(0)));
    plain.tree.topLevelItem(0)->setSelected(true);
    for (auto _ : state) {
        QTreeWidgetItem *row = plain.tree.takeTopLevelItem(0);
        plain.tree.addTopLevelItem(row);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(row);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_SelectAllFromTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SelectAllFromCanvas)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_HideAllWithEye)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_MoveOneRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PlainTreeSelectAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_PlainTreeMoveOneRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)
    ->Complexity(benchmark::oN);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
