// Pictures read whole or not at all: every kind of file is read as Qt's reader reads it when it
// is whole, and refused with what is wrong when it is damaged; top-down BMPs are read; GIFs
// whose screen has a side of 0, a small side or a huge one are decoded at the size checked or
// refused.
#include "damagedpictures.h"
#include "fuzzentries.h"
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

#include <functional>

#include <zlib.h>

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

// A GIF of one frame, all of one colour of the table it uses.
struct Gif {
    QSize screen;
    QRect frame;
    QVector<QRgb> global{qRgb(0, 0, 0), qRgb(255, 255, 255)}; // none where empty
    int background = 0;
    QVector<QRgb> local; // none where empty
    int transparent = -1; // the first frame's transparent colour, where it has one
    int index = 1;        // the colour of its pixels, of at most 4
    QVector<int> indices; // where not empty, the colours of its pixels in turn, each of at most 4
};

void putColourTable(QByteArray &out, const QVector<QRgb> &table)
{
    for (const QRgb colour : table) {
        out += char(qRed(colour));
        out += char(qGreen(colour));
        out += char(qBlue(colour));
    }
}

// The flags bits of a colour table of at least 2 colours, all of whose colours are given.
int colourTableBits(const QVector<QRgb> &table)
{
    int bits = 0;
    while ((2 << bits) < table.size())
        ++bits;
    Q_ASSERT((2 << bits) == table.size());
    return 0x80 | bits;
}

