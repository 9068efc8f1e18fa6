/*
 * Runs the outside scripts of a WiFi transfer as child processes and reports their results through
 * signals. The usual path is a host key check, with a prompt and a second run for an unknown key,
 * then the port fetch, the upload, and at last commands that name the uploaded job. The host key
 * check and the upload each reuse one process and do not start again while it runs; port fetches
 * and machine commands create a process per call. No start waits for its script, so a result of
 * true means only that the start was requested.
 */
#include "machine/wifitransfersession.h"

#include "app/prompt.h"
#include "platform/datadir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// Scripts are passed to the shell as its first argument, so the script files need no execute
// permission.
constexpr char ShellProgram[] = "/bin/sh";

QString scriptText(const QByteArray &bytes)
{
    return QString::fromUtf8(wifi::upToNul(bytes));
}

} // namespace

WifiTransferSession::WifiTransferSession(QObject *parent)
    : QObject(parent)
    , settings(wifi::TransferSettings::load())
{
    // Output can arrive in several pieces, so both streams are only collected here and are read as
    // a whole in onHostKeyFinished().
    connect(&hostKeyProcess, &QProcess::readyReadStandardOutput, this,
            [this] { hostKeyOut += hostKeyProcess.readAllStandardOutput(); });
    connect(&hostKeyProcess, &QProcess::readyReadStandardError, this,
            [this] { hostKeyErr += hostKeyProcess.readAllStandardError(); });
    connect(&hostKeyProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WifiTransferSession::onHostKeyFinished);
    // A crash is reported here and also ends in finished(), which is why onHostKeyFinished() stays
    // silent unless the exit was normal.
    connect(&hostKeyProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        emit processFailed(wifi::processErrorMessage(error));
    });

    // Unlike the host key output, each arrival is handled by itself, since progress has to be
    // shown while the script runs.
    connect(&fileSendProcess, &QProcess::readyReadStandardOutput, this, [this] {
        const QByteArray bytes = fileSendProcess.readAllStandardOutput();
        qDebug() << "Output" << bytes;
        const QString text = scriptText(bytes);
        const wifi::UploadProgress progress = wifi::uploadProgress(text);
        qDebug() << "Wifi Scp Progress Value :" << progress.text;
        emit uploadOutput(text, progress.text, progress.value);
    });
    // The script's error output is shown once, when it has ended without success.
    connect(&fileSendProcess, &QProcess::readyReadStandardError, this,
            [this] { uploadErr += fileSendProcess.readAllStandardError(); });
    connect(&fileSendProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WifiTransferSession::onUploadFinished);
    connect(&fileSendProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        emit processFailed(wifi::processErrorMessage(error));
        // QProcess does not emit finished() when the start fails, so onUploadFinished() never runs
        // in that case and the job copy has to be removed here.
        if (error == QProcess::FailedToStart)
            removeUploadedCopy();
    });
}

// Port fetches and machine commands are children of this object and are found by the search; the
// two member processes are added by hand.
WifiTransferSession::~WifiTransferSession()
{
    // A script still running is ended with its session.
    QList<QProcess *> processes = findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
    processes << &hostKeyProcess << &fileSendProcess;
    for (QProcess *process : processes) {
        // Disconnected before the kill, so that the signals of the dying process do not run
        // handlers on an object that is being destroyed.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Blocks for up to three seconds for each process that was still running.
            process->waitForFinished(3000);
        }
    }
}

// Joins the parts without checking them; a caller has to pass the result through isValidLogin().
QString WifiTransferSession::loginFor(const QString &address) const
{
    return settings.loginUser + QLatin1Char('@') + address;
}

// The script path comes first because the shell takes its first argument as the script and hands
// the rest on to it. As a list, the arguments are not split at blanks or expanded by the shell.
QStringList WifiTransferSession::scriptArguments(const QString &script, const QStringList &arguments) const
{
    return QStringList{QDir(platform::scriptDir()).filePath(script)} + arguments;
}

// Gives the scripts the file locations and connection settings that are not on their command line.
// wifiScript.sh, for example, gets only the name of the job as an argument, while the folder comes
// from here.
QProcessEnvironment WifiTransferSession::scriptEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_DATA_DIR"), platform::dataDir());
    env.insert(QStringLiteral("VANTREL_JOB_DIR"), wifi::jobFolder());
    env.insert(QStringLiteral("VANTREL_KNOWN_HOSTS"), wifi::knownHostsFilePath());
    env.insert(QStringLiteral("VANTREL_PENDING_HOST_KEY"), wifi::pendingHostKeyFilePath());
    env.insert(QStringLiteral("VANTREL_SSH_PORT"), QString::number(settings.sshPort));
    // Removed first, so that a value inherited from the program's own environment does not reach
    // the scripts when the settings name no identity file.
    env.remove(QStringLiteral("VANTREL_SSH_IDENTITY"));
    if (!settings.identityFile.isEmpty())
        env.insert(QStringLiteral("VANTREL_SSH_IDENTITY"), settings.identityFile);
    return env;
}

