/*
 * Renders the selected objects and turns the last one's picture into a dithered image, through a
 * chain of pictures: source, resized, levels, dithered. renderSelection() starts the renderings
 * one after another, and the resize, levels and pattern stages go through runStage(), which works
 * at once on small pictures and in a thread on large ones. A new resize or new levels clear the
 * pictures made from the old ones, and Ok reads from the cleared pictures which stages still have
 * to run. Renderings and threaded stages share the busy flag, which holds Ok back meanwhile.
 */
#include "tools/imagedithercontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/prompt.h"
#include "geometry/greypicture.h"
#include "geometry/imageops.h"
#include "model/documentpictures.h"
#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "tools/imagemenu.h"
#include "tools/objectrendering.h"
#include "tools/imagepanelcontroller.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QtConcurrent>

#include <new>

namespace {

// Preview pictures are shown at most this many pixels a side (larger ones scaled down and
// stretched back), so that a large rendering never needs a window-system picture of its size.
constexpr int MaxPreviewSide = 4096;

double fieldNumber(const QLineEdit *field)
{
    // A text that is not a number counts as 0.
    return field->text().toDouble();
}

// What is rendered of a selected item, in its own coordinates: what shows of it, without the
// members hidden inside a group.
QRectF renderedRect(const QGraphicsItem *item)
{
    // An item that is no QGraphicsObject, or no plot object, falls back to its whole bounding
    // rectangle.
    const QGraphicsObject *object = item->toGraphicsObject();
    const auto *plotObject = object ? qobject_cast<const MV_PlotObject *>(object) : nullptr;
    return plotObject ? plotObject->visibleBoundingRect() : item->boundingRect();
}

} // namespace

ImageDitherPanelController::ImageDitherPanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                                                       MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , imageToolsTopFrame(frame)
    , mainWindow(window)
{
}

QImage ImageDitherPanelController::applyLevels(const QImage &image, double k, double gamma, double offset)
{
    return imageops::applyLevels(image, k, gamma, offset);
}

void ImageDitherPanelController::renderItemTree(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                                QGraphicsItem *item)
{
    MV_PlotObject::paintItemAndChildren(item, painter, option);
}

void ImageDitherPanelController::updateSlots()
{
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    connect(box->cancelBtn, &QToolButton::clicked, this, &ImageDitherPanelController::discardDitheringWidget);
    connect(box, &ImageDitherGroupBox::closeRequested, this, &ImageDitherPanelController::discardDitheringWidget);
    connect(box->resizeBtn, &QToolButton::clicked, this, &ImageDitherPanelController::resizeDitherImage);
    // textChanged also fires when code sets the text, not only on typing; showSourceSize() blocks
    // it for that reason.
    connect(box->widthLE, &QLineEdit::textChanged, this, &ImageDitherPanelController::ditherImageWidthChanged);
    connect(box->previewBtn, &QToolButton::clicked, this, &ImageDitherPanelController::previewDithering);
    // Connected by name, so the slot is looked up at run time: renaming it without changing this
    // line still compiles but leaves the pattern box unconnected.
    connect(box->ditherComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(perfomDithering(int)));
    connect(box->okBtn, &QToolButton::clicked, this, &ImageDitherPanelController::ditherImageToScene);
}

void ImageDitherPanelController::performDitheringAction()
{
    QAction *action = mainWindow->mainMenu->imageMenu->imageDitheringAction;
    // Goes on only when the menu action's own signal led here; for another sender it returns
    // without touching the box.
    if (sender() != action)
        return;
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    // Blocks only what the box itself emits, such as closeRequested; the buttons and fields inside
    // it still emit their signals.
    box->blockSignals(!action->isChecked());
    if (action->isChecked()) {
        const QMessageBox::StandardButton answer =
            Prompt::information(mainWindow, QStringLiteral("Under Development"),
                                QStringLiteral("This function is under development, and the results may not be "
                                               "accurate."),
                                QMessageBox::Ok);
        if (answer == QMessageBox::Ok) {
            box->show();
            // The resize has to wait for the end of the rendering: it needs sourceImage and the
            // size fields that showSourceSize() fills.
            renderSelection([this] { resizeDitherImage(); });
        }
    } else {
        box->hide();
    }
}

void ImageDitherPanelController::discardDitheringWidget()
{
    // A rendering under way is given up.
    if (rendering || !toRender.isEmpty()) {
        // Deleting the rendering also drops its connections, so no late result reaches
        // renderNext(). The empty follow-up given to endRendering() releases busy without starting
        // the resize that was waiting.
        delete rendering.data();
        toRender.clear();
        endRendering({});
    }
    // The action is checkable, so triggering it flips its state; performDitheringAction() hides
    // the box when it finds the action unchecked.
    mainWindow->mainMenu->imageMenu->imageDitheringAction->activate(QAction::Trigger);
    clearPreview();
}

