// The tool-path preview and the fly-cut preview of the central controller: the preview window's
// player over the paths of the selected objects, and the edge lines revealed on the canvas.
#include "controller/centralwindowcontroller.h"

#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/jobprompts.h"
#include "controller/rundispatch.h"
#include "job/flycut.h"
#include "job/jobcontents.h"
#include "job/polygonsthread.h"
#include "leftpanel/graphicstreewidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "model/itemtypes.h"
#include "model/mv_drawingitem.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/plotproperties.h"
#include "platform/threadstart.h"
#include "widgets/editfield.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/waitbox.h"

#include <QDebug>
#include <QGraphicsPathItem>
#include <QMessageBox>
#include <QPen>
#include <QThread>
#include <QTimer>

namespace {

constexpr int PlayStepMs = 5;
// Results of many objects redraw the preview at most this often.
constexpr int PreviewRefreshMs = 40;
// The fly-cut lines appear one per step, so ten lines take five seconds.
constexpr int FlyCutStepMs = 500;

// At least two threads may run even on a single core; with eight cores the limit is eight.
int polygonsThreadLimit()
{
    return qMax(2, QThread::idealThreadCount());
}

// Gives null for a null item, for an item that is no QGraphicsObject and for one of another class,
// so callers need a single test.
MV_PlotObject *plotObjectOf(QGraphicsItem *item)
{
    QGraphicsObject *object = item ? item->toGraphicsObject() : nullptr;
    return qobject_cast<MV_PlotObject *>(object);
}

} // namespace

PreviewGroupBox *CentralWindowController::previewGroupBox() const
{
    return centralWindow->pathPlanningWidget->previewGroupBox;
}

// Must run before any preview is added or hidden: addObjectPreview and hideCurrentPreview use
// previewRefreshTimer without a null check.
void CentralWindowController::connectPreviewWidgets()
{
    Graphics_PathPlanningWidget *planning = centralWindow->pathPlanningWidget;
    PreviewGroupBox *box = planning->previewGroupBox;
    previewRefreshTimer = new QTimer(this);
    previewRefreshTimer->setSingleShot(true);
    previewRefreshTimer->setInterval(PreviewRefreshMs);
    // Position 100 shows the whole path gathered so far.
    connect(previewRefreshTimer, &QTimer::timeout, this, [this] { showCurrentPreview(100); });

    connect(
        planning->prepareBtn, &QAbstractButton::clicked, planning->prepareBtn,
        [this, box] {
            // The box is shown only when getPolyList accepts the request; a refusal has already
            // told the user why.
            if (getPolyList())
                box->show();
        },
        Qt::DirectConnection);
    connect(box->playProgressSlider, &QSlider::valueChanged, this, &CentralWindowController::previewSliderValueChanged);
    connect(
        box->closeBtn, &QAbstractButton::clicked, box->closeBtn, [this] { hideCurrentPreview(); }, Qt::DirectConnection);
    connect(
        box->playStopBtn, &QAbstractButton::clicked, box->playStopBtn, [this] { playOrStopPreview(); },
        Qt::DirectConnection);
}

// The button's text is the state: "Stop" means the player is running. The text set here, the text
// compared and the "Play" set by hideCurrentPreview must therefore stay in step.
void CentralWindowController::playOrStopPreview()
{
    PreviewGroupBox *box = previewGroupBox();
    if (box->playStopBtn->text() != QLatin1String("Stop")) {
        showCurrentPreview(0);
        box->playTimer.start(PlayStepMs);
        box->playStopBtn->setText(QStringLiteral("Stop"));
    } else {
        box->playTimer.stop();
        box->playStopBtn->setText(QStringLiteral("Play"));
    }
}

