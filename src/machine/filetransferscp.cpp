/*
 * Passes the page's requests to a transfer session and turns the session's signals into page
 * signals and properties. Construction queues a chain: the PC's own address gives the network
 * base, the saved host ID completes the machine address, the session is given that address for its
 * key check, and the port is fetched. hostAddress, accessID and machinePort carry the results to
 * later uploads and machine commands, so the address step has to come before them. A successful
 * ping runs the same chain again.
 */
#include "machine/filetransferscp.h"

#include "machine/wifitransfer.h"
#include "machine/wifitransfersession.h"
#include "platform/localaddress.h"

#include <QDebug>
#include <QHostAddress>
#include <QTimer>

FileTransferSCP::FileTransferSCP(QObject *parent)
    : QObject(parent)
    , transfer(new WifiTransferSession(this))
{
    connect(transfer, &WifiTransferSession::hostKeyStarted, this, &FileTransferSCP::startIndicator);
    connect(transfer, &WifiTransferSession::hostKeyAccepted, this, &FileTransferSCP::hostkeyProcessReaded);
    connect(transfer, &WifiTransferSession::hostKeyFailed, this, &FileTransferSCP::errorDetected);
    connect(transfer, &WifiTransferSession::processFailed, this, &FileTransferSCP::clearFunctions);
    connect(transfer, &WifiTransferSession::refused, this, &FileTransferSCP::clearFunctions);
    // Both outcomes lead to the same slot, because readPortNoFromFile reads the port file again
    // and judges its content itself.
    connect(transfer, &WifiTransferSession::portFetched, this, &FileTransferSCP::readPortNoFromFile);
    connect(transfer, &WifiTransferSession::portInvalid, this, &FileTransferSCP::readPortNoFromFile);
    connect(transfer, &WifiTransferSession::uploadStarted, this, &FileTransferSCP::startSendData);
    connect(transfer, &WifiTransferSession::uploadOutput, this,
            [this](const QString &output, const QString &text, int) { readOutput(output, text); });
    // The error text reaches the page only when confirmUploadError returns true; otherwise it is
    // just logged.
    connect(transfer, &WifiTransferSession::uploadError, this, [this](const QString &text) {
        qDebug() << "Error" << text;
        if (wifi::confirmUploadError(nullptr, text))
            emit errorOutput(text);
    });
    connect(transfer, &WifiTransferSession::commandOutput, this,
            [](const QString &text) { qDebug() << "Process Output:" << text; });
    connect(transfer, &WifiTransferSession::commandError, this,
            [](const QString &text) { qDebug() << "Process error:" << text; });
    get_oldIpAddress();
    qDebug() << "File Transfer Called";
}

// The setter tells listeners that the box is hidden if it was showing, while the file name is
// cleared without a signal.
FileTransferSCP::~FileTransferSCP()
{
    qDebug() << "File Transfer Closed";
    setVisibilityBox(false);
    m_fileNameInput = QString();
}

QString FileTransferSCP::uploadFileName() const
{
    return transfer->uploadFileName;
}

// An equal value returns early in this and the other setters, so a change signal means a real
// change and two-way bindings cannot loop.
void FileTransferSCP::setWifiHostId(FileTransferSCP::KeyStateSelection newWifiHostId)
{
    if (m_wifiHostId == newWifiHostId)
        return;
    m_wifiHostId = newWifiHostId;
    emit wifiHostIdChanged();
}

void FileTransferSCP::setWaspHostId(FileTransferSCP::KeyStateSelection newWaspHostId)
{
    if (m_waspHostId == newWaspHostId)
        return;
    m_waspHostId = newWaspHostId;
    emit waspHostIdChanged();
}

void FileTransferSCP::setProgressValue(int newProgressValue)
{
    if (m_progressValue == newProgressValue)
        return;
    m_progressValue = newProgressValue;
    emit progressValueChanged();
}

