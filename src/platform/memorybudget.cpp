#include "platform/memorybudget.h"

#include "platform/libraryheap.h"
#include "platform/physicalmemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {
// Set by a test; negative: none.
std::atomic<qint64> setForTests{-1};
std::atomic<qint64> reserved{0};
// What the program held when a test set its budget.
std::atomic<qint64> inUseForTests{0};

// What the program holds, as the budget counts it. Under a test's budget never less than when it
// was set: memory that earlier work gives back meanwhile does not widen what the test allowed.
qint64 countedInUse()
{
    const qint64 now = memoryInUse();
    return setForTests.load() >= 0 ? qMax(now, inUseForTests.load()) : now;
}

// A number of pages of /proc/self/statm (0 all the program has mapped, 1 resident) in bytes,
// read without allocating: it is asked where memory may be short.
qint64 statmBytes(int field)
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    text[got] = 0;
    char *at = text;
    for (int i = 0; i < field && at; ++i) {
        at = std::strchr(at, ' ');
        if (at)
            ++at;
    }
    const long long pages = at ? std::strtoll(at, nullptr, 10) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

// The cap on the process's address space; 0 for none.
qint64 addressSpaceCap()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return qint64(qMin<quint64>(limit.rlim_cur, quint64(std::numeric_limits<qint64>::max())));
}

// The heaps' reusable share of the address space as last looked at (negative: never), what the
// program held resident then, when (in nanoseconds of the monotonic clock) and how long the
// look took; whether a thread is looking now.
std::atomic<qint64> heapReusableSeen{-1};
std::atomic<qint64> residentWhenHeapSeen{0};
std::atomic<qint64> heapSeenAt{0};
std::atomic<qint64> heapLookTook{0};
std::atomic<bool> heapLooking{false};

// The heaps' share is looked at again after this long, or 20 times as long as the last look
// took, whichever is longer.
constexpr qint64 HeapLookEveryNanoseconds = 20 * 1000 * 1000;

qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the C library's heaps can hand out again now (see addressSpaceSpent).
qint64 heapReusableNow()
{
    const qint64 now = monotonicNanoseconds();
    const qint64 seen = heapReusableSeen.load();
    const qint64 every = qMax(HeapLookEveryNanoseconds, 20 * heapLookTook.load());
    if ((seen < 0 || now - heapSeenAt.load() >= every) && !heapLooking.exchange(true)) {
        const qint64 resident = memoryInUse();
        const qint64 reusable = heapAddressSpaceReusable();
        const qint64 after = monotonicNanoseconds();
        residentWhenHeapSeen.store(resident);
        heapReusableSeen.store(reusable);
        heapSeenAt.store(after);
        heapLookTook.store(after - now);
        heapLooking.store(false);
        return reusable;
    }
    if (seen < 0)
        return 0;
    // What the program took since, as far as it shows resident, may have come from the heaps.
    return qMax<qint64>(0, seen - qMax<qint64>(0, memoryInUse() - residentWhenHeapSeen.load()));
}

// Under a cap, what the budget leaves unmapped of it whatever the heaps hold free: a thread's
// stack is mapped anew.
constexpr qint64 UnmappedAddressSpaceKept = qint64(16) << 20;

// What is left of the budget with `reservedNow` reserved, before it is held to 0.
qint64 leftWith(qint64 reservedNow)
{
    qint64 left = memoryBudget() - countedInUse();
    if (const qint64 cap = addressSpaceCap()) {
        const qint64 mapped = addressSpaceInUse();
        left = qMin(left, cap - addressSpaceHeadroom(cap) - qMax<qint64>(0, mapped - heapReusableNow()));
        // A large block is mapped anew too: what is allowed can be had in one.
        left = qMin(left, cap - mapped - UnmappedAddressSpaceKept);
    }
    return left - reservedNow;
}
} // namespace