// Every check that can refuse comes before the first change to the preview's state, so a refused
// request leaves the earlier preview, its queue and its estimate as they were.
bool CentralWindowController::getPolyList()
{
    if (refusedWhileIncomplete(currentDocument))
        return false;
    QList<MV_PlotObject *> selected;
    if (currentScene)
        for (QGraphicsItem *item : qAsConst(currentScene->selectionList))
            if (MV_PlotObject *object = plotObjectOf(item))
                selected.append(object);
    // As the exports do: an empty preview and an estimate of 0 would say nothing.
    if (selected.isEmpty()) {
        Prompt::information(centralWindow, tr("No Selection"), tr("Please select one or more objects to preview."));
        return false;
    }
    // The preview draws paths: text is not engraved as text, and an image has no path.
    const job::JobContents contents = job::jobContents(selected);
    QList<MV_PlotObject *> objects;
    bool images = false;
    // Images are dropped without a message while other objects remain. The flag only serves to
    // explain a selection that leaves nothing to draw.
    for (MV_PlotObject *object : contents.objects) {
        if (object->type() == ItemType::Image)
            images = true;
        else
            objects.append(object);
    }
    if (objects.isEmpty()) {
        jobprompts::reportNothing(centralWindow, jobprompts::preview(), contents.leftOutTexts,
                                  images ? tr("It draws the paths of drawings and groups; an image is "
                                              "engraved row by row from its pixels and has no path to draw.")
                                         : QString());
        return false;
    }
    // The estimate is of the job that would be sent: of settings the machine takes, or of none.
    EditField::settleAll();
    const QList<job::SettingOutOfRange> outOfRange = job::settingsOutOfRange(objects);
    if (!outOfRange.isEmpty()) {
        jobprompts::reportOutOfRange(centralWindow, jobprompts::preview(), outOfRange);
        return false;
    }
    // Asked last, so the user is not questioned about texts for a request that would be refused
    // anyway.
    if (!jobprompts::askToLeaveOutTexts(centralWindow, jobprompts::preview(), contents.leftOutTexts))
        return false;

    // A box still open from an earlier request is closed before its pointer is overwritten.
    WaitBox::close(previewWaitBox);
    previewWaitBox = WaitBox::open(centralWindow, QStringLiteral("Preparing Preview"),
                                   QStringLiteral("Please wait, processing the file might take a few seconds..."),
                                   QMessageBox::Cancel);
    previewWaitBox->setDefaultButton(QMessageBox::Cancel);
    connect(previewWaitBox, &QMessageBox::buttonClicked, this, &CentralWindowController::cancelPreview);

    // Results of an earlier request that are still on their way belong to no preview now.
    ++previewRequest;
    // Only jobs not yet started can be dropped. Threads already running go on to their end and
    // still count towards the limit.
    queuedPolygonsJobs.clear();
    previewSettings.clear();
    previewPath = QPainterPath();
    // Asks showCurrentPreview to fit the view once for this request.
    previewFitPending = true;
    PreviewGroupBox *box = previewGroupBox();
    box->estimatedTime = 0;
    box->setEstimatedTime(0);
    for (MV_PlotObject *object : qAsConst(objects)) {
        // The settings are read now: the object may change or go while its polygons are found.
        preview::ObjectSettings settings;
        settings.plotMode = object->plotMode;
        // An object without plot properties keeps the defaults of ObjectSettings.
        if (object->plotProperties) {
            settings.dpi = object->plotProperties->infill.DPI;
            settings.engravingSpeed = object->plotProperties->infill.EngravingSpeed;
            settings.cuttingSpeed = object->plotProperties->outline.CuttingSpeed;
            settings.outlinePasses = job::outlinePasses(object->plotProperties->outline.NoOfPass);
        }
        // From here on this file uses the pointer only as a key or passes it on, and does not
        // follow it.
        previewSettings.insert(object, settings);
        // The path is mapped to the scene here, while the object is certain to exist, so the job
        // carries finished geometry.
        queuedPolygonsJobs.append({object->mapToScene(object->visiblePath()), object});
    }
    startQueuedPolygonsThreads();
    return true;
}