void FileTransferSCP::setVisibilityBox(bool newVisibilityBox)
{
    qDebug() << "setVisibilityBox" << m_visibilityBox;
    if (m_visibilityBox == newVisibilityBox)
        return;
    m_visibilityBox = newVisibilityBox;
    emit visibilityBoxChanged();
}

void FileTransferSCP::setFileNameInput(const QString &newFileNameInput)
{
    if (m_fileNameInput == newFileNameInput)
        return;
    m_fileNameInput = newFileNameInput;
    emit fileNameInputChanged();
}

void FileTransferSCP::get_oldIpAddress()
{
    // Answered on the next turn of the event loop, once the page has connected its handlers.
    QTimer::singleShot(0, this, [this] { takeLocalAddress(platform::localIPv4Address()); });
}

void FileTransferSCP::takeLocalAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    // The size check guarantees the three parts taken next: a.b.c.d leaves a.b.c. Without a usable
    // address the former base stays, and the saved host is read all the same.
    if (QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol && parts.size() > 2) {
        ipAddressBase = parts.mid(0, 3).join(QLatin1Char('.'));
        qDebug() << "Current IP address base:" << ipAddressBase;
    } else {
        qDebug() << "No IPv4 address found.";
    }
    readHostIDFromFile();
}

QString FileTransferSCP::readHostIDFromFile()
{
    QString result = wifi::readFirstLine(wifi::hostIdFilePath());
    if (!result.isEmpty()) {
        qDebug() << "Read hostID from file:" << result;
        // Only the last part is kept, since setHostKey puts the PC's current network base in front
        // of it: a saved x.y.z.25 becomes a.b.c.25 on network a.b.c.
        result = result.split(QLatin1Char('.')).last();
        qDebug() << "Extracted last part of hostID:" << result;
    }
    setHostKey(result, QStringLiteral("Wifi"));
    emit readedHostID(result);
    // Runs after setHostKey because it uses hostAddress. With an empty ID or a refused key check,
    // that is still the address from before.
    runPSCPCommand();
    return result;
}

void FileTransferSCP::setHostKey(QString id, QString mode)
{
    if (id.isEmpty())
        return;
    QString address;
    QString login;
    // The comparison is case-sensitive: this mode is spelled "Wifi", the one in file_Open "wifi".
    if (mode == QLatin1String("Wifi")) {
        address = ipAddressBase + QLatin1Char('.') + id;
        login = transfer->loginFor(address);
    } else {
        address = transfer->settings.fixedLanAddress;
        login = id;
    }
    // hostAddress and accessID change only once the session has taken the pair, so a refusal
    // leaves the former machine in place.
    if (!transfer->setHostKey(address, login))
        return;
    hostAddress = address;
    // A LAN login is not stored, so accessID remains the one file_Open uses for WiFi uploads.
    if (mode == QLatin1String("Wifi"))
        accessID = login;
    qDebug() << "FileTransferSCP::setHostKey" << login << hostAddress;
}

void FileTransferSCP::runPSCPCommand()
{
    transfer->fetchPort(hostAddress);
}

QString FileTransferSCP::readPortNoFromFile()
{
    const QString line = wifi::readFirstLine(wifi::portFilePath());
    const int port = wifi::parsePort(line);
    if (port == 0) {
        // Whatever the machine wrote there never reaches a command line.
        machinePort.clear();
        // An empty line is reported only through the empty port below; text that is no valid port
        // raises an error as well.
        if (!line.isEmpty())
            emit errorDetected(QStringLiteral("Invalid port from machine"));
        emit readedPortNo(QString());
        return QString();
    }
    // The text is rebuilt from the parsed number, so nothing else from the file is passed on.
    machinePort = QString::number(port);
    qDebug() << "Read PortNo from file:" << machinePort;
    emit readedPortNo(machinePort);
    return machinePort;
}

void FileTransferSCP::setPortNo(QString port)
{
    if (port.isEmpty())
        return;
    // machinePort follows only when the session has stored the port; otherwise the former one
    // stays in use.
    if (transfer->storePort(port))
        machinePort = QString::number(wifi::parsePort(port));
}

