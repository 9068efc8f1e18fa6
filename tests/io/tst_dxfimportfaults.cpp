// Small DXF files as CAD programs write them, read end to end from a file: each
// once came in at the wrong scale, vanished or exhausted memory.
#include "io/dxfreader.h"
#include "peakmemory.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace dxftest;

namespace {

DxfImportResult readText(const QByteArray &dxf)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(dxf) != dxf.size())
        return {};
    f.close();
    return MV_DXF_Reader::readFile(name);
}

QRectF boundsOf(const DxfImportResult &r)
{
    QRectF bounds;
    for (const DxfImportResult::Block &b : r.blocks) {
        for (const QPainterPath &p : b.paths)
            bounds |= p.boundingRect();
    }
    return bounds;
}

qint64 pointsOf(const DxfImportResult &r)
{
    qint64 points = 0;
    for (const DxfImportResult::Block &b : r.blocks) {
        for (const QPainterPath &p : b.paths)
            points += p.elementCount();
    }
    return points;
}

bool nearRect(const QRectF &a, const QRectF &b, double eps = 1e-6)
{
    return std::abs(a.left() - b.left()) < eps && std::abs(a.top() - b.top()) < eps
           && std::abs(a.right() - b.right()) < eps && std::abs(a.bottom() - b.bottom()) < eps;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

Groups circleBlock(const char *name)
{
    return {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"},
            {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "0.5"},
            {0, "ENDBLK"}, {8, "0"}};
}

// A block of an arc and a circle, inserted `count` times.
QByteArray manyInserts(int count)
{
    const Groups block{{0, "BLOCK"}, {8, "0"}, {2, "P"}, {70, "0"}, {10, "0"}, {20, "0"},
                       {0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {50, "0"}, {51, "90"},
                       {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
                       {0, "ENDBLK"}, {8, "0"}};
    QByteArray dxf = file({}, {}, block, false);
    dxf.chop(int(text({{0, "ENDSEC"}}).size())); // the entities section stays open
    for (int i = 0; i < count; ++i)
        dxf += "0\nINSERT\n8\n0\n2\nP\n10\n" + QByteArray::number(i % 1000) + "\n20\n" + QByteArray::number(i / 1000)
            + '\n';
    return dxf + text({{0, "ENDSEC"}, {0, "EOF"}});
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Entities of one MTEXT of height 2.5 at (0, 1000) whose text is `text`, written in
// chunks of 250 characters as CAD programs write a long one.
Groups mtext(const QByteArray &text)
{
    Groups groups{{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "1000"}, {40, "2.5"}, {71, "1"}};
    int at = 0;
    for (; text.size() - at > 250; at += 250)
        groups += {{3, text.mid(at, 250)}};
    return groups + Groups{{1, text.mid(at)}};
}

// About a megabyte of MTEXT as CAD programs write it: paragraphs of words with font
// groups, stacked fractions and symbols.
QByteArray formattedText()
{
    QByteArray text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        text += "{\\fArial|b0|i0|c0|p34;Part " + QByteArray::number(i) + "} cut %%c" + QByteArray::number(i % 50)
            + " \\S1^2; deep, all edges deburred and checked";
        text += i % 4 == 3 ? "\\P" : " ";
    }
    return text;
}

// What reading a file took: the CPU time of this thread and of the whole process (the
// reader works in threads of its own), and the growth of the peak memory.
struct TimedRead {
    DxfImportResult result;
    double threadCpu = 0;
    double processCpu = 0;
    double peakMb = 0;
    bool peakReset = false;
    qint64 residentBefore = 0;
    qint64 peakBefore = 0;
};

TimedRead readTimed(const QByteArray &dxf)
{
    TimedRead read;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("drawing.dxf"));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(dxf) != dxf.size())
        return read;
    f.close();
    // the reader logs every reference
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    read.peakReset = libtest::resetPeakMemory();
    read.residentBefore = libtest::statusKb("VmRSS");
    read.peakBefore = libtest::statusKb("VmHWM");
    const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    read.result = MV_DXF_Reader::readFile(name);
    read.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    read.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    read.peakMb = (libtest::statusKb("VmHWM") - read.residentBefore) / 1024.0;
    QLoggingCategory::setFilterRules(QString());
    qInfo("%s: read in %.0f ms (%.0f ms of this thread's CPU, %.0f ms of the process's), peak memory %.0f MB above "
          "the start%s",
          QTest::currentDataTag(), clock.nsecsElapsed() / 1e6, read.threadCpu * 1000, read.processCpu * 1000,
          read.peakMb, read.peakReset ? "" : " (peak not resettable)");
    return read;
}

// Within 2 s of the CPU time given and 100 MB of peak memory: the verdict came before the work.
void verifyQuickAndLean(const TimedRead &read, double cpu)
{
    QVERIFY2(cpu < 2.0 * libtest::SanitizerFactor, qPrintable(QString::number(cpu)));
    // Under AddressSanitizer the peak also holds what was freed meanwhile: 200,000 INSERTs
    // refused reached 450-480 MB there (78 MB without).
    const double peakBound = 100 * libtest::SanitizerFactor + libtest::SanitizerHeldBackMb;
    if (!read.peakReset && read.peakBefore > read.residentBefore + peakBound * 1024)
        QSKIP("The peak memory cannot be reset here and was already higher before the read");
    QVERIFY2(read.peakMb < peakBound, qPrintable(QString::number(read.peakMb)));
}

} // namespace