// Starts jobs until the thread limit is reached. getPolyList makes the first call and each
// finished thread makes another, so the queue drains by itself: of ten jobs at a limit of eight,
// two wait until earlier threads end.
void CentralWindowController::startQueuedPolygonsThreads()
{
    while (!queuedPolygonsJobs.isEmpty() && runningPolygonsThreads < polygonsThreadLimit()) {
        const QueuedPolygonsJob job = queuedPolygonsJobs.takeFirst();
        auto *thread = new PolygonsThread(job.scenePath, 0, job.object, runPolygonModeDistance);
        thread->makePreview = true;
        thread->previewSettings = previewSettings.value(job.object);
        // Captured by value, the number ties each handler to its request. If a thread starts under
        // request 4 and a new preview raises the number to 5, its result is ignored.
        const int request = previewRequest;
        // With this controller as the receiver, the handlers run in its thread, so the counters
        // and the path need no lock.
        connect(thread, &PolygonsThread::objectPreviewReady, this,
                [this, request](const preview::ObjectPreview &result, MV_PlotObject *object) {
                    if (request == previewRequest)
                        addObjectPreview(previewSettings.value(object), result);
                });
        // Said once for the request, whichever of its objects ran short.
        connect(thread, &PolygonsThread::polygonsFailed, this, [this, request](const QString &why) {
            if (request != previewRequest || previewShortageToldFor == request)
                return;
            // Noted before the prompt opens, so another failure that arrives while it is showing
            // stays silent.
            previewShortageToldFor = request;
            Prompt::warning(centralWindow, tr("Error"),
                            tr("The tool-path preview could not be made whole: %1. It leaves out what did not fit.")
                                .arg(why));
        });
        connect(thread, &QThread::finished, this, [this, request] {
            // Counted down for threads of old requests too; otherwise their slots would be lost to
            // later previews.
            --runningPolygonsThreads;
            // The first finished thread of the current request closes the wait box; the others may
            // still be working.
            if (request == previewRequest)
                closeMessageBox();
            startQueuedPolygonsThreads();
        });
        // A thread that has run deletes itself through the event loop. One that never started
        // sends no finished signal and is deleted by hand below.
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (!platform::startThread(thread)) {
            delete thread;
            // The rest of the request goes too: a preview without some of its objects would
            // pass for the whole.
            queuedPolygonsJobs.clear();
            // Threads of this request that did start now carry an old number, so their results are
            // ignored as well.
            ++previewRequest;
            closeMessageBox();
            qWarning() << "CentralWindowController::startQueuedPolygonsThreads: no thread for the preview";
            Prompt::warning(centralWindow, tr("Error"),
                            platform::threadStartFailedText(tr("The tool-path preview could not be started"),
                                                            tr("Nothing is shown.")));
            return;
        }
        // Raised only after a successful start. The finished handler waits for the event loop, so
        // it cannot count down before this line.
        ++runningPolygonsThreads;
    }
}

// Takes bare polygons and builds the preview here, whereas objectPreviewReady brings a finished
// one. Both routes end in addObjectPreview.
void CentralWindowController::handlePolygonsReady(QList<QPolygonF> polygons, QList<QPolygonF> orderedPolygons,
                                                  MV_PlotObject *plotobject, QPainterPath itemPath)
{
    qDebug() << "Handle Polygons thread:" << QThread::currentThreadId();
    // Only the settings taken when the request started are read: the object itself may be gone.
    const auto found = previewSettings.constFind(plotobject);
    if (found == previewSettings.constEnd()) {
        qDebug() << "CentralWindowController::handlePolygonsReady: no preview asked for this object";
        return;
    }
    addObjectPreview(found.value(),
                     preview::buildObjectPreview(polygons, orderedPolygons, found.value(), itemPath.boundingRect()));
}

// Adds one object's result to the shared path and estimate. Objects join in the order their
// threads finish, which need not be the order of the selection.
void CentralWindowController::addObjectPreview(const preview::ObjectSettings &settings,
                                               const preview::ObjectPreview &result)
{
    if (result.noPolygons) {
        qDebug() << "Current Polygons From thread Empty";
        closeMessageBox();
        Prompt::information(nullptr, QStringLiteral("Timeout"), QStringLiteral("Change the run mode and try again."));
        if (settings.plotMode & 2)
            hideCurrentPreview();
    }
    // plotMode is a set of bits: 1 is fill, 2 is stroke and 3 is both.
    if (settings.plotMode & 1)
        qDebug() << "FILL";
    if (settings.plotMode & 2)
        qDebug() << "STROKE";

    // The estimate is the time of every block of every object of the request.
    PreviewGroupBox *box = previewGroupBox();
    // With neither bit set, as for a plotMode of 4, no time is added.
    if ((settings.plotMode & 3) != 0)
        box->setEstimatedTime(box->estimatedTime + result.minutes);
    // Fill goes in ahead of outline, so within each object the fill comes first in the path.
    appendPreviewPath(result.fillPath);
    appendPreviewPath(result.outlinePath);
    // Starting a running timer would set it back, and a steady stream of results could hold off
    // the redraw for good. As it is, results at 0, 10 and 30 ms share one redraw at about 40 ms.
    if (!previewRefreshTimer->isActive())
        previewRefreshTimer->start();
}

