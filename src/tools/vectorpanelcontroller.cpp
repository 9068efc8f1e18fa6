#include "tools/vectorpanelcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "controller/centralwindowcontroller.h"
#include "geometry/pathflattening.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneimport.h"
#include "model/visiblepathgathering.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "geometry/clipcontrol.h"
#include "geometry/polygonclipper.h"
#include "geometry/polygonnesting.h"
#include "tools/polygonthread.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectorbooleanthread.h"
#include "tools/vectormenu.h"
#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectortoolstopframe.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/waitbox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QGraphicsPolygonItem>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <new>
#include <optional>

namespace {

bool isVectorObject(const QGraphicsItem *item)
{
    return item && (item->type() == ItemType::Drawing || item->type() == ItemType::Group);
}

// What the tools make new objects of: what a run would cut of the object, without what is
// hidden inside a group.
QPainterPath scenePathOf(MV_PlotObject *object)
{
    return object->mapToScene(object->visiblePath());
}

// What the user is told when an operation gives nothing to add.
QString noResultText(int operation)
{
    switch (operation) {
    case VectorBooleanThread::Unite:
        return QStringLiteral("The selected objects give no shape to unite.");
    case VectorBooleanThread::Subtract:
        return QStringLiteral("Nothing is left once the other objects are cut from the last one.");
    case VectorBooleanThread::Intersect:
        return QStringLiteral("The selected objects have nothing in common.");
    case VectorBooleanThread::Exclude:
        return QStringLiteral("The selected objects cancel each other out.");
    case VectorBooleanThread::Boundary:
        return QStringLiteral("The selected objects enclose no area.");
    case VectorBooleanThread::Simplify:
        return QStringLiteral("The selected objects give no shape to simplify.");
    }
    return QString();
}

// Subtract and Intersect need two objects at least; `what` says what for.
void tellTooFewObjects(QWidget *parent, const QString &what)
{
    Prompt::information(parent, QStringLiteral("Info"),
                        QStringLiteral("Select at least two objects (drawings or groups) %1. Nothing was added.").arg(what));
}

void tellNoResult(QWidget *parent, const QString &text)
{
    qDebug() << "VectorPanelController: no result:" << text;
    Prompt::information(parent, QStringLiteral("No Result"), text);
}

// What flattening an outline holds per element of its path at most: a curve becomes a few
// points, each point two doubles.
constexpr qint64 FlattenedBytesPerElement = 8 * qint64(sizeof(QPointF));

// Whether flattening paths of `elements` elements, and `copies` more copies of the points held
// while the work goes on, stays within the memory budget.
bool flatteningFits(qint64 elements, int copies)
{
    return platform::memoryBudgetAllows(elements * FlattenedBytesPerElement * (1 + copies));
}

void tellNotEnoughMemory(QWidget *parent, const QString &text)
{
    qWarning() << "VectorPanelController:" << text;
    Prompt::warning(parent, QStringLiteral("Error"), text);
}

} // namespace

