#pragma once
// The polygons of one object's path, found and ordered off the GUI thread: the tool-path
// preview starts one per selected object.
#include "job/toolpathpreview.h"
#include "model/mv_plotobject.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>

class PolygonsThread : public QThread
{
    Q_OBJECT
public:
    // The path in scene coordinates; the object is only handed back, never touched here;
    // distanceOrdering orders the polygons by nearest end, else by containment.
    PolygonsThread(const QPainterPath &path, int flattenFlag, MV_PlotObject *plotObj, bool distanceOrdering);

    QPainterPath itemPath;
    int flattenFlag = 0;
    MV_PlotObject *plotObject = nullptr;
    bool distanceOrdering = false;
    // Set for a tool-path preview: the thread also draws the object's preview from its
    // polygons, so that a large fill costs the GUI thread nothing.
    bool makePreview = false;
    preview::ObjectSettings previewSettings;

signals:
    void polygonsReady(QList<QPolygonF> polygons, MV_PlotObject *plotObj, QPainterPath path);
    void polygonsOrderReady(QList<QPolygonF> polygons, QList<QPolygonF> orderedPolygons, MV_PlotObject *plotObj,
                            QPainterPath path);
    void objectPreviewReady(preview::ObjectPreview objectPreview, MV_PlotObject *plotObj);

protected:
    void run() override;
};

Q_DECLARE_METATYPE(preview::ObjectPreview)
