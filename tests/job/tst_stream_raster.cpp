/*
 * Builds fill blocks from small made-up images and reads most of them back through streamdecoder,
 * so that positions, speeds and payloads are checked as the stream carries them. The helpers make
 * the pixels and the settings, and decodeFill wraps a block into a complete stream before decoding
 * it. Row counts come from height and resolution, so many tests use 1 dpi on 25.4 mm to get
 * exactly one row. Header counts, progress marks and the resampled image are checked directly
 * where decoding would not show them.
 */
#include "job/rasterblock.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QTest>

#include <limits>

using namespace job;

namespace {

QImage greyImage(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(level);
    return image;
}

// Writes the byte itself, which is right just for formats with one byte per pixel such as
// Grayscale8. x and y must lie inside the image, since the access is not checked.
void setGrey(QImage &image, int x, int y, int level)
{
    image.scanLine(y)[x] = uchar(level);
}

// Decodes "H" + block + terminator; the block must parse on its own.
streamdecoder::FillBlock decodeFill(const FillBlock &block)
{
    const streamdecoder::Result r =
        streamdecoder::decode("H" + block.commands.join(QString()) + "x0y0s20e");
    // QVERIFY can't be used in a function that returns a value, so a block that does not decode
    // ends the whole test program with qFatal. The checks also make sure that blocks[0] exists and
    // is a fill before it is read.
    if (!r.ok || r.blocks.size() != 1 || r.blocks[0].kind != streamdecoder::Block::Fill)
        qFatal("raster block does not decode: %s", qPrintable(r.describe()));
    return r.blocks[0].fill;
}

// endToEnd 0 trims each row to its dark pixels, while 1 and 2 are used below for rows sent at full
// width. Everything not set here keeps its default.
InfillProperties settings(int dpi, int endToEnd = 0, int pattern = 0)
{
    InfillProperties s;
    s.DPI = dpi;
    s.EndToEnd = endToEnd;
    s.DrawPatternIndex = pattern;
    return s;
}

} // namespace

class TestRasterBlock : public QObject
{
    Q_OBJECT
private slots:
    void plansRowsAtTheImagesOwnResolution()
    {
        // 100 x 50 pixels on 20 x 10 mm at 254 dpi: 100 rows, half a pixel row apart.
        const QImage image = greyImage(100, 50, 0);
        const FillBlock block = buildRasterBlock(image, QTransform::fromScale(0.2, 0.2),
                                                 QRectF(0, 0, 20, 10), settings(254, 1));
        const streamdecoder::FillBlock d = decodeFill(block);
        QVERIFY(d.image);
        QCOMPARE(d.plannedRows, quint64(100));
        QCOMPARE(d.sizeWidthText, QStringLiteral("100"));
        QCOMPARE(d.sizeHeightText, QStringLiteral("50"));
        QCOMPARE(d.rows.size(), 100);
        QCOMPARE(d.rows[0].yText, QStringLiteral("0.0000"));
        // Row positions are in pixel rows of the image: 100 rows on 50 pixels step by 0.5, so the
        // last one is at 49.5. The progress marks are in mm instead.
        QCOMPARE(d.rows[1].yText, QStringLiteral("0.5000"));
        QCOMPARE(d.rows[99].yText, QStringLiteral("49.5000"));
        QCOMPARE(block.progressMarks.size(), 100);
        QCOMPARE(block.progressMarks[1], 0.1);  // 0.5 pixel rows of 0.2 mm
        QCOMPARE(block.commands.last(), QStringLiteral("Q"));
    }

    void payloadFollowsTheSourceGreyValues()
    {
        QImage image = greyImage(64, 8, 255);
        // The factors 7 and 31 make neighbouring columns and rows differ, so a payload shifted by
        // one pixel or taken from the wrong row would not match.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x)
                setGrey(image, x, y, (x * 7 + y * 31) % 256);
        const FillBlock block = buildRasterBlock(image, QTransform(), QRectF(0, 0, 64, 8),
                                                 settings(254 / 10, 1));
        const streamdecoder::FillBlock d = decodeFill(block);
        QVERIFY(!d.rows.isEmpty());
        for (const streamdecoder::Row &row : d.rows) {
            // The position may fall between pixel rows; dropping the fraction gives the source row
            // that was sampled.
            const int r = int(row.y);
            QCOMPARE(row.payload.size(), 64);
            // 32 * grey >> 6 halves the level, so 255 becomes 127 and 7 becomes 3. The codes stay
            // within 7 bits, and white is the highest.
            for (int x = 0; x < 64; ++x)
                QCOMPARE(int(row.payload.at(x).unicode()), (32 * image.pixelColor(x, r).red()) >> 6);
        }
    }

