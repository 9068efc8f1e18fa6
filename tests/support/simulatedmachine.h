#pragma once
// A simulated machine on a pseudo-terminal, for driving the real serial link in tests and
// benchmarks. It parses the application's byte stream the way the firmware does (job payload
// lengths come from the headers, never from delimiters), acknowledges each message with "A",
// and can delay or withhold acknowledgements, pace its reading at a baud rate, stall, split or
// glue its replies, and close its side. Everything it received is recorded.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class SimulatedMachine
{
public:
    enum class Kind { Command, JobHeader, JobChunk, Unknown };
    struct Message
    {
        Kind kind;
        QByteArray bytes;
        // Bytes of this message that arrived while an earlier message was still unacknowledged.
        int earlyBytes = 0;
        // Microseconds from the last acknowledgement sent to this message's first byte.
        qint64 waitAfterAckUs = 0;
    };

    // Bytes per second of a 115200 baud line with 8N1 framing (ten bits per byte).
    static constexpr int lineRate115200 = 11520;
    // Payload bytes after which the firmware acknowledges a job chunk.
    static constexpr int chunkSize = 51200;

    SimulatedMachine();
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine &) = delete;
    SimulatedMachine &operator=(const SimulatedMachine &) = delete;

    // A job stream of the given length over all codes 0..127 (CR, LF, "e" and "A" included).
    static QString jobStream(int length, quint32 seed = 7);

    bool isValid() const { return masterFd >= 0; }
    // Device path of the application's side (the pseudo-terminal's slave).
    QString portName() const { return slavePath; }

    // ---- behaviour ----
    void setAckDelay(int ms);
    // Withheld acknowledgements are owed until released or dropped.
    void setWithholdAcks(bool withhold);
    int owedAcks() const;
    // Sends the withheld acknowledgements, or only the first count of them.
    void releaseAcks(int count = -1);
    void dropOwedAcks();
    // Reads at most this many bytes per second (0: as fast as they come).
    void setPacing(int bytesPerSecond);
    // Stops reading for ms once the total received reaches offset.
    void stallReadingAt(qint64 offset, int ms);
    // The next acknowledgement goes out in one write together with these bytes.
    void glueToNextAck(const QByteArray &bytes, bool before = false);
    // After the last chunk of a job is acknowledged, send "p000e", "p050e" and "p100e".
    void setProgressAfterJob(bool on);

    // ---- replies on demand ----
    void send(const QByteArray &bytes);
    // Writes the bytes in two writes, the second after gapMs.
    void sendSplit(const QByteArray &bytes, int splitAt, int gapMs);
    // Closes the machine's side of the line, which the application sees as a port error.
    void closeLine();

    // ---- records ----
    QByteArray received() const;
    qint64 receivedCount() const;
    // Line time lost because this machine's reading loop ran late while bytes were waiting.
    double pacingSlipSeconds() const;
    QList<Message> messages() const;
    int messageCount() const;
    int acksSent() const { return ackCount.load(); }
    // Waits (processing Qt events) until at least n messages were parsed.
    bool waitForMessages(int n, int timeoutMs = 5000) const;
    // Waits (processing Qt events) until at least n bytes were received.
    bool waitForBytes(qint64 n, int timeoutMs = 5000) const;

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void consume(const char *data, int size);
    void completeMessage(Kind kind, const QByteArray &bytes);
    void sendAck();
    void writeAll(const QByteArray &bytes);
    void processTimers();

    std::atomic<int> masterFd{-1};
    int slaveFd = -1;
    QString slavePath;
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<bool> lineCloseRequested{false};
    std::atomic<int> ackCount{0};

    mutable std::mutex mutex;    // everything below
    std::mutex writeMutex;       // writes to the line
    int ackDelayMs = 0;
    bool withholdAcks = false;
    int owed = 0;                // acknowledgements due but not yet sent
    std::deque<Clock::time_point> scheduledAcks;
    int pacingRate = 0;
    Clock::time_point pacingStart;
    qint64 pacedBytes = 0;
    qint64 slipBytes = 0;
    qint64 stallOffset = -1;
    int stallMs = 0;
    Clock::time_point stallUntil;
    QByteArray glueBytes;
    bool glueBefore = false;
    bool progressAfterJob = false;
    bool progressDue = false;

    QByteArray receivedBytes;
    QList<Message> parsed;
    QByteArray current;          // the command being received
    qint64 payloadLeft = 0;      // job payload still expected
    QByteArray chunk;            // the job chunk being received
    int currentEarly = 0;
    bool currentStarted = false;
    qint64 currentWaitUs = 0;
    Clock::time_point lastAck = Clock::now();
};