VectorPanelController::VectorPanelController(TopPanelController *parent, VectorToolsTopFrame *frame,
                                             MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , vectorToolsTopFrame(frame)
    , mainWindow(window)
    , landingSliceMilliseconds(SceneImport::SliceMilliseconds)
{
    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
    connectWidgets();
}

VectorPanelController::~VectorPanelController()
{
    // A preview fetch, a nesting search or a boolean still running must not outlive the
    // controller that reads it; searches and booleans are told to stop first, so closing does
    // not wait for them.
    nestingCancel->store(true);
    for (VectorBooleanThread *thread : qAsConst(booleanThreads))
        thread->control.cancel();
    if (offsetThread)
        offsetThread->control.cancel();
    for (QFutureWatcherBase *watcher : findChildren<QFutureWatcherBase *>(QString(), Qt::FindDirectChildrenOnly))
        watcher->waitForFinished();
    for (VectorBooleanThread *thread : qAsConst(booleanThreads)) {
        thread->wait();
        delete thread;
    }
    if (offsetThread) {
        offsetThread->wait();
        delete offsetThread;
    }
    WaitBox::close(processingBox);
}

void VectorPanelController::connectWidgets()
{
    VectorOffsetGroupBox *offsetBox = vectorToolsTopFrame->vectorOffsetGroupBox;
    connect(offsetBox, SIGNAL(updateOffsetSignal()), this, SLOT(updateOffset()));
    connect(offsetBox->joinGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &VectorPanelController::updateOffsetJoinType);
    connect(offsetBox->okBtn, &QToolButton::clicked, this, &VectorPanelController::saveVectorOffset);
    connect(offsetBox->cancelBtn, &QToolButton::clicked, this, &VectorPanelController::discardVectorOffset);
    connect(offsetBox, &VectorOffsetGroupBox::closeRequested, this, &VectorPanelController::discardVectorOffset);
    offsetBox->blockSignals(true);

    VectorNestingGroupBox *nestingBox = vectorToolsTopFrame->vectorNestingGroupBox;
    connect(vectorToolsTopFrame->fillModeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            QOverload<QAbstractButton *>::of(&VectorPanelController::updateFillState));
    connect(nestingBox->okBtn, &QToolButton::clicked, this, &VectorPanelController::performNesting);
    connect(nestingBox->cancelBtn, &QToolButton::clicked, this, &VectorPanelController::discardVectorNesting);
    connect(nestingBox, &VectorNestingGroupBox::closeRequested, this, &VectorPanelController::discardVectorNesting);
    nestingBox->blockSignals(true);
}

MV_QGraphicsScene *VectorPanelController::currentScene() const
{
    CentralWindowController *central = topPanelController->mainWindowController->centralWindowController;
    return central ? central->currentScene : nullptr;
}

QList<MV_PlotObject *> VectorPanelController::eligibleObjects(MV_QGraphicsScene *scene)
{
    QList<MV_PlotObject *> objects;
    if (!scene)
        return objects;
    bool clicked = false;
    for (const QPointer<MV_PlotObject> &object : qAsConst(scene->selectionOrder))
        clicked = clicked || object;
    if (clicked) {
        for (const QPointer<MV_PlotObject> &object : qAsConst(scene->selectionOrder)) {
            if (isVectorObject(object.data()))
                objects.append(object.data());
        }
    } else {
        for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
            if (isVectorObject(item))
                objects.append(static_cast<MV_PlotObject *>(item));
        }
    }
    return objects;
}

QList<QPolygonF> VectorPanelController::sourcePolygons(MV_PlotObject *object)
{
    return getPolygonsFromPathUnrefined(scenePathOf(object));
}

QList<QList<QPolygonF>> VectorPanelController::sourcePolygonsByObject(const QList<MV_PlotObject *> &objects)
{
    QList<QList<QPolygonF>> polygons;
    polygons.reserve(objects.size());
    for (MV_PlotObject *object : objects)
        polygons.append(sourcePolygons(object));
    return polygons;
}

void VectorPanelController::addResultGroup(MV_QGraphicsScene *scene, const QList<QPolygonF> &polygons,
                                           const QString &name, int plotMode)
{
    MV_GroupItem *group = createGroupFromPolygons(polygons, name, QTransform());
    if (plotMode)
        group->setPlotMode(plotMode);
    scene->addPlotObject(group);
}

void VectorPanelController::performVectorAction()
{
    QObject *action = sender();
    qDebug() << "VectorPanelController::performVectorAction()" << action;
    VectorMenu *menu = mainWindow->mainMenu->vectorMenu;
    if (action == menu->vectorOffsetAction) {
        setOffsetBoxOpen(menu->vectorOffsetAction->isChecked());
        return;
    }
    if (action == menu->vectorNestingAction) {
        setNestingBoxOpen(menu->vectorNestingAction->isChecked());
        return;
    }
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const QList<MV_PlotObject *> objects = eligibleObjects(scene);
    if (action == menu->vectorUniteAction) {
        startBoolean(scene, VectorBooleanThread::Unite, objects);
    } else if (action == menu->vectorSubtractAction) {
        if (objects.size() >= 2)
            startBoolean(scene, VectorBooleanThread::Subtract, objects);
        else
            tellTooFewObjects(mainWindow, QStringLiteral("to subtract: the one selected last is cut by the others"));
    } else if (action == menu->vectorIntersectAction) {
        if (objects.size() >= 2)
            startBoolean(scene, VectorBooleanThread::Intersect, objects);
        else
            tellTooFewObjects(mainWindow, QStringLiteral("to intersect"));
    } else if (action == menu->vectorExcludeAction) {
        startBoolean(scene, VectorBooleanThread::Exclude, objects);
    } else if (action == menu->vectorBoundaryAction) {
        startBoolean(scene, VectorBooleanThread::Boundary, objects);
    } else if (action == menu->vectorSimplifyAction) {
        if (!objects.isEmpty())
            startBoolean(scene, VectorBooleanThread::Simplify, objects);
    } else if (action == menu->vectorRestoreAction) {
        bool changed = false;
        for (MV_PlotObject *object : objects) {
            changed = changed || object->transform() != object->initialTransform();
            object->setTransform(object->initialTransform());
        }
        // No undo step: the document is marked as changed instead.
        if (changed)
            scene->markChanged();
        scene->refreshSelection();
    }
}

