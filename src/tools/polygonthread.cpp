/*
 * Offsets a list of paths one after another on a worker thread. run() walks the sources and
 * offsetOf() maps, flattens and offsets one of them, turning its errors into a failure text so
 * that later sources still get their turn. Both signals concern the first source alone; the others
 * are seen only in outcomes.
 */
#include "tools/polygonthread.h"

#include "geometry/pathflattening.h"
#include "geometry/polygonclipper.h"

#include <QDebug>

#include <atomic>
#include <exception>
#include <new>

namespace {
// Atomic because several workers may count themselves in and out at once while another thread
// reads it.
std::atomic<int> workersRunning{0};
} // namespace

PolygonThread::PolygonThread(QList<QPainterPath> paths, QList<QTransform> transforms, float value, int join,
                             size_t budgetBytes)
    : offsetValue(value)
    , joinType(join)
    , sourcePaths(std::move(paths))
    , toScene(std::move(transforms))
{
    // Qt needs the type registered by name to queue resultReady to a receiver in another thread.
    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
    if (budgetBytes)
        control.setBudget(budgetBytes);
}

int PolygonThread::running()
{
    return workersRunning.load();
}

void PolygonThread::run()
{
    ++workersRunning;
    // Has to precede the loop: the clipping code finds its ClipControl through the calling thread,
    // not through an argument.
    const ClipControl::Scope scope(control);
    // Flattening joins and thins, which grows with the drawing: it asks first.
    const FlatteningBudgetScope flatteningAsks;
    for (int i = 0; i < sourcePaths.size() && !control.cancelled(); ++i) {
        outcomes.append(offsetOf(i));
        // A failed first source sends no resultReady; its failure text is in outcomes.
        if (i == 0 && outcomes.first().failure.isEmpty())
            emit resultReady(outcomes.first().offset);
    }
    --workersRunning;
}

PolygonThread::Outcome PolygonThread::offsetOf(int source)
{
    Outcome outcome;
    // A refusal need not throw, so it is recognised by the count having changed after the offset.
    const int refusedBefore = PolygonClipper::refusals();
    // Nothing the work throws leaves the thread.
    try {
        // A source without a transform of its own gets the identity from value().
        const QList<QPolygonF> polygons = getPolygonsFromPath(toScene.value(source).map(sourcePaths.at(source)));
        if (source == 0) {
            sourcePolygons = polygons;
            emit fetched();
        }
        // Reserved from here on: a step started beside this one does not count on it.
        qint64 points = 0;
        for (const QPolygonF &outline : polygons)
            points += outline.size();
        control.expect(size_t(points * ClipControl::BytesPerOutlinePoint));
        outcome.offset = PolygonClipper().offsetPolygons(polygons, offsetValue, joinType, 3.0);
        if (PolygonClipper::refusals() != refusedBefore)
            outcome.failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
    } catch (const FlatteningOverBudget &) {
        outcome.failure = PolygonClipper::refusalText(PolygonClipper::OverBudget);
    } catch (const std::bad_alloc &) {
        outcome.failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
    } catch (const std::exception &e) {
        qWarning() << "PolygonThread: the offset failed:" << e.what();
        outcome.failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    } catch (...) {
        outcome.failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    }
    // A refusal is noticed after the offset was stored, so a failed outcome is emptied here.
    if (!outcome.failure.isEmpty())
        outcome.offset.clear();
    return outcome;
}
