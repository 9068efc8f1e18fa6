#include "platform/libraryheap.h"
#include "platform/glibcinternals.h"

#include <cstdio>
#include <cstdlib> // names the C library in use
#include <cstring>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

#if defined(__GLIBC__) && VT_LIBRARY_ALLOCATOR
// The number after `attribute="` in `line`; -1 where the line has none.
qint64 attributeOf(const char *line, const char *attribute)
{
    const char *at = std::strstr(line, attribute);
    if (!at)
        return -1;
    at += std::strlen(attribute);
    char *end = nullptr;
    const long long value = std::strtoll(at, &end, 10);
    return end != at ? qint64(value) : -1;
}

// What the report of the library's heaps says can be handed out again (see
// heapAddressSpaceReusable), from its text, a heap at a time: each heap's free blocks (its
// "fast" and "rest" totals, the latter with the heap's unused end), and for a worker's heap the
// span it reserved (its number of "subheaps" spans) less what of them it has taken ("aspace"
// total).
qint64 reusableIn(const char *report)
{
    qint64 reusable = 0;
    bool inHeap = false, workers = false;
    qint64 spans = 0, taken = 0;
    for (const char *line = report; line && *line;) {
        const char *next = std::strchr(line, '\n');
        if (!std::strncmp(line, "<heap nr=", 9)) {
            inHeap = true;
            workers = attributeOf(line, "nr=\"") > 0;
            spans = taken = 0;
        } else if (inHeap && !std::strncmp(line, "</heap>", 7)) {
            inHeap = false;
            if (workers && spans > 0)
                reusable += qMax<qint64>(0, spans * qint64(WorkerHeapSpan) - taken);
        } else if (inHeap && (!std::strncmp(line, "<total type=\"fast\"", 18) ||
                              !std::strncmp(line, "<total type=\"rest\"", 18))) {
            reusable += qMax<qint64>(0, attributeOf(line, "size=\""));
        } else if (inHeap && !std::strncmp(line, "<aspace type=\"total\"", 20)) {
            taken = qMax<qint64>(0, attributeOf(line, "size=\""));
        } else if (inHeap && !std::strncmp(line, "<aspace type=\"subheaps\"", 23)) {
            spans = qMax<qint64>(0, attributeOf(line, "size=\""));
        }
        line = next ? next + 1 : nullptr;
    }
    return reusable;
}

int heapsForProcessors()
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return int(qBound<long>(4, processors, 64));
}

// The number of heaps the library may make for threads that allocate at once, set as the program
// is loaded: the number of the machine's processors (the program's pools and readers run no more
// threads at once than that), and at least 4. Left to itself, the library makes up to eight for
// each processor, each holding 64 MB of address space from the moment it is made (half of it
// writable at once, see HeapRoomBytes): the program's 29 threads held 28 heaps, 1.8 GB of its
// 2.4 GB of address space, as it started on 8 processors; with 8 heaps it holds 0.97 GB, and
// documents open as fast.
[[maybe_unused]] const bool heapsSet = mallopt(M_ARENA_MAX, heapsForProcessors()) == 1;
#endif

} // namespace

qint64 heapAddressSpaceReusable()
{
#if defined(__GLIBC__) && VT_LIBRARY_ALLOCATOR
    if (!GlibcHeapKnown)
        return 0;
    char *text = nullptr;
    size_t length = 0;
    FILE *report = open_memstream(&text, &length);
    if (!report)
        return 0;
    const bool written = malloc_info(0, report) == 0;
    const bool closed = std::fclose(report) == 0;
    const qint64 reusable = written && closed && text ? reusableIn(text) : 0;
    std::free(text);
    return reusable;
#else
    return 0;
#endif
}

} // namespace platform