void CentralWindowController::appendPreviewPath(const QPainterPath &path)
{
    // The first path is shared, not copied: a fill of many rows holds many elements.
    if (previewPath.isEmpty())
        previewPath = path;
    else
        previewPath.addPath(path);
}

// Draws the preview at a position: 100 or more is the whole path, less is a part of it. The
// refresh timer, the slider, the play button and the fly cut all come through here.
void CentralWindowController::showCurrentPreview(int type)
{
    PreviewGroupBox *box = previewGroupBox();
    MV_QGraphicsView *view = box->previewView;
    const QRectF rect = currentScene ? designRect(currentScene->layersTree) : QRectF();
    // Made on first use, owned by the controller and then reused for every preview.
    if (!previewScene)
        previewScene = new QGraphicsScene(this);
    previewScene->setSceneRect(rect);
    // The whole preview holds moves and lines only: all of it is the path itself.
    view->previewPath = type >= 100 ? previewPath : preview::partialPreviewPath(previewPath, type);
    // The path is held by the view and is no scene item, so the scene reports no change and the
    // repaint must be asked for.
    view->viewport()->update();
    if (view->scene() != previewScene)
        view->setScene(previewScene);
    // The first picture of a request shows all of it; later ones keep the user's zoom.
    if (previewFitPending && type >= 100 && !rect.isEmpty()) {
        // Cleared only when a fit is made. A partial picture or an empty design leaves it set for
        // a later call.
        previewFitPending = false;
        view->fitRectInView(rect, 0);
    }
}

void CentralWindowController::previewSliderValueChanged(int value)
{
    showCurrentPreview(value);
}

void CentralWindowController::hideCurrentPreview()
{
    qDebug() << "Close Preview";
    PreviewGroupBox *box = previewGroupBox();
    // A refresh still pending would otherwise draw again after the box is hidden.
    previewRefreshTimer->stop();
    // Emptied before the slider is reset: setValue(0) can call previewSliderValueChanged at once,
    // and that redraw must find nothing to show.
    previewPath = QPainterPath();
    box->previewView->previewPath = QPainterPath();
    box->previewView->highlightPath = QPainterPath();
    box->playTimer.stop();
    box->playCounter = 0;
    box->playProgressSlider->setValue(0);
    box->playStopBtn->setText(QStringLiteral("Play"));
    box->previewView->viewport()->update();
    // Clearing deletes the items in the scene, including lines from calculateAndVisualizeMotion,
    // but keeps the scene itself.
    if (previewScene)
        previewScene->clear();
    box->hide();
}

void CentralWindowController::cancelPreview(QAbstractButton *button)
{
    Q_UNUSED(button);
    // The box closes; the polygons are still being found and are shown when they arrive.
    qDebug() << "Download canceled by user.";
}

// Runs once for each finished thread of a request, so the pointer is set to null to keep later
// calls from using the old box.
void CentralWindowController::closeMessageBox()
{
    WaitBox::close(previewWaitBox);
    previewWaitBox = nullptr;
}

QRectF CentralWindowController::calculateBoundingRect(QList<QPolygonF> polyList)
{
    return preview::calculateBoundingRect(polyList);
}

QPainterPath CentralWindowController::combinePainterPaths(QList<QPainterPath> paths)
{
    return preview::combinePainterPaths(paths);
}

// ---- fly cut ----

void CentralWindowController::performFlyCut()
{
    if (!currentScene)
        return;
    bool rectangles = false;
    bool polygons = false;
    for (QGraphicsItem *item : qAsConst(currentScene->selectionList)) {
        if (!item || item->type() != ItemType::Drawing)
            continue;
        // The type test above is what makes this static cast valid.
        auto *drawing = static_cast<MV_DrawingItem *>(item);
        qDebug() << "Item Type" << drawing->shapeKind;
        if (drawing->shapeKind == MV_DrawingItem::RectangleShape) {
            qDebug() << "Type Rect";
            rectangles = true;
        } else if (drawing->shapeKind == MV_DrawingItem::PolygonShape) {
            qDebug() << "Type Polygon";
            polygons = true;
        } else {
            qDebug() << "Neither Rect nor Polygon";
        }
    }
    // Each routine works on the whole selection: one request runs each at most once.
    QList<QPainterPath> lines;
    // Rectangle lines enter the list first and so are revealed before the polygon lines.
    if (rectangles)
        lines += flyCutRectangleLines();
    if (polygons)
        lines += flyCutPolygonLines();
    // Both sets go into one reveal, because a second call would remove the lines of the first.
    if (rectangles || polygons)
        startFlyCutReveal(lines);
    if (rectangles)
        showCurrentPreview(50);
}