QByteArray gifOf(const Gif &gif)
{
    const QSize &screen = gif.screen;
    const QRect &frame = gif.frame;
    QByteArray out("GIF89a", 6);
    putLittle<quint16>(out, quint16(screen.width()));
    putLittle<quint16>(out, quint16(screen.height()));
    out += char(gif.global.isEmpty() ? 0 : colourTableBits(gif.global));
    out += char(gif.background);
    out += char(0);
    putColourTable(out, gif.global);
    if (gif.transparent >= 0)
        out += QByteArray("\x21\xf9\x04\x01\x00\x00", 6) + char(gif.transparent) + char(0);
    out += char(0x2c);
    putLittle<quint16>(out, quint16(frame.x()));
    putLittle<quint16>(out, quint16(frame.y()));
    putLittle<quint16>(out, quint16(frame.width()));
    putLittle<quint16>(out, quint16(frame.height()));
    out += char(gif.local.isEmpty() ? 0 : colourTableBits(gif.local));
    putColourTable(out, gif.local);
    // Codes of 3 bits, a clear code before every pixel so that the code size stays.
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
        put(gif.indices.isEmpty() ? gif.index : gif.indices.at(int(i % gif.indices.size())));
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

// A GIF of a frame of white pixels on a screen whose background is black.
QByteArray gifOf(const QSize &screen, const QRect &frame)
{
    Gif gif;
    gif.screen = screen;
    gif.frame = frame;
    return gifOf(gif);
}

// An icon (1) or cursor (2) file of one bitmap of `size` (sides of up to 255) and `bits`: its
// directory, then `bitmap`, the bitmap's header, colours, rows and mask.
QByteArray iconFileOf(int kind, const QSize &size, int bits, const QByteArray &bitmap)
{
    QByteArray out;
    putLittle<quint16>(out, 0);
    putLittle<quint16>(out, quint16(kind));
    putLittle<quint16>(out, 1);
    out += char(size.width());
    out += char(size.height());
    out += QByteArray(2, '\0');
    putLittle<quint16>(out, 1);
    putLittle<quint16>(out, quint16(bits));
    putLittle<quint32>(out, quint32(bitmap.size()));
    putLittle<quint32>(out, 22);
    return out + bitmap;
}

// The header of a bitmap in an icon file, its colour count `colourCount`.
QByteArray iconBitmapHeader(const QSize &size, int bits, qint32 colourCount)
{
    QByteArray out;
    putLittle<quint32>(out, 40);
    putLittle<qint32>(out, size.width());
    putLittle<qint32>(out, 2 * size.height());
    putLittle<quint16>(out, 1);
    putLittle<quint16>(out, quint16(bits));
    out += QByteArray(16, '\0');
    putLittle<qint32>(out, colourCount);
    putLittle<quint32>(out, 0);
    return out;
}

// An icon (1) or cursor (2) file of one bitmap of `size` (sides of up to 255) and `bits`, with
// its colours, rows and mask.
QByteArray bitmapIconOf(int kind, const QSize &size, int bits)
{
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int rows = (size.width() * bits + 31) / 32 * 4 * size.height();
    const int mask = (size.width() + 31) / 32 * 4 * size.height();
    QByteArray bitmap = iconBitmapHeader(size, bits, 0);
    for (int i = 0; i < colours; ++i)
        putLittle<quint32>(bitmap, quint32(qRgb(i * 37, i * 91, i * 13)));
    for (int i = 0; i < rows + mask; ++i)
        bitmap += char(i * 7 + 3);
    return iconFileOf(kind, size, bits, bitmap);
}

// ---- Indexed pictures ------------------------------------------------------------------------

// The colour of entry i of the colour tables of the indexed pictures below: a grey level, never
// white.
QRgb tableColour(int i)
{
    const int level = i * 13 % 250;
    return qRgb(level, level, level);
}

using IndexAt = std::function<int(int, int)>;

// Every index of a depth in turn.
IndexAt everyIndex(int bits)
{
    return [bits](int x, int y) { return (x + 64 * y) % (1 << bits); };
}

// The grey picture of `size` whose pixels are `index` into a table of `colours` entries of
// tableColour: white past the table.
QImage greyOfIndices(const QSize &size, const IndexAt &index, int colours)
{
    QImage grey(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int at = index(x, y);
            grey.scanLine(y)[x] = uchar(at < colours ? qGray(tableColour(at)) : 255);
        }
    return grey;
}

// Packs a row of indices of `bits` each, the first in the highest bits of its byte.
QByteArray packedRow(int width, int bits, const std::function<int(int)> &index, int align)
{
    QByteArray row(int(((qint64(width) * bits + 8 * align - 1) / (8 * align)) * align), '\0');
    for (int x = 0; x < width; ++x) {
        const int bit = x * bits;
        row[bit / 8] = char(uchar(row.at(bit / 8)) | uchar(index(x) << (8 - bits - bit % 8)));
    }
    return row;
}

// A BMP of `size` with `bits` (1, 4 or 8) a pixel, its pixels `index`, its colour count
// `colourCount` (0: the depth's whole table) and as many entries of tableColour in its table;
// compression 1 or 2 stores 8- or 4-bit rows as runs of one pixel.
QByteArray indexedBmpOf(const QSize &size, int bits, qint32 colourCount, const IndexAt &index, int compression = 0)
{
    const int entries = colourCount == 0 ? 1 << bits : qBound(0, colourCount, 300);
    QByteArray rows;
    for (int stored = 0; stored < size.height(); ++stored) {
        const int y = size.height() - 1 - stored;
        if (compression == 0) {
            rows += packedRow(size.width(), bits, [&](int x) { return index(x, y); }, 4);
            continue;
        }
        for (int x = 0; x < size.width(); ++x)
            rows += QByteArray(1, char(1)) + char(compression == 2 ? index(x, y) << 4 : index(x, y));
        rows += stored == size.height() - 1 ? QByteArray("\x00\x01", 2) : QByteArray("\x00\x00", 2);
    }
    const quint32 offset = 14 + 40 + quint32(entries) * 4;
    QByteArray out("BM", 2);
    putLittle<quint32>(out, offset + quint32(rows.size()));
    putLittle<quint32>(out, 0);
    putLittle<quint32>(out, offset);
    putLittle<quint32>(out, 40);
    putLittle<qint32>(out, size.width());
    putLittle<qint32>(out, size.height());
    putLittle<quint16>(out, 1);
    putLittle<quint16>(out, quint16(bits));
    putLittle<quint32>(out, quint32(compression));
    putLittle<quint32>(out, quint32(rows.size()));
    putLittle<qint32>(out, 2835);
    putLittle<qint32>(out, 2835);
    putLittle<qint32>(out, colourCount);
    putLittle<quint32>(out, 0);
    for (int i = 0; i < entries; ++i)
        putLittle<quint32>(out, quint32(tableColour(i)) & 0xffffff);
    return out + rows;
}

// An icon (1) or cursor (2) file of one bitmap of `size`, `bits` a pixel, every index of its
// depth in turn, its colour count `colourCount` (0: the depth's whole table) and as many entries
// of tableColour in its table; all of it shown.
QByteArray indexedIconOf(const QSize &size, int bits, int colourCount, int kind = 1)
{
    const int entries = colourCount == 0 ? 1 << bits : colourCount;
    QByteArray bitmap = iconBitmapHeader(size, bits, colourCount);
    for (int i = 0; i < entries; ++i)
        putLittle<quint32>(bitmap, quint32(tableColour(i)) & 0xffffff);
    for (int stored = 0; stored < size.height(); ++stored) {
        const int y = size.height() - 1 - stored;
        bitmap += packedRow(size.width(), bits, [&](int x) { return everyIndex(bits)(x, y); }, 4);
    }
    bitmap += QByteArray((size.width() + 31) / 32 * 4 * size.height(), '\0');
    return iconFileOf(kind, size, bits, bitmap);
}

void putBig32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putPngChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    putBig32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    putBig32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

// A palette PNG of `size` with `bits` a pixel, every index of its depth in turn, and a palette
// of `colours` entries of tableColour.
QByteArray palettePngOf(const QSize &size, int bits, int colours)
{
    QByteArray header;
    putBig32(header, quint32(size.width()));
    putBig32(header, quint32(size.height()));
    header += char(bits);
    header += char(3);
    header += QByteArray(3, '\0');
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette += QByteArray(3, char(qRed(tableColour(i))));
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y)
        rows += QByteArray(1, '\0') + packedRow(size.width(), bits, [&](int x) { return everyIndex(bits)(x, y); }, 1);
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    putPngChunk(out, "IHDR", header);
    putPngChunk(out, "PLTE", palette);
    putPngChunk(out, "IDAT", qCompress(rows).mid(4));
    putPngChunk(out, "IEND", QByteArray());
    return out;
}

