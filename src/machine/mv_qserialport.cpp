#include "machine/mv_qserialport.h"

#include "machine/machine.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTime>
#include <QTimer>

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
            [this](QSerialPort::SerialPortError code) {
                if (code == QSerialPort::NoError)
                    return;
                QMutexLocker lock(&mutex);
                errorText = errorString();
            });
}

MV_QSerialPort::~MV_QSerialPort() = default;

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
    QMetaObject::invokeMethod(
        this, [this, currentPortName, &opened] { opened = connectPort(currentPortName); },
        Qt::BlockingQueuedConnection);
    return opened;
}

void MV_QSerialPort::closePort()
{
    auto doClose = [this] {
        if (isOpen())
            close();
        portOpen = false;
    };
    if (QThread::currentThread() == thread())
        doClose();
    else
        QMetaObject::invokeMethod(this, doClose, Qt::BlockingQueuedConnection);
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

void MV_QSerialPort::queueJob(const QString &header, const QStringList &chunks)
{
    QMutexLocker lock(&mutex);
    writeStack.clear();
    disconnectQueued = false;
    writeStack.append(header);
    writeStack.append(chunks);
    writeNextAtOnce = true;
}

void MV_QSerialPort::queueDisconnect(const QString &message)
{
    QMutexLocker lock(&mutex);
    writeStack.clear();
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

void MV_QSerialPort::serialPortWriteFromStack()
{
    QString message;
    bool isDisconnect = false;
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
        isDisconnect = disconnectQueued && message == QLatin1String("#");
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
    // QSerialPort may report progress per block: wait until the whole message has left the
    // port's buffer, or until the time-out.
    QDeadlineTimer deadline(writeTimeout);
    while (bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !waitForBytesWritten(int(left))) {
            if (bytesToWrite() == 0)
                break;
            const QString text =
                QStringLiteral("Write request timeout %1").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
            qWarning() << "MV_QSerialPort::writeMessage:" << text;
            emit timeoutOccured(text);
            return false;
        }
    }
    return true;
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
