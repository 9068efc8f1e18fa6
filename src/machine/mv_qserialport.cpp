#include "machine/mv_qserialport.h"

#include "machine/machine.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMutexLocker>
#include <QThread>
#include <QTime>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace {
// Pause before a message of which nothing could be written is tried again.
constexpr int retryDelayMs = 100;
} // namespace

MV_QSerialPort::MV_QSerialPort(Machine *machine, QObject *parent)
    : QSerialPort(parent)
    , machine(machine)
{
    connect(this, &QSerialPort::readyRead, this, &MV_QSerialPort::serialPortReadToStack, Qt::UniqueConnection);
    connect(this, &MV_QSerialPort::serialPortWriteSignal, this, &MV_QSerialPort::serialPortWriteFromStack,
            Qt::QueuedConnection);
    // Runs in the port's thread before any queued receiver, so the text matches the error.
    connect(this, QOverload<QSerialPort::SerialPortError>::of(&QSerialPort::errorOccurred), this,
            &MV_QSerialPort::onPortError);
}

MV_QSerialPort::~MV_QSerialPort() = default;

void MV_QSerialPort::onPortError(QSerialPort::SerialPortError code)
{
    if (code == QSerialPort::NoError)
        return;
    bool report = true;
    bool lost = false;
    {
        QMutexLocker lock(&mutex);
        errorText = errorString();
        if (code == QSerialPort::ResourceError || code == QSerialPort::ReadError || code == QSerialPort::WriteError) {
            // The line is gone (device unplugged or hung up): the port would report the same
            // error on every notification, so it is closed and the error reported once.
            report = !lineLost;
            lost = !lineLost;
            lineLost = true;
        }
    }
    if (lost) {
        portOpen = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isOpen())
                    close();
            },
            Qt::QueuedConnection);
    }
    if (report)
        emit serialPortErrorSignal(code);
}

bool MV_QSerialPort::connectPort(QString currentPortName)
{
    if (currentPortName.isEmpty()) {
        emit errorOccurred(QStringLiteral("No port name specified"));
        return false;
    }
    if (isOpen()) {
        close();
        portOpen = false;
    }
    setPortName(currentPortName);
    setBaudRate(115200, QSerialPort::AllDirections);
    {
        QMutexLocker lock(&mutex);
        portNameText = currentPortName;
    }
    {
        QMutexLocker lock(&mutex);
        lineLost = false;
    }
    if (!open(QIODevice::ReadWrite)) {
        emit errorOccurred(QStringLiteral("Can't open %1, error code %2:: %3")
                               .arg(currentPortName)
                               .arg(int(error()))
                               .arg(errorString()));
        return false;
    }
    portOpen = true;
    return true;
}

bool MV_QSerialPort::openPort(const QString &currentPortName)
{
    if (QThread::currentThread() == thread())
        return connectPort(currentPortName);
    bool opened = false;
    closeRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this, currentPortName, &opened] {
            closeRequested = false;
            opened = connectPort(currentPortName);
        },
        Qt::BlockingQueuedConnection);
    return opened;
}

void MV_QSerialPort::closePort()
{
    auto doClose = [this] {
        closeRequested = false;
        if (isOpen())
            close();
        portOpen = false;
    };
    if (QThread::currentThread() == thread()) {
        doClose();
        return;
    }
    closeRequested = true;
    QMetaObject::invokeMethod(this, doClose, Qt::BlockingQueuedConnection);
}

void MV_QSerialPort::closeAndDelete()
{
    closeRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isOpen())
                close();
            delete this;
        },
        Qt::BlockingQueuedConnection);
}

QString MV_QSerialPort::currentPortName() const
{
    QMutexLocker lock(&mutex);
    return portNameText;
}

QString MV_QSerialPort::lastErrorText() const
{
    QMutexLocker lock(&mutex);
    return errorText;
}

void MV_QSerialPort::queueMessage(const QString &message)
{
    QMutexLocker lock(&mutex);
    writeStack.append(message);
}

void MV_QSerialPort::dropQueuedCommands()
{
    writeStack.erase(writeStack.begin() + jobEntriesQueued, writeStack.end());
}

void MV_QSerialPort::queueJob(const QString &header, const QStringList &chunks)
{
    QMutexLocker lock(&mutex);
    dropQueuedCommands();
    disconnectQueued = false;
    // Behind an earlier job the header waits its turn like its chunks.
    writeNextAtOnce = jobEntriesQueued == 0;
    writeStack.append(header);
    writeStack.append(chunks);
    jobEntriesQueued += 1 + chunks.size();
}

void MV_QSerialPort::queueDisconnect(const QString &message)
{
    QMutexLocker lock(&mutex);
    dropQueuedCommands();
    if (jobEntriesQueued == 0)
        writeNextAtOnce = false;
    writeStack.append(message);
    disconnectQueued = true;
    disconnectWritten = false;
}

bool MV_QSerialPort::takeReadEntry(QString *entry)
{
    QMutexLocker lock(&mutex);
    if (readStack.isEmpty())
        return false;
    *entry = readStack.takeFirst();
    return true;
}

