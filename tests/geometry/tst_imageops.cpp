// Pixel work of the image tools: adjustments, trim, crop and erase rectangles, input levels,
// halftone and the dithering tool's size limits.
#include "geometry/ditherengine.h"
#include "geometry/imageops.h"
#include "testregistry.h"

#include <QTest>

#include <cstring>
#include <vector>

using imageops::Adjustment;

// Lets the enum travel through a QVariant, as test columns need. It has to stand outside the
// namespaces and before the first use as a column type.
Q_DECLARE_METATYPE(imageops::Adjustment)

namespace {

// The level, 0 to 255, is the raw value of each pixel.
QImage grey(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(level);
    return image;
}

// qGray weighs red, green and blue by 11, 16 and 5 out of 32, so a grey pixel gives back its own
// level whatever the image's format.
int at(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

// Expected values are literals or short formulas in the tests themselves; error diffusion alone is
// checked against another class, DitherEngine.
class TestImageOps : public QObject
{
    Q_OBJECT
private slots:
    void adjustments_data()
    {
        QTest::addColumn<Adjustment>("adjustment");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // The comparison is strict: a level equal to the slider becomes black, one above it white.
        QTest::newRow("threshold 200 at 200") << Adjustment::Threshold << 200 << 200 << 0;
        QTest::newRow("threshold 200 at 201") << Adjustment::Threshold << 200 << 201 << 255;
        QTest::newRow("brightness -255") << Adjustment::Brightness << -255 << 255 << 0;
        QTest::newRow("brightness 255") << Adjustment::Brightness << 255 << 0 << 255;
        QTest::newRow("brightness 40") << Adjustment::Brightness << 40 << 100 << 140;
        // With slider s, F = 259 (s + 255) / (255 (259 - s)) and the result is (in - 128) F + 128.
        // At 0, F is 1 and nothing changes; at -255, F is 0 and every level becomes 128.
        QTest::newRow("contrast 0 keeps") << Adjustment::Contrast << 0 << 77 << 77;
        QTest::newRow("contrast -255 is flat grey") << Adjustment::Contrast << -255 << 3 << 128;
        // F = 129.5 at 255: one step above the middle is already white, one below black.
        QTest::newRow("contrast 255 above") << Adjustment::Contrast << 255 << 129 << 255;
        QTest::newRow("contrast 255 middle") << Adjustment::Contrast << 255 << 128 << 128;
        QTest::newRow("contrast 255 below") << Adjustment::Contrast << 255 << 127 << 0;
        // F = 259 * 355 / (255 * 159) = 2.26773...: (100 - 128) F + 128 = 64.50, truncated.
        QTest::newRow("contrast 100") << Adjustment::Contrast << 100 << 100 << 64;
        // (130 - 128) F + 128 = 132.53, and (126 - 128) F + 128 = 123.46: truncated toward zero.
        QTest::newRow("contrast 100 above") << Adjustment::Contrast << 100 << 130 << 132;
        QTest::newRow("contrast 100 below") << Adjustment::Contrast << 100 << 126 << 123;
        QTest::newRow("gain 0") << Adjustment::Gain << 0 << 200 << 0;
        QTest::newRow("gain 1") << Adjustment::Gain << 1 << 77 << 77;
        QTest::newRow("gain 10") << Adjustment::Gain << 10 << 20 << 200;
        // 10 * 26 = 260 is held at 255 instead of wrapping round to 4.
        QTest::newRow("gain 10 clamps") << Adjustment::Gain << 10 << 26 << 255;
    }
    void adjustments()
    {
        QFETCH(Adjustment, adjustment);
        QFETCH(int, slider);
        QFETCH(int, in);
        QFETCH(int, out);
        // The table is indexed by the input level; the cast makes both sides of the comparison an
        // int.
        QCOMPARE(int(imageops::adjustmentTable(adjustment, slider)[size_t(in)]), out);
    }

    void mappingCoversEveryPixelOfPaddedRows()
    {
        // 5 bytes a row: each row is padded to 8 bytes.
        QImage image(5, 3, QImage::Format_Grayscale8);
        // Written row by row through scanLine, which skips the padding. The levels run from 0 to
        // 140, so adding 5 never reaches the clamp, and a shifted or skipped pixel shows as a
        // wrong number.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                image.scanLine(y)[x] = uchar(10 * (y * 5 + x));
        const QImage mapped = imageops::mapGrey(image, imageops::adjustmentTable(Adjustment::Brightness, 5));
        QCOMPARE(mapped.size(), image.size());
        QCOMPARE(mapped.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(int(mapped.constScanLine(y)[x]), 10 * (y * 5 + x) + 5);
    }

    void contentRect_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRect>("content");
        QImage bordered = grey(40, 30, 255);
        // Rows 10 to 19 and columns 10 to 29 are black, which is the 20 by 10 rectangle expected.
        for (int y = 10; y < 20; ++y)
            std::memset(bordered.scanLine(y) + 10, 0, 20);
        QTest::newRow("white border of 10") << bordered << QRect(10, 10, 20, 10);
        QImage light = grey(10, 10, 255);
        // The row comes first here: this is the pixel x = 3, y = 2.
        light.scanLine(2)[3] = 239;
        light.scanLine(7)[8] = 240;
        QTest::newRow("grey 239 counts, 240 does not") << light << QRect(3, 2, 1, 1);
        // Weighted sums 11 R + 16 G + 5 B.
        QImage rgb(10, 10, QImage::Format_RGB32);
        // The limit is 7680 = 32 * 240, the sum of a grey pixel of level 240. Content is what lies
        // below it.
        rgb.fill(Qt::white);
        rgb.setPixel(1, 1, qRgb(255, 239, 0) /* 2805 + 3824 + 0 = 6629 */);
        rgb.setPixel(4, 4, qRgb(244, 251, 255) /* 2684 + 4016 + 1275 = 7975 */);
        rgb.setPixel(6, 6, qRgb(229, 240, 249) /* 2519 + 3840 + 1245 = 7604 */);
        // Just over the limit: if it counted, the rectangle would reach to (8, 8) instead of (6,
        // 6).
        rgb.setPixel(8, 8, qRgb(238, 240, 247) /* 2618 + 3840 + 1235 = 7693 */);
        QTest::newRow("weighted sum below 7680") << rgb << QRect(QPoint(1, 1), QPoint(6, 6));
        QImage edge(10, 10, QImage::Format_RGB32);
        edge.fill(Qt::white);
        edge.setPixel(2, 5, qRgb(239, 240, 241) /* 2629 + 3840 + 1205 = 7674 */);
        // 7679 / 32 is 239.97, so rounding to a whole grey level before comparing would lose this
        // pixel.
        edge.setPixel(3, 5, qRgb(239, 240, 242) /* 7679 */);
        edge.setPixel(9, 9, qRgb(240, 240, 240) /* 7680 */);
        QTest::newRow("7679 counts, 7680 does not") << edge << QRect(QPoint(2, 5), QPoint(3, 5));
        // Level 250 is above the limit everywhere, and the result must equal a default QRect, not
        // just be empty.
        QTest::newRow("no content") << grey(8, 8, 250) << QRect();
    }
    void contentRect()
    {
        QFETCH(QImage, image);
        QFETCH(QRect, content);
        QCOMPARE(imageops::contentRect(image), content);
    }

    void framedPixels_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("inside") << QRectF(2, 3, 4, 5) << QRect(2, 3, 4, 5);
        // The sides at 1.5 and 4.5 become 2 and 5, with the far one exclusive: columns 2 to 4. The
        // rows, 2.5 to 5.5, become 3 to 5 in the same way.
        QTest::newRow("halves round away from zero") << QRectF(1.5, 2.5, 3, 3) << QRect(QPoint(2, 3), QPoint(4, 5));
        // Columns -5 to 5 are cut to 0 to 4, and rows 6 to 16 to 6 to 9, the last row of the 10 by
        // 10 image.
        QTest::newRow("half outside") << QRectF(-5, 6, 10, 10) << QRect(QPoint(0, 6), QPoint(4, 9));
        QTest::newRow("beyond the image") << QRectF(12, 0, 3, 3) << QRect();
        // 3.2 and 3.4 both round to 3, so no column is left, although the frame is 4 units tall.
        QTest::newRow("thinner than a pixel") << QRectF(3.2, 3.2, 0.2, 4) << QRect();
    }
    void framedPixels()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRect, pixels);
        QCOMPARE(imageops::framedPixels(frame, QSize(10, 10)), pixels);
    }

    void eraseWhitensOnlyInsideTheImage()
    {
        QImage image = grey(6, 4, 20);
        // The frame spans x from 3 to 13 and y from -2 to 2. Cut to the 6 by 4 image, that leaves
        // columns 3 to 5 of rows 0 and 1.
        imageops::eraseRect(image, imageops::framedPixels(QRectF(3, -2, 10, 4), image.size()));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(at(image, x, y), (x >= 3 && y < 2) ? 255 : 20);
    }

    void levels_data()
    {
        QTest::addColumn<double>("k");
        QTest::addColumn<double>("gamma");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // The dither box's defaults: black 120, gamma 1, white 120.
        QTest::newRow("defaults, 0") << 1.2 << 1.0 << 1.2 << 0 << 1;
        QTest::newRow("defaults, 100") << 1.2 << 1.0 << 1.2 << 100 << 121;
        QTest::newRow("defaults, 211") << 1.2 << 1.0 << 1.2 << 211 << 254;
        // 254.4 + 1.2 = 255.6 is the first level to reach white; 211 gives 254.4 and stays at 254.
        QTest::newRow("defaults, 212") << 1.2 << 1.0 << 1.2 << 212 << 255;
        // 255 times the root of 64 / 255 is 127.75, truncated to 127.
        QTest::newRow("gamma 0.5") << 1.0 << 0.5 << 0.0 << 64 << 127;
        QTest::newRow("negative gain") << -1.0 << 0.5 << 0.0 << 64 << 0;
    }
    void levels()
    {
        QFETCH(double, k);
        QFETCH(double, gamma);
        QFETCH(double, offset);
        QFETCH(int, in);
        QFETCH(int, out);
        // Reads the last of three pixels, so mapping just the start of a row would fail.
        QCOMPARE(at(imageops::applyLevels(grey(3, 1, in), k, gamma, offset), 2, 0), out);
    }

    void halftoneOfMiddleGrey()
    {
        const QImage tone = imageops::halftone(grey(8, 8, 128));
        QCOMPARE(tone.format(), QImage::Format_Mono);
        // Index 0 is black and 1 is white, which gives the pixel indexes below their meaning.
        QCOMPARE(tone.color(0), qRgb(0, 0, 0));
        QCOMPARE(tone.color(1), qRgb(255, 255, 255));
        // Level 128 is 8 of 16 steps, so the cells with 0 to 7 turn white, half of them. The
        // matrix is indexed by column first: pixel (1, 0) reads M[1][0] = 8 and stays black. At 8
        // by 8 pixels the pattern repeats twice each way.
        const int M[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(tone.pixelIndex(x, y), M[x % 4][y % 4] < 8 ? 1 : 0);
    }

    void errorDiffusionOfAnImageIsTheEnginesOnItsRows()
    {
        QImage image(7, 5, QImage::Format_Grayscale8);
        std::vector<uint8_t> rows;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // The last value, 37 * 6 + 11 * 4 = 266, wraps to 10 in both copies alike. The
                // image pads its rows to 8 bytes, while the vector packs 7 to a row.
                image.scanLine(y)[x] = uchar(37 * x + 11 * y);
                rows.push_back(uint8_t(37 * x + 11 * y));
            }
        DitherEngine engine;
        engine.init(7, 5, 0);
        // The engine works in place, so the vector holds the expected result from here on.
        engine.errorDiffuse(rows.data(), 1, DitherEngine::Stucki);
        const QImage dithered = imageops::errorDiffusion(image, DitherEngine::Stucki);
        QCOMPARE(dithered.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                QCOMPARE(int(dithered.constScanLine(y)[x]), int(rows[size_t(y * 7 + x)]));
    }

    void ditherTargets_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("allowed");
        // 50 / 25.4 * 300 = 590.55, rounded to 591.
        QTest::newRow("50 mm at 300 dpi") << 50.0 << 50.0 << 300 << QSize(591, 591) << true;
        // A size of nothing is allowed: the check sets upper limits only.
        QTest::newRow("no dpi") << 50.0 << 50.0 << 0 << QSize(0, 0) << true;
        // About 65534.5 pixels round up to 65535, the widest side allowed.
        QTest::newRow("widest side") << 5548.59 << 1.0 << 300 << QSize(65535, 12) << true;
        // At under 17 megapixels, it is refused for its width alone.
        QTest::newRow("a side too wide") << 3000.0 << 10.0 << 600 << QSize(70866, 236) << false;
        // 14141 squared is 199,967,881, just under the limit; 14173 squared in the next row is
        // 200,873,929.
        QTest::newRow("just under 200 megapixels") << 1197.3 << 1197.3 << 300 << QSize(14141, 14141) << true;
        QTest::newRow("over 200 megapixels") << 1200.0 << 1200.0 << 300 << QSize(14173, 14173) << false;
    }
    void ditherTargets()
    {
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        QFETCH(bool, allowed);
        QCOMPARE(imageops::ditherTargetSize(widthMm, heightMm, dpi), size);
        QCOMPARE(imageops::ditherTargetAllowed(size), allowed);
    }
};
VT_REGISTER_TEST(TestImageOps);
#include "tst_imageops.moc"
