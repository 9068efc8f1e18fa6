#pragma once
// Workers are started through here, and the start is checked: where the system has no room for
// another thread, the step says so ("The United Object could not be started: the system has no
// room for another thread. Nothing was added.") and its wait box goes, instead of waiting for a
// worker that never runs.
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QString>
#include <QThread>

#include "platform/libraryallocator.h"

#include <utility>

class QThreadPool;

namespace platform {

// The stack each thread of the program's own gets (0: the system's, under a sanitizer, whose
// frames are larger). Left to the system, a thread's stack takes 8 MB of address space, which
// counts where the address space is capped; the program's threads walk their data without deep
// recursion (groups nested 64 deep in a document, 256 in an SVG file at most).
constexpr uint WorkerStackBytes =
#if VT_LIBRARY_ALLOCATOR
    2u << 20;
#else
    0;
#endif

// Gives the thread, or the pool's threads made from now on, the stack of WorkerStackBytes
// where none was set.
void giveWorkerStack(QThread *thread);
void giveWorkerStacks(QThreadPool *pool);

// Starts the thread (with the stack of giveWorkerStack); false when it could not be made (it
// then never runs nor reports finished).
bool startThread(QThread *thread, QThread::Priority priority = QThread::InheritPriority);

// What a step says when its worker could not be started: "<failed>: the system has no room
// for another thread. <outcome>", where failed says what ("The nesting could not be started").
QString threadStartFailedText(const QString &failed, const QString &outcome = QStringLiteral("Nothing was added."));

// Runs work() in a thread of its own, its result reported through the watcher as a
// QtConcurrent task's is. False, the watcher never finishing, when the thread could not be made.
template<typename T, typename Work>
bool runInThread(QFutureWatcher<T> *watcher, Work work)
{
    QFutureInterface<T> promise;
    promise.reportStarted();
    QThread *thread = QThread::create([promise, work = std::move(work)]() mutable {
        promise.reportResult(work());
        promise.reportFinished();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (!startThread(thread)) {
        delete thread;
        return false;
    }
    watcher->setFuture(promise.future());
    return true;
}

// Has the calling worker thread give way to the GUI thread when both want a processor: work
// that keeps every core busy for seconds (pictures filled in bands side by side) would
// otherwise hold the window's turns up as long as the system shares the processors out among
// them. Once per thread; where the system cannot, nothing changes.
void giveWayToTheWindow();

// While one lives, the next `starts` starts of a thread fail as where the system has no room
// for another thread.
class ThreadStartFailureForTests
{
public:
    explicit ThreadStartFailureForTests(int starts = 1);
    ~ThreadStartFailureForTests();
    ThreadStartFailureForTests(const ThreadStartFailureForTests &) = delete;
    ThreadStartFailureForTests &operator=(const ThreadStartFailureForTests &) = delete;
};

} // namespace platform
