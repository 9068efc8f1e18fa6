/*
 * Plays the machine's end of a serial line on a pseudo-terminal. A thread in run() reads what the
 * application writes, at a set pace if asked; consume() splits it into messages, and
 * completeMessage() records each and sends, schedules or withholds its "A". Tests change the
 * settings and read the records from their own thread under mutex, while writeMutex guards the
 * master descriptor and keeps each write whole. Neither lock is taken while the other is held;
 * keep it so.
 */
#include "simulatedmachine.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

QString SimulatedMachine::jobStream(int length, quint32 seed)
{
    QString stream(length, QChar(0));
    quint32 x = seed;
    for (int i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps at 2^32, so a seed gives the same stream on every platform.
        x = x * 1664525u + 1013904223u;
        // Takes bits 24 to 30, a value from 0 to 127; the low bits of such a generator repeat
        // after short periods.
        stream[i] = QChar(ushort((x >> 24) & 0x7F));
    }
    return stream;
}

SimulatedMachine::SimulatedMachine()
{
    char name[256] = {0};
    int master = -1;
    if (openpty(&master, &slaveFd, name, nullptr, nullptr) != 0) {
        // No thread is started in this case, so the destructor has none to join and no slave to
        // close.
        slaveFd = -1;
        return;
    }
    masterFd = master;
    slavePath = QString::fromLocal8Bit(name);
    // Raw mode on the line: payload bytes 0..127 include CR, LF and other control characters.
    termios tio {};
    tcgetattr(slaveFd, &tio);
    cfmakeraw(&tio);
    tcsetattr(slaveFd, TCSANOW, &tio);
    // The machine's own copy of the slave stays open, so that the application can close and
    // reopen the port without the line hanging up.
    reader = std::thread([this] { run(); });
}

SimulatedMachine::~SimulatedMachine()
{
    // Ends the loop in run(). The join has to come before closeLine(), which then closes the
    // master itself, as no thread is left to do it.
    stopping = true;
    if (reader.joinable())
        reader.join();
    closeLine();
    if (slaveFd >= 0)
        ::close(slaveFd);
}

void SimulatedMachine::setAckDelay(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    ackDelayMs = ms;
}

void SimulatedMachine::setWithholdAcks(bool withhold)
{
    std::lock_guard<std::mutex> lock(mutex);
    withholdAcks = withhold;
}

int SimulatedMachine::owedAcks() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return owed;
}

void SimulatedMachine::releaseAcks(int count)
{
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Scheduled acknowledgements are left to processTimers(): with 5 owed and 2 scheduled, 3
        // are free to go. A negative count releases all of these.
        n = owed - int(scheduledAcks.size());
    }
    if (count >= 0)
        n = qMin(n, count);
    // Runs after the lock is released, because sendAck() takes the same mutex.
    for (int i = 0; i < n; ++i)
        sendAck();
}

void SimulatedMachine::dropOwedAcks()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Both go together: times left in the queue would still send acknowledgements that are no
    // longer owed.
    owed = 0;
    scheduledAcks.clear();
}

void SimulatedMachine::setPacing(int bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(mutex);
    pacingRate = bytesPerSecond;
    // The count starts anew with each rate, so that time or bytes from the previous one do not
    // carry over. A rate of 0 turns pacing off.
    pacingStart = Clock::now();
    pacedBytes = 0;
    slipBytes = 0;
}

void SimulatedMachine::stallReadingAt(qint64 offset, int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Counted from the first byte ever received, not from this call. run() sets it to -1 once the
    // stall begins, so it happens once.
    stallOffset = offset;
    stallMs = ms;
}

void SimulatedMachine::glueToNextAck(const QByteArray &bytes, bool before)
{
    std::lock_guard<std::mutex> lock(mutex);
    glueBytes = bytes;
    glueBefore = before;
}

void SimulatedMachine::setProgressAfterJob(bool on)
{
    std::lock_guard<std::mutex> lock(mutex);
    progressAfterJob = on;
}

void SimulatedMachine::send(const QByteArray &bytes)
{
    writeAll(bytes);
}

void SimulatedMachine::sendSplit(const QByteArray &bytes, int splitAt, int gapMs)
{
    writeAll(bytes.left(splitAt));
    // The write lock is free during the gap, so an acknowledgement can land between the two
    // halves.
    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    writeAll(bytes.mid(splitAt));
}

