#pragma once
// Worker thread of one offset preview: offsets its own copy of the source polygons.
// Created without a parent; whoever starts it connects finished() to deleteLater().
#include <QList>
#include <QPolygonF>
#include <QString>
#include <QThread>

class PolygonThread : public QThread
{
    Q_OBJECT
public:
    PolygonThread(QList<QPolygonF> sourcePolygons, float offsetValue, int joinType);

    QList<QPolygonF> sourcePolygons;
    float offsetValue = 0;
    int joinType = 0;

signals:
    void resultReady(QList<QPolygonF> offsetedPolys);
    // Instead of a result: why the offset could not be worked out (to follow "could not be
    // made: ").
    void offsetFailed(QString why);

protected:
    void run() override;
};
