// Pictures made grey: on white, and an indexed picture's colour table made as long as its
// largest index first, the entries it lacks white, whatever its depth and the length of its table.
#include "testregistry.h"

#include "geometry/greypicture.h"
#include "model/mv_imageitem.h"

#include <QGraphicsPixmapItem>
#include <QTest>

Q_DECLARE_METATYPE(QImage::Format)

namespace {

// The colour of entry i of the tables below: a grey level, never white.
QRgb tableColour(int i)
{
    return qRgb(i * 13 % 250, i * 13 % 250, i * 13 % 250);
}

// The index of pixel (x, y): every index the depth has, in turn.
int indexAt(int x, int y, int depth)
{
    return (x + 19 * y) % (1 << depth);
}

// An indexed picture of `format`, 19 pixels wide (a 1-bit row ends inside a byte) and high enough
// for every index of 8 bits, whose table holds `colours` entries; the bits that pad each 1-bit
// row are set.
QImage indexedPicture(QImage::Format format, int colours)
{
    QImage image(19, 14, format);
    const int depth = format == QImage::Format_Indexed8 ? 8 : 1;
    QVector<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << tableColour(i);
    image.setColorTable(table);
    image.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        if (depth == 1) {
            for (int x = image.width(); x < image.bytesPerLine() * 8; ++x)
                row[x / 8] |= format == QImage::Format_MonoLSB ? uchar(1 << (x % 8)) : uchar(0x80 >> (x % 8));
        }
        for (int x = 0; x < image.width(); ++x) {
            const int index = indexAt(x, y, depth);
            if (depth == 8)
                row[x] = uchar(index);
            else if (index && format == QImage::Format_MonoLSB)
                row[x / 8] |= uchar(1 << (x % 8));
            else if (index)
                row[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return image;
}

} // namespace

class TestGreyPicture : public QObject
{
    Q_OBJECT
private slots:
    void whiteWhereTransparent_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("grey");
        QTest::newRow("transparent") << QColor(0, 0, 0, 0) << 255;
        QTest::newRow("black") << QColor(Qt::black) << 0;
        QTest::newRow("white") << QColor(Qt::white) << 255;
        QTest::newRow("half transparent black") << QColor(0, 0, 0, 128) << 127;
        QTest::newRow("red is grey") << QColor(Qt::red) << qGray(qRgb(255, 0, 0));
    }
    void whiteWhereTransparent()
    {
        QFETCH(QColor, colour);
        QFETCH(int, grey);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(colour);
        image.setOffset(QPoint(5, -2));
        const QImage copy = greypicture::onWhite(image);
        QCOMPARE(copy.format(), QImage::Format_Grayscale8);
        QCOMPARE(copy.size(), QSize(3, 2));
        QCOMPARE(copy.offset(), QPoint(5, -2));
        const int actual = copy.constScanLine(1)[1];
        QVERIFY2(qAbs(actual - grey) <= 2, qPrintable(QString::number(actual)));
    }

    // Each index takes its entry's colour, and an index past the table white: in the table made
    // whole (the pixels as they were, the table's own entries kept) and in the grey picture. A
    // picture whose table has every index it uses is left as it is, unshared.
    void indexedPicturesGetWholeTables_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("colours");
        const QList<QPair<QString, QImage::Format>> formats{{"8 bits", QImage::Format_Indexed8},
                                                           {"1 bit", QImage::Format_Mono},
                                                           {"1 bit, least bit first", QImage::Format_MonoLSB}};
        for (const auto &format : formats)
            for (const int colours : {0, 1, 2, 16, 255, 256})
                QTest::newRow(qPrintable(QStringLiteral("%1, a table of %2").arg(format.first).arg(colours)))
                    << format.second << colours;
    }
    void indexedPicturesGetWholeTables()
    {
        QFETCH(QImage::Format, format);
        QFETCH(int, colours);
        const QImage picture = indexedPicture(format, colours);
        const int depth = format == QImage::Format_Indexed8 ? 8 : 1;
        const int largest = (1 << depth) - 1;
        QCOMPARE(greypicture::largestIndex(picture), largest);

        const QImage whole = greypicture::withWholeColourTable(picture);
        QCOMPARE(whole.colorCount(), qMax(colours, largest + 1));
        QCOMPARE(whole.constBits() == picture.constBits(), colours > largest);
        const QImage grey = greypicture::onWhite(picture);
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QCOMPARE(grey.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int index = indexAt(x, y, depth);
                QCOMPARE(whole.pixelIndex(x, y), index);
                const QRgb expected = index < colours ? tableColour(index) : greypicture::MissingColour;
                QCOMPARE(whole.color(index), expected);
                QCOMPARE(int(grey.constScanLine(y)[x]), qGray(expected));
            }
    }

    // The table is as long as the largest index the pixels use, not the depth's: the bits that
    // pad a 1-bit row are no pixels.
    void tablesGrowToTheLargestIndexUsed()
    {
        QImage eight(5, 3, QImage::Format_Indexed8);
        eight.setColorTable({tableColour(0)});
        eight.fill(0);
        eight.scanLine(2)[4] = 9;
        QCOMPARE(greypicture::withWholeColourTable(eight).colorCount(), 10);
        for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
            QImage mono = indexedPicture(format, 1);
            for (int y = 0; y < mono.height(); ++y)
                for (int x = 0; x < mono.width(); ++x)
                    mono.setPixel(x, y, 0);
            QCOMPARE(greypicture::largestIndex(mono), 0);
            QCOMPARE(greypicture::withWholeColourTable(mono).colorCount(), 1);
        }
    }

    // An image object given an indexed picture whose table is short (as a tool might make one)
    // keeps it with its table whole, and shows it grey on white.
    void imageObjectsHoldWholeTables()
    {
        const QImage picture = indexedPicture(QImage::Format_Indexed8, 2);
        MV_ImageItem item(picture, QStringLiteral("Indexed"), QTransform());
        QCOMPARE(item.sourceImage.colorCount(), 256);
        QCOMPARE(item.currentImage, greypicture::onWhite(picture));
        QCOMPARE(item.currentImage.constScanLine(0)[2], uchar(255));
        item.showImage(picture);
        QCOMPARE(item.pixmapItem->pixmap().toImage().colorCount(), 256);
    }
};

VT_REGISTER_TEST(TestGreyPicture);
#include "tst_greypicture.moc"