    void rgbPixelsUseTheWeightedSum()
    {
        QImage image(3, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(2, 0, qRgb(200, 200, 255));
        const FillBlock block = buildRasterBlock(image, QTransform(), QRectF(0, 0, 3, 25.4),
                                                 settings(1, 1));
        const streamdecoder::FillBlock d = decodeFill(block);
        QCOMPARE(d.rows.size(), 1);
        const QString p = d.rows[0].payload;
        // The weights 11, 16 and 5 add up to 32, the factor used for grey. Full red gives 2805 >>
        // 6 = 43, full green 4080 >> 6 = 63, and the mixed pixel 6675 >> 6 = 104.
        QCOMPARE(int(p.at(0).unicode()), (11 * 255) >> 6);
        QCOMPARE(int(p.at(1).unicode()), (16 * 255) >> 6);
        QCOMPARE(int(p.at(2).unicode()), (11 * 200 + 16 * 200 + 5 * 255) >> 6);
    }

    void trimmedRowsSpanTheirDarkPixels()
    {
        QImage image = greyImage(1000, 1, 255);
        // The last dark column is 499 and the row's end is exclusive, hence the 500 below. If
        // level 240 counted as dark, the pixel at 600 would push the end to 601.
        for (int x = 300; x < 500; ++x)
            setGrey(image, x, 0, 239);  // 239 is the lightest dark level
        setGrey(image, 600, 0, 240);    // 240 is not engraved
        const FillBlock block = buildRasterBlock(image, QTransform(), QRectF(0, 0, 1000, 25.4),
                                                 settings(1));
        const streamdecoder::FillBlock d = decodeFill(block);
        QCOMPARE(d.rows.size(), 1);
        QCOMPARE(d.rows[0].firstX, 300.0);
        QCOMPARE(d.rows[0].lastX, 500.0);
        QCOMPARE(d.rows[0].speed, quint64(110));  // 200 * 500 / 1000 + 10
    }

    void singleDarkPixel_data()
    {
        QTest::addColumn<int>("endToEnd");
        QTest::addColumn<int>("rows");
        // A lone dark pixel gives no row when rows are trimmed. End to end, the same pixel brings
        // the full width from 0 to 10 at the full speed of 500.
        QTest::newRow("trimmed drops it") << 0 << 0;
        QTest::newRow("end to end sends the full row") << 2 << 1;
    }
    void singleDarkPixel()
    {
        QFETCH(int, endToEnd);
        QFETCH(int, rows);
        QImage image = greyImage(10, 1, 255);
        setGrey(image, 4, 0, 0);
        const FillBlock block = buildRasterBlock(image, QTransform(), QRectF(0, 0, 10, 25.4),
                                                 settings(1, endToEnd));
        const streamdecoder::FillBlock d = decodeFill(block);
        QCOMPARE(d.rows.size(), rows);
        if (rows) {
            QCOMPARE(d.rows[0].firstX, 0.0);
            QCOMPARE(d.rows[0].lastX, 10.0);
            QCOMPARE(d.rows[0].speed, quint64(500));
        }
    }

    void whiteImageIsHeaderAndQOnly()
    {
        const FillBlock block = buildRasterBlock(greyImage(20, 20, 255), QTransform(),
                                                 QRectF(0, 0, 10, 10), settings(254));
        QCOMPARE(block.commands.size(), 2);
        // 10 mm at 254 dpi are 100 planned rows, and the header keeps that number although no row
        // is sent.
        QVERIFY(block.commands[0].contains("i100o0"));
        QVERIFY(block.progressMarks.isEmpty());
    }

    void zeroRowsPlanned_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("height");
        QTest::newRow("dpi 0") << 0 << 10.0;
        QTest::newRow("zero height") << 254 << 0.0;
        // Taken as it stands this would come to -100 rows; it is planned as none.
        QTest::newRow("negative dpi") << -254 << 10.0;
        // 1,000,000 mm at 10 rows a mm would be ten million rows. Such a plan is dropped to zero,
        // not cut to a limit.
        QTest::newRow("a kilometre tall") << 254 << 1.0e6;
        // This would come to about 8.5e10 rows, beyond a 32-bit count, so the size has to be
        // judged before it is converted to an int.
        QTest::newRow("damaged dpi") << std::numeric_limits<int>::max() << 1000.0;
    }
    void zeroRowsPlanned()
    {
        QFETCH(int, dpi);
        QFETCH(double, height);
        // The image is black, so the missing rows come from the plan and not from white pixels.
        const FillBlock block = buildRasterBlock(greyImage(10, 10, 0), QTransform(),
                                                 QRectF(0, 0, 10, height), settings(dpi));
        QCOMPARE(block.commands.size(), 2);
        QVERIFY(block.commands[0].contains("i0o0"));
    }

