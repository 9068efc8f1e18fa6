// Damaged pictures through every way a picture comes into a document as the user brings it:
// each is refused with a message naming the file and what is wrong, and nothing comes in.
#include "damagedpictures.h"
#include "pictureways.h"
#include "testregistry.h"

using namespace pictureways;

class TestDamagedPictures : public QObject, public PictureWays
{
    Q_OBJECT
private slots:
    void init() { showWindow(); }
    void cleanup() { app.reset(); }

    // A damaged picture is refused with a message naming the file and what is wrong, and
    // nothing comes in: every kind of file through Add Images; through the other ways, the PNG
    // pictures documents and library items store, whose chunks are whole and whose rows end
    // early or are damaged (a picture cut short in a record is a record cut short).
    void damagedPicturesAreRefusedEveryWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("pictureName");
        QTest::addColumn<QString>("fault");
        for (const picturetest::DamagedPicture &each : picturetest::damagedPictures())
            QTest::newRow(qPrintable("Add Images, " + each.name)) << QStringLiteral("Add Images") << each.bytes
                                                                 << each.fileName << each.fault;
        for (const QString &way : ways.mid(1))
            for (const picturetest::DamagedPicture &each : picturetest::damagedStoredPictures())
                QTest::newRow(qPrintable(way + ", " + each.name)) << way << each.bytes << each.fileName << each.fault;
    }
    void damagedPicturesAreRefusedEveryWay()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, picture);
        QFETCH(QString, pictureName);
        QFETCH(QString, fault);
        const WayFile file = placeFile(way, picture, pictureName);
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        const int tabs = app->tabs()->count();

        bringIn(way, file, prompts);

        QCOMPARE(prompts.messages.size(), 1);
        QString expected = way == QLatin1String("Add Images")
                               ? QStringLiteral("The picture in \"%1\" cannot be read: %2. It was not read.")
                               : QStringLiteral("A picture in \"%1\" cannot be read: %2. Nothing was read.");
        expected = expected.arg(file.name, fault);
        if (fault.isEmpty())
            expected = QStringLiteral("Unable to load the specific image!");
        QCOMPARE(prompts.messages.first().text, expected);
        QCOMPARE(app->tabs()->count(), tabs);
        QCOMPARE(central()->currentScene, scene);
        QCOMPARE(imagesIn(scene), 0);
        QCOMPARE(scene->undoStack->count(), 0);
    }

};

VT_REGISTER_TEST(TestDamagedPictures);
#include "tst_damagedpictures.moc"
