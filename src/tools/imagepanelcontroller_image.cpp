// The Image menu's in-place actions, the adjustment box and tracing.
#include "tools/imagepanelcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/mv_cropbox.h"
#include "io/bitmaptrace.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "tools/imagemenu.h"
#include "tools/imageops.h"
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

void showDisplayedImage(MV_ImageItem *image)
{
    image->showImage(image->currentImage);
    image->updateThumbnails();
}

// Keeps only `part` of the displayed image, where it was: the object moves by the part's corner
// in its own coordinates (rotation and scale included). The displayed image's offset records
// where its first pixel lies in the source image, so that Restore puts the source back in place.
// False when the part is the whole image: nothing changes.
bool keepPart(MV_ImageItem *image, const QRect &part)
{
    if (part == image->currentImage.rect())
        return false;
    QImage kept = image->currentImage.copy(part);
    kept.setOffset(image->currentImage.offset() + part.topLeft());
    image->currentImage = kept;
    image->setTransform(QTransform::fromTranslate(part.x(), part.y()) * image->transform());
    showDisplayedImage(image);
    return true;
}

// The displayed image becomes the source image in grey, over the pixels it came from.
void restoreSource(MV_ImageItem *image)
{
    const QPoint shift = image->currentImage.offset() - image->sourceImage.offset();
    image->currentImage = image->sourceImage.convertToFormat(QImage::Format_Grayscale8);
    image->currentImage.setOffset(image->sourceImage.offset());
    image->setTransform(QTransform::fromTranslate(-shift.x(), -shift.y()) * image->transform());
    showDisplayedImage(image);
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
    bool changed = false;
    for (MV_ImageItem *image : selectedImages(scene)) {
        if (invert) {
            image->currentImage.invertPixels(QImage::InvertRgb);
            showDisplayedImage(image);
            changed = true;
        } else if (trim) {
            // An image without content is left as it is.
            const QRect content = imageops::contentRect(image->currentImage);
            if (!content.isNull())
                changed = keepPart(image, content) || changed;
        } else {
            restoreSource(image);
            changed = true;
        }
    }
    // A picture changed in place is no undo step: the document is marked as changed.
    if (changed)
        scene->markChanged();
    if (trim || restore)
        scene->refreshSelection();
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
        bool changed = false;
        for (MV_ImageItem *image : qAsConst(images)) {
            if (previewedImages.contains(image) && !image->previewImage.isNull()) {
                image->currentImage = image->previewImage;
                changed = true;
            }
        }
        if (changed)
            scene->markChanged();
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
                imageops::eraseRect(image->currentImage, target);
                showDisplayedImage(image);
                scene->markChanged();
            } else {
                if (keepPart(image, target))
                    scene->markChanged();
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
    auto *watcher = new QFutureWatcher<QList<MV_PlotObject *>>(this);
    QPointer<MV_QGraphicsScene> guardedScene(scene);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, guardedScene, sources] {
        QList<MV_PlotObject *> groups = watcher->result();
        watcher->deleteLater();
        tracing = false;
        hideProcessingMessage();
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
    // Tracing and building the items of a large picture takes long: it runs in a pool thread,
    // and the items are handed to the GUI thread.
    watcher->setFuture(QtConcurrent::run([jobs] {
        QList<MV_PlotObject *> groups;
        for (const TraceJob &job : jobs) {
            const QList<TracedShape> shapes =
                traceImageToShapes(job.image, TraceThreshold, TraceAlphaMax, TraceOptTolerance, TraceTurdSize);
            groups.append(createTracedItemsGroup(shapes, job.name, job.transform));
        }
        moveToGuiThread(groups);
        return groups;
    }));
}
