// The link status word: how each reply and error moves it, and the Machine object itself.
#include "linkfixture.h"
#include "machine/serialthread.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {
// Hands one arrival to the controller as the serial thread would, with the port closed.
void arrive(MachineController &controller, MV_QSerialPort *port, const QString &text)
{
    // The controller reads from the port's stack, so the text has to be there before the slot
    // runs. The direct call runs the slot in the test's thread, and its effects are done on
    // return, except for an unfinished report, which the wait below covers.
    port->readStack.append(text);
    QMetaObject::invokeMethod(&controller, "updateMachineStatus", Qt::DirectConnection);
    // Reports without their end are taken as they are after a short wait, which a loaded
    // machine may stretch.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.awaitingReplyEnd(), 5000);
}
} // namespace

// Covers the status word from two sides. Most reply tests force a status, hand text to the
// controller through arrive() and compare the status, signals and message boxes that result, with
// no port open. The destructor and reconnect tests use a simulated machine and the real serial
// thread, so they wait for events rather than expect them at once.
class TestMachineStates : public QObject
{
    Q_OBJECT
private slots:
    void newMachine()
    {
        Machine machine;
        QCOMPARE(machine.machineModel, 1);
        QCOMPARE(machine.workAreaWidth, 610.0);
        QCOMPARE(machine.workAreaHeight, 458.0);
        QCOMPARE(machine.machineStatus.load(), int(NotConnected));
        // The constructor already starts the serial thread and places the port in it, while the
        // port itself stays closed.
        QVERIFY(machine.serialThread->isRunning());
        QCOMPARE(machine.serialPort->thread(), static_cast<QThread *>(machine.serialThread));
        QVERIFY(!machine.serialPort->isPortOpen());
    }