const QString VectorPanelController::BooleanWaitText = QStringLiteral("Please wait, Processing...");

Document *VectorPanelController::documentOf(MV_QGraphicsScene *scene) const
{
    CentralWindowController *central = topPanelController->mainWindowController->centralWindowController;
    return central ? central->documentOf(scene) : nullptr;
}

void VectorPanelController::startBoolean(MV_QGraphicsScene *scene, int operation, const QList<MV_PlotObject *> &objects)
{
    Document *document = documentOf(scene);
    if (!document)
        return;
    // Only the latest Simplify counts: one still running is dropped.
    if (operation == VectorBooleanThread::Simplify) {
        for (VectorBooleanThread *running : qAsConst(booleanThreads)) {
            if (running->operation == VectorBooleanThread::Simplify)
                running->control.cancel();
        }
    }
    // The sources are taken as they are now, in the GUI thread a slice per turn: each drawing's
    // path (shared with it, so it may change or go meanwhile) and where it lies, each group's
    // members that show. The worker makes their paths of them, joined and mapped to the scene.
    SourcesTaken taken;
    VectorBooleanThread::Sources sources;
    for (MV_PlotObject *object : objects) {
        taken.sources.push_back(std::make_shared<VisiblePathGathering>(object));
        sources.push_back(taken.sources.back());
    }
    auto *thread = new VectorBooleanThread(VectorBooleanThread::Operation(operation), sources, booleanBudget);
    const QPointer<Document> target(document);
    connect(thread, &QThread::finished, this, [this, thread, target] { finishBoolean(thread, target); });
    // Closing the document stops the work: nothing of it arrives later.
    connect(document, &QObject::destroyed, thread, [thread] { thread->control.cancel(); });
    booleanThreads.append(thread);
    ++runningBooleans;
    taken.thread = thread;
    taken.document = document;
    sourcesTaken.append(taken);
    if (!sourceTurns) {
        sourceTurns = new QTimer(this);
        sourceTurns->setInterval(1);
        connect(sourceTurns, &QTimer::timeout, this, &VectorPanelController::gatherSources);
    }
    sourceTurns->start();
    showProcessingMessage(BooleanWaitText);
}

void VectorPanelController::gatherSources()
{
    const QDeadlineTimer deadline(SceneImport::SliceMilliseconds);
    while (!sourcesTaken.isEmpty()) {
        SourcesTaken &first = sourcesTaken.first();
        VectorBooleanThread *thread = first.thread;
        // Cancelled (or its document closed) while its sources were taken: it ends here.
        if (thread->control.cancelled()) {
            const QPointer<Document> document = first.document;
            sourcesTaken.removeFirst();
            finishBoolean(thread, document);
            continue;
        }
        bool complete = true;
        for (const std::shared_ptr<VisiblePathGathering> &source : first.sources)
            complete = source->gather(deadline) && complete;
        if (!complete)
            return;
        sourcesTaken.removeFirst();
        if (!platform::startThread(thread)) {
            const QString name = VectorBooleanThread::groupName(thread->operation);
            booleanThreads.removeOne(thread);
            --runningBooleans;
            delete thread;
            hideProcessingMessage();
            qWarning() << "VectorPanelController::gatherSources:" << name << "not started: no thread";
            Prompt::warning(mainWindow, QStringLiteral("Error"),
                            platform::threadStartFailedText(QStringLiteral("The %1 could not be started").arg(name)));
        }
        if (deadline.hasExpired())
            return;
    }
    sourceTurns->stop();
}