// A TIFF of `size` with a colour map (photometric palette), `bits` a pixel, every index of its
// depth in turn, its colour map of `colours` entries of tableColour (a whole one has 1 << bits).
QByteArray paletteTiffOf(const QSize &size, int bits, int colours)
{
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y)
        rows += packedRow(size.width(), bits, [&](int x) { return everyIndex(bits)(x, y); }, 1);
    QByteArray map;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < colours; ++i)
            putLittle<quint16>(map, quint16(qRed(tableColour(i)) * 257));
    const quint32 rowsAt = 8;
    const quint32 mapAt = rowsAt + quint32(rows.size());
    const quint32 directoryAt = (mapAt + quint32(map.size()) + 1) & ~1u;
    QByteArray out("II*\0", 4);
    putLittle<quint32>(out, directoryAt);
    out += rows + map;
    out += QByteArray(int(directoryAt) - out.size(), '\0');
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const QVector<Entry> entries{{256, 3, 1, quint32(size.width())}, {257, 3, 1, quint32(size.height())},
                                 {258, 3, 1, quint32(bits)},         {259, 3, 1, 1},
                                 {262, 3, 1, 3},                     {273, 4, 1, rowsAt},
                                 {277, 3, 1, 1},                     {278, 3, 1, quint32(size.height())},
                                 {279, 4, 1, quint32(rows.size())},  {320, 3, quint32(3 * colours), mapAt}};
    putLittle<quint16>(out, quint16(entries.size()));
    for (const Entry &entry : entries) {
        putLittle<quint16>(out, entry.tag);
        putLittle<quint16>(out, entry.type);
        putLittle<quint32>(out, entry.count);
        putLittle<quint32>(out, entry.value);
    }
    putLittle<quint32>(out, 0);
    return out;
}

// How many pixels of two grey pictures of one size differ.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.constScanLine(y)[x] != b.constScanLine(y)[x];
    return count;
}

