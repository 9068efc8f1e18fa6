#pragma once
// The worker thread of one run: rebuilds every object's machine command lists from value
// snapshots taken in the GUI thread, joins them into the run's command stream and hands the
// stream to the GUI thread. The rebuilt lists are stored back into the objects in the GUI
// thread, just before the stream arrives there; an object deleted meanwhile is skipped.
#include "job/runobject.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QThread>

class MV_PlotObject;

class Performer : public QThread
{
    Q_OBJECT
public:
    explicit Performer(QObject *parent = nullptr);
    // Waits for a run still in progress (the controller may go away first at exit).
    ~Performer() override;

    // Empty until run() has finished.
    QString fullRunData;

    // GUI thread, before start(): the objects of the run in layers-tree order. Takes a
    // snapshot of each one's geometry, transform, plot mode and laser settings.
    void setRunList(const QList<MV_PlotObject *> &objects);
    // The same for snapshots made elsewhere (no objects to store the lists into).
    void setRunSnapshots(const QList<job::RunObjectSnapshot> &snapshots);
    // true: "Distance" ordering of outline polygons; false: "Chain".
    void setRunPolygonMode(bool distance) { runPolygonMode = distance; }
    // Clears the stream and every list of a previous run.
    void clearRunData();

    // The lists built for each object of the run list, valid once runProcessPrepared is out.
    QList<job::RunObjectResult> results() const { return objectResults; }
    // The rectangle of what the job holds (see job::jobRect); valid once the run list is set.
    QRectF jobRect() const;

signals:
    void runProcessPrepared(QString fullRunData);
    void drawPolygons();
    void changeRunMode(bool);
    void requestShowLoadingMessage();
    void requestCloseLoadingMessage();
    // The job holds no row to engrave and no outline to cut; emitted before runProcessPrepared,
    // with the setting that made it so where one explains it (else empty).
    void jobHoldsNothing(const QString &reason);
    // Internal: the lists are ready to be stored into the objects (reaches the GUI thread first).
    void runListsBuilt();

public slots:
    QList<QPolygonF> getPolygonsFromPathInThread(QPainterPath path);

protected:
    void run() override;

private slots:
    void storeRunLists();

private:
    void buildRunData();
    void buildObjectCommands(const job::RunObjectSnapshot &object, job::RunObjectResult &result);
    void buildRasterBlock(const job::RunObjectSnapshot &object, job::RunObjectResult &result);
    void buildHatchBlock(const job::RunObjectSnapshot &object, job::RunObjectResult &result);
    void buildOutlineBlock(const job::RunObjectSnapshot &object, job::RunObjectResult &result);

    QList<job::RunObjectSnapshot> runList;
    QStringList runNames;
    QList<QPointer<MV_PlotObject>> runObjects;
    bool runPolygonMode = false;
    QList<job::RunObjectResult> objectResults;
};

// Runs getPolygonsFromPath in a thread of its own.
class GetPolygonsThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
    QPainterPath path;
    QList<QPolygonF> result;

protected:
    void run() override;
};