void VectorPanelController::finishBoolean(VectorBooleanThread *thread, const QPointer<Document> &document)
{
    booleanThreads.removeOne(thread);
    thread->deleteLater();
    const QString name = VectorBooleanThread::groupName(thread->operation);
    std::unique_ptr<MV_GroupItem> group = std::move(thread->group);
    MV_QGraphicsScene *scene = document ? document->scene : nullptr;
    if (thread->control.cancelled()) {
        qDebug() << "VectorPanelController::finishBoolean:" << name << "cancelled";
        // One made just as Cancel came goes a part per turn.
        if (group && scene)
            scene->freeLater({group.release()});
        booleanLanded();
        return;
    }
    if (group && scene && thread->landsInSlices) {
        // Its drawings join it over a few turns of the event loop; it lands as one undo step,
        // the selection left as it is, and the wait box goes then. Until it enters the
        // document the box's Cancel drops it.
        SceneImport *landing = SceneImport::start(scene, {group.release()}, landingSliceMilliseconds, false);
        const QPointer<SceneImport> watched(landing);
        landings.append(watched);
        connect(landing, &SceneImport::entering, this, &VectorPanelController::offerCancel);
        connect(landing, &SceneImport::finished, this, [this, watched] {
            landings.removeAll(watched);
            booleanLanded();
        });
        offerCancel();
        return;
    }
    booleanLanded();
    if (!thread->failure.isEmpty()) {
        qWarning() << "VectorPanelController::finishBoolean:" << name << "not made:" << thread->failure;
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        QStringLiteral("The %1 could not be made: %2. Nothing was added.").arg(name, thread->failure));
        return;
    }
    if (!scene) {
        qDebug() << "VectorPanelController::finishBoolean: the document of the" << name << "was closed";
        return;
    }
    if (!group) {
        tellNoResult(mainWindow, noResultText(thread->operation));
        return;
    }
    finishGuiWork({group.get()});
    // One undo step.
    scene->addPlotObject(group.release());
}

void VectorPanelController::booleanLanded()
{
    --runningBooleans;
    // An offset still being worked out keeps the box.
    hideProcessingMessage();
}

bool VectorPanelController::booleansWorking() const
{
    return std::any_of(booleanThreads.cbegin(), booleanThreads.cend(),
                       [](const VectorBooleanThread *thread) { return !thread->control.cancelled(); });
}

bool VectorPanelController::booleansAwaited() const
{
    return !landings.isEmpty() || booleansWorking();
}

void VectorPanelController::offerCancel()
{
    if (!processingBox)
        return;
    const bool droppable = std::any_of(landings.cbegin(), landings.cend(), [](const QPointer<SceneImport> &landing) {
        return landing && landing->discardable();
    });
    if (QAbstractButton *cancel = processingBox->button(QMessageBox::Cancel))
        cancel->setEnabled(booleansWorking() || droppable || offsetPreviewPending || offsetsAwaited());
}

