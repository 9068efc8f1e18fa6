// The Machine object as the controllers see it: its start values, its serial thread, a port
// opened and closed inside that thread, and the thread ending with the main window.
#include "machine/machine.h"
#include "machine/mv_qserialport.h"
#include "machine/serialthread.h"
#include "simulatedmachine.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTest>
#include <atomic>

class TestControllerMachine : public QObject
{
    Q_OBJECT

    // Counts the finishing of a thread, from inside the thread itself.
    static std::shared_ptr<std::atomic<int>> watchFinish(QThread *thread)
    {
        auto finished = std::make_shared<std::atomic<int>>(0);
        connect(thread, &QThread::finished, thread, [finished] { ++*finished; }, Qt::DirectConnection);
        return finished;
    }

private slots:
    void applicationMachineStartsReady()
    {
        ControllerFixture app;
        Machine *machine = app.window->machine;
        QCOMPARE(machine->machineModel, 1);
        QCOMPARE(machine->workAreaWidth, 610.0);
        QCOMPARE(machine->workAreaHeight, 458.0);
        QCOMPARE(machine->machineStatus.load(), 1);
        QVERIFY(machine->serialThread->isRunning());
        QCOMPARE(machine->serialPort->thread(), static_cast<QThread *>(machine->serialThread));
        QVERIFY(!machine->serialPort->isPortOpen());

        // Closing the program ends the window and with it the thread, which is asked to quit.
        const auto finished = watchFinish(machine->serialThread);
        app.window.reset();
        QCOMPARE(finished->load(), 1);
    }

    // The end of the event loop takes the window, and with it the Machine and its thread.
    void endOfTheEventLoopEndsTheSerialThread()
    {
        ControllerFixture app;
        QPointer<MainWindow> window = app.window.release();
        const auto finished = watchFinish(window->machine->serialThread);
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QCOMPARE(finished->load(), 1);
    }

    void setModelKeepsTheWorkAreaOfUnknownModels_data()
    {
        QTest::addColumn<QList<int>>("models");
        QTest::addColumn<QSizeF>("area");
        QTest::newRow("basic") << QList<int>{0} << QSizeF(210, 297);
        QTest::newRow("plus") << QList<int>{2, 1} << QSizeF(610, 458);
        QTest::newRow("pro") << QList<int>{2} << QSizeF(1300, 920);
        QTest::newRow("unknown after basic") << QList<int>{0, 5} << QSizeF(210, 297);
    }
    void setModelKeepsTheWorkAreaOfUnknownModels()
    {
        QFETCH(QList<int>, models);
        QFETCH(QSizeF, area);
        Machine machine;
        for (int model : models)
            machine.setModel(model);
        QCOMPARE(machine.machineModel, models.last());
        QCOMPARE(QSizeF(machine.workAreaWidth, machine.workAreaHeight), area);
    }

    // The GUI thread asks, the serial thread opens and closes: the port's notifiers belong to
    // the serial thread, and the thread still ends cleanly with the port open.
    void portOpensAndClosesInTheSerialThread()
    {
        SimulatedMachine sim;
        QVERIFY(sim.isValid());
        auto *machine = new Machine;
        const auto finished = watchFinish(machine->serialThread);
        MV_QSerialPort *port = machine->serialPort;
        QVERIFY(port->openPort(sim.portName()));
        QVERIFY(port->isPortOpen());
        const QList<QSocketNotifier *> notifiers = port->findChildren<QSocketNotifier *>();
        QVERIFY(!notifiers.isEmpty());
        for (QSocketNotifier *notifier : notifiers)
            QCOMPARE(notifier->thread(), static_cast<QThread *>(machine->serialThread));
        port->closePort();
        QVERIFY(!port->isPortOpen());
        QVERIFY(port->openPort(sim.portName()));
        delete machine;
        QCOMPARE(finished->load(), 1);
    }
};

VT_REGISTER_TEST(TestControllerMachine);
#include "tst_controller_machine.moc"