qint64 memoryBudget()
{
    const qint64 set = setForTests.load();
    if (set >= 0)
        return set;
    qint64 budget = physicalMemory() / 2;
    if (budget <= 0)
        budget = qint64(1) << 31;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur / 2 < quint64(budget))
        budget = qint64(limit.rlim_cur / 2);
    return budget;
}

qint64 memoryInUse()
{
    return statmBytes(1);
}

qint64 addressSpaceInUse()
{
    return statmBytes(0);
}

qint64 addressSpaceSpent()
{
    return qMax<qint64>(0, addressSpaceInUse() - heapReusableNow());
}

qint64 addressSpaceHeadroom(qint64 cap)
{
    return qMax<qint64>(qint64(256) << 20, cap / 8);
}

qint64 memoryBudgetLeft()
{
    return qMax<qint64>(0, leftWith(reserved.load()));
}

qint64 memoryReserved()
{
    return reserved.load();
}

bool memoryBudgetAllows(qint64 bytes)
{
    return bytes <= memoryBudgetLeft();
}

MemoryReservation::MemoryReservation(qint64 bytes)
{
    set(bytes);
}

MemoryReservation::~MemoryReservation()
{
    set(0);
}

void MemoryReservation::set(qint64 bytes)
{
    bytes = qMax<qint64>(0, bytes);
    reserved.fetch_add(bytes - m_bytes.exchange(bytes));
}

bool MemoryReservation::allows(qint64 bytes) const
{
    return bytes <= qMax<qint64>(0, leftWith(reserved.load() - m_bytes.load()));
}

bool MemoryReservation::reserve(qint64 bytes)
{
    bytes = qMax<qint64>(0, bytes);
    qint64 reservedNow = reserved.load();
    for (;;) {
        // What is left is found without this one's own reservation, as allows() has it.
        if (bytes > qMax<qint64>(0, leftWith(reservedNow - m_bytes.load())))
            return false;
        if (reserved.compare_exchange_weak(reservedNow, reservedNow + bytes))
            break;
    }
    m_bytes.fetch_add(bytes);
    return true;
}

StepMemory::StepMemory(qint64 expected)
{
    this->expect(expected);
}

void StepMemory::expect(qint64 bytes)
{
    m_expected.store(qMax<qint64>(0, bytes));
    m_reservation.set(m_expected.load() - m_allowed.load());
}

bool StepMemory::mayHold(qint64 bytes)
{
    if (m_refused.load())
        return false;
    const qint64 before = m_allowed.load();
    if (bytes <= before)
        return true;
    // The growth, asked with what the program holds now (what this step held before among it)
    // and what the others have reserved.
    if (!m_reservation.allows(bytes - before)) {
        m_refused.store(true);
        return false;
    }
    qint64 seen = before;
    while (seen < bytes && !m_allowed.compare_exchange_weak(seen, bytes)) {
    }
    // What it expects and does not hold yet stays reserved.
    m_reservation.set(m_expected.load() - m_allowed.load());
    return true;
}

MemoryBudgetForTests::MemoryBudgetForTests(qint64 bytesLeft)
    : previous(setForTests.load()), previousInUse(inUseForTests.load())
{
    const qint64 inUse = memoryInUse();
    inUseForTests.store(inUse);
    setForTests.store(inUse + qMax<qint64>(0, bytesLeft));
}

MemoryBudgetForTests::~MemoryBudgetForTests()
{
    setForTests.store(previous);
    inUseForTests.store(previousInUse);
}

QString notEnoughMemoryReason(MemoryShortage shortage)
{
    return shortage == MemoryShortage::OverBudget ? QStringLiteral("it needs more memory than the program allows itself")
                                                  : QStringLiteral("there is not enough memory for it");
}

QString notEnoughMemoryText(const QString &failed, MemoryShortage shortage, const QString &outcome)
{
    return QStringLiteral("%1: %2. %3").arg(failed, notEnoughMemoryReason(shortage), outcome);
}

} // namespace platform