    void setModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("basic") << 0 << 210.0 << 297.0;
        QTest::newRow("plus") << 1 << 610.0 << 458.0;
        QTest::newRow("pro") << 2 << 1300.0 << 920.0;
        // An unknown model number is stored, but the work area stays as it was. Since the test
        // sets model 2 beforehand, 5 is expected to keep 1300 by 920 rather than the 610 by 458 of
        // a new machine.
        QTest::newRow("unknown keeps the area") << 5 << 1300.0 << 920.0;
    }
    void setModel()
    {
        QFETCH(int, model);
        QFETCH(double, width);
        QFETCH(double, height);
        Machine machine;
        machine.setModel(2);
        machine.setModel(model);
        QCOMPARE(machine.machineModel, model);
        QCOMPARE(machine.workAreaWidth, width);
        QCOMPARE(machine.workAreaHeight, height);
    }

    void destructorStopsThreadWithOpenPort()
    {
        SimulatedMachine sim;
        auto *machine = new Machine;
        // Becomes null once the thread object is deleted, which is how the test sees that the
        // machine took its thread down with it.
        QPointer<SerialThread> thread = machine->serialThread;
        {
            // The inner scope destroys the controller before the machine it points to, and no
            // disconnect is requested, so the machine is deleted with the port still open.
            MachineController controller(machine, nullptr, nullptr);
            controller.serialPortConnect(sim.portName());
            QVERIFY(sim.waitForMessages(1));
            QVERIFY(QTest::qWaitFor([&] { return machine->machineStatus.load() == Ready; }, 3000));
        }
        QElapsedTimer timer;
        timer.start();
        delete machine;
        QVERIFY(thread.isNull());
        // Bounds the deletion, so a thread that stops only after a long wait fails the test too.
        QVERIFY(timer.elapsed() < 3000);
    }

    // Before and after are raw status values. By the row names, 2 is waiting, 4 ready, 8 follows
    // P, 16 follows Q and 32 is a disconnect whose # is not yet written. The connected column
    // counts signals: an A moves several states to 4, but only from 1 does it also announce a
    // connection.
    void replies_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("connected");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("boxes");
        const QStringList none;
        QTest::newRow("A connects") << 1 << "A" << 4 << 1 << none << 0;
        QTest::newRow("A while waiting") << 2 << "A" << 4 << 0 << none << 0;
        QTest::newRow("A while ready") << 4 << "A" << 4 << 0 << none << 0;
        QTest::newRow("A after P") << 8 << "A" << 4 << 0 << none << 0;
        QTest::newRow("A after Q") << 16 << "A" << 4 << 0 << none << 0;
        // A late acknowledgement must not bring back a link that is being closed, so 32 stays 32.
        QTest::newRow("A before # was written") << 32 << "A" << 32 << 0 << none << 0;
        QTest::newRow("P") << 4 << "P" << 8 << 0 << none << 0;
        QTest::newRow("Q") << 2 << "Q" << 16 << 0 << none << 0;
        // The four fields map to the letters b, c, e and z in that order, upper-case for 1 and
        // lower-case for 0: 1,0,1,0 gives B, c, E, z. The closing A also acknowledges, which moves
        // 2 to 4.
        QTest::newRow("switch line with A") << 2 << "b1,0,1,0,A" << 4 << 0 << QStringList {"B", "c", "E", "z"} << 0;
        // Without the closing A the switches are still reported, but the status stays at 2.
        QTest::newRow("switch line of 9") << 2 << "b0,1,0,1," << 2 << 0 << QStringList {"b", "C", "e", "Z"} << 0;
        QTest::newRow("switch b1") << 2 << "b1" << 2 << 0 << QStringList {"B"} << 0;
        // Fields other than 0 and 1 send no signal, and the fields after them keep their letters:
        // 2 and x are passed over, then E and z follow.
        QTest::newRow("switch other states") << 2 << "b2,x,1,0,A" << 4 << 0 << QStringList {"E", "z"} << 0;
        QTest::newRow("progress") << 2 << "p050e" << 2 << 0 << none << 0;
        QTest::newRow("progress start") << 8 << "p000e" << 8 << 0 << none << 0;
        // Only the full 100 makes the machine ready; 050 and 000 leave the status alone. The next
        // row shows that 100 counts even if its e never arrives.
        QTest::newRow("progress end") << 2 << "p100e" << 4 << 0 << none << 0;
        QTest::newRow("progress end without e") << 16 << "p100" << 4 << 0 << none << 0;
        // Case matters: a position with capital X ends the waiting, while the last run position
        // with small x leaves the status at 2.
        QTest::newRow("position") << 2 << "X12.5Y7.25e" << 4 << 0 << none << 0;
        QTest::newRow("last run position") << 2 << "x3y4e" << 2 << 0 << none << 0;
        QTest::newRow("range error") << 4 << "f" << 4 << 0 << none << 1;
        QTest::newRow("unknown") << 2 << "hello" << 2 << 0 << none << 0;
        // The line feed is taken out before the report is read, so "p1\n00e" acts as p100e and
        // moves 2 to 4.
        QTest::newRow("line feeds removed") << 2 << "p1\n00e" << 4 << 0 << none << 0;
    }
    void replies()
    {
        QFETCH(int, before);
        QFETCH(QString, arrival);
        QFETCH(int, after);
        QFETCH(int, connected);
        QFETCH(QStringList, buttons);
        QFETCH(int, boxes);
        LinkFixture f;
        QSignalSpy buttonSpy(&f.controller, &MachineController::btnStateChanged);
        // Sets the starting state directly, so a case needs no connection to reach it.
        f.machine.machineStatus = before;
        arrive(f.controller, f.port(), arrival);
        QCOMPARE(f.status(), after);
        QCOMPARE(f.connected.count(), connected);
        QCOMPARE(f.disconnected.count(), 0);
        QStringList letters;
        for (const auto &args : buttonSpy)
            letters << args.at(0).toString();
        QCOMPARE(letters, buttons);
        QCOMPARE(f.prompts.messages.size(), boxes);
    }

    void positions_data()
    {
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<bool>("lastRun");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("position") << "X12.5Y7.25e" << false << "12.5" << "7.25";
        // Without a Y the signal is still sent once, with both coordinates empty, so the 5 is not
        // passed on.
        QTest::newRow("position without Y") << "X5" << false << "" << "";
        QTest::newRow("position with ack") << "X1Y2eA" << false << "1" << "2";
        QTest::newRow("negative") << "X-3.5Y-0.25e" << false << "-3.5" << "-0.25";
        QTest::newRow("last run") << "x3y4e" << true << "3" << "4";
    }
    void positions()
    {
        QFETCH(QString, arrival);
        QFETCH(bool, lastRun);
        QFETCH(QString, x);
        QFETCH(QString, y);
        LinkFixture f;
        QSignalSpy position(&f.controller, &MachineController::getXYposistion);
        QSignalSpy last(&f.controller, &MachineController::lastRunPosition);
        arrive(f.controller, f.port(), arrival);
        QSignalSpy &spy = lastRun ? last : position;
        // An unfinished report is taken after a short timer, which may fire late on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(spy.at(0).at(0).toString(), x);
        QCOMPARE(spy.at(0).at(1).toString(), y);
        // The other signal must stay silent, since the two reports differ only in the case of
        // their letters.
        QCOMPARE((lastRun ? position : last).count(), 0);
    }

    // Shown stands for three effects together: a critical box, the status back to NotConnected and
    // one disconnected signal. The other codes, failing to open among them, leave a ready link
    // untouched.
    void portErrorCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no error") << int(QSerialPort::NoError) << false;
        QTest::newRow("device not found") << int(QSerialPort::DeviceNotFoundError) << false;
        QTest::newRow("open") << int(QSerialPort::OpenError) << false;
        QTest::newRow("timeout") << int(QSerialPort::TimeoutError) << false;
        QTest::newRow("permission") << int(QSerialPort::PermissionError) << true;
        QTest::newRow("resource") << int(QSerialPort::ResourceError) << true;
    }
    void portErrorCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, shown);
        LinkFixture f;
        f.machine.machineStatus = Ready;
        f.controller.onSerialErrorOccured(QSerialPort::SerialPortError(code));
        QCOMPARE(f.prompts.messages.size(), shown ? 1 : 0);
        QCOMPARE(f.status(), shown ? int(NotConnected) : int(Ready));
        QCOMPARE(f.disconnected.count(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
            // The text carries the numeric code, so a permission error, 2, starts with "Error
            // Occured!" and then "2:: " on the next line.
            QVERIFY(f.prompts.messages.first().text.startsWith(QStringLiteral("Error Occured! \n %1:: ").arg(code)));
        }
    }

    // Why the reset matters can be read from the reply table: an A is ignored while a disconnect
    // is pending, and from the waiting or P state it gives ready without a connected signal.
    // Starting from NotConnected makes the first acknowledgement announce the link.
    void connectSetsNotConnectedFirst_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("after P") << int(ReplyP);
        QTest::newRow("disconnect pending") << int(Disconnecting);
        QTest::newRow("waiting") << int(WaitingForAck);
    }
    void connectSetsNotConnectedFirst()
    {
        QFETCH(int, before);
        LinkFixture f;
        // Holding back the acknowledgement keeps the link between opening and ready, so the status
        // in that gap can be checked.
        f.sim.setWithholdAcks(true);
        f.machine.machineStatus = before;
        f.controller.serialPortConnect(f.sim.portName());
        // The arrival of the first message shows that the connection has got as far as writing, so
        // the old status must be gone by now.
        QVERIFY(f.sim.waitForMessages(1));
        QCOMPARE(f.status(), int(NotConnected));
        f.sim.releaseAcks();
        QVERIFY(f.waitStatus(Ready));
        QCOMPARE(f.connected.count(), 1);
        QVERIFY(f.port()->isPortOpen());
    }
};
VT_REGISTER_TEST(TestMachineStates);
#include "tst_machinestates.moc"