void ImageDitherPanelController::clearPreview()
{
    imageToolsTopFrame->imageDitherGroupBox->previewScene->clear();
}

void ImageDitherPanelController::showPreview(const QImage &image)
{
    if (image.isNull())
        return;
    QGraphicsScene *preview = imageToolsTopFrame->imageDitherGroupBox->previewScene;
    if (image.width() <= MaxPreviewSide && image.height() <= MaxPreviewSide) {
        preview->addPixmap(QPixmap::fromImage(image));
    } else {
        const QImage small =
            image.scaled(MaxPreviewSide, MaxPreviewSide, Qt::KeepAspectRatio, Qt::FastTransformation);
        QGraphicsPixmapItem *item = preview->addPixmap(QPixmap::fromImage(small));
        // Stretches the small picture back, so that the scene keeps the coordinates of the full
        // one: 8192 x 2048 is shown as 4096 x 1024, scaled by 2 both ways. The factors come from
        // the sides really obtained, because rounding can make the two differ slightly.
        item->setTransform(QTransform::fromScale(double(image.width()) / small.width(),
                                                 double(image.height()) / small.height()));
    }
    fitPreviewScene();
}

void ImageDitherPanelController::fitPreviewScene()
{
    // The view scrolls over what the preview shows now, not over every picture shown before.
    QGraphicsScene *preview = imageToolsTopFrame->imageDitherGroupBox->previewScene;
    preview->setSceneRect(preview->itemsBoundingRect());
}

// `work` may run beside the GUI thread, so it must use only what it captured by value; `done` runs
// in the GUI thread and may change the members. What depends on the result belongs in `done`, not
// after the call, since a threaded stage returns before its picture exists.
void ImageDitherPanelController::runStage(qint64 pixels, std::function<QImage()> work,
                                          std::function<void(const QImage &)> done)
{
    // A stage makes its picture from the one before, both held while it runs.
    if (!platform::memoryBudgetAllows(pixels * BytesPerStagePixel)) {
        // A target of 10000 x 10000 pixels asks for 800,000,000 bytes. A refusal ends the chain
        // here, and the members keep what the earlier stages left in them.
        tellNotEnoughMemory(platform::MemoryShortage::OverBudget);
        return;
    }
    // A picture Qt could not allocate comes back null.
    auto guarded = [work]() -> QImage {
        // A failed allocation that throws is turned into the same null picture, so that `finish`
        // has one sign of failure to test and the exception does not leave the worker.
        try {
            return work();
        } catch (const std::bad_alloc &) {
            return QImage();
        }
    };
    auto finish = [this, pixels, done](const QImage &result) {
        // A null result is a shortage only where pixels were expected. With no resized image
        // makeLevels() passes 0 pixels, and a null result then still goes on to `done`.
        if (pixels > 0 && result.isNull()) {
            tellNotEnoughMemory(platform::MemoryShortage::AllocationFailed);
            return;
        }
        done(result);
    };
    // Exactly 1,000,000 pixels, say 1000 x 1000, still run here, and `done` has been called by the
    // time this returns; one pixel more goes to a thread.
    if (pixels <= InlinePixels) {
        finish(guarded());
        return;
    }
    ImagePanelController *box = topPanelController->imagePanelController;
    busy = true;
    box->showProcessingMessage(QStringLiteral("Please wait, Processing..."));
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before the thread is started, so that a quick end is not missed. With the
    // controller as the receiver, the lambda runs in the controller's thread and is dropped if the
    // controller is destroyed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, box, finish] {
        const QImage result = watcher->result();
        watcher->deleteLater();
        // Cleared before `finish` because `done` may start the next stage, which sets busy and
        // shows the message again; clearing afterwards would undo that.
        busy = false;
        box->hideProcessingMessage();
        finish(result);
    });
    // Without a thread no finished signal is to be waited for, so the watcher, the flag and the
    // message are cleaned up here instead.
    if (!platform::runInThread(watcher, guarded)) {
        watcher->deleteLater();
        busy = false;
        box->hideProcessingMessage();
        tellNotStarted();
    }
}

void ImageDitherPanelController::tellNotStarted()
{
    qWarning() << "ImageDitherPanelController: no thread for the dithering";
    Prompt::warning(mainWindow, QStringLiteral("Error"),
                    platform::threadStartFailedText(QStringLiteral("The dithered image could not be started")));
}

