// The Image menu's in-place actions, the adjustment box and tracing.
#include "tools/imagepanelcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/mv_cropbox.h"
#include "app/prompt.h"
#include "geometry/greypicture.h"
#include "io/bitmaptrace.h"
#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "tools/imagemenu.h"
#include "geometry/imageops.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QtConcurrent>
#include <new>
#include <optional>

namespace {

// What the Trace action passes to the tracer.
constexpr double TraceThreshold = 127;
constexpr double TraceAlphaMax = 1.0;
constexpr double TraceOptTolerance = 0.2;
constexpr double TraceTurdSize = 2;

struct TraceJob
{
    QImage image;
    QString name;
    QTransform transform;
};

// What tracing a picture holds per pixel at most: the picture cut into ink and paper, the outlines
// traced along the pixels' edges and the drawings made of them.
constexpr qint64 TracedBytesPerPixel = 8;

// The traced groups, or why there are none.
struct TraceOutcome
{
    QList<MV_PlotObject *> groups;
    std::optional<platform::MemoryShortage> shortage;
};

void showDisplayedImage(MV_ImageItem *image)
{
    image->showImage(image->currentImage);
    image->updateThumbnails();
}

// `part` of the displayed image: the object is to move by the part's corner in its own
// coordinates (rotation and scale included). The picture's offset records where its first pixel
// lies in the source image, so that Restore puts the source back in place. None when the part is
// the whole image: nothing changes.
std::optional<ShownPicture> partShown(MV_ImageItem *image, const QRect &part)
{
    if (part == image->currentImage.rect())
        return std::nullopt;
    QImage kept = image->currentImage.copy(part);
    kept.setOffset(image->currentImage.offset() + part.topLeft());
    return ShownPicture{image, kept, QTransform::fromTranslate(part.x(), part.y()) * image->transform()};
}

// The source image in grey, over the pixels it came from.
ShownPicture sourceShown(MV_ImageItem *image)
{
    const QPoint shift = image->currentImage.offset() - image->sourceImage.offset();
    const QImage grey = greypicture::onWhite(image->sourceImage);
    return {image, grey, QTransform::fromTranslate(-shift.x(), -shift.y()) * image->transform()};
}

} // namespace

ImagePanelController::ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                                           MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , imageToolsTopFrame(frame)
    , mainWindow(window)
{
}

void ImagePanelController::connectWidgets()
{
    ImageEffectsGroupBox *box = imageToolsTopFrame->imageEffectsGroupBox;
    for (MV_QSlider *slider : {box->threshSlider, box->brightSlider, box->contrastSlider, box->sharpSlider})
        connect(slider, SIGNAL(valueChanged(int)), this, SLOT(performImageAdjustments(int)));
    connect(box->okBtn, &QToolButton::clicked, this, &ImagePanelController::saveImageEffects);
    connect(box->cancelBtn, &QToolButton::clicked, this, &ImagePanelController::discardImageEffects);
    connect(box, &ImageEffectsGroupBox::closeRequested, this, &ImagePanelController::discardImageEffects);
}

QList<MV_ImageItem *> ImagePanelController::selectedImages(MV_QGraphicsScene *scene)
{
    QList<MV_ImageItem *> images;
    if (!scene)
        return images;
    for (QGraphicsItem *item : qAsConst(scene->selectionList))
        if (item->type() == ItemType::Image)
            images.append(static_cast<MV_ImageItem *>(item));
    return images;
}

void ImagePanelController::performImageAction()
{
    QObject *action = sender();
    qDebug() << "ImagePanelController::performImageAction()" << action;
    ImageMenu *menu = mainWindow->mainMenu->imageMenu;
    if (action == menu->imageAdjustmentsAction) {
        openAdjustments(menu->imageAdjustmentsAction->isChecked());
        return;
    }
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    // Crop and Erase run their first step when their button turns checked and their second when
    // it turns unchecked; the button mirrors its action.
    if (action == menu->imageCropAction || action == menu->imageEraseAction) {
        const bool erase = action == menu->imageEraseAction;
        if (static_cast<QAction *>(action)->isChecked())
            startFrame(scene, erase);
        else
            applyFrame(scene, erase);
        return;
    }
    const bool invert = action == menu->imageInvertAction;
    const bool trim = action == menu->imageTrimAction;
    const bool restore = action == menu->imageRestoreAction;
    if (!invert && !trim && !restore)
        return;
    QList<ShownPicture> changes;
    for (MV_ImageItem *image : selectedImages(scene)) {
        if (invert) {
            QImage inverted = image->currentImage;
            inverted.invertPixels(QImage::InvertRgb);
            changes.append({image, inverted, image->transform()});
        } else if (trim) {
            // An image without content is left as it is.
            const QRect content = imageops::contentRect(image->currentImage);
            if (!content.isNull()) {
                if (const auto part = partShown(image, content))
                    changes.append(*part);
            }
        } else {
            changes.append(sourceShown(image));
        }
    }
    showPictures(scene, changes);
    if (trim || restore)
        scene->refreshSelection();
}

