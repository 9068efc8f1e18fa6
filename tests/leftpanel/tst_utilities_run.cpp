// A linear pattern runs like drawn objects: a 10 x 10 pattern of a filled rectangle reaches the
// simulated machine as 100 hatch blocks at the pattern's offsets.
#include "utilitiesfixture.h"

#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

// Follows one pattern from the page to the serial port. The job is judged by the bytes the
// simulated machine received, decoded again, and not by what the page or the canvas shows.
class TestUtilitiesRun : public QObject
{
    Q_OBJECT

private slots:
    void linearPatternRunsAsHatchBlocks()
    {
        PromptRecorder prompts;
        UtilitiesFixture f;
        SimulatedMachine sim;
        QVERIFY(sim.isValid());
        f.window->controller->machineController->serialPortConnect(sim.portName());
        // Connecting goes on after the call returns, so the test waits for the machine to report
        // Ready before it relies on it.
        QTRY_COMPARE_WITH_TIMEOUT(f.window->machine->machineStatus.load(), int(Ready), 5000);

        MV_DrawingItem *rect = f.addRect(QRectF(10, 10, 8, 4), "rect");
        // A precondition: the fill mode is what makes the copies arrive as Fill blocks.
        QCOMPARE(rect->plotMode, int(PlotFill));
        f.select({rect});
        f.leftPanel()->headerWidget->utilitiesTabBtn->click();
        f.linear()->xSpacingTxt->setCurrentText("2");
        f.linear()->ySpacingTxt->setCurrentText("3");
        f.linear()->xColumnsTxt->setCurrentText("10");
        f.linear()->yRowsTxt->setCurrentText("10");
        f.linear()->okBtn->click();
        QVERIFY(!rect->isVisible());

        QSignalSpy run(f.central(), &CentralWindowController::runProcessSignal);
        f.tabs()->machineRunWidget->runBtn->click();
        // The stream is handed over some time after the click returns, hence the long wait. The
        // signal's first argument is the stream's text.
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 60000);
        QVERIFY(prompts.messages.isEmpty());
        const QString stream = run.first().first().toString();
        // The job's length goes ahead of it: 5000 characters are announced as "M5000e". The job
        // has one byte for each character, so the same number counts bytes below.
        const QByteArray header = QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return sim.received().contains(header); }, 20000));
        const int at = sim.received().indexOf(header) + header.size();
        // The wait counts from the first byte ever received, so the position where the job starts
        // is added to its length.
        QVERIFY(sim.waitForBytes(at + stream.size(), 30000));
        const QByteArray job = sim.received().mid(at, stream.size());

        const streamdecoder::Result onMachine = streamdecoder::decode(QString::fromLatin1(job));
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        QCOMPARE(onMachine.blocks.size(), 100);
        QList<QPointF> places;
        for (const streamdecoder::Block &block : onMachine.blocks) {
            QCOMPARE(block.kind, streamdecoder::Block::Fill);
            QVERIFY(!block.fill.image);
            QVERIFY(!block.fill.rows.isEmpty());
            QCOMPARE(block.fill.rows.size(), onMachine.blocks.first().fill.rows.size());
            places << QPointF(block.fill.x, block.fill.y);
        }
        // The smallest x and the smallest y are looked up separately. With them subtracted only
        // the distances between blocks count, wherever the machine's coordinates begin.
        const QPointF origin(std::min_element(places.cbegin(), places.cend(),
                                              [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); })
                                 ->x(),
                             std::min_element(places.cbegin(), places.cend(),
                                              [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); })
                                 ->y());
        QList<QPoint> offsets;
        for (const QPointF &place : qAsConst(places)) {
            const QPointF offset = place - origin;
            // Whole hundredths of a millimetre can be sorted and compared exactly; 10 mm becomes
            // 1000.
            offsets << QPoint(qRound(offset.x() * 100), qRound(offset.y() * 100));
            QVERIFY(qAbs(offset.x() * 100 - offsets.last().x()) < 1 && qAbs(offset.y() * 100 - offsets.last().y()) < 1);
        }
        QList<QPoint> expected;
        // Column 3 of row 2, for example, is expected at (3000, 1400).
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                expected << QPoint(c * 1000, r * 700);  // (8 + 2) mm and (4 + 3) mm apart
        // Sorts by y and then x, the order of the loops above, so the order in which the blocks
        // reach the machine is left open.
        auto byPlace = [](const QPoint &a, const QPoint &b) { return qMakePair(a.y(), a.x()) < qMakePair(b.y(), b.x()); };
        std::sort(offsets.begin(), offsets.end(), byPlace);
        QCOMPARE(offsets, expected);
    }
};

VT_REGISTER_TEST(TestUtilitiesRun);
#include "tst_utilities_run.moc"