void ImageDitherPanelController::tellNotEnoughMemory(platform::MemoryShortage shortage)
{
    qWarning() << "ImageDitherPanelController: the dithered image not made: not enough memory";
    Prompt::warning(mainWindow, QStringLiteral("Error"),
                    platform::notEnoughMemoryText(QStringLiteral("The dithered image could not be made"), shortage));
}

void ImageDitherPanelController::onDitherPerform()
{
    renderSelection({});
}

void ImageDitherPanelController::renderSelection(std::function<void()> then)
{
    // A rendering under way is given up for this one.
    delete rendering.data();
    // The follow-up of the rendering given up is not called: afterRendering is replaced below, or
    // cleared by endRendering() when nothing is selected.
    toRender.clear();
    MV_QGraphicsScene *scene = topPanelController->imagePanelController->currentScene();
    const QList<QGraphicsItem *> selected = scene ? scene->selectionList : QList<QGraphicsItem *>();
    // Levels and pattern of an earlier rendering do not belong to this one.
    levelsImage = QImage();
    ditheredImage = QImage();
    if (selected.isEmpty()) {
        qDebug() << "Copied Items are empty!";
        // Nothing selected: nothing to dither, rather than what was selected before.
        sourceImage = QImage();
        sourceName.clear();
        resizedImage = QImage();
        // The follow-up runs here too and must cope with a null source, as resizeDitherImage()
        // does by returning at once.
        endRendering(then);
        return;
    }
    for (QGraphicsItem *item : selected) {
        // Only a QObject can be watched by a QPointer, which turns null if the object is deleted
        // while it waits its turn; plain graphics items are left out.
        if (QGraphicsObject *object = item->toGraphicsObject())
            toRender.append(object);
    }
    lastRendered = nullptr;
    afterRendering = std::move(then);
    busy = true;
    // A rendering that takes a while shows the processing box meanwhile.
    QTimer::singleShot(ProcessingBoxAfterMilliseconds, this, [this, current = renderings] {
        // endRendering() raises the count, so the timer of a rendering that has ended finds
        // another number and does not show the box for a later rendering, or for a stage that has
        // set busy since.
        if (busy && current == renderings)
            topPanelController->imagePanelController->showProcessingMessage(QStringLiteral("Please wait, Processing..."));
    });
    renderNext();
}

// Starts one rendering and returns; its `rendered` signal calls this again with a shorter list.
// Objects deleted meanwhile or without area are passed over in the loop, and the code after the
// loop runs only once the list is empty.
void ImageDitherPanelController::renderNext()
{
    QGraphicsScene *preview = imageToolsTopFrame->imageDitherGroupBox->previewScene;
    while (!toRender.isEmpty()) {
        const QPointer<QGraphicsObject> next = toRender.takeFirst();
        QGraphicsItem *item = next.data();
        if (!item)
            continue;
        // The cast below rests on this test of the type; an object of another type leaves
        // sourceName as it was.
        if (item->type() == ItemType::Image || item->type() == ItemType::Drawing || item->type() == ItemType::Text
            || item->type() == ItemType::Group)
            sourceName = static_cast<MV_PlotObject *>(item)->name;
        const QRectF r = renderedRect(item);
        // One pixel for each unit of the object's own coordinates, rounded: 120.4 x 80.6 gives 120
        // x 81. A side under 0.5 gives 0, and the object is then skipped with a null source.
        const QSize size(qRound(r.width()), qRound(r.height()));
        lastRendered = next;
        if (size.width() <= 0 || size.height() <= 0) {
            sourceImage = QImage();
            continue;
        }
        // Drawn off the window's turns; the rendering asks the memory budget for the picture,
        // the preview's picture of it and what drawing the object takes.
        auto *render = new ObjectRendering(item, r, size, this);
        rendering = render;
        // The position is copied now, because the object may be moved or deleted before its
        // picture arrives.
        const QPointF at = item->pos();
        connect(render, &ObjectRendering::rendered, this, [this, render, preview, at](const QImage &picture) {
            // This runs inside a signal of the rendering itself, so it is deleted later rather
            // than here. Until then the QPointer would still point to it, hence the reset on the
            // next line.
            render->deleteLater();
            rendering = nullptr;
            sourceImage = picture;
            if (!picture.isNull())
                preview->addPixmap(QPixmap::fromImage(picture))->setPos(at);
            renderNext();
        });
        // Nothing rendered: the user is told, and nothing is left to dither.
        auto fail = [this, render](const std::function<void()> &tell) {
            render->deleteLater();
            rendering = nullptr;
            // One failure gives up the objects still waiting as well. With the source and the
            // resized image gone too, no later stage can work on a picture from an earlier
            // selection.
            toRender.clear();
            sourceImage = QImage();
            resizedImage = QImage();
            lastRendered = nullptr;
            tell();
            endRendering(std::move(afterRendering));
        };
        connect(render, &ObjectRendering::ranShort, this, [this, fail](platform::MemoryShortage shortage) {
            fail([this, shortage] { tellNotEnoughMemory(shortage); });
        });
        connect(render, &ObjectRendering::notStarted, this, [this, fail] {
            fail([this] { tellNotStarted(); });
        });
        return;
    }
    fitPreviewScene();
    // lastRendered is null when the object was deleted after its rendering; the size fields then
    // keep their text.
    if (!sourceImage.isNull() && lastRendered)
        showSourceSize(lastRendered);
    endRendering(std::move(afterRendering));
}

