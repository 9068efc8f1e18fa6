#include "job/hatchblock.h"
#include "job/outlineblock.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QLoggingCategory>
#include <QTest>

using namespace job;

namespace {

streamdecoder::Block decodeOne(const QStringList &commands)
{
    const streamdecoder::Result r = streamdecoder::decode("H" + commands.join(QString()) + "x0y0s20e");
    if (!r.ok || r.blocks.size() != 1)
        qFatal("block does not decode: %s", qPrintable(r.describe()));
    return r.blocks[0];
}

// The rows a 10 x 10 mm square at (50, 20) gives at a pitch of 0.1 mm (top row empty).
HatchRows squareRows()
{
    HatchRows rows;
    for (int i = 0; i < 100; ++i) {
        const double y = 20 + i * 0.1;
        rows.append(i == 0 ? QList<QPointF>{} : QList<QPointF>{QPointF(50, y), QPointF(60, y)});
    }
    return rows;
}

QPolygonF square(double x, double y, double size)
{
    return QPolygonF(QVector<QPointF>{QPointF(x, y), QPointF(x + size, y),
                                      QPointF(x + size, y + size), QPointF(x, y + size),
                                      QPointF(x, y)});
}

} // namespace

class TestVectorBlocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void hatchRowsOfASquare()
    {
        InfillProperties s;
        s.EndToEnd = 0;
        s.DrawPatternIndex = 0;
        QList<QLineF> segments;
        const QRectF rect(50, 20, 10, 10);
        const FillBlock block = buildHatchBlock(squareRows(), rect, s, segments);
        const streamdecoder::Block b = decodeOne(block.commands);
        QCOMPARE(b.kind, streamdecoder::Block::Fill);
        QVERIFY(!b.fill.image);
        QCOMPARE(b.fill.plannedRows, quint64(0));
        QCOMPARE(b.fill.rows.size(), 99);
        const streamdecoder::Row &first = b.fill.rows.first();
        QCOMPARE(first.yText, QStringLiteral("0.1000"));
        QCOMPARE(first.firstXText, QStringLiteral("0.0000"));
        QCOMPARE(first.lastXText, QStringLiteral("10.0000"));
        QCOMPARE(first.payload, QStringLiteral("0050.0000060.000"));
        QCOMPARE(first.speed, quint64(500));
        QCOMPARE(block.progressMarks.size(), 99);
        QCOMPARE(segments.size(), 99);
        QCOMPARE(segments.first(), QLineF(50, 20.1, 60, 20.1));
    }

    void endToEndChangesOnlyTheHeaderXFields()
    {
        InfillProperties trimmed;
        trimmed.EndToEnd = 0;
        InfillProperties full;
        full.EndToEnd = 2;
        QList<QLineF> segments;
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
        s.DrawPatternIndex = 3;
        QList<QLineF> segments;
        const FillBlock block = buildHatchBlock(squareRows(), QRectF(50, 20, 10, 10), s, segments);
        QVERIFY(qAbs(block.progressMarks.first() - 9.9) < 1e-9);
        QVERIFY(qAbs(block.progressMarks.last() - 0.1) < 1e-9);
        QVERIFY(block.commands[1].startsWith("y9.9000x"));
    }

    void oddPointRows_data()
    {
        QTest::addColumn<QList<QPointF>>("row");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("pairs");
        QTest::newRow("one point") << QList<QPointF>{QPointF(3, 1)} << "y1.0000x3.0000x3.0000s500l0e" << "";
        QTest::newRow("unpaired last point")
            << QList<QPointF>{QPointF(1, 1), QPointF(2, 1), QPointF(5, 1)}
            << "y1.0000x1.0000x5.0000s500l16e" << "0001.0000002.000";
    }
    void oddPointRows()
    {
        QFETCH(QList<QPointF>, row);
        QFETCH(QString, header);
        QFETCH(QString, pairs);
        QList<double> marks;
        QList<QLineF> segments;
        const QStringList out = hatchRowStrings({row}, QRectF(0, 0, 10, 10), false, 500, false,
                                                marks, segments);
        QCOMPARE(out, (QStringList{header, pairs}));
    }

    void noRowsGiveHeaderAndQ()
    {
        QList<QLineF> segments;
        const FillBlock block = buildHatchBlock(HatchRows{{}, {}}, QRectF(0, 0, 5, 5),
                                                InfillProperties(), segments);
        QCOMPARE(block.commands.size(), 2);
        QVERIFY(block.progressMarks.isEmpty());
    }

    void displayedSegmentsAreTakenOnce()
    {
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
        QCOMPARE(block.commands.size(), 4);
        QCOMPARE(block.commands[1].size(), 18000);
        QCOMPARE(block.commands[2].size(), 3600);
        QVERIFY(block.commands[0].contains("i1o21600b0"));
        QCOMPARE(decodeOne(block.commands).outline.polygons.size(), 600);
    }
};

VT_REGISTER_TEST(TestVectorBlocks);
#include "tst_stream_vector.moc"