// How two decodes of a picture, into memory filled with other bytes each time, differ; empty
// where they are alike.
QString readingsDiffer(const picturefile::Decoded &first, const picturefile::Decoded &second)
{
    if (first.isNull() != second.isNull() || first.fault != second.fault)
        return QStringLiteral("read once, refused once: %1").arg(picturefile::faultTextOf(first.isNull() ? first : second));
    const QImage a = first.image.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.image.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return QStringLiteral("read at two sizes");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2 differs").arg(x).arg(y);
    return QString();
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

    // Where a GIF's first frame leaves part of its screen uncovered, those pixels take the
    // screen's background colour, from the global colour table, or are transparent where the
    // frame has a transparent colour or the file names no colour of its table; every pixel the
    // same however the memory was filled before.
    void gifPixelsLeftUncoveredTakeTheStatedColour_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QRect>("covered");
        QTest::addColumn<QRgb>("frameColour");
        QTest::addColumn<QRgb>("uncovered");
        const QRgb black = qRgb(0, 0, 0);
        const QRgb white = qRgb(255, 255, 255);
        const QRgb transparent = 0;
        const QVector<QRgb> four{qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(100, 110, 120)};
        const QVector<QRgb> own{qRgb(200, 0, 0), qRgb(0, 200, 0)};
        // A 10 x 10 screen, its background the global table's fourth colour, a frame of its own
        // table's second colour.
        const auto gif = [&](const QRect &frame) {
            Gif made;
            made.screen = QSize(10, 10);
            made.frame = frame;
            made.global = four;
            made.background = 3;
            made.local = own;
            return made;
        };
        QTest::newRow("a frame of one pixel with its own colours")
            << QByteArray::fromHex("4749463839610a000a0081000000070e151c232a31383f464d2c020000000100010080000d1a2734"
                                   "4102024401003b")
            << QRect(2, 0, 1, 1) << qRgb(0x00, 0x0d, 0x1a) << qRgb(0x00, 0x07, 0x0e);
        for (const QRect &frame : {QRect(3, 3, 4, 4), QRect(0, 2, 3, 5), QRect(7, 2, 3, 5), QRect(2, 0, 5, 3),
                                   QRect(2, 7, 5, 3), QRect(0, 0, 10, 9), QRect(8, 8, 5, 5), QRect(12, 2, 3, 3)})
            QTest::newRow(qPrintable(QStringLiteral("its own colours, a frame at %1,%2 of %3 x %4")
                                         .arg(frame.x())
                                         .arg(frame.y())
                                         .arg(frame.width())
                                         .arg(frame.height())))
                << gifOf(gif(frame)) << (frame & QRect(0, 0, 10, 10)) << own[1] << four[3];
        QTest::newRow("its own colours, a frame 0 wide") << gifOf(gif(QRect(4, 4, 0, 3))) << QRect() << own[1] << four[3];
        QTest::newRow("its own colours, a frame 0 high") << gifOf(gif(QRect(4, 4, 3, 0))) << QRect() << own[1] << four[3];
        Gif global = gif(QRect(3, 3, 4, 4));
        global.local.clear();
        QTest::newRow("the global colours") << gifOf(global) << QRect(3, 3, 4, 4) << four[1] << four[3];
        Gif zeroWide = global;
        zeroWide.frame = QRect(4, 4, 0, 3);
        QTest::newRow("the global colours, a frame 0 wide") << gifOf(zeroWide) << QRect() << four[1] << four[3];
        Gif seeThrough = gif(QRect(3, 3, 4, 4));
        seeThrough.transparent = 0;
        QTest::newRow("a frame with a transparent colour") << gifOf(seeThrough) << QRect(3, 3, 4, 4) << own[1]
                                                           << transparent;
        Gif noGlobal = gif(QRect(3, 3, 4, 4));
        noGlobal.global.clear();
        QTest::newRow("no global colours") << gifOf(noGlobal) << QRect(3, 3, 4, 4) << own[1] << transparent;
        Gif pastTable = gif(QRect(3, 3, 4, 4));
        pastTable.global = {black, white};
        QTest::newRow("a background past the global colours") << gifOf(pastTable) << QRect(3, 3, 4, 4) << own[1]
                                                                << transparent;
    }
    void gifPixelsLeftUncoveredTakeTheStatedColour()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QRect, covered);
        QFETCH(QRgb, frameColour);
        QFETCH(QRgb, uncovered);
        const picturefile::Decoded first = fuzzentry::readPictureInto(0x5a, bytes);
        const picturefile::Decoded second = fuzzentry::readPictureInto(0xa5, bytes);
        QVERIFY2(!first.isNull(), qPrintable(picturefile::refusal(QStringLiteral("x"), first)));
        const QString differ = readingsDiffer(first, second);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        const QImage image = first.image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(10, 10));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb expected = covered.contains(x, y) ? frameColour : uncovered;
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1,%2: %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                                         .arg(expected, 8, 16, QLatin1Char('0'))));
            }
    }

    // A file with a length that passes its end is refused from its fixed parts, before anything
    // is made of the length: within a few megabytes.
    void lengthsPastTheEndAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fault");
        for (const picturetest::DamagedPicture &each : picturetest::lengthsPastTheEnd())
            QTest::newRow(qPrintable(each.name)) << each.bytes << each.fileName << each.fault;
    }
    void lengthsPastTheEndAreRefusedUnread()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(QString, fault);
        const libtest::PeakMemory peak;
        const picturefile::Decoded read = readPicture(bytes);
        QCOMPARE(picturefile::refusal(fileName, read),
                 QStringLiteral("The picture in \"%1\" cannot be read: %2. It was not read.").arg(fileName, fault));
        if (peak.resettable)
            QVERIFY2(peak.grownKb() < 8 * 1024, qPrintable(QString::number(peak.grownKb())));
    }

    // An icon or cursor file damaged (cut short, a length, a place, a depth or a side changed)
    // is refused, or read the same however the memory was filled before.
    void damagedIconsAreRefusedOrReadAlike_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QList<QPair<QString, QByteArray>> icons;
        for (const picturetest::PictureFile &file : picturetest::wholePictures())
            if (file.name.endsWith(QLatin1String(".ico")) || file.name.endsWith(QLatin1String(".cur")))
                icons.append({file.name, file.bytes});
        for (const int bits : {1, 4, 8, 24})
            icons.append({QStringLiteral("%1-bit cursor of 26 x 5").arg(bits), bitmapIconOf(2, QSize(26, 5), bits)});
        icons.append({QStringLiteral("8-bit icon of 255 x 3"), bitmapIconOf(1, QSize(255, 3), 8)});
        const auto changed = [](QByteArray bytes, int at, quint32 value, int size) {
            if (size == 1)
                bytes[at] = char(value);
            else if (size == 2)
                qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
            else
                qToLittleEndian<quint32>(value, bytes.data() + at);
            return bytes;
        };
        for (const auto &icon : icons) {
            const QByteArray &bytes = icon.second;
            const int size = bytes.size();
            QList<QPair<QString, QByteArray>> damaged;
            for (const int cut : {14, 22 + 20, 22 + 40 + 6, size / 2, size - 30, size - 1})
                damaged.append({QStringLiteral("cut at %1 bytes").arg(cut), bytes.left(cut)});
            for (const quint32 length : {0u, 40u, quint32(size), 0x80000000u})
                damaged.append({QStringLiteral("its entry %1 bytes long").arg(length), changed(bytes, 14, length, 4)});
            for (const quint32 offset : {23u, quint32(size - 40)})
                damaged.append({QStringLiteral("its entry at %1").arg(offset), changed(bytes, 18, offset, 4)});
            for (const quint32 bits : {2u, 16u, 64u})
                damaged.append({QStringLiteral("%1 bits a pixel").arg(bits), changed(bytes, 22 + 14, bits, 2)});
            for (const quint32 infoSize : {12u, 64u})
                damaged.append({QStringLiteral("a header of %1 bytes").arg(infoSize), changed(bytes, 22, infoSize, 4)});
            for (const quint32 colours : {3u, 300u, 0x80000000u})
                damaged.append({QStringLiteral("%1 colours").arg(colours), changed(bytes, 22 + 32, colours, 4)});
            damaged.append({QStringLiteral("0 wide in its entry"), changed(bytes, 6, 0, 1)});
            damaged.append({QStringLiteral("0 high in its entry"), changed(bytes, 7, 0, 1)});
            damaged.append({QStringLiteral("wider in its header"), changed(bytes, 22 + 4, 300, 4)});
            damaged.append({QStringLiteral("0 wide in its entry, 300 in its header"),
                            changed(changed(bytes, 6, 0, 1), 22 + 4, 300, 4)});
            damaged.append({QStringLiteral("0 high in its entry and its header"),
                            changed(changed(bytes, 7, 0, 1), 22 + 8, 0, 4)});
            for (const auto &each : damaged)
                QTest::newRow(qPrintable(icon.first + ", " + each.first)) << each.second;
        }
    }
    void damagedIconsAreRefusedOrReadAlike()
    {
        QFETCH(QByteArray, bytes);
        const picturefile::Decoded first = fuzzentry::readPictureInto(0x5a, bytes);
        const picturefile::Decoded second = fuzzentry::readPictureInto(0xa5, bytes);
        const QString differ = readingsDiffer(first, second);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        if (!first.isNull())
            QCOMPARE(first.image.size(), first.header.size);
    }

    // An indexed picture of every kind Add Images reads, whose pixels name colours up to its
    // depth's end and whose colour table is whole, short, empty or longer than the depth: it is
    // refused where its kind's walk finds it damaged; else the grey picture Add Images keeps is
    // the same however the memory was filled, every pixel the colour its table gives, white
    // past the table.
    void indexedPicturesAreRefusedOrWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage>("grey");
        QTest::addColumn<QString>("refusal");
        const QSize size(64, 5);
        const QString damaged = QStringLiteral("its pixel data are damaged");
        const auto row = [&](const QString &name, const QByteArray &bytes, const QImage &grey,
                             const QString &refusal = QString()) {
            QTest::newRow(qPrintable(name)) << bytes << grey << refusal;
        };
        for (const int bits : {1, 4, 8}) {
            // Counts of 0 (the depth's whole table), short ones, one past the depth.
            QList<int> counts{0, 1, 2, 16};
            if (bits == 4)
                counts << 20;
            if (bits == 8)
                counts << 256;
            for (const int count : counts)
                row(QStringLiteral("%1-bit BMP, a colour count of %2").arg(bits).arg(count),
                    indexedBmpOf(size, bits, count, everyIndex(bits)),
                    greyOfIndices(size, everyIndex(bits), count ? count : 1 << bits));
            for (const int count : {-1, 300})
                row(QStringLiteral("%1-bit BMP, a colour count of %2").arg(bits).arg(count),
                    indexedBmpOf(size, bits, count, everyIndex(bits)), QImage(),
                    QStringLiteral("its header is damaged"));
        }
        row("8-bit BMP as runs, a colour count of 16", indexedBmpOf(size, 8, 16, everyIndex(8), 1),
            greyOfIndices(size, everyIndex(8), 16));
        row("4-bit BMP as runs, a colour count of 2", indexedBmpOf(size, 4, 2, everyIndex(4), 2),
            greyOfIndices(size, everyIndex(4), 2));
        const IndexAt diagonal = [](int x, int y) { return (x + y) % 256; };
        row("8-bit BMP of 300 x 200, a colour count of 16", indexedBmpOf(QSize(300, 200), 8, 16, diagonal),
            greyOfIndices(QSize(300, 200), diagonal, 16));
        // 8 x 2 pixels of 4 bits, one colour (7, 7, 7), the pixels 1 to 8.
        const QByteArray short66 = QByteArray::fromHex(
            "424d42000000000000003a000000280000000800000002000000010004000000000008000000130b0000130b0000010000"
            "0000000000070707001234567812345678");
        QImage white(8, 2, QImage::Format_Grayscale8);
        white.fill(255);
        row("4-bit BMP of 66 bytes, one colour", short66, white);

        for (const int bits : {1, 2, 4, 8})
            for (const int colours : {0, 1, 2, 16, 256}) {
                if (colours > 1 << bits)
                    continue;
                const bool whole = colours == 1 << bits;
                row(QStringLiteral("%1-bit palette PNG, %2 colours").arg(bits).arg(colours),
                    palettePngOf(size, bits, colours), whole ? greyOfIndices(size, everyIndex(bits), colours) : QImage(),
                    whole ? QString() : damaged);
            }

        // The gif builder's pixels have 2 bits: indices 0 to 3.
        const QSize gifSize(8, 3);
        const IndexAt gifIndex = [](int x, int y) { return (x + 8 * y) % 4; };
        const auto gif = [&](const QVector<QRgb> &global, const QVector<QRgb> &local) {
            Gif made;
            made.screen = gifSize;
            made.frame = QRect(QPoint(0, 0), gifSize);
            made.global = global;
            made.local = local;
            made.indices = {0, 1, 2, 3};
            return gifOf(made);
        };
        const QVector<QRgb> two{tableColour(0), tableColour(1)};
        const QVector<QRgb> four{tableColour(0), tableColour(1), tableColour(2), tableColour(3)};
        row("GIF, 4 colours", gif(four, {}), greyOfIndices(gifSize, gifIndex, 4));
        row("GIF, 2 colours", gif(two, {}), greyOfIndices(gifSize, gifIndex, 2));
        row("GIF, 2 colours of its frame's own, 4 of the screen's",
            gif({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)}, two),
            greyOfIndices(gifSize, gifIndex, 2));
        row("GIF, no colours", gif({}, {}), QImage(), damaged);

        // Its reader takes a 1-bit bitmap only with two colours.
        const QSize iconSize(16, 4);
        for (const int bits : {1, 4, 8})
            for (const int count : {0, 1, 2, 16}) {
                const bool read = bits > 1 || count == 0 || count == 2;
                row(QStringLiteral("%1-bit icon, a colour count of %2").arg(bits).arg(count),
                    indexedIconOf(iconSize, bits, count),
                    read ? greyOfIndices(iconSize, everyIndex(bits), count ? count : 1 << bits) : QImage(),
                    read ? QString() : QStringLiteral("its reader finds it damaged"));
            }
        row("8-bit cursor, a colour count of 2", indexedIconOf(iconSize, 8, 2, 2),
            greyOfIndices(iconSize, everyIndex(8), 2));

        for (const int bits : {1, 2, 4, 8})
            row(QStringLiteral("%1-bit palette TIFF").arg(bits), paletteTiffOf(size, bits, 1 << bits),
                greyOfIndices(size, everyIndex(bits), 1 << bits));
        // The TIFF library drops a colour map of another length than the depth's; one of 8 bits
        // it then reads as grey levels, of fewer bits it refuses.
        QImage levelsOfIndices(size, QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                levelsOfIndices.scanLine(y)[x] = uchar(everyIndex(8)(x, y));
        row("8-bit palette TIFF, a colour map of 16", paletteTiffOf(size, 8, 16), levelsOfIndices);
        row("4-bit palette TIFF, a colour map of 2", paletteTiffOf(size, 4, 2), QImage(),
            QStringLiteral("its header is damaged"));

        // Kinds whose reader gives the table itself.
        const auto levels = [](const QVector<int> &grey, int width) {
            QImage image(width, grey.size() / width, QImage::Format_Grayscale8);
            for (int i = 0; i < grey.size(); ++i)
                image.scanLine(i / width)[i % width] = uchar(grey.at(i));
            return image;
        };
        row("XPM, 3 colours", QByteArray("/* XPM */\nstatic char *p[] = {\n\"4 2 3 1\",\n\"a c #000000\",\n"
                                        "\"b c #0D0D0D\",\n\"c c #1A1A1A\",\n\"abca\",\n\"cbac\"\n};\n"),
            levels({0, 13, 26, 0, 26, 13, 0, 26}, 4));
        row("PBM", QByteArray("P4\n10 2\n\xa5\x40\x0f\xc0", 12), levels({0, 255, 0, 255, 255, 0, 255, 0, 255, 0,
                                                                           255, 255, 255, 255, 0, 0, 0, 0, 0, 0}, 10));
        row("XBM", QByteArray("#define p_width 10\n#define p_height 2\nstatic char p_bits[] = {\n"
                              "0xa5, 0x02, 0xf0, 0x03 };\n"),
            levels({0, 255, 0, 255, 255, 0, 255, 0, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}, 10));
    }
    void indexedPicturesAreRefusedOrWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage, grey);
        QFETCH(QString, refusal);
        QList<fuzzentry::KeptPicture> kept;
        for (const int fill : {0x00, 0x5a, 0xa5, 0xff})
            kept << fuzzentry::importPictureInto(fill, bytes);
        if (grey.isNull()) {
            for (const fuzzentry::KeptPicture &each : qAsConst(kept)) {
                QVERIFY(each.grey.isNull());
                QVERIFY2(each.refusal.contains(": " + refusal + "."), qPrintable(each.refusal));
            }
            return;
        }
        for (const fuzzentry::KeptPicture &each : qAsConst(kept)) {
            QVERIFY2(!each.grey.isNull(), qPrintable(each.refusal));
            QCOMPARE(each.grey.format(), QImage::Format_Grayscale8);
            QCOMPARE(each.grey.size(), grey.size());
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x)
                    if (each.grey.constScanLine(y)[x] != grey.constScanLine(y)[x])
                        QFAIL(qPrintable(QStringLiteral("%1,%2: %3, not %4 (of %5 pixels, %6 differ)")
                                             .arg(x)
                                             .arg(y)
                                             .arg(each.grey.constScanLine(y)[x])
                                             .arg(grey.constScanLine(y)[x])
                                             .arg(grey.width() * grey.height())
                                             .arg(differingPixels(each.grey, grey))));
        }
    }
};

VT_REGISTER_TEST(TestPictureFile);
#include "tst_picturefile.moc"
