// Pictures read whole or not at all: every kind of file is read as Qt's reader reads it when it
// is whole, and refused with what is wrong when it is damaged; top-down BMPs are read; GIFs
// whose screen has a side of 0, a small side or a huge one are decoded at the size checked or
// refused.
#include "damagedpictures.h"
#include "modelfixture.h"
#include "peakmemory.h"
#include "testregistry.h"

#include "model/picturefile.h"
#include "model/picturesize.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>

namespace {

picturefile::Decoded readPicture(const QByteArray &bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return picturefile::read(&buffer);
}

QImage readByQt(const QByteArray &bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

template <typename T>
void putLittle(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, int(sizeof(T)));
}

// A BMP of `size` with rows of `bits` per pixel (1 or 24) made by `pixel`, stored top-down
// (a negative height) or bottom-up.
QByteArray bmpOf(const QSize &size, int bits, bool topDown, const std::function<int(int, int)> &pixel)
{
    const int rowBytes = ((size.width() * bits + 31) / 32) * 4;
    const int colours = bits == 1 ? 2 : 0;
    const quint32 offset = 14 + 40 + colours * 4;
    QByteArray out("BM", 2);
    putLittle<quint32>(out, offset + quint32(rowBytes) * quint32(size.height()));
    putLittle<quint32>(out, 0);
    putLittle<quint32>(out, offset);
    putLittle<quint32>(out, 40);
    putLittle<qint32>(out, size.width());
    putLittle<qint32>(out, topDown ? -size.height() : size.height());
    putLittle<quint16>(out, 1);
    putLittle<quint16>(out, quint16(bits));
    putLittle<quint32>(out, 0);
    putLittle<quint32>(out, quint32(rowBytes) * quint32(size.height()));
    putLittle<qint32>(out, 2835);
    putLittle<qint32>(out, 2835);
    putLittle<quint32>(out, quint32(colours));
    putLittle<quint32>(out, 0);
    if (bits == 1)
        out += QByteArray("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
    out.reserve(out.size() + rowBytes * size.height());
    QByteArray row(rowBytes, '\0');
    for (int stored = 0; stored < size.height(); ++stored) {
        const int y = topDown ? stored : size.height() - 1 - stored;
        row.fill('\0');
        for (int x = 0; x < size.width(); ++x) {
            const int value = pixel(x, y);
            if (bits == 1) {
                if (value & 1)
                    row[x / 8] = char(row.at(x / 8) | (0x80 >> (x % 8)));
            } else {
                row[x * 3] = char(value);
                row[x * 3 + 1] = char(value >> 8);
                row[x * 3 + 2] = char(value >> 16);
            }
        }
        out += row;
    }
    return out;
}

// A GIF of one 1-colour-per-code frame: its screen and its frame's place and size of their own.
QByteArray gifOf(const QSize &screen, const QRect &frame)
{
    QByteArray out("GIF89a", 6);
    putLittle<quint16>(out, quint16(screen.width()));
    putLittle<quint16>(out, quint16(screen.height()));
    out += QByteArray("\x80\x00\x00", 3);
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    out += char(0x2c);
    putLittle<quint16>(out, quint16(frame.x()));
    putLittle<quint16>(out, quint16(frame.y()));
    putLittle<quint16>(out, quint16(frame.width()));
    putLittle<quint16>(out, quint16(frame.height()));
    out += char(0);
    // Codes of 3 bits, a clear code before every pixel (white, 1) so that the code size stays.
    const qint64 pixels = qint64(frame.width()) * frame.height();
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    for (qint64 i = 0; i < pixels; ++i) {
        put(4);
        put(1);
    }
    put(5);
    if (count > 0)
        codes += char(bits & 0xff);
    out += char(2);
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += char(0x3b);
    return out;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // Every kind, and its variants, as Qt's reader reads it.
    void wholePicturesReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const picturetest::PictureFile &file : picturetest::wholePictures())
            QTest::newRow(qPrintable(file.name)) << file.bytes;
    }
    void wholePicturesReadAsQtReadsThem()
    {
        QFETCH(QByteArray, bytes);
        const picturefile::Decoded read = readPicture(bytes);
        QVERIFY2(!read.isNull(), qPrintable(picturefile::refusal(QStringLiteral("x"), read)));
        QCOMPARE(read.image.size(), read.header.size);
        QCOMPARE(read.image, readByQt(bytes));
    }

