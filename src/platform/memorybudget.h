#pragma once
// The memory the program allows itself, shared by every step whose memory grows with its input
// (reading a document, imports, the booleans, Simplify, offset, nesting, tracing, dithering).
// A step asks memoryBudgetAllows() before it grows; when the answer is no, or an allocation
// fails all the same, it stops, adds nothing, and tells the user notEnoughMemoryText().
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace platform {

// What the program allows itself to hold in all: half of the machine's physical memory (see
// physicalMemory()), and no more than half of the address space the system lets the process
// have; while a MemoryBudgetForTests lives, what the test set.
qint64 memoryBudget();

// What the program holds now: its resident memory; 0 where the system does not say.
qint64 memoryInUse();

// What is left of the budget now: memoryBudget() less memoryInUse() and memoryReserved(), never
// below 0.
qint64 memoryBudgetLeft();

// Memory that steps under way expect to take and have not taken yet (see MemoryReservation).
qint64 memoryReserved();

// The check a step makes before it grows: whether holding `bytes` more, on top of what the
// program holds now, stays within the budget. From any thread.
bool memoryBudgetAllows(qint64 bytes);

// Memory a step expects to take, counted as held while it lives: two steps started one after the
// other (two documents opened at once) do not both count on the same memory before either has
// taken it. The step lowers it as it takes the memory.
class MemoryReservation
{
public:
    explicit MemoryReservation(qint64 bytes = 0);
    ~MemoryReservation();
    MemoryReservation(const MemoryReservation &) = delete;
    MemoryReservation &operator=(const MemoryReservation &) = delete;

    void set(qint64 bytes);
    qint64 bytes() const { return m_bytes.load(); }
    // memoryBudgetAllows() for the step that holds it: its own reservation is not counted
    // against it.
    bool allows(qint64 bytes) const;

private:
    std::atomic<qint64> m_bytes{0};
};

// While one lives, the budget is what the program holds as it is made plus `bytesLeft`: tests of
// what does not fit, on any machine, whatever the test process holds already. Memory the process
// gives back meanwhile does not widen it. They nest; the budget before comes back when one goes.
class MemoryBudgetForTests
{
public:
    explicit MemoryBudgetForTests(qint64 bytesLeft);
    ~MemoryBudgetForTests();
    MemoryBudgetForTests(const MemoryBudgetForTests &) = delete;
    MemoryBudgetForTests &operator=(const MemoryBudgetForTests &) = delete;

private:
    qint64 previous;
    qint64 previousInUse;
};

// Why a step stopped for want of memory, as the user reads it: the budget refused it
// ("it needs more memory than the program allows itself") or an allocation failed
// ("there is not enough memory for it").
enum class MemoryShortage { OverBudget, AllocationFailed };
QString notEnoughMemoryReason(MemoryShortage shortage = MemoryShortage::OverBudget);

// The message of a step that stopped for want of memory, shown as a warning titled "Error":
// `failed` says what could not be done ("The Simplified Object could not be made"), then the
// reason, then `outcome`: "The Simplified Object could not be made: it needs more memory than
// the program allows itself. Nothing was added."
QString notEnoughMemoryText(const QString &failed, MemoryShortage shortage = MemoryShortage::OverBudget,
                            const QString &outcome = QStringLiteral("Nothing was added."));

} // namespace platform
