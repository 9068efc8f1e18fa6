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
#include "model/mv_imageitem.h"
#include "model/picturesize.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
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

    // Together: the first picture that passes the limit is refused and kept, not counted.
    void picturesTogether()
    {
        picturesize::Tally tally;
        QVERIFY(tally.take(QSize(12500, 10000)));
        QVERIFY(tally.take(QSize(12500, 10000)));
        QVERIFY(tally.take(QSize(12500, 10000)));
        QVERIFY(tally.take(QSize(12500, 10000))); // 500,000,000 exactly
        QVERIFY(!tally.refused());
        QVERIFY(!tally.take(QSize(1, 1)));
        QVERIFY(tally.refused());
        QCOMPARE(tally.pixels(), qint64(500000000));
        QCOMPARE(tally.refusal(QStringLiteral("plate.vtd")),
                 QStringLiteral("The pictures in \"plate.vtd\" declare 500,000,001 pixels together, more than the "
                                "limit of 500 megapixels (500,000,000 pixels) for one document or library item. "
                                "Nothing was read."));
        // The first refusal is the one kept.
        QVERIFY(!tally.take(QSize(70000, 1)));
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
        QTest::addColumn<QList<QSize>>("objects");
        QTest::addColumn<QString>("refused");
        QTest::newRow("just under 200 megapixels") << QList<QSize>{QSize(14142, 14142)} << QString();
        QTest::newRow("200 megapixels exactly") << QList<QSize>{QSize(20000, 10000)} << QString();
        QTest::newRow("just over 200 megapixels")
            << QList<QSize>{QSize(14143, 14143)}
            << "The picture in \"edge.vtd\" declares 14,143 x 14,143 pixels, more than the limit of 200 megapixels "
               "(200,000,000 pixels). It was not read.";
        QTest::newRow("65,535 pixels a side") << QList<QSize>{QSize(65535, 1)} << QString();
        QTest::newRow("just over 65,535 pixels a side")
            << QList<QSize>{QSize(65536, 1)}
            << "The picture in \"edge.vtd\" declares 65,536 x 1 pixels, more than the limit of 65,535 pixels a side. "
               "It was not read.";
        QTest::newRow("500 megapixels together") << QList<QSize>{QSize(12500, 10000), QSize(12500, 10000)} << QString();
        QTest::newRow("just over 500 megapixels together")
            << QList<QSize>{QSize(12500, 10000), QSize(12501, 10000)}
            << "The pictures in \"edge.vtd\" declare 500,020,000 pixels together, more than the limit of 500 "
               "megapixels (500,000,000 pixels) for one document or library item. Nothing was read.";
    }
    void documentAtTheEdgesOfTheLimits()
    {
        QFETCH(QList<QSize>, objects);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        QList<QByteArray> pictures;
        for (const QSize &size : objects)
            pictures << picturetest::declaredPicture(Kind::PngOneBit, size);
        const QByteArray document = picturetest::documentOfPictures(pictures, {});
        const QString path = write(dir, "edge.vtd", document);
        QCOMPARE(documentPictureRefusal(path, QStringLiteral("edge.vtd")), refused);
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
