#pragma once
// What the program relies on of the C library's allocator beyond its documented interface, and
// nowhere else.
//
// A worker that fills much memory at once has its heap laid on large pages (largepages.h); that
// needs to know where the C library keeps a thread's heap, which no interface tells. Each
// declaration below says what it relies on; all were written against glibc 2.36 (Debian 12's)
// on 64-bit Linux. After an update of the C library, this is the one place to check.
//
// Under another C library, on a 32-bit system, or where another allocator stands in for the
// library's (AddressSanitizer's: see libraryallocator.h), none of it holds: GlibcHeapKnown is
// false there, and workersHeapOf answers as for a block of the main heap.
#include "platform/libraryallocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib> // names the C library in use

namespace platform {

#if defined(__GLIBC__) && UINTPTR_MAX > 0xffffffffu && VT_LIBRARY_ALLOCATOR
constexpr bool GlibcHeapKnown = true;
#else
constexpr bool GlibcHeapKnown = false;
#endif

// The address space the library reserves for each heap of a worker thread (each arena but the
// main one): HEAP_MAX_SIZE, twice the largest mmap threshold, 64 MB on a 64-bit system. The heap
// starts at a multiple of it; a heap that fills it goes on in another of the same size. The span
// is made usable a part at a time, and what the system is told of the span (madvise) holds for
// the parts made usable later. What of its spans a heap has not made usable yet is still to be
// had (heapAddressSpaceReusable in libraryheap.h: the library's report gives each heap's number
// of spans and what it has taken of them).
constexpr std::uintptr_t WorkerHeapSpan = std::uintptr_t(64) << 20;

// The start of the span (WorkerHeapSpan) of the worker thread's heap that holds a block malloc
// handed out (and that is not freed yet): its address rounded down to a multiple of the span
// (the library's heap_for_ptr). 0 where the block comes from the main heap, as the NON_MAIN_ARENA
// bit (4) of the size word that lies just before the block says.
std::uintptr_t workersHeapOf(void *block);

// The size up to which the library keeps freed blocks aside in its fast lists, when nobody has
// changed it (M_MXFAST's default, DEFAULT_MXFAST: 64 * sizeof(size_t) / 4, 128 bytes).
constexpr int DefaultFastBlockBytes = 64 * int(sizeof(std::size_t)) / 4;

} // namespace platform
