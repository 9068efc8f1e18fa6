/*
 * Flattens one object's path on a worker thread, orders a copy of the polygons for cutting and
 * reports both through signals. The caller sets makePreview and previewSettings before start(),
 * since run() reads them without a lock. The object pointer travels along untouched, so that a
 * receiver can match a result to its object.
 */
#include "job/polygonsthread.h"

#include "geometry/pathflattening.h"
#include "job/polygonordering.h"
#include "model/metatypes.h"
#include "model/mv_plotobject.h"
#include "platform/memorybudget.h"

#include <QDebug>

PolygonsThread::PolygonsThread(QPainterPath path, int flag, MV_PlotObject *object, bool distance)
    : itemPath(std::move(path))
    , flatteningFlag(flag)
    , plotObject(object)
    , distanceOrdering(distance)
{
    // A queued signal copies its arguments through the meta-type system, so these types must be
    // registered before run() emits to a receiver in another thread.
    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
    qRegisterMetaType<QPainterPath>("QPainterPath");
    qRegisterMetaType<MV_PlotObject *>("MV_PlotObject*");
    qRegisterMetaType<preview::ObjectPreview>("preview::ObjectPreview");
}

void PolygonsThread::run()
{
    qDebug() << "Polygons from Path thread:" << QThread::currentThreadId();
    // Running out of memory ends this object's preview, not the program.
    const FlatteningBudgetScope flatteningAsks;
    try {
        const QList<QPolygonF> polygons = getPolygonsFromPath(itemPath, flatteningFlag);
        const QList<QPolygonF> ordered = distanceOrdering ? orderPolygonsByDistance(polygons)
                                                          : orderPolygonsByChain(polygons);
        emit polygonsOrderReady(polygons, ordered, plotObject, itemPath);
        emit polygonsReady(polygons, plotObject, itemPath);
        if (makePreview)
            emit objectPreviewReady(
                preview::buildObjectPreview(polygons, ordered, previewSettings, itemPath.boundingRect()), plotObject);
    } catch (const FlatteningOverBudget &) {
        emit polygonsFailed(platform::notEnoughMemoryReason(platform::MemoryShortage::OverBudget), plotObject);
    } catch (const std::bad_alloc &) {
        emit polygonsFailed(platform::notEnoughMemoryReason(platform::MemoryShortage::AllocationFailed), plotObject);
    }
}
