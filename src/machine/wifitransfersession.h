#pragma once
// The steps of one WiFi transfer, run as outside scripts: trust and check the machine's host
// key, fetch its command port, upload a prepared job with progress, and make the machine frame
// or run the uploaded job. Every address, port, login and name is checked before a process
// starts. Used by the WiFi box of the machine panel and by the backend of the WiFi transfer page;
// each has its own session with its own processes.
#include "machine/wifitransfer.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QWidget;

class WifiTransferSession : public QObject
{
    Q_OBJECT
public:
    explicit WifiTransferSession(QObject *parent = nullptr);
    ~WifiTransferSession() override;

    wifi::TransferSettings settings;
    // Parent of the question and error boxes.
    QPointer<QWidget> dialogParent;

    // Runs the host-key script; reused for each request.
    QProcess hostKeyProcess;
    // Runs the upload script; reused for each upload.
    QProcess fileSendProcess;

    // The machine's address and the login of the latest host-key request.
    QString hostAddress;
    QString accessID;
    // The name the latest upload went under; Frame and Run name this file on the machine.
    QString uploadFileName;
    // The local job file renamed for that upload, removed once the upload has ended.
    QString uploadedCopy;

    // The login for an address: the login user of the settings, "@", the address.
    QString loginFor(const QString &address) const;

    // Writes the address to hostID.txt and checks the machine's host key with the login; a
    // machine not known yet is trusted only when the user confirms its fingerprints. Once the
    // key is accepted, the command port is fetched. False (refused emitted) when the address or
    // the login is invalid or a check is still running.
    bool setHostKey(const QString &address, const QString &login);
    // Fetches port.txt from the machine with the login user at the address.
    bool fetchPort(const QString &address);
    // Stores a port typed by the user in port.txt.
    bool storePort(const QString &text);
    // Uploads the job file of this preparation under the name made of the typed one.
    bool startUpload(const QString &typedName, const QString &login);
    // After an upload: ends the two scripts if they still run and removes the uploaded local copy.
    void finishUpload();
    // Frame ('F') or Run ('R') of the uploaded job on the machine's command port.
    bool startMachineCommand(QChar letter, const QString &address, const QString &portText);

    // The program, arguments and environment of each script.
    QStringList scriptArguments(const QString &script, const QStringList &arguments) const;
    QProcessEnvironment scriptEnvironment() const;

signals:
    // A request refused before any process started, or a step that cannot go on.
    void refused(const QString &message);
    void hostKeyStarted();
    void hostKeyAccepted();
    void hostKeyFailed(const QString &text);
    // A failure of the host-key or upload process itself (it could not start, it crashed...).
    void processFailed(const QString &message);
    void portFetched(const QString &port);
    void portInvalid(const QString &message);
    void uploadStarted();
    // One arrival of the upload script's output; an empty one has an empty text and value 0.
    void uploadOutput(const QString &output, const QString &progressText, int progressValue);
    // The upload script ended without success: its error output, or what its exit code says.
    void uploadError(const QString &text);
    // The upload script ended without success; its local copy is gone.
    void uploadFailed();
    void commandOutput(const QString &text);
    void commandError(const QString &text);

private:
    void startScript(QProcess &process, const QString &script, const QStringList &arguments) const;
    void onHostKeyFinished(int exitCode, QProcess::ExitStatus status);
    void onUploadFinished(int exitCode, QProcess::ExitStatus status);
    void trustAndCheck();
    void removeUploadedCopy();

    QByteArray hostKeyOut;
    QByteArray hostKeyErr;
    QByteArray uploadErr;
};