bool VectorPanelController::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the box while it offers no Cancel would only hide it from the result to come.
    if (watched == processingBox && event->type() == QEvent::Close) {
        QAbstractButton *cancel = processingBox->button(QMessageBox::Cancel);
        if (cancel && !cancel->isEnabled()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void VectorPanelController::setOffsetBoxOpen(bool open)
{
    VectorOffsetGroupBox *box = vectorToolsTopFrame->vectorOffsetGroupBox;
    box->blockSignals(!open);
    box->setVisible(open);
    if (open)
        updateOffset();
    else
        stopOffsetPreview();
}

void VectorPanelController::updateOffset()
{
    qDebug() << "UpdateOffset:" << QThread::currentThreadId();
    offsetPreviewPending = true;
    showProcessingMessage(QStringLiteral("Fetching polygons..."));
    qDebug() << "Fetch Polygons";
    fetchPolygonsAsync(currentScene());
}

void VectorPanelController::updateOffsetJoinType(QAbstractButton *)
{
    updateOffset();
}

void VectorPanelController::fetchPolygonsAsync(MV_QGraphicsScene *scene)
{
    const VectorOffsetGroupBox *box = vectorToolsTopFrame->vectorOffsetGroupBox;
    previewOffset(scene, box->offsetValue(), box->joinType());
}

void VectorPanelController::processOffset(float offsetValue, ClipperLib::JoinType joinType)
{
    previewOffset(currentScene(), offsetValue, joinType);
}

void VectorPanelController::previewOffset(MV_QGraphicsScene *scene, float value, int joinType)
{
    OffsetRequest request;
    request.run = ++offsetPreviewRun;
    request.value = value;
    request.joinType = joinType;
    // The preview goes to the document it was asked in.
    offsetPreviewDocument = request.document = documentOf(scene);
    // The path is taken here, in the GUI thread; the worker maps and flattens its own copy.
    if (scene) {
        for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
            if (isVectorObject(item)) {
                auto *object = static_cast<MV_PlotObject *>(item);
                request.paths << object->visiblePath();
                request.toScene << object->sceneTransform();
                break;
            }
        }
    }
    offsetPreviewPending = true;
    requestOffset(request);
}

void VectorPanelController::requestOffset(const OffsetRequest &request)
{
    if (request.preview) {
        // Only the newest preview counts: one waiting is dropped, one under way stops.
        waitingOffsets.erase(std::remove_if(waitingOffsets.begin(), waitingOffsets.end(),
                                            [](const OffsetRequest &waiting) { return waiting.preview; }),
                             waitingOffsets.end());
        if (offsetThread && runningOffset.preview)
            offsetThread->control.cancel();
    }
    waitingOffsets.append(request);
    startNextOffset();
    offerCancel();
}

void VectorPanelController::startNextOffset()
{
    // One offset works at a time: the next starts once the one under way has ended.
    while (!offsetThread && !waitingOffsets.isEmpty()) {
        const OffsetRequest request = waitingOffsets.takeFirst();
        auto *thread = new PolygonThread(request.paths, request.toScene, request.value, request.joinType, offsetBudget);
        connect(thread, &PolygonThread::fetched, this, [this, thread] {
            if (thread == offsetThread && runningOffset.preview && !thread->control.cancelled())
                showProcessingMessage(QStringLiteral("Processing offset..."));
        });
        connect(thread, &QThread::finished, this, [this, thread] { finishOffset(thread); });
        // Closing the document stops the work: nothing of it arrives later.
        if (request.document)
            connect(request.document, &QObject::destroyed, thread, [thread] { thread->control.cancel(); });
        if (platform::startThread(thread)) {
            offsetThread = thread;
            runningOffset = request;
            return;
        }
        delete thread;
        qWarning() << "VectorPanelController::startNextOffset: no thread for the offset";
        if (request.preview)
            stopOffsetPreview();
        else
            hideProcessingMessage();
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(request.preview ? QStringLiteral("The offset preview could not be started")
                                                                        : QStringLiteral("The offset could not be started")));
    }
}

void VectorPanelController::finishOffset(PolygonThread *thread)
{
    const OffsetRequest request = runningOffset;
    offsetThread = nullptr;
    runningOffset = OffsetRequest();
    thread->deleteLater();
    const bool dropped = thread->control.cancelled() || (request.preview && request.run != offsetPreviewRun);
    // The next offset starts before anything is shown: a message box turns the event loop.
    startNextOffset();
    if (dropped) {
        qDebug() << "VectorPanelController::finishOffset: dropped";
        hideProcessingMessage();
        return;
    }
    if (!request.preview) {
        hideProcessingMessage();
        addOffsetGroups(*thread, request);
        return;
    }
    offsetSourcePolygons = thread->sourcePolygons;
    const PolygonThread::Outcome outcome = thread->outcomes.value(0);
    if (outcome.failure.isEmpty()) {
        handleOffsetResult(outcome.offset);
        return;
    }
    // No preview rather than an outdated one.
    stopOffsetPreview();
    qWarning() << "VectorPanelController::finishOffset: no preview:" << outcome.failure;
    Prompt::warning(mainWindow, QStringLiteral("Error"),
                    QStringLiteral("The offset preview could not be made: %1.").arg(outcome.failure));
}

bool VectorPanelController::offsetsAwaited() const
{
    return (offsetThread && !offsetThread->control.cancelled()) || !waitingOffsets.isEmpty();
}