bool ImagePanelController::showPictures(MV_QGraphicsScene *scene, const QList<ShownPicture> &changes)
{
    if (changes.isEmpty())
        return true;
    // The pictures the document would hold with these shown are counted before any is.
    QHash<const MV_ImageItem *, QImage> shown;
    for (const ShownPicture &change : changes)
        shown.insert(change.image, change.picture);
    const QString refusal =
        picturesStepRefusal(DocumentPictures(scene).pixels(), DocumentPictures(scene, shown).pixels(),
                            changes.size() == 1 ? QStringLiteral("The image was left as it was.")
                                                : QStringLiteral("The images were left as they were."));
    if (!refusal.isEmpty()) {
        Prompt::critical(mainWindow, QStringLiteral("Error"), refusal);
        return false;
    }
    for (const ShownPicture &change : changes) {
        change.image->currentImage = change.picture;
        change.image->setTransform(change.transform);
        showDisplayedImage(change.image);
    }
    // A picture changed in place is no undo step: the document is marked as changed.
    scene->markChanged();
    return true;
}

void ImagePanelController::openAdjustments(bool open)
{
    ImageEffectsGroupBox *box = imageToolsTopFrame->imageEffectsGroupBox;
    {
        const QSignalBlocker b1(box->threshSlider), b2(box->brightSlider), b3(box->contrastSlider),
            b4(box->sharpSlider);
        box->threshSlider->setValue(127);
        box->brightSlider->setValue(0);
        box->contrastSlider->setValue(0);
        box->sharpSlider->setValue(10);
    }
    if (open) {
        // Previews of an earlier opening are not applied by this one's Ok.
        previewedImages.clear();
        for (MV_ImageItem *image : selectedImages(currentScene()))
            image->previewImage = QImage();
    }
    box->setVisible(open);
}

void ImagePanelController::performImageAdjustments(int value)
{
    ImageEffectsGroupBox *box = imageToolsTopFrame->imageEffectsGroupBox;
    QObject *slider = sender();
    imageops::Adjustment adjustment;
    if (slider == box->threshSlider)
        adjustment = imageops::Adjustment::Threshold;
    else if (slider == box->brightSlider)
        adjustment = imageops::Adjustment::Brightness;
    else if (slider == box->contrastSlider)
        adjustment = imageops::Adjustment::Contrast;
    else if (slider == box->sharpSlider)
        adjustment = imageops::Adjustment::Gain;
    else
        return;
    const imageops::GreyTable table = imageops::adjustmentTable(adjustment, value);
    for (MV_ImageItem *image : selectedImages(currentScene())) {
        // Made afresh from the displayed image, so it always has its size and format.
        image->previewImage = imageops::mapGrey(image->currentImage, table);
        if (!previewedImages.contains(image))
            previewedImages.append(image);
        image->showImage(image->previewImage);
        image->updateThumbnails();
    }
}

void ImagePanelController::endImageEffects(bool save)
{
    MV_QGraphicsScene *scene = currentScene();
    QList<MV_ImageItem *> images = selectedImages(scene);
    if (save) {
        QList<ShownPicture> changes;
        for (MV_ImageItem *image : qAsConst(images)) {
            if (previewedImages.contains(image) && !image->previewImage.isNull())
                changes.append({image, image->previewImage, image->transform()});
        }
        // Refused, the adjustments go as with Cancel.
        save = showPictures(scene, changes);
    }
    // Objects previewed and no longer selected show their displayed image again as well.
    for (const QPointer<MV_ImageItem> &image : qAsConst(previewedImages))
        if (image && !images.contains(image.data()))
            images.append(image.data());
    for (MV_ImageItem *image : qAsConst(images)) {
        if (!save)
            image->previewImage = QImage();
        showDisplayedImage(image);
    }
    previewedImages.clear();
    mainWindow->mainMenu->imageMenu->imageAdjustmentsAction->activate(QAction::Trigger);
}

void ImagePanelController::saveImageEffects()
{
    endImageEffects(true);
}

void ImagePanelController::discardImageEffects()
{
    endImageEffects(false);
}

void ImagePanelController::removeFrame(MV_QGraphicsScene *scene)
{
    if (!scene->cropBox)
        return;
    scene->removeItem(scene->cropBox);
    delete scene->cropBox;
    scene->cropBox = nullptr;
}

