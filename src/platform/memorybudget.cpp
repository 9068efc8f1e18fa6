#include "platform/memorybudget.h"

#include "platform/physicalmemory.h"

#include <QFile>

#include <atomic>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {
// Set by a test; negative: none.
std::atomic<qint64> setForTests{-1};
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
    // The second number of statm: resident pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readLine(128).split(' ');
    const long pageSize = sysconf(_SC_PAGESIZE);
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields.at(1).trimmed().toLongLong(&ok) : 0;
    return ok && pageSize > 0 ? pages * pageSize : 0;
}

qint64 memoryBudgetLeft()
{
    return qMax<qint64>(0, memoryBudget() - memoryInUse());
}

bool memoryBudgetAllows(qint64 bytes)
{
    return bytes <= memoryBudgetLeft();
}

MemoryBudgetForTests::MemoryBudgetForTests(qint64 bytesLeft)
    : previous(setForTests.load())
{
    setForTests.store(memoryInUse() + qMax<qint64>(0, bytesLeft));
}

MemoryBudgetForTests::~MemoryBudgetForTests()
{
    setForTests.store(previous);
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