// The joined command line is for the log only; the process receives the list. The environment must
// be set before start() to take effect, and a failed start is reported through errorOccurred().
void WifiTransferSession::startScript(QProcess &process, const QString &script, const QStringList &arguments) const
{
    const QStringList args = scriptArguments(script, arguments);
    qDebug() << "Executing command:" << ShellProgram << args.join(QLatin1Char(' '));
    process.setProcessEnvironment(scriptEnvironment());
    process.start(QLatin1String(ShellProgram), args, QIODevice::ReadWrite);
}

bool WifiTransferSession::setHostKey(const QString &address, const QString &login)
{
    if (!wifi::isValidAddress(address)) {
        emit refused(QStringLiteral("Invalid address"));
        return false;
    }
    if (!wifi::isValidLogin(login)) {
        emit refused(QStringLiteral("Invalid login"));
        return false;
    }
    // Tested before the fields below change, because a running check still needs its own address
    // and login when it finishes. This case returns false without the refused signal.
    if (hostKeyProcess.state() != QProcess::NotRunning) {
        qDebug() << "WifiTransferSession: the host key check is still running";
        return false;
    }
    hostAddress = address;
    accessID = login;
    // A failed write is only logged; the check itself gets the login as an argument and goes on.
    if (!wifi::writeTextFile(wifi::hostIdFilePath(), address))
        qWarning() << "WifiTransferSession: cannot write" << wifi::hostIdFilePath();
    // The buffers still hold the output of the last run, which would otherwise be read again as
    // part of this one.
    hostKeyOut.clear();
    hostKeyErr.clear();
    startScript(hostKeyProcess, QStringLiteral("TF.sh"), {login});
    emit hostKeyStarted();
    return true;
}

// Handles the first check and the run with "--trust" alike. Exit code 0 accepts the machine and
// goes on to the port fetch, the code for an unknown key leads to the prompt, and other codes fail
// with the script's own error text.
void WifiTransferSession::onHostKeyFinished(int exitCode, QProcess::ExitStatus status)
{
    qDebug() << "finished. Exit code: " << exitCode << "Exit Status: " << status;
    if (status != QProcess::NormalExit)
        return;  // reported by errorOccurred
    const QString out = scriptText(hostKeyOut);
    const QString err = scriptText(hostKeyErr).simplified();
    if (exitCode == 0) {
        qDebug() << "Output" << out;
        emit hostKeyAccepted();
        fetchPort(hostAddress);
        return;
    }
    if (exitCode == wifi::UnknownHostKeyExit) {
        const QStringList fingerprints = wifi::hostKeyFingerprints(out);
        // The scanned keys wait only for the user's yes.
        if (fingerprints.isEmpty()) {
            // Without a readable fingerprint there is nothing the user could compare, so the
            // waiting keys are dropped without a question.
            QFile::remove(wifi::pendingHostKeyFilePath());
            emit hostKeyFailed(QStringLiteral("The machine's key could not be read."));
            return;
        }
        if (!wifi::confirmHostKey(dialogParent, hostAddress, fingerprints)) {
            // After a yes the file stays, as it holds the keys the user has just accepted.
            QFile::remove(wifi::pendingHostKeyFilePath());
            emit hostKeyFailed(QStringLiteral("The machine's key was not trusted."));
            return;
        }
        // Started once this process has delivered all of its signals.
        QTimer::singleShot(0, this, &WifiTransferSession::trustAndCheck);
        return;
    }
    qDebug() << "Error Output:" << err;
    // A script that ends with code 255 and prints no error gives "The host key check failed (exit
    // code 255)."
    emit hostKeyFailed(err.isEmpty() ? QStringLiteral("The host key check failed (exit code %1).").arg(exitCode)
                                     : err);
}

void WifiTransferSession::trustAndCheck()
{
    // The event loop may have run a new setHostKey() before this call; that check then keeps the
    // process and its buffers.
    if (hostKeyProcess.state() != QProcess::NotRunning)
        return;
    hostKeyOut.clear();
    hostKeyErr.clear();
    startScript(hostKeyProcess, QStringLiteral("TF.sh"), {QStringLiteral("--trust"), accessID});
}