void VectorPanelController::addOffsetGroups(const PolygonThread &thread, const OffsetRequest &request)
{
    MV_QGraphicsScene *scene = request.document ? request.document->scene : nullptr;
    if (!scene)
        return;
    int sources = 0;
    int added = 0;
    for (int i = 0; i < thread.outcomes.size(); ++i) {
        const PolygonThread::Outcome &outcome = thread.outcomes.at(i);
        const QString name = request.names.value(i) + QStringLiteral(" Offset");
        if (!outcome.failure.isEmpty()) {
            qWarning() << "VectorPanelController::addOffsetGroups:" << name << "not made:" << outcome.failure;
            Prompt::warning(mainWindow, QStringLiteral("Error"),
                            QStringLiteral("The %1 could not be made: %2. Nothing was added.").arg(name, outcome.failure));
            continue;
        }
        ++sources;
        if (outcome.offset.isEmpty())
            continue;
        // A message box above turned the event loop: the document may have gone.
        if (!request.document)
            return;
        addResultGroup(scene, outcome.offset, name, PlotOutline);
        ++added;
    }
    if (sources > 0 && added == 0)
        tellNoResult(mainWindow, QStringLiteral("The offset leaves nothing of the selected objects."));
}

void VectorPanelController::handleOffsetResult(QList<QPolygonF> offsetedPolys)
{
    offsetPreviewPending = false;
    hideProcessingMessage();
    QPainterPath path;
    for (const QPolygonF &polygon : qAsConst(offsetedPolys))
        path.addPolygon(polygon);
    removeOffsetPreview("handleOffsetResult");
    // A closed document's scene is still being freed: the preview does not go there.
    MV_QGraphicsScene *scene = offsetPreviewDocument ? offsetPreviewDocument->scene : nullptr;
    if (!scene)
        return;
    auto *preview = new MV_DrawingItem(path, QStringLiteral("OffsetTest"), QTransform(), 0);
    // A picture over the document: it cannot be picked, so no tool ever takes it for a source.
    preview->setFlag(QGraphicsItem::ItemIsSelectable, false);
    preview->setPlotMode(PlotOutline);
    preview->setItemZValue(1000, 1);
    qDebug() << "handleOffsetResult:: Added";
    scene->addItem(preview);
    scene->update();
    offsetPreviewItem = preview;
}

void VectorPanelController::removeOffsetPreview(const char *caller)
{
    MV_DrawingItem *preview = offsetPreviewItem;
    if (!preview)
        return;
    qDebug() << caller << ":: Removed";
    offsetPreviewItem = nullptr;
    if (QGraphicsScene *scene = preview->scene())
        scene->removeItem(preview);
    delete preview;
}

void VectorPanelController::stopOffsetPreview()
{
    ++offsetPreviewRun;
    offsetPreviewPending = false;
    waitingOffsets.erase(std::remove_if(waitingOffsets.begin(), waitingOffsets.end(),
                                        [](const OffsetRequest &waiting) { return waiting.preview; }),
                         waitingOffsets.end());
    if (offsetThread && runningOffset.preview)
        offsetThread->control.cancel();
    hideProcessingMessage();
    removeOffsetPreview("stopOffsetPreview");
}

void VectorPanelController::saveVectorOffset()
{
    const VectorOffsetGroupBox *box = vectorToolsTopFrame->vectorOffsetGroupBox;
    removeOffsetPreview("saveVectorOffset");
    // The preview is done with: OK works out the offset of every selected object, in a worker.
    stopOffsetPreview();
    if (MV_QGraphicsScene *scene = currentScene()) {
        OffsetRequest request;
        request.preview = false;
        request.value = box->offsetValue();
        request.joinType = box->joinType();
        request.document = documentOf(scene);
        for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
            if (!isVectorObject(item))
                continue;
            auto *object = static_cast<MV_PlotObject *>(item);
            request.paths << object->visiblePath();
            request.toScene << object->sceneTransform();
            request.names << object->name;
        }
        if (!request.paths.isEmpty()) {
            showProcessingMessage(QStringLiteral("Processing offset..."));
            requestOffset(request);
        }
    }
    mainWindow->mainMenu->vectorMenu->vectorOffsetAction->activate(QAction::Trigger);
}

void VectorPanelController::discardVectorOffset()
{
    offsetSourcePolygons.clear();
    removeOffsetPreview("discardVectorOffset");
    mainWindow->mainMenu->vectorMenu->vectorOffsetAction->activate(QAction::Trigger);
}

