/*
 * Builds a run's command stream on a worker thread. The run list is set first; start() then leads
 * to run(), where buildRunData fills objectResults with one entry per snapshot and joins their
 * lists into fullRunData. Signals announce the outcome, and storeRunLists later hands the lists to
 * the source objects. The run lists and results are matched by index and have no lock, so they
 * must not be changed from outside while run() is working.
 */
#include "job/performer.h"

#include "job/hatchblock.h"
#include "job/hatchlines.h"
#include "job/jobcontents.h"
#include "job/machinestream.h"
#include "job/outlineblock.h"
#include "geometry/pathflattening.h"
#include "job/polygonordering.h"
#include "job/rasterblock.h"
#include "job/runsnapshot.h"
#include "model/mv_plotobject.h"

#include <QDebug>

using namespace job;

Performer::Performer(QObject *parent) : QThread(parent)
{
    // run() emits from the worker thread; queuing moves the slot to the thread this Performer
    // lives in.
    connect(this, &Performer::runListsBuilt, this, &Performer::storeRunLists, Qt::QueuedConnection);
}

Performer::~Performer()
{
    // Destroying a QThread that is still running is a fatal error in Qt.
    wait();
}

void Performer::setRunList(const QList<MV_PlotObject *> &objects)
{
    runList.clear();
    runNames.clear();
    runObjects.clear();
    for (MV_PlotObject *object : objects) {
        runList.append(takeRunSnapshot(object));
        runNames.append(object->name);
        runObjects.append(object);
    }
}

void Performer::setRunSnapshots(const QList<RunObjectSnapshot> &snapshots)
{
    runList = snapshots;
    // With no objects listed, storeRunLists has nothing to loop over after such a run.
    runNames.clear();
    runObjects.clear();
}

QRectF Performer::jobRect() const
{
    return job::jobRect(runList);
}

void Performer::clearRunData()
{
    fullRunData.clear();
    runList.clear();
    runNames.clear();
    runObjects.clear();
    objectResults.clear();
}

void Performer::run()
{
    emit requestShowLoadingMessage();
    qCDebug(jobLog) << "Prepare Run process:" << QThread::currentThreadId();
    fullRunData.clear();
    buildRunData();
    emit runListsBuilt();
    if (!holdsWork(runList, objectResults))
        emit jobHoldsNothing(emptyJobReason(runList, objectResults, runNames));
    // Emitted for a job without work too, so a receiver gets a stream after jobHoldsNothing as
    // well.
    emit runProcessPrepared(fullRunData);
    emit requestCloseLoadingMessage();
}

void Performer::buildRunData()
{
    // Cleared once per run, not per object, because buildHatchBlock adds segments for each filled
    // drawing or group.
    clearDisplayedHatchSegments();
    objectResults.clear();
    objectResults.reserve(runList.size());
    for (const RunObjectSnapshot &object : qAsConst(runList)) {
        // Only lists built here go out: the lists an object brought along (from a document or
        // a downloaded library item) are data and never reach the machine.
        RunObjectResult result;
        buildObjectCommands(object, result);
        // Appended even when the object's type or plot mode built nothing, which keeps index i the
        // same in both lists.
        objectResults.append(result);
    }
    // The entries point into objectResults, so they are made after its last append, which could
    // otherwise move the elements.
    QList<stream::RunEntry> entries;
    entries.reserve(runList.size());
    for (int i = 0; i < runList.size(); ++i)
        entries.append({runList.at(i).plotMode, &objectResults.at(i).lists,
                        outlinePasses(runList.at(i).outline.NoOfPass)});
    fullRunData = stream::assembleRunData(entries);
}

void Performer::buildObjectCommands(const RunObjectSnapshot &object, RunObjectResult &result)
{
    switch (object.type) {
    // An image is built whatever its plot mode; the mode still reaches assembleRunData through the
    // run entry.
    case ImageType:
        buildRasterBlock(object, result);
        break;
    case DrawingType:
    case GroupType:
        // A group is one object with its own combined path; its children are not visited.
        if (object.plotMode & FillBit)
            buildHatchBlock(object, result);
        if (object.plotMode & OutlineBit)
            buildOutlineBlock(object, result);
        break;
    default:
        break;
    }
}

void Performer::buildRasterBlock(const RunObjectSnapshot &object, RunObjectResult &result)
{
    // The job:: prefix is needed: the unqualified name would find this member function instead.
    FillBlock block = job::buildRasterBlock(object.displayedImage, object.sceneTransform,
                                            object.sceneRect, object.infill);
    result.lists.infillCommands = block.commands;
    result.lists.infillProgressMarks = block.progressMarks;
    result.infillRebuilt = true;
}

void Performer::buildHatchBlock(const RunObjectSnapshot &object, RunObjectResult &result)
{
    HatchRows rows;
    // Guards the division; without a positive DPI the rows stay empty and the block is still
    // built. At 254 DPI the spacing is 25.4 / 254 = 0.1.
    if (object.infill.DPI > 0) {
        const QList<QPolygonF> polygons = getPolygonsFromPath(object.scenePath);
        rows = getInfillLines(polygons, 25.4 / object.infill.DPI, object.scenePath.boundingRect());
    }
    HatchSegments segments;
    const FillBlock block = job::buildHatchBlock(rows, object.sceneRect, object.infill, segments);
    qCDebug(jobLog) << "Performer::getVectorInfillStringList::::: " << segments.size();
    appendDisplayedHatchSegments(segments);
    emit drawPolygons();
    result.lists.infillCommands = block.commands;
    result.lists.infillProgressMarks = block.progressMarks;
    result.infillRebuilt = true;
}

void Performer::buildOutlineBlock(const RunObjectSnapshot &object, RunObjectResult &result)
{
    qCDebug(jobLog) << "getOutlineStringList:" << QThread::currentThreadId();
    qCDebug(jobLog) << "Performer::getOutlineStringList " << object.scenePath.isEmpty()
                    << object.scenePath.elementCount();
    const QList<QPolygonF> polygons = getPolygonsFromPath(object.scenePath);
    const QList<QPolygonF> ordered = runPolygonMode ? orderPolygonsByDistance(polygons)
                                                    : orderPolygonsByChain(polygons);
    qCDebug(jobLog) << "Performer::getOutlineStringList " << ordered.size();
    const OutlineBlock block = job::buildOutlineBlock(ordered, object.sceneRect, object.outline);
    // Besides a path without usable polygons, chain ordering returns an empty list when it runs
    // out of time or contours contain each other. The block then holds no polygon, and the signal
    // reports this; runPolygonMode itself stays as it was.
    if (ordered.isEmpty())
        emit changeRunMode(true);
    result.lists.outlineCommands = block.commands;
    result.lists.outlinePoints = block.outlinePoints;
    result.outlineRebuilt = true;
}

void Performer::storeRunLists()
{
    // The second bound covers results cleared by clearRunData before this queued call arrives.
    for (int i = 0; i < runObjects.size() && i < objectResults.size(); ++i) {
        if (MV_PlotObject *object = runObjects.at(i).data())
            storeRunResult(object, objectResults.at(i));
    }
}

// Blocks the caller until the thread has finished, so result is read after its last write. The
// later quit() and wait() find the thread already ended.
QList<QPolygonF> Performer::getPolygonsFromPathInThread(QPainterPath path)
{
    GetPolygonsThread thread;
    thread.path = path;
    thread.start(QThread::InheritPriority);
    thread.wait();
    const QList<QPolygonF> result = thread.result;
    thread.quit();
    thread.wait();
    return result;
}

void GetPolygonsThread::run()
{
    result = getPolygonsFromPath(path);
}
