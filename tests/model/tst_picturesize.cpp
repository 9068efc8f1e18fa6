// The size limits of pictures: which limit a size passes, the size a picture file declares
// read without decoding it (every kind, and the kinds whose reader decodes more than it says),
// the check of a document's pictures before it is read, at each edge of the limits, and the
// pictures a record stores, which are decoded only when they are PNG files within the limits.
#include "declaredpictures.h"
#include "modelfixture.h"
#include "peakmemory.h"
#include "testregistry.h"

#include "model/documentloader.h"
#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/libraryfiles.h"
#include "model/mv_imageitem.h"
#include "model/picturesize.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using picturesize::Excess;
using picturetest::Kind;

Q_DECLARE_METATYPE(picturesize::Excess)
Q_DECLARE_METATYPE(picturetest::Kind)

namespace {

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void putLittle16(QByteArray &out, int v)
{
    char b[2];
    qToLittleEndian(quint16(v), b);
    out.append(b, 2);
}

void putLittle32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A GIF whose screen and single frame have sizes of their own.
QByteArray gifOfScreen(const QSize &screen, const QSize &frame)
{
    QByteArray gif = picturetest::declaredPicture(Kind::Gif, frame);
    qToLittleEndian(quint16(screen.width()), gif.data() + 6);
    qToLittleEndian(quint16(screen.height()), gif.data() + 8);
    return gif;
}

// An icon file whose directory says 16 x 16 for its one picture, which is `picture`.
QByteArray iconHolding(const QByteArray &picture)
{
    QByteArray ico;
    putLittle16(ico, 0);
    putLittle16(ico, 1);
    putLittle16(ico, 1);
    ico += QByteArray("\x10\x10\x00\x00", 4);
    putLittle16(ico, 1);
    putLittle16(ico, 32);
    putLittle32(ico, quint32(picture.size()));
    putLittle32(ico, 22);
    return ico + picture;
}

QByteArray smallPng(const QSize &size)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(90);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

} // namespace