void ImagePanelController::startFrame(MV_QGraphicsScene *scene, bool erase)
{
    if (selectedImages(scene).isEmpty())
        return;
    // The scene holds one frame: a new one replaces a frame still shown, and the other tool's
    // button no longer waits for a second step.
    removeFrame(scene);
    ImageMenu *menu = mainWindow->mainMenu->imageMenu;
    QAction *other = erase ? static_cast<QAction *>(menu->imageCropAction) : menu->imageEraseAction;
    other->setChecked(false);

    const QRectF bounds = scene->selectionList.first()->sceneBoundingRect();
    auto *frame = new MV_CropBox(QPolygonF(bounds));
    scene->cropBox = frame;
    scene->addItem(frame);
    if (erase) {
        frame->brush = QBrush(QColor(255, 255, 255, 150), Qt::SolidPattern);
        frame->hoverBrush = QBrush(QColor(255, 255, 255, 230), Qt::SolidPattern);
    }
}

void ImagePanelController::applyFrame(MV_QGraphicsScene *scene, bool erase)
{
    MV_CropBox *frame = scene->cropBox;
    if (!frame)
        return;
    QGraphicsItem *first = scene->selectionList.isEmpty() ? nullptr : scene->selectionList.first();
    if (first && first->type() == ItemType::Image) {
        auto *image = static_cast<MV_ImageItem *>(first);
        const QRectF inItem = image->mapRectFromScene(frame->sceneBoundingRect());
        const QRect target = imageops::framedPixels(inItem, image->currentImage.size());
        if (!target.isEmpty()) {
            if (erase) {
                QImage erased = image->currentImage;
                imageops::eraseRect(erased, target);
                showPictures(scene, {{image, erased, image->transform()}});
            } else {
                if (const auto part = partShown(image, target))
                    showPictures(scene, {*part});
                scene->refreshSelection();
            }
        }
    }
    removeFrame(scene);
}

void ImagePanelController::addImageTraceItems()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene || tracing)
        return;
    QList<TraceJob> jobs;
    QList<QPointer<MV_PlotObject>> sources;
    for (MV_ImageItem *image : selectedImages(scene)) {
        jobs.append({image->currentImage, image->name, image->transform()});
        sources.append(image);
    }
    scene->clearSelection();

    tracing = true;
    showProcessingMessage(QStringLiteral("Please wait, Processing..."));
    auto *watcher = new QFutureWatcher<TraceOutcome>(this);
    QPointer<MV_QGraphicsScene> guardedScene(scene);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, guardedScene, sources] {
        const TraceOutcome outcome = watcher->result();
        QList<MV_PlotObject *> groups = outcome.groups;
        watcher->deleteLater();
        tracing = false;
        hideProcessingMessage();
        if (outcome.shortage) {
            // The pictures stay as they were.
            qWarning() << "ImagePanelController::addImageTraceItems: not traced: not enough memory";
            Prompt::warning(mainWindow, QStringLiteral("Error"),
                            platform::notEnoughMemoryText(QStringLiteral("The traced outlines could not be made"),
                                                          *outcome.shortage));
            return;
        }
        if (!guardedScene) {
            qDeleteAll(groups);
            return;
        }
        finishGuiWork(groups);
        guardedScene->addItems(groups, false);
        QList<MV_PlotObject *> traced;
        for (const QPointer<MV_PlotObject> &source : sources)
            if (source)
                traced.append(source.data());
        if (imageToolsTopFrame->hideSourceRadioBtn->isChecked())
            guardedScene->hideItems(traced);
        else if (imageToolsTopFrame->deleteSourceRadioBtn->isChecked())
            guardedScene->deleteItems(traced);
    });
    // Tracing and building the items of a large picture takes long: it runs in a worker, and
    // the items are handed to the GUI thread.
    const bool started = platform::runInThread(watcher, [jobs] {
        TraceOutcome outcome;
        try {
            for (const TraceJob &job : jobs) {
                if (!platform::memoryBudgetAllows(qint64(job.image.width()) * job.image.height() * TracedBytesPerPixel)) {
                    outcome.shortage = platform::MemoryShortage::OverBudget;
                    break;
                }
                const QList<TracedShape> shapes =
                    traceImageToShapes(job.image, TraceThreshold, TraceAlphaMax, TraceOptTolerance, TraceTurdSize);
                outcome.groups.append(createTracedItemsGroup(shapes, job.name, job.transform));
            }
        } catch (const std::bad_alloc &) {
            outcome.shortage = platform::MemoryShortage::AllocationFailed;
        }
        if (outcome.shortage) {
            qDeleteAll(outcome.groups);
            outcome.groups.clear();
            return outcome;
        }
        moveToGuiThread(outcome.groups);
        return outcome;
    });
    if (!started) {
        watcher->deleteLater();
        tracing = false;
        hideProcessingMessage();
        qWarning() << "ImagePanelController::addImageTraceItems: no thread for the tracing";
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(QStringLiteral("The traced outlines could not be started")));
    }
}
