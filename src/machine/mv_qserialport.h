#pragma once
// The serial port of the machine link: a QSerialPort with a queue of messages still to be
// written and a queue of arrivals not yet handled. The object lives in the serial thread; the
// GUI thread fills the write queue, drains the read queue and asks the port (and waits) to open
// or close. Only one written message is outstanding until the machine acknowledges it.
#include <QMutex>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <atomic>

class Machine;

class MV_QSerialPort : public QSerialPort
{
    Q_OBJECT
public:
    explicit MV_QSerialPort(Machine *machine, QObject *parent = nullptr);
    ~MV_QSerialPort() override;

    // Arrivals not yet handled, oldest first; messages not yet written, oldest first.
    // Both are shared between the threads: touch them only through the methods below.
    QStringList readStack;
    QStringList writeStack;
    Machine *machine;
    // How long one write may take before it is reported, in milliseconds.
    int writeTimeout = 10000;

    // Runs in the port's thread: opens the named port at 115200 baud; true when open.
    bool connectPort(QString currentPortName);
    // Runs in the port's thread: writes one message; true when all of it was written in time.
    bool writeMessage(QString message);

    // Called from the GUI thread: open or close in the port's thread and wait for the result.
    bool openPort(const QString &currentPortName);
    void closePort();
    // Closes and deletes the port in its thread (the owner's destructor).
    void closeAndDelete();
    bool isPortOpen() const { return portOpen.load(); }
    QString currentPortName() const;
    // The port's last error text, as seen in the port's thread.
    QString lastErrorText() const;

    // Thread-safe queue access.
    void queueMessage(const QString &message);
    // Drops every queued command and queues the header and chunks of a job; the header is
    // written by the next write request even while an earlier message is unacknowledged.
    // The machine reads a job by its length, so the unwritten part of a job still queued is
    // kept in front: dropping it would leave the machine waiting for it, taking whatever comes
    // next as job data.
    void queueJob(const QString &header, const QStringList &chunks);
    // Drops every queued message but a job still being written and queues "#": it goes out
    // after that job and the outstanding acknowledgements, and only the acknowledgement after
    // it completes the disconnection.
    void queueDisconnect(const QString &message);
    bool takeReadEntry(QString *entry);
    QStringList queuedMessages() const;
    // Empties both queues and forgets outstanding messages (new connection or closed link).
    void resetLink();
    // One acknowledgement arrived: one outstanding message less.
    void acknowledgeWrite();
    int outstandingMessages() const;
    bool isDisconnectWritten() const;
    // "#" is queued or written and the disconnection has not completed.
    bool isDisconnectPending() const;
    // Part of a job (its header or a chunk) is still queued.
    bool isJobInTransfer() const;

signals:
    void serialPortReadSignal();
    void serialPortWriteSignal();
    void displaySerialStatusSignal(QString serialStatus);
    void errorOccurred(QString s);
    void timeoutOccured(QString s);
    // The port's own errors, with a lost line reported once until the next connect.
    void serialPortErrorSignal(QSerialPort::SerialPortError code);

public slots:
    void serialPortReadToStack();
    void serialPortWriteFromStack();

private:
    void onPortError(QSerialPort::SerialPortError code);
    bool waitUntilWritten();
    // Drops every queued message but the job entries in front. Caller holds the mutex.
    void dropQueuedCommands();

    mutable QMutex mutex;
    std::atomic<bool> portOpen{false};
    // Set by the GUI thread before it waits for an open or close: a write still waiting for
    // the line gives up, so the GUI thread waits no longer than one poll interval.
    std::atomic<bool> closeRequested{false};
    QString portNameText;
    QString errorText;
    int outstanding = 0;           // written messages not yet acknowledged
    bool writeNextAtOnce = false;  // the next write is a job header
    int jobEntriesQueued = 0;      // the first entries of writeStack that belong to a job
    bool disconnectQueued = false; // "#" is waiting in the queue
    bool disconnectWritten = false;
    bool lineLost = false;
    qint64 lastWriteAccepted = 0;  // bytes that the last write handed to the device
};
