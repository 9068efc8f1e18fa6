/*
 * Checks the text that the hatch, raster and outline builders write for the machine. Most tests
 * build a block, pass its commands through decodeOne and compare the decoded rows, polygons and
 * lengths with known numbers; some look at the strings themselves, because single characters
 * matter. The hatch row writer is also run against a plain formatter kept here as its reference,
 * over seeded random rows. Progress marks and hatch segments come back beside the commands, in the
 * order of the rows. State that outlives a test is the logging filter, reset at the end, and the
 * list of displayed segments, which its test clears first.
 */
#include "job/hatchblock.h"
#include "job/outlineblock.h"
#include "job/rasterblock.h"
#include "model/laserranges.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace job;

namespace {

// Wraps the commands of one block in an opening "H" and a closing "x0y0s20e", joined without
// separators, so that the decoder gets a whole stream. The caller can rely on exactly one decoded
// block.
streamdecoder::Block decodeOne(const QStringList &commands)
{
    const streamdecoder::Result r = streamdecoder::decode("H" + commands.join(QString()) + "x0y0s20e");
    // QVERIFY returns without a value and so cannot stand in a function that returns a Block;
    // qFatal ends the whole test program instead.
    if (!r.ok || r.blocks.size() != 1)
        qFatal("block does not decode: %s", qPrintable(r.describe()));
    return r.blocks[0];
}

// The rows a 10 x 10 mm square at (50, 20) gives at a pitch of 0.1 mm (top row empty).
HatchRows squareRows()
{
    HatchRows rows;
    for (int i = 0; i < 100; ++i) {
        // Computed from the index instead of adding 0.1 each time, so rounding errors do not pile
        // up: row 1 lies at 20.1 and row 99 at 29.9.
        const double y = 20 + i * 0.1;
        rows.append(i == 0 ? HatchRow{} : HatchRow{QPointF(50, y), QPointF(60, y)});
    }
    return rows;
}

// A closed ring: the first corner is repeated at the end, so a square has five points. The
// expected packed length of 36 characters depends on that.
QPolygonF square(double x, double y, double size)
{
    return QPolygonF(QVector<QPointF>{QPointF(x, y), QPointF(x + size, y),
                                      QPointF(x + size, y + size), QPointF(x, y + size),
                                      QPointF(x, y)});
}

// The row strings as they were first written, one QString::arg per number and the row header
// filled from its template: the writer of the hatch rows must give the same characters.
QStringList plainHatchRowStrings(const HatchRows &rows, const QRectF &rect, bool endToEnd,
                                 uint speed, bool bottomUp, QList<double> &marks,
                                 QList<QLineF> &segments)
{
    // Header numbers have four decimals and no padding (5 gives "5.0000"). Row positions have
    // three decimals, filled with zeros to eight characters (50 gives "0050.000"); a value of
    // 10000 or more is longer than eight, as nothing is cut off.
    const auto f4 = [](double v) { return QStringLiteral("%1").arg(v, 0, 'f', 4); };
    const auto z83 = [](double v) { return QStringLiteral("%1").arg(v, 8, 'f', 3, QLatin1Char('0')); };
    QStringList out;
    HatchRows ordered = rows;
    if (bottomUp)
        std::reverse(ordered.begin(), ordered.end());
    for (const HatchRow &row : ordered) {
        if (row.isEmpty())
            continue;
        QString pairs;
        // Points are taken two by two. With three points only i = 0 runs, so the last one gets no
        // pair; with a single point the loop does not run and pairs stays empty.
        for (int i = 0; i < row.size() - 1; i += 2) {
            pairs += QStringLiteral("%1%2").arg(z83(row[i].x()), z83(row[i + 1].x()));
            segments << QLineF(row[i], row[i + 1]);
        }
        // Marks and header fields count from the rectangle's corner, while the pairs and the
        // segments keep the absolute position.
        const double rowY = row.first().y() - rect.y();
        marks << rowY;
        // Sent end to end, the header spans the full rectangle whatever the row holds. Otherwise
        // it runs from the first to the last point, and an unpaired last point counts too.
        const QString first = endToEnd ? f4(0.0) : f4(row.first().x() - rect.x());
        const QString last = endToEnd ? f4(rect.width()) : f4(row.last().x() - rect.x());
        // The number after "l" is the length of the pairs string in characters, 16 for one pair of
        // ordinary size. A row always adds two strings, even when the second is empty.
        out << QStringLiteral("y%1x%2x%3s%4l%5e")
                   .arg(f4(rowY), first, last, QString::number(speed), QString::number(pairs.size()))
            << pairs;
    }
    return out;
}

// Random rows over a rectangle: crossings at millimetre fractions, exact halves of the last
// decimal, negative positions left of the origin and far-off values, some rows odd or empty.
HatchRows randomRows(QRandomGenerator &rng, const QRectF &rect)
{
    HatchRows rows;
    const int count = rng.bounded(0, 60);
    for (int r = 0; r < count; ++r) {
        // About one row in four is moved down by up to 1 mm, so rows are neither evenly spaced nor
        // sure to be in ascending order.
        const double y = rect.y() + r * 0.0962 + (rng.bounded(4) == 0 ? rng.generateDouble() : 0.0);
        HatchRow row;
        const int points = rng.bounded(0, 9);
        for (int i = 0; i < points; ++i) {
            double x = rect.x() + rng.generateDouble() * rect.width();
            switch (rng.bounded(6)) {
            // Sixteenths are exact in binary, and the odd ones end in a 5 at the fourth decimal:
            // 0.0625 lies exactly between 0.062 and 0.063. Any difference in how the two writers
            // round a tie shows here.
            case 0: x = std::floor(x) + rng.bounded(16) / 16.0; break;
            case 1: x = -rng.generateDouble() * 12.0; break;
            // Up to 1e13, far wider than the eight characters of a position, so the "l" field can
            // no longer be taken as 16 per pair.
            case 2: x = rng.generateDouble() * 1e13; break;
            default: break;
            }
            row << QPointF(x, y);
        }
        // The replaced values arrive in any order; after sorting, first() and last() are the
        // leftmost and rightmost points, as the header fields expect.
        std::sort(row.begin(), row.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        rows << row;
    }
    return rows;
}

} // namespace

class TestVectorBlocks : public QObject
{
    Q_OBJECT
private slots:
    // The filter holds for the whole process, which is why cleanupTestCase clears it again.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void hatchRowsOfASquare()
    {
        InfillProperties s;
        s.EndToEnd = 0;
        s.DrawPatternIndex = 0;
        HatchSegments segments;
        const QRectF rect(50, 20, 10, 10);
        const FillBlock block = buildHatchBlock(squareRows(), rect, s, segments);
        const streamdecoder::Block b = decodeOne(block.commands);
        QCOMPARE(b.kind, streamdecoder::Block::Fill);
        QVERIFY(!b.fill.image);
        QCOMPARE(b.fill.plannedRows, quint64(0));
        QCOMPARE(b.fill.rows.size(), 99);
        const streamdecoder::Row &first = b.fill.rows.first();
        // Row 0 is empty and sends nothing, so the first decoded row is the one at 20.1, which is
        // 0.1 below the rectangle's top. That also explains 99 rows instead of 100.
        QCOMPARE(first.yText, QStringLiteral("0.1000"));
        QCOMPARE(first.firstXText, QStringLiteral("0.0000"));
        QCOMPARE(first.lastXText, QStringLiteral("10.0000"));
        QCOMPARE(first.payload, QStringLiteral("0050.0000060.000"));
        QCOMPARE(first.speed, quint64(500));
        QCOMPARE(block.progressMarks.size(), 99);
        QCOMPARE(segments.size(), 99);
        QCOMPARE(segments.first(), QLineF(50, 20.1, 60, 20.1));
    }

