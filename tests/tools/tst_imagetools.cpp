// The image tools in the running window: adjustments, trim, crop and erase, tracing, ungrouping
// and the dithering tool, through their buttons and menu actions.
#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_cropbox.h"
#include "controller/centralwindowcontroller.h"
#include "geometry/imageops.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "promptrecorder.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "tools/imagemenu.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace {

// Builds a test picture whose value at (x, y) is (x * 255 / (w - 1) + y * 7) % 256, in integer
// arithmetic. The ramp along x and the step of 7 a row make a shift or flip along either axis show
// in a comparison. For w = 7, pixel (1, 1) is 42 + 7 = 49, and pixel (6, 1) is 262, which wraps to
// 6. The qMax keeps a picture one pixel wide from dividing by zero.
QImage gradient(int w, int h)
{
    // Grayscale8 holds one byte a pixel, so x can index the bytes that scanLine() returns. Going
    // through scanLine() for each row also steps over the padding that QImage adds to reach a
    // multiple of four bytes.
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar((x * 255 / qMax(1, w - 1) + y * 7) % 256);
    return image;
}

// Grey values of an image, row by row, whatever its format.
QVector<int> greys(const QImage &image)
{
    // Comparing these lists instead of the images leaves the pixel format and the row padding out
    // of the comparison. The size is not part of the result: 6 x 4 and 4 x 6 pixels both give 24
    // values, so tests that care about the shape compare size() as well.
    QVector<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values << qGray(image.pixel(x, y));
    return values;
}

// Reads back what the item's pixmap child really paints, which may differ from currentImage while
// a preview is on. A pixmap need not keep the image's format, so callers compare the result
// through greys() or by size.
QImage shownImage(MV_ImageItem *item)
{
    return item->pixmapItem->pixmap().toImage();
}

// Draws a black disc of radius 25 around (30, 30), from pixel 5 to 55, with a white disc of radius
// 12 in it, from 18 to 42. The painter runs without antialiasing, so there are no grey edge
// pixels, and the trace test can expect one object with exactly one hole.
QImage ringImage()
{
    QImage image(60, 60, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(30, 30), 25, 25);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(30, 30), 12, 12);
    return image;
}

} // namespace