// The name is shown on the page before the login is checked, so it stays there after a refusal.
// For "wifi" the login is the one setHostKey kept; any other mode is itself the login and is
// checked here.
void FileTransferSCP::file_Open(QString name, QString mode)
{
    setFileNameInput(name);
    const QString login = mode == QLatin1String("wifi") ? accessID : mode;
    if (mode != QLatin1String("wifi") && !wifi::isValidLogin(login)) {
        emit clearFunctions(QStringLiteral("Invalid login"));
        return;
    }
    transfer->startUpload(name, login);
}

void FileTransferSCP::readOutput(const QString &output, const QString &progressText)
{
    if (output.isEmpty())
        emit processError();
    // Going through 0 makes a repeated percentage notify again: a second 40 is signalled as 0 and
    // then 40. Text that is no number counts as 0.
    setProgressValue(0);
    setProgressValue(progressText.toInt());
    qDebug() << "Progress:" << m_progressValue;
    if (m_progressValue == 100) {
        // Full progress stays visible for a second before the value returns to -1, its initial
        // state. With this object as context, the timer does nothing once the object is gone.
        QTimer::singleShot(1000, this, [this] {
            emit endBusyIndicator();
            setProgressValue(-1);
            qDebug() << "emitted EndProcess";
        });
    }
    setVisibilityBox(true);
}

void FileTransferSCP::handleError(QProcess::ProcessError error)
{
    emit clearFunctions(wifi::processErrorMessage(error));
}

void FileTransferSCP::writeOutput(QByteArray data)
{
    transfer->fileSendProcess.write(data);
}

// The name only decides whether a log line is written; the session is told to finish either way.
void FileTransferSCP::callFrameRunProcess()
{
    if (!uploadFileName().isEmpty())
        qDebug() << "File not empty" << uploadFileName() << hostAddress;
    transfer->finishUpload();
}

// Uses the address and port as the earlier steps left them; machinePort is "00000" at first and
// empty after an invalid port was read.
void FileTransferSCP::initiateFrameProcess()
{
    transfer->startMachineCommand(QLatin1Char('F'), hostAddress, machinePort);
}

void FileTransferSCP::initiateRunProcess()
{
    transfer->startMachineCommand(QLatin1Char('R'), hostAddress, machinePort);
}

void FileTransferSCP::checkNetworkConnections()
{
    const QString host = transfer->settings.pingHost;
    // An invalid host ends the check without any signal to the page.
    if (!wifi::isValidAddress(host))
        return;
    // One echo request with a time limit, without holding up the window.
    auto *ping = new QProcess(this);
    connect(ping, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, ping](int exitCode, QProcess::ExitStatus status) {
                ping->deleteLater();
                if (exitCode == 0 && status == QProcess::NormalExit) {
                    qDebug() << "Network is available";
                    emit networkConnectionChanged(QStringLiteral("Network is available"));
                    // The PC may have joined another network meanwhile, so the address, host ID,
                    // key and port steps run again.
                    get_oldIpAddress();
                } else {
                    qDebug() << "Network is not available";
                    emit networkConnectionChanged(QStringLiteral("Check Network availability"));
                }
            });
    connect(ping, &QProcess::errorOccurred, this, [this, ping](QProcess::ProcessError error) {
        // Other errors such as a crash also end in finished, which reports them; handling them
        // here would send the message twice.
        if (error != QProcess::FailedToStart)
            return;
        ping->deleteLater();
        emit networkConnectionChanged(QStringLiteral("Check Network availability"));
    });
    // The "--" ends the options, so the host can only be read as a destination.
    ping->start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                                         QStringLiteral("5"), QStringLiteral("--"), host});
}

// Sets the fields directly, so no change signals are sent, and a running transfer is not touched.
void FileTransferSCP::closeProcess()
{
    m_visibilityBox = false;
    m_fileNameInput = QString();
}

void FileTransferSCP::onWifiWidgetClosing()
{
}
