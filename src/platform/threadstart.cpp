#include "platform/threadstart.h"

#include <QDebug>

#include <atomic>

namespace platform {

namespace {
std::atomic<int> failingStarts{0};
} // namespace

bool startThread(QThread *thread, QThread::Priority priority)
{
    int failing = failingStarts.load();
    while (failing > 0 && !failingStarts.compare_exchange_weak(failing, failing - 1)) {
    }
    if (failing > 0) {
        qWarning() << "platform::startThread: a thread could not be made (a test's)";
        return false;
    }
    thread->start(priority);
    // A thread that could not be made is neither running nor finished.
    return thread->isRunning() || thread->isFinished();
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
