#pragma once
// What a long clipping call checks as it goes: whether whoever started it has asked it to stop,
// and whether the memory its work holds is still within the budget it was given. The work checks
// for itself, every so often, and gives up at once when either says stop; it never waits for an
// allocation to fail.
//
// A control is installed for the calling thread by a Scope; clipping code reaches it through
// current(). Without one the work runs unchecked (the budget of the machine still holds: see
// withinBudget).
#include "platform/memorybudget.h"

#include <atomic>
#include <cstddef>

class ClipControl
{
public:
    enum Stop { NotStopped, Cancelled, OverBudget };

    // A budget of machineBudget() bytes.
    ClipControl();

    // From any thread: the work stops at its next check.
    void cancel() { cancelRequested.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelRequested.load(std::memory_order_relaxed); }

    // A budget of its own: the work is held to `bytes`, and not to what the program's budget
    // has left as it goes.
    void setBudget(size_t bytes)
    {
        budgetBytes = bytes;
        ownBudget = true;
    }
    size_t budget() const { return budgetBytes; }
    // What the work expects to hold, reserved for it until it holds it (see
    // platform::StepMemory): steps started together do not both count on the same memory.
    // What it did not come to hold is given back when its Scope ends.
    void expect(size_t bytes) { memory.expect(qint64(bytes)); }
    // What clipping outlines of `points` points in all holds at the least: its edges, the points
    // snapped and the contours made (more where many edges cross).
    static constexpr qint64 BytesPerOutlinePoint = 96;

    // Why the work stopped, once it has.
    Stop stopped() const { return stopReason.load(std::memory_order_relaxed); }

    // For the work: whether it may go on holding `bytesHeld` bytes of its own, and take
    // `bytesToTake` more on top of them (asked before it takes them). False when it was
    // cancelled or the bytes are over the budget; stopped() then says which, and every later call
    // is false too. Without a budget of its own, the growth past what it held before is also
    // asked of the program's budget as it is then, with what other steps hold and reserve
    // meanwhile. What the process holds resident is looked at too, every few milliseconds: its
    // growth since the work first asked, with what is to be taken, must stay within the budget
    // as well, whatever the work counts.
    bool proceed(size_t bytesHeld, size_t bytesToTake = 0);

    // The control installed for the calling thread, or null.
    static ClipControl *current();

    // proceed() of the calling thread's control; without one, only the machine's budget holds.
    static bool withinBudget(size_t bytesHeld, size_t bytesToTake = 0);

    // What is left now of the program's memory budget (platform::memoryBudgetLeft()): what a
    // clipping call may hold when nobody set less.
    static size_t machineBudget();

    // For tests that need work to be under way at a known point: called by every check of
    // every control, in the thread that checks, before it answers. Null: none (the default).
    using CheckHook = void (*)(ClipControl &control);
    static void setCheckHook(CheckHook hook);

    // Installs a control for the calling thread while it lives (the one before comes back after).
    class Scope
    {
    public:
        explicit Scope(ClipControl &control);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ClipControl &control;
        ClipControl *previous;
    };

private:
    // Whether what the process holds resident has grown, since the work first asked, by more than
    // the budget less `bytesToTake`.
    bool residentOverBudget(size_t bytesHeld, size_t bytesToTake);

    std::atomic<bool> cancelRequested{false};
    std::atomic<Stop> stopReason{NotStopped};
    size_t budgetBytes;
    bool ownBudget = false;
    platform::StepMemory memory;
    // What the process held resident when the work first asked (-1: not yet), what it held when
    // last looked at, when that was (coarse milliseconds) and what the work counted then.
    qint64 residentAtStart = -1, residentSeen = 0, residentSeenAt = 0;
    size_t heldWhenSeen = 0;
    static std::atomic<CheckHook> checkHook;
};
