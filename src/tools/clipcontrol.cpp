/*
 * Decides for long work whether it may go on holding the bytes it reports. withinBudget() asks the
 * control that a Scope put in the thread-local pointer, and that control's proceed() answers; with
 * none installed, the bytes are compared with the machine's budget. Scopes on one thread must end
 * in the reverse order of their making, since each puts back the pointer it found.
 */
#include "tools/clipcontrol.h"

#include "platform/memorybudget.h"

namespace {
thread_local ClipControl *installed = nullptr;
}

std::atomic<ClipControl::CheckHook> ClipControl::checkHook{nullptr};

ClipControl::ClipControl()
    : budgetBytes(machineBudget())
{
}

bool ClipControl::proceed(size_t bytesHeld)
{
    if (const CheckHook hook = checkHook.load(std::memory_order_acquire))
        hook(*this);
    // The first reason sticks: a cancel after OverBudget does not replace it.
    if (stopReason.load(std::memory_order_relaxed) != NotStopped)
        return false;
    if (cancelled())
        stopReason.store(Cancelled, std::memory_order_relaxed);
    else if (bytesHeld > budgetBytes || (!ownBudget && !memory.mayHold(qint64(bytesHeld))))
        stopReason.store(OverBudget, std::memory_order_relaxed);
    return stopReason.load(std::memory_order_relaxed) == NotStopped;
}

void ClipControl::setCheckHook(CheckHook hook)
{
    checkHook.store(hook, std::memory_order_release);
}

ClipControl *ClipControl::current()
{
    return installed;
}

bool ClipControl::withinBudget(size_t bytesHeld)
{
    if (installed)
        return installed->proceed(bytesHeld);
    return bytesHeld <= machineBudget();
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
