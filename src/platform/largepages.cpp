#include "platform/largepages.h"

#include <cstdint>
#include <cstdlib> // names the C library in use
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void heapInLargePages()
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE) && UINTPTR_MAX > 0xffffffffu
    // The C library gives the heap of a worker thread a span of 64 MB of addresses of its
    // own, aligned to that size, and marks the blocks it hands out from such a heap (the
    // third lowest bit of the word before a block). The span is made usable a part at a time;
    // what the system is told of the span holds for the parts made usable later.
    constexpr std::uintptr_t HeapSpan = std::uintptr_t(64) << 20;
    constexpr std::size_t FromAWorkersHeap = 4;
    thread_local std::uintptr_t named = 0;
    void *probe = std::malloc(1);
    if (!probe)
        return;
    const std::uintptr_t at = std::uintptr_t(probe);
    std::size_t word;
    std::memcpy(&word, reinterpret_cast<const char *>(at - sizeof(word)), sizeof(word));
    std::free(probe);
    const std::uintptr_t heap = at & ~(HeapSpan - 1);
    if ((word & FromAWorkersHeap) == 0 || heap == named)
        return;
    named = heap;
    madvise(reinterpret_cast<void *>(heap), HeapSpan, MADV_HUGEPAGE);
#endif
}

} // namespace platform
