// The WiFi transfer page: it loads in a view with its backend, and driven through its own QML
// objects goes through a whole transfer against a real sshd and a command port on 127.0.0.1.
#include "controller/rundispatch.h"
#include "machine/filetransferscp.h"
#include "machine/wifitransfer.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "wifiappfixture.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so a caller that
// needs the difference must check the content too.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds an item at any depth by its QML objectName. The result is null when the page has no root
// object or no such item, and callers that use it directly rely on the name being present.
QQuickItem *pageItem(QQuickView *view, const char *name)
{
    return view->rootObject() ? view->rootObject()->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// A click in the middle of a page item, as the user makes it.
void clickItem(QQuickView *view, QQuickItem *item)
{
    // The item's own centre is mapped to scene coordinates, which in a QQuickView are those of the
    // window that receives the click.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

// The tests reach the page by the objectName of its items and the backend object inside it, so
// renaming one of these in the QML breaks them. They go from loading the page, through input the
// backend must refuse, to a full transfer in which the steps build on each other.
class TestTransferPage : public QObject
{
    Q_OBJECT

    // The page as the main window loads it, shown.
    static QQuickView *openPage(WifiApp &app)
    {
        app.window->reloadQml();
        // The view is fetched after the reload, not before, so that the pointer belongs to the
        // page just loaded.
        QQuickView *view = app.window->fileTransferView;
        if (!view || view->status() != QQuickView::Ready)
            return nullptr;
        view->show();
        // Clicks and focus need a window that is really on the screen; a view that is not exposed
        // in time counts as a failed load and gives null.
        if (!QTest::qWaitForWindowExposed(view))
            return nullptr;
        return view;
    }

private slots:
    // Registering the type lets signals that carry it be recorded by a QSignalSpy or delivered
    // through a queued connection.
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }

    void pageLoadsWithItsBackend()
    {
        WifiApp app;
        QQuickView *view = openPage(app);
        QVERIFY(view);
        QCOMPARE(view->title(), QStringLiteral("File Transfer"));
        auto *backend = view->rootObject()->findChild<FileTransferSCP *>(QStringLiteral("fileScpBackend"));
        QVERIFY(backend);
        QCOMPARE(backend->wifiHostId(), FileTransferSCP::ButtonEnabled);
        // A value of -1 stands for no transfer in progress; the page returns to it after an
        // upload.
        QCOMPARE(backend->progressValue(), -1);
        for (const char *name : {"staticIP", "portNo", "projectTitle", "sendBtn", "bottomBar", "wifiBtn",
                                 "frameBtn", "runBtn", "txtshow", "progessStatus"})
            QVERIFY2(pageItem(view, name), name);
        QVERIFY(pageItem(view, "bottomBar")->isVisible());
        QVERIFY(!pageItem(view, "progessStatus")->isVisible());
        // The send button stays inactive for a name of blanks.
        pageItem(view, "projectTitle")->setProperty("text", "   ");
        QCOMPARE(QQmlProperty::read(pageItem(view, "sendBtn"), "nameValid").toBool(), false);
        // The WiFi switch turns the address and port fields off.
        QVERIFY(pageItem(view, "staticIP")->isEnabled());
        clickItem(view, pageItem(view, "wifiBtn"));
        QCOMPARE(backend->wifiHostId(), FileTransferSCP::ButtonDisabled);
        QVERIFY(!pageItem(view, "staticIP")->isEnabled());
    }

    // Nothing the page hands over reaches a process unchecked.
    void backendRefusesWhatThePageCannotCheck()
    {
        WifiApp app;
        QQuickView *view = openPage(app);
        QVERIFY(view);
        auto *backend = view->rootObject()->findChild<FileTransferSCP *>(QStringLiteral("fileScpBackend"));
        QSignalSpy refused(backend, &FileTransferSCP::clearFunctions);
        backend->ipAddressBase = QStringLiteral("127.0.0");
        backend->setHostKey(QStringLiteral("1;reboot"), QStringLiteral("Wifi"));
        // A value that starts with a dash would be read by ssh as an option instead of a host, so
        // it must be refused before a command line is built.
        backend->setHostKey(QStringLiteral("-oProxyCommand=x"), QStringLiteral("AP"));
        backend->file_Open(QStringLiteral("../../x.txt"), QStringLiteral("wifi"));
        backend->file_Open(QStringLiteral("job"), QStringLiteral("-oProxyCommand=x@h"));
        backend->machinePort = QStringLiteral("99999");
        backend->initiateRunProcess();
        // One refusal for each of the five calls: two key checks, two sends and one run. The run
        // is refused because 99999 is above the highest port number, 65535.
        QCOMPARE(refused.count(), 5);
        QCOMPARE(backend->transfer->hostKeyProcess.state(), QProcess::NotRunning);
        QCOMPARE(backend->transfer->fileSendProcess.state(), QProcess::NotRunning);
        QCOMPARE(backend->hostAddress, QString());
        QVERIFY(!QFile::exists(wifi::hostIdFilePath()));
    }

    void wholeTransferThroughThePage()
    {
        TestSshServer server;
        if (!server.running())
            QSKIP(qPrintable("no sshd for the transfer page test: " + server.skipReason()));
        TestCommandPort commandPort;
        // The port is not fixed: the local command port picks it, and the page has to read it back
        // from this file on the machine's side.
        QVERIFY(server.writeMachineFile("port.txt", QByteArray::number(commandPort.port()) + "\n"));
        WifiApp app(server.transferSettings());
        PromptRecorder prompts;
        // The answer is prepared in advance for the one question of this test, whether to accept
        // the host key.
        prompts.answers << QMessageBox::Yes;

        // The job of this preparation, written by the run dispatch with the WiFi toggle on.
        app.wifiBtn()->setChecked(true);
        app.drawSelectedRectangle();
        // The spy has to exist before the run starts, or a job written quickly would go unnoticed.
        QSignalSpy written(app.central()->runDispatch, &RunDispatch::wifiJobWritten);
        app.central()->initiateRunProcess();
        // wait() reports only a signal that arrives while it waits; the second condition covers
        // one sent already during the call above.
        QVERIFY(written.wait(30000) || !written.isEmpty());
        const QByteArray job = readBytes(wifi::wifiJobFilePath());
        // Besides checking the drawn rectangle, this rules out an empty result, which would make
        // the later comparison of the uploaded file meaningless.
        QVERIFY(job.startsWith("B10.00y12.00w40.00h25.00"));

        QQuickView *view = openPage(app);
        QVERIFY(view);
        auto *backend = view->rootObject()->findChild<FileTransferSCP *>(QStringLiteral("fileScpBackend"));
        QVERIFY(backend);
        // The PC is on the machine's network 127.0.0.
        QTest::qWait(0);
        // The page supplies only the last part of the address, so this base and the "1" typed
        // below make 127.0.0.1.
        backend->ipAddressBase = QStringLiteral("127.0.0");

        // The machine's last address part in the address field; leaving it checks the key.
        QQuickItem *address = pageItem(view, "staticIP");
        address->setProperty("text", "1");
        address->forceActiveFocus();
        QTRY_COMPARE_WITH_TIMEOUT(pageItem(view, "portNo")->property("text").toString(),
                                  QStringLiteral("Port : %1").arg(commandPort.port()), 30000);
        QCOMPARE(pageItem(view, "txtshow")->property("text").toString(), QStringLiteral("Process::ReadKeySuccessfully"));
        QCOMPARE(backend->machinePort, QString::number(commandPort.port()));
        QCOMPARE(prompts.messages.size(), 1);
        // The question must show the fingerprint of this very server, so that the user can compare
        // it before accepting.
        QVERIFY(prompts.messages.first().text.contains(server.hostKeyFingerprint()));

        // Send with a typed name: progress, then the frame and run bar.
        QList<int> progress;
        connect(backend, &FileTransferSCP::progressValueChanged, this, [&] { progress << backend->progressValue(); });
        pageItem(view, "projectTitle")->setProperty("text", "qml job");
        clickItem(view, pageItem(view, "sendBtn"));
        // The bars swap only when the upload is complete, so this waits for the end of the
        // transfer.
        QTRY_VERIFY_WITH_TIMEOUT(pageItem(view, "bottomBar1")->isVisible() && !pageItem(view, "bottomBar")->isVisible(),
                                 30000);
        QVERIFY(progress.contains(100));
        QCOMPARE(progress.last(), -1);
        QCOMPARE(pageItem(view, "txtshow")->property("text").toString(), QStringLiteral("Want to Run the File?"));
        // The blank in "qml job" becomes an underscore in the file name, and the content must
        // equal the job read before the page was opened.
        QCOMPARE(readBytes(QDir(server.machineHome()).filePath("qml_job.txt")), job);
        // The local copy under the chosen name must be gone after the upload.
        QVERIFY(!QFile::exists(QDir(wifi::jobFolder()).filePath("qml_job.txt")));
        QVERIFY(view->grabWindow().save(QDir(vt::testOutputDir()).filePath("wifi-page-uploaded.png")));

        clickItem(view, pageItem(view, "frameBtn"));
        // Waiting for the frame command before clicking run fixes the order of the two entries
        // compared at the end.
        QTRY_COMPARE_WITH_TIMEOUT(commandPort.received.size(), 1, 20000);
        clickItem(view, pageItem(view, "runBtn"));
        QTRY_COMPARE_WITH_TIMEOUT(commandPort.received.size(), 2, 20000);
        // Each command is a letter, F for frame or R for run, followed by the file name and a
        // closing "e". The "e" comes directly after ".txt", hence "Fqml_job.txte".
        QCOMPARE(commandPort.received, (QList<QByteArray>{"Fqml_job.txte", "Rqml_job.txte"}));
    }
};

VT_REGISTER_TEST(TestTransferPage);
#include "tst_transferpage.moc"
