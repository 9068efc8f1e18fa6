// Dragging a large selection across the canvas: one benchmark iteration is one
// mouse-move step of a drag of 5,000 selected objects (100 steps per run).
#include "canvas/editingparts.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionbox.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUndoStack>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Times synthetic mouse events sent straight to the view's viewport. DragCanvas builds the scene
// and view, presses the left button at the end of its constructor and releases it in its
// destructor, so every step in between is a move with the button held. Set-up and release stay
// outside the timed loops. One benchmark times the moves alone, the other adds painting.
constexpr int kObjects = 5000;
constexpr int kSteps = 100;

struct DragCanvas {
    // Declared before the view so that it is destroyed after it; the view still points to this
    // scene.
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<MV_QGraphicsView> view;
    QPoint pressAt;

    explicit DragCanvas(bool rasterViewport)
    {
        scene = std::make_unique<MV_QGraphicsScene>(QRectF(-10000, -10000, 20000, 20000));
        attachEditingParts(scene.get());
        QList<MV_PlotObject *> objects;
        objects.reserve(kObjects);
        // A 100 x 50 grid of small rectangles over the 610 x 458 mm work area.
        for (int i = 0; i < kObjects; ++i) {
            QPainterPath path;
            path.addRect(QRectF((i % 100) * 6.0, (i / 100) * 9.0, 4.0, 6.0));
            objects.append(new MV_DrawingItem(path, QStringLiteral("Rect %1").arg(i), QTransform()));
        }
        scene->addItems(objects, false);
        view = std::make_unique<MV_QGraphicsView>();
        if (rasterViewport)
            view->setViewport(new QWidget);
        view->setScene(scene.get());
        view->resize(1600, 1000);
        view->show();
        // Delivers the pending show and resize events first, since the fit and the mapping below
        // depend on the viewport's size.
        QApplication::processEvents();
        view->zoomToFit();
        // Lies inside rectangle 2450 (column 50, row 24: x 300 to 304, y 216 to 222), not in a gap
        // between objects. Mapped after the fit, which changes the transform.
        pressAt = view->mapFromScene(QPointF(301, 220));
        send(QEvent::MouseButtonPress, pressAt, Qt::LeftButton, Qt::LeftButton);
    }
    ~DragCanvas() { send(QEvent::MouseButtonRelease, pressAt, Qt::LeftButton, Qt::NoButton); }

    void send(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent ev(type, pos, view->viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }
    void step(int i)
    {
        // Across the canvas and back, 4 pixels per step.
        const int k = i % kSteps;
        send(QEvent::MouseMove, pressAt + QPoint(4 * k, 2 * k), Qt::NoButton, Qt::LeftButton);
    }
};

void BM_DragSelectionStep(benchmark::State &state)
{
    DragCanvas canvas(false);
    // With fewer objects selected, the timing would not stand for kObjects.
    if (canvas.scene->selectionList.size() != kObjects) {
        state.SkipWithError(qPrintable(QString("selection not made %1").arg(canvas.scene->selectionList.size())));
        return;
    }
    int i = 1;
    for (auto _ : state)
        canvas.step(i++);
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_DragSelectionStep)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// The same step followed by a full repaint of a raster viewport.
void BM_DragSelectionStepWithPaint(benchmark::State &state)
{
    DragCanvas canvas(true);
    int i = 1;
    for (auto _ : state) {
        canvas.step(i++);
        // Paints before returning, so the cost falls within this iteration; update() would only
        // schedule it.
        canvas.view->viewport()->repaint();
    }
    state.counters["objects"] = kObjects;
}
BENCHMARK(BM_DragSelectionStepWithPaint)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which loads the platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scene's debug lines would drown the results.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
