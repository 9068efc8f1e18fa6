// The canvas context menu's Group and Un-Group.
#include "tools/toolpanelcontrollers.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "controller/centralwindowcontroller.h"
#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/metatypes.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneworkers.h"
#include "platform/threadstart.h"
#include "tools/imagemenu.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/waitbox.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsView>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <utility>

namespace {

// Tells which items may be cast to MV_PlotObject, so that performUnGroupAction passes over other
// selected items instead of casting them.
bool isPlotObject(const QGraphicsItem *item)
{
    const int type = item->type();
    return type == ItemType::Image || type == ItemType::Drawing || type == ItemType::Text ||
           type == ItemType::Group;
}

} // namespace

MV_QGraphicsScene *ImagePanelController::currentScene() const
{
    CentralWindowController *central = topPanelController->mainWindowController->centralWindowController;
    return central ? central->currentScene : nullptr;
}

// Grouping runs in two halves. This one collects the objects and hands their paths and transforms
// to a worker that makes the copies; buildGroupItem finishes once the worker reports back. The
// objects stay visible until then, so a thread that fails to start leaves nothing to show again.
void ImagePanelController::performGroupAction()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    QList<QPointer<MV_PlotObject>> collected;
    // Texts and images are passed over. The null test matters for selectionOrder, whose guarded
    // pointers turn null when an object is deleted.
    auto collect = [&](QGraphicsItem *item) {
        if (item && (item->type() == ItemType::Drawing || item->type() == ItemType::Group))
            collected.append(static_cast<MV_PlotObject *>(item));
    };
    // One live entry in selectionOrder is enough to use that list; if it is empty or holds just
    // deleted objects, selectionList decides instead. The first object collected lends the group
    // its plotMode.
    bool clicked = false;
    for (const QPointer<MV_PlotObject> &object : qAsConst(scene->selectionOrder))
        clicked = clicked || object;
    if (clicked) {
        for (const QPointer<MV_PlotObject> &object : qAsConst(scene->selectionOrder))
            collect(object.data());
    } else {
        for (QGraphicsItem *item : qAsConst(scene->selectionList))
            collect(item);
    }

    QMessageBox *waitBox =
        WaitBox::open(mainWindow, QStringLiteral("Processing"), QStringLiteral("Hiding objects..."), QMessageBox::NoButton, true);

    auto *thread = new QThread;
    auto *worker = new HidePlotObjectsWorker({});
    // The copies are made by the worker, from what is read of the objects here: what is
    // hidden inside a group stays out of its copy, as it stays out of a run.
    for (const QPointer<MV_PlotObject> &object : qAsConst(collected)) {
        // The three lists run in parallel: entry i of each belongs to the same object, so they
        // must be filled together.
        worker->objects.append(object.data());
        worker->paths.append(object->visiblePath());
        worker->transforms.append(object->transform());
    }
    if (!collected.isEmpty())
        worker->plotMode = collected.first()->plotMode;
    worker->moveToThread(thread);
    // The worker lives in the new thread, so process runs there. Its finished signal ends the
    // thread's event loop, and the thread's own finished signal then deletes both.
    connect(thread, &QThread::started, worker, &HidePlotObjectsWorker::process);
    connect(worker, &HidePlotObjectsWorker::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QPointer<MV_QGraphicsScene> guardedScene(scene);
    // The lambda keeps its own copy of worker->group, because the worker may already be deleted
    // when the queued call arrives. With `this` as context, the call runs on the controller's
    // thread.
    connect(worker, &HidePlotObjectsWorker::processingComplete, this,
            [this, waitBox, guardedScene, collected, made = worker->group] {
                buildGroupItem(waitBox, guardedScene, collected, std::exchange(*made, nullptr));
            },
            Qt::QueuedConnection);
    // A thread that never ran emits no finished signal, so the deleteLater connections would not
    // fire and both objects are deleted by hand.
    if (!platform::startThread(thread)) {
        WaitBox::close(waitBox);
        delete worker;
        delete thread;
        qWarning() << "ImagePanelController::performGroupAction: no thread for the group";
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(QStringLiteral("The group could not be started")));
    }
}

