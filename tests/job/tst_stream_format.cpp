/*
 * Checks the text of the machine stream from single numbers up to whole runs. The number writers
 * are compared with fixed strings and with QString::arg, the packed coordinates with character
 * codes, and headers and assembled runs with literal text, so one changed character fails a test.
 * The last tests go the other way: they hand written-out streams to streamdecoder and check the
 * offset of the error or the payload read. The tests share no state but the default locale, which
 * numberFormats changes and puts back.
 */
#include "job/machinestream.h"
#include "job/outlineblock.h"
#include "job/rasterblock.h"
#include "job/streamtext.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace job;

namespace {

// Packed text holds NUL and other control characters, so the tests compare it as numbers, which
// also read well in a failure message.
QList<int> codes(const QString &s)
{
    QList<int> out;
    for (QChar c : s)
        out << c.unicode();
    return out;
}

// Values whose fixed-point digits are easy to get wrong: halves of the last decimal (exact in
// binary) and their neighbours, carries into a new digit, tiny, huge, negative and non-finite
// values, then random values over and beyond the range of a job.
QList<double> awkwardValues()
{
    // 9999.9995 lies where three decimals step from 9999.999 to 10000.000 and every digit changes.
    // -0.00004 rounds to zero at four decimals, which makes the sign a case of its own, and max()
    // needs over 300 digits before the point.
    QList<double> values{0.0,    -0.0,   0.0005,  0.00005, 0.99995, 9.99995,  999.9995,
                         9999.9995, 99999.99995, 1e-20, 5e-324, 1e11,   1e12,    123456789012.5,
                         -0.0001, -0.00004, -1.5,  -12.25,  -9999.9995, qQNaN(), qInf(), -qInf(),
                         std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
    // An odd m keeps the fraction from reducing. 1 / 16 = 0.0625 is exact in binary and lies
    // halfway between 0.062 and 0.063; 1 / 32 = 0.03125 does the same at four decimals.
    for (int m = 1; m < 4000; m += 2) {
        for (const double denominator : {16.0, 32.0, 64.0, 2048.0}) {
            const double half = m / denominator;
            // The neighbours are the closest doubles below and above. Next to a half they must
            // round to different sides, which shows up a writer that scales and loses the last
            // bit.
            values << half << std::nextafter(half, 0.0) << std::nextafter(half, 1e300);
        }
    }
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator rng(34);
    for (int i = 0; i < 20000; ++i) {
        values << rng.generateDouble() * 1500.0;
        values << std::round(rng.generateDouble() * 1.5e6) / 1000.0;  // three decimals in mm
        // The upper bound of bounded() is left out, so the exponents run from -8 to 13.
        values << rng.generateDouble() * std::pow(10.0, rng.bounded(-8, 14));
        values << -rng.generateDouble() * 20.0;
    }
    return values;
}

} // namespace

class TestStreamFormat : public QObject
{
    Q_OBJECT
private slots:
    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("F4") << "F4" << 12.34 << "12.3400";
        QTest::newRow("F4 negative") << "F4" << -3.5 << "-3.5000";
        QTest::newRow("F4 grouping-free") << "F4" << 1234567.0 << "1234567.0000";
        QTest::newRow("F3") << "F3" << 0.3 << "0.300";
        QTest::newRow("G6 integer") << "G6" << 500.0 << "500";
        QTest::newRow("G6 fraction") << "G6" << 0.3 << "0.3";
        QTest::newRow("G6 20000") << "G6" << 20000.0 << "20000";
        // Six significant digits: the exponent form begins where the decimal exponent reaches 6,
        // so 20000 stays plain and 1500000 does not.
        QTest::newRow("G6 large") << "G6" << 1.5e6 << "1.5e+06";
        QTest::newRow("G6 rounds") << "G6" << 1234567.0 << "1.23457e+06";
        // The width of 8 counts the point and the decimals. "12.500" has six characters and gets
        // two zeros, while "1300.000" below already fills the width.
        QTest::newRow("Z8.3") << "Z8.3" << 12.5 << "0012.500";
        QTest::newRow("Z8.3 wide") << "Z8.3" << 1300.0 << "1300.000";
        QTest::newRow("Z8.3 rounding") << "Z8.3" << 50.00049 << "0050.000";
    }
    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The user's locale must never leak into the stream.
        const QLocale saved;
        // German writes a decimal comma and groups thousands with points, so any writer that asked
        // the default locale would fail here.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QString got;
        if (format == "F4")
            got = stream::fixed4(value);
        else if (format == "F3")
            got = stream::fixed3(value);
        else if (format == "G6")
            got = stream::general(value);
        else
            got = stream::zeroPadded8x3(value);
        // The locale goes back before the comparison, because a failing QCOMPARE returns from the
        // function at once and would leave later tests in German.
        QLocale::setDefault(saved);
        QCOMPARE(got, expected);
    }

    // The Latin-1 writer of the hatch rows gives, for every value, the characters of
    // QString::arg, with which the stream has always been written.
    void numberWriterMatchesQStringArg()
    {
        // The list holds some 104,000 values, so they are looped over here instead of each being a
        // row of a data table.
        for (const double value : awkwardValues()) {
            const QString expected[] = {QStringLiteral("%1").arg(value, 8, 'f', 3, QLatin1Char('0')),
                                        QStringLiteral("%1").arg(value, 0, 'f', 4),
                                        QStringLiteral("%1").arg(value, 0, 'f', 3)};
            // The append functions add to what is there, so each value starts with three fresh
            // texts, in the same order as the expected strings.
            stream::Latin1Text got[3];
            stream::appendZeroPadded8x3(got[0], value);
            stream::appendFixed(got[1], value, 4);
            stream::appendFixed(got[2], value, 3);
            for (int k = 0; k < 3; ++k) {
                if (stream::toQString(got[k]) != expected[k])
                    QFAIL(qPrintable(QStringLiteral("%1 written as %2, not %3")
                                         .arg(value, 0, 'g', 17)
                                         .arg(stream::toQString(got[k]), expected[k])));
            }
        }
        QCOMPARE(stream::fixed4(2.0 / 3.0), QStringLiteral("0.6667"));
        QCOMPARE(stream::zeroPadded8x3(2.0 / 3.0), QStringLiteral("0000.667"));
        // The smallest qint64 has no positive counterpart: a writer that just negates it would
        // overflow.
        for (const qint64 n : {qint64(0), qint64(7), qint64(-3), qint64(18000), qint64(4294967295LL),
                               std::numeric_limits<qint64>::min()}) {
            stream::Latin1Text text;
            stream::appendInteger(text, n);
            QCOMPARE(stream::toQString(text), QString::number(n));
        }
    }

    void packedCoordinates_data()
    {
        QTest::addColumn<double>("mm");
        QTest::addColumn<QList<int>>("expected");
        // The coordinate is shifted by 10 mm and counted in hundredths, then split into three
        // 7-bit digits, highest first. 12.5 gives 2250 = 17 * 128 + 74, and 1300 gives 131000 = 7
        // * 16384 + 127 * 128 + 56.
        QTest::newRow("12.5") << 12.5 << QList<int>{0, 17, 74};
        QTest::newRow("-10") << -10.0 << QList<int>{0, 0, 0};
        QTest::newRow("1300") << 1300.0 << QList<int>{7, 127, 56};
        // 10.019 mm are 1001.9 hundredths, cut to 1001 = 7 * 128 + 105.
        QTest::newRow("truncates toward zero") << 0.019 << QList<int>{0, 7, 105};
    }
    void packedCoordinates()
    {
        QFETCH(double, mm);
        QFETCH(QList<int>, expected);
        QString out;
        stream::appendPackedCoordinate(out, mm);
        QCOMPARE(codes(out), expected);
    }

    void packedNumberKeepsLow21Bits()
    {
        QString out;
        // Three 7-bit digits hold 21 bits, so bit 21 drops out and 5 remains.
        stream::appendPackedNumber(out, (1u << 21) + 5);
        QCOMPARE(codes(out), (QList<int>{0, 0, 5}));
        // Converting NaN to an integer is undefined in C++, so it has to be caught first; it packs
        // as 0.
        QCOMPARE(stream::packedCoordinate(qQNaN()), 0u);
    }

    void imageHeaderOfDefaultSettings()
    {
        const QString h = stream::imageFillHeader(QRectF(0, 0, 10, 10), InfillProperties(), 118, 118,
                                                  104);
        QCOMPARE(h, QStringLiteral("I0.0000y0.0000s300x10.0000y10.0000s500x118y118p100P4i104o0b2d2r0.300e"));
    }

    void exampleHeadersFromWholeBlocks()
    {
        // A 118 x 118 pixel image on 10 x 10 mm plans 104 rows at 264 dpi.
        QImage image(118, 118, QImage::Format_Grayscale8);
        image.fill(255);
        // 10 / 25.4 * 264 = 103.9, which becomes the i104 of the header. The count is of planned
        // rows, so a white image has it too.
        const FillBlock fill = buildRasterBlock(image, QTransform(), QRectF(0, 0, 10, 10),
                                                InfillProperties());
        QCOMPARE(fill.commands.first(), QStringLiteral("I0.0000y0.0000s300x10.0000y10.0000s500x118y118p100P4i104o0b2d2r0.300e"));
        // Six points pack into 3 + 3 + 36 = 42 characters.
        QPolygonF polygon;
        for (int i = 0; i < 6; ++i)
            polygon << QPointF(10 + i, 20 + i);
        // The header takes its place and size from the rectangle passed in: 30 x 40, although the
        // points span just 5 x 5.
        const OutlineBlock outline = buildOutlineBlock({polygon}, QRectF(10, 20, 30, 40),
                                                       OutlineProperties());
        QCOMPARE(outline.commands.first(), QStringLiteral("O10.0000y20.0000s300x30.0000y40.0000s30x100y100p4P4i1o42b0d0r0e"));
    }

    void outlineHeaderOfDefaultSettings()
    {
        // The same text as in the block test above, built directly with the length 42. If only the
        // block test fails, the fault lies in the packing or the defaults' use and not in the
        // header writer.
        const QString h = stream::outlineHeader(QRectF(10, 20, 30, 40), OutlineProperties(), 42);
        QCOMPARE(h, QStringLiteral("O10.0000y20.0000s300x30.0000y40.0000s30x100y100p4P4i1o42b0d0r0e"));
    }

    void vectorHeaderRepeatsSizeInMm()
    {
        InfillProperties s;
        s.DrawPatternIndex = 4;  // BU-Backward is written as pattern 1
        const QString h = stream::vectorFillHeader(QRectF(1.5, 2, 3.25, 4), s);
        // The image header gives pixel counts after the speed; here the size in mm stands there
        // again with four decimals, and the row count is 0.
        QCOMPARE(h, QStringLiteral("I1.5000y2.0000s300x3.2500y4.0000s500x3.2500y4.0000p100P4i0o0b2d1r0.300e"));
    }

    void emptyRunIsHeaderAndTerminator()
    {
        QCOMPARE(stream::assembleRunData({}), QStringLiteral("Hx0y0s20e"));
    }

    void plotModeSelectsBlocks_data()
    {
        QTest::addColumn<int>("plotMode");
        QTest::addColumn<QString>("expected");
        // The fill list has no "Q" and none appears in the result: assembling adds just the
        // leading H and the terminator, so blocks must bring their own end.
        QTest::newRow("fill") << 1 << "HF1F2x0y0s20e";
        QTest::newRow("outline") << 2 << "HO1Qx0y0s20e";
        QTest::newRow("both, fill first") << 3 << "HF1F2O1Qx0y0s20e";
    }
    void plotModeSelectsBlocks()
    {
        QFETCH(int, plotMode);
        QFETCH(QString, expected);
        RunCommandLists lists;
        lists.infillCommands = QStringList{"F1", "F2"};
        lists.outlineCommands = QStringList{"O1", "Q"};
        QCOMPARE(stream::assembleRunData({{plotMode, &lists}}), expected);
    }

    void outlineChunking_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("chunks");
        // An empty text gives no chunk at all, not one empty chunk. At 18000 characters one chunk
        // is exactly full, and one more character opens a second.
        QTest::newRow("empty") << 0 << QList<int>{};
        QTest::newRow("18000") << 18000 << QList<int>{18000};
        QTest::newRow("18001") << 18001 << QList<int>{18000, 1};
        QTest::newRow("36001") << 36001 << QList<int>{18000, 18000, 1};
    }
    void outlineChunking()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, chunks);
        const QString text(length, QLatin1Char('a'));
        QList<int> sizes;
        for (const QString &c : chunkOutlineText(text))
            sizes << c.size();
        QCOMPARE(sizes, chunks);
    }

    void decoderRejectsMalformedStreams_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<int>("offset");
        // The header is 63 characters long, so with the H in front whatever follows it starts at
        // offset 64. The expected offsets below build on this.
        const QString head = "I0.0000y0.0000s300x10.0000y10.0000s500x4y4p100P4i4o0b2d2r0.300e";
        QTest::newRow("no H") << "x0y0s20e" << 0;
        QTest::newRow("no terminator") << "H" << 1;
        QTest::newRow("trailing data") << "Hx0y0s20eH" << 9;
        QTest::newRow("three decimals for F4") << "HI0.000y" << 4;
        // The row header takes 18 characters, so the payload starts at 64 + 18 = 82. It has 2 of
        // its 4 characters if the row is to end there, and the error is placed at its start.
        QTest::newRow("payload too short") << "H" + head + "y0.0000x0x4s500l4e" + QString(2, QChar(9)) << 82;
        // The columns 0 to 4 need four characters but l says 3. The error points at the digit
        // after the l, at offset 80.
        QTest::newRow("columns disagree with length") << "H" + head + "y0.0000x0x4s500l3eabcQx0y0s20e" << 80;
        QTest::newRow("missing Q") << "H" + head + "x0y0s20e" << 64;
        QTest::newRow("code above 127") << "H" + QString(QChar(200)) << 1;
        QTest::newRow("packed length past end")
            << "HO0.0000y0.0000s300x1.0000y1.0000s30x100y100p4P4i1o9b0d0r0ee00" << 59;
        // A pair is two numbers of 8 characters, so the length must be a multiple of 16. The 8 at
        // offset 98 is reported before the payload is read.
        QTest::newRow("hatch pairs not 16")
            << "HI0.0000y0.0000s300x1.0000y1.0000s500x1.0000y1.0000p100P4i0o0b2d2r0.300ey0.1000x0.0000x1.0000s500l8e0000.000Qx0y0s20e" << 98;
    }
    void decoderRejectsMalformedStreams()
    {
        QFETCH(QString, stream);
        QFETCH(int, offset);
        const streamdecoder::Result r = streamdecoder::decode(stream);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorOffset, offset);
    }

    void decoderReadsRawPayloadWithoutScanning()
    {
        // A payload may hold the codes of H, Q, e, x, y and digits: only the l field delimits it.
        const QString payload = QStringLiteral("HQexy9");
        const QString s = "HI0.0000y0.0000s300x1.0000y1.0000s500x6y1p100P4i1o0b2d2r0.300ey0.0000x0x6s500l6e"
            + payload + "Qx0y0s20e";
        const streamdecoder::Result r = streamdecoder::decode(s);
        QVERIFY2(r.ok, qPrintable(r.describe()));
        QCOMPARE(r.blocks.size(), 1);
        QCOMPARE(r.blocks[0].fill.rows.size(), 1);
        QCOMPARE(r.blocks[0].fill.rows[0].payload, payload);
    }
};

VT_REGISTER_TEST(TestStreamFormat);
#include "tst_stream_format.moc"