// All state is reset before `then` is called, because `then` may start a stage that sets busy and
// shows the processing box again. It is taken by value, so clearing afterRendering does not touch
// the callback that was moved out of it.
void ImageDitherPanelController::endRendering(std::function<void()> then)
{
    ++renderings;
    busy = false;
    afterRendering = nullptr;
    topPanelController->imagePanelController->hideProcessingMessage();
    if (then)
        then();
}

void ImageDitherPanelController::showSourceSize(const QGraphicsItem *item)
{
    // The object's own width and height on the canvas, whatever it is turned by: its rendering
    // is upright, so the result comes back as large as its source.
    const QRectF r = renderedRect(item);
    const QTransform toScene = item->sceneTransform();
    // Measures the mapped edges rather than a mapped bounding box: an unscaled 40 x 20 object
    // turned by 45 degrees still gives 40 and 20, where its bounding box would be about 42.4 both
    // ways.
    const double width = QLineF(toScene.map(r.topLeft()), toScene.map(r.topRight())).length();
    const double height = QLineF(toScene.map(r.topLeft()), toScene.map(r.bottomLeft())).length();
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    // Both sizes are known: the height is not worked out from the width here.
    const QSignalBlocker keepHeight(box->widthLE);
    box->widthLE->setText(QString::number(width, 'f', 2));
    box->heightLE->setText(QString::number(height, 'f', 2));
}

void ImageDitherPanelController::resizeDitherImage()
{
    if (sourceImage.isNull())
        return;
    clearPreview();
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    // Text that is not a whole number gives 0, and ditherTargetAllowed() then judges the size that
    // comes of it.
    const int dpi = box->dpiLE->text().toInt();
    const QSize target = imageops::ditherTargetSize(fieldNumber(box->widthLE), fieldNumber(box->heightLE), dpi);
    if (!imageops::ditherTargetAllowed(target)) {
        resizedImage = QImage();
        Prompt::critical(mainWindow, QStringLiteral("Error"),
                         QStringLiteral("The dithered image would be %1 x %2 pixels. Dithering makes at most %3 "
                                        "pixels a side and %4 megapixels: lower the size or the DPI.")
                             .arg(target.width())
                             .arg(target.height())
                             .arg(imageops::MaxDitherSide)
                             .arg(imageops::MaxDitherPixels / 1000000));
        return;
    }
    // The copy shares its pixels with sourceImage by reference count, so the worker keeps them
    // alive even if the member is replaced meanwhile.
    const QImage source = sourceImage;
    // The target's pixel count is an upper bound, as the aspect ratio is kept: a 200 x 100 source
    // scaled into 600 x 600 comes out as 600 x 300.
    runStage(
        qint64(qMax(target.width(), 0)) * qMax(target.height(), 0),
        [source, target] { return source.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation); },
        [this](const QImage &scaled) {
            resizedImage = greypicture::onWhite(scaled);
            // Levels and pattern made at the former size are dropped, which makes Ok run both
            // stages again.
            levelsImage = QImage();
            ditheredImage = QImage();
            showPreview(scaled);
        });
}

void ImageDitherPanelController::ditherImageWidthChanged()
{
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    const double width = fieldNumber(box->widthLE);
    // Keeps the proportions of the source: for 200 x 100 pixels a width of 50 gives a height of
    // 25. The fraction is cut off, so 51 gives 25 too. Without a source the height takes the whole
    // part of the width.
    if (sourceImage.height() > 0)
        box->heightLE->setText(
            QString::number(qint64(width / (double(sourceImage.width()) / sourceImage.height()))));
    else
        box->heightLE->setText(QString::number(qint64(width)));
}

void ImageDitherPanelController::previewDithering()
{
    makeLevels({});
}

