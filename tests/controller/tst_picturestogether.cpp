// The pictures of one document together, in the running window. Every way a picture enters or is
// made in a document keeps their pixels within the limit for one document, or that step is refused
// with its message and nothing comes of it; a document made at the limit through any of them is
// saved and opens again, picture for picture, without a word. A document over the limit (saved so
// before) opens only if the user agrees to the memory it needs, and not at all when it needs more
// than the machine has.
//
// The tables lower the limit (picturesize::TogetherLimitForTests) to reach it with small
// pictures; three pictures of 192 megapixels meet the real one.
#include "declaredpictures.h"
#include "libraryfill.h"
#include "libraryfixtures.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"

#include "canvas/mv_cropbox.h"
#include "controller/importdispatch_svgimage.h"
#include "geometry/imageops.h"
#include "geometry/textconversion.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "model/documentpictures.h"
#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/picturesize.h"
#include "platform/physicalmemory.h"
#include "tools/imagedithercontroller.h"
#include "tools/imagemenu.h"
#include "tools/imagepanelcontroller.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

enum class Way {
    AddImages,
    LibraryItem,
    Paste,
    Ungroup,
    LinearPattern,
    CircularPattern,
    Invert,
    Trim,
    Crop,
    Erase,
    Adjust,
    Dither,
    TextToImage,
};

const QSize Small(40, 30);
const qint64 P = 40 * 30;

// A grey picture of its own for each `seed`, white `margin` pixels around what it shows (what
// Trim keeps).
QImage pattern(int seed, int margin = 0)
{
    QImage image(Small, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = margin; y < Small.height() - margin; ++y)
        for (int x = margin; x < Small.width() - margin; ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 13 + seed * 31) % 200);
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// The image objects' two pictures each, in the order the document file stores them.
void collectPictures(const QList<MV_PlotObject *> &objects, QList<QImage> &pictures)
{
    for (MV_PlotObject *object : objects) {
        if (object->type() == ItemType::Image)
            pictures << static_cast<MV_ImageItem *>(object)->sourceImage
                     << static_cast<MV_ImageItem *>(object)->currentImage;
        else if (object->type() == ItemType::Group)
            collectPictures(storedMembers(static_cast<MV_GroupItem *>(object)), pictures);
    }
}

QList<QImage> storedPictures(MV_QGraphicsScene *scene)
{
    QList<QImage> pictures;
    collectPictures(storedObjects(scene), pictures);
    return pictures;
}

// The same size, offset and grey of every pixel.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.offset() != b.offset())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qGray(a.pixel(x, y)) != qGray(b.pixel(x, y)))
                return false;
    return true;
}

