// The real MachineController, Machine and serial thread against a simulated machine on a
// pseudo-terminal.
#include "linkfixture.h"
#include "machine/machinemessages.h"
#include "machine/serialthread.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

namespace {
using Kind = SimulatedMachine::Kind;

// Gives one byte for each character, so a stream built as a QString can be compared with the raw
// bytes the simulated machine received.
QByteArray latin1(const QString &s)
{
    return s.toLatin1();
}
} // namespace

// Each test builds its own LinkFixture, so the link, the simulated machine and the recorded
// prompts start fresh. A test drives the controller, then checks both ends: the status, signals
// and prompts on the program's side, and the bytes that arrived on the machine's side. Connecting
// sends "*" first, so in a connected test message 0 is that byte and the message under test starts
// at index 1. Slots ending in _data supply the rows that the slot of the same name fetches.
class TestSerialLink : public QObject
{
    Q_OBJECT
private slots:
    void connectReachesReady()
    {
        LinkFixture f;
        QVERIFY(f.sim.isValid());
        f.machine.setModel(2);
        QVERIFY(f.connectLink());
        QCOMPARE(f.connected.count(), 1);
        QCOMPARE(f.connected.at(0).at(0).toInt(), 2);
        QCOMPARE(f.sim.received(), QByteArray("*"));
        QVERIFY(f.port()->isPortOpen());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void messagesMatchBytes_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("bytes");
        // The first column picks the case in the switch of messagesMatchBytes, so a row and its
        // case number must be changed together. Coordinates go out with two decimals and the speed
        // of a jog without any: {10, 0} at 100 becomes "X10.00Y0.00S100e".
        QTest::newRow("jog") << 0 << QByteArray("X10.00Y0.00S100e");
        QTest::newRow("jog negative") << 1 << QByteArray("X-2.50Y3.00S50e");
        QTest::newRow("z") << 2 << QByteArray("Z0.50e");
        QTest::newRow("speed") << 3 << QByteArray("S300e");
        // The power travels as one raw byte, not as digits. Power 0 is therefore a NUL, and the
        // length 3 must be given because the constructor would otherwise stop at it and keep just
        // "L".
        QTest::newRow("laser 0") << 4 << QByteArray("L\0e", 3);
        // Power 100 is the byte 0x64, which is the letter d.
        QTest::newRow("laser 100") << 5 << QByteArray("Lde");
        QTest::newRow("rotary on") << 6 << QByteArray("R1e");
        // Rotary state 2 gives "R1e" and the partial state 1 gives "R0e", so a half-set check box
        // counts as off.
        QTest::newRow("rotary partial") << 7 << QByteArray("R0e");
        // The last two arguments of boxProcess change places on the wire: the call passes 4 and
        // then 300, and the message carries s300.00 before l4.00.
        QTest::newRow("frame") << 8 << QByteArray("B0.00y0.00w100.50h50.00s300.00l4.00e");
        // This message is the bare digit with no closing "e", unlike the other rows.
        QTest::newRow("state button") << 9 << QByteArray("5");
        // The absolute move uses lower-case x, y and s, while the jog uses capitals; the letter
        // case is what tells the two messages apart.
        QTest::newRow("absolute move") << 10 << QByteArray("x1.00y2.00s30e");
    }
    void messagesMatchBytes()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, bytes);
        LinkFixture f;
        QVERIFY(f.connectLink());
        MachineController &c = f.controller;
        switch (op) {
        case 0: c.moveXY({10, 0}, 100); break;
        case 1: c.moveXY({-2.5, 3}, 50); break;
        case 2: c.moveZ(0.5); break;
        case 3: c.setSpeed(300); break;
        case 4: c.setLaserPower(0); break;
        case 5: c.setLaserPower(100); break;
        case 6: c.onRotaryStateChanged(2); break;
        case 7: c.onRotaryStateChanged(1); break;
        case 8: c.boxProcess(QRectF(0, 0, 100.5, 50), 4, 300); break;
        case 9: c.sendStateButton(5); break;
        case 10: c.moveAbsXY({1, 2}, 30); break;
        }
        QVERIFY(f.sim.waitForMessages(2));
        QVERIFY(f.waitStatus(Ready));
        QCOMPARE(f.sim.messages().at(1).bytes, bytes);
        // The check on message 1 alone would miss bytes sent before or after it, so the whole
        // received stream is compared as well.
        QCOMPARE(f.sim.received(), QByteArray("*") + bytes);
    }

    void homeSendsNothing()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.controller.goHome();
        // There is no event to wait for when nothing should be sent, so a fixed pause gives a
        // stray message time to arrive before the comparison.
        QTest::qWait(100);
        QCOMPARE(f.sim.received(), QByteArray("*"));
    }

    void jobsGoInAcknowledgedChunks_data()
    {
        QTest::addColumn<bool>("toCard");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("progress");
        // An empty job still sends its header, "M0e", but has no chunks and so reports no
        // progress.
        QTest::newRow("empty") << false << 0 << QList<int>();
        QTest::newRow("one chunk") << false << 51200 << QList<int> {100};
        // A chunk holds at most 51200 characters, so one more character makes a second chunk.
        // Progress counts chunks, not bytes: the first of the two reports 50 although it carries
        // nearly the whole job.
        QTest::newRow("one over") << false << 51201 << QList<int> {50, 100};
        QTest::newRow("70000") << false << 70000 << QList<int> {50, 100};
        // 102401 is 2 * 51200 + 1, which gives three chunks. The percentages are cut to whole
        // numbers: 100 / 3 is 33, 200 / 3 is 66, and the last is 100.
        QTest::newRow("three chunks") << false << 102401 << QList<int> {33, 66, 100};
        QTest::newRow("card 70000") << true << 70000 << QList<int> {50, 100};
    }
    void jobsGoInAcknowledgedChunks()
    {
        QFETCH(bool, toCard);
        QFETCH(int, length);
        QFETCH(QList<int>, progress);
        LinkFixture f;
        QVERIFY(f.connectLink());
        // A slow acknowledgement makes any message sent ahead of it visible.
        f.sim.setAckDelay(20);
        QSignalSpy progressSpy(&f.controller, &MachineController::displayProgressSignal);
        const QString stream = LinkFixture::jobStream(length);
        const QRectF rect(1, 2, 3, 4);
        if (toCard)
            f.controller.sendFileViaSerialPort(rect, stream);
        else
            f.controller.runProcess(stream);
        // The expected split comes from the same function family the program uses, so this list
        // fixes only how the messages match it. The expected progress values in the data rows pin
        // the number of chunks independently.
        const QStringList chunks = MachineMessages::jobChunks(stream);
        // The two extra messages are the "*" of the connection and the job header.
        QVERIFY(f.sim.waitForMessages(2 + chunks.size(), 10000));
        QVERIFY(f.waitStatus(Ready));
        // Leaves time for a surplus message after the last chunk, which the exact message count
        // below would then reveal.
        QTest::qWait(50);

        // A job for the card has an N header with the length and the rectangle, while a direct run
        // has an M header with the length alone. For 70000 characters the two begin "N70000x1.00"
        // and "M70000e".
        const QByteArray header = toCard ? latin1(QStringLiteral("N%1x1.00y2.00w3.00h4.00e").arg(length))
                                         : latin1(QStringLiteral("M%1e").arg(length));
        const QList<SimulatedMachine::Message> got = f.sim.messages();
        QCOMPARE(got.size(), 2 + chunks.size());
        QCOMPARE(got.at(1).kind, Kind::JobHeader);
        QCOMPARE(got.at(1).bytes, header);
        for (int i = 0; i < chunks.size(); ++i) {
            QCOMPARE(got.at(2 + i).kind, Kind::JobChunk);
            QCOMPARE(got.at(2 + i).bytes.size(), chunks.at(i).size());
        }
        for (const auto &m : got)
            QCOMPARE(m.earlyBytes, 0);
        // The chunks above are compared by size only; this comparison covers their content, their
        // order and the absence of anything in between.
        QCOMPARE(f.sim.received(), QByteArray("*") + header + latin1(stream));
        QList<int> values;
        for (const auto &args : progressSpy)
            values << args.at(0).toInt();
        QCOMPARE(values, progress);
    }

    // The character U+00E9 would still fit into one Latin-1 byte, yet the job is refused. The
    // refusal covers the whole job: not even the header or the valid first 500 characters go out,
    // and the earlier Z move is the last thing the machine receives.
    void jobWithWideCharacterIsRefused()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.controller.moveZ(1);
        QVERIFY(f.sim.waitForMessages(2));
        QString stream = LinkFixture::jobStream(1000);
        stream[500] = QChar(0xE9);
        f.controller.runProcess(stream);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
        QTest::qWait(100);
        QCOMPARE(f.sim.received(), QByteArray("*Z1.00e"));
    }

    void progressEndReturnsReady()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setProgressAfterJob(true);
        f.controller.runProcess(LinkFixture::jobStream(1000));
        // Three messages are "*", the header "M1000e" and the single chunk of 1000 characters.
        QVERIFY(f.sim.waitForMessages(3));
        QVERIFY(f.waitStatus(Ready));
        QTest::qWait(200); // the machine's own reports up to "p100e" are through
        QCOMPARE(f.status(), int(Ready));
        // The status is moved away from Ready first, so that the final check proves a change. A
        // report of 50 leaves ReplyQ in place, and the report of 100 brings Ready back.
        f.sim.send("Q");
        QVERIFY(f.waitStatus(ReplyQ));
        f.sim.send("p050e");
        QTest::qWait(100);
        QCOMPARE(f.status(), int(ReplyQ));
        f.sim.send("p100e");
        QVERIFY(f.waitStatus(Ready));
    }

    void disconnectClosesPort()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.controller.serialPortDisconnect();
        QCOMPARE(f.disconnected.count(), 1); // at once, without waiting for the machine
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 3000));
        QCOMPARE(f.status(), int(NotConnected));
        // The signal comes twice for one disconnect: once straight from the call, and again when
        // the link is really closed. Code that listens to it must tolerate the repeat.
        QCOMPARE(f.disconnected.count(), 2);
        QCOMPARE(f.sim.received(), QByteArray("*#"));
        QVERIFY(f.port()->queuedMessages().isEmpty());
    }

    // The machine sends "f" unasked. It is shown as information rather than as a critical error,
    // and the link stays usable, in contrast to the lost line in portErrorReachesUser.
    void rangeErrorReachesUser()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.send("f");
        QVERIFY(QTest::qWaitFor([&] { return !f.prompts.messages.isEmpty(); }, 3000));
        const Prompt::Message box = f.prompts.messages.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Machine range exceeds the limit \n\n RESET the Hardware"));
        QCOMPARE(f.status(), int(Ready));
    }

    void portErrorReachesUser()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.closeLine();
        QVERIFY(QTest::qWaitFor([&] { return !f.prompts.messages.isEmpty(); }, 3000));
        const Prompt::Message box = f.prompts.messages.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Error"));
        // Only the start of the text is fixed, up to the port name and a blank; what follows is
        // left open and printed if the check fails.
        QVERIFY2(box.text.startsWith(QStringLiteral("Error Occured! \n") + f.sim.portName() + ' '), qPrintable(box.text));
        QCOMPARE(f.status(), int(NotConnected));
        // The lost line is reported once and the port closed, not a box per notification.
        QTest::qWait(200);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.disconnected.count(), 1);
        QVERIFY(!f.port()->isPortOpen());
    }

    void closedPortIsReported()
    {
        LinkFixture f;
        // No connection was made, so the move is answered with a prompt, a disconnected signal and
        // an unchanged status. The message itself nevertheless stays in the queue, which matters
        // for the checks further down.
        f.controller.moveXY({1, 1}, 10);
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(f.prompts.messages.first().text, QStringLiteral("Serialport  is not opened. "));
        QCOMPARE(f.disconnected.count(), 1);
        QCOMPARE(f.status(), int(NotConnected));
        // A job is refused outright; a disconnect only reports.
        f.controller.runProcess(QStringLiteral("H"));
        f.controller.serialPortDisconnect();
        QCOMPARE(f.prompts.messages.size(), 3);
        // One prompt each for the move, the job and the disconnect makes three, but just the move
        // is queued: neither the refused job nor the disconnect left anything behind.
        QCOMPARE(f.port()->queuedMessages(), QStringList {"X1.00Y1.00S10e"});
        // The next connect drops what was left in the queue.
        QVERIFY(f.connectLink());
        QTest::qWait(50);
        QCOMPARE(f.sim.received(), QByteArray("*"));
    }

    void openFailuresAreReported()
    {
        LinkFixture f;
        f.controller.serialPortConnect(QString());
        // Waiting for an exact count keeps the two failures apart, so that message 0 belongs to
        // the empty name and message 1 to the missing device.
        QVERIFY(QTest::qWaitFor([&] { return f.prompts.messages.size() == 1; }, 3000));
        QCOMPARE(f.prompts.messages.at(0).text, QStringLiteral("No port name specified"));
        f.controller.serialPortConnect(QStringLiteral("/nonexistent/ttyVT9"));
        QVERIFY(QTest::qWaitFor([&] { return f.prompts.messages.size() == 2; }, 3000));
        QVERIFY2(f.prompts.messages.at(1).text.startsWith(QStringLiteral("Can't open /nonexistent/ttyVT9, error code ")),
                 qPrintable(f.prompts.messages.at(1).text));
        QVERIFY(!f.port()->isPortOpen());
        QCOMPARE(f.sim.received(), QByteArray());
    }

    void writeStatusFollowsTheLink()
    {
        // "*" is written with the status kept at 1; a command written when ready makes it 2.
        LinkFixture f;
        // The acknowledgements must be withheld before connecting; otherwise the answer to "*"
        // could arrive before the status is read.
        f.sim.setWithholdAcks(true);
        f.controller.serialPortConnect(f.sim.portName());
        QVERIFY(f.sim.waitForMessages(1));
        QCOMPARE(f.status(), int(NotConnected));
        f.sim.releaseAcks();
        QVERIFY(f.waitStatus(Ready));
        f.controller.setSpeed(10);
        QVERIFY(f.sim.waitForMessages(2));
        QCOMPARE(f.status(), int(WaitingForAck));
        f.sim.releaseAcks();
        QVERIFY(f.waitStatus(Ready));
    }

    // ---- decisions ----

    void writeTimeoutNeverSendsTwice()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        // The limit of 150 ms is far below the stall of 1200 ms set up further down, so at least
        // one write timeout is bound to occur.
        f.port()->writeTimeout = 150;
        int timeouts = 0;
        // The port lives in the serial thread. With the controller as context object the lambda
        // runs in the controller's thread instead, so the counter is not changed from the serial
        // thread.
        QObject::connect(f.port(), &MV_QSerialPort::timeoutOccured, &f.controller, [&](QString) { ++timeouts; });
        const QString stream = LinkFixture::jobStream(102401, 11);
        // The header has 8 bytes. With the "*" before it and 1000 bytes of payload, reading stops
        // after 1 + 8 + 1000 = 1009 bytes, well inside the first chunk of 51200.
        const QByteArray header("M102401e");
        // The machine stops reading in the middle of the first chunk for longer than a write may take.
        f.sim.stallReadingAt(1 + header.size() + 1000, 1200);
        f.controller.runProcess(stream);
        QVERIFY(f.sim.waitForMessages(5, 15000));
        QVERIFY(f.waitStatus(Ready));
        QTest::qWait(100);
        QVERIFY(timeouts >= 1);
        // Sending a chunk again after a timeout would leave repeated bytes here or raise the
        // message count above five, which is "*", the header and three chunks. The machine counts
        // payload by length, so a repeat would shift everything after it.
        QCOMPARE(f.sim.received(), QByteArray("*") + header + latin1(stream));
        QCOMPARE(f.sim.messageCount(), 5);
    }

    void reopeningDoesNotWaitForAStalledWrite()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        // The machine stops reading in the first chunk; the write waits for the line.
        f.sim.stallReadingAt(1 + 8 + 2000, 3000);
        f.controller.runProcess(LinkFixture::jobStream(51200));
        // The stall must have been reached, and the pause after it lets the write block, before
        // the time is measured. Otherwise the reconnect would be timed on a free line.
        QVERIFY(f.sim.waitForBytes(1 + 8 + 2000));
        QTest::qWait(200);
        QElapsedTimer timer;
        timer.start();
        f.controller.serialPortConnect(f.sim.portName());
        // The stall lasts 3000 ms, so a reconnect that waited for the blocked write would exceed
        // this limit of 1000 ms.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(f.port()->isPortOpen());
        // An open port is not yet a ready link: the status stays at NotConnected until the new "*"
        // has been acknowledged.
        QCOMPARE(f.status(), int(NotConnected));
    }

    void oneMessageOutstanding()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setAckDelay(60);
        // Three requests in the same event-loop turn: only the first may go before its "A".
        f.controller.moveXY({1, 0}, 10);
        f.controller.moveZ(1);
        f.controller.setSpeed(20);
        QVERIFY(f.sim.waitForMessages(4));
        QVERIFY(f.waitStatus(Ready));
        // The order of the calls is the order on the wire, after the "*" at index 0.
        const auto got = f.sim.messages();
        QCOMPARE(got.at(1).bytes, QByteArray("X1.00Y0.00S10e"));
        QCOMPARE(got.at(2).bytes, QByteArray("Z1.00e"));
        QCOMPARE(got.at(3).bytes, QByteArray("S20e"));
        for (const auto &m : got)
            QCOMPARE(m.earlyBytes, 0);
    }

    // A job header is the exception to the rule of oneMessageOutstanding. The run drops the
    // commands still queued and sends its header without waiting for the jog's acknowledgement,
    // but the chunks then wait until both the jog and the header are acknowledged.
    void jobHeaderGoesAtOnce()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.moveXY({1, 0}, 10);
        QVERIFY(f.sim.waitForMessages(2));
        f.controller.moveZ(2); // waits behind the jog, then is dropped by the run
        const QString stream = LinkFixture::jobStream(100);
        f.controller.runProcess(stream);
        QVERIFY(f.sim.waitForMessages(3));
        QCOMPARE(f.sim.messages().at(2).bytes, QByteArray("M100e"));
        QVERIFY(f.sim.messages().at(2).earlyBytes > 0);
        // The jog and the header are both unanswered. Each acknowledgement is counted against the
        // oldest message, so two are needed before the chunk may go.
        QCOMPARE(f.port()->outstandingMessages(), 2);
        // The jog's "A" does not release the chunk: the header is still unacknowledged.
        f.sim.releaseAcks(1);
        QTest::qWait(150);
        QCOMPARE(f.sim.messageCount(), 3);
        f.sim.setWithholdAcks(false);
        f.sim.releaseAcks();
        QVERIFY(f.sim.waitForMessages(4));
        QCOMPARE(f.sim.messages().at(3).earlyBytes, 0);
        // "Z2.00e" does not appear: the run removed it from the queue before it was sent.
        QCOMPARE(f.sim.received(), QByteArray("*X1.00Y0.00S10eM100e") + latin1(stream));
    }

    void disconnectGoesNextAndCompletesOnItsAck()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.moveXY({1, 0}, 10);
        QVERIFY(f.sim.waitForMessages(2));
        f.controller.moveZ(1);
        f.controller.setSpeed(20);
        f.controller.serialPortDisconnect();
        QCOMPARE(f.status(), int(Disconnecting));
        // The disconnect replaced the queued Z move and speed, but "#" still waits for the jog's
        // acknowledgement like an ordinary command.
        QCOMPARE(f.port()->queuedMessages(), QStringList {"#"});
        // The jog's "A" releases "#" and does not close the link.
        f.sim.releaseAcks(1);
        QVERIFY(f.sim.waitForMessages(3));
        QCOMPARE(f.sim.messages().at(2).bytes, QByteArray("#"));
        QTest::qWait(100);
        QVERIFY(f.port()->isPortOpen());
        QCOMPARE(f.status(), int(Disconnecting));
        f.sim.releaseAcks();
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 3000));
        QCOMPARE(f.status(), int(NotConnected));
        QCOMPARE(f.sim.received(), QByteArray("*X1.00Y0.00S10e#"));
    }

    // The machine reads a job's payload by its length: anything sent before the last chunk,
    // a disconnect or another job's header, would be taken as job data.
    void disconnectDuringAJobLetsTheJobFinish_data()
    {
        QTest::addColumn<int>("length");
        // 102450 is 2 * 51200 + 50, so two chunks are still to come when the disconnect is
        // requested after the first.
        QTest::newRow("three chunks") << 102450;
        // The second chunk is a single character, and the test sets the last character to "#".
        // That chunk has the same bytes as the disconnect command, so the two cannot be told apart
        // by content: its acknowledgement must not close the port.
        QTest::newRow("last chunk a lone #") << 51201;
    }
    void disconnectDuringAJobLetsTheJobFinish()
    {
        QFETCH(int, length);
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setAckDelay(30);
        QString stream = LinkFixture::jobStream(length, 5);
        stream[length - 1] = QLatin1Char('#');
        f.controller.runProcess(stream);
        QVERIFY(f.sim.waitForMessages(3, 10000)); // "*", the header and the first chunk
        f.controller.serialPortDisconnect();
        QCOMPARE(f.disconnected.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 10000));
        QCOMPARE(f.status(), int(NotConnected));
        QCOMPARE(f.sim.received(), QByteArray("*M") + QByteArray::number(length) + "e" + latin1(stream) + "#");
        const auto got = f.sim.messages();
        // The three messages besides the chunks are "*", the header and the final "#".
        QCOMPARE(got.size(), 3 + MachineMessages::jobChunks(stream).size());
        // The kind shows that the machine took the last "#" as a command, after it had counted the
        // full payload.
        QCOMPARE(got.last().kind, Kind::Command);
        QCOMPARE(got.last().bytes, QByteArray("#"));
    }

    void secondJobWhileTheFirstIsSentIsRefused()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setAckDelay(30);
        const QString first = LinkFixture::jobStream(102401, 5);
        f.controller.runProcess(first);
        // The second job has to be requested while chunks of the first remain. After "*", the
        // header and one of three chunks, two are left.
        QVERIFY(f.sim.waitForMessages(3, 10000));
        f.controller.runProcess(LinkFixture::jobStream(100, 9));
        f.controller.sendFileViaSerialPort(QRectF(0, 0, 1, 1), LinkFixture::jobStream(100, 9));
        // Both ways of starting a job, the run and the transfer to the card, are refused with a
        // prompt of their own.
        QCOMPARE(f.prompts.messages.size(), 2);
        QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(f.prompts.messages.first().title, QStringLiteral("Error"));
        QVERIFY(f.sim.waitForMessages(5, 10000));
        QVERIFY(f.waitStatus(Ready));
        QTest::qWait(100);
        QCOMPARE(f.sim.received(), QByteArray("*M102401e") + latin1(first));
        // Once the first job is out, the next one goes.
        const QString second = LinkFixture::jobStream(100, 9);
        f.controller.runProcess(second);
        // Seven messages are the five of the first job's connection plus the second header and its
        // one chunk.
        QVERIFY(f.sim.waitForMessages(7, 10000));
        QCOMPARE(f.sim.received(), QByteArray("*M102401e") + latin1(first) + "M100e" + latin1(second));
        QCOMPARE(f.prompts.messages.size(), 2);
    }

    // The withheld acknowledgement of the jog keeps "#" in the queue and the status at
    // Disconnecting. A job accepted now would put its header and payload in the way of the
    // disconnect, so it is refused and no "M" reaches the machine.
    void jobWhileDisconnectingIsRefused()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.moveXY({1, 0}, 10);
        QVERIFY(f.sim.waitForMessages(2));
        f.controller.serialPortDisconnect();
        f.controller.runProcess(LinkFixture::jobStream(100));
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
        f.sim.setWithholdAcks(false);
        f.sim.releaseAcks();
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 3000));
        QCOMPARE(f.status(), int(NotConnected));
        QCOMPARE(f.sim.received(), QByteArray("*X1.00Y0.00S10e#"));
    }

    // Reports of the machine between "#" and its acknowledgement do not keep the link open: the
    // "A" after them closes the port, and the next connection takes jobs again.
    void disconnectCompletesAfterReports_data()
    {
        QTest::addColumn<QByteArray>("reports");
        QTest::newRow("progress") << QByteArray("p050e");
        QTest::newRow("progress end") << QByteArray("p100e");
        // The "A" here closes the switch line. Taking it for the acknowledgement of "#" would
        // close the port too early, which the check after the pause would catch.
        QTest::newRow("switch line with its A") << QByteArray("b1,0,1,0,A");
        QTest::newRow("P and Q") << QByteArray("PQ");
        QTest::newRow("position") << QByteArray("X1.00Y2.00e");
        QTest::newRow("all of them") << QByteArray("p050eb0,1,0,1,APp100eX1.00Y2.00e");
    }
    void disconnectCompletesAfterReports()
    {
        QFETCH(QByteArray, reports);
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.serialPortDisconnect();
        QVERIFY(f.sim.waitForMessages(2));
        f.sim.send(reports);
        // The pause is longer than the time the controller waits for an unfinished reply, so the
        // reports have been dealt with completely before the link is checked.
        QTest::qWait(MachineController::unfinishedReplyWaitMs + 100);
        QVERIFY(f.port()->isPortOpen());
        QCOMPARE(f.status(), int(Disconnecting));
        f.sim.setWithholdAcks(false);
        f.sim.releaseAcks();
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 3000));
        QCOMPARE(f.status(), int(NotConnected));
        QCOMPARE(f.disconnected.count(), 2);

        QVERIFY(f.connectLink());
        const QString stream = LinkFixture::jobStream(300);
        f.controller.runProcess(stream);
        // The expected bytes are "*", "#", a second "*", "M300e" and 300 of payload, 308 in all.
        // Reaching that count shows that the disconnecting state did not carry over into the new
        // connection.
        QVERIFY(f.sim.waitForBytes(QByteArray("*#*M300e").size() + 300));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void connectWhileDisconnectPending()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.serialPortDisconnect();
        QVERIFY(f.sim.waitForMessages(2));
        QCOMPARE(f.status(), int(Disconnecting));
        f.sim.dropOwedAcks(); // the "A" for "#" never comes
        f.sim.setWithholdAcks(false);
        // The new connection must succeed without the lost acknowledgement, and must not count the
        // old "#" as still outstanding, or the speed command below would never be sent.
        QVERIFY(f.connectLink());
        QCOMPARE(f.connected.count(), 2);
        QVERIFY(f.port()->isPortOpen());
        f.controller.setSpeed(10);
        QVERIFY(f.sim.waitForMessages(4));
        QCOMPARE(f.sim.received(), QByteArray("*#*S10e"));
    }

    void splitAndGluedReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("splitAt"); // 0: one write
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<bool>("released"); // the queued message went out
        // The jog is unanswered and a speed command is queued when the reply arrives. An "A"
        // releases the speed command, whose own acknowledgement is withheld, so the final status
        // is WaitingForAck rather than Ready.
        QTest::newRow("ack glued to progress") << QByteArray("Ap050e") << 0 << int(WaitingForAck) << true;
        QTest::newRow("end report glued to ack") << QByteArray("p100eA") << 0 << int(WaitingForAck) << true;
        QTest::newRow("ack and line feed") << QByteArray("A\n") << 0 << int(WaitingForAck) << true;
        // The acknowledgement counts at once, although the report behind it never gets its "e".
        QTest::newRow("ack, report unfinished") << QByteArray("Ap0") << 0 << int(WaitingForAck) << true;
        // The reads are "p1" and "00e". The finished report sets Ready, but it is no
        // acknowledgement, so the queued command stays where it is.
        QTest::newRow("report split over two reads") << QByteArray("p100e") << 2 << int(Ready) << false;
        // Split after three bytes, the number itself is torn apart: "X1." and then "5Y2eA".
        QTest::newRow("position split, ack glued") << QByteArray("X1.5Y2eA") << 3 << int(WaitingForAck) << true;
        QTest::newRow("position without end") << QByteArray("X5") << 0 << int(Ready) << false;
        QTest::newRow("P, then the ack in a second read") << QByteArray("PA") << 1 << int(WaitingForAck) << true;
    }
    void splitAndGluedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, splitAt);
        QFETCH(int, finalStatus);
        QFETCH(bool, released);
        LinkFixture f;
        QVERIFY(f.connectLink());
        f.sim.setWithholdAcks(true);
        f.controller.moveXY({1, 0}, 10);
        f.controller.setSpeed(20);
        QVERIFY(f.sim.waitForMessages(2));
        QCOMPARE(f.status(), int(WaitingForAck));
        // Forgetting the acknowledgement owed for the jog makes the row's reply the only thing
        // that can release the queue. Withholding stays on, so the speed command gets no answer
        // either.
        f.sim.dropOwedAcks();
        if (splitAt > 0)
            f.sim.sendSplit(reply, splitAt, 20);
        else
            f.sim.send(reply);
        const int messages = released ? 3 : 2;
        const bool settled =
            QTest::qWaitFor([&] { return f.sim.messageCount() == messages && f.status() == finalStatus; }, 10000);
        // On failure this prints the state reached and the first prompt, with its line feeds
        // turned into "|" to keep it on one line.
        QVERIFY2(settled, qPrintable(QStringLiteral("status %1, messages %2 %3").arg(f.status()).arg(f.sim.messageCount()).arg(f.prompts.messages.isEmpty() ? QString() : f.prompts.messages.first().text.replace(QLatin1Char(0x0a), QLatin1Char(0x7c)))));
        // The expected state could be a passing one; the pause and the repeated checks make sure
        // that it holds.
        QTest::qWait(120);
        QCOMPARE(f.status(), finalStatus);
        QCOMPARE(f.sim.messageCount(), messages);
    }

    void reportGluedToAChunkAcknowledgement_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("Ap000e") << false;
        QTest::newRow("p000eA") << true;
    }
    void reportGluedToAChunkAcknowledgement()
    {
        QFETCH(bool, before);
        LinkFixture f;
        QVERIFY(f.connectLink());
        // The header's acknowledgement arrives glued to a progress report; the chunks still follow.
        f.sim.glueToNextAck("p000e", before);
        const QString stream = LinkFixture::jobStream(60000);
        f.controller.runProcess(stream);
        // 60000 characters make chunks of 51200 and 8800, so four messages are expected with "*"
        // and the header.
        QVERIFY(f.sim.waitForMessages(4));
        QVERIFY(f.waitStatus(Ready));
        QCOMPARE(f.sim.received(), QByteArray("*M60000e") + latin1(stream));
    }

    void switchLineSplitOverTwoReads()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        QSignalSpy buttons(&f.controller, &MachineController::btnStateChanged);
        // The reads are "b1,0" and ",1,0,A", so the line must be put together before its values
        // are used.
        f.sim.sendSplit("b1,0,1,0,A", 4, 20);
        QVERIFY(QTest::qWaitFor([&] { return buttons.count() == 4; }, 2000));
        QStringList letters;
        for (const auto &args : buttons)
            letters << args.at(0).toString();
        // Each of the four switches sends one letter, a capital for 1 and a small one for 0:
        // 1,0,1,0 gives B, c, E, z.
        QCOMPARE(letters, (QStringList {"B", "c", "E", "z"}));
    }

    void portLivesInSerialThread()
    {
        LinkFixture f;
        QVERIFY(f.connectLink());
        QCOMPARE(f.port()->thread(), static_cast<QThread *>(f.machine.serialThread));
        const auto notifiers = f.port()->findChildren<QSocketNotifier *>();
        // Without this check an empty list would let the loop below pass without testing anything.
        // A socket notifier works through the event loop of its own thread, so it has to live in
        // the same thread as the port.
        QVERIFY(!notifiers.isEmpty());
        for (QSocketNotifier *n : notifiers)
            QCOMPARE(n->thread(), static_cast<QThread *>(f.machine.serialThread));
        f.controller.serialPortDisconnect();
        QVERIFY(QTest::qWaitFor([&] { return !f.port()->isPortOpen(); }, 3000));
    }
};
// The class is defined in a source file, so the moc output has to be included after it.
VT_REGISTER_TEST(TestSerialLink);
#include "tst_seriallink.moc"
