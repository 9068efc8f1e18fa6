#include "geometry/clipcontrol.h"

#include "platform/memorybudget.h"

#include <algorithm>

#include <time.h>

namespace {
thread_local ClipControl *installed = nullptr;

// Milliseconds of a clock that costs next to nothing to read, a few milliseconds coarse.
qint64 coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Resident memory is looked at this often, and whenever what the work counts has grown this much
// since: what a work can write in between stays well within the margin it is allowed.
constexpr qint64 ResidentEveryMilliseconds = 4;
constexpr size_t ResidentEveryBytes = size_t(16) << 20;

// The program's budget is asked for growth in steps of this much: each asking reads what the
// process holds from the system, which a clipping call of a few shapes would otherwise do more
// often than it works.
constexpr size_t AskedInSteps = size_t(4) << 20;

size_t inSteps(size_t bytes)
{
    return (bytes + AskedInSteps - 1) / AskedInSteps * AskedInSteps;
}

// Under the address sanitizer, resident memory also holds the sanitizer's shadow of the heap and
// the freed memory it keeps back from reuse, several times what the work holds: there what the
// work counts is the measure alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentTellsWhatTheWorkHolds = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ResidentTellsWhatTheWorkHolds = false;
#else
constexpr bool ResidentTellsWhatTheWorkHolds = true;
#endif
#else
constexpr bool ResidentTellsWhatTheWorkHolds = true;
#endif
} // namespace

std::atomic<ClipControl::CheckHook> ClipControl::checkHook{nullptr};

ClipControl::ClipControl()
    : budgetBytes(machineBudget())
{
}

bool ClipControl::proceed(size_t bytesHeld, size_t bytesToTake)
{
    if (const CheckHook hook = checkHook.load(std::memory_order_acquire))
        hook(*this);
    if (stopReason.load(std::memory_order_relaxed) != NotStopped)
        return false;
    const size_t wanted = bytesHeld + bytesToTake;
    if (cancelled())
        stopReason.store(Cancelled, std::memory_order_relaxed);
    else if (wanted > budgetBytes || (!ownBudget && !memory.mayHold(qint64(inSteps(wanted)))) || residentOverBudget(bytesHeld, bytesToTake))
        stopReason.store(OverBudget, std::memory_order_relaxed);
    return stopReason.load(std::memory_order_relaxed) == NotStopped;
}

bool ClipControl::residentOverBudget(size_t bytesHeld, size_t bytesToTake)
{
    if (!ResidentTellsWhatTheWorkHolds)
        return false;
    const qint64 now = coarseMilliseconds();
    if (residentAtStart < 0) {
        residentAtStart = residentSeen = platform::memoryInUse();
        residentSeenAt = now;
        heldWhenSeen = bytesHeld;
    } else if (now - residentSeenAt >= ResidentEveryMilliseconds || bytesHeld >= heldWhenSeen + ResidentEveryBytes
               || bytesToTake >= ResidentEveryBytes) {
        residentSeen = platform::memoryInUse();
        residentSeenAt = now;
        heldWhenSeen = bytesHeld;
    }
    return size_t(std::max<qint64>(0, residentSeen - residentAtStart)) + bytesToTake > budgetBytes;
}

void ClipControl::setCheckHook(CheckHook hook)
{
    checkHook.store(hook, std::memory_order_release);
}

ClipControl *ClipControl::current()
{
    return installed;
}

bool ClipControl::withinBudget(size_t bytesHeld, size_t bytesToTake)
{
    if (installed)
        return installed->proceed(bytesHeld, bytesToTake);
    // What the machine's budget allowed a moment ago still holds for as much.
    thread_local size_t allowed = 0;
    thread_local qint64 allowedAt = -1;
    const size_t wanted = bytesHeld + bytesToTake;
    const qint64 now = coarseMilliseconds();
    if (wanted <= allowed && now - allowedAt < ResidentEveryMilliseconds)
        return true;
    if (inSteps(wanted) > machineBudget())
        return wanted <= machineBudget();
    allowed = inSteps(wanted);
    allowedAt = now;
    return true;
}

size_t ClipControl::machineBudget()
{
    return size_t(platform::memoryBudgetLeft());
}

ClipControl::Scope::Scope(ClipControl &work)
    : control(work)
    , previous(installed)
{
    installed = &control;
}

ClipControl::Scope::~Scope()
{
    installed = previous;
    // The work is over: what it expected and never came to hold is no longer kept for it.
    control.expect(0);
}
