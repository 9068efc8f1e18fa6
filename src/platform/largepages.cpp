#include "platform/largepages.h"
#include "platform/glibcinternals.h"

#include <QFile>

#include <cstdint>
#include <cstdlib> // names the C library in use

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void heapInLargePages()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Where the C library keeps a worker thread's heap, and how a block tells it came from one,
    // is the library's own (see glibcinternals.h).
    if (!GlibcHeapKnown)
        return;
    thread_local std::uintptr_t named = 0;
    void *probe = std::malloc(1);
    if (!probe)
        return;
    const std::uintptr_t heap = workersHeapOf(probe);
    std::free(probe);
    if (heap == 0 || heap == named)
        return;
    named = heap;
    madvise(reinterpret_cast<void *>(heap), WorkerHeapSpan, MADV_HUGEPAGE);
#endif
}

namespace {

// The C library's tunable for large pages under its heaps: 1 asks the system for them.
constexpr char LargePagesTunable[] = "glibc.malloc.hugetlb";

} // namespace

QByteArray tunablesForLargeHeapPages(const QByteArray &tunables, const QByteArray &systemSetting)
{
    // Only where the system lays large pages on request does asking change anything.
    if (!systemSetting.contains("[madvise]"))
        return QByteArray();
    for (const QByteArray &tunable : tunables.split(':')) {
        if (tunable.startsWith(QByteArray(LargePagesTunable) + '='))
            return QByteArray(); // set already, by the user or by an earlier start
    }
    const QByteArray setting = QByteArray(LargePagesTunable) + "=1";
    return tunables.isEmpty() ? setting : tunables + ':' + setting;
}

void restartWithLargeHeapPages(char **argv)
{
#if defined(__GLIBC__)
    if (!argv || !argv[0])
        return;
    QFile system(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!system.open(QIODevice::ReadOnly))
        return;
    const QByteArray before = qgetenv(HeapTunablesVariable);
    const QByteArray tunables = tunablesForLargeHeapPages(before, system.readAll().trimmed());
    if (tunables.isNull())
        return;
    // The program's own file by its name (started by the link to it, the program would be
    // named after the link in the system's lists of processes).
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0 || length >= ssize_t(sizeof program - 1))
        return;
    program[length] = '\0';
    const bool wasSet = qEnvironmentVariableIsSet(HeapTunablesVariable);
    qputenv(HeapTunablesVariable, tunables);
    ::execv(program, argv);
    // Not started over: the program goes on as it is, its environment as it was.
    if (wasSet)
        qputenv(HeapTunablesVariable, before);
    else
        qunsetenv(HeapTunablesVariable);
#else
    (void)argv;
#endif
}

} // namespace platform
