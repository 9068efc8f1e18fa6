#include "platform/memorybudget.h"

#include "platform/physicalmemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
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
    // The second number of statm: resident pages. Read without allocating: it is asked where
    // memory may be short.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    text[got] = 0;
    char *at = std::strchr(text, ' ');
    const long long pages = at ? std::strtoll(at + 1, nullptr, 10) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

qint64 memoryBudgetLeft()
{
    return qMax<qint64>(0, memoryBudget() - countedInUse() - reserved.load());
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
    return bytes <= qMax<qint64>(0, memoryBudget() - countedInUse() - (reserved.load() - m_bytes.load()));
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
