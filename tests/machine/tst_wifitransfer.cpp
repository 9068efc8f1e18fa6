// The WiFi transfer: what is checked before any outside program starts, how the scripts' output
// is read, and one whole transfer through the shipped scripts against a real sshd and a command
// port on 127.0.0.1.
#include "machine/wifitransfer.h"
#include "machine/wifitransfersession.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "testsshserver.h"
#include "transferfolders.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Opening with WriteOnly empties a file that already exists, so tests can write the same path
// again. It makes no folders: a missing parent folder, like a short write, gives false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that is missing or cannot be opened gives the same empty array as an empty file. A check
// for emptiness therefore accepts both cases.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A job as the WiFi preparation leaves it: written, then noted as this preparation's file.
void prepareJob(const QByteArray &bytes)
{
    // A failed QVERIFY leaves this helper but not the test that called it. The test is marked as
    // failed and runs on, with no fresh job noted.
    QVERIFY(writeBytes(wifi::wifiJobFilePath(), bytes));
    wifi::noteFreshJobFile(wifi::wifiJobFilePath());
}

// Counts the QProcess objects at any depth below the owner that are starting or running. A process
// that has been asked to start but is not up yet counts too, so a zero means that nothing was
// launched.
int runningProcesses(const QObject *owner)
{
    int n = 0;
    for (const QProcess *p : owner->findChildren<QProcess *>())
        n += p->state() != QProcess::NotRunning;
    return n;
}

} // namespace