void VectorPanelController::showProcessingMessage(QString message)
{
    if (processingBox) {
        processingBox->setText(message);
    } else {
        processingBox = WaitBox::open(mainWindow, QStringLiteral("Processing"), message, QMessageBox::Cancel);
        // Its Cancel, Escape and its close button all close it through done().
        connect(processingBox, &QDialog::finished, this, &VectorPanelController::cancelProcessing);
        processingBox->installEventFilter(this);
    }
    offerCancel();
}

void VectorPanelController::hideProcessingMessage()
{
    if (!processingBox)
        return;
    // A boolean still running keeps the box, with its own text; an offset still running keeps
    // it too.
    if (booleansAwaited()) {
        processingBox->setText(BooleanWaitText);
        offerCancel();
        return;
    }
    if (offsetsAwaited()) {
        offerCancel();
        return;
    }
    WaitBox::close(processingBox);
    processingBox = nullptr;
}

void VectorPanelController::cancelProcessing()
{
    qDebug() << "VectorPanelController::cancelProcessing()";
    // Called as the box closes: it goes once its signal has returned.
    WaitBox::close(processingBox);
    processingBox = nullptr;
    for (VectorBooleanThread *thread : qAsConst(booleanThreads))
        thread->control.cancel();
    // A result that is landing goes, unless it has entered the document; its end is told in a
    // later turn.
    for (const QPointer<SceneImport> &landing : qAsConst(landings)) {
        if (landing)
            landing->discard();
    }
    // The offsets under way and waiting stop and add nothing; the offset box stays open for
    // another distance.
    waitingOffsets.clear();
    if (offsetThread)
        offsetThread->control.cancel();
    if (offsetPreviewPending)
        stopOffsetPreview();
}

void VectorPanelController::setNestingBoxOpen(bool open)
{
    VectorNestingGroupBox *box = vectorToolsTopFrame->vectorNestingGroupBox;
    box->blockSignals(!open);
    if (!open) {
        box->hide();
        return;
    }
    const QMessageBox::StandardButton answer = Prompt::information(
        mainWindow, QStringLiteral("Under Development"),
        QStringLiteral("This function is under development, and the results may not be accurate."), QMessageBox::Ok);
    if (answer == QMessageBox::Ok)
        box->show();
}

void VectorPanelController::discardVectorNesting()
{
    mainWindow->mainMenu->vectorMenu->vectorNestingAction->activate(QAction::Trigger);
}