QStringList MV_QSerialPort::queuedMessages() const
{
    QMutexLocker lock(&mutex);
    return writeStack;
}

void MV_QSerialPort::resetLink()
{
    QMutexLocker lock(&mutex);
    writeStack.clear();
    readStack.clear();
    outstanding = 0;
    writeNextAtOnce = false;
    jobEntriesQueued = 0;
    disconnectQueued = false;
    disconnectWritten = false;
}

void MV_QSerialPort::acknowledgeWrite()
{
    QMutexLocker lock(&mutex);
    if (outstanding > 0)
        --outstanding;
}

int MV_QSerialPort::outstandingMessages() const
{
    QMutexLocker lock(&mutex);
    return outstanding;
}

bool MV_QSerialPort::isDisconnectWritten() const
{
    QMutexLocker lock(&mutex);
    return disconnectWritten;
}

bool MV_QSerialPort::isDisconnectPending() const
{
    QMutexLocker lock(&mutex);
    return disconnectQueued || disconnectWritten;
}

bool MV_QSerialPort::isJobInTransfer() const
{
    QMutexLocker lock(&mutex);
    return jobEntriesQueued > 0;
}

void MV_QSerialPort::serialPortWriteFromStack()
{
    QString message;
    bool isDisconnect = false;
    bool isJobEntry = false;
    {
        QMutexLocker lock(&mutex);
        if (writeStack.isEmpty())
            return;
        // One message at a time: the next one waits for the acknowledgement of the last,
        // except a job header, which replaces whatever was waiting.
        if (outstanding > 0 && !writeNextAtOnce)
            return;
        if (!portOpen)
            return; // stays queued; the next connect empties the queue
        writeNextAtOnce = false;
        message = writeStack.takeFirst();
        ++outstanding;
        isJobEntry = jobEntriesQueued > 0;
        if (isJobEntry)
            --jobEntriesQueued;
        // A job chunk may consist of "#" alone.
        isDisconnect = disconnectQueued && !isJobEntry && message == QLatin1String("#");
        if (isDisconnect) {
            disconnectQueued = false;
            disconnectWritten = true;
        }
    }
    if (writeMessage(message))
        return;
    if (lastWriteAccepted > 0) {
        // Part of the message may be on its way: the port keeps writing the rest from its
        // buffer; sending it again would duplicate it on the machine.
        qWarning() << "MV_QSerialPort::serialPortWriteFromStack: write still in progress,"
                   << bytesToWrite() << "bytes left";
        return;
    }
    // Nothing of it was written: it goes back to the front and is tried again.
    {
        QMutexLocker lock(&mutex);
        writeStack.prepend(message);
        if (isJobEntry)
            ++jobEntriesQueued;
        if (outstanding > 0)
            --outstanding;
        if (isDisconnect) {
            disconnectQueued = true;
            disconnectWritten = false;
        }
    }
    if (portOpen)
        QTimer::singleShot(retryDelayMs, this, [this] { emit serialPortWriteSignal(); });
}

bool MV_QSerialPort::writeMessage(QString message)
{
    const QByteArray bytes = message.toUtf8();
    if (machine) {
        int status = machine->machineStatus.load();
        while (status != NotConnected && status != Disconnecting
               && !machine->machineStatus.compare_exchange_weak(status, WaitingForAck)) {
        }
    }
    lastWriteAccepted = write(bytes);
    if (lastWriteAccepted <= 0)
        return bytes.isEmpty();
    if (!waitUntilWritten()) {
        // QTime::toString would use the system locale's digits.
        const QString text = QStringLiteral("Write request timeout %1")
                                 .arg(QLocale::c().toString(QTime::currentTime(), QStringLiteral("hh:mm:ss")));
        qWarning() << "MV_QSerialPort::writeMessage:" << text;
        emit timeoutOccured(text);
        return false;
    }
    return true;
}

bool MV_QSerialPort::waitUntilWritten()
{
    QDeadlineTimer deadline(writeTimeout);
#ifdef Q_OS_UNIX
    // Waits for the line to take more bytes without reading from it: a read done inside the
    // wait would leave the port's read notifier to find nothing, which it reports as an error.
    while (bytesToWrite() > 0 && portOpen) {
        // A pending open or close gets one last attempt that does not wait.
        const bool giveUp = closeRequested;
        const qint64 left = giveUp ? 0 : deadline.remainingTime();
        if (left <= 0 && !giveUp)
            return false;
        // Only write when the line takes bytes: a write that would block counts as an error.
        pollfd p {int(handle()), POLLOUT, 0};
        if (::poll(&p, 1, int(qMin<qint64>(left, 100))) > 0 && p.revents != 0)
            flush();
        if (giveUp)
            break;
    }
    return bytesToWrite() == 0;
#else
    while (bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !waitForBytesWritten(int(left)))
            return bytesToWrite() == 0;
    }
    return true;
#endif
}

void MV_QSerialPort::serialPortReadToStack()
{
    QByteArray data = readAll();
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QString text = QString::fromLatin1(data);
    {
        QMutexLocker lock(&mutex);
        readStack.append(text);
    }
    qDebug() << "MV_QSerialPort::serialPortReadToStack" << text;
    emit serialPortReadSignal();
}