// Unlike performFlyCut, this does not look at the shapes: the whole selection is handed to the
// rectangle routine.
void CentralWindowController::flyCutRectangle()
{
    if (!currentScene)
        return;
    startFlyCutReveal(flyCutRectangleLines());
    showCurrentPreview(50);
}

void CentralWindowController::flyCutPolygon()
{
    if (!currentScene)
        return;
    startFlyCutReveal(flyCutPolygonLines());
}

// Reads currentScene without a check; the callers return early when there is none.
QList<QPainterPath> CentralWindowController::flyCutRectangleLines() const
{
    QList<flycut::RectObject> objects;
    for (QGraphicsItem *item : qAsConst(currentScene->selectionList)) {
        const MV_PlotObject *object = plotObjectOf(item);
        // The flag is true only for a plot object with the stroke bit set. Other items still go
        // into the list, with false.
        objects.append({item->sceneBoundingRect(), object && (object->plotMode & 2)});
    }
    const QList<QPainterPath> lines = flycut::rectangleLines(objects);
    qDebug() << "Painter list size:" << lines.size();
    return lines;
}

QList<QPainterPath> CentralWindowController::flyCutPolygonLines() const
{
    QList<flycut::HexagonObject> objects;
    // The height is in the item's own coordinates, so the scene transform goes with it; the left
    // edge is already in scene coordinates.
    for (QGraphicsItem *item : qAsConst(currentScene->selectionList))
        objects.append({item->boundingRect().height(), item->sceneTransform(), item->sceneBoundingRect().left()});
    return flycut::hexagonLines(objects);
}

void CentralWindowController::startFlyCutReveal(const QList<QPainterPath> &lines)
{
    // The lines and the reveal of the request before go.
    stopFlyCutTimer();
    // Without a scene nothing is deleted here, since a scene deletes its own items when it goes.
    // The list of pointers is cleared in both cases.
    if (flyCutScene) {
        for (QGraphicsPathItem *item : qAsConst(flyCutItems)) {
            // removeItem hands ownership back to the caller, so the delete must follow.
            flyCutScene->removeItem(item);
            delete item;
        }
    }
    flyCutItems.clear();
    flyCutPaths = lines;
    flyCutIndex = 0;
    // Remembered so that a change of tab during the reveal does not send the remaining lines to
    // another document.
    flyCutScene = currentScene;
    flyCutTimer = new QTimer(this);
    connect(flyCutTimer, &QTimer::timeout, this, &CentralWindowController::addRectNextPath);
    // The first line appears after one full step. An empty list ends at the first tick.
    flyCutTimer->start(FlyCutStepMs);
}

// Does nothing when no timer exists, so startFlyCutReveal can call it every time.
void CentralWindowController::stopFlyCutTimer()
{
    if (!flyCutTimer)
        return;
    flyCutTimer->stop();
    // addRectNextPath calls this from the timer's own timeout, so the timer must outlive the
    // signal it is sending.
    flyCutTimer->deleteLater();
    flyCutTimer = nullptr;
}

// Each tick adds one line. With three lines, the ticks at 500, 1000 and 1500 ms add them, and the
// tick at 2000 ms finds index 3 and stops the timer.
void CentralWindowController::addRectNextPath()
{
    qDebug() << "Adding next path, current index:" << flyCutIndex;
    qDebug() << "Painter list size in addNextPath:" << flyCutPaths.size();
    // The lines belong to the document of the request, whichever tab is current now.
    if (!flyCutScene || flyCutIndex >= flyCutPaths.size()) {
        qDebug() << "No more paths to add";
        stopFlyCutTimer();
        return;
    }
    auto *item = new QGraphicsPathItem(flyCutPaths.at(flyCutIndex));
    item->setPen(QPen(QBrush(Qt::black), 1));
    flyCutScene->addItem(item);
    // The scene owns the item now; this list only lets the next request find and remove it.
    flyCutItems.append(item);
    qDebug() << "Path added";
    flyCutScene->update();
    ++flyCutIndex;
}