void SimulatedMachine::closeLine()
{
    // The reading thread closes the line itself, so that it never polls a closed descriptor.
    if (reader.joinable() && !stopping) {
        lineCloseRequested = true;
        // Gives run() 1000 turns of 1 ms to act on the request, then returns either way.
        for (int i = 0; i < 1000 && isValid(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    std::lock_guard<std::mutex> lock(writeMutex);
    if (masterFd >= 0) {
        ::close(masterFd);
        masterFd = -1;
    }
}

double SimulatedMachine::pacingSlipSeconds() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return pacingRate > 0 ? double(slipBytes) / pacingRate : 0.0;
}

qint64 SimulatedMachine::receivedCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return receivedBytes.size();
}

QByteArray SimulatedMachine::received() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return receivedBytes;
}

QList<SimulatedMachine::Message> SimulatedMachine::messages() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return parsed;
}

int SimulatedMachine::messageCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return parsed.size();
}

bool SimulatedMachine::waitForMessages(int n, int timeoutMs) const
{
    // qWaitFor() keeps handling events of the calling thread, so an application living there can
    // go on sending. The lock is held only for each look at the count.
    return QTest::qWaitFor([&] { return messageCount() >= n; }, timeoutMs);
}

bool SimulatedMachine::waitForBytes(qint64 n, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return receivedCount() >= n; }, timeoutMs);
}

void SimulatedMachine::writeAll(const QByteArray &bytes)
{
    // Held for the whole message, so that bytes of a test and acknowledgements of the reading
    // thread do not mix and the descriptor is not closed halfway.
    std::lock_guard<std::mutex> lock(writeMutex);
    int done = 0;
    while (masterFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // A full or interrupted line is tried again from the first byte not yet taken; any
            // other error drops the rest.
            if (errno == EINTR || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return;
        }
        done += int(n);
    }
}

void SimulatedMachine::sendAck()
{
    QByteArray bytes("A");
    bool progress = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Paid off before the byte is written, so that what the application sends in reply is not
        // counted as early.
        if (owed > 0)
            --owed;
        if (!glueBytes.isEmpty()) {
            // Joined into one buffer, so that the extra bytes go out in the same write as the
            // acknowledgement.
            bytes = glueBefore ? glueBytes + bytes : bytes + glueBytes;
            glueBytes.clear();
        }
        // The reports wait until nothing is owed, so they follow the last acknowledgement of the
        // job.
        if (owed == 0 && progressDue) {
            progressDue = false;
            progress = true;
        }
    }
    writeAll(bytes);
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastAck = Clock::now();
    }
    ++ackCount;
    if (progress) {
        // When the reading thread sends the acknowledgement, these pauses hold up its reading too.
        for (const char *report : {"p000e", "p050e", "p100e"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            writeAll(report);
        }
    }
}

void SimulatedMachine::completeMessage(Kind kind, const QByteArray &bytes)
{
    bool ackNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        parsed.append(Message {kind, bytes, currentEarly, currentWaitUs});
        currentEarly = 0;
        currentStarted = false;
        // An unknown byte is recorded but owes no acknowledgement.
        if (kind == Kind::Unknown)
            return;
        ++owed;
        // A chunk that leaves no payload is the last one of its job.
        if (kind == Kind::JobChunk && payloadLeft == 0 && progressAfterJob)
            progressDue = true;
        // The message stays owed until releaseAcks() or dropOwedAcks().
        if (withholdAcks)
            return;
        if (ackDelayMs > 0)
            scheduledAcks.push_back(Clock::now() + std::chrono::milliseconds(ackDelayMs));
        else
            ackNow = true;
    }
    if (ackNow)
        sendAck();
}

