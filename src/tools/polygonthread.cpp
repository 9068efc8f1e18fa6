#include "tools/polygonthread.h"

#include "tools/polygonclipper.h"

PolygonThread::PolygonThread(QList<QPolygonF> polygons, float value, int join)
    : sourcePolygons(std::move(polygons))
    , offsetValue(value)
    , joinType(join)
{
    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
}

void PolygonThread::run()
{
    emit resultReady(PolygonClipper().offsetPolygons(sourcePolygons, offsetValue, joinType, 3.0));
}
