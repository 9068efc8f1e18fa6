#pragma once
// A real sshd on 127.0.0.1 standing in for the machine's side of the WiFi transfer: its own
// configuration, host key and authorised key in a scratch folder, on a free port. Commands of the
// login run in the folder `machineHome()`, the machine's home. Where sshd cannot start, running()
// is false and skipReason() says why.
//
// Next to it, a TCP listener standing in for the machine's command port: it records what each
// connection sends and answers "OK " and that text.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

class TestSshServer
{
public:
    TestSshServer();
    ~TestSshServer();
    TestSshServer(const TestSshServer &) = delete;
    TestSshServer &operator=(const TestSshServer &) = delete;

    bool running() const { return sshd && sshd->state() == QProcess::Running; }
    QString skipReason() const { return reason; }

    int port() const { return sshPort; }
    QString loginUser() const { return user; }
    QString identityFile() const;
    QString machineHome() const;
    // The "SHA256:..." fingerprint of the host key the server shows now.
    QString hostKeyFingerprint() const { return fingerprint; }
    // Restarts the server on the same port with a new host key.
    bool changeHostKey();
    // Writes a file into the machine's home folder.
    bool writeMachineFile(const QString &name, const QByteArray &content) const;
    // The lines of a wifiTransfer.conf that points the program at this server.
    QString transferSettings() const;

private:
    bool makeHostKey();
    bool startSshd();
    void stopSshd();

    QTemporaryDir dir;
    std::unique_ptr<QProcess> sshd;
    QString reason;
    QString user;
    QString fingerprint;
    int sshPort = 0;
};

class TestCommandPort
{
public:
    TestCommandPort();
    int port() const { return server.serverPort(); }
    // What each connection sent, in order of their ends.
    QList<QByteArray> received;

private:
    QTcpServer server;
};

// The system's python3 (version managers on the PATH may take seconds to start one); empty when
// there is none, so the program's own choice stands.
QString systemPython();

// Runs a program to its end; true when it ended with exit code 0.
bool runToEnd(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
              int timeoutMs = 20000);
