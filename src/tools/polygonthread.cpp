#include "tools/polygonthread.h"

#include "tools/polygonclipper.h"

#include <new>

PolygonThread::PolygonThread(QList<QPolygonF> polygons, float value, int join)
    : sourcePolygons(std::move(polygons))
    , offsetValue(value)
    , joinType(join)
{
    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
}

void PolygonThread::run()
{
    QString failure;
    const int refusedBefore = PolygonClipper::refusals();
    try {
        const QList<QPolygonF> offset = PolygonClipper().offsetPolygons(sourcePolygons, offsetValue, joinType, 3.0);
        if (PolygonClipper::refusals() == refusedBefore) {
            emit resultReady(offset);
            return;
        }
        failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
    } catch (const std::bad_alloc &) {
        failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
    } catch (...) {
        failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    }
    emit offsetFailed(failure);
}
