// The link as the application builds it: the main window's controllers wire the machine
// panel and the central controller to MachineController.
#include "app/appfonts.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/mv_qserialport.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "testregistry.h"

#include <QCheckBox>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// One main window serves both tests: initTestCase builds it inside a temporary folder and
// cleanupTestCase tears it down. The first test checks that the pointers inside MachineController
// lead to this window's own objects, the second drives a panel check box and reads the bytes that
// reach the simulated machine.
class TestMachineApplication : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    MachineController *link() const { return window->controller->machineController; }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        // Must come before the window is built, so relative paths used during its start resolve
        // inside the temporary folder.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
    }

    void cleanupTestCase()
    {
        // The window goes before the folder is switched back, so its teardown still runs in the
        // temporary one.
        window.reset();
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    void controllerReachesTheWindow()
    {
        QVERIFY(link());
        QCOMPARE(link()->parent(), static_cast<QObject *>(window->controller));
        QCOMPARE(link()->mainWindowController, window->controller);
        QCOMPARE(link()->mainWindow, static_cast<QWidget *>(window.get()));
        QCOMPARE(link()->machine, window->machine);
        QCOMPARE(link()->serialPort, window->machine->serialPort);
        QVERIFY(link()->centralWindow);
    }

    void rotarySwitchSendsItsState()
    {
        auto *rotary = window->findChild<QCheckBox *>(QStringLiteral("rotarySwitchCB"));
        if (!rotary)
            QSKIP("the machine panel has no rotary switch yet");
        // Declared before the connection starts, so it is in place for a message box raised at any
        // point of the exchange.
        PromptRecorder prompts;
        SimulatedMachine sim;
        link()->serialPortConnect(sim.portName());
        QTRY_COMPARE_WITH_TIMEOUT(window->machine->machineStatus.load(), int(Ready), 5000);
        // A check box signals only real changes, so checking and then unchecking yields two
        // messages.
        rotary->setChecked(true);
        rotary->setChecked(false);
        // Three messages are the "*" of the connection, "R1e" and "R0e"; received() holds them
        // joined.
        QVERIFY(sim.waitForMessages(3));
        QTRY_COMPARE(window->machine->machineStatus.load(), int(Ready));
        QCOMPARE(sim.received(), QByteArray("*R1eR0e"));
        link()->serialPortDisconnect();
        // The port is waited for here because sim, its other end, is destroyed when the test
        // returns.
        QTRY_VERIFY(!window->machine->serialPort->isPortOpen());
        QVERIFY(prompts.messages.isEmpty());
    }
};
VT_REGISTER_TEST(TestMachineApplication);
#include "tst_machineapp.moc"
