// Damaged pictures through every way a picture comes into a document as the user brings it: a
// picture file or library item is refused with a message naming the file and what is wrong, and
// nothing comes in; a document opens up to the record that holds the damaged picture, as it
// does up to any damaged record.
#include "damagedpictures.h"
#include "pictureways.h"
#include "testregistry.h"

#include "model/itemstream.h"
#include "model/mv_groupitem.h"

using namespace pictureways;

namespace {

// The records of `objects`, as a document file stores them; the objects go.
QByteArray recordsOf(const QList<MV_PlotObject *> &objects)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    for (MV_PlotObject *object : objects)
        writeItemRecord(out, object);
    qDeleteAll(objects);
    return bytes;
}

MV_DrawingItem *square(const QString &name, double x)
{
    QPainterPath path;
    path.addRect(x, 0, 10, 10);
    return new MV_DrawingItem(path, name, QTransform());
}

// A grey picture that only the group below holds.
QImage memberPicture()
{
    QImage picture(3, 2, QImage::Format_Grayscale8);
    picture.fill(77);
    return picture;
}

// The record of the object that holds `damaged`, a PNG file's bytes, placed as `placement` says.
QByteArray damagedRecord(const QString &placement, const QByteArray &damaged, const QByteArray &whole)
{
    if (placement == QLatin1String("the picture an edited image shows"))
        return picturetest::documentOfPictures({whole}, {QStringLiteral("Damaged photo")}, {damaged});
    if (placement == QLatin1String("the source of an edited image"))
        return picturetest::documentOfPictures({damaged}, {QStringLiteral("Damaged photo")}, {whole});
    if (placement.startsWith(QLatin1String("a member of a group"))) {
        MV_PlotObject *member = new MV_ImageItem(memberPicture(), QStringLiteral("Damaged photo"), QTransform());
        if (placement.endsWith(QLatin1String("inside a group")))
            member = new MV_GroupItem({member, square(QStringLiteral("Inner member"), 60)},
                                      QStringLiteral("Inner group"), QTransform());
        auto *group = new MV_GroupItem({square(QStringLiteral("Member"), 40), member}, QStringLiteral("Damaged group"),
                                       QTransform());
        return picturetest::withPictureStoredAs(recordsOf({group}), memberPicture(), damaged);
    }
    return picturetest::documentOfPictures({damaged}, {QStringLiteral("Damaged photo")});
}

} // namespace

class TestDamagedPictures : public QObject, public PictureWays
{
    Q_OBJECT
private slots:
    void init() { showWindow(); }
    void cleanup() { app.reset(); }

    // A damaged picture is refused with a message naming the file and what is wrong, and
    // nothing comes in: every kind of file through Add Images; through the library items, the
    // PNG pictures they store, whose chunks are whole and whose rows end early or are damaged
    // (a picture cut short in a record is a record cut short).
    void damagedPicturesAreRefusedEveryWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("pictureName");
        QTest::addColumn<QString>("fault");
        for (const picturetest::DamagedPicture &each : picturetest::damagedPictures())
            QTest::newRow(qPrintable("Add Images, " + each.name)) << QStringLiteral("Add Images") << each.bytes
                                                                 << each.fileName << each.fault;
        for (const QString &way : ways.mid(1)) {
            if (way == QLatin1String("File > Open"))
                continue;
            for (const picturetest::DamagedPicture &each : picturetest::damagedStoredPictures())
                QTest::newRow(qPrintable(way + ", " + each.name)) << way << each.bytes << each.fileName << each.fault;
        }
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

    // File > Open of a document that stores a damaged picture opens the objects stored before
    // the record that holds it, as it does at any damaged record, pictures whole: an image's
    // source and the picture it shows (one picture), either picture of an edited image, a
    // group's member, a member of a group inside a group. The message says what is wrong with the picture; the tab is tied to no
    // file. Where the damaged picture is the first thing the file stores, nothing is opened.
    void aDocumentOpensUpToItsDamagedPicture_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("fault");
        const QList<picturetest::DamagedPicture> damaged = picturetest::damagedStoredPictures();
        for (const picturetest::DamagedPicture &each : damaged)
            QTest::newRow(qPrintable("an image, " + each.name)) << QStringLiteral("an image") << each.bytes << each.fault;
        const QStringList placements{"the picture an edited image shows", "the source of an edited image",
                                     "a member of a group", "a member of a group inside a group", "the first record"};
        for (int i = 0; i < placements.size(); ++i) {
            const picturetest::DamagedPicture &each = damaged.at(i % damaged.size());
            QTest::newRow(qPrintable(placements.at(i) + ", " + each.name)) << placements.at(i) << each.bytes
                                                                          << each.fault;
        }
    }
    void aDocumentOpensUpToItsDamagedPicture()
    {
        QFETCH(QString, placement);
        QFETCH(QByteArray, picture);
        QFETCH(QString, fault);
        QByteArray whole;
        for (const picturetest::PictureFile &each : picturetest::wholePictures())
            if (each.name == QLatin1String("rgb.png"))
                whole = each.bytes;
        const QImage wholeDecoded = QImage::fromData(whole);
        QVERIFY(!wholeDecoded.isNull());
        const bool first = placement == QLatin1String("the first record");
        const QByteArray before = picturetest::documentOfPictures({whole}, {QStringLiteral("Before photo")})
                                  + recordsOf({square(QStringLiteral("Before square"), 0)});
        const QByteArray record = damagedRecord(placement, picture, whole);
        QVERIFY(!record.isEmpty());
        const QByteArray after = recordsOf({square(QStringLiteral("After square"), 20)})
                                 + picturetest::documentOfPictures({whole}, {QStringLiteral("After photo")});
        const QString path = QDir(app->dir()).filePath(QStringLiteral("photo.vtd"));
        libtest::writeFile(path, (first ? QByteArray() : before) + record + after);
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        const int tabs = app->tabs()->count();

        bringIn(QStringLiteral("File > Open"), WayFile{path, QStringLiteral("photo.vtd"), QString()}, prompts);

        QCOMPARE(prompts.messages.size(), 1);
        if (first) {
            QCOMPARE(prompts.messages.first().text,
                     QStringLiteral("A picture in \"photo.vtd\" cannot be read: %1. Nothing was read.").arg(fault));
            QCOMPARE(app->tabs()->count(), tabs);
            QCOMPARE(central()->currentScene, scene);
            QCOMPARE(imagesIn(scene), 0);
            return;
        }
        QCOMPARE(prompts.messages.first().text,
                 QStringLiteral("The file \"photo.vtd\" is damaged. A picture in it cannot be read: %1. Only the "
                                "objects stored before the damage were opened. Save them under a new name; the "
                                "damaged file is left as it is.")
                     .arg(fault));
        QCOMPARE(app->tabs()->count(), tabs + 1);
        Document *opened = central()->currentDocument;
        QVERIFY(opened->scene != scene);
        QVERIFY(opened->filePath.isEmpty());
        const QList<MV_PlotObject *> objects = storedObjects(opened->scene);
        QStringList names;
        for (const MV_PlotObject *object : objects)
            names << object->name;
        QCOMPARE(names, (QStringList{"Before photo", "Before square"}));
        const auto *photo = static_cast<const MV_ImageItem *>(objects.first());
        QCOMPARE(photo->sourceImage, wholeDecoded);
        QCOMPARE(photo->currentImage, wholeDecoded);
        QCOMPARE(imagesIn(opened->scene), 1);
    }
};

VT_REGISTER_TEST(TestDamagedPictures);
#include "tst_damagedpictures.moc"
