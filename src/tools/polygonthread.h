#pragma once
// Worker thread of one offset: of the preview (the first selected object) or of OK (every
// selected one). It maps its own copies of the sources' paths to the scene, flattens them as a
// run takes them and offsets each in turn. Created without a parent; whoever starts it reads the
// outcome once finished() has come and connects finished() to deleteLater(). It can be told to
// stop from any thread (control.cancel()), and it stops by itself where its work would hold
// more memory than its budget.
#include "geometry/clipcontrol.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QThread>
#include <QTransform>

class PolygonThread : public QThread
{
    Q_OBJECT
public:
    // sourcePaths: each object's path in its own coordinates; toScene: its transform to scene
    // millimetres. budgetBytes: what the work may hold; 0 for the default (see ClipControl).
    PolygonThread(QList<QPainterPath> sourcePaths, QList<QTransform> toScene, float offsetValue, int joinType,
                  size_t budgetBytes = 0);

    // Once finished: the first source's flattened polygons.
    QList<QPolygonF> sourcePolygons;
    const float offsetValue;
    const int joinType;
    ClipControl control;

    // Once finished, for each source worked on, in order: its offset, or why there is none (to
    // follow "could not be made: "). Short of the sources when it was cancelled.
    struct Outcome
    {
        QList<QPolygonF> offset;
        QString failure;
    };
    QList<Outcome> outcomes;

    // How many offset workers are working now.
    static int running();

signals:
    // The first source is flattened: its offset is being worked out.
    void fetched();
    // The first source's offset, as it is done.
    void resultReady(QList<QPolygonF> offsetedPolys);

protected:
    void run() override;

private:
    Outcome offsetOf(int source);

    const QList<QPainterPath> sourcePaths;
    const QList<QTransform> toScene;
};
