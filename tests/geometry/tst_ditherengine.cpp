// The error-diffusion ditherer, byte for byte against a plain reading of its description.
#include "geometry/ditherengine.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The kernels as the table describes them: divisor, weights in the pixel's own row from x + 1,
// the following rows each with the column of its first weight, and the counts d and j.
struct ReferenceRow
{
    // Column relative to the current pixel, so a row with start -2 and five weights covers x - 2
    // to x + 2.
    int start;
    std::vector<int> weights;
};
// add has no check on the right or lower edge, so each entry must keep d at least as large as its
// furthest reach to the right and j at least as large as its number of following rows.
struct ReferenceKernel
{
    int divisor;
    std::vector<int> ownRow;
    std::vector<ReferenceRow> rows;
    // The last d columns spread nothing.
    int d;
    // The last j rows spread nothing. It may exceed the rows the kernel writes: entry 7 has two
    // following rows and j = 3.
    int j;
};

// The index is the kernel number handed to the engine. In the first seven entries the weights add
// up to the divisor; in entry 7 they give 6 of 8 and in entry 8 4 of 8, so part of the error is
// dropped there. A leading 0 is a placeholder that moves the next weight one column to the right.
const ReferenceKernel Kernels[9] = {
    {16, {7}, {{-1, {3, 5, 1}}}, 1, 1},
    {48, {7, 5}, {{-2, {3, 5, 7, 5, 3}}, {-2, {1, 3, 5, 3, 1}}}, 2, 2},
    {42, {8, 4}, {{-2, {2, 4, 8, 4, 2}}, {-2, {1, 2, 4, 2, 1}}}, 2, 2},
    {32, {8, 4}, {{-2, {2, 4, 8, 4, 2}}}, 2, 1},
    {32, {5, 3}, {{-2, {2, 4, 5, 4, 2}}, {-1, {2, 3, 2}}}, 2, 2},
    {16, {4, 3}, {{-2, {1, 2, 3, 2, 1}}}, 2, 1},
    {4, {2}, {{-1, {1, 1}}}, 1, 1},
    {8, {1, 1}, {{-1, {1, 1, 1}}, {-1, {0, 1}}}, 2, 3},
    {8, {1, 1}, {{-1, {0, 1, 1}}}, 2, 2},
};

// v & (v - 1) clears the lowest set bit, which leaves 0 when there was just one: 16 & 15 = 0, but
// 48 & 47 = 32. Divisors 42 and 48 therefore take the truncating path in share.
bool isPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// The share of a weight: for a power-of-two divisor an arithmetic shift, which rounds toward
// minus infinity; otherwise a division that truncates toward zero.
int share(int err, int weight, int divisor)
{
    const int product = err * weight;
    // Integer division would truncate, so the floor is taken in double, which holds these small
    // quotients exactly: -777 / 16 = -48.56 becomes -49.
    if (isPowerOfTwo(divisor))
        return int(std::floor(double(product) / divisor));
    return product / divisor;
}

// Works in place, row by row from the left. The buffer must hold width * height bytes and kernel
// must be 0 to 8; neither is checked. A refused bit count returns -1 before any byte changes.
int referenceDiffuse(std::vector<uint8_t> &buffer, int width, int height, bool invert, int bits, int kernel)
{
    if (bits < 1 || bits > 7)
        return -1;
    const ReferenceKernel &k = Kernels[kernel];
    if (height == 0)
        return 0;
    // Integer division, so the brightest level can fall short of 255: 3 bits give 255 / 7 = 36 and
    // a top level of 7 * 36 = 252.
    const int step = 255 / ((1 << bits) - 1);
    auto add = [&](int x, int y, int value) {
        // Happens at x = 1 with a row starting at -2. Without the return, index y * width - 1
        // would hit the last pixel of the row before.
        if (x < 0)
            return;
        uint8_t &target = buffer[size_t(y * width + x)];
        // Clamped at each addition, so what goes beyond 0 or 255 is lost and the order of the
        // additions affects the result.
        target = uint8_t(std::min(255, std::max(0, target + value)));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Read at this point because earlier pixels have already added their shares to it.
            const int m = buffer[size_t(y * width + x)];
            const int q = step * (m >> (8 - bits));
            buffer[size_t(y * width + x)] = uint8_t(invert ? 255 - q : q);
            // Taken from q and not from the stored byte, so invert has no influence on what is
            // spread.
            const int err = m - q;
            // Column 0, the last d columns and the last j rows are quantised without spreading.
            // This also keeps every write of add inside the buffer on the right and at the bottom.
            if (!(y < height - k.j && x < width - k.d && x != 0))
                continue;
            for (size_t i = 0; i < k.ownRow.size(); ++i)
                add(x + 1 + int(i), y, share(err, k.ownRow[i], k.divisor));
            for (size_t r = 0; r < k.rows.size(); ++r)
                for (size_t i = 0; i < k.rows[r].weights.size(); ++i)
                    add(x + k.rows[r].start + int(i), y + 1 + int(r), share(err, k.rows[r].weights[i], k.divisor));
        }
    }
    return 0;
}