// All tests share one MainWindow, while init() and cleanup() give each test, and each data row, a
// document of its own. Scene, items and undo stack therefore start fresh, but widget state such as
// the dithering fields, the pattern combo, the source radio buttons and the theme lives on with
// the window. That is why several tests end by setting fields back. Qt Test runs the slots in the
// order they are declared.
class TestImageTools : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // Holds the working directory from before the run, which cleanupTestCase() puts back.
    QString oldDir;
    // Declared after workDir, so it would be destroyed before the directory even if
    // cleanupTestCase() did not reset it.
    std::unique_ptr<MainWindow> window;

    // These accessors look everything up again at each call. scene() in particular follows
    // currentScene, which changes whenever a document is opened or closed, so a pointer taken from
    // it must not be kept from one test to the next.
    CentralWindowController *central() const { return window->controller->centralWindowController; }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    ImageMenu *imageMenu() const { return window->mainMenu->imageMenu; }
    TopPanelController *top() const { return window->controller->topPanelController; }
    ImageToolsTopFrame *frame() const { return top()->topPanel->stackedToolsWidget->imageToolsTopFrame; }
    ImageEffectsGroupBox *effects() const { return frame()->imageEffectsGroupBox; }
    ImageDitherGroupBox *ditherBox() const { return frame()->imageDitherGroupBox; }
    ImagePanelController *images() const { return top()->imagePanelController; }
    ImageDitherPanelController *dither() const { return top()->imageDitherPanelController; }

    // The new item is handed to the scene and the tests use the returned pointer without deleting
    // it. The item is not selected here; the image tools work on the selection, so callers follow
    // up with selectOnly().
    MV_ImageItem *addImage(const QImage &image, const QString &name, const QTransform &transform = QTransform())
    {
        auto *item = new MV_ImageItem(image, name, transform);
        scene()->addPlotObject(item);
        return item;
    }

    // The picture at half a millimetre a pixel from (10, 10), selected alone.
    MV_ImageItem *addHalfMillimetreImage(const QImage &picture)
    {
        // QTransform applies the call made last to the point first: a pixel is scaled by 0.5 and
        // then moved by 10. Pixel (20, 8) lands on (20, 14) in the scene. With the two calls
        // swapped, the offset would be halved too.
        QTransform place = QTransform::fromTranslate(10, 10);
        place.scale(0.5, 0.5);
        MV_ImageItem *image = addImage(picture, "I", place);
        selectOnly(image);
        return image;
    }

    void selectOnly(MV_PlotObject *object)
    {
        // Clears first, so that nothing selected earlier is worked on along with the object.
        scene()->clearSelection();
        scene()->selectItems({object});
    }

    // Searches the scene's items instead of trusting scene()->cropBox, so a frame that stayed in
    // the scene after the pointer was reset or replaced is found too. The type is checked before
    // each cast.
    QList<MV_CropBox *> frames() const
    {
        QList<MV_CropBox *> found;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::CropBox)
                found << static_cast<MV_CropBox *>(item);
        return found;
    }

    // Moves the crop frame so that it covers the scene rectangle.
    static void placeFrame(MV_CropBox *box, const QRectF &target)
    {
        // Solves x' = sx * x + dx so that the polygon's left edge meets the target's left edge,
        // and the same for y. For a polygon at (10, 10) of 20 x 10 and a target at (15, 12) of 10
        // x 5, sx = sy = 0.5, dx = 15 - 5 = 10 and dy = 12 - 5 = 7. The left edge goes to 10 * 0.5
        // + 10 = 15 and the right one to 30 * 0.5 + 10 = 25. The polygon must have a width and
        // height other than zero.
        const QRectF b = box->polygon.boundingRect();
        const double sx = target.width() / b.width();
        const double sy = target.height() / b.height();
        box->setBoxTransform(QTransform(sx, 0, 0, sy, target.x() - b.x() * sx, target.y() - b.y() * sy), false);
    }

    // Items inside a group are scene items as well, so the parent check is what keeps nested
    // groups out. Returns the first match in the scene's order, or null when no top-level group
    // has the name, which tests use to show that a group is gone.
    MV_GroupItem *topLevelGroup(const QString &name) const
    {
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::Group && !item->parentItem()
                && static_cast<MV_GroupItem *>(item)->name == name)
                return static_cast<MV_GroupItem *>(item);
        return nullptr;
    }

    // The names of the top-level rows of the layers tree, top row first.
    QStringList rowNames() const
    {
        // Read from the tree widget and not from the scene, so that the tests see whether the
        // layers panel follows each change, undo and redo.
        QStringList names;
        GraphicsTreeWidget *tree = scene()->layersTree;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject->name;
        return names;
    }

    // Opens the dithering tool on the selection, answering its notice.
    void openDither(PromptRecorder &prompts)
    {
        // The button toggles the tool. If it is still open from before, it is closed first, so
        // that the click below always opens it and loads the present selection.
        QAction *action = imageMenu()->imageDitheringAction;
        if (action->isChecked())
            action->trigger();
        frame()->imageDitheringBtn->click();
        // The caller's recorder must exist before the click, since it answers the notice while the
        // tool opens. A failing QVERIFY leaves only this helper: the test is marked as failed, but
        // the caller goes on with its next line.
        QVERIFY(prompts.sawText(QStringLiteral("Under Development")));
        // The source picture is drawn in the background. Waiting here lets callers read
        // sourceImage and the size fields as soon as the helper returns.
        QTRY_VERIFY(!dither()->isBusy());
    }

    // Does nothing when the tool is already closed, so cleanup() can call it after tests that
    // closed the tool themselves.
    void closeDither()
    {
        if (imageMenu()->imageDitheringAction->isChecked())
            ditherBox()->cancelBtn->click();
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        // Changed before the window is created, so that whatever is written by a relative path
        // from then on lands in the temporary directory.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->resize(1600, 900);
        // The helpers dereference the current scene without a check, so the run stops here if the
        // window came up without a document.
        QVERIFY(scene());
    }

    void cleanupTestCase()
    {
        // The window goes first, while the temporary directory is still the current one. The old
        // directory must then be current again before workDir removes its folder on destruction.
        window.reset();
        QDir::setCurrent(oldDir);
    }

    // Qt Test calls this before every test function and also before every data row, so the rows of
    // one test cannot see each other's objects or undo steps.
    void init() { central()->addNewDocument(QString()); }

    void cleanup()
    {
        // Open tools are cancelled while their document still exists. This function also runs
        // after a failed check has left a test halfway, so it cannot assume that the test closed
        // anything.
        if (imageMenu()->imageAdjustmentsAction->isChecked())
            effects()->cancelBtn->click();
        closeDither();
        // Each document re-themes the whole window when it opens: keep only the first one.
        PromptRecorder prompts;
        // The answer is queued before the signal is emitted, because a question about unsaved
        // changes would come up during the emit and the recorder lives only until the end of this
        // function.
        prompts.answers << QMessageBox::Discard;
        // Sends the signal a click on the tab's close button would send, for the current tab.
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
    }

    // Follows one adjustment from opening to Restore. A slider writes only previewImage and the
    // shown pixmap; currentImage must stay as it was until Ok copies the preview into it.
    void adjustmentPreviewAndOk()
    {
        // 7 pixels a row: rows padded in memory.
        MV_ImageItem *image = addImage(gradient(7, 3), "I");
        selectOnly(image);
        // A QImage copy shares its pixels until one side is written to, so this keeps the values
        // from before the adjustment whatever the tool does to the item's own image.
        const QImage displayed = image->currentImage;
        frame()->imageAdjustmentsBtn->click();
        QVERIFY(imageMenu()->imageAdjustmentsAction->isChecked());
        QVERIFY(effects()->isVisible());
        QCOMPARE(effects()->threshSlider->value(), 127);
        QCOMPARE(effects()->sharpSlider->value(), 10);
        QVERIFY(image->previewImage.isNull()); // opening runs no adjustment

        // The preview is made while setValue() runs, so it can be checked on the next line without
        // waiting. The expected picture comes from imageops directly, which ties the slider to the
        // right adjustment and value.
        effects()->contrastSlider->setValue(100);
        const QImage contrast = imageops::mapGrey(displayed, imageops::adjustmentTable(imageops::Adjustment::Contrast, 100));
        QCOMPARE(greys(image->previewImage), greys(contrast));
        QCOMPARE(greys(shownImage(image)), greys(contrast));
        QCOMPARE(image->currentImage, displayed);

        // The slider moved last shows alone, on the unchanged displayed image.
        effects()->brightSlider->setValue(40);
        const QImage bright = imageops::mapGrey(displayed, imageops::adjustmentTable(imageops::Adjustment::Brightness, 40));
        QCOMPARE(greys(image->previewImage), greys(bright));

        effects()->okBtn->click();
        QCOMPARE(greys(image->currentImage), greys(bright));
        QCOMPARE(greys(shownImage(image)), greys(bright));
        QVERIFY(!effects()->isVisible());
        QVERIFY(!imageMenu()->imageAdjustmentsAction->isChecked());

        // Ok replaced currentImage, so getting the first values back shows that the picture from
        // before the adjustment is kept apart from it.
        frame()->imageRestoreBtn->click();
        QCOMPARE(greys(image->currentImage), greys(displayed));
    }

    // Both rows run the same checks: closing the window must act like its Cancel button.
    void cancelShowsTheDisplayedImage_data()
    {
        QTest::addColumn<bool>("windowClose");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("window close button") << true;
    }
    void cancelShowsTheDisplayedImage()
    {
        QFETCH(bool, windowClose);
        MV_ImageItem *image = addImage(gradient(9, 4), "I");
        selectOnly(image);
        const QImage displayed = image->currentImage;
        frame()->imageAdjustmentsBtn->click();
        effects()->threshSlider->setValue(50);
        // Guards the test itself: if the slider had not changed the picture on screen, the checks
        // after the cancel would pass without proving anything.
        QVERIFY(greys(shownImage(image)) != greys(displayed));
        if (windowClose)
            effects()->close();
        else
            effects()->cancelBtn->click();
        QCOMPARE(image->currentImage, displayed);
        QCOMPARE(greys(shownImage(image)), greys(displayed));
        QVERIFY(image->previewImage.isNull());
        QVERIFY(!effects()->isVisible());
        QVERIFY(!imageMenu()->imageAdjustmentsAction->isChecked());
    }

    // The preview is made on one image and the selection then moves to another. Cancel has to
    // remember which images it previewed; resetting only the selected ones would leave the first
    // image showing its threshold preview.
    void cancelAlsoResetsPreviewsNoLongerSelected()
    {
        MV_ImageItem *first = addImage(gradient(9, 4), "A");
        MV_ImageItem *second = addImage(gradient(5, 5), "B");
        selectOnly(first);
        frame()->imageAdjustmentsBtn->click();
        effects()->threshSlider->setValue(90);
        selectOnly(second);
        effects()->cancelBtn->click();
        QCOMPARE(greys(shownImage(first)), greys(first->currentImage));
        QVERIFY(first->previewImage.isNull());
    }

    void okAppliesOnlyThisOpeningsPreview()
    {
        MV_ImageItem *image = addImage(gradient(9, 4), "I");
        selectOnly(image);
        const QImage displayed = image->currentImage;
        // Closed through its button: the preview stays, but a later opening's Ok ignores it.
        frame()->imageAdjustmentsBtn->click();
        // The slider opens at 10, so 0 is a real change and makes a preview. Setting the value it
        // already has would emit no signal and leave nothing to test.
        effects()->sharpSlider->setValue(0);
        frame()->imageAdjustmentsBtn->click();
        QVERIFY(!effects()->isVisible());
        frame()->imageAdjustmentsBtn->click();
        // No slider was moved in this opening, so Ok has nothing to apply. It must also put the
        // displayed image back on screen in place of the preview left by the first opening.
        effects()->okBtn->click();
        QCOMPARE(image->currentImage, displayed);
        QCOMPARE(greys(shownImage(image)), greys(displayed));
    }

    // Runs an adjustment before and after a trim, so a preview built from a picture stored at the
    // first opening would have the wrong size.
    void previewsFollowTheDisplayedImagesSize()
    {
        QImage bordered(30, 20, QImage::Format_Grayscale8);
        bordered.fill(255);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the image is copied into an item.
        QPainter(&bordered).fillRect(QRect(10, 5, 8, 6), QColor(40, 40, 40));
        MV_ImageItem *image = addImage(bordered, "I");
        selectOnly(image);
        frame()->imageAdjustmentsBtn->click();
        effects()->brightSlider->setValue(10);
        QCOMPARE(image->previewImage.size(), QSize(30, 20));
        effects()->okBtn->click();
        // The block is now at 40 + 10 = 50 and the border still white, so the trim keeps the 8 x 6
        // block alone.
        frame()->imageTrimBtn->click();
        QCOMPARE(image->currentImage.size(), QSize(8, 6));
        frame()->imageAdjustmentsBtn->click();
        effects()->brightSlider->setValue(20);
        QCOMPARE(image->previewImage.size(), QSize(8, 6));
        // 8 x 6 gives 48 pixels. Each went from 40 to 50 with the first Ok and reaches 70 with the
        // second preview, so the second adjustment builds on the first.
        QCOMPARE(greys(image->previewImage), QVector<int>(48, 70));
    }

    void trim_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("trimmed");
        QImage bordered(40, 30, QImage::Format_Grayscale8);
        bordered.fill(255);
        QPainter(&bordered).fillRect(QRect(10, 10, 20, 10), Qt::black);
        QTest::newRow("white border of 10") << bordered << QSize(20, 10);
        QImage blank(12, 8, QImage::Format_Grayscale8);
        // 245 is not pure white but still counts as empty. With no content at all there is no
        // rectangle to cut to, and the picture must keep its size instead of shrinking to nothing.
        blank.fill(245);
        QTest::newRow("no content: unchanged") << blank << QSize(12, 8);
    }
    void trim()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, trimmed);
        MV_ImageItem *image = addImage(picture, "I");
        selectOnly(image);
        imageMenu()->imageTrimAction->trigger();
        // Four views of the picture have to change together: the stored image, the pixmap on
        // screen, the bounds in item coordinates, where one unit is one pixel, and the thumbnail.
        QCOMPARE(image->currentImage.size(), trimmed);
        QCOMPARE(shownImage(image).size(), trimmed);
        QCOMPARE(image->boundingRect().size(), QSizeF(trimmed));
        QVERIFY(!image->thumbnail().isNull());
    }

    // The button works in two steps: the first click puts up a frame over the whole image, the
    // second cuts to wherever the frame is by then.
    void cropKeepsTheFramedPixels()
    {
        const QImage picture = gradient(40, 20);
        MV_ImageItem *image = addHalfMillimetreImage(picture);
        frame()->imageCropBtn->click();
        QVERIFY(imageMenu()->imageCropAction->isChecked());
        QVERIFY(scene()->cropBox);
        QCOMPARE(scene()->cropBox->sceneBoundingRect(), image->sceneBoundingRect());
        placeFrame(scene()->cropBox, QRectF(15, 12, 10, 5));
        frame()->imageCropBtn->click();
        QVERIFY(!imageMenu()->imageCropAction->isChecked());
        // The frame at (15, 12) of 10 x 5 turns into pixels by taking off the offset of 10 and
        // dividing by 0.5: x = 5 / 0.5 = 10, y = 2 / 0.5 = 4, and a size of 20 x 10.
        QCOMPARE(greys(image->currentImage), greys(picture.copy(10, 4, 20, 10)));
        // The pointer must be reset and the item taken out of the scene; either one alone would
        // leave a stale frame behind.
        QVERIFY(!scene()->cropBox);
        QVERIFY(frames().isEmpty());
    }

    // Crop and Trim leave the kept pixels where they lay on the bed, for a moved, scaled and
    // rotated picture too; Restore, also after saving and reading, puts the whole picture back.
    void keptPixelsStayInPlace_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<double>("angle");
        QTest::newRow("crop") << "crop" << 0.0;
        QTest::newRow("crop, rotated") << "crop" << 30.0;
        QTest::newRow("trim") << "trim" << 0.0;
        QTest::newRow("trim, rotated") << "trim" << -75.0;
    }
    // The block's place in the scene is noted before the tool runs and compared afterwards.
    // Cutting pixels off the left or top moves the image's own origin, so the tool has to make up
    // for it in the item's transform, along the rotated axes when there is an angle.
    void keptPixelsStayInPlace()
    {
        QFETCH(QString, tool);
        QFETCH(double, angle);
        // A white picture with one black block from pixel (12, 6) to (27, 13).
        QImage picture(40, 20, QImage::Format_Grayscale8);
        picture.fill(255);
        QPainter(&picture).fillRect(QRect(12, 6, 16, 8), Qt::black);
        QTransform place = QTransform::fromTranslate(10, 10);
        place.rotate(angle);
        place.scale(0.5, 0.5);
        MV_ImageItem *image = addImage(picture, "I", place);
        selectOnly(image);
        // Taken now, because the tool changes the transform. Without rotation the corner is at 10
        // + 12 * 0.5 = 16 and 10 + 6 * 0.5 = 13, and the block covers 8 x 4 in the scene.
        const QPointF blockCorner = image->mapToScene(QPointF(12, 6));
        const QRectF blockBounds = image->mapRectToScene(QRectF(12, 6, 16, 8));
        if (tool == "crop") {
            frame()->imageCropBtn->click();
            // The frame's scene bounds, mapped back into the picture, hold the block and no
            // more when the picture is not rotated; rotated, they hold more of it.
            placeFrame(scene()->cropBox, blockBounds);
            frame()->imageCropBtn->click();
        } else {
            imageMenu()->imageTrimAction->trigger();
            QCOMPARE(image->currentImage.size(), QSize(16, 8));
        }
        // The block is whole in what was kept, and its first pixel lies where it lay.
        const QRect block = imageops::contentRect(image->currentImage);
        QCOMPARE(block.size(), QSize(16, 8));
        const QPointF now = image->mapToScene(block.topLeft());
        // Allows only for floating-point rounding. One pixel is 0.5 in the scene, so a cut that is
        // off by a single pixel fails clearly.
        QVERIFY2(QLineF(now, blockCorner).length() < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 moved to %3,%4")
                                .arg(blockCorner.x()).arg(blockCorner.y()).arg(now.x()).arg(now.y())));
        // The selection box is a separate item and has to be laid around the smaller picture
        // again.
        QCOMPARE(scene()->selectionBox->sceneBoundingRect().center(), image->sceneBoundingRect().center());

        QByteArray bytes;
        {
            // The writing stream has a block of its own, so it is gone before the bytes are read.
            // The record starts with the type id, which has to be taken off the stream before
            // readItemRecord() is called with it.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            writeItemRecord(out, image);
        }
        QDataStream in(bytes);
        qint32 typeId = 0;
        in >> typeId;
        std::unique_ptr<MV_PlotObject> read(readItemRecord(in, typeId));
        QVERIFY(read && read->type() == ItemType::Image);
        // release() gives up the unique_ptr's hold, because the object is passed to the scene on
        // the next line and must not be deleted at the end of this function as well.
        auto *reread = static_cast<MV_ImageItem *>(read.release());
        scene()->addPlotObject(reread);
        // The record must carry the whole picture and its first placing, not just the cut pixels,
        // or Restore would work on the original and fail on the copy that was read back.
        for (MV_ImageItem *restored : {image, reread}) {
            selectOnly(restored);
            imageMenu()->imageRestoreAction->trigger();
            QCOMPARE(restored->currentImage.size(), picture.size());
            // Compared fuzzily, since moving the origin and moving it back can leave rounding in
            // the matrix.
            QVERIFY(qFuzzyCompare(restored->transform(), place));
        }
    }

    // Erase changes pixel values and never the size. The frame reaches beyond the top left corner
    // of the image here, and the part outside has to be ignored.
    void eraseWhitensTheFramedPixelsInsideTheImage()
    {
        const QImage picture = gradient(40, 20);
        MV_ImageItem *image = addHalfMillimetreImage(picture);
        frame()->imageEraseBtn->click();
        QVERIFY(scene()->cropBox);
        QCOMPARE(scene()->cropBox->brush.color(), QColor(255, 255, 255, 150));
        // Half outside the image: from (0, 0) to (15, 12) in the scene, pixels (0, 0) to (9, 3).
        placeFrame(scene()->cropBox, QRectF(0, 0, 15, 12));
        frame()->imageEraseBtn->click();
        QCOMPARE(image->currentImage.size(), picture.size());
        // Checks each pixel against the source, so that a white area one column too wide or one
        // row too short is noticed. The limits come from (15 - 10) / 0.5 = 10 columns and (12 -
        // 10) / 0.5 = 4 rows.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(qGray(image->currentImage.pixel(x, y)), (x < 10 && y < 4) ? 255 : qGray(picture.pixel(x, y)));
        QVERIFY(frames().isEmpty());
    }

    // Crop and Erase share the one cropBox pointer. Starting Erase while Crop is open must take
    // the first frame away and uncheck its action, or a frame that nothing points to any more
    // would stay in the scene.
    void aSecondFrameReplacesTheFirst()
    {
        MV_ImageItem *image = addImage(gradient(20, 20), "I");
        selectOnly(image);
        frame()->imageCropBtn->click();
        frame()->imageEraseBtn->click();
        QCOMPARE(frames().size(), 1);
        QCOMPARE(frames().first(), scene()->cropBox);
        QVERIFY(!imageMenu()->imageCropAction->isChecked());
        QVERIFY(imageMenu()->imageEraseAction->isChecked());
        frame()->imageEraseBtn->click();
        QVERIFY(frames().isEmpty());
    }

    // One row for each of the three things that can happen to the picture once its outlines exist.
    void traceHandlesItsSources_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::newRow("Keep Source") << "keep";
        QTest::newRow("Hide Source") << "hide";
        QTest::newRow("Delete Source") << "delete";
    }
    void traceHandlesItsSources()
    {
        QFETCH(QString, radio);
        QRadioButton *button = radio == "keep" ? frame()->keepSourceRadioBtn
                               : radio == "hide" ? frame()->hideSourceRadioBtn
                                                 : frame()->deleteSourceRadioBtn;
        button->setChecked(true);
        QTransform place = QTransform::fromTranslate(5, 5);
        place.scale(0.25, 0.25);
        MV_ImageItem *image = addImage(ringImage(), "ring", place);
        selectOnly(image);
        const int steps = scene()->undoStack->count();
        frame()->imageVectorBtn->click();
        // Tracing runs on after the click; the wait lets its result reach the scene.
        QTRY_VERIFY(!images()->isTracing());
        // The radio buttons belong to the window, so every row leaves Hide Source chosen for the
        // tests that follow. This is done only once the trace has ended, so it cannot change what
        // that trace does with its source.
        frame()->hideSourceRadioBtn->setChecked(true);

        // The name is made of the picture's name and the number of objects found. The ring counts
        // as one object although it has two outlines.
        MV_GroupItem *group = topLevelGroup("ring: 1 Objects");
        QVERIFY(group);
        QVERIFY(group->isSelected());
        // A QObject handles its events in the thread it belongs to, so the finished group has to
        // belong to the window's thread.
        QCOMPARE(group->thread(), qApp->thread());
        // The ring from pixel 5 to 55 at a quarter millimetre from (5, 5).
        const QRectF bounds = group->sceneBoundingRect();
        QVERIFY2(qAbs(bounds.left() - 6.25) < 0.2 && qAbs(bounds.right() - 18.75) < 0.2,
                 qPrintable(QStringLiteral("%1 %2").arg(bounds.left()).arg(bounds.right())));
        QCOMPARE(group->groupChildren.size(), 1);
        const QList<MV_DrawingItem *> paths = group->groupChildren.first()->drawingChildren;
        // The outer outline comes first and the hole second, each marked by isHole.
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.at(0)->isHole, 0);
        QCOMPARE(paths.at(1)->isHole, 1);

        const bool kept = radio == "keep";
        // Adding the group is one undo step. Hiding or deleting the picture is a second step of
        // its own.
        QCOMPARE(scene()->undoStack->count(), steps + (kept ? 1 : 2));
        // A hidden picture stays in the scene, a deleted one leaves it. Visibility is therefore
        // asked only when the picture was not deleted.
        QCOMPARE(image->scene() == scene(), radio != "delete");
        if (radio != "delete")
            QCOMPARE(image->isVisible(), kept);
        if (radio == "delete") {
            // Steps are undone in reverse order: the first undo brings the picture back while the
            // group stays, the second takes the group out.
            scene()->undoStack->undo();
            QCOMPARE(image->scene(), scene());
            QVERIFY(image->isVisible());
            scene()->undoStack->undo();
            QVERIFY(!topLevelGroup("ring: 1 Objects"));
        }
    }

    // An even grey of 200 holds nothing to trace. The trace must still end properly, with a group
    // that has no children and a count of 0 in its name.
    void traceOfABlankImageGivesAnEmptyGroup()
    {
        QImage blank(20, 20, QImage::Format_Grayscale8);
        blank.fill(200);
        selectOnly(addImage(blank, "blank"));
        imageMenu()->imageTraceAction->trigger();
        QTRY_VERIFY(!images()->isTracing());
        MV_GroupItem *group = topLevelGroup("blank: 0 Objects");
        QVERIFY(group);
        QVERIFY(group->allChildren.isEmpty());
    }

    // Ungroup in the shown window, and its undo: one step each way. Every member of the group
    // comes out, the text too, in the group's order, on top of what was there; Undo takes the
    // copies out and shows the group again, and Redo brings the same copies back.
    void ungroupIsOneUndoStepWithEveryMember()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QList<MV_PlotObject *> members;
        // Makes 120 small squares side by side; with the text put in at index 60 the group has 121
        // members of two kinds, so a copy that skips or reorders members shows in the row names.
        for (int i = 0; i < 120; ++i) {
            QPainterPath p;
            p.addRect(i, 0, 1, 1);
            members << new MV_DrawingItem(p, QStringLiteral("D%1").arg(i), QTransform());
        }
        members.insert(60, new MV_TextItem("Label", "T", QTransform::fromTranslate(5, 20)));
        auto *group = new MV_GroupItem(members, "G", QTransform());
        scene()->addPlotObject(group);
        QPainterPath p;
        p.addRect(0, 40, 5, 5);
        // Added after the group, so there is an object on top of it that the copies have to be
        // stacked above.
        scene()->addPlotObject(new MV_DrawingItem(p, "Above", QTransform()));
        selectOnly(group);
        QUndoStack *stack = scene()->undoStack;
        // stack->count() before the action is also the index of the step the action will push,
        // which is how its text is read further down.
        const int before = stack->count();
        const QStringList rowsBefore = rowNames();
        QStringList copyNames = rowsBefore;
        // The expected rows are the ones there before, then one for each member in the group's
        // order. The group's own row stays, because the group is hidden and not removed.
        for (MV_PlotObject *member : qAsConst(members))
            copyNames << member->name + "-Copy";

        window->contextMenu->unGroupAction->trigger();
        // The copies are made in the background, so both the rows and the end of the processing
        // message are waited for.
        QTRY_COMPARE(rowNames(), copyNames);
        QTRY_VERIFY(!images()->processingMessage);
        QCOMPARE(stack->count(), before + 1);
        QCOMPARE(stack->text(before), QStringLiteral("Un-Group"));
        QVERIFY(!group->isVisible());
        // A QPointer turns null when its object is deleted. After the undo and redo below, this
        // tells copies that were taken out of the scene from copies that were destroyed.
        QList<QPointer<MV_PlotObject>> copies;
        GraphicsTreeWidget *tree = scene()->layersTree;
        // New rows start right after the old ones, so the copy at index i belongs to member i.
        for (int row = rowsBefore.size(); row < tree->topLevelItemCount(); ++row)
            copies << static_cast<MV_TreeItem *>(tree->topLevelItem(row))->plotObject;
        qreal below = -1;
        for (const QPointer<MV_PlotObject> &copy : qAsConst(copies)) {
            QVERIFY(copy && copy->scene() == scene() && !copy->parentItem() && copy->isVisible());
            QCOMPARE(copy->thread(), qApp->thread());
            // Stacked in row order, above the object that was on top.
            QVERIFY(copy->zValue() > below);
            below = copy->zValue();
        }
        // The text must come out as a text item that still holds its string, not as plain
        // outlines.
        QCOMPARE(copies.at(60)->type(), int(ItemType::Text));
        QCOMPARE(static_cast<MV_TextItem *>(copies.at(60).data())->textItem->toPlainText(), QStringLiteral("Label"));
        QCOMPARE(copies.at(60)->sceneBoundingRect(), members.at(60)->sceneBoundingRect());

        window->mainMenu->undoAction->trigger();
        // After an undo the step stays on the stack for the redo, so it is index() that goes back
        // to the earlier value and not count().
        QCOMPARE(stack->index(), before);
        QCOMPARE(rowNames(), rowsBefore);
        QVERIFY(group->isVisible());
        // The group must have the very same member objects, in the same order: ungrouping works on
        // copies and leaves the group whole.
        QCOMPARE(group->allChildren, members);
        for (const QPointer<MV_PlotObject> &copy : qAsConst(copies))
            QVERIFY(copy && !copy->scene());

        window->mainMenu->redoAction->trigger();
        QCOMPARE(rowNames(), copyNames);
        QVERIFY(!group->isVisible());
        // The pointers were taken before the undo, so this passes only if the redo puts back the
        // same objects and does not make new ones.
        for (const QPointer<MV_PlotObject> &copy : qAsConst(copies))
            QVERIFY(copy && copy->scene() == scene());
        window->hide();
    }

    // A group grouped again becomes one path of the new group: without what is hidden inside
    // it, at any depth, which would be cut again.
    void groupingAGroupLeavesOutItsHiddenMembers()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Makes a 10 x 10 square at the given x, always at y = 10, so the bounds checked at the
        // end tell which squares were used.
        auto square = [](qreal x) {
            QPainterPath p;
            p.addRect(x, 10, 10, 10);
            return new MV_DrawingItem(p, QStringLiteral("square"), QTransform());
        };
        // Placed far to the right, at 100 and 130, so that a hidden square wrongly taken along
        // would stretch the new group well beyond x = 40.
        MV_DrawingItem *hidden = square(100), *hiddenDeeper = square(130);
        auto *inner = new MV_GroupItem({square(30), hiddenDeeper}, "inner", QTransform());
        auto *group = new MV_GroupItem({square(10), hidden, inner}, "G", QTransform());
        scene()->addPlotObject(group);
        hidden->setVisible(false);
        hiddenDeeper->setVisible(false);
        QPainterPath p;
        p.addRect(0, 40, 5, 5);
        auto *beside = new MV_DrawingItem(p, "beside", QTransform());
        scene()->addPlotObject(beside);
        scene()->clearSelectedItems();
        scene()->selectItems({group, beside});

        window->contextMenu->groupAction->trigger();
        // The old group is hidden once the new one has been made, so this waits for the background
        // work.
        QTRY_VERIFY(!group->isVisible());
        MV_GroupItem *made = nullptr;
        // Picks the group out of the new selection, whatever else is selected with it; made stays
        // null if there is none.
        for (QGraphicsItem *item : scene()->selectionList)
            made = item->type() == ItemType::Group ? static_cast<MV_GroupItem *>(item) : made;
        QVERIFY(made && made != group);
        QList<QRectF> children;
        for (MV_PlotObject *child : qAsConst(made->allChildren))
            children << child->sceneBoundingRect();
        // One child for the old group and one for the square beside it, not one for each square.
        QCOMPARE(children.size(), 2);
        // The visible squares at 10 and 30 span x from 10 to 40. With the hidden ones the width
        // would be 100 or 130 instead of 30.
        QVERIFY(children.contains(QRectF(10, 10, 30, 10)));
        // The old group's (10, 10) to (40, 20) joined with the other square's (0, 40) to (5, 45)
        // gives (0, 10) to (40, 45), which is 40 x 35.
        QCOMPARE(made->sceneBoundingRect(), QRectF(0, 10, 40, 35));
        window->hide();
    }

    // Calls the copying step directly, without the Un-Group action around it. The copy must still
    // find its way into the current document, and the original stays visible.
    void copyingOnItsOwnAddsToTheCurrentDocument()
    {
        QPainterPath p;
        p.addRect(0, 0, 3, 3);
        auto *drawing = new MV_DrawingItem(p, "alone", QTransform::fromTranslate(4, 5));
        scene()->addPlotObject(drawing);
        images()->unGroupProcess({drawing});
        MV_PlotObject *copy = nullptr;
        // The lambda is called again at each try of QTRY_VERIFY, searching the scene until the
        // copy has arrived. The assignment keeps the result for the checks below.
        QTRY_VERIFY((copy = [this]() -> MV_PlotObject * {
            for (QGraphicsItem *item : scene()->items())
                if (item->type() == ItemType::Drawing && static_cast<MV_PlotObject *>(item)->name == "alone-Copy")
                    return static_cast<MV_PlotObject *>(item);
            return nullptr;
        }()));
        QCOMPARE(copy->sceneBoundingRect(), drawing->sceneBoundingRect());
        QVERIFY(drawing->isVisible());
    }

    // Goes through the stages in order: source, resized, levels, dithered, placed. Each stage
    // takes the picture of the one before it, and each result is compared with the imageops
    // function applied to that input. The sizes here are small enough for every stage to finish
    // within the click.
    void ditherToolStages()
    {
        PromptRecorder prompts;
        MV_ImageItem *image = addImage(gradient(100, 50), "photo");
        selectOnly(image);
        openDither(prompts);
        QVERIFY(ditherBox()->isVisible());
        QCOMPARE(dither()->sourceName, QStringLiteral("photo"));
        QCOMPARE(dither()->sourceImage.size(), QSize(100, 50));
        // 50 x 50 mm at 300 dpi is 591 x 591 pixels; twice as wide as high fits as 591 x 295.
        ditherBox()->widthLE->setText("50");
        // Typed after the width, because changing the width rewrites the height to keep the
        // proportions.
        ditherBox()->heightLE->setText("50");
        ditherBox()->resizeBtn->click();
        QCOMPARE(dither()->resizedImage.size(), QSize(591, 295));
        QCOMPARE(dither()->resizedImage.format(), QImage::Format_Grayscale8);

        ditherBox()->previewBtn->click();
        const QImage levels = imageops::applyLevels(dither()->resizedImage, 1.2, 1.0, 1.2);
        QCOMPARE(dither()->levelsImage, levels);

        ditherBox()->ditherComboBox->setCurrentIndex(7);
        QCOMPARE(dither()->ditheredImage, imageops::errorDiffusion(levels, 7));
        // Another pattern dithers the same levels image, not the last result.
        ditherBox()->ditherComboBox->setCurrentIndex(0);
        QCOMPARE(dither()->ditheredImage, imageops::errorDiffusion(levels, 0));
        QCOMPARE(dither()->levelsImage, levels);
        // A new preview has to replace the old one; otherwise the pictures would pile up in the
        // preview scene with each pattern.
        QCOMPARE(ditherBox()->previewScene->items().size(), 1);

        const int steps = scene()->undoStack->count();
        // Two clicks must place two separate pictures, each with an undo step of its own.
        ditherBox()->okBtn->click();
        ditherBox()->okBtn->click();
        QCOMPARE(scene()->undoStack->count(), steps + 2);
        QCOMPARE(scene()->undoStack->text(steps), QStringLiteral("Add Multiple"));
        QList<MV_ImageItem *> placed;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::Image && static_cast<MV_ImageItem *>(item)->name == "Dithered : photo")
                placed << static_cast<MV_ImageItem *>(item);
        // items() lists from the top down, so placed.first() is the uppermost of the two.
        QCOMPARE(placed.size(), 2);
        QVERIFY(placed.first()->isSelected());
        // One pixel is 25.4 / 300, about 0.0847 mm, so the 591 pixels come out at 50.04 mm for the
        // 50 mm asked for.
        QCOMPARE(placed.first()->transform(), QTransform::fromScale(25.4 / 300, 25.4 / 300));
        QCOMPARE(placed.first()->currentImage, dither()->ditheredImage);
        QVERIFY(ditherBox()->isVisible()); // stays open after Ok
        scene()->undoStack->undo();
        scene()->undoStack->undo();
        // The item is still read after the undo: it has left the scene but lives on for a redo.
        QVERIFY(!placed.first()->scene());

        // The last pattern goes through halftone() instead of errorDiffusion() and gives an image
        // of one bit a pixel, so its format is checked too.
        ditherBox()->ditherComboBox->setCurrentIndex(9);
        QCOMPARE(dither()->ditheredImage.format(), QImage::Format_Mono);
        QCOMPARE(dither()->ditheredImage, imageops::halftone(levels));
    }

    // Ok places the current picture dithered with the pattern the combo shows, whichever stages
    // the user ran: none, Preview only, or all of them at an earlier opening on another picture.
    void okDithersTheCurrentPictureWithTheShownPattern_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QImage>("picture");
        // Each picture differs from the ones dithered before it.
        QTest::newRow("Ok at once") << "nothing" << gradient(120, 60).mirrored(true, false);
        QTest::newRow("Preview, then Ok") << "preview" << gradient(140, 70).mirrored(true, false);
        QTest::newRow("picture changed since the last opening") << "changed" << gradient(100, 50);
    }
    // Works the whole chain out again from the image's present pixels, the size fields and the
    // shown pattern, and compares the result with what Ok placed. A stage left over from an
    // earlier picture or pattern would give other pixels.
    void okDithersTheCurrentPictureWithTheShownPattern()
    {
        QFETCH(QString, before);
        QFETCH(QImage, picture);
        PromptRecorder prompts;
        // The combo keeps its row from one test to the next, so two of the rows set it to 0 before
        // opening. The third row chooses pattern 7 itself.
        if (before != "changed")
            ditherBox()->ditherComboBox->setCurrentIndex(0);
        // Small enough on the canvas for every stage to run at once.
        MV_ImageItem *image = addImage(picture, "photo", QTransform::fromScale(0.4, 0.4));
        selectOnly(image);
        if (before == "changed") {
            openDither(prompts);
            ditherBox()->previewBtn->click();
            ditherBox()->ditherComboBox->setCurrentIndex(7);
            QVERIFY(!dither()->ditheredImage.isNull());
            closeDither();
            // Changes the picture's pixels but not its name or size, so the results of the first
            // opening are out of date in a way that only the pixels show.
            frame()->imageInvertBtn->click();
        }
        openDither(prompts);
        if (before == "preview")
            ditherBox()->previewBtn->click();
        const int pattern = ditherBox()->ditherComboBox->currentIndex();
        // Remembers what the scene holds before Ok; the one image not in this list is the placed
        // one. Searching by name alone would not show that nothing else was added.
        const QList<QGraphicsItem *> earlier = scene()->items();
        ditherBox()->okBtn->click();
        QTRY_VERIFY(!dither()->isBusy());

        QList<MV_ImageItem *> added;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::Image && !earlier.contains(item))
                added << static_cast<MV_ImageItem *>(item);
        QCOMPARE(added.size(), 1);
        MV_ImageItem *placed = added.first();
        QCOMPARE(placed->name, QStringLiteral("Dithered : photo"));
        // Takes the size from the fields as they stand, since opening the tool filled them in from
        // the object.
        const QSize target = imageops::ditherTargetSize(ditherBox()->widthLE->text().toDouble(),
                                                        ditherBox()->heightLE->text().toDouble(), 300);
        const QImage resized = image->currentImage.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation);
        const QImage levels = imageops::applyLevels(resized, 1.2, 1.0, 1.2);
        QCOMPARE(greys(placed->currentImage), greys(imageops::errorDiffusion(levels, pattern)));
        closeDither();
    }

    // The picture is twice as wide as high, so a width of 80 must give a height of 40.
    void widthKeepsTheProportions()
    {
        PromptRecorder prompts;
        selectOnly(addImage(gradient(400, 200), "wide"));
        openDither(prompts);
        ditherBox()->widthLE->setText("80");
        QCOMPARE(ditherBox()->heightLE->text(), QStringLiteral("40"));
        // Leaves both fields at 50. The height comes last, since setting the width changes it.
        ditherBox()->widthLE->setText("50");
        ditherBox()->heightLE->setText("50");
    }

    // The size fields start at the selected object's size in millimetres, so that Ok places a
    // picture as large as its source.
    void sizeFieldsStartAtTheObjectsSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        const double pixel = 25.4 / 300;
        // 328 x 188 pixels at the scale every image gets.
        QTest::newRow("image as imported") << "image" << QTransform::fromScale(pixel, pixel) << "27.77" << "15.92";
        QTest::newRow("image scaled on the canvas") << "image" << QTransform::fromScale(0.15, 0.15) << "49.20"
                                                    << "28.20";
        // On the canvas this picture is 18.8 wide and 32.8 high. The fields must still show the
        // lengths of the picture's own sides, because the result is placed without the turn.
        QTest::newRow("image turned a quarter") << "image" << QTransform().rotate(90).scale(0.1, 0.1) << "32.80"
                                                << "18.80";
        // A drawing is measured by its box of 36 x 12; where it lies must not matter.
        QTest::newRow("drawing") << "drawing" << QTransform::fromTranslate(5, 5) << "36.00" << "12.00";
    }
    void sizeFieldsStartAtTheObjectsSize()
    {
        QFETCH(QString, kind);
        QFETCH(QTransform, transform);
        QFETCH(QString, width);
        QFETCH(QString, height);
        PromptRecorder prompts;
        MV_PlotObject *source = nullptr;
        if (kind == "image") {
            source = addImage(gradient(328, 188), "photo", transform);
        } else {
            QPainterPath bar;
            bar.addRect(0, 0, 36, 12);
            source = new MV_DrawingItem(bar, "bar", transform);
            source->setPlotMode(PlotFill);
            scene()->addPlotObject(source);
        }
        selectOnly(source);
        openDither(prompts);
        QCOMPARE(ditherBox()->widthLE->text(), width);
        QCOMPARE(ditherBox()->heightLE->text(), height);

        const QList<QGraphicsItem *> earlier = scene()->items();
        ditherBox()->okBtn->click();
        QTRY_VERIFY(!dither()->isBusy());
        MV_ImageItem *placed = nullptr;
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::Image && !earlier.contains(item))
                placed = static_cast<MV_ImageItem *>(item);
        QVERIFY(placed);
        // Within two pixels of the result's resolution: the size is rounded to whole pixels, and
        // fitting the picture's proportions may take one more off a side.
        const double pixels = 2 * 25.4 / 300;
        const QRectF size = placed->sceneBoundingRect();
        QVERIFY2(qAbs(size.width() - width.toDouble()) <= pixels, qPrintable(QString::number(size.width())));
        QVERIFY2(qAbs(size.height() - height.toDouble()) <= pixels, qPrintable(QString::number(size.height())));
        closeDither();
    }

    // The slider counts in tenths. 2.5 would be 25 and stops at 10, 0.35 gives 3.5 and is cut to
    // 3, text that is not a number leaves the slider at 6, and a negative number ends at 0.
    void gammaFieldAndSlider_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slider");
        QTest::newRow("2.5") << "2.5" << 10;
        QTest::newRow("0.35") << "0.35" << 3;
        QTest::newRow("abc") << "abc" << 6;
        QTest::newRow("-1") << "-1" << 0;
    }
    void gammaFieldAndSlider()
    {
        QFETCH(QString, typed);
        QFETCH(int, slider);
        ditherBox()->gammaLevelSlider->setValue(6);
        QCOMPARE(ditherBox()->gammaLevelLE->text(), QStringLiteral("0.60"));
        ditherBox()->gammaLevelLE->setText(typed);
        // setText() does not send editingFinished, so the test sends it, as leaving the field
        // would.
        emit ditherBox()->gammaLevelLE->editingFinished();
        QCOMPARE(ditherBox()->gammaLevelSlider->value(), slider);
        // The slider can show only tenths within its range, and moving it to follow the text must
        // not write its own value back over what was typed.
        QCOMPARE(ditherBox()->gammaLevelLE->text(), typed);
        // None of the rows ends at 1, so this is a change in each of them and the slider rewrites
        // the field.
        ditherBox()->gammaLevelSlider->setValue(1);
        QCOMPARE(ditherBox()->gammaLevelLE->text(), QStringLiteral("0.10"));
        ditherBox()->gammaLevelLE->setText("1");
    }

    // The circle's box runs from 10 to 30 in both directions, so its picture is 20 x 20 at one
    // pixel a unit. Parts the drawing leaves unpainted must come out white, since a dark corner
    // would be engraved.
    void vectorObjectsRenderOnWhite()
    {
        PromptRecorder prompts;
        QPainterPath circle;
        circle.addEllipse(QPointF(20, 20), 10, 10);
        auto *drawing = new MV_DrawingItem(circle, "circle", QTransform());
        drawing->setPlotMode(PlotFill);
        scene()->addPlotObject(drawing);
        selectOnly(drawing);
        openDither(prompts);
        const QImage source = dither()->sourceImage;
        QCOMPARE(source.size(), QSize(20, 20));
        // Outside the circle, in the corners of its box, nothing is engraved.
        QCOMPARE(qGray(source.pixel(0, 0)), 255);
        // No button was pressed, so opening the tool has already made the resized picture as well.
        QCOMPARE(qGray(dither()->resizedImage.pixel(0, 0)), 255);
    }

    // The dithering tool draws the selected object off the window's turns, drawing by drawing
    // from copies of their paths (the window once painted every drawing at once, a group's as
    // one path, and ended the program when that ran out of memory): its picture holds the very
    // pixels the object's own painting gives, for each kind of object and what it holds.
    void theRenderingShowsWhatTheObjectShows_data()
    {
        QTest::addColumn<QString>("object");
        for (const char *object : {"filled circle", "turned outline", "group of looks", "group with a hidden member",
                                   "group in a group", "group of many drawings", "picture", "text",
                                   "group of a drawing and a picture"})
            QTest::newRow(object) << QString::fromLatin1(object);
    }
    void theRenderingShowsWhatTheObjectShows()
    {
        QFETCH(QString, object);
        PromptRecorder prompts;
        // The helpers below build the parts; mode decides whether a part is filled, outlined or
        // both, so that groups can hold members that look different.
        auto drawing = [](const QPainterPath &path, int mode, const QTransform &place = QTransform()) {
            auto *item = new MV_DrawingItem(path, QStringLiteral("d"), place);
            item->setPlotMode(mode);
            return item;
        };
        auto circle = [](double x, double y, double r) {
            QPainterPath path;
            path.addEllipse(QPointF(x, y), r, r);
            return path;
        };
        // Forty points half a unit apart that jump between y and y + 3: a long thin line whose
        // strokes lie close together, so a small difference in how it is painted changes pixels.
        auto zigzag = [](double x, double y) {
            QPainterPath path(QPointF(x, y));
            for (int i = 1; i < 40; ++i)
                path.lineTo(x + i * 0.5, y + (i % 2) * 3);
            return path;
        };
        MV_PlotObject *rendered = nullptr;
        if (object == "filled circle") {
            rendered = drawing(circle(20, 20, 10), PlotFill);
        } else if (object == "turned outline") {
            QTransform turned;
            turned.rotate(30);
            rendered = drawing(zigzag(5, 5), PlotOutline, turned);
        } else if (object == "group of looks" || object == "group with a hidden member") {
            QList<MV_PlotObject *> members{drawing(circle(10, 10, 6), PlotFill), drawing(zigzag(0, 20), PlotOutline),
                                           drawing(circle(25, 12, 8), PlotFillAndOutline)};
            // Hidden before the group is made. It must be missing from both pictures.
            if (object == "group with a hidden member")
                members.at(2)->setVisible(false);
            rendered = new MV_GroupItem(members, QStringLiteral("G"), QTransform());
        } else if (object == "group in a group") {
            // The inner group has a shift of its own, so its members land in the right place only
            // if the transforms of both groups are combined.
            auto *inner = new MV_GroupItem({drawing(circle(10, 10, 6), PlotFill), drawing(zigzag(0, 20), PlotOutline)},
                                           QStringLiteral("inner"), QTransform::fromTranslate(5, 3));
            rendered = new MV_GroupItem({inner, drawing(circle(30, 30, 4), PlotOutline)}, QStringLiteral("G"), QTransform());
        } else if (object == "group of many drawings") {
            QList<QPainterPath> paths;
            // Fifty rows of sixty zigzags, 2 apart sideways and 1.5 apart downwards. Each is 19.5
            // wide and 3 high, so they overlap heavily and the order of painting and blending
            // counts.
            for (int i = 0; i < 3000; ++i)
                paths << zigzag((i % 60) * 2.0, (i / 60) * 1.5);
            rendered = createGroupFromPaths(paths, QStringLiteral("SVG Item: 3000 Paths"), QTransform());
            rendered->setPlotMode(PlotOutline);
        } else if (object == "picture") {
            rendered = new MV_ImageItem(gradient(60, 40), QStringLiteral("photo"), QTransform::fromScale(0.5, 0.5));
        } else if (object == "text") {
            rendered = scene()->addTextItem(QStringLiteral("Dither me"), QStringLiteral("T"), QTransform());
        } else {
            auto *picture = new MV_ImageItem(gradient(40, 40), QStringLiteral("photo"), QTransform::fromScale(0.5, 0.5));
            rendered = new MV_GroupItem({picture, drawing(circle(10, 10, 6), PlotOutline)}, QStringLiteral("G"),
                                        QTransform());
        }
        // addTextItem() already puts its item into the scene; the other kinds have only been
        // created so far.
        if (!rendered->scene())
            scene()->addPlotObject(rendered);
        QCoreApplication::processEvents();
        selectOnly(rendered);
        openDither(prompts);

        // The object's own painting, at once, as the tool once drew it.
        const QRectF r = rendered->visibleBoundingRect();
        QImage expected(QSize(qRound(r.width()), qRound(r.height())), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            // The painter has a block of its own, so that it has finished before expected is read.
            QPainter painter(&expected);
            painter.translate(-r.x(), -r.y());
            painter.setRenderHint(QPainter::Antialiasing, true);
            QStyleOptionGraphicsItem option;
            ImageDitherPanelController::renderItemTree(&painter, &option, rendered);
        }
        const QImage source = dither()->sourceImage;
        QCOMPARE(source.size(), expected.size());
        // Counts pixels that are not white. Two empty pictures would also be equal, so the check
        // after the loop makes sure that something was drawn.
        int inked = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                QCOMPARE(source.pixel(x, y), expected.pixel(x, y));
                inked += source.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        QVERIFY(inked > 0);
        closeDither();
    }

    // Fills every stage from a first picture and then opens the tool with nothing selected. All
    // the stages must be empty, or Ok would place the earlier picture again.
    void emptySelectionClearsTheSource()
    {
        PromptRecorder prompts;
        selectOnly(addImage(gradient(30, 30), "first"));
        openDither(prompts);
        ditherBox()->previewBtn->click();
        ditherBox()->ditherComboBox->setCurrentIndex(3);
        QVERIFY(!dither()->ditheredImage.isNull());
        closeDither();
        scene()->clearSelection();
        openDither(prompts);
        QVERIFY(dither()->sourceImage.isNull());
        QVERIFY(dither()->sourceName.isEmpty());
        QVERIFY(dither()->resizedImage.isNull());
        QVERIFY(dither()->ditheredImage.isNull());
        // With no source, Ok must leave the scene as it is, and must not add an empty image.
        const int objects = scene()->items().size();
        ditherBox()->okBtn->click();
        QCOMPARE(scene()->items().size(), objects);
    }

    // Code and tests choose patterns by row number, for example 9 for the halftone, so the order
    // and the count matter. The spaces in the labels are part of the expected text.
    void patternComboOffersTenFixedPatterns()
    {
        MV_QComboBox *combo = ditherBox()->ditherComboBox;
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->count(), 10);
        QCOMPARE(combo->itemText(1), QStringLiteral(" JJN "));
        QCOMPARE(combo->itemText(9), QStringLiteral(" HalfTone"));
    }

    void oversizeTargetsAreRefused_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("dpi");
        // 6000 mm at 300 dpi is 6000 / 25.4 * 300 = 70866 pixels a side.
        QTest::newRow("a side above 65535 pixels") << "6000" << "300";
        // 1200 mm is 14173 pixels, well below the limit for a side, but 14173 * 14173 is about
        // 200.9 million. This row therefore reaches the limit on the total.
        QTest::newRow("above 200 megapixels") << "1200" << "300";
    }
    void oversizeTargetsAreRefused()
    {
        QFETCH(QString, width);
        QFETCH(QString, dpi);
        PromptRecorder prompts;
        selectOnly(addImage(gradient(64, 64), "square"));
        openDither(prompts);
        // Opening the tool has already recorded its notice, which would spoil the count of
        // messages below.
        prompts.messages.clear();
        ditherBox()->widthLE->setText(width);
        ditherBox()->dpiLE->setText(dpi);
        ditherBox()->resizeBtn->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Error"));
        // A refusal leaves no resized picture at all, rather than one of a size that no longer
        // matches the fields.
        QVERIFY(dither()->resizedImage.isNull());
        QVERIFY(!dither()->isBusy());
        // The height follows the width here. The resolution has to be put back by hand, because
        // other tests count on 300 dpi.
        ditherBox()->widthLE->setText("50");
        ditherBox()->dpiLE->setText("300");
    }

    void largeImagesWorkInAThread()
    {
        PromptRecorder prompts;
        selectOnly(addImage(gradient(64, 64), "square"));
        openDither(prompts);
        // 100 mm at 300 dpi: 1181 x 1181 pixels, above what is done at once.
        ditherBox()->widthLE->setText("100");
        ditherBox()->resizeBtn->click();
        // Read straight after the click, without handling events in between, so it shows that the
        // work was handed over and not done inside the click.
        QVERIFY(dither()->isBusy());
        QVERIFY(images()->processingMessage);
        QTRY_VERIFY(!dither()->isBusy());
        QVERIFY(!images()->processingMessage);
        QCOMPARE(dither()->resizedImage.size(), QSize(1181, 1181));
        // The later stages get the same large picture, so each of them needs a wait of its own.
        ditherBox()->previewBtn->click();
        QTRY_VERIFY(!dither()->isBusy());
        const QImage levels = imageops::applyLevels(dither()->resizedImage, 1.2, 1.0, 1.2);
        QCOMPARE(dither()->levelsImage, levels);
        // Picks whichever of patterns 4 and 5 is not shown yet. Setting the combo to its present
        // row sends no signal, and no dithering would start.
        ditherBox()->ditherComboBox->setCurrentIndex(ditherBox()->ditherComboBox->currentIndex() == 4 ? 5 : 4);
        QTRY_VERIFY(!dither()->isBusy());
        QCOMPARE(dither()->ditheredImage, imageops::errorDiffusion(levels, ditherBox()->ditherComboBox->currentIndex()));
        ditherBox()->widthLE->setText("50");
    }

    // Closing the window must leave the same state as Cancel: action unchecked, tool hidden and
    // preview scene emptied.
    void closingTheDitherWindowIsCancel()
    {
        PromptRecorder prompts;
        selectOnly(addImage(gradient(30, 30), "x"));
        openDither(prompts);
        QVERIFY(!ditherBox()->previewScene->items().isEmpty());
        ditherBox()->close();
        QVERIFY(!imageMenu()->imageDitheringAction->isChecked());
        QVERIFY(!ditherBox()->isVisible());
        QVERIFY(ditherBox()->previewScene->items().isEmpty());
    }

    void imagePageAndBoxesInBothThemes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "White";
        QTest::newRow("dark") << "Black";
    }
    // Saves pictures of the image page and both boxes in each theme. They are not compared with
    // anything; the test checks only that the widgets can be shown, used and saved.
    void imagePageAndBoxesInBothThemes()
    {
        QFETCH(QString, theme);
        PromptRecorder prompts;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The theme belongs to the window, so the one from the last row stays on for the test
        // after this.
        window->controller->themeSelectionChanged(theme);
        QTransform place = QTransform::fromTranslate(40, 30);
        place.scale(0.2, 0.2);
        MV_ImageItem *image = addImage(gradient(300, 200), "ramp", place);
        selectOnly(image);
        // Selecting an image is what brings up the image page. The cast is needed because QCOMPARE
        // wants both sides to have the same type.
        QCOMPARE(top()->topPanel->stackedToolsWidget->currentWidget(), static_cast<QWidget *>(frame()));
        QApplication::processEvents();
        const QDir dir(vt::testOutputDir());
        QVERIFY(top()->topPanel->grab().save(dir.filePath("image_page_" + theme + ".png")));

        frame()->imageAdjustmentsBtn->click();
        effects()->contrastSlider->setValue(60);
        QVERIFY(effects()->grab().save(dir.filePath("image_adjustments_" + theme + ".png")));
        effects()->cancelBtn->click();

        openDither(prompts);
        ditherBox()->widthLE->setText("30");
        ditherBox()->resizeBtn->click();
        ditherBox()->previewBtn->click();
        // Moves to a pattern other than the shown one, so that a dithered preview is made for the
        // picture.
        ditherBox()->ditherComboBox->setCurrentIndex(ditherBox()->ditherComboBox->currentIndex() == 0 ? 1 : 0);
        QApplication::processEvents();
        QVERIFY(ditherBox()->grab().save(dir.filePath("image_dither_" + theme + ".png")));
        ditherBox()->widthLE->setText("50");
        ditherBox()->heightLE->setText("50");
        window->hide();
    }

    // Follows a real photo from the import to the engraving data: read, dithered, placed, run and
    // decoded. At the end each pixel of the dithered picture is compared with the value sent for
    // it.
    void aDitheredPhotoEngravesItsPixels()
    {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            QSKIP("ImageMagick's convert not installed; run scripts/install-deps");
        const QString file = workDir.filePath(QStringLiteral("rose.png"));
        // rose: is a picture built into ImageMagick, so no image file has to come with the tests.
        // An exit code other than 0 stops the test.
        QCOMPARE(QProcess::execute(convert, {"rose:", file}), 0);

        PromptRecorder prompts;
        // Queued before the action runs, as the file dialog is answered while trigger() is under
        // way.
        prompts.fileAnswers << QStringList{file};
        window->mainMenu->addImageAction->trigger();
        // The picture is read in the background.
        QTRY_COMPARE(scene()->selectionList.size(), 1);
        auto *photo = static_cast<MV_ImageItem *>(scene()->selectionList.first());
        openDither(prompts);
        ditherBox()->widthLE->setText("20");
        ditherBox()->heightLE->setText("100"); // the width limits
        ditherBox()->resizeBtn->click();
        ditherBox()->previewBtn->click();
        ditherBox()->ditherComboBox->setCurrentIndex(2);
        const QImage dithered = dither()->ditheredImage;
        QCOMPARE(dithered.width(), 236); // 20 mm at 300 dpi
        ditherBox()->okBtn->click();
        MV_ImageItem *result = nullptr;
        // Ok selects what it places, so the result is looked for in the selection and recognised
        // by the name made from the photo's.
        for (QGraphicsItem *item : scene()->selectionList)
            if (static_cast<MV_PlotObject *>(item)->name == QStringLiteral("Dithered : ") + photo->name)
                result = static_cast<MV_ImageItem *>(item);
        QVERIFY(result);
        // With the photo hidden, the dithered picture is the only visible object, which is why
        // exactly one block is expected below.
        scene()->hideItems({photo});
        // One scan row per pixel row, each row engraved end to end.
        PlotPropertiesPtr settings(new PlotProperties(*result->plotProperties));
        settings->infill.DPI = 300;
        settings->infill.EndToEnd = 2;
        result->plotProperties = settings;

        // The spy must be connected before the run starts, or it could miss the signal.
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        central()->initiateRunProcess();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        // The first argument of the signal is the whole stream as text. describe() adds the
        // decoder's account of it to the message if decoding fails.
        const streamdecoder::Result decoded = streamdecoder::decode(run.first().first().toString());
        QVERIFY2(decoded.ok, qPrintable(decoded.describe()));
        QCOMPARE(decoded.blocks.size(), 1);
        const streamdecoder::FillBlock &block = decoded.blocks.first().fill;
        QVERIFY(block.image);
        QCOMPARE(block.sizeWidthText.toInt(), dithered.width());
        QCOMPARE(block.sizeHeightText.toInt(), dithered.height());
        // Lists the rows with at least one black pixel. Rows without ink are not sent, so the i-th
        // row of the block belongs to the i-th entry here and not to pixel row i.
        QList<int> rowsWithInk;
        for (int y = 0; y < dithered.height(); ++y)
            for (int x = 0; x < dithered.width(); ++x)
                if (qGray(dithered.pixel(x, y)) == 0) {
                    rowsWithInk << y;
                    break;
                }
        QCOMPARE(block.rows.size(), rowsWithInk.size());
        for (int i = 0; i < block.rows.size(); ++i) {
            const streamdecoder::Row &row = block.rows.at(i);
            const int y = rowsWithInk.at(i);
            // The row's position counts in pixel rows, so a gap left by blank rows must show up in
            // y.
            QCOMPARE(row.y, double(y));
            // With EndToEnd set, a row carries a value for every pixel, the white margins
            // included, and does not start at the first black one.
            QCOMPARE(row.payload.size(), dithered.width());
            // A black pixel is sent as 0 and a white one as 127. The dithered picture has no other
            // greys, so these two values cover the whole row.
            for (int x = 0; x < dithered.width(); ++x)
                QCOMPARE(row.payload.at(x).unicode(), ushort(qGray(dithered.pixel(x, y)) == 0 ? 0 : 127));
        }
    }
};
VT_REGISTER_TEST(TestImageTools);
#include "tst_imagetools.moc"
