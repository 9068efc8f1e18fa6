#include "testsshserver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char SshdProgram[] = "/usr/sbin/sshd";

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Port 0 lets the system choose a free port; the probe stops listening on return, so sshd can bind
// the number. Returns 0 if listening fails.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

QString systemPython()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

// True only for a normal exit with code 0 within the timeout; a program that cannot start also
// gives false. The output holds standard output alone and is filled on failure too.
bool runToEnd(const QString &program, const QStringList &arguments, QByteArray *output, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    const bool ok = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

TestSshServer::TestSshServer()
{
    if (!QFile::exists(QLatin1String(SshdProgram)) || QStandardPaths::findExecutable("ssh").isEmpty()
        || QStandardPaths::findExecutable("ssh-keygen").isEmpty()) {
        reason = QStringLiteral("sshd, ssh or ssh-keygen is not installed");
        return;
    }
    // The same account that runs the tests logs in: its name goes into AllowUsers and the transfer
    // settings.
    if (const passwd *pw = getpwuid(getuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    // sshd run by root needs its privilege separation folder, which its service would make.
    if (getuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd")))
        ::mkdir("/run/sshd", 0755);

    const QDir d(dir.path());
    QDir().mkpath(machineHome());
    if (!makeHostKey()
        || !runToEnd("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-C", "test client", "-f", identityFile()})) {
        reason = QStringLiteral("ssh-keygen could not make the keys");
        return;
    }
    // The client's public key becomes the only authorised one, which is what lets identityFile log
    // in without a password.
    QFile pub(identityFile() + ".pub");
    if (!pub.open(QIODevice::ReadOnly) || !writeFile(d.filePath("authorized_keys"), pub.readAll())) {
        reason = QStringLiteral("cannot write authorized_keys");
        return;
    }
    // Every command of the login runs in the machine's home folder.
    const QByteArray wrapper = "#!/bin/sh\ncd '" + machineHome().toLocal8Bit()
                               + "' || exit 1\nexec /bin/sh -c \"$SSH_ORIGINAL_COMMAND\"\n";
    // ForceCommand starts this script in place of the requested command, which sshd passes in
    // SSH_ORIGINAL_COMMAND. The script needs the execute bit, which a newly written file lacks.
    if (!writeFile(d.filePath("machine.sh"), wrapper)
        || ::chmod(QFile::encodeName(d.filePath("machine.sh")).constData(), 0755) != 0) {
        reason = QStringLiteral("cannot write the command wrapper");
        return;
    }
    // Chosen once and kept, so a restart is reached at the same address.
    sshPort = freePort();
    // startSshd may already have given a more precise reason, which is kept.
    if (!startSshd() && reason.isEmpty())
        reason = QStringLiteral("sshd did not start");
}

TestSshServer::~TestSshServer()
{
    stopSshd();
}

QString TestSshServer::identityFile() const
{
    return QDir(dir.path()).filePath("client_key");
}

QString TestSshServer::machineHome() const
{
    return QDir(dir.path()).filePath("machine");
}

bool TestSshServer::makeHostKey()
{
    const QString key = QDir(dir.path()).filePath("host_key");
    // ssh-keygen asks before overwriting an existing key, so the old pair has to go first.
    QFile::remove(key);
    QFile::remove(key + ".pub");
    QByteArray listing;
    if (!runToEnd("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", key})
        || !runToEnd("ssh-keygen", {"-lf", key + ".pub"}, &listing))
        return false;
    // The listing reads like "256 SHA256:... comment (ED25519)", so the second field is the
    // fingerprint.
    const QList<QByteArray> fields = listing.split(' ');
    fingerprint = fields.size() > 1 ? QString::fromLatin1(fields.at(1)) : QString();
    return !fingerprint.isEmpty();
}

bool TestSshServer::startSshd()
{
    const QDir d(dir.path());
    const QByteArray config = "ListenAddress 127.0.0.1\n"
                              "Port " + QByteArray::number(sshPort) + "\n"
                              "HostKey " + d.filePath("host_key").toLocal8Bit() + "\n"
                              "AuthorizedKeysFile " + d.filePath("authorized_keys").toLocal8Bit() + "\n"
                              // The scratch folder lies under the world-writable /tmp.
                              "StrictModes no\n"
                              "UsePAM no\n"
                              "PasswordAuthentication no\n"
                              "KbdInteractiveAuthentication no\n"
                              "PermitRootLogin prohibit-password\n"
                              "AllowUsers " + user.toLocal8Bit() + "\n"
                              "PidFile none\n"
                              // The login shell skips the user's start-up files (bash reads
                              // ~/.bashrc for ssh commands, which may take seconds).
                              "SetEnv SHLVL=1\n"
                              "ForceCommand " + d.filePath("machine.sh").toLocal8Bit() + "\n";
    if (!writeFile(d.filePath("sshd_config"), config)) {
        reason = QStringLiteral("cannot write sshd_config");
        return false;
    }
    // A trial run with -t reports configuration errors on standard error, where they can be put
    // into reason; the real server writes to its log file.
    QProcess check;
    check.start(SshdProgram, {"-t", "-f", d.filePath("sshd_config")});
    if (!check.waitForFinished(10000) || check.exitCode() != 0) {
        reason = QStringLiteral("sshd refuses its test configuration: ")
                 + QString::fromLocal8Bit(check.readAllStandardError()).trimmed();
        return false;
    }
    sshd.reset(new QProcess);
    // -D keeps sshd in the foreground, so the QProcess stays attached to the server and stopSshd
    // can end it.
    sshd->start(SshdProgram, {"-D", "-f", d.filePath("sshd_config"), "-E", d.filePath("sshd.log")});
    if (!sshd->waitForStarted(5000))
        return false;
    // Ready once it accepts connections.
    return QTest::qWaitFor(
        [this] {
            // A server that has exited ends the wait at once instead of using up the 10 seconds;
            // the running() check afterwards turns that into a failure.
            if (sshd->state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(sshPort));
            return probe.waitForConnected(200);
        },
        10000)
        && running();
}

// Does nothing when no server was started. Otherwise it asks sshd to end, waits up to 5 seconds,
// then kills it, so the port can be bound again.
void TestSshServer::stopSshd()
{
    if (!sshd)
        return;
    sshd->terminate();
    if (!sshd->waitForFinished(5000)) {
        sshd->kill();
        sshd->waitForFinished(2000);
    }
    sshd.reset();
}

// The server returns on the same port with another host key, as a client sees it when a known
// machine's identity changes. The client key and authorized_keys stay as they were.
bool TestSshServer::changeHostKey()
{
    stopSshd();
    return makeHostKey() && startSshd();
}

// Commands start in this folder because of the wrapper, so they can use the same relative name. An
// existing file is replaced.
bool TestSshServer::writeMachineFile(const QString &name, const QByteArray &content) const
{
    return writeFile(QDir(machineHome()).filePath(name), content);
}

QString TestSshServer::transferSettings() const
{
    return QStringLiteral("user=%1\nsshPort=%2\nidentityFile=%3\n").arg(user).arg(sshPort).arg(identityFile());
}

TestCommandPort::TestCommandPort()
{
    // Port 0 takes any free port, so parallel test runs do not collide.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Shared with the handler so that it outlives this loop: a command may arrive in
            // pieces, and each connection collects its own.
            auto bytes = std::make_shared<QByteArray>();
            // A command ends with "e".
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, bytes] {
                *bytes += socket->readAll();
                if (!bytes->endsWith('e'))
                    return;
                received << *bytes;
                socket->write("OK " + *bytes + "\n");
                // Closes only after the pending reply has been written, so each connection serves
                // one command.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}