int objectsIn(MV_QGraphicsScene *scene)
{
    return storedObjects(scene).size();
}

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestPicturesTogether : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    std::unique_ptr<PromptRecorder> prompts;

    CentralWindowController *central() const { return app->central(); }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    MainWindow *window() const { return app->window.get(); }
    TopPanelController *top() const { return window()->controller->topPanelController; }
    ImageMenu *imageMenu() const { return window()->mainMenu->imageMenu; }
    ImageToolsTopFrame *imageTools() const { return top()->topPanel->stackedToolsWidget->imageToolsTopFrame; }
    LibraryHeaderWidget *libraryPage() const { return window()->centralWidget->leftPanel->stackedWidget->libraryPage; }
    UtilitiesHeaderWidget *utilitiesPage() const
    {
        return window()->centralWidget->leftPanel->stackedWidget->utilitiesPage;
    }

    QString writePicture(const QString &name, const QImage &image) const
    {
        const QString path = app->dir() + QLatin1Char('/') + name;
        libtest::writeFile(path, pngOf(image));
        return path;
    }

    // Add Images with these files chosen, until the pictures have landed.
    void addImages(const QStringList &paths)
    {
        QSignalSpy done(central()->svgImageImportDispatch, &SvgImageImportDispatch::imageImportFinished);
        prompts->fileAnswers << paths;
        app->menu()->addImageAction->trigger();
        QVERIFY(done.count() > 0 || done.wait(120000));
    }

    // The image objects of the current document, in the order they came.
    QList<MV_ImageItem *> images() const
    {
        QList<MV_ImageItem *> found;
        for (MV_PlotObject *object : storedObjects(scene()))
            if (object->type() == ItemType::Image)
                found << static_cast<MV_ImageItem *>(object);
        return found;
    }

    void selectOnly(MV_PlotObject *object)
    {
        scene()->clearSelection();
        scene()->selectItems({object});
    }

    // A click on the row `row` of the Default library list, until the item is in.
    void insertDefaultItem(const QString &row)
    {
        window()->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        LibraryHeaderWidget *page = libraryPage();
        if (!page->imageCheckBox->isChecked())
            page->imageCheckBox->click();
        page->defaultTitleGB->hideBtn->setChecked(true);
        LibraryPanelController *library = window()->controller->leftPanelController->libraryPanelController;
        QVERIFY(libraryfill::waitForLists(library));
        QTreeWidget *tree = page->defaultTreeWidget;
        const QList<QTreeWidgetItem *> rows = tree->findItems(row, Qt::MatchExactly);
        QVERIFY2(rows.size() == 1, qPrintable(row));
        QSignalSpy done(library, &LibraryPanelController::insertionFinished);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(rows.first()).center());
        QVERIFY(done.count() > 0 || done.wait(60000));
    }

    // The crop or erase frame of the selected image over the pixels `pixels` of `image`: the
    // frame's first step, placed; its second step is `action` triggered again.
    QRect placeFrame(QAction *action, MV_ImageItem *image, const QRect &pixels)
    {
        action->trigger();
        MV_CropBox *box = scene()->cropBox;
        if (!box)
            return QRect();
        const QRectF target = image->mapRectToScene(QRectF(pixels));
        const QRectF b = box->polygon.boundingRect();
        const double sx = target.width() / b.width(), sy = target.height() / b.height();
        box->setBoxTransform(QTransform(sx, 0, 0, sy, target.x() - b.x() * sx, target.y() - b.y() * sy), false);
        return imageops::framedPixels(image->mapRectFromScene(box->sceneBoundingRect()), image->currentImage.size());
    }

    void openDither()
    {
        if (imageMenu()->imageDitheringAction->isChecked())
            imageMenu()->imageDitheringAction->trigger();
        imageTools()->imageDitheringBtn->click();
        QTRY_VERIFY(!top()->imageDitherPanelController->isBusy());
    }

    // Ok of the dithering tool, until its picture is placed (or refused), and the tool closed.
    void placeDithered()
    {
        ImageDitherGroupBox *box = imageTools()->imageDitherGroupBox;
        box->okBtn->click();
        QTRY_VERIFY(!top()->imageDitherPanelController->isBusy());
        box->cancelBtn->click();
    }

    MV_TextItem *addText(const QString &text)
    {
        MV_TextItem *item = scene()->addTextItem(text, QStringLiteral("Text"), QTransform::fromTranslate(60, 10));
        selectOnly(item);
        return item;
    }

    // Saves the current document, then opens a copy of its file in a tab of its own; the
    // document saved stays current... until the copy opens.
    Document *saveAndOpenAgain(const QString &name)
    {
        const QString saved = app->dir() + QLatin1Char('/') + name + QStringLiteral(".vtd");
        prompts->fileAnswers << QStringList{saved};
        app->menu()->saveAsAction->trigger();
        const QString copy = app->dir() + QLatin1Char('/') + name + QStringLiteral(" again.vtd");
        if (!QFile::copy(saved, copy))
            return nullptr;
        return openFile(copy);
    }

    Document *openFile(const QString &path)
    {
        const int tabs = app->tabs()->count();
        prompts->fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        if (!QTest::qWaitFor([this] { return !central()->isOpening(); }, 60000))
            return nullptr;
        if (app->tabs()->count() == tabs)
            return nullptr;
        return central()->currentDocument;
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->resize(1600, 900);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        prompts.reset(new PromptRecorder);
    }
    void cleanup()
    {
        prompts.reset();
        app.reset();
    }

    // Three pictures of 192 megapixels each, within the limit of one picture, through one Add
    // Images: two come in, the third would bring the document to 576 megapixels and is refused
    // with the message; it is read (it may have proved one of the two) and let go.
    void theThirdOfThreeLargePicturesIsRefused()
    {
        const QSize size(12000, 16000);
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            const QString path = app->dir() + QStringLiteral("/large %1.png").arg(i + 1);
            QVERIFY(libtest::writeFile(path, picturetest::greyPngWithRow(size, 100 * i, 255)));
            paths << path;
        }
        addImages(paths);
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Problem! with large 3"));
        QCOMPARE(prompts->messages.first().text,
                 QStringLiteral("The pictures of this document would come to 576,000,000 pixels together, more than "
                                "the limit of 500 megapixels (500,000,000 pixels) for one document. \"large 3.png\" "
                                "was not added."));
        const QList<MV_ImageItem *> in = images();
        QCOMPARE(in.size(), 2);
        QCOMPARE(scene()->undoStack->count(), 1);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(in.at(i)->name, QStringLiteral("large %1.png").arg(i + 1));
            const QImage &picture = in.at(i)->currentImage;
            QCOMPARE(picture.size(), size);
            QCOMPARE(int(picture.constScanLine(100 * i)[5]), 255);
            QCOMPARE(int(picture.constScanLine(100 * (1 - i))[5]), 0);
        }
        QCOMPARE(DocumentPictures(scene()).pixels(), qint64(384000000));
    }

    // Through each way, a document reaches the limit, the same step once more is refused with
    // its message and adds or changes nothing (where the way can bring a picture more: copies
    // share their source's pictures), and the document saved opens again picture for picture.
    void aDocumentAtTheLimitOpensAgain_data()
    {
        QTest::addColumn<Way>("way");
        QTest::newRow("Add Images") << Way::AddImages;
        QTest::newRow("library item") << Way::LibraryItem;
        QTest::newRow("paste from another document") << Way::Paste;
        QTest::newRow("ungroup (copies of the members)") << Way::Ungroup;
        QTest::newRow("linear pattern") << Way::LinearPattern;
        QTest::newRow("circular pattern") << Way::CircularPattern;
        QTest::newRow("invert") << Way::Invert;
        QTest::newRow("trim") << Way::Trim;
        QTest::newRow("crop") << Way::Crop;
        QTest::newRow("erase") << Way::Erase;
        QTest::newRow("adjustments") << Way::Adjust;
        QTest::newRow("dithering") << Way::Dither;
        QTest::newRow("text to image") << Way::TextToImage;
    }
    void aDocumentAtTheLimitOpensAgain()
    {
        QFETCH(Way, way);
        const int margin = way == Way::Trim ? 10 : 0;
        QStringList files;
        for (int seed = 1; seed <= 4; ++seed)
            files << writePicture(QStringLiteral("%1.png").arg(QChar('a' + seed - 1)), pattern(seed, margin));
        if (way == Way::LibraryItem) {
            QDir(app->dir()).mkpath(QStringLiteral("savedLibraryProperties"));
            for (int seed : {2, 3})
                QVERIFY(libtest::writeFile(
                    app->dir() + QStringLiteral("/savedLibraryProperties/%1.vtdl").arg(QChar('a' + seed - 1)),
                    picturetest::libraryItemOfPicture(pngOf(pattern(seed)), QString(QChar('a' + seed - 1)))));
        }
        Document *document = central()->currentDocument;
        std::unique_ptr<picturesize::TogetherLimitForTests> limit;
        // The step that is to be refused, and what its message ends with; none where the way
        // brings no picture the document does not hold.
        std::function<void()> refusedStep;
        QString outcome;
        // The pixels of the picture the refused step would bring.
        qint64 brought = P;
        QList<MV_ImageItem *> unchanged;

        switch (way) {
        case Way::AddImages:
            limit.reset(new picturesize::TogetherLimitForTests(3 * P));
            addImages(files.mid(0, 3));
            refusedStep = [&] { addImages({files.at(3)}); };
            outcome = QStringLiteral("\"d.png\" was not added.");
            break;
        case Way::LibraryItem:
            addImages({files.at(0)});
            limit.reset(new picturesize::TogetherLimitForTests(2 * P));
            insertDefaultItem(QStringLiteral("b"));
            refusedStep = [&] { insertDefaultItem(QStringLiteral("c")); };
            outcome = QStringLiteral("The library item \"c.vtdl\" was not inserted.");
            break;
        case Way::Paste: {
            addImages({files.at(0)});
            app->menu()->newPlotAction->trigger();
            Document *other = central()->currentDocument;
            addImages(files.mid(1, 2));
            const QList<MV_ImageItem *> others = images();
            limit.reset(new picturesize::TogetherLimitForTests(2 * P));
            const auto pasteFromOther = [&, other, others](int which) {
                app->tabs()->setCurrentWidget(other->view);
                selectOnly(others.at(which));
                app->menu()->copyAction->trigger();
                app->tabs()->setCurrentWidget(document->view);
                app->menu()->pasteAction->trigger();
            };
            pasteFromOther(0);
            refusedStep = [pasteFromOther] { pasteFromOther(1); };
            outcome = QStringLiteral("Nothing was pasted.");
            break;
        }
        case Way::Ungroup: {
            addImages({files.at(0)});
            QPainterPath square;
            square.addRect(0, 0, 5, 5);
            MV_GroupItem *group = scene()->addGroupItem(
                {new MV_ImageItem(pattern(2), QStringLiteral("b"), QTransform::fromTranslate(10, 10)),
                 new MV_DrawingItem(square, QStringLiteral("square"), QTransform())},
                QStringLiteral("group"));
            limit.reset(new picturesize::TogetherLimitForTests(2 * P));
            selectOnly(group);
            const int steps = scene()->undoStack->count();
            window()->contextMenu->unGroupAction->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(scene()->undoStack->count(), steps + 1, 20000);
            QCOMPARE(images().size(), 2);
            break;
        }
        case Way::LinearPattern:
        case Way::CircularPattern: {
            addImages(files.mid(0, 2));
            limit.reset(new picturesize::TogetherLimitForTests(2 * P));
            selectOnly(images().at(1));
            window()->centralWidget->leftPanel->headerWidget->utilitiesTabBtn->click();
            if (way == Way::LinearPattern) {
                utilitiesPage()->linearGroupBox->xColumnsTxt->setCurrentText(QStringLiteral("3"));
                utilitiesPage()->linearGroupBox->yRowsTxt->setCurrentText(QStringLiteral("1"));
                utilitiesPage()->linearGroupBox->okBtn->click();
            } else {
                utilitiesPage()->circularPatternBtn->click();
                utilitiesPage()->circularGroupBox->copiesTxt->setCurrentText(QStringLiteral("3"));
                utilitiesPage()->circularGroupBox->okBtn->click();
            }
            QCOMPARE(images().size(), 5);
            break;
        }
        case Way::Invert:
        case Way::Trim:
        case Way::Erase:
        case Way::Adjust: {
            addImages(files.mid(0, 2));
            const qint64 added = way == Way::Trim ? (Small.width() - 2 * margin) * (Small.height() - 2 * margin) : P;
            limit.reset(new picturesize::TogetherLimitForTests(2 * P + added));
            brought = added;
            const auto edit = [this, way](MV_ImageItem *image) {
                selectOnly(image);
                if (way == Way::Invert) {
                    imageMenu()->imageInvertAction->trigger();
                } else if (way == Way::Trim) {
                    imageMenu()->imageTrimAction->trigger();
                } else if (way == Way::Erase) {
                    placeFrame(imageMenu()->imageEraseAction, image, QRect(5, 5, 10, 10));
                    imageMenu()->imageEraseAction->trigger();
                } else {
                    imageMenu()->imageAdjustmentsAction->trigger();
                    imageTools()->imageEffectsGroupBox->brightSlider->setValue(40);
                    imageTools()->imageEffectsGroupBox->okBtn->click();
                }
            };
            edit(images().at(0));
            const QList<MV_ImageItem *> both = images();
            refusedStep = [edit, both] { edit(both.at(1)); };
            outcome = QStringLiteral("The image was left as it was.");
            unchanged << both.at(1);
            break;
        }
        case Way::Crop: {
            addImages(files.mid(0, 2));
            MV_ImageItem *first = images().at(0);
            selectOnly(first);
            const QRect kept = placeFrame(imageMenu()->imageCropAction, first, QRect(5, 5, 20, 10));
            QVERIFY(!kept.isEmpty() && kept.size() != Small);
            brought = kept.width() * kept.height();
            limit.reset(new picturesize::TogetherLimitForTests(2 * P + brought));
            imageMenu()->imageCropAction->trigger();
            MV_ImageItem *second = images().at(1);
            refusedStep = [this, second] {
                selectOnly(second);
                placeFrame(imageMenu()->imageCropAction, second, QRect(5, 5, 20, 10));
                imageMenu()->imageCropAction->trigger();
            };
            outcome = QStringLiteral("The image was left as it was.");
            unchanged << second;
            break;
        }
        case Way::Dither: {
            addImages(files.mid(0, 2));
            const QList<MV_ImageItem *> both = images();
            selectOnly(both.at(0));
            openDither();
            const QSize dithered = top()->imageDitherPanelController->resizedImage.size();
            brought = picturesize::pixelsOf(dithered);
            limit.reset(new picturesize::TogetherLimitForTests(2 * P + brought));
            placeDithered();
            QCOMPARE(images().size(), 3);
            refusedStep = [this, both] {
                selectOnly(both.at(1));
                openDither();
                placeDithered();
            };
            outcome = QStringLiteral("The dithered picture was not added.");
            break;
        }
        case Way::TextToImage: {
            addImages(files.mid(0, 2));
            MV_TextItem *other = addText(QStringLiteral("Cd"));
            MV_TextItem *text = addText(QStringLiteral("Ab"));
            limit.reset(new picturesize::TogetherLimitForTests(
                2 * P + picturesize::pixelsOf(textconversion::imageSize(text->boundingRect().size()))));
            TextToolsTopFrame *textTools = top()->topPanel->stackedToolsWidget->textToolsTopFrame;
            textTools->textToImageBtn->click();
            QCOMPARE(images().size(), 3);
            brought = picturesize::pixelsOf(textconversion::imageSize(other->boundingRect().size()));
            refusedStep = [this, textTools, other] {
                selectOnly(other);
                textTools->textToImageBtn->click();
            };
            outcome = QStringLiteral("No picture was made of the text.");
            break;
        }
        }
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(central()->currentDocument, document);
        // At the limit, without a word (the dithering tool's notice aside).
        for (const Prompt::Message &message : qAsConst(prompts->messages))
            QVERIFY2(message.title == QStringLiteral("Under Development"), qPrintable(message.text));
        QCOMPARE(DocumentPictures(scene()).pixels(), picturesize::maxPixelsTogether());

        if (refusedStep) {
            prompts->messages.clear();
            const int steps = scene()->undoStack->count();
            const int objects = objectsIn(scene());
            QList<qint64> shown;
            for (MV_ImageItem *image : qAsConst(unchanged))
                shown << image->currentImage.cacheKey();
            refusedStep();
            QVERIFY(!QTest::currentTestFailed());
            QStringList texts;
            for (const Prompt::Message &message : qAsConst(prompts->messages))
                if (message.title != QStringLiteral("Under Development"))
                    texts << message.text;
            QCOMPARE(texts.size(), 1);
            const QLocale english(QLocale::English);
            const qint64 limitNow = picturesize::maxPixelsTogether();
            QCOMPARE(texts.first(), QStringLiteral("The pictures of this document would come to %1 pixels together, "
                                                   "more than the limit of 0 megapixels (%2 pixels) for one "
                                                   "document. %3")
                                        .arg(english.toString(limitNow + brought), english.toString(limitNow), outcome));
            app->tabs()->setCurrentWidget(document->view);
            QCOMPARE(scene()->undoStack->count(), steps);
            QCOMPARE(objectsIn(scene()), objects);
            for (int i = 0; i < unchanged.size(); ++i)
                QCOMPARE(unchanged.at(i)->currentImage.cacheKey(), shown.at(i));
            QCOMPARE(DocumentPictures(scene()).pixels(), picturesize::maxPixelsTogether());
        }

        prompts->messages.clear();
        const QList<QImage> saved = storedPictures(scene());
        Document *opened = saveAndOpenAgain(QStringLiteral("at the limit"));
        QVERIFY(opened);
        QVERIFY(opened != document);
        QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.value(0).text));
        const QList<QImage> read = storedPictures(opened->scene);
        QCOMPARE(read.size(), saved.size());
        for (int i = 0; i < saved.size(); ++i)
            QVERIFY2(samePixels(read.at(i), saved.at(i)), qPrintable(QString::number(i)));
        QCOMPARE(DocumentPictures(opened->scene).pixels(), picturesize::maxPixelsTogether());
    }

    // The pictures of Add Images are counted again as they land: a document that took a picture
    // while they were read refuses those that no longer fit, and takes the others.
    void picturesReadMeanwhileCountAsTheyLand()
    {
        const QString a = writePicture(QStringLiteral("a.png"), pattern(1));
        const QString b = writePicture(QStringLiteral("b.png"), pattern(2));
        const picturesize::TogetherLimitForTests limit(2 * P);
        QSignalSpy done(central()->svgImageImportDispatch, &SvgImageImportDispatch::imageImportFinished);
        prompts->fileAnswers << QStringList{a, b};
        app->menu()->addImageAction->trigger();
        // Read in a worker: nothing has landed yet when the document takes a picture of its own.
        QCOMPARE(done.count(), 0);
        scene()->addPlotObject(new MV_ImageItem(pattern(3), QStringLiteral("meanwhile"), QTransform()));
        QVERIFY(done.wait(60000));
        QCOMPARE(prompts->messages.size(), 1);
        QVERIFY2(prompts->messages.first().text.endsWith(QStringLiteral("\"b.png\" was not added.")),
                 qPrintable(prompts->messages.first().text));
        QStringList names;
        for (MV_ImageItem *image : images())
            names << image->name;
        QCOMPARE(names, (QStringList{"meanwhile", "a.png"}));
        QCOMPARE(DocumentPictures(scene()).pixels(), 2 * P);
    }

    // A document whose pictures pass the limit together (as an earlier version saved them) is
    // opened only if the user agrees, told the memory they need; one that needs more memory than
    // the machine has is refused.
    void aDocumentOverTheLimitAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        // The machine's memory: its own (-1), or as the system would say it (0: it does not).
        QTest::addColumn<qint64>("machine");
        QTest::newRow("Yes") << QMessageBox::Yes << qint64(-1);
        QTest::newRow("No") << QMessageBox::No << qint64(-1);
        QTest::newRow("the machine's memory unknown, Yes") << QMessageBox::Yes << qint64(0);
        QTest::newRow("more than the machine's memory") << QMessageBox::Yes << qint64(2000000);
    }
    void aDocumentOverTheLimitAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(qint64, machine);
        // Three grey pictures of a megapixel each, 3 MB once read, over a limit of two.
        const QSize size(1000, 1000);
        QList<QByteArray> pictures;
        for (int i = 0; i < 3; ++i)
            pictures << picturetest::greyPngWithRow(size, i, 200);
        const QString path = app->dir() + QStringLiteral("/over.vtd");
        QVERIFY(libtest::writeFile(path, picturetest::documentOfPictures(pictures, {})));
        const picturesize::TogetherLimitForTests limit(2000000);
        std::unique_ptr<platform::PhysicalMemoryForTests> memory;
        if (machine >= 0)
            memory.reset(new platform::PhysicalMemoryForTests(machine));
        const int tabs = app->tabs()->count();
        prompts->answers << answer;

        Document *opened = openFile(path);

        QCOMPARE(prompts->messages.size(), 1);
        const Prompt::Message &message = prompts->messages.first();
        if (machine > 0) {
            QCOMPARE(message.icon, QMessageBox::Critical);
            QCOMPARE(message.text, QStringLiteral("The pictures in \"over.vtd\" need 3 MB of memory, more than the 2 MB "
                                                  "of this computer. Nothing was read."));
            QVERIFY(!opened);
            QCOMPARE(app->tabs()->count(), tabs);
            return;
        }
        QCOMPARE(message.icon, QMessageBox::Question);
        QCOMPARE(message.title, QStringLiteral("Large Document"));
        QCOMPARE(message.defaultButton, QMessageBox::No);
        const QString installed =
            machine < 0 ? QStringLiteral(" (this computer has %1)").arg(memoryText(platform::physicalMemory())) : QString();
        QCOMPARE(message.text,
                 QStringLiteral("The pictures in \"over.vtd\" take 3,000,000 pixels together, more than the limit of 2 "
                                "megapixels (2,000,000 pixels) for one document. Opened, they need 3 MB of memory%1. "
                                "Open it all the same?")
                     .arg(installed));
        if (answer == QMessageBox::No) {
            QVERIFY(!opened);
            QCOMPARE(app->tabs()->count(), tabs);
            return;
        }
        QVERIFY(opened);
        const QList<QImage> read = storedPictures(opened->scene);
        QCOMPARE(read.size(), 6);
        for (int i = 0; i < 3; ++i) {
            const QImage expected = QImage::fromData(pictures.at(i), "png");
            QCOMPARE(read.at(2 * i), expected);
            QCOMPARE(read.at(2 * i + 1), expected);
        }
        QCOMPARE(opened->scene->undoStack->count(), 0);
        QVERIFY(opened->filePath == path);
    }
};

VT_REGISTER_TEST(TestPicturesTogether);
#include "tst_picturestogether.moc"