void ImagePanelController::buildGroupItem(QMessageBox *waitBox, QPointer<MV_QGraphicsScene> scene,
                                          QList<QPointer<MV_PlotObject>> collected, MV_GroupItem *made)
{
    WaitBox::close(waitBox);
    // Owns the worker's group until the release below, so the early returns delete it.
    std::unique_ptr<MV_GroupItem> group(made);
    if (!scene)
        return;
    QList<MV_PlotObject *> objects;
    for (const QPointer<MV_PlotObject> &object : qAsConst(collected)) {
        if (object)
            objects.append(object.data());
    }
    if (objects.isEmpty()) {
        scene->hideItems(objects);
        return;
    }
    // The worker's group fits only if no object went meanwhile: with 5 collected and 4 left, it
    // would still hold a copy of the deleted one, so a new group is made from the 4. The same
    // happens when the worker delivered none.
    if (group && objects.size() == collected.size()) {
        finishGuiWork({group.get()});
    } else {
        // Some of the objects went meanwhile: the group is made of those left.
        QList<QPainterPath> paths;
        QList<QTransform> transforms;
        for (MV_PlotObject *object : qAsConst(objects)) {
            paths.append(object->visiblePath());
            transforms.append(object->transform());
        }
        group.reset(createGroupOfCopies(paths, transforms, objects.first()->plotMode));
    }
    // One undo step: Undo takes the group out and shows the objects again.
    scene->undoStack->beginMacro(QStringLiteral("Group"));
    scene->hideItems(objects);
    scene->addPlotObject(group.get());
    scene->undoStack->endMacro();
    scene->refreshSelection();
    group->setVisible(true);
    group->setSelected(true);
    // The group has been added to the scene by now, so the unique_ptr gives it up; the guarded
    // pointer tells the delayed repaint if it was deleted first.
    QPointer<MV_GroupItem> guardedGroup(group.release());
    // Runs when control returns to the event loop. The scene is the timer's context, so the call
    // is dropped if the scene is deleted before.
    QTimer::singleShot(0, scene, [scene, guardedGroup] {
        if (guardedGroup)
            guardedGroup->update();
        scene->update();
        scene->invalidate(scene->sceneRect(), QGraphicsScene::AllLayers);
        if (!scene->views().isEmpty())
            scene->views().first()->viewport()->update();
    });
}

void ImagePanelController::performUnGroupAction()
{
    qDebug() << "perfom ungroup";
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    QList<MV_PlotObject *> collected;
    for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
        // One image in the selection cancels the whole command, before the selection is cleared.
        if (item->type() == ItemType::Image)
            return;
        if (isPlotObject(item))
            collected.append(static_cast<MV_PlotObject *>(item));
    }
    scene->clearSelection();

    // `targets` is what gets copied, `collected` what gets hidden. A group of 3 members plus a
    // single drawing gives 4 targets but 2 sources.
    QList<QGraphicsItem *> targets;
    for (MV_PlotObject *object : qAsConst(collected)) {
        if (object->type() == ItemType::Group) {
            // Every member, texts and pictures too (none may vanish with its hidden group), in
            // the group's stacking order.
            for (MV_PlotObject *child : qAsConst(static_cast<MV_GroupItem *>(object)->allChildren))
                targets.append(child);
        } else {
            targets.append(object);
        }
    }
    showProcessingMessage(QStringLiteral("Ungrouping Items"));
    // The sources are hidden when their copies arrive, so that nothing changes them
    // while the copying thread reads them.
    nextUnGroup.scene = scene;
    for (MV_PlotObject *object : qAsConst(collected))
        nextUnGroup.sources.append(object);
    unGroupProcess(targets);
}

