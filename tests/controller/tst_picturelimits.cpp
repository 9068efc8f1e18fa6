// Pictures over the size limits, through every way a picture comes into a document as the user
// brings it (Add Images, File > Open, a click on a Default, Custom or Mobile library item), in
// every kind whose header declares its size: each small file declares a picture just over 200
// megapixels and decodes to all of it; each is refused with a message naming the file and the
// limit, nothing comes in, no tab is made (not even for a moment), and the process's memory
// hardly grows. A picture
// within the limits comes in through the same ways, read while the window goes on; closing the
// document meanwhile drops it.
#include "peakmemory.h"
#include "pictureways.h"
#include "testregistry.h"

#include <QBuffer>
#include <QImageWriter>

Q_DECLARE_METATYPE(picturetest::Kind)

using namespace pictureways;

class TestPictureLimits : public QObject, public PictureWays
{
    Q_OBJECT

private slots:
    void init() { showWindow(); }
    void cleanup() { app.reset(); }

    void oversizedPicturesAreRefusedEveryWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<Kind>("kind");
        for (const QString &way : ways)
            for (Kind kind : picturetest::allKinds())
                QTest::newRow(qPrintable(way + ", " + picturetest::kindName(kind))) << way << kind;
    }
    void oversizedPicturesAreRefusedEveryWay()
    {
        QFETCH(QString, way);
        QFETCH(Kind, kind);
        // 200,024,449 pixels: just over 200 megapixels, decoded to 25 MB (one-bit) to 800 MB (RGB).
        const QByteArray picture = picturetest::declaredPicture(kind, QSize(14143, 14143));
        QVERIFY(picture.size() < 1024 * 1024);
        const WayFile file = placeFile(way, picture, kind);
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        const int tabs = app->tabs()->count();
        const libtest::PeakMemory peak;
        QSignalSpy tabChanges(app->tabs(), &QTabWidget::currentChanged);

        bringIn(way, file, prompts);

        QCOMPARE(prompts.messages.size(), 1);
        const QString text = prompts.messages.first().text;
        QVERIFY2(text.contains('"' + file.name + '"') && text.contains(QStringLiteral("14,143 x 14,143"))
                     && text.contains(QStringLiteral("more than the limit of 200 megapixels")),
                 qPrintable(text));
        // Nothing came in, and no tab was made.
        QCOMPARE(app->tabs()->count(), tabs);
        QCOMPARE(tabChanges.count(), 0);
        QCOMPARE(central()->currentScene, scene);
        QCOMPARE(imagesIn(scene), 0);
        QCOMPARE(scene->undoStack->count(), 0);
        if (peak.resettable) {
            const double grownMb = peak.grownKb() / 1024.0;
            QVERIFY2(grownMb < 64 + libtest::SanitizerHeldBackMb, qPrintable(QStringLiteral("%1 MB").arg(grownMb)));
        }
    }

    // A picture within the limits comes in the same ways, whole.
    void picturesWithinTheLimitsComeIn_data()
    {
        QTest::addColumn<QString>("way");
        for (const QString &way : ways)
            QTest::newRow(qPrintable(way)) << way;
    }
    void picturesWithinTheLimitsComeIn()
    {
        QFETCH(QString, way);
        const QByteArray picture = picturetest::declaredPicture(Kind::PngGrey, QSize(4000, 3000));
        const WayFile file = placeFile(way, picture, Kind::PngGrey);
        PromptRecorder prompts;
        bringIn(way, file, prompts);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.value(0).text));
        MV_QGraphicsScene *scene = central()->currentScene;
        QTRY_COMPARE(imagesIn(scene), 1);
        MV_ImageItem *image = nullptr;
        for (QGraphicsItem *item : scene->items())
            if (item->type() == ItemType::Image)
                image = static_cast<MV_ImageItem *>(item);
        QCOMPARE(image->sourceImage.size(), QSize(4000, 3000));
        QCOMPARE(image->pixmapItem->pixmap().size(), QSize(4000, 3000));
    }

    // Add Images returns before its picture is read: the window goes on, and the picture lands
    // in the document that was current, selected, in one step; a document closed meanwhile
    // drops it.
    void addImagesReadsInTheBackground()
    {
        QImage photo(3000, 2000, QImage::Format_Grayscale8);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.scanLine(y)[x] = uchar((x * 7 + y * 13) % 251);
        const QString path = app->dir() + QStringLiteral("/photo.png");
        QVERIFY(QImageWriter(path, "png").write(photo));
        PromptRecorder prompts;
        SvgImageImportDispatch *dispatch = central()->svgImageImportDispatch;
        for (bool closeMeanwhile : {false, true}) {
            app->menu()->newPlotAction->trigger();
            Document *document = central()->currentDocument;
            QPointer<MV_QGraphicsScene> scene = document->scene;
            QSignalSpy done(dispatch, &SvgImageImportDispatch::imageImportFinished);
            prompts.fileAnswers << QStringList{path};
            app->menu()->addImageAction->trigger();
            // Back at once, nothing in yet.
            QCOMPARE(done.count(), 0);
            QCOMPARE(imagesIn(scene), 0);
            if (closeMeanwhile) {
                emit app->tabs()->tabCloseRequested(app->tabs()->indexOf(document->view));
                QVERIFY(done.wait(60000));
                QTRY_VERIFY(!scene);
                continue;
            }
            // Another document made current meanwhile: the picture goes where it was asked for.
            app->menu()->newPlotAction->trigger();
            QVERIFY(done.wait(60000));
            QCOMPARE(imagesIn(scene), 1);
            QCOMPARE(imagesIn(central()->currentScene), 0);
            QCOMPARE(scene->undoStack->count(), 1);
            QCOMPARE(scene->selectionList.size(), 1);
            auto *image = static_cast<MV_ImageItem *>(scene->selectionList.first());
            QCOMPARE(image->sourceImage, photo);
            QCOMPARE(image->thread(), QThread::currentThread());
        }
        QVERIFY(prompts.messages.isEmpty());
    }
};

VT_REGISTER_TEST(TestPictureLimits);
#include "tst_picturelimits.moc"