// The tests drive the checks in wifi:: directly and the session through its signals. Each test and
// each data row starts in a scratch folder of its own, while the note about the fresh job and the
// choice of folders live outside the session and have to be reset by hand.
class TestWifiTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        // QSignalSpy can record an argument only if its type is registered. The spy on
        // finished(int, QProcess::ExitStatus) in the whole transfer depends on this.
        qRegisterMetaType<QProcess::ExitStatus>();
    }
    void cleanupTestCase()
    {
        // init() redirects the folders again for every test, so putting them back once at the end
        // is enough.
        vt::restoreTransferFolders();
        QLoggingCategory::setFilterRules(QString());
    }
    void init()
    {
        // The new folder is made before the old one is deleted, so the two cannot share a path and
        // no file of the previous test is seen by the next.
        data.reset(new QTemporaryDir);
        vt::useTransferFolders(data->path());
        // The note is not tied to the scratch folder. One left by the previous test or row could
        // let a job file count as fresh that this test never prepared.
        wifi::withdrawFreshJobFile();
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("IPv4") << "192.168.1.20" << true;
        QTest::newRow("host name") << "vantrel-pro.local" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("option") << "-oProxyCommand=touch /tmp/x" << false;
        QTest::newRow("leading hyphen") << "-host" << false;
        QTest::newRow("command separator") << "10.0.0.1;reboot" << false;
        QTest::newRow("pipe") << "a|b" << false;
        QTest::newRow("blank inside") << "10.0.0 .1" << false;
        QTest::newRow("user part") << "pi@10.0.0.1" << false;
        QTest::newRow("IPv6") << "::1" << false;
        QTest::newRow("IPv4, line feed") << "127.0.0.1\n" << false;
        QTest::newRow("IPv4, carriage return") << "127.0.0.1\r" << false;
        QTest::newRow("IPv4, leading blank") << " 127.0.0.1" << false;
        QTest::newRow("host name, line feed") << "machine\n" << false;
        // The length 9 is needed: seven letters, the NUL and the x. Without it the conversion
        // would stop at the NUL and the row would test plain "machine".
        QTest::newRow("host name, NUL") << QString::fromLatin1("machine\0x", 9) << false;
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(wifi::isValidAddress(address), valid);
        QCOMPARE(wifi::isValidLogin("pi@" + address), valid);
    }

    void ports_data()
    {
        // Port 0 means refused, so a typed 0 and unreadable text give the same result. White space
        // around the number is dropped, as in " 65535\r", but anything else beside the digits
        // refuses the whole text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "5000" << 5000;
        QTest::newRow("line end and blanks") << " 65535\r" << 65535;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too high") << "65536" << 0;
        QTest::newRow("negative") << "-22" << 0;
        QTest::newRow("trailing command") << "22 & calc" << 0;
        QTest::newRow("hex") << "0x50" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void ports()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(wifi::parsePort(text), port);
    }

    void jobNames_data()
    {
        // An empty file name means refused. Blanks are the one thing that is repaired, a run of
        // them becoming a single underscore; tabs, line feeds, slashes and quotes refuse the name
        // instead of being replaced.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("blank becomes underscore") << "part 1" << "part_1.txt";
        QTest::newRow("blank run") << "a   b" << "a_b.txt";
        QTest::newRow("already .txt") << "job.txt" << "job.txt";
        // The test for an existing ending is case-sensitive, so .TXT does not count as .txt and
        // the ending is added behind it.
        QTest::newRow("upper-case .TXT gets .txt") << "job.TXT" << "job.TXT.txt";
        QTest::newRow("dots and hyphens") << "my-job.v2" << "my-job.v2.txt";
        QTest::newRow("leading hyphen") << "-rf" << "";
        QTest::newRow("leading dot") << ".hidden" << "";
        QTest::newRow("parent folder") << "../../home/u/notes.txt" << "";
        QTest::newRow("slash") << "a/b" << "";
        QTest::newRow("tab") << "a\tb" << "";
        QTest::newRow("line feed at the end") << "job\n" << "";
        QTest::newRow("line feed inside") << "job\nx" << "";
        QTest::newRow("quote") << "a'b" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("101 characters") << QString(101, 'a') << "";
    }
    void jobNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QCOMPARE(wifi::jobFileName(typed), fileName);
    }

    void uploadProgress_data()
    {
        // text is what was cut out of the output, value the same as a number, or 0 where it is
        // none. The figure is expected right-aligned in three places: " 42%" gives 42, while "42%"
        // with nothing ahead of it gives "4".
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("right-aligned 42") << " 42%\n" << "42" << 42;
        QTest::newRow("100 after earlier text") << "file.txt 100%" << "100" << 100;
        QTest::newRow("100 with CR LF") << "x 100%\r\n" << "100" << 100;
        QTest::newRow("several lines, the last counts") << " 32%\n 65%\n 99%\n" << "99" << 99;
        QTest::newRow("two digits alone") << "42%" << "4" << 4;
        QTest::newRow("one digit alone") << "7%" << "" << 0;
        // Without a per cent sign the words themselves come back, stripped of the apostrophe and
        // the blank, and the value stays 0.
        QTest::newRow("no per cent") << "it's done" << "itsdone" << 0;
    }
    void uploadProgress()
    {
        QFETCH(QString, output);
        QFETCH(QString, text);
        QFETCH(int, value);
        const wifi::UploadProgress progress = wifi::uploadProgress(output);
        QCOMPARE(progress.text, text);
        QCOMPARE(progress.value, value);
    }

    void settingsFile()
    {
        const wifi::TransferSettings defaults;
        QCOMPARE(defaults.loginUser, QStringLiteral("pi"));
        QCOMPARE(defaults.sshPort, 22);
        // Each key comes twice, first with a good value and then with a bad one. A refused value
        // must leave the earlier one standing: after 70000, which is above the highest port 65535,
        // sshPort is still 2222 and does not fall back to 22. Blanks around the equals sign, the
        // comment line and the line without a key do no harm.
        const wifi::TransferSettings s = wifi::TransferSettings::fromText(
            "# machine\nuser = maker\nsshPort=2222\nidentityFile=/keys/id\nfixedAddress=10.1.1.1\n"
            "user=-oProxyCommand=x\nsshPort=70000\nidentityFile=relative/key\nfixedAddress=a;b\nnoise\n");
        QCOMPARE(s.loginUser, QStringLiteral("maker"));
        QCOMPARE(s.sshPort, 2222);
        QCOMPARE(s.identityFile, QStringLiteral("/keys/id"));
        QCOMPARE(s.fixedLanAddress, QStringLiteral("10.1.1.1"));
    }

    // Nothing the user or the machine typed reaches a process unchecked.
    void refusedBeforeAnyProcess_data()
    {
        // step picks the session call made in the test. What value holds depends on it: a login
        // for "login", a file name for "upload", a port for "frame" and "port", and nothing for
        // "hostKey".
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("host key: option as address") << "hostKey" << "-oProxyCommand=sh" << "" << "Invalid address";
        QTest::newRow("host key: command in address") << "hostKey" << "1.2.3.4&calc" << "" << "Invalid address";
        QTest::newRow("host key: bad login") << "login" << "1.2.3.4" << "-x@1.2.3.4" << "Invalid login";
        QTest::newRow("upload: hyphen name") << "upload" << "1.2.3.4" << "-rf" << "Invalid file name";
        QTest::newRow("upload: path name") << "upload" << "1.2.3.4" << "../x.txt" << "Invalid file name";
        // An empty address makes the test pass an empty login, as when no machine has been set
        // yet.
        QTest::newRow("upload: no login") << "upload" << "" << "job" << "Enter the machine's address first.";
        QTest::newRow("frame: bad address") << "frame" << "a b" << "5000" << "Invalid address";
        QTest::newRow("frame: bad port") << "frame" << "1.2.3.4" << "99999" << "Invalid port";
        QTest::newRow("frame: port with command") << "frame" << "1.2.3.4" << "22&calc" << "Invalid port";
        // Address and port are both good here, so the refusal can come only from the missing
        // uploaded name.
        QTest::newRow("frame: nothing uploaded") << "frame" << "1.2.3.4" << "5000" << "Nothing has been uploaded yet.";
        QTest::newRow("port: too high") << "port" << "" << "65536" << "Invalid port";
        QTest::newRow("host key: line feed after address") << "hostKey" << "127.0.0.1\n" << "" << "Invalid address";
        QTest::newRow("host key: line feed after login") << "login" << "127.0.0.1" << "root\n@127.0.0.1" << "Invalid login";
        QTest::newRow("upload: line feed after name") << "upload" << "127.0.0.1" << "job\n" << "Invalid file name";
        QTest::newRow("frame: line feed after address") << "frame" << "127.0.0.1\n" << "5000" << "Invalid address";
    }
    void refusedBeforeAnyProcess()
    {
        QFETCH(QString, step);
        QFETCH(QString, address);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // With a fresh job in place, an upload row can be refused only for its name or login, not
        // for want of a job.
        prepareJob("job");
        WifiTransferSession session;
        QSignalSpy refused(&session, &WifiTransferSession::refused);
        // Starts as true so that a misspelt step, which matches no branch and calls nothing, fails
        // the check below instead of passing.
        bool started = true;
        if (step == "hostKey")
            started = session.setHostKey(address, session.loginFor(address));
        else if (step == "login")
            started = session.setHostKey(address, value);
        else if (step == "upload")
            started = session.startUpload(value, address.isEmpty() ? QString() : session.loginFor(address));
        else if (step == "frame")
            started = session.startMachineCommand('F', address, value);
        else if (step == "port")
            started = session.storePort(value);
        QVERIFY(!started);
        QCOMPARE(runningProcesses(&session), 0);
        // One mistake gives one message, even where a bad address also went into the login passed
        // beside it.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().toString(), message);
        // A refused call leaves no trace: neither the machine nor the port is remembered, and the
        // prepared job is still there for another try.
        QVERIFY(!QFile::exists(wifi::hostIdFilePath()));
        QVERIFY(!QFile::exists(wifi::portFilePath()));
        QVERIFY(QFile::exists(wifi::wifiJobFilePath()));
    }

    // A job is uploaded only from the file written for this preparation.
    void onlyAFreshJobIsUploaded()
    {
        WifiTransferSession session;
        const QString login = session.loginFor("127.0.0.1");
        QSignalSpy refused(&session, &WifiTransferSession::refused);

        // A file left from an earlier program run is not this preparation's.
        QVERIFY(writeBytes(wifi::wifiJobFilePath(), "old job"));
        QVERIFY(!session.startUpload("job", login));
        QCOMPARE(refused.last().first().toString(), QStringLiteral("No new job has been prepared for this upload."));

        // Withdrawn when the preparation was refused.
        prepareJob("new job");
        // Withdrawing takes back the note alone. The session must refuse although a job file was
        // written just before.
        wifi::withdrawFreshJobFile();
        QVERIFY(!session.startUpload("job", login));

        // A rename that fails stops the upload: the job folder cannot be made.
        prepareJob("new job");
        // A plain file now occupies the folder's path. This write also relies on the two refused
        // uploads above not having made the folder, since a folder cannot be opened for writing.
        QVERIFY(writeBytes(wifi::jobFolder(), "a file where the folder belongs"));
        QVERIFY(!session.startUpload("job", login));
        QCOMPARE(refused.last().first().toString(), QStringLiteral("Could not prepare the job file job.txt"));
        QCOMPARE(runningProcesses(&session), 0);
        // The upload stopped before it began, so no job name may be left set as the uploaded one.
        QVERIFY(session.uploadFileName.isEmpty());
    }

    // The stages share one session and must stay in this order: trusting the key and fetching the
    // port, a failing upload, a good one, the commands that use its name, and last the changed
    // key. Calls that return true have merely started a process; the outcome arrives later through
    // signals, so the spies have to exist before the call.
    void wholeTransferAgainstSshd()
    {
        TestSshServer server;
        // A computer without a usable sshd skips the test and does not fail it.
        if (!server.running())
            QSKIP(qPrintable("no sshd for the transfer test: " + server.skipReason()));
        TestCommandPort commandPort;
        // The port is stored with a line feed, as a text file would have it. The session must
        // report the bare number.
        QVERIFY(server.writeMachineFile("port.txt", QByteArray::number(commandPort.port()) + "\n"));
        PromptRecorder prompts;
        // The answer is queued beforehand, because the question comes up while the test is waiting
        // for a signal.
        prompts.answers << QMessageBox::Yes;

        WifiTransferSession session;
        session.settings = wifi::TransferSettings::fromText(server.transferSettings());
        QSignalSpy accepted(&session, &WifiTransferSession::hostKeyAccepted);
        QSignalSpy failed(&session, &WifiTransferSession::hostKeyFailed);
        QSignalSpy port(&session, &WifiTransferSession::portFetched);
        QVERIFY(session.setHostKey("127.0.0.1", session.loginFor("127.0.0.1")));
        // wait() reports only a signal that arrives while it runs. The second half accepts one
        // that the spy had already recorded.
        QVERIFY(port.wait(20000) || !port.isEmpty());
        // The message can be evaluated even when the check passes, and first() on an empty spy is
        // not allowed, hence the test for emptiness inside it.
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(port.first().first().toString(), QString::number(commandPort.port()));
        // The user was asked, with the server's own fingerprint.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Unknown machine"));
        QVERIFY(prompts.messages.first().text.contains(server.hostKeyFingerprint()));
        // OpenSSH notes a host on a port other than 22 as [host]:port, so the entry has to carry
        // the test server's port.
        QVERIFY(readBytes(wifi::knownHostsFilePath()).contains(QByteArray::number(server.port())));

        // An upload the machine cannot store: one error with the script's words, no 100 %, and
        // the job is gone (a new preparation makes a new one).
        QVERIFY(QDir(server.machineHome()).mkpath("fail_me.txt.part"));
        prepareJob("a job");
        QSignalSpy uploadError(&session, &WifiTransferSession::uploadError);
        QSignalSpy failedUpload(&session, &WifiTransferSession::uploadFailed);
        QSignalSpy failedOutput(&session, &WifiTransferSession::uploadOutput);
        // "fail me" becomes fail_me.txt. The folder made above at fail_me.txt.part stands where a
        // file would have to be written, which makes the machine's side fail after a normal start.
        QVERIFY(session.startUpload("fail me", session.accessID));
        QVERIFY(failedUpload.wait(30000));
        QCOMPARE(uploadError.count(), 1);
        QVERIFY(uploadError.first().first().toString().contains("The upload of fail_me.txt failed."));
        // The third argument of uploadOutput is the percentage.
        for (const QList<QVariant> &arrival : failedOutput)
            QVERIFY(arrival.at(2).toInt() < 100);
        QVERIFY(!QFile::exists(QDir(wifi::jobFolder()).filePath("fail_me.txt")));
        QVERIFY(!QFile::exists(QDir(server.machineHome()).filePath("fail_me.txt")));
        // The failed upload used up the prepared job, so trying again without a new preparation is
        // refused at once.
        QVERIFY(!session.startUpload("fail me", session.accessID));

        // A job of every byte value, over several blocks of the progress.
        QByteArray job;
        // Since 7 is odd, every run of 256 bytes starting at a multiple of 256 holds each byte
        // value once, including NUL, CR and LF. The term i / 256 shifts the next run by one: it
        // starts with 0 at i = 0 and with 1 at i = 256. Lost or swapped neighbouring blocks
        // therefore show in the final comparison.
        for (int i = 0; i < 150000; ++i)
            job += char((i * 7 + i / 256) & 0xFF);
        prepareJob(job);
        // New spies, because the ones above still hold the signals of the failed upload.
        QSignalSpy output(&session, &WifiTransferSession::uploadOutput);
        QSignalSpy uploadFailed(&session, &WifiTransferSession::uploadFailed);
        // The SIGNAL form picks the overload by its written signature, with both the exit code and
        // the status.
        QSignalSpy finished(&session.fileSendProcess, SIGNAL(finished(int, QProcess::ExitStatus)));
        QVERIFY(session.startUpload("part 1", session.accessID));
        QVERIFY(finished.wait(30000));
        QVERIFY(uploadFailed.isEmpty());
        QVERIFY(!QFile::exists(wifi::wifiJobFilePath()));
        QList<int> values;
        for (const QList<QVariant> &arrival : output)
            values << arrival.at(2).toInt();
        // At least two values are needed, or the check of their order would prove nothing. Equal
        // neighbours count as sorted.
        QVERIFY(values.size() >= 2);
        QCOMPARE(values.last(), 100);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(readBytes(QDir(server.machineHome()).filePath("part_1.txt")), job);

        // Only the file renamed for the upload goes.
        const QString copy = QDir(wifi::jobFolder()).filePath("part_1.txt");
        QVERIFY(QFile::exists(copy));
        QVERIFY(QFile::exists(wifi::hostIdFilePath()));
        // The renamed copy outlives the upload and goes with this call. The uploaded name must
        // survive it, since the commands below still need it.
        session.finishUpload();
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(wifi::hostIdFilePath()) && QFile::exists(wifi::portFilePath()));

        // Frame and Run reach the command port with the uploaded name.
        QSignalSpy answers(&session, &WifiTransferSession::commandOutput);
        QVERIFY(session.startMachineCommand('F', "127.0.0.1", QString::number(commandPort.port())));
        // Waiting for the answer to Frame before starting Run fixes the order in which the command
        // port receives the two.
        QVERIFY(answers.wait(20000));
        QVERIFY(session.startMachineCommand('R', "127.0.0.1", QString::number(commandPort.port())));
        QVERIFY(answers.wait(20000));
        // A command is its letter, the uploaded file name and a closing "e", so F with part_1.txt
        // is sent as Fpart_1.txte.
        QCOMPARE(commandPort.received, (QList<QByteArray>{"Fpart_1.txte", "Rpart_1.txte"}));
        QCOMPARE(answers.first().first().toString(), QStringLiteral("OK Fpart_1.txte"));

        // The machine now shows another key: refused, and the trusted key stays.
        const QByteArray trusted = readBytes(wifi::knownHostsFilePath());
        QVERIFY(server.changeHostKey());
        // The call still returns true, since the address and login are fine. The changed key is
        // found later and reported through hostKeyFailed.
        QVERIFY(session.setHostKey("127.0.0.1", session.loginFor("127.0.0.1")));
        QVERIFY(failed.wait(20000));
        QVERIFY(failed.first().first().toString().contains("has changed"));
        // Still the one question from the first connection: a changed key is refused outright and
        // the user is not asked to accept it.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(readBytes(wifi::knownHostsFilePath()), trusted);
        QCOMPARE(accepted.count(), 1);
    }

    void declinedKeyIsNotTrusted()
    {
        TestSshServer server;
        if (!server.running())
            QSKIP(qPrintable("no sshd for the transfer test: " + server.skipReason()));
        PromptRecorder prompts;
        prompts.answers << QMessageBox::No;
        WifiTransferSession session;
        session.settings = wifi::TransferSettings::fromText(server.transferSettings());
        QSignalSpy failed(&session, &WifiTransferSession::hostKeyFailed);
        QSignalSpy port(&session, &WifiTransferSession::portFetched);
        QVERIFY(session.setHostKey("127.0.0.1", session.loginFor("127.0.0.1")));
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("The machine's key was not trusted."));
        // Passes whether the file is missing or empty.
        QVERIFY(readBytes(wifi::knownHostsFilePath()).isEmpty());
        // The port is fetched after the key has been trusted, so a No must end the sequence before
        // that step.
        QCOMPARE(port.count(), 0);
        // The scanned key is not kept for later either.
        QCOMPARE(QDir(data->path()).entryList({"*pending*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
};

VT_REGISTER_TEST(TestWifiTransfer);
#include "tst_wifitransfer.moc"