// Works byte by byte, and payloadLeft, chunk and current keep their state between calls, so a
// message may be split over reads anywhere. Payload is dealt with first, since its bytes can look
// like commands. "M300e" and 300 bytes give one JobHeader and then JobChunks of chunkSize, the
// last one holding what remains.
void SimulatedMachine::consume(const char *data, int size)
{
    for (int i = 0; i < size; ++i) {
        const char b = data[i];
        {
            std::lock_guard<std::mutex> lock(mutex);
            receivedBytes.append(b);
            // Counts the bytes of this message that came before the machine had acknowledged the
            // earlier ones.
            if (owed > 0)
                ++currentEarly;
            if (!currentStarted) {
                currentStarted = true;
                currentWaitUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastAck).count();
            }
        }
        if (payloadLeft > 0) {
            chunk.append(b);
            --payloadLeft;
            if (chunk.size() == chunkSize || payloadLeft == 0) {
                const QByteArray done = chunk;
                chunk.clear();
                completeMessage(Kind::JobChunk, done);
            }
            continue;
        }
        if (current.isEmpty()) {
            if (b == '*' || b == '#' || (b >= '1' && b <= '8')) {
                completeMessage(Kind::Command, QByteArray(1, b));
                continue;
            }
            // Dropped one byte at a time, so the parser is back in step at the next known letter.
            if (!QByteArray("LXxZSRBMN").contains(b)) {
                completeMessage(Kind::Unknown, QByteArray(1, b));
                continue;
            }
            current.append(b);
            continue;
        }
        current.append(b);
        // Laser power carries one raw byte between "L" and "e", which may itself be an "e".
        const bool complete = current.at(0) == 'L' ? current.size() == 3 : b == 'e';
        if (!complete)
            continue;
        const QByteArray message = current;
        current.clear();
        if (message.at(0) == 'M' || message.at(0) == 'N') {
            // For "M120e" end stops at 4 and mid(1, 3) gives 120 payload bytes. Without digits the
            // number is 0 and the next byte starts a new message.
            int end = 1;
            while (end < message.size() && message.at(end) >= '0' && message.at(end) <= '9')
                ++end;
            payloadLeft = message.mid(1, end - 1).toLongLong();
            completeMessage(Kind::JobHeader, message);
        } else {
            completeMessage(Kind::Command, message);
        }
    }
}

void SimulatedMachine::processTimers()
{
    int due = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto now = Clock::now();
        // Only the front is looked at, so acknowledgements keep the order of their messages even
        // if the delay was shortened in between.
        while (!scheduledAcks.empty() && scheduledAcks.front() <= now) {
            scheduledAcks.pop_front();
            ++due;
        }
    }
    for (int i = 0; i < due; ++i)
        sendAck();
}

void SimulatedMachine::run()
{
    char buffer[4096];
    while (!stopping) {
        processTimers();
        int fd;
        {
            std::lock_guard<std::mutex> lock(writeMutex);
            if (lineCloseRequested && masterFd >= 0) {
                ::close(masterFd);
                masterFd = -1;
            }
            // Usable after the lock is released, because while this thread runs closeLine() leaves
            // the closing to it.
            fd = masterFd;
        }
        if (fd < 0)
            return;
        qint64 allowed = sizeof buffer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto now = Clock::now();
            if (stallOffset >= 0 && receivedBytes.size() >= stallOffset) {
                stallUntil = now + std::chrono::milliseconds(stallMs);
                stallOffset = -1;
            }
            // Before a stall the read is cut to end at the offset: with 100 set and 90 received,
            // at most 10 bytes are taken.
            if (now < stallUntil)
                allowed = 0;
            else if (stallOffset >= 0)
                allowed = qMin<qint64>(allowed, stallOffset - receivedBytes.size());
        }
        if (allowed <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // The short timeout keeps scheduled acknowledgements and requests to stop or close going
        // on an idle line.
        pollfd p {fd, POLLIN, 0};
        const bool readable = ::poll(&p, 1, 2) > 0 && (p.revents & POLLIN);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pacingRate > 0) {
                const double seconds = std::chrono::duration<double>(Clock::now() - pacingStart).count();
                // The bytes the link could have carried by now. At 10000 bytes per second that is
                // 5000 after 0.5 s; with 4000 read and a credit of 100, pacedBytes moves up to
                // 4900 and the next read takes at most 100.
                const qint64 line = qint64(seconds * pacingRate);
                // An idle line cannot bank time for later bytes; 10 ms of credit only absorb
                // the scheduling jitter of this loop.
                const qint64 maxCredit = qMax(1, pacingRate / 100);
                if (line - pacedBytes > maxCredit) {
                    // Time lost while bytes were waiting is this loop's own delay, not the link's.
                    if (readable)
                        slipBytes += line - pacedBytes - maxCredit;
                    pacedBytes = line - maxCredit;
                }
                allowed = qMin<qint64>(allowed, line - pacedBytes);
            }
        }
        if (!readable)
            continue;
        if (allowed <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const ssize_t n = ::read(fd, buffer, size_t(allowed));
        // Pauses before the next try, so that a failing read does not spin.
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pacingRate > 0)
                pacedBytes += n;
        }
        consume(buffer, int(n));
    }
}