    // Every engraving speed of the range, its ends included, goes out as the same number in a
    // fill block's header and in each of its rows (hatch rows, and raster rows sent end to end).
    // Beyond the range, which a job refuses, the writer still never wraps it to 32 bits (1e11
    // came out of the rows as 1215752192).
    void headerAndRowsCarryTheSameSpeed()
    {
        // The ends of the range are pinned to 1 and 500, so a changed limit fails here and the
        // loop below cannot quietly cover other speeds.
        const laserranges::Range range =
            laserranges::rangeOf(laserranges::Field::EngravingSpeed, laserranges::Limits());
        QCOMPARE(range.min, 1.0);
        QCOMPARE(range.max, 500.0);
        QList<double> speeds;
        for (double speed = range.min; speed <= range.max; ++speed)
            speeds << speed;
        speeds << 999999 << 1e11;
        QImage dark(4, 4, QImage::Format_Grayscale8);
        dark.fill(0);
        for (const double speed : qAsConst(speeds)) {
            InfillProperties s;
            s.EngravingSpeed = speed;
            HatchSegments segments;
            const streamdecoder::Block hatch =
                decodeOne(buildHatchBlock(squareRows(), QRectF(50, 20, 10, 10), s, segments).commands);
            // 254 dots per inch are ten to the millimetre (25.4 / 254 = 0.1). The 4 x 4 pixels
            // scaled by 0.25 fill the rectangle of 1 x 1 mm.
            s.DPI = 254;
            const streamdecoder::Block raster =
                decodeOne(buildRasterBlock(dark, QTransform::fromScale(0.25, 0.25), QRectF(0, 0, 1, 1), s).commands);
            for (const streamdecoder::FillBlock &block : {hatch.fill, raster.fill}) {
                QVERIFY(!block.rows.isEmpty());
                // The header's literal text is compared inside the range only; beyond it the
                // decoded numbers of header and rows still have to match.
                if (speed <= range.max)
                    QVERIFY2(block.header.contains(QStringLiteral("s%1x").arg(qint64(speed))),
                             qPrintable(block.header));
                QCOMPARE(block.engravingSpeed, speed);
                for (const streamdecoder::Row &row : block.rows)
                    QCOMPARE(row.speed, quint64(speed));
            }
        }
    }