void ImageDitherPanelController::makeLevels(std::function<void()> then)
{
    ImageDitherGroupBox *box = imageToolsTopFrame->imageDitherGroupBox;
    // The fields are read here, before the stage starts, because widgets may be used only in the
    // GUI thread; the worker gets the plain numbers.
    const double black = fieldNumber(box->blackLevelLE);
    const double gamma = fieldNumber(box->gammaLevelLE);
    const double white = fieldNumber(box->whiteLevelLE);
    qDebug() << "ImageDitherPanelController::previewDithering" << white << gamma << black;
    clearPreview();
    const QImage resized = resizedImage;
    // White and black are entered as percentages: 90 is passed on as 0.9 and 10 as 0.1, while
    // gamma goes through unscaled.
    runStage(
        qint64(resized.width()) * resized.height(),
        [resized, white, gamma, black] { return applyLevels(resized, white / 100, gamma, black / 100); },
        [this, then](const QImage &levels) {
            levelsImage = levels;
            ditheredImage = QImage();
            showPreview(levelsImage);
            if (then)
                then();
        });
}

void ImageDitherPanelController::perfomDithering(int index)
{
    makeDithered(index, {});
}

void ImageDitherPanelController::makeDithered(int index, std::function<void()> then)
{
    qDebug() << "dither :" << index;
    clearPreview();
    // The follow-up runs even without a levels image; placeDithered() checks for itself whether
    // there is a picture to add.
    if (levelsImage.isNull()) {
        if (then)
            then();
        return;
    }
    const QImage levels = levelsImage;
    runStage(
        qint64(levels.width()) * levels.height(),
        [levels, index]() -> QImage {
            // The index is the row in the pattern box, so the order of its entries must match: 0
            // to 8 choose an error diffusion, 9 the halftone. Any other value, such as the -1 of a
            // box with no current entry, passes the levels on unchanged.
            if (index >= 0 && index <= 8)
                return imageops::errorDiffusion(levels, index);
            if (index == 9)
                return imageops::halftone(levels);
            return levels.copy();
        },
        [this, index, then](const QImage &dithered) {
            if (index < 0 || index > 9)
                qDebug() << "default";
            ditheredImage = dithered;
            showPreview(ditheredImage);
            if (then)
                then();
        });
}

void ImageDitherPanelController::halftoneDitherFun()
{
    if (levelsImage.isNull())
        return;
    ditheredImage = imageops::halftone(levelsImage);
}

void ImageDitherPanelController::ditherImageToScene()
{
    // The pictures are about to change while something runs, so the click is ignored, not kept for
    // later.
    if (busy)
        return;
    // Ok places the picture of the current rendering with the pattern shown: the stages not run
    // since the last resize (levels, pattern) run now.
    if (!ditheredImage.isNull() || resizedImage.isNull()) {
        // Also reached with no resized image, where the stages would have nothing to work on;
        // placeDithered() then adds nothing unless there is a dithered picture.
        placeDithered();
        return;
    }
    // Read once, now: the pattern shown when Ok was pressed is the one used, even if the box
    // changes while the levels are made in a thread.
    const int index = imageToolsTopFrame->imageDitherGroupBox->ditherComboBox->currentIndex();
    // Passed as the follow-up of makeLevels(), so that each step starts only after the one before
    // has stored its picture, in a thread or not.
    auto dither = [this, index] { makeDithered(index, [this] { placeDithered(); }); };
    if (levelsImage.isNull())
        makeLevels(dither);
    else
        dither();
}

void ImageDitherPanelController::placeDithered()
{
    MV_QGraphicsScene *scene = topPanelController->imagePanelController->currentScene();
    // Nothing rendered (nothing selected, or no memory for it): no step that adds nothing.
    if (!scene || ditheredImage.isNull())
        return;
    // The scale is fixed and does not depend on the DPI field: a picture 600 pixels wide comes to
    // 50.8 units across.
    auto *item = new MV_ImageItem(ditheredImage.copy(), QStringLiteral("Dithered : ") + sourceName,
                                  QTransform::fromScale(25.4 / 300, 25.4 / 300));
    item->setSelected(true);
    const QList<MV_PlotObject *> objects{item};
    const QString refusal = admitPictures(scene, objects, QStringLiteral("The dithered picture was not added."));
    // An empty text means the picture was admitted. A refused item has not been given to the scene
    // yet, so it must be deleted here.
    if (!refusal.isEmpty()) {
        qDeleteAll(objects);
        Prompt::critical(mainWindow, QStringLiteral("Error"), refusal);
        return;
    }
    scene->addItems(objects, false);
}