class TestDxfImportFaults : public QObject {
    Q_OBJECT
private slots:
    // A header variable with a group-2 value before $INSUNITS once ended the header:
    // the drawing in metres came in a thousand times too small.
    void unitsAfterDimensionStyleScaleTheDrawing()
    {
        const DxfImportResult r = readText(file({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                 {9, "$EXTMAX"}, {10, "0.2"}, {20, "0.1"}, {30, "0"},
                                                 {9, "$DIMSTYLE"}, {2, "Standard"},
                                                 {9, "$INSUNITS"}, {70, "6"}},
                                                {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "0.2"}, {21, "0.1"}}));
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY2(nearRect(boundsOf(r), QRectF(0, 0, 200, 100)), qPrintable(rectText(boundsOf(r))));
    }

    // CAD programs write the full turn of an ellipse rounded; it once became an arc
    // of 4e-13 rad.
    void roundedFullTurnEllipseIsWhole_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("0 to 2 pi rounded") << QByteArray("0") << QByteArray("6.28318530718");
        QTest::newRow("exactly 2 pi") << QByteArray("0") << QByteArray("6.283185307179586");
        QTest::newRow("a rounded turn from 1") << QByteArray("1") << QByteArray("7.28318530718");
    }
    void roundedFullTurnEllipseIsWhole()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        const DxfImportResult r = readText(file({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                                 {9, "$EXTMAX"}, {10, "20"}, {20, "10"}, {30, "0"},
                                                 {9, "$INSUNITS"}, {70, "4"}},
                                                {{0, "ELLIPSE"}, {8, "0"}, {10, "10"}, {20, "5"}, {30, "0"},
                                                 {11, "10"}, {21, "0"}, {31, "0"}, {40, "0.5"},
                                                 {41, start}, {42, end}}));
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY2(nearRect(boundsOf(r), QRectF(0, 0, 20, 10), 1e-2), qPrintable(rectText(boundsOf(r))));
    }

    // A few hundred bytes asking for 2000 x 1000 copies of a circle, and 3 KB of
    // blocks each inserting the one before ten times: both make more than an import
    // may hold and are refused before anything is made, with a message naming
    // what was too large; nothing of them is kept. (Copy limits once let the first
    // in, cut short, and the second through to minutes of chaining.)
    void multiplyingReferencesAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<QString>("named");
        const Groups lineBefore{{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
        QTest::newRow("grid of two million circles")
            << file({}, lineBefore + Groups{{0, "INSERT"}, {8, "0"}, {2, "C"}, {10, "0"}, {20, "0"},
                                            {70, "2000"}, {71, "1000"}, {44, "1"}, {45, "1"}},
                    circleBlock("C"))
            << QStringLiteral("\"C\" inserted 2000000 times");
        Groups blocks;
        blocks += {{0, "BLOCK"}, {8, "0"}, {2, "L0"}, {70, "0"}, {10, "0"}, {20, "0"}};
        for (int i = 0; i < 10; ++i)
            blocks += {{0, "LINE"}, {8, "0"}, {10, QByteArray::number(i)}, {20, "0"}, {11, QByteArray::number(i)},
                       {21, "1"}};
        blocks += {{0, "ENDBLK"}, {8, "0"}};
        for (int level = 1; level <= 8; ++level) {
            blocks += {{0, "BLOCK"}, {8, "0"}, {2, "L" + QByteArray::number(level)}, {70, "0"}, {10, "0"}, {20, "0"}};
            for (int i = 0; i < 10; ++i)
                blocks += {{0, "INSERT"}, {8, "0"}, {2, "L" + QByteArray::number(level - 1)},
                           {10, QByteArray::number(i * 20)}, {20, "0"}};
            blocks += {{0, "ENDBLK"}, {8, "0"}};
        }
        QTest::newRow("nested blocks, ten copies a level")
            << file({}, {{0, "INSERT"}, {8, "0"}, {2, "L8"}, {10, "0"}, {20, "0"}}, blocks)
            << QStringLiteral("\"L8\" with the blocks it inserts");
    }
    void multiplyingReferencesAreRefusedWhole()
    {
        QFETCH(QByteArray, dxf);
        QFETCH(QString, named);
        const DxfImportResult r = readText(dxf);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(named) && r.error.contains(QLatin1String("too large")), qPrintable(r.error));
        QCOMPARE(r.blocks.size(), 0);
    }

    // The references are counted before any copy is made, each copied path as the
    // object it becomes: a 290-byte file asking for a million copies of a circle and a
    // file of 200,000 references to two shapes (400,000 objects) were read to the end
    // (minutes and gigabytes, or a refusal after 52 s and 700 MB). Both are refused
    // within 2 s of this thread's time and nothing is kept. Their peak memory stays
    // below 100 MB, well inside the 300 MB asked for: the copies made before the
    // verdict took 270 MB for the second file and 750 MB for the first.
    void oversizedReferencesAreRefusedFast_data()
    {
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<QString>("named");
        QTest::newRow("MINSERT of 1000 x 1000 circles")
            << file({}, {{0, "INSERT"}, {8, "0"}, {2, "C"}, {10, "0"}, {20, "0"}, {70, "1000"}, {71, "1000"},
                         {44, "1"}, {45, "1"}},
                    circleBlock("C"))
            << QStringLiteral("\"C\" inserted 1000000 times");
        QTest::newRow("200,000 INSERTs") << manyInserts(200000) << QStringLiteral("\"P\" with the blocks it inserts");
    }
    void oversizedReferencesAreRefusedFast()
    {
        QFETCH(QByteArray, dxf);
        QFETCH(QString, named);
        const TimedRead read = readTimed(dxf);
        const DxfImportResult &r = read.result;
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(named) && r.error.contains(QLatin1String("too large")), qPrintable(r.error));
        QCOMPARE(r.blocks.size(), 0);
        verifyQuickAndLean(read, read.threadCpu);
    }

    // An MTEXT of a megabyte makes more points than an import may hold: it was outlined
    // first, 6.6 s and 1.15 GB for one line of '@', before its refusal. It is refused
    // before it is outlined, naming the text; in a block definition it is left out
    // unmade, and a reference to the block is refused as too large, while a drawing
    // that never inserts the block is read.
    void oversizedTextIsRefusedBeforeItIsOutlined_data()
    {
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<QString>("named"); // empty: the drawing is read
        const QByteArray ats(1024 * 1024, '@');
        const Groups line{{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
        const Groups block = Groups{{0, "BLOCK"}, {8, "0"}, {2, "T"}, {70, "0"}, {10, "0"}, {20, "0"}} + mtext(ats)
                             + Groups{{0, "ENDBLK"}, {8, "0"}};
        QTest::newRow("one line of a million '@'") << file({}, line + mtext(ats)) << QStringLiteral("a text of 1048576 characters");
        QTest::newRow("a megabyte of formatted text") << file({}, line + mtext(formattedText()))
                                                       << QStringLiteral("a text of");
        QTest::newRow("in a block inserted") << file({}, line + Groups{{0, "INSERT"}, {8, "0"}, {2, "T"}, {10, "0"}, {20, "0"}}, block)
                                             << QStringLiteral("\"T\"");
        QTest::newRow("in a block never inserted") << file({}, line, block) << QString();
    }
    void oversizedTextIsRefusedBeforeItIsOutlined()
    {
        QFETCH(QByteArray, dxf);
        QFETCH(QString, named);
        const TimedRead read = readTimed(dxf);
        const DxfImportResult &r = read.result;
        if (named.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(pointsOf(r), qint64(2)); // the line
        } else {
            QVERIFY(!r.ok);
            QVERIFY2(r.error.contains(named) && r.error.contains(QLatin1String("too large")), qPrintable(r.error));
            QCOMPARE(r.blocks.size(), 0);
        }
        verifyQuickAndLean(read, read.processCpu);
    }

    // The budget counts what is made, not how many references there are: a grid of
    // copies within it is drawn in full.
    void gridWithinTheBudgetIsDrawnWhole()
    {
        const DxfImportResult r = readText(file({}, {{0, "INSERT"}, {8, "0"}, {2, "C"}, {10, "0"}, {20, "0"},
                                                     {70, "30"}, {71, "20"}, {44, "2"}, {45, "3"}, {50, "0"}},
                                                circleBlock("C")));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.blocks.size(), 1);
        QCOMPARE(r.blocks[0].paths.size(), 600);
        QCOMPARE(pointsOf(r), qint64(600 * 13));
        // placed by its own bounds: 30 columns 2 apart, 20 rows 3 apart, circles of radius 0.5
        QVERIFY2(nearRect(boundsOf(r), QRectF(0, 0, 59, 58)), qPrintable(rectText(boundsOf(r))));
    }
};

VT_REGISTER_TEST(TestDxfImportFaults);
#include "tst_dxfimportfaults.moc"
