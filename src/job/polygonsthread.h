#pragma once
// Worker thread of one object for the tool-path preview: flattens the object's scene path into
// polygons (asking the memory budget first) and orders a copy for cutting. Created without a parent;
// whoever starts it connects finished() to deleteLater().
#include "job/toolpathpreview.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>

class MV_PlotObject;

class PolygonsThread : public QThread
{
    Q_OBJECT
public:
    // path: the object's path in scene millimetres; plotObject is only passed through (never
    // read in the thread); distanceOrdering: true for "Distance", false for "Chain".
    PolygonsThread(QPainterPath path, int flatteningFlag, MV_PlotObject *plotObject, bool distanceOrdering);

    QPainterPath itemPath;
    int flatteningFlag = 0;
    MV_PlotObject *plotObject = nullptr;
    bool distanceOrdering = false;
    // Set for a tool-path preview: the thread also draws the object's preview from its
    // polygons, so that a large fill costs the GUI thread nothing.
    bool makePreview = false;
    preview::ObjectSettings previewSettings;

signals:
    void polygonsReady(QList<QPolygonF> polygons, MV_PlotObject *plotObj, QPainterPath path);
    void polygonsOrderReady(QList<QPolygonF> polygons, QList<QPolygonF> orderedPolygons,
                            MV_PlotObject *plotObj, QPainterPath path);
    void objectPreviewReady(preview::ObjectPreview objectPreview, MV_PlotObject *plotObj);
    // Instead of the above: memory ran out, or would have passed the budget (`why` says which,
    // to follow "could not be made: ").
    void polygonsFailed(QString why, MV_PlotObject *plotObj);

protected:
    void run() override;
};

Q_DECLARE_METATYPE(preview::ObjectPreview)
