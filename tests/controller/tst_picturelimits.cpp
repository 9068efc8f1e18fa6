// Pictures over the size limits, through every way a picture comes into a document as the user
// brings it (Add Images, File > Open, a click on a Default, Custom or Mobile library item), in
// every kind whose header declares its size: each small file declares a picture just over 200
// megapixels and decodes to all of it; each is refused with a message naming the file and the
// limit, nothing comes in, no tab is made (not even for a moment), and the process's memory
// hardly grows. A picture
// within the limits comes in through the same ways, read while the window goes on; closing the
// document meanwhile drops it.
#include "declaredpictures.h"
#include "libraryfixtures.h"
#include "libraryfill.h"
#include "peakmemory.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"

#include "app/mainmenu.h"
#include "controller/importdispatch_svgimage.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "model/itemtypes.h"
#include "model/mv_imageitem.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qpushbutton.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using picturetest::Kind;

Q_DECLARE_METATYPE(picturetest::Kind)

namespace {

// The ways in, as the user takes them.
const QStringList ways{"Add Images", "File > Open", "Default library item", "Custom library item",
                       "Mobile library item"};

int imagesIn(const MV_QGraphicsScene *scene)
{
    int count = 0;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Image)
            ++count;
    return count;
}

} // namespace

class TestPictureLimits : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    CentralWindowController *central() const { return app->central(); }
    LibraryHeaderWidget *libraryPage() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }
    LibraryPanelController *library() const
    {
        return app->window->controller->leftPanelController->libraryPanelController;
    }

    // The file the way reads, holding `picture` as the way stores pictures; its name, and the
    // text of its row for the library ways.
    struct WayFile {
        QString path;
        QString name;
        QString row;
    };
    WayFile placeFile(const QString &way, const QByteArray &picture, Kind kind) const
    {
        QDir dir(app->dir());
        WayFile file;
        QByteArray bytes = picturetest::libraryItemOfPicture(picture, QStringLiteral("photo"));
        if (way == QLatin1String("Add Images")) {
            file.name = "photo." + picturetest::suffix(kind);
            bytes = picture;
        } else if (way == QLatin1String("File > Open")) {
            file.name = QStringLiteral("photo.vtd");
            bytes = picturetest::documentOfPictures({picture}, {QStringLiteral("photo")});
        } else if (way == QLatin1String("Default library item")) {
            file.name = QStringLiteral("savedLibraryProperties/photo.vtdl");
            file.row = QStringLiteral("photo");
        } else if (way == QLatin1String("Custom library item")) {
            file.name = QStringLiteral("savedLibraryProperties/photo.vtl");
            file.row = QStringLiteral("photo.vtl");
        } else {
            file.name = QStringLiteral("savedMobileProperties/photo.vtml");
            file.row = QStringLiteral("photo.vtml");
        }
        dir.mkpath(QFileInfo(dir.filePath(file.name)).path());
        file.path = dir.filePath(file.name);
        file.name = QFileInfo(file.path).fileName();
        libtest::writeFile(file.path, bytes);
        return file;
    }

    // Brings the file in as the user does, and waits until the way has done with it.
    void bringIn(const QString &way, const WayFile &file, PromptRecorder &prompts)
    {
        if (way == QLatin1String("Add Images")) {
            QSignalSpy done(central()->svgImageImportDispatch, &SvgImageImportDispatch::imageImportFinished);
            prompts.fileAnswers << QStringList{file.path};
            app->menu()->addImageAction->trigger();
            QVERIFY(done.count() > 0 || done.wait(60000));
            return;
        }
        if (way == QLatin1String("File > Open")) {
            prompts.fileAnswers << QStringList{file.path};
            app->menu()->openAction->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 60000);
            return;
        }
        // The library page with its Image items shown, the section of the way open.
        app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        LibraryHeaderWidget *page = libraryPage();
        page->imageCheckBox->click();
        ImageTitleGB *section = way.startsWith(QLatin1String("Default")) ? page->defaultTitleGB
                                : way.startsWith(QLatin1String("Custom")) ? page->customTitleGB
                                                                           : page->mobileTitleGB;
        QTreeWidget *tree = way.startsWith(QLatin1String("Default")) ? static_cast<QTreeWidget *>(page->defaultTreeWidget)
                            : way.startsWith(QLatin1String("Custom")) ? static_cast<QTreeWidget *>(page->customTreeWidget)
                                                                       : static_cast<QTreeWidget *>(page->mobileTreeWidget);
        section->hideBtn->setChecked(true);
        QVERIFY(libraryfill::waitForLists(library()));
        const QList<QTreeWidgetItem *> rows = tree->findItems(file.row, Qt::MatchExactly);
        QVERIFY2(rows.size() == 1, qPrintable(file.row));
        QSignalSpy done(library(), &LibraryPanelController::insertionFinished);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(rows.first()).center());
        QVERIFY(done.count() > 0 || done.wait(60000));
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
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