    void damagedPicturesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fault");
        for (const picturetest::DamagedPicture &each : picturetest::damagedPictures())
            QTest::newRow(qPrintable(each.name)) << each.bytes << each.fileName << each.fault;
    }
    void damagedPicturesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(QString, fault);
        const picturefile::Decoded read = readPicture(bytes);
        QVERIFY(read.isNull());
        if (fault.isEmpty()) {
            QCOMPARE(read.fault, picturefile::Fault::Unknown);
            return;
        }
        QCOMPARE(picturefile::refusal(fileName, read),
                 QStringLiteral("The picture in \"%1\" cannot be read: %2. It was not read.").arg(fileName, fault));
    }

    // A BMP stored top-down (a negative height) is read, as Qt's reader reads it, and as the
    // same picture stored bottom-up.
    void topDownBmpsAreRead_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bits");
        QTest::newRow("4 x 4") << QSize(4, 4) << 24;
        QTest::newRow("64 x 48") << QSize(64, 48) << 24;
        QTest::newRow("60,000 x 3,300, one bit") << QSize(60000, 3300) << 1;
    }
    void topDownBmpsAreRead()
    {
        QFETCH(QSize, size);
        QFETCH(int, bits);
        const auto pixel = [](int x, int y) {
            return int((unsigned(x) * 7 + unsigned(y) * 13) ^ (unsigned(y) << 9) ^ (unsigned(x) << 17));
        };
        const QByteArray topDown = bmpOf(size, bits, true, pixel);
        const picturefile::Decoded read = readPicture(topDown);
        QVERIFY2(!read.isNull(), qPrintable(picturefile::refusal(QStringLiteral("x"), read)));
        QCOMPARE(read.image.size(), size);
        QCOMPARE(read.image, readByQt(topDown));
        QCOMPARE(read.image, readPicture(bmpOf(size, bits, false, pixel)).image);
    }

    // An icon file is sized by the picture its reader decodes, its first, not by a larger one
    // after it.
    void iconFilesAreSizedByThePictureDecoded()
    {
        // A 16 x 12 bitmap, then a PNG of 300 x 200 in a second entry of the directory.
        QByteArray icon;
        for (const picturetest::PictureFile &file : picturetest::wholePictures())
            if (file.name == QLatin1String("icon.ico"))
                icon = file.bytes;
        QVERIFY(!icon.isEmpty());
        QImage large(300, 200, QImage::Format_RGB32);
        large.fill(Qt::gray);
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&pngBuffer, "png").write(large));
        QByteArray two = icon.left(6) + icon.mid(6, 16) + QByteArray(16, '\0') + icon.mid(22) + png;
        qToLittleEndian<quint16>(2, two.data() + 4);
        // The first entry's data moved by the second entry; the second's after all of it.
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(icon.constData() + 18) + 16, two.data() + 18);
        qToLittleEndian<quint32>(quint32(png.size()), two.data() + 22 + 8);
        qToLittleEndian<quint32>(quint32(icon.size() + 16), two.data() + 22 + 12);
        const picturefile::Decoded read = readPicture(two);
        QCOMPARE(read.header.size, QSize(16, 12));
        QVERIFY(!read.isNull());
        QCOMPARE(read.image, readByQt(two));
        QCOMPARE(read.image, readPicture(icon).image);
    }

    // A GIF is decoded onto a picture of its screen's sides, a side of 0 taking the first
    // frame's extent: each is refused or decoded at the size checked.
    void gifScreensAreSizedAsDecoded_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("refusal");
        const QString over = QStringLiteral("The picture in \"screen.gif\" declares %1 pixels, more than the limit of "
                                            "200 megapixels (200,000,000 pixels). It was not read.");
        QTest::newRow("screen 65,535 x 0, a pixel at 4,095 down")
            << QSize(65535, 0) << QRect(0, 4095, 1, 1) << QSize(65535, 4096) << over.arg("65,535 x 4,096");
        QTest::newRow("screen 0 x 65,535, a pixel at 4,095 across")
            << QSize(0, 65535) << QRect(4095, 0, 1, 1) << QSize(4096, 65535) << over.arg("4,096 x 65,535");
        QTest::newRow("screen 65,535 x 65,535, one pixel")
            << QSize(65535, 65535) << QRect(0, 0, 1, 1) << QSize(65535, 65535) << over.arg("65,535 x 65,535");
        QTest::newRow("screen 0 x 0") << QSize(0, 0) << QRect(10, 20, 5, 5) << QSize(15, 25) << QString();
        QTest::newRow("screen 0 wide") << QSize(0, 30) << QRect(3, 0, 20, 10) << QSize(23, 30) << QString();
        QTest::newRow("screen 0 high") << QSize(30, 0) << QRect(0, 3, 20, 10) << QSize(30, 13) << QString();
        QTest::newRow("small screen, the frame beside it") << QSize(4, 4) << QRect(10, 20, 5, 5) << QSize(4, 4)
                                                           << QString();
        QTest::newRow("small screen, a larger frame") << QSize(10, 10) << QRect(0, 0, 30, 20) << QSize(10, 10)
                                                      << QString();
        QTest::newRow("screen 20,000 x 3, one pixel") << QSize(20000, 3) << QRect(0, 0, 1, 1) << QSize(20000, 3)
                                                      << QString();
    }
    void gifScreensAreSizedAsDecoded()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, frame);
        QFETCH(QSize, size);
        QFETCH(QString, refusal);
        const libtest::PeakMemory peak;
        const picturefile::Decoded read = readPicture(gifOf(screen, frame));
        QCOMPARE(read.header.size, size);
        QCOMPARE(picturefile::refusal(QStringLiteral("screen.gif"), read), refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(read.image.size(), size);
        } else if (peak.resettable) {
            QVERIFY2(peak.grownKb() < 64 * 1024, qPrintable(QString::number(peak.grownKb())));
        }
    }
};

VT_REGISTER_TEST(TestPictureFile);
#include "tst_picturefile.moc"
