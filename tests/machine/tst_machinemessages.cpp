// Message texts sent to the machine and the splitting of what it sends back.
#include "machine/extraports.h"
#include "machine/machinemessages.h"
#include "machine/machinereplies.h"
#include "testregistry.h"

#include <QTest>

using namespace MachineMessages;

// Table-driven checks of plain functions, with no port or thread involved. Outgoing text is
// compared byte for byte, job streams are cut and joined again, and incoming text is split into
// finished replies and a remainder that still lacks its end.
class TestMachineMessages : public QObject
{
    Q_OBJECT
private slots:
    void formats_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("connect") << connectMessage() << QByteArray("*");
        QTest::newRow("disconnect") << disconnectMessage() << QByteArray("#");
        QTest::newRow("jog") << moveXYMessage({10, 0}, 100) << QByteArray("X10.00Y0.00S100e");
        QTest::newRow("jog negative") << moveXYMessage({-2.5, 3}, 50) << QByteArray("X-2.50Y3.00S50e");
        // The absolute move uses lower-case letters where the jog uses upper-case ones, so case
        // alone tells them apart. Coordinates are rounded to two decimals: 2.345 becomes 2.35.
        QTest::newRow("absolute") << moveAbsXYMessage({1, 2.345}, 30) << QByteArray("x1.00y2.35s30e");
        QTest::newRow("z") << moveZMessage(0.5) << QByteArray("Z0.50e");
        QTest::newRow("z negative") << moveZMessage(-1) << QByteArray("Z-1.00e");
        QTest::newRow("speed") << speedMessage(300) << QByteArray("S300e");
        // The power travels as one character with that code, not as digits. Zero is therefore a
        // NUL, and the expected array needs its explicit length of 3, or it would end after the L.
        QTest::newRow("laser 0") << laserPowerMessage(0) << QByteArray("L\0e", 3);
        QTest::newRow("laser 100") << laserPowerMessage(100) << QByteArray("Lde");
        QTest::newRow("laser 37") << laserPowerMessage(37) << QByteArray("L%e");
        // Power values can coincide with control characters: 10 is a line feed and must go out
        // unchanged.
        QTest::newRow("laser 10 is a line feed") << laserPowerMessage(10) << QByteArray("L\ne");
        // The argument is a Qt check state. Only Checked, 2, gives R1; PartiallyChecked, 1, counts
        // as off just like 0.
        QTest::newRow("rotary checked") << rotaryMessage(2) << QByteArray("R1e");
        QTest::newRow("rotary unchecked") << rotaryMessage(0) << QByteArray("R0e");
        QTest::newRow("rotary partial") << rotaryMessage(1) << QByteArray("R0e");
        QTest::newRow("state button") << stateButtonMessage(7) << QByteArray("7");
        // Numbers in the frame message carry two decimals even when whole, so 300 is written
        // s300.00 here but S300e in the speed message.
        QTest::newRow("frame") << boxMessage(QRectF(0, 0, 100.5, 50), 300, 4)
                               << QByteArray("B0.00y0.00w100.50h50.00s300.00l4.00e");
        QTest::newRow("run header") << runHeader(70000) << QByteArray("M70000e");
        QTest::newRow("empty run header") << runHeader(0) << QByteArray("M0e");
        // The count is a plain integer, followed by the rectangle as left, top, width and height.
        QTest::newRow("card header") << sendToHardwareHeader(70000, QRectF(1, 2, 3, 4))
                                     << QByteArray("N70000x1.00y2.00w3.00h4.00e");
    }
    void formats()
    {
        QFETCH(QString, message);
        QFETCH(QByteArray, bytes);
        // The messages are QStrings; characters below 128 take one byte each in UTF-8, so a power
        // of 0 to 100 stays a single byte.
        QCOMPARE(message.toUtf8(), bytes);
    }

    // A piece holds at most 51200 characters and the last one takes the rest: 70000 gives 51200
    // and 18800, 102401 gives two full pieces and one character. An empty stream gives no pieces
    // at all, not one empty piece.
    void chunks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("empty") << 0 << QList<int>();
        QTest::newRow("one byte") << 1 << QList<int> {1};
        QTest::newRow("exactly one chunk") << 51200 << QList<int> {51200};
        QTest::newRow("one over") << 51201 << QList<int> {51200, 1};
        QTest::newRow("70000") << 70000 << QList<int> {51200, 18800};
        QTest::newRow("three chunks") << 102401 << QList<int> {51200, 51200, 1};
    }
    void chunks()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, sizes);
        QString stream(length, QChar(0));
        // Runs through the codes 0 to 127, so NULs and line feeds occur in the stream and must
        // survive the cutting like any other character.
        for (int i = 0; i < length; ++i)
            stream[i] = QChar(ushort(i % 128));
        const QStringList pieces = jobChunks(stream);
        QList<int> got;
        for (const QString &p : pieces)
            got << p.size();
        QCOMPARE(got, sizes);
        QCOMPARE(pieces.join(QString()), stream);
    }

    // The third column is the tail that has to wait for more text. "Ap1" yields the finished "A"
    // and leaves "p1" to be completed by the next arrival.
    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("unfinished");
        QTest::newRow("ack") << "A" << QStringList {"A"} << "";
        QTest::newRow("ack glued to report") << "Ap050e" << QStringList {"A", "p050e"} << "";
        QTest::newRow("report glued to ack") << "p100eA" << QStringList {"p100e", "A"} << "";
        QTest::newRow("two acks") << "AA" << QStringList {"A", "A"} << "";
        QTest::newRow("report without end") << "p05" << QStringList {} << "p05";
        QTest::newRow("ack then report start") << "Ap1" << QStringList {"A"} << "p1";
        // A report normally ends with e, but the A that follows closes "p100" as well. The A is
        // still delivered as its own reply.
        QTest::newRow("end report then ack") << "p100A" << QStringList {"p100", "A"} << "";
        QTest::newRow("position") << "X12.5Y7.25e" << QStringList {"X12.5Y7.25e"} << "";
        QTest::newRow("position and ack") << "X1Y2eA" << QStringList {"X1Y2e", "A"} << "";
        QTest::newRow("last run position") << "x3y4e" << QStringList {"x3y4e"} << "";
        // The A that ends a switch line belongs to it, so one A gives one reply and only a second
        // A is a separate acknowledgement.
        QTest::newRow("switch line") << "b1,0,1,0,A" << QStringList {"b1,0,1,0,A"} << "";
        QTest::newRow("switch line and ack") << "b1,0,1,0,AA" << QStringList {"b1,0,1,0,A", "A"} << "";
        QTest::newRow("short switch line") << "b1,0," << QStringList {} << "b1,0,";
        QTest::newRow("range error") << "f" << QStringList {"f"} << "";
        QTest::newRow("P and Q") << "PQ" << QStringList {"P", "Q"} << "";
        QTest::newRow("carriage return skipped") << "p100e\rA" << QStringList {"p100e", "A"} << "";
        // Text that starts like no known reply is not searched further, so the A at its end does
        // not pass for an acknowledgement.
        QTest::newRow("unknown text kept whole") << "Hello A" << QStringList {"Hello A"} << "";
    }
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, replies);
        QFETCH(QString, unfinished);
        const ReplySplit split = splitReplies(text);
        QCOMPARE(split.replies, replies);
        QCOMPARE(split.unfinished, unfinished);
    }

    void extraPorts()
    {
        // Entries are separated by colons. The double colon and the trailing one produce empty
        // entries, which must be dropped, leaving two ports.
        qputenv("VANTREL_EXTRA_PORTS", "/dev/pts/3::/tmp/ttyV0:");
        QCOMPARE(extraMachinePorts(), (QStringList {"/dev/pts/3", "/tmp/ttyV0"}));
        // Removing the variable checks the unset case and keeps the value from reaching later
        // tests in the same process.
        qunsetenv("VANTREL_EXTRA_PORTS");
        QVERIFY(extraMachinePorts().isEmpty());
    }
};
VT_REGISTER_TEST(TestMachineMessages);
#include "tst_machinemessages.moc"