    void bottomUpPatternsStartAtTheBottom_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("bottomUp");
        for (int p = 0; p < 6; ++p)
            QTest::addRow("pattern %d", p) << p << (p > 2);
    }
    void bottomUpPatternsStartAtTheBottom()
    {
        QFETCH(int, pattern);
        QFETCH(bool, bottomUp);
        // 254 / 4 is an integer division that gives 63 dpi, and 4 mm at 63 dpi are 9.9, planned as
        // 10 rows.
        const FillBlock block = buildRasterBlock(greyImage(4, 4, 0), QTransform(),
                                                 QRectF(0, 0, 4, 4), settings(254 / 4, 1, pattern));
        const streamdecoder::FillBlock d = decodeFill(block);
        // The header carries the pattern modulo 3, so 1 and 4 look alike there. The direction
        // shows just in the order of the rows, and the progress marks must run the same way.
        QCOMPARE(d.drawPattern, quint64(pattern % 3));
        QCOMPARE(d.rows.size(), 10);
        QCOMPARE(d.rows.first().y < d.rows.last().y, !bottomUp);
        QCOMPARE(block.progressMarks.first() < block.progressMarks.last(), !bottomUp);
    }

    void rotatedImagesAreResampledAt300Dpi()
    {
        const QImage image = greyImage(100, 50, 0);
        QTransform t;
        // QTransform applies the call made last to the points first: the image is scaled to 10 x 5
        // mm and then turned to 5 x 10 mm.
        t.rotate(90);
        t.scale(0.1, 0.1);
        const QImage work = rasterWorkImage(image, t);
        QCOMPARE(work.format(), QImage::Format_Grayscale8);
        // 5 x 10 mm turned upright at 300 dpi.
        QVERIFY(qAbs(work.width() - 59) <= 1);
        QVERIFY(qAbs(work.height() - 118) <= 1);
        // Scaled only: sampled as it is.
        QCOMPARE(rasterWorkImage(image, QTransform::fromScale(0.1, 0.1)).size(), image.size());
    }

    void mirroredImagesAreEngravedAsShown_data()
    {
        QTest::addColumn<QTransform>("transform");
        // x becomes 10 - 0.1 * x, so the dark columns 0 to 29 cover 7 to 10 mm. The offsets bring
        // the flipped image back into the 10 x 10 rectangle.
        QTest::newRow("mirrored") << QTransform(-0.1, 0, 0, 0.1, 10, 0);
        QTest::newRow("turned 180") << QTransform(-0.1, 0, 0, -0.1, 10, 10);
    }
    void mirroredImagesAreEngravedAsShown()
    {
        QFETCH(QTransform, transform);
        // Dark on the left half of the source: the canvas shows it on the right.
        QImage image = greyImage(100, 100, 255);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 30; ++x)
                setGrey(image, x, y, 0);
        const FillBlock block = buildRasterBlock(image, transform, QRectF(0, 0, 10, 10),
                                                 settings(254));
        const streamdecoder::FillBlock d = decodeFill(block);
        QVERIFY(!d.rows.isEmpty());
        // The width in the header is the pixel count of the image that was sampled, which may
        // differ from the source. Dividing by it gives mm whatever that resolution is.
        const double columnsPerMm = d.sizeWidthText.toDouble() / 10.0;
        for (const streamdecoder::Row &row : d.rows) {
            // The dark part should begin at 7.0 mm and end at 10.0; the 0.1 mm of slack on either
            // side is one source pixel.
            QVERIFY2(row.firstX / columnsPerMm > 6.9, qPrintable(row.firstXText));
            QVERIFY(qAbs(row.lastX / columnsPerMm - 10.0) < 0.1);
        }
    }
};

VT_REGISTER_TEST(TestRasterBlock);
#include "tst_stream_raster.moc"