// Starts the script that fetches the machine's port and reads the port file when it has ended. The
// login is built from the configured user, not from the login given to setHostKey(). Results
// arrive as portFetched or portInvalid; a script that fails is only logged and sends neither
// signal.
bool WifiTransferSession::fetchPort(const QString &address)
{
    const QString login = loginFor(address);
    if (!wifi::isValidLogin(login)) {
        qDebug() << "WifiTransferSession: no port fetch for the address" << address;
        return false;
    }
    // A process of its own for each call, so fetches can overlap. It deletes itself through one of
    // two ways: after finished(), or after a failed start, which has no finished().
    auto *process = new QProcess(this);
    connect(process, &QProcess::readyReadStandardOutput, process,
            [process] { qDebug() << "Process output:" << process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, process,
            [process] { qDebug() << "Process error output:" << process->readAllStandardError(); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                // The port file is read only after a success, so a number left there by an earlier
                // fetch is not reported as new.
                if (exitCode != 0 || status != QProcess::NormalExit) {
                    qDebug() << "Process finished with error. Exit code:" << exitCode;
                    return;
                }
                qDebug() << "File copied successfully!";
                const int port = wifi::parsePort(wifi::readFirstLine(wifi::portFilePath()));
                if (port == 0) {
                    emit portInvalid(QStringLiteral("Invalid port from machine"));
                    return;
                }
                qDebug() << "Read PortNo from file:" << port;
                // Sent as a number turned back into text, so "08080" in the file arrives as
                // "8080".
                emit portFetched(QString::number(port));
            });
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        qDebug() << "WifiTransferSession: port fetch:" << wifi::processErrorMessage(error);
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    startScript(*process, QStringLiteral("portScript.sh"), {login});
    return true;
}

// Writes the parsed number rather than the typed text, so " 08080 " is stored as "8080". Only an
// invalid port emits refused; a failed write is logged and returns false.
bool WifiTransferSession::storePort(const QString &text)
{
    const int port = wifi::parsePort(text);
    if (port == 0) {
        emit refused(QStringLiteral("Invalid port"));
        return false;
    }
    if (!wifi::writeTextFile(wifi::portFilePath(), QString::number(port))) {
        qWarning() << "WifiTransferSession: cannot write" << wifi::portFilePath();
        return false;
    }
    return true;
}

// Moves the prepared job file into the job folder under its upload name and starts the upload
// script. The tests run before a file is touched, and a refusal up to the move leaves the prepared
// file noted as fresh, so the user can try again.
bool WifiTransferSession::startUpload(const QString &typedName, const QString &login)
{
    const QString name = wifi::jobFileName(typedName);
    if (name.isEmpty()) {
        emit refused(QStringLiteral("Invalid file name"));
        return false;
    }
    if (!wifi::isValidLogin(login)) {
        emit refused(QStringLiteral("Enter the machine's address first."));
        return false;
    }
    if (fileSendProcess.state() != QProcess::NotRunning) {
        emit refused(QStringLiteral("An upload is still running."));
        return false;
    }
    const QString source = wifi::wifiJobFilePath();
    if (!wifi::isFreshJobFile(source)) {
        emit refused(QStringLiteral("No new job has been prepared for this upload."));
        return false;
    }
    const QDir folder(wifi::jobFolder());
    const QString target = folder.filePath(name);
    // This flag carries the result through the steps below: folder made, old file replaced if
    // there was one, job moved. The first failure, or a No in the prompt, skips the rest.
    bool renamed = QDir().mkpath(folder.path());
    if (renamed && QFileInfo::exists(target)) {
        Prompt::Message ask;
        ask.icon = QMessageBox::Question;
        ask.title = QStringLiteral("Replace job file");
        ask.text = QStringLiteral("A job file named %1 is already waiting for an upload. Replace it?").arg(name);
        ask.buttons = QMessageBox::Yes | QMessageBox::No;
        ask.defaultButton = QMessageBox::No;
        ask.textFormat = Qt::PlainText;
        // QFile::rename() does not overwrite an existing file, so the old one has to go first.
        renamed = Prompt::show(dialogParent, ask) == QMessageBox::Yes && QFile::remove(target);
    }
    renamed = renamed && QFile::rename(source, target);
    qDebug() << "Rename success:" << renamed;
    if (!renamed) {
        emit refused(QStringLiteral("Could not prepare the job file %1").arg(name));
        return false;
    }
    // Withdrawn only after the move has succeeded, so that one preparation serves one upload.
    wifi::withdrawFreshJobFile();
    // Set before the script starts, because the handler of a failed start needs the path to remove
    // the copy.
    uploadedCopy = target;
    uploadFileName = name;
    uploadErr.clear();
    startScript(fileSendProcess, QStringLiteral("wifiScript.sh"), {name, login});
    emit uploadStarted();
    return true;
}

void WifiTransferSession::onUploadFinished(int exitCode, QProcess::ExitStatus status)
{
    // Picks up error output that has not been delivered through the ready signal yet.
    uploadErr += fileSendProcess.readAllStandardError();
    QString text = scriptText(uploadErr);
    uploadErr.clear();
    text.remove(QLatin1Char('\r'));
    // Joins the lines for display, so "first\r\nsecond\n" becomes "first second".
    text = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    qDebug() << "WifiTransferSession: upload finished" << exitCode << status << "File send Error" << text;
    // After a success the local copy stays until finishUpload() removes it, and no signal is sent
    // from here.
    if (exitCode == 0 && status == QProcess::NormalExit)
        return;
    // The job never reached the machine: a new preparation makes a new one.
    removeUploadedCopy();
    // A crash has already been reported through processFailed, so uploadError is kept for scripts
    // that ended by themselves. Both cases end with uploadFailed.
    if (status == QProcess::NormalExit)
        emit uploadError(text.isEmpty() ? QStringLiteral("The upload failed (exit code %1).").arg(exitCode) : text);
    emit uploadFailed();
}

// Can be called repeatedly: the path is cleared at the end even if the deletion failed, and an
// empty path makes the next call do nothing.
void WifiTransferSession::removeUploadedCopy()
{
    if (uploadedCopy.isEmpty())
        return;
    qDebug() << "Attempting to delete file at path: " << uploadedCopy;
    if (QFile::remove(uploadedCopy))
        qDebug() << "File" << uploadedCopy << "successfully deleted.";
    else if (QFileInfo::exists(uploadedCopy))
        qDebug() << "Failed to delete file" << uploadedCopy;
    uploadedCopy.clear();
}

void WifiTransferSession::finishUpload()
{
    // close() kills a script that is still running. This comes before the removal, so that the
    // copy is not deleted under a running upload.
    for (QProcess *process : {&fileSendProcess, &hostKeyProcess}) {
        qDebug() << "Checking if process is open: " << process->isOpen();
        if (process->isOpen())
            process->close();
    }
    removeUploadedCopy();
}

// Sends one command about the uploaded job to the machine through a Python script. The output
// comes back piece by piece as commandOutput and commandError; the exit code is only logged, so a
// caller learns of a failure from commandError.
bool WifiTransferSession::startMachineCommand(QChar letter, const QString &address, const QString &portText)
{
    const int port = wifi::parsePort(portText);
    if (!wifi::isValidAddress(address)) {
        emit refused(QStringLiteral("Invalid address"));
        return false;
    }
    if (port == 0) {
        emit refused(QStringLiteral("Invalid port"));
        return false;
    }
    // startUpload() sets this name. Without it the command would consist of the letter and the
    // final "e" alone.
    if (uploadFileName.isEmpty()) {
        emit refused(QStringLiteral("Nothing has been uploaded yet."));
        return false;
    }
    // With the letter "X" and the job "part.txt" the command is "Xpart.txte".
    const QString command = QString(letter) + uploadFileName + QLatin1Char('e');
    auto *process = new QProcess(this);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        const QString text = scriptText(process->readAllStandardOutput()).trimmed();
        qDebug() << "Process Output:" << text;
        if (!text.isEmpty())
            emit commandOutput(text);
    });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        const QString text = scriptText(process->readAllStandardError()).simplified();
        if (!text.isEmpty())
            emit commandError(text);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        qDebug() << "Process error:" << process->errorString();
        emit commandError(wifi::processErrorMessage(error));
        // A failed start has no finished(), so the process has to be deleted here instead of in
        // the handler below.
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            [process](int exitCode, QProcess::ExitStatus status) {
                qDebug() << "Process finished with exit code" << exitCode << "and exit status" << status;
                process->deleteLater();
            });
    const QStringList args =
        scriptArguments(QStringLiteral("clientSide.py"), {address, QString::number(port), command});
    qDebug() << "Starting process:" << platform::pythonInterpreter() << args;
    // Started directly and not through startScript(), since the interpreter is Python and not the
    // shell; the environment is the same as for the scripts.
    process->setProcessEnvironment(scriptEnvironment());
    process->start(platform::pythonInterpreter(), args, QIODevice::ReadWrite);
    return true;
}