// Advances the caller's generator, so successive calls give different buffers while a fixed seed
// repeats the whole sequence.
std::vector<uint8_t> randomBuffer(QRandomGenerator &random, int size)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    for (uint8_t &v : buffer)
        v = uint8_t(random.bounded(256));
    return buffer;
}

// The buffer is taken by value, so the caller's input stays intact for the reference run, and a
// new engine per call keeps state from passing between cases.
std::vector<uint8_t> engineDiffuse(std::vector<uint8_t> buffer, int width, int height, bool invert, int bits,
                                   int kernel, int *result = nullptr)
{
    DitherEngine engine;
    engine.init(uint16_t(width), uint16_t(height), invert ? 1 : 0);
    const int r = engine.errorDiffuse(buffer.data(), uint8_t(bits), uint8_t(kernel));
    if (result)
        *result = r;
    return buffer;
}

} // namespace

// Two kinds of check complement each other: comparison with referenceDiffuse covers many sizes,
// depths and kernels, and values worked by hand would reveal a mistake that engine and reference
// had in common.
class TestDitherEngine : public QObject
{
    Q_OBJECT
private slots:
    void matchesTheReferenceOnRandomBuffers_data()
    {
        QTest::addColumn<int>("kernel");
        const char *names[9] = {"Floyd-Steinberg", "Jarvis-Judice-Ninke", "Stucki", "Burkes", "Sierra",
                                "two-row Sierra", "Sierra Lite", "Atkinson", "own kernel"};
        for (int k = 0; k < 9; ++k)
            QTest::newRow(names[k]) << k;
    }
    void matchesTheReferenceOnRandomBuffers()
    {
        QFETCH(int, kernel);
        // A fixed seed per kernel makes a failure repeatable.
        QRandomGenerator random(quint32(1000 + kernel));
        // The sizes of width 1 and 2 spread nothing with any kernel, since column 0 and the last d
        // columns are left out; the larger ones bring in the edge rules and then the full spread.
        const QList<QSize> sizes{{1, 1}, {1, 7}, {2, 5}, {3, 3}, {4, 2}, {5, 4}, {17, 9}, {64, 33}};
        for (const QSize &size : sizes) {
            for (int bits = 1; bits <= 7; ++bits) {
                for (bool invert : {false, true}) {
                    const std::vector<uint8_t> input = randomBuffer(random, size.width() * size.height());
                    std::vector<uint8_t> expected = input;
                    referenceDiffuse(expected, size.width(), size.height(), invert, bits, kernel);
                    const std::vector<uint8_t> got = engineDiffuse(input, size.width(), size.height(), invert,
                                                                   bits, kernel);
                    if (got != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 x %2, %3 bits, invert %4")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(bits)
                                             .arg(invert)));
                }
            }
        }
    }

    void matchesTheReferenceOnSmoothPictures()
    {
        // Gradients keep errors small and spread far, unlike noise.
        const int w = 97, h = 41;
        std::vector<uint8_t> input(size_t(w * h));
        // The top row climbs from 0 to 255, while the bottom row only goes from 40 to 46.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                input[size_t(y * w + x)] = uint8_t(std::min(255, (x * 255) / (w - 1) * (h - y) / h + y));
        for (int kernel = 0; kernel < 9; ++kernel) {
            std::vector<uint8_t> expected = input;
            referenceDiffuse(expected, w, h, false, 1, kernel);
            QVERIFY2(engineDiffuse(input, w, h, false, 1, kernel) == expected, qPrintable(QString::number(kernel)));
        }
    }

    void floydSteinbergWorkedCase()
    {
        // The error of column 0 is not spread; column 2 reaches 143 and turns white; the last row
        // is only quantised.
        const std::vector<uint8_t> got = engineDiffuse(std::vector<uint8_t>(8, 100), 4, 2, false, 1, 0);
        // Column 1 adds 100 * 7 / 16 = 43 to column 2, and 31 to the pixel below itself, making
        // that 131. Column 2 then has error -112 and takes 21 back from it, so it ends at 110 and
        // stays black.
        QCOMPARE(got, (std::vector<uint8_t>{0, 0, 255, 0, 0, 0, 0, 0}));
    }

    void kernelBytes()
    {
        DitherEngine engine;
        engine.init(4, 4, 0);
        // The bytes follow the entries of Kernels: divisor, own-row weights, then for each
        // following row its negative start column and its weights, closed by -32.
        const std::vector<int8_t> fs{16, 7, -1, 3, 5, 1, -32};
        const std::vector<int8_t> atkinson{8, 1, 1, -1, 1, 1, 1, -1, 0, 1, -32};
        // Both calls must return the same address, as the two pointers form one range.
        QCOMPARE(std::vector<int8_t>(engine.kernelCode(0), engine.kernelCode(0) + fs.size()), fs);
        QCOMPARE(std::vector<int8_t>(engine.kernelCode(7), engine.kernelCode(7) + atkinson.size()), atkinson);
        for (int i = int(fs.size()); i < DitherEngine::KernelBytes; ++i)
            QCOMPARE(int(engine.kernelCode(0)[i]), 0);
    }

    void bitCountOutsideOneToSevenLeavesTheBuffer_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("0") << 0;
        QTest::newRow("8") << 8;
    }
    void bitCountOutsideOneToSevenLeavesTheBuffer()
    {
        QFETCH(int, bits);
        const std::vector<uint8_t> input{10, 200, 30, 140};
        int result = 0;
        // The call fills result, so this comparison has to come before the check of -1.
        QCOMPARE(engineDiffuse(input, 2, 2, false, bits, 0, &result), input);
        QCOMPARE(result, -1);
    }

    void quantisationLevels_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("1 bit, 128") << 1 << 128 << 255;
        QTest::newRow("1 bit, 127") << 1 << 127 << 0;
        // 200 >> 6 = 3 and 3 * 85 = 255; 150 >> 6 = 2 gives 170.
        QTest::newRow("2 bits, 200") << 2 << 200 << 255;
        QTest::newRow("2 bits, 150") << 2 << 150 << 170;
        QTest::newRow("3 bits, 255") << 3 << 255 << 252;
        QTest::newRow("5 bits, 255") << 5 << 255 << 248;
        QTest::newRow("7 bits, 255") << 7 << 255 << 254;
    }
    void quantisationLevels()
    {
        QFETCH(int, bits);
        QFETCH(int, value);
        QFETCH(int, stored);
        // One pixel wide: every pixel is only quantised, with every kernel.
        for (int kernel = 0; kernel < 9; ++kernel)
            QCOMPARE(int(engineDiffuse({uint8_t(value), uint8_t(value)}, 1, 2, false, bits, kernel)[0]), stored);
    }

    void invertComplementsTheOutputAndKeepsTheErrors()
    {
        // A pixel of 200 is stored as 0 and spreads -55 exactly as without invert.
        QRandomGenerator random(7);
        const std::vector<uint8_t> input = randomBuffer(random, 30 * 12);
        for (int kernel = 0; kernel < 9; ++kernel) {
            const std::vector<uint8_t> plain = engineDiffuse(input, 30, 12, false, 1, kernel);
            const std::vector<uint8_t> inverted = engineDiffuse(input, 30, 12, true, 1, kernel);
            // Holds only if both runs spread the same errors; errors taken from the inverted bytes
            // would soon move pixels across the threshold.
            for (size_t i = 0; i < plain.size(); ++i)
                QCOMPARE(int(inverted[i]), 255 - plain[i]);
        }
        QCOMPARE(int(engineDiffuse({200, 200}, 1, 2, true, 1, 0)[0]), 0);
    }

    void negativeErrors_data()
    {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("neighbour");
        QTest::addColumn<int>("stored");
        // 144 quantises to 255: error -111. Floyd-Steinberg shifts: (-111 * 7) >> 4 = -49, so 176
        // falls to 127 (black); truncation would give -48 and 128 (white). Stucki divides:
        // -111 * 8 / 42 = -21 toward zero, so 149 reaches 128 (white); flooring would give 127.
        QTest::newRow("Floyd-Steinberg rounds toward minus infinity") << 0 << 176 << 0;
        QTest::newRow("Stucki truncates toward zero") << 2 << 149 << 255;
    }
    void negativeErrors()
    {
        QFETCH(int, kernel);
        QFETCH(int, neighbour);
        QFETCH(int, stored);
        // With three rows and five columns, row 0 and column 1 lie in the spreading area of both
        // kernels, and the zero in column 0 adds nothing.
        std::vector<uint8_t> input(5 * 3, 0);
        input[1] = 144;
        input[2] = uint8_t(neighbour);
        QCOMPARE(int(engineDiffuse(input, 5, 3, false, 1, kernel)[2]), stored);
    }

    void jarvisAtColumnOneLeavesTheRowAbove()
    {
        // Row 0: column 1 spreads to column -1 of row 1, which in a flat buffer is row 0's last
        // pixel; that share is dropped, so 121 + 1 stays below 128.
        std::vector<uint8_t> input(5 * 3, 0);
        input[1] = 100;
        // Column 2 holds 14 by then and passes on 14 * 5 / 48 = 1. The dropped share is 100 * 3 /
        // 48 = 6, which would lift the pixel to 128 and turn it white.
        input[4] = 121;
        const std::vector<uint8_t> got = engineDiffuse(input, 5, 3, false, 1, 1);
        std::vector<uint8_t> expected = input;
        referenceDiffuse(expected, 5, 3, false, 1, 1);
        QCOMPARE(got, expected);
        // Pins the value itself, independently of the reference.
        QCOMPARE(int(got[4]), 0);
    }

    void helpersNothingCalls()
    {
        DitherEngine engine;
        engine.init(2, 2, 0);
        std::vector<uint8_t> b{100, 200, 63, 64};
        QCOMPARE(engine.thresholdAt64(b.data(), 1, 0), -1);
        QCOMPARE(engine.thresholdAt64(b.data(), 0, 0), 0);
        // 63 becomes 0 and 64 becomes 255, so the limit itself counts as white.
        QCOMPARE(b, (std::vector<uint8_t>{255, 255, 0, 255}));
        // The helpers write in place, so the input is restored before the next one.
        b = {100, 200, 63, 64};
        // Refused until setMatrixA has been called; init alone is not enough.
        QCOMPARE(engine.orderedDither2x2(b.data(), 0), -1);
        engine.setMatrixA();
        QCOMPARE(engine.orderedDither2x2(b.data(), 0), 0);
        QCOMPARE(b, (std::vector<uint8_t>{255, 255, 0, 0}));
        b = {100, 200, 63, 64};
        engine.threshold(b.data(), 100);
        QCOMPARE(b, (std::vector<uint8_t>{255, 255, 0, 0}));
        b = {100, 100, 100, 100};
        engine.halfErrorDiffuse(b.data());
        QCOMPARE(b, (std::vector<uint8_t>{0, 255, 255, 0}));
        QCOMPARE(engine.pixelIndex(1, 1), 3u);
        // Pixel 3 times 3 bytes per pixel.
        QCOMPARE(engine.byteIndex(1, 1, 3), 9u);
        uint8_t r, g, bl;
        DitherEngine::rgbFromRgb565(0xFFFF, r, g, bl);
        // Full fields must expand to 255; shifting five bits up alone would end at 248.
        QCOMPARE(QList<int>({r, g, bl}), QList<int>({255, 255, 255}));
        QCOMPARE(DitherEngine::rgb565FromRgb(255, 255, 255), uint16_t(0xFFFF));
        DitherEngine::rgbFromRgb332(0xFF, r, g, bl);
        QCOMPARE(QList<int>({r, g, bl}), QList<int>({255, 255, 255}));
        QCOMPARE(DitherEngine::rgb332FromRgb(255, 255, 255), uint8_t(0xFF));
        DitherEngine::rgbFromBit(1, r, g, bl);
        QCOMPARE(int(r), 255);
        QCOMPARE(DitherEngine::bitFromRgb(255, 255, 0), uint8_t(1));
        // The plain mean of the three; the usual luma weights would give about 54.
        QCOMPARE(DitherEngine::greyFromRgb(30, 60, 90), uint8_t(60));
    }
};
VT_REGISTER_TEST(TestDitherEngine);
#include "tst_ditherengine.moc"