void VectorPanelController::performNesting()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const VectorNestingGroupBox *box = vectorToolsTopFrame->vectorNestingGroupBox;
    // Text that is not a whole number gives 0.
    const int width = box->widthEdit->text().toInt(nullptr, 10);
    const int height = box->heightEdit->text().toInt(nullptr, 10);
    const QPolygonF sheet(QVector<QPointF>{{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}});
    QList<QPainterPath> paths;
    qint64 elements = 0;
    for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
        if (auto *object = dynamic_cast<MV_PlotObject *>(item)) {
            paths.append(scenePathOf(object));
            elements += paths.last().elementCount();
        }
    }
    const QString nestingFailed = QStringLiteral("The nesting could not be made");
    const QString nothingDrawn = QStringLiteral("Nothing was drawn.");
    // The flattened outlines, their copy for the search and the search's own copies of them.
    if (!flatteningFits(elements, 3)) {
        tellNotEnoughMemory(mainWindow, platform::notEnoughMemoryText(nestingFailed, platform::MemoryShortage::OverBudget,
                                                                      nothingDrawn));
        return;
    }
    QVector<QPolygonF> input;
    try {
        for (const QPainterPath &path : qAsConst(paths))
            input.append(getPolygonsFromPathUnrefined(path).toVector());
    } catch (const std::bad_alloc &) {
        tellNotEnoughMemory(mainWindow, platform::notEnoughMemoryText(
                                            nestingFailed, platform::MemoryShortage::AllocationFailed, nothingDrawn));
        return;
    }
    paths.clear();
    // Drawn in the order they were asked for, once those asked for before are drawn.
    auto run = std::make_shared<NestingRun>();
    run->target = scene;
    run->sheet = sheet;
    nestingRuns.append(run);
    if (width == 0 || height == 0) {
        // A sheet without area holds nothing: only its outline is drawn.
        run->done = true;
        drawFinishedNestings();
        return;
    }
    // The search runs in the pool and may take a while; the result is drawn in the document it
    // was started for, if that is still open.
    const quint64 seed = nestingSeed;
    const std::shared_ptr<std::atomic_bool> cancel = nestingCancel;
    struct Outcome
    {
        QVector<QPolygonF> solution;
        QString failure;
    };
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        run->solution = outcome.solution;
        run->failure = outcome.failure;
        run->done = true;
        drawFinishedNestings();
    });
    const bool started = platform::runInThread(watcher, [sheet, input, seed, cancel] {
        Outcome outcome;
        // Nothing the search throws may leave the pool thread; a clipping step that failed for
        // want of memory or by an error spoils the search (one refused for its coordinates is
        // an empty result, as placing there fails), and so does the memory budget refusing what
        // the search was about to take.
        const int refusedBefore = PolygonClipper::refusals();
        try {
            ClipControl control;
            const ClipControl::Scope scope(control);
            PolygonNesting nesting(sheet, input, 5, 10, 0.05, 2.0);
            nesting.setCancelFlag(cancel.get());
            if (seed)
                nesting.setSeed(seed);
            QVector<double> fitnessProgress;
            QVector<int> placementProgress;
            nesting.runGA(outcome.solution, fitnessProgress, placementProgress);
            if (nesting.overBudget())
                outcome.failure = PolygonClipper::refusalText(PolygonClipper::OverBudget);
            else if (PolygonClipper::refusals() != refusedBefore && PolygonClipper::lastRefusal() != PolygonClipper::Coordinates)
                outcome.failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
        } catch (const std::bad_alloc &) {
            outcome.failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
        } catch (...) {
            outcome.failure = PolygonClipper::refusalText(PolygonClipper::Failed);
        }
        if (!outcome.failure.isEmpty())
            outcome.solution.clear();
        return outcome;
    });
    if (!started) {
        watcher->deleteLater();
        nestingRuns.removeOne(run);
        drawFinishedNestings();
        qWarning() << "VectorPanelController::performNesting: no thread for the nesting";
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(QStringLiteral("The nesting could not be started"), nothingDrawn));
    }
}

void VectorPanelController::drawFinishedNestings()
{
    while (!nestingRuns.isEmpty() && nestingRuns.first()->done) {
        const std::shared_ptr<NestingRun> run = nestingRuns.takeFirst();
        if (!run->failure.isEmpty()) {
            qWarning() << "VectorPanelController::performNesting: not nested:" << run->failure;
            Prompt::warning(mainWindow, QStringLiteral("Error"),
                            QStringLiteral("The nesting could not be made: %1. Nothing was drawn.").arg(run->failure));
            continue;
        }
        if (run->solution.isEmpty())
            qDebug() << "No polygons were placed!";
        else
            qDebug() << "Best Solution contains" << run->solution.size() << "polygons.";
        if (run->target)
            drawNestingResult(run->target, run->sheet, run->solution);
    }
}

void VectorPanelController::drawNestingResult(MV_QGraphicsScene *scene, const QPolygonF &sheet,
                                              const QVector<QPolygonF> &solution)
{
    auto *outline = new QGraphicsPolygonItem(sheet);
    outline->setBrush(Qt::NoBrush);
    outline->setPen(QPen(Qt::blue, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    scene->addItem(outline);
    for (const QPolygonF &polygon : solution) {
        auto *part = new QGraphicsPolygonItem(polygon);
        part->setBrush(QBrush(Qt::green, Qt::SolidPattern));
        part->setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        scene->addItem(part);
    }
}

void VectorPanelController::updateFillState(QAbstractButton *btn)
{
    auto *group = qobject_cast<QButtonGroup *>(sender());
    if (!group)
        group = vectorToolsTopFrame->fillModeGroup;
    updateFillState(group->id(btn));
}

void VectorPanelController::updateFillState(int id)
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    bool changed = false;
    bool modeChanged = false;
    for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
        if (isVectorObject(item)) {
            auto *object = static_cast<MV_PlotObject *>(item);
            modeChanged = modeChanged || object->plotMode != id;
            object->setPlotMode(id);
            changed = true;
        }
    }
    // A plot mode is no undo step: the document is marked as changed instead.
    if (modeChanged)
        scene->markChanged();
    if (changed)
        scene->refreshSelection();
}