    void endToEndChangesOnlyTheHeaderXFields()
    {
        InfillProperties trimmed;
        trimmed.EndToEnd = 0;
        InfillProperties full;
        full.EndToEnd = 2;
        HatchSegments segments;
        // Starts 5 mm left of the square and is 20 mm wide, so the two modes differ: the trimmed
        // row begins at 50 - 45 = 5, the full one runs from 0 to 20.
        const QRectF rect(45, 20, 20, 10);
        const streamdecoder::Block a = decodeOne(buildHatchBlock(squareRows(), rect, trimmed, segments).commands);
        const streamdecoder::Block b = decodeOne(buildHatchBlock(squareRows(), rect, full, segments).commands);
        QCOMPARE(a.fill.rows.size(), b.fill.rows.size());
        QCOMPARE(a.fill.rows[5].payload, b.fill.rows[5].payload);
        QCOMPARE(a.fill.rows[5].firstXText, QStringLiteral("5.0000"));
        QCOMPARE(b.fill.rows[5].firstXText, QStringLiteral("0.0000"));
        QCOMPARE(b.fill.rows[5].lastXText, QStringLiteral("20.0000"));
    }

    void bottomUpRowsAndMarksComeLastRowFirst()
    {
        InfillProperties s;
        // Pattern 3 goes from the bottom up. The last row, at 20 + 99 * 0.1, comes first with mark
        // 9.9; the marks are compared with a margin because that sum is not exact.
        s.DrawPatternIndex = 3;
        HatchSegments segments;
        const FillBlock block = buildHatchBlock(squareRows(), QRectF(50, 20, 10, 10), s, segments);
        QVERIFY(qAbs(block.progressMarks.first() - 9.9) < 1e-9);
        QVERIFY(qAbs(block.progressMarks.last() - 0.1) < 1e-9);
        QVERIFY(block.commands[1].startsWith("y9.9000x"));
    }

    void oddPointRows_data()
    {
        QTest::addColumn<HatchRow>("row");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("pairs");
        QTest::newRow("one point") << HatchRow{QPointF(3, 1)} << "y1.0000x3.0000x3.0000s500l0e" << "";
        QTest::newRow("unpaired last point")
            << HatchRow{QPointF(1, 1), QPointF(2, 1), QPointF(5, 1)}
            << "y1.0000x1.0000x5.0000s500l16e" << "0001.0000002.000";
    }
    void oddPointRows()
    {
        QFETCH(HatchRow, row);
        QFETCH(QString, header);
        QFETCH(QString, pairs);
        QList<double> marks;
        HatchSegments segments;
        const QStringList out = hatchRowStrings({row}, QRectF(0, 0, 10, 10), false, 500, false,
                                                marks, segments);
        QCOMPARE(out, (QStringList{header, pairs}));
    }