void ImagePanelController::unGroupProcess(QList<QGraphicsItem *> items)
{
    // The result crosses threads in a queued signal, which needs the list type registered by name.
    qRegisterMetaType<QList<MV_PlotObject *>>("QList<MV_PlotObject *>");
    auto *thread = new UnGroupThread(items);
    // Called on its own, the copies go to the document that is current now.
    if (!nextUnGroup.scene)
        nextUnGroup.scene = currentScene();
    // Filed before the thread starts, so that handleUnGroupResult finds the entry however soon the
    // copies arrive. Emptying nextUnGroup afterwards keeps a later call from hiding these sources
    // again.
    pendingUnGroups.insert(thread, nextUnGroup);
    nextUnGroup = PendingUnGroup();
    connect(thread, &UnGroupThread::resultReady, this, &ImagePanelController::handleUnGroupResult);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (!platform::startThread(thread)) {
        // Removed before the delete: a stale key could match a later thread allocated at the same
        // address.
        pendingUnGroups.remove(thread);
        delete thread;
        hideProcessingMessage();
        qWarning() << "ImagePanelController::unGroupProcess: no thread for the ungrouping";
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(QStringLiteral("The ungrouping could not be started"),
                                                        QStringLiteral("Nothing was ungrouped.")));
    }
}

void ImagePanelController::handleUnGroupResult(QList<MV_PlotObject *> unGroupedItems)
{
    finishGuiWork(unGroupedItems);
    MV_QGraphicsScene *scene = currentScene();
    bool hides = false;
    QList<MV_PlotObject *> sources;
    // The sending thread is the key, and take also removes its entry. The filed scene replaces the
    // current one, so the copies go to the document they came from; it is null if that scene was
    // deleted meanwhile.
    if (pendingUnGroups.contains(sender())) {
        const PendingUnGroup pending = pendingUnGroups.take(sender());
        scene = pending.scene;
        hides = true;
        for (const QPointer<MV_PlotObject> &object : pending.sources) {
            if (object)
                sources.append(object.data());
        }
    }
    if (!scene) {
        qDeleteAll(unGroupedItems);
        hideProcessingMessage();
        return;
    }
    // An empty text means the pictures are admitted. Asked before the macro opens, so a refusal
    // leaves the sources visible and adds no undo step.
    const QString refusal = admitPictures(scene, unGroupedItems, QStringLiteral("Nothing was ungrouped."));
    if (!refusal.isEmpty()) {
        qDeleteAll(unGroupedItems);
        hideProcessingMessage();
        Prompt::critical(mainWindow, QStringLiteral("Error"), refusal);
        return;
    }
    // One undo step: Undo takes the copies out and shows the groups again.
    scene->undoStack->beginMacro(QStringLiteral("Un-Group"));
    if (hides)
        scene->hideItems(sources);
    batchAddPlotObjects(scene, unGroupedItems, 0);
    scene->undoStack->endMacro();
}

// Adds the items from startIndex on: of 5 items with startIndex 2, the last 3 go in. With nothing
// left to add, the message is still hidden.
void ImagePanelController::batchAddPlotObjects(MV_QGraphicsScene *scene, QList<MV_PlotObject *> items,
                                               int startIndex)
{
    // The copies come in together, as one step.
    const QList<MV_PlotObject *> copies = items.mid(startIndex);
    if (copies.size() == 1)
        scene->addPlotObject(copies.first());
    else if (!copies.isEmpty())
        scene->addPlotObjects(copies);
    hideProcessingMessage();
}

// Called again while the box is shown, this just changes its text, so a single
// hideProcessingMessage closes it.
void ImagePanelController::showProcessingMessage(QString message)
{
    // The window takes no input meanwhile: the worker reads the objects.
    if (processingMessage)
        processingMessage->setText(message);
    else
        processingMessage = WaitBox::open(mainWindow, QStringLiteral("Processing"), message, QMessageBox::NoButton, true);
}

void ImagePanelController::hideProcessingMessage()
{
    WaitBox::close(processingMessage);
    processingMessage = nullptr;
}
