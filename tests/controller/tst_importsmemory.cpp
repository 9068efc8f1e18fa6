// Each import under a memory budget too small for it, in a shown window: it stops with the
// not-enough-memory message and adds nothing to the document, whether the budget said no or an
// allocation failed; the program goes on.
#include "pictureways.h"
#include "testregistry.h"

#include "model/itemstream.h"
#include "platform/memorybudget.h"

using namespace pictureways;

// Each data row runs one import in three phases: the file is set up and the counts are taken with
// ordinary memory, a budget of 0 covers only the import itself, and the checks run once that
// budget object is gone. The SVG and DXF rows trigger their menu action directly, while the others
// go through the shared helpers placeFile and bringIn.
class TestImportsWithinMemory : public QObject, public PictureWays
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, so no row sees the objects or undo
    // steps of another.
    void init() { showWindow(); }
    void cleanup() { app.reset(); }

    void eachImportStopsAndAddsNothing_data()
    {
        QTest::addColumn<QString>("way");
        // Empty for the library rows: their message needs the name that placeFile returns, so the
        // test body fills it in.
        QTest::addColumn<QString>("expected");
        const QString over = QStringLiteral(": it needs more memory than the program allows itself. Nothing was added.");
        QTest::newRow("Add SVG") << QStringLiteral("Add SVG")
                                 << QStringLiteral("The file \"squares.svg\" could not be imported") + over;
        QTest::newRow("Add DXF") << QStringLiteral("Add DXF")
                                 << QStringLiteral("The file \"squares.dxf\" could not be imported") + over;
        QTest::newRow("Add Images") << QStringLiteral("Add Images")
                                    << QStringLiteral("The picture \"photo.png\" could not be added") + over;
        // The library items say their own names.
        for (const char *library : {"Default library item", "Custom library item", "Mobile library item"})
            QTest::newRow(library) << QString::fromLatin1(library) << QString();
    }
    void eachImportStopsAndAddsNothing()
    {
        QFETCH(QString, way);
        QFETCH(QString, expected);
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        QVERIFY(scene);
        // With one object and its undo step already there, the counts below also show an import
        // that removes something, not only one that adds.
        app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("kept"));
        const int objects = scene->items().size();
        const int steps = scene->undoStack->count();

        WayFile file;
        QString drawing;
        if (way == QLatin1String("Add SVG") || way == QLatin1String("Add DXF")) {
            // Both drawings hold the same closed square with corners (1,1) and (11,11): the SVG as
            // a relative path, the DXF as a polyline of four vertices.
            const bool svg = way == QLatin1String("Add SVG");
            drawing = app->dir() + (svg ? QStringLiteral("/squares.svg") : QStringLiteral("/squares.dxf"));
            libtest::writeFile(drawing, svg ? QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30mm\" "
                                                          "height=\"30mm\" viewBox=\"0 0 30 30\"><path d=\"M1 1 h10 v10 "
                                                          "h-10 z\"/></svg>\n")
                                            : QByteArray("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
                                                         "10\n1\n20\n1\n10\n11\n20\n1\n10\n11\n20\n11\n10\n1\n20\n11\n"
                                                         "0\nENDSEC\n0\nEOF\n"));
        } else {
            file = placeFile(way, picturetest::greyPngWithRow(QSize(1000, 600), 3, 90), QStringLiteral("photo.png"));
            // The lists are filled before: their thumbnails are read with the memory there is.
            showLibraryList(way);
            QVERIFY(libraryfill::waitForLists(library()));
            if (expected.isEmpty())
                expected = QStringLiteral("The library item \"%1\" could not be inserted: it needs more memory than the "
                                          "program allows itself. Nothing was added.")
                               .arg(file.name);
        }
        {
            // The inner block ends this object's life right after the import. The wait for the
            // message has to stay inside it, or an import still running would get its memory back.
            const platform::MemoryBudgetForTests none(0);
            if (!drawing.isEmpty()) {
                // Queued before the trigger, so that the answer is ready when the action asks for
                // a file.
                prompts.fileAnswers << QStringList{drawing};
                (way == QLatin1String("Add SVG") ? app->menu()->addSVGAction : app->menu()->addDXFAction)->trigger();
                // The message may come after trigger() has returned, so events are processed until
                // it is there, for at most 20 seconds.
                QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 20000);
            } else {
                bringIn(way, file, prompts);
            }
        }
        // A failed comparison leaves the function, so first() below is not reached with an empty
        // list.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(prompts.messages.first().text, expected);
        // Gives work still queued 50 ms to run, so that an object added late shows in the counts.
        QTest::qWait(50);
        QCOMPARE(central()->currentScene, scene);
        QCOMPARE(scene->items().size(), objects);
        QCOMPARE(scene->undoStack->count(), steps);
    }
};

VT_REGISTER_TEST(TestImportsWithinMemory);
#include "tst_importsmemory.moc"