class TestPictureSize : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void limitsOfOnePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Excess>("excess");
        QTest::newRow("65,535 a side") << QSize(65535, 1) << Excess::None;
        QTest::newRow("65,536 wide") << QSize(65536, 1) << Excess::Side;
        QTest::newRow("65,536 high") << QSize(1, 65536) << Excess::Side;
        QTest::newRow("just under 200 megapixels") << QSize(14142, 14142) << Excess::None;
        QTest::newRow("200 megapixels exactly") << QSize(20000, 10000) << Excess::None;
        QTest::newRow("just over 200 megapixels") << QSize(14143, 14142) << Excess::Pixels;
        QTest::newRow("a side and the pixels") << QSize(70000, 70000) << Excess::Side;
        QTest::newRow("empty") << QSize(0, 0) << Excess::None;
    }
    void limitsOfOnePicture()
    {
        QFETCH(QSize, size);
        QFETCH(Excess, excess);
        QCOMPARE(picturesize::excessOf(size), excess);
    }

    // Together: the first picture that passes the limit is refused and kept, not counted. The
    // same bytes met again are the picture counted already, whatever was refused since.
    void picturesTogether()
    {
        const auto stored = [](const char *text) {
            picturesize::StoredBytes bytes;
            bytes.data = QByteArray(text);
            bytes.length = bytes.data.size();
            return bytes;
        };
        picturesize::Tally tally;
        QCOMPARE(tally.take(QSize(12500, 10000), stored("one")), 0);
        QCOMPARE(tally.take(QSize(12500, 10000), stored("two")), 1);
        QCOMPARE(tally.take(QSize(12500, 10000), stored("one")), 0);
        QCOMPARE(tally.take(QSize(12500, 10000), stored("three")), 2);
        QCOMPARE(tally.take(QSize(12500, 10000), stored("four")), 3); // 500,000,000 exactly
        QVERIFY(!tally.refused());
        QCOMPARE(tally.take(QSize(1, 1), stored("five")), -1);
        QVERIFY(tally.refused());
        QCOMPARE(tally.pixels(), qint64(500000000));
        QCOMPARE(tally.distinctPictures(), 4);
        QCOMPARE(tally.refusal(QStringLiteral("plate.vtd")),
                 QStringLiteral("The pictures in \"plate.vtd\" declare 500,000,001 pixels together, more than the "
                                "limit of 500 megapixels (500,000,000 pixels) for one document or library item. "
                                "Nothing was read."));
        QCOMPARE(tally.take(QSize(12500, 10000), stored("two")), 1);
        // The first refusal is the one kept.
        QCOMPARE(tally.take(QSize(70000, 1), stored("six")), -1);
        QVERIFY(tally.refusal(QStringLiteral("x")).contains(QStringLiteral("together")));
    }

    // The size comes from the header, for every kind, without the memory of the picture.
    void declaredSizeOfEachKind_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : picturetest::allKinds())
            QTest::newRow(qPrintable(picturetest::kindName(kind))) << kind;
    }
    void declaredSizeOfEachKind()
    {
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        const QSize size(14143, 14143);
        const QString path = write(dir, "over." + picturetest::suffix(kind), picturetest::declaredPicture(kind, size));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const libtest::PeakMemory peak;
        bool known = false;
        QCOMPARE(picturesize::declaredSize(&file, &known), size);
        QVERIFY(known);
        QCOMPARE(file.pos(), qint64(0));
        if (peak.resettable)
            QVERIFY2(peak.grownKb() < 16 * 1024, qPrintable(QString::number(peak.grownKb())));
    }

    // Where a reader says less than it decodes, the larger size is the one declared.
    void declaredSizeCoversWhatIsDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("known");
        QTest::newRow("a GIF's screen larger than its frame")
            << gifOfScreen(QSize(30000, 20000), QSize(10, 10)) << QSize(30000, 20000) << true;
        QTest::newRow("a GIF's frame larger than its screen, cut to it")
            << gifOfScreen(QSize(10, 10), QSize(300, 200)) << QSize(10, 10) << true;
        QTest::newRow("an icon holding a PNG larger than its directory says")
            << iconHolding(picturetest::zeroPng(QSize(30000, 20000), 0, 8)) << QSize(30000, 20000) << true;
        QTest::newRow("text") << QByteArray("no picture at all") << QSize() << false;
    }
    void declaredSizeCoversWhatIsDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, known);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        bool said = !known;
        QTEST(picturesize::declaredSize(&buffer, &said), "declared");
        QCOMPARE(said, known);
    }

    // A document of one image object at each edge of the limits (each object stores its
    // picture twice) is refused by the check before its reading exactly as the limits say. The
    // pictures within them are not decoded here: the check is the gate, and a picture of 200
    // megapixels takes seconds and hundreds of megabytes to decode.
    void documentAtTheEdgesOfTheLimits_data()
    {
        // Each object's picture and the one it shows; an invalid size shows its own picture (an
        // image not edited since it came in stores it twice, and it counts once).
        QTest::addColumn<QList<QSize>>("objects");
        QTest::addColumn<QList<QSize>>("shown");
        QTest::addColumn<QString>("refused");
        QTest::newRow("just under 200 megapixels") << QList<QSize>{QSize(14142, 14142)} << QList<QSize>{} << QString();
        QTest::newRow("200 megapixels exactly") << QList<QSize>{QSize(20000, 10000)} << QList<QSize>{} << QString();
        QTest::newRow("just over 200 megapixels")
            << QList<QSize>{QSize(14143, 14143)} << QList<QSize>{}
            << "The picture in \"edge.vtd\" declares 14,143 x 14,143 pixels, more than the limit of 200 megapixels "
               "(200,000,000 pixels). It was not read.";
        QTest::newRow("65,535 pixels a side") << QList<QSize>{QSize(65535, 1)} << QList<QSize>{} << QString();
        QTest::newRow("just over 65,535 pixels a side")
            << QList<QSize>{QSize(65536, 1)} << QList<QSize>{}
            << "The picture in \"edge.vtd\" declares 65,536 x 1 pixels, more than the limit of 65,535 pixels a side. "
               "It was not read.";
        // Four pictures of 125 megapixels each, two edited images.
        QTest::newRow("500 megapixels together")
            << QList<QSize>{QSize(12500, 10000), QSize(25000, 5000)} << QList<QSize>{QSize(10000, 12500), QSize(5000, 25000)}
            << QString();
        QTest::newRow("just over 500 megapixels together")
            << QList<QSize>{QSize(12500, 10000), QSize(25000, 5000)} << QList<QSize>{QSize(10000, 12500), QSize(5001, 25000)}
            << "The pictures in \"edge.vtd\" declare 500,025,000 pixels together, more than the limit of 500 "
               "megapixels (500,000,000 pixels) for one document or library item. Nothing was read.";
        // What the program saves it opens again: each unedited image counts once, and so do
        // copies of one picture.
        QTest::newRow("two unedited images of 130 megapixels")
            << QList<QSize>{QSize(13000, 10000), QSize(10000, 13000)} << QList<QSize>{} << QString();
        QTest::newRow("six copies of a 50-megapixel image")
            << QVector<QSize>(6, QSize(10000, 5000)).toList() << QList<QSize>{} << QString();
        QTest::newRow("two edited images of 130 megapixels")
            << QList<QSize>{QSize(13000, 10000), QSize(26000, 5000)} << QList<QSize>{QSize(10000, 13000), QSize(5000, 26000)}
            << "The pictures in \"edge.vtd\" declare 520,000,000 pixels together, more than the limit of 500 "
               "megapixels (500,000,000 pixels) for one document or library item. Nothing was read.";
    }
    void documentAtTheEdgesOfTheLimits()
    {
        QFETCH(QList<QSize>, objects);
        QFETCH(QList<QSize>, shown);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        QList<QByteArray> pictures, shownPictures;
        for (const QSize &size : objects)
            pictures << picturetest::declaredPicture(Kind::PngOneBit, size);
        for (const QSize &size : shown)
            shownPictures << picturetest::declaredPicture(Kind::PngOneBit, size);
        const QByteArray document = picturetest::documentOfPictures(pictures, {}, shownPictures);
        const QString path = write(dir, "edge.vtd", document);
        QCOMPARE(documentPictureRefusal(path), refused);
        if (refused.isEmpty())
            return;
        // The reader refuses the same, and decodes nothing of it.
        QDataStream in(document);
        in.setVersion(QDataStream::Qt_5_6);
        picturesize::Tally tally;
        QList<MV_PlotObject *> read;
        const libtest::PeakMemory peak;
        QVERIFY(!readDocumentRecords(
            in, [&](MV_PlotObject *object) { read << object; return true; }, MV_GroupItem::AttachNow, &tally));
        QCOMPARE(tally.refusal(QStringLiteral("edge.vtd")), refused);
        if (peak.resettable)
            QVERIFY2(peak.grownKb() < 64 * 1024, qPrintable(QString::number(peak.grownKb())));
        // Of two objects, the first is read before the second passes the limit together.
        QCOMPARE(read.size(), objects.size() - 1);
        qDeleteAll(read);
    }

    // Pictures stored as the same bytes are one picture: an image not edited since it came in
    // (its source and the picture it shows), copies of an image, and the same in a library item.
    // They count once toward the limit of pictures together, are decoded once, and the objects
    // read share that picture's pixels; pictures of other bytes (an edited image, another
    // picture of the same size) count and are decoded each on its own. Every way of reading:
    // a document in memory, a document file large enough to be read in parts by several threads
    // (the copies in parts of their own), and a custom library item.
    void picturesOfTheSameBytesAreOne_data()
    {
        QTest::addColumn<QString>("way");
        // For each object, the picture it came in with and the one it shows, as letters: objects
        // of one letter share pixels, and the letters are the distinct pictures.
        QTest::addColumn<QStringList>("objects");
        const QList<QPair<const char *, QStringList>> cases{
            {"an unedited image", {"PP"}},
            {"an edited image", {"PQ"}},
            {"copies of an image", {"PP", "PP", "PP"}},
            {"copies of an edited image", {"PQ", "PQ"}},
            {"other pictures of the same size", {"PP", "QQ"}},
        };
        for (const char *way : {"document in memory", "document file in parts", "custom library item"})
            for (const auto &each : cases)
                QTest::newRow(qPrintable(QString::fromLatin1(way) + QLatin1String(", ") + QLatin1String(each.first)))
                    << QString::fromLatin1(way) << each.second;
    }
    void picturesOfTheSameBytesAreOne()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, objects);
        QImage p(7, 5, QImage::Format_Grayscale8);
        p.fill(90);
        QImage q(7, 5, QImage::Format_Grayscale8);
        q.fill(160);
        const auto picture = [&](QChar letter) { return letter == QLatin1Char('P') ? p : q; };
        QList<MV_PlotObject *> made;
        for (const QString &pair : objects) {
            auto *image = new MV_ImageItem(picture(pair.at(0)), pair, QTransform());
            if (pair.at(1) != pair.at(0))
                image->currentImage = picture(pair.at(1));
            made << image;
        }
        QSet<QChar> letters;
        for (const QString &pair : objects)
            letters << pair.at(0) << pair.at(1);

        QTemporaryDir dir;
        QList<MV_PlotObject *> read;
        modeltest::Document opened;
        if (way == QLatin1String("custom library item")) {
            const QString path = dir.filePath(QStringLiteral("item.vtl"));
            QVERIFY(libraryfiles::writeCustomFile(path, made));
            qDeleteAll(made);
            libraryfiles::ReadResult result = libraryfiles::readCustomFile(path, libraryfiles::AnyKind);
            QCOMPARE(int(result.status), int(libraryfiles::ReadResult::Ok));
            // The document's scene takes them, to free them.
            opened.scene->appendPlotObjects(result.objects);
        } else {
            // Written by the program, the images apart by enough drawings for each to be in a part
            // of its own when the file is read in parts.
            modeltest::Document written;
            QList<MV_PlotObject *> all;
            for (MV_PlotObject *image : qAsConst(made)) {
                all << image;
                if (way == QLatin1String("document file in parts"))
                    for (int i = 0; i < 4500; ++i)
                        all << modeltest::rectItem(i, 0, 1, 1);
            }
            written.scene->appendPlotObjects(all);
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                out.setVersion(QDataStream::Qt_5_6);
                out << written.scene.get();
            }
            // Counted before anything is read.
            {
                QDataStream in(bytes);
                in.setVersion(QDataStream::Qt_5_6);
                picturesize::Tally tally;
                QVERIFY(walkDocumentRecords(in, [](qint64) { return true; }, {}, &tally));
                QCOMPARE(tally.distinctPictures(), letters.size());
                QCOMPARE(tally.pixels(), qint64(letters.size()) * 35);
            }
            if (way == QLatin1String("document in memory")) {
                QDataStream in(bytes);
                in.setVersion(QDataStream::Qt_5_6);
                QVERIFY(readDocumentRecords(in, [&](MV_PlotObject *object) {
                    opened.scene->appendPlotObjects({object});
                    return true;
                }));
            } else {
                QVERIFY(bytes.size() > 1024 * 1024);
                const QString path = write(dir, QStringLiteral("copies.vtd"), bytes);
                DocumentLoader loader(opened.scene.get(), path);
                QSignalSpy finished(&loader, &DocumentLoader::finished);
                QVERIFY(finished.wait(20000));
                QCOMPARE(int(loader.outcome()), int(DocumentLoader::Complete));
            }
        }
        for (MV_PlotObject *object : opened.rowObjects())
            if (object->type() == ItemType::Image)
                read << object;
        QCOMPARE(read.size(), objects.size());
        // Read, the objects' pictures: one decoded picture for each letter.
        QHash<QChar, const uchar *> pixels;
        for (int i = 0; i < read.size(); ++i) {
            auto *image = static_cast<MV_ImageItem *>(read.at(i));
            QCOMPARE(image->name, objects.at(i));
            const QImage pictures[2] = {image->sourceImage, image->currentImage};
            for (int k = 0; k < 2; ++k) {
                const QChar letter = objects.at(i).at(k);
                QCOMPARE(pictures[k], picture(letter));
                const uchar *bits = pictures[k].constBits();
                QCOMPARE(pixels.value(letter, bits), bits);
                pixels.insert(letter, bits);
            }
        }
        QCOMPARE(QSet<const uchar *>(pixels.cbegin(), pixels.cend()).size(), letters.size());
    }

    // The picture a record stores is decoded only when it is a complete PNG file within the
    // limits; anything else is damage, found without decoding it.
    void storedPictures_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("sound");
        const QByteArray png = smallPng(QSize(7, 5));
        QTest::newRow("a PNG") << png << 0 << true;
        QTest::newRow("a PNG cut short") << png << 6 << false;
        // The length of the chunk after the header.
        const QByteArray longChunk = png.left(33) + QByteArray("\x40\x00\x00\x00", 4) + png.mid(37);
        QTest::newRow("a chunk longer than the data") << longChunk << 0 << false;
        QByteArray noHeader = png;
        noHeader.replace(12, 4, "IHDX");
        QTest::newRow("no header chunk first") << noHeader << 0 << false;
        QTest::newRow("a GIF within the limits") << picturetest::declaredPicture(Kind::Gif, QSize(7, 5)) << 0 << false;
        QTest::newRow("a JPEG within the limits") << picturetest::declaredPicture(Kind::Jpeg, QSize(7, 5)) << 0
                                                  << false;
    }
    void storedPictures()
    {
        QFETCH(QByteArray, picture);
        QFETCH(int, cut);
        QFETCH(bool, sound);
        QByteArray document = picturetest::documentOfPictures({picture}, {QStringLiteral("photo")});
        // Cut into the second picture's end chunk.
        document.chop(cut);
        for (bool walk : {false, true}) {
            QDataStream in(document);
            in.setVersion(QDataStream::Qt_5_6);
            qint32 type = 0;
            in >> type;
            QCOMPARE(type, qint32(ItemType::Image));
            if (walk) {
                QCOMPARE(walkItemRecord(in, type), sound);
            } else {
                std::unique_ptr<MV_PlotObject> read(readItemRecord(in, type));
                QCOMPARE(bool(read), sound);
                if (read) {
                    auto *image = static_cast<MV_ImageItem *>(read.get());
                    QCOMPARE(image->sourceImage.size(), QSize(7, 5));
                    QCOMPARE(image->currentImage.pixel(3, 3), qRgb(90, 90, 90));
                }
            }
            QCOMPARE(in.status() == QDataStream::Ok, sound);
            if (sound)
                QVERIFY(in.atEnd());
        }
    }
};

VT_REGISTER_TEST(TestPictureSize);
#include "tst_picturesize.moc"
