#include "platform/freedmemory.h"

#include "platform/glibcinternals.h"

#include <QThreadPool>

#include <cstdlib> // names the C library in use
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

std::mutex countLock;
int mergingAtOnce = 0;

#if defined(__GLIBC__)
// Set as the program is loaded, before any worker thread makes a heap of its own.
[[maybe_unused]] const bool heapRoomSet = mallopt(M_TOP_PAD, HeapRoomBytes) == 1;
#endif

} // namespace

FreedBlocksMergedAtOnce::FreedBlocksMergedAtOnce()
{
    const std::lock_guard<std::mutex> lock(countLock);
    if (mergingAtOnce++ == 0) {
#if defined(__GLIBC__)
        // No block is small enough to be kept aside. The library first merges those it
        // holds in the main arena.
        mallopt(M_MXFAST, 0);
#endif
    }
}

FreedBlocksMergedAtOnce::~FreedBlocksMergedAtOnce()
{
    const std::lock_guard<std::mutex> lock(countLock);
    if (--mergingAtOnce == 0) {
#if defined(__GLIBC__)
        mallopt(M_MXFAST, DefaultFastBlockBytes);
        // The whole free pages go back to the system, in a thread of its own: each arena
        // is held only while its own pages go. Once the program's pool has gone (at its
        // very end), here.
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([] { malloc_trim(0); });
        else
            malloc_trim(0);
#endif
    }
}

} // namespace platform
