/*
 * Runs image and SVG imports through the dispatch object, with dialog answers queued in a
 * recorder, and checks what reaches the scene, the undo stack and the message list. The input
 * files are written to a temporary folder that lives as long as the test. Imports end from the
 * event loop, so the spies are connected before the call and the test then waits for the finish
 * signal or for a message. Only after that are objects, names and undo steps compared.
 */
#include "controller/importdispatch_svgimage.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_svgsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

// The suffix of name chooses the format, so "a.png" and "c.bmp" are written by different encoders.
QString writeImage(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    // The destructor closes the file on return, so the bytes are on disk before the caller uses
    // the path.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

} // namespace

class TestImageImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        svgtest::quietDebugOutput(true);
    }
    void cleanupTestCase()
    {
        svgtest::quietDebugOutput(false);
    }

    void names_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "/a/b/photo.png" << "photo.png";
        // The name is cut at the first dot and only the last suffix is put back, with its case
        // kept.
        QTest::newRow("two dots") << "/a/photo.final.JPG" << "photo.JPG";
    }
    void names()
    {
        QFETCH(QString, file);
        QTEST(importedImageName(file), "name");
    }

    void sizeAt300Dpi()
    {
        QTemporaryDir dir;
        QImage image(300, 600, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // The item is not put in a scene here, so the test owns it and must delete it.
        std::unique_ptr<MV_ImageItem> item(importImageFile(writeImage(dir, "p.png", image)).item);
        QVERIFY(item);
        QCOMPARE(item->name, QStringLiteral("p.png"));
        // The rectangle is in image pixels and the scene in millimetres: 300 pixels at 300 per
        // inch are one inch, 25.4 mm, and 600 pixels are 50.8 mm.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, 300, 600));
        QVERIFY(qAbs(r.width() - 25.4) < 1e-9 && qAbs(r.height() - 50.8) < 1e-9);
        QCOMPARE(r.topLeft(), QPointF(0, 0));
        QCOMPARE(item->sourceImage.format(), QImage::Format_Grayscale8);
    }

    void severalImagesOneStep()
    {
        QTemporaryDir dir;
        QImage rgba(4, 4, QImage::Format_ARGB32);
        rgba.fill(Qt::transparent);
        QImage colour(6, 2, QImage::Format_RGB32);
        colour.fill(Qt::blue);
        // The unreadable file stands between two good ones, which shows that a failure does not
        // stop the files after it.
        const QStringList files{writeImage(dir, "a.png", rgba), writeText(dir, "broken.png", "not an image"),
                                writeImage(dir, "c.bmp", colour)};
        svgtest::DispatchScene s;
        PromptRecorder rec;
        rec.fileAnswers << files;
        QSignalSpy zoom(s.scene.get(), &MV_QGraphicsScene::zoomToSelectionSignal);
        QSignalSpy landed(&s.dispatch, &SvgImageImportDispatch::imageImportFinished);
        s.dispatch.addImageItemToCurrentDocumentScene();
        // wait() counts only signals that arrive while it runs, so this also requires that the
        // import has not finished inside the call above.
        QVERIFY(landed.wait(10000));

        QCOMPARE(rec.fileRequests.first().caption, QStringLiteral("Open Image"));
        QVERIFY(rec.fileRequests.first().filter.endsWith(QLatin1String(";;All files (*)")));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().title, QStringLiteral("Problem! with broken"));
        QCOMPARE(rec.messages.first().text, QStringLiteral("Unable to load the specific image!"));

        // Both images share one undo step, which is why the single undo() at the end must empty
        // the scene.
        QCOMPARE(s.scene->undoStack->count(), 1);
        QCOMPARE(s.scene->undoStack->undoText(), QStringLiteral("Add Multiple"));
        const QList<MV_PlotObject *> objects = s.topLevelObjects();
        QCOMPARE(objects.size(), 2);
        QStringList names;
        for (MV_PlotObject *o : objects) {
            names << o->name;
            QVERIFY(o->isSelected());
            QCOMPARE(o->type(), 65541);
        }
        // Sorted because the order of the objects in the scene is not part of what is tested.
        names.sort();
        QCOMPARE(names, (QStringList{"a.png", "c.bmp"}));
        QCOMPARE(zoom.count(), 1);
        auto *transparent = dynamic_cast<MV_ImageItem *>(objects.first()->name == "a.png" ? objects.first() : objects.last());
        // Qt::transparent is black with zero alpha, so merely dropping the alpha would give 0. A
        // value of 255 shows that transparent pixels become white, which is the blank paper.
        QCOMPARE(qGray(transparent->sourceImage.pixel(2, 2)), 255);

        s.scene->undoStack->undo();
        QVERIFY(s.topLevelObjects().isEmpty());
    }

    void cancelledDialogAddsNothing()
    {
        svgtest::DispatchScene s;
        PromptRecorder rec;
        // No file answer is queued, which stands for a dialog closed without a choice. Not even an
        // empty undo step may remain.
        s.dispatch.addImageItemToCurrentDocumentScene();
        QCOMPARE(s.scene->undoStack->count(), 0);
    }

    void svgBecomesOneGroup()
    {
        QTemporaryDir dir;
        // 20 mm for 40 units makes each unit 0.5 mm. The three shapes include one inside a
        // translated group, so both the scale and the nested transform are tested.
        const QString file = writeText(dir, "three.svg",
            "<svg width='20mm' height='20mm' viewBox='0 0 40 40'><path d='M0 0 L10 0'/>"
            "<g transform='translate(5)'><circle cx='10' cy='10' r='5'/></g><rect width='4' height='8'/></svg>");
        svgtest::DispatchScene s;
        PromptRecorder rec;
        rec.fileAnswers << QStringList{file};
        QSignalSpy finished(&s.dispatch, &SvgImageImportDispatch::svgImportFinished);
        s.dispatch.addSVGItemToCurrentDocumentScene();
        QCOMPARE(rec.fileRequests.first().caption, QStringLiteral("Open SVG"));
        QCOMPARE(rec.fileRequests.first().filter, QStringLiteral("SVG Files (*.svg)"));
        // The box must be up as soon as the call returns and gone once the finish signal has
        // arrived.
        QVERIFY(s.dispatch.svgWaitBox);
        QCOMPARE(s.dispatch.svgWaitBox->text(), QStringLiteral("Please wait, fetching SVG file..."));
        QVERIFY(finished.wait(10000));
        QVERIFY(!s.dispatch.svgWaitBox);

        QCOMPARE(s.scene->undoStack->count(), 1);
        const QList<MV_PlotObject *> objects = s.topLevelObjects();
        QCOMPARE(objects.size(), 1);
        auto *group = dynamic_cast<MV_GroupItem *>(objects.first());
        QVERIFY(group);
        QCOMPARE(group->name, QStringLiteral("SVG Item: 3 Paths"));
        QCOMPARE(group->plotMode, 2);
        QVERIFY(group->isSelected());
        QCOMPARE(group->drawingChildren.size(), 3);
        // The numbers in the names start at 0, so the second shape of the document is "Path 1 of
        // 3".
        QCOMPARE(group->drawingChildren.at(1)->name, QStringLiteral("SVG Item: Path 1 of 3"));
        QCOMPARE(group->drawingChildren.at(1)->plotMode, 2);
        // The centre (10, 10) moves to (15, 10), so with radius 5 the circle covers 10 to 20 by 5
        // to 15 units, which is (5, 2.5) with size 5 x 5 in mm. The bounds may differ by 0.1 mm
        // inwards and 1 mm outwards, which leaves room for a pen margin.
        const QRectF circle = group->drawingChildren.at(1)->sceneBoundingRect();
        QVERIFY(circle.contains(QRectF(5, 2.5, 5, 5).adjusted(0.1, 0.1, -0.1, -0.1)));
        QVERIFY(QRectF(5, 2.5, 5, 5).adjusted(-1, -1, 1, 1).contains(circle));

        s.scene->undoStack->undo();
        QVERIFY(s.topLevelObjects().isEmpty());
    }

    void svgWithoutShapesGivesEmptyGroup()
    {
        QTemporaryDir dir;
        svgtest::DispatchScene s;
        QSignalSpy finished(&s.dispatch, &SvgImageImportDispatch::svgImportFinished);
        // A path inside defs is a definition and is not drawn, so nothing is counted, yet the
        // group is still added.
        s.dispatch.importSvgFile(writeText(dir, "e.svg", "<svg><defs><path d='M0 0 L1 1'/></defs></svg>"));
        QVERIFY(finished.wait(10000));
        const QList<MV_PlotObject *> objects = s.topLevelObjects();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects.first()->name, QStringLiteral("SVG Item: 0 Paths"));
    }

    void svgFailureShowsReaderText()
    {
        QTemporaryDir dir;
        svgtest::DispatchScene s;
        PromptRecorder rec;
        s.dispatch.importSvgFile(writeText(dir, "bad.svg", "<svg><g></svg>"));
        // This polls for the message while the event loop runs, as a failed import is recognised
        // by its message and not by a finish signal.
        QTRY_COMPARE_WITH_TIMEOUT(rec.messages.size(), 1, 10000);
        QCOMPARE(rec.messages.first().title, QStringLiteral("Error"));
        QCOMPARE(rec.messages.first().icon, QMessageBox::Critical);
        QVERIFY(rec.messages.first().text.startsWith(QLatin1String("SVG Parse Error:: ")));
        QVERIFY(!s.dispatch.svgWaitBox);
        QCOMPARE(s.scene->undoStack->count(), 0);
    }
};
VT_REGISTER_TEST(TestImageImport);
#include "tst_imageimport.moc"
