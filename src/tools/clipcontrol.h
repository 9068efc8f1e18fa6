#pragma once
// What a long clipping call checks as it goes: whether whoever started it has asked it to stop,
// and whether the memory its work holds is still within the budget it was given. The work checks
// for itself, every so often, and gives up at once when either says stop; it never waits for an
// allocation to fail.
//
// A control is installed for the calling thread by a Scope; clipping code reaches it through
// current(). Without one the work runs unchecked (the budget of the machine still holds: see
// withinBudget).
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

    void setBudget(size_t bytes) { budgetBytes = bytes; }
    size_t budget() const { return budgetBytes; }

    // Why the work stopped, once it has.
    Stop stopped() const { return stopReason.load(std::memory_order_relaxed); }

    // For the work: whether it may go on holding `bytesHeld` bytes of its own. False when it was
    // cancelled or the bytes are over the budget; stopped() then says which, and every later call
    // is false too.
    bool proceed(size_t bytesHeld);

    // The control installed for the calling thread, or null.
    static ClipControl *current();

    // proceed() of the calling thread's control; without one, only the machine's budget holds.
    static bool withinBudget(size_t bytesHeld);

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
        ClipControl *previous;
    };

private:
    std::atomic<bool> cancelRequested{false};
    std::atomic<Stop> stopReason{NotStopped};
    size_t budgetBytes;
    static std::atomic<CheckHook> checkHook;
};
