// The WiFi box as the user drives it: the toggle prepares the job and opens the box, the machine
// is trusted after its fingerprint is confirmed, its port fills the port field, Send uploads the
// job with progress to "Your file was uploaded!", and Frame and Run reach the machine's command
// port; against a real sshd and a TCP listener on 127.0.0.1.
#include "controller/rundispatch.h"
#include "job/performer.h"
#include "machine/wifitransfer.h"
#include "platform/localaddress.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "widgets/mv_qtoolbutton.h"
#include "wifiappfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWifiBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }

    void buildsHiddenWithItsFields()
    {
        WifiApp app;
        WifiGroupBox *box = app.box();
        QVERIFY(box->isHidden());
        QCOMPARE(box->windowTitle(), QStringLiteral("File Transfer via Wi-Fi "));
        // Address detection: the PC's own address fills the address field at start.
        QCOMPARE(box->ipAddressEdit->text(), platform::localIPv4Address());
        for (QWidget *w : {static_cast<QWidget *>(box->errorPanel), box->successPanel, box->infoPanel,
                           box->uploadProgressPanel, box->uploadDonePanel, static_cast<QWidget *>(box->busyIndicator),
                           static_cast<QWidget *>(box->frameBtn), static_cast<QWidget *>(box->runBtn)})
            QVERIFY(w->isHidden());
        for (QLabel *label : {box->errorLabel, box->successLabel, box->infoLabel})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Typing cannot make a name that starts with "-" or ".", nor a path.
        QTest::keyClicks(box->fileNameEdit, "-.../job 1");
        QCOMPARE(box->fileNameEdit->text(), QStringLiteral("job 1"));
    }

    void toggleWithoutSelectionOpensNothing()
    {
        WifiApp app;
        PromptRecorder prompts;
        QVERIFY(app.wifiBtn()->isVisible() || !app.wifiBtn()->isHidden());
        QTest::mouseClick(app.wifiBtn(), Qt::LeftButton);
        QVERIFY(!app.wifiBtn()->isChecked());
        QVERIFY(app.box()->isHidden());
        QCOMPARE(app.central()->runDispatch->performer.data(), nullptr);
        // The user learns why nothing opened.
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.sawText("Please select one or more objects to send."));
    }

    // What the user types is checked before any script starts.
    void badInputIsRefusedBeforeAnyProcess_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("address as an option") << "-oProxyCommand=x" << "" << "" << "address" << "Invalid address";
        QTest::newRow("address with a command") << "1.2.3.4|x" << "" << "" << "address" << "Invalid address";
        QTest::newRow("name as an option") << "" << "" << "-rf" << "send" << "Invalid file name";
        QTest::newRow("name with a path") << "" << "" << "../../x.txt" << "send" << "Invalid file name";
        QTest::newRow("port out of range") << "1.2.3.4" << "70000" << "" << "frame" << "Invalid port";
        QTest::newRow("address for frame") << "a b" << "5000" << "" << "run" << "Invalid address";
    }
    void badInputIsRefusedBeforeAnyProcess()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, error);
        WifiApp app;
        WifiGroupBox *box = app.box();
        box->show();
        // As pasted or set from outside: the validators do not see these.
        box->ipAddressEdit->setText(address);
        box->portEdit->setText(port);
        box->fileNameEdit->setText(name);
        if (action == "address")
            app.central()->setNewHostKey();
        else if (action == "send")
            QTest::mouseClick(box->sendBtn, Qt::LeftButton);
        else if (action == "frame")
            app.central()->wifiFrameProcess();
        else
            app.central()->wifiRunProcess();
        QCOMPARE(app.runningProcesses(), 0);
        QVERIFY(box->errorPanel->isVisible());
        QCOMPARE(box->errorLabel->text(), error);
        QVERIFY(!QFile::exists(wifi::hostIdFilePath()));
    }

    void wholeTransferFromTheBox()
    {
        TestSshServer server;
        if (!server.running())
            QSKIP(qPrintable("no sshd for the WiFi box test: " + server.skipReason()));
        TestCommandPort commandPort;
        QVERIFY(server.writeMachineFile("port.txt", QByteArray::number(commandPort.port())));

        WifiApp app(server.transferSettings());
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Yes;
        WifiGroupBox *box = app.box();
        app.window->show();
        app.drawSelectedRectangle();
        box->ipAddressEdit->setText(QStringLiteral("127.0.0.1"));

        // The toggle prepares the job, opens the box and checks the machine's key.
        QSignalSpy written(app.central()->runDispatch, &RunDispatch::wifiJobWritten);
        QTest::mouseClick(app.wifiBtn(), Qt::LeftButton);
        QVERIFY(app.wifiBtn()->isChecked());
        QVERIFY(box->isVisible());
        QVERIFY(box->busyIndicator->isVisible());
        QVERIFY(!box->sendBtn->isEnabled());
        QVERIFY(written.wait(30000) || !written.isEmpty());
        QVERIFY(box->sendBtn->isEnabled());
        const QByteArray job = readBytes(wifi::wifiJobFilePath());
        QVERIFY(job.startsWith("B10.00y12.00w40.00h25.00s100.00l0.00eH"));

        QTRY_COMPARE_WITH_TIMEOUT(box->portEdit->text(), QString::number(commandPort.port()), 30000);
        QVERIFY2(box->errorPanel->isHidden(), qPrintable(box->errorLabel->text()));
        QVERIFY(box->successPanel->isVisible());
        QCOMPARE(box->successLabel->text(), QStringLiteral("Process::ReadKeySuccessfully"));
        QVERIFY(box->busyIndicator->isHidden());
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Unknown machine"));
        QVERIFY(prompts.messages.first().text.contains(server.hostKeyFingerprint()));
        QCOMPARE(wifi::readFirstLine(wifi::hostIdFilePath()), QStringLiteral("127.0.0.1"));

        // Send uploads it under the typed name, with progress.
        QList<int> progress;
        connect(box->uploadProgressBar, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
        QTest::keyClicks(box->fileNameEdit, "part 1");
        QTest::mouseClick(box->sendBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box->uploadDonePanel->isVisible(), 30000);
        bool doneText = false;
        for (QLabel *label : box->uploadDonePanel->findChildren<QLabel *>())
            doneText |= label->text() == QLatin1String("Your file was uploaded!");
        QVERIFY(doneText);
        QVERIFY(progress.contains(100));
        QCOMPARE(box->percentLabel->text(), QStringLiteral("100"));
        QVERIFY(box->uploadProgressPanel->isHidden());
        QVERIFY(box->frameBtn->isVisible() && box->runBtn->isVisible());
        QVERIFY(!box->sendBtn->isEnabled());
        QCOMPARE(box->fileNameEdit->size(), QSize(180, 32));
        QCOMPARE(readBytes(QDir(server.machineHome()).filePath("part_1.txt")), job);
        const QPixmap shot = box->grab();
        QVERIFY(shot.save(QDir(vt::testOutputDir()).filePath("wifi-box-uploaded.png")));

        // 3 s later the local copy goes; the transfer files stay.
        const QString copy = QDir(wifi::jobFolder()).filePath("part_1.txt");
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(box->uploadDonePanel->isHidden(), 10000);
        QVERIFY(QFile::exists(wifi::hostIdFilePath()) && QFile::exists(wifi::portFilePath()));

        // Frame and Run reach the command port with the uploaded name.
        QTest::mouseClick(box->frameBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(commandPort.received.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(box->infoPanel->isVisible(), 20000);
        QCOMPARE(box->infoLabel->text(), QStringLiteral("OK Fpart_1.txte"));
        QTest::mouseClick(box->runBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(commandPort.received.size(), 2, 20000);
        QCOMPARE(commandPort.received, (QList<QByteArray>{"Fpart_1.txte", "Rpart_1.txte"}));

        // A changed host key is refused with an error, without asking.
        QVERIFY(server.changeHostKey());
        app.central()->setNewHostKey();
        QTRY_VERIFY_WITH_TIMEOUT(box->errorPanel->isVisible(), 20000);
        QVERIFY(box->errorLabel->text().startsWith("Error: The host key of 127.0.0.1 has changed"));
        QVERIFY(box->grab().save(QDir(vt::testOutputDir()).filePath("wifi-box-changed-key.png")));
        QCOMPARE(prompts.messages.size(), 1);

        // Cancel closes the box and unchecks the toggle.
        QTest::mouseClick(box->cancelBtn, Qt::LeftButton);
        QVERIFY(box->isHidden());
        QVERIFY(!app.wifiBtn()->isChecked());
        QVERIFY(box->sendBtn->isEnabled());
    }

    // A preparation that is refused closes the box and leaves no job to send.
    void refusedPreparationClosesTheBox()
    {
        WifiApp app;
        PromptRecorder prompts;
        app.window->show();
        QPainterPath path;
        path.addRect(-20, 5, 10, 10);
        app.central()->currentScene->addDrawingItem(path, QStringLiteral("left of the origin"))->setSelected(true);
        app.box()->ipAddressEdit->clear();
        QTest::mouseClick(app.wifiBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(prompts.sawText(QStringLiteral("Negative Origin Detected!")), 30000);
        QTRY_VERIFY(app.box()->isHidden());
        QVERIFY(!app.wifiBtn()->isChecked());
        QVERIFY(!QFile::exists(wifi::wifiJobFilePath()));
        QVERIFY(app.wifiBtn()->isEnabled());
    }
};

VT_REGISTER_TEST(TestWifiBox);
#include "tst_wifibox.moc"