    void rowStringsMatchPlainFormatting_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void rowStringsMatchPlainFormatting()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const QRectF rect(rng.generateDouble() * 600 - 5, rng.generateDouble() * 400, 300.5, 12.25);
        const HatchRows rows = randomRows(rng, rect);
        // The reference appends to the lists it is given, so each of the four combinations starts
        // with new ones.
        for (const bool endToEnd : {false, true}) {
            for (const bool bottomUp : {false, true}) {
                QList<double> marks;
                QList<double> plainMarks;
                HatchSegments segments;
                QList<QLineF> plainSegments;
                const QStringList fast = hatchRowStrings(rows, rect, endToEnd, 500, bottomUp, marks, segments);
                const QStringList plain = plainHatchRowStrings(rows, rect, endToEnd, 500, bottomUp,
                                                               plainMarks, plainSegments);
                QCOMPARE(fast, plain);
                QCOMPARE(marks, plainMarks);
                QCOMPARE(segments.toList(), plainSegments);
            }
        }
    }

    void noRowsGiveHeaderAndQ()
    {
        HatchSegments segments;
        const FillBlock block = buildHatchBlock(HatchRows{{}, {}}, QRectF(0, 0, 5, 5),
                                                InfillProperties(), segments);
        QCOMPARE(block.commands.size(), 2);
        QVERIFY(block.progressMarks.isEmpty());
    }

    void displayedSegmentsAreTakenOnce()
    {
        // The list is not owned by this object and may hold segments from earlier work, so it is
        // emptied before counting.
        clearDisplayedHatchSegments();
        appendDisplayedHatchSegments({QLineF(0, 0, 1, 0)});
        QCOMPARE(takeDisplayedHatchSegments().size(), 1);
        QVERIFY(takeDisplayedHatchSegments().isEmpty());
    }

    void rectanglePacksInto36Characters()
    {
        const QString text = packPolygons({square(0, 0, 10)});
        QCOMPARE(text.size(), 36);
        QVERIFY(text.startsWith("e00"));
    }

    void outlinePolygonsDecodeWithin0_01()
    {
        const QList<QPolygonF> polygons{square(10.123, 20.456, 5.5),
                                        QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(1299.99, 919.99),
                                                                  QPointF(-9.99, 3)})};
        const OutlineBlock block = buildOutlineBlock(polygons, QRectF(10, 20, 30, 40), OutlineProperties());
        QCOMPARE(block.outlinePoints, QList<QPointF>{QPointF(0, 0)});
        const streamdecoder::Block b = decodeOne(block.commands);
        QCOMPARE(b.kind, streamdecoder::Block::Outline);
        QCOMPARE(b.outline.packedLength, quint64(block.packedLength));
        QCOMPARE(b.outline.polygons.size(), polygons.size());
        for (int i = 0; i < polygons.size(); ++i) {
            QCOMPARE(b.outline.polygons[i].size(), polygons[i].size());
            for (int k = 0; k < polygons[i].size(); ++k) {
                const QPointF d = b.outline.polygons[i][k] - polygons[i][k];
                // d is the decoded point minus the given one. It must lie between -0.01 and 0, so
                // packing may round down by less than a hundredth but never up; 1e-9 covers
                // floating-point noise.
                QVERIFY(d.x() <= 1e-9 && d.x() > -0.01 - 1e-9);
                QVERIFY(d.y() <= 1e-9 && d.y() > -0.01 - 1e-9);
            }
        }
    }

    void outlineWithoutPolygonsKeepsHeaderAndQ()
    {
        const OutlineBlock block = buildOutlineBlock({}, QRectF(1, 2, 3, 4), OutlineProperties());
        QCOMPARE(block.commands.size(), 2);
        QVERIFY(block.commands[0].contains("i1o0b0"));
        QCOMPARE(block.commands[1], QStringLiteral("Q"));
        QVERIFY(block.outlinePoints.isEmpty());
        QCOMPARE(block.packedLength, 0u);
    }

    void longOutlinesAreStoredInChunks()
    {
        QList<QPolygonF> polygons;
        for (int i = 0; i < 600; ++i)
            polygons << square(i % 100, i / 100, 0.5);  // 36 characters each: 21600 in all
        const OutlineBlock block = buildOutlineBlock(polygons, QRectF(0, 0, 100, 10), OutlineProperties());
        QCOMPARE(block.packedLength, 21600u);
        // Header, two chunks and one closing command. The 21600 characters split into 18000 and
        // 3600; as 18000 is 500 * 36, this cut falls between two squares.
        QCOMPARE(block.commands.size(), 4);
        QCOMPARE(block.commands[1].size(), 18000);
        QCOMPARE(block.commands[2].size(), 3600);
        QVERIFY(block.commands[0].contains("i1o21600b0"));
        QCOMPARE(decodeOne(block.commands).outline.polygons.size(), 600);
    }
};

VT_REGISTER_TEST(TestVectorBlocks);
#include "tst_stream_vector.moc"
