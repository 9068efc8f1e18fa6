#include "platform/threadstart.h"

#include <QDebug>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {
std::atomic<int> failingStarts{0};
} // namespace

void giveWorkerStack(QThread *thread)
{
    if (thread->stackSize() == 0)
        thread->setStackSize(WorkerStackBytes);
}

void giveWorkerStacks(QThreadPool *pool)
{
    if (pool->stackSize() == 0)
        pool->setStackSize(WorkerStackBytes);
}

bool startThread(QThread *thread, QThread::Priority priority)
{
    int failing = failingStarts.load();
    while (failing > 0 && !failingStarts.compare_exchange_weak(failing, failing - 1)) {
    }
    if (failing > 0) {
        qWarning() << "platform::startThread: a thread could not be made (a test's)";
        return false;
    }
    giveWorkerStack(thread);
    thread->start(priority);
    // A thread that could not be made is neither running nor finished.
    return thread->isRunning() || thread->isFinished();
}

void giveWayToTheWindow()
{
    // A niceness of its own for the thread (Linux gives each thread one): five steps lower
    // weighs it at a third of the GUI thread's.
    constexpr int Lower = 5;
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, qMin(now + Lower, 19));
}

QString threadStartFailedText(const QString &failed, const QString &outcome)
{
    return QStringLiteral("%1: the system has no room for another thread. %2").arg(failed, outcome);
}

ThreadStartFailureForTests::ThreadStartFailureForTests(int starts)
{
    failingStarts = starts;
}

ThreadStartFailureForTests::~ThreadStartFailureForTests()
{
    failingStarts = 0;
}

} // namespace platform
