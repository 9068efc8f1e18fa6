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

// The address space the program holds now (all it has mapped, used or not); 0 where the system
// does not say.
qint64 addressSpaceInUse();

// The address space the program holds and cannot have again: addressSpaceInUse() less what the
// C library's heaps hold and can hand out again (their free blocks, and what the heaps of worker
// threads reserved and have not used: see heapAddressSpaceReusable). The heaps' share is looked
// at again every few tens of milliseconds at most (more seldom where the look takes long);
// meanwhile what the program holds resident beyond what it held then is taken as come from it.
qint64 addressSpaceSpent();

// What is left of the budget now, never below 0: memoryBudget() less memoryInUse() and
// memoryReserved(). Where the system caps the process's address space, also no more than what
// is left of that cap, less addressSpaceHeadroom(), once the address space the program has spent
// (addressSpaceSpent(): stacks, libraries, blocks in use) and memoryReserved() are counted: there
// an allocation fails as soon as the address space runs out, and the budget is to say no first.
// Nor more than the cap leaves unmapped, less 16 MB: a large block, and a thread's stack, are
// mapped anew whatever the heaps hold free, and what the budget allows can be had in one block.
qint64 memoryBudgetLeft();

// What the budget leaves of a capped address space for what grows without asking (a thread's
// stack and heap, pictures of the window, small allocations between two asks): an eighth of
// the cap, and at least 256 MB.
qint64 addressSpaceHeadroom(qint64 cap);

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
    // Reserves `bytes` more where the budget allows them (as allows() says), in one step with
    // the check: of two steps that ask at once for the last of the budget, one gets it. False,
    // and nothing reserved, otherwise.
    bool reserve(qint64 bytes);

private:
    std::atomic<qint64> m_bytes{0};
};

// The memory of a step that knows what it holds as it goes (a clipping's structures): it asks
// with the whole of what it is about to hold, and the budget is asked for the growth past the
// most it was allowed before, with what the program holds and the other steps have reserved
// then, so that steps running at once stay within the budget together. Until the step holds
// it, what it expects to take stays reserved for it.
class StepMemory
{
public:
    explicit StepMemory(qint64 expected = 0);
    StepMemory(const StepMemory &) = delete;
    StepMemory &operator=(const StepMemory &) = delete;

    // Whether the step may hold `bytes` in all; false from the first time it may not on.
    bool mayHold(qint64 bytes);
    // What the step now expects to take in all (found once it knows its input).
    void expect(qint64 bytes);
    // The most the step was allowed to hold.
    qint64 allowed() const { return m_allowed.load(); }

private:
    std::atomic<qint64> m_expected{0};
    MemoryReservation m_reservation;
    std::atomic<qint64> m_allowed{0};
    std::atomic<bool> m_refused{false};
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
