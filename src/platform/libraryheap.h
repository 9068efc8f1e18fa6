#pragma once
// What the C library's heaps hold of the process's address space.
#include <QtGlobal>

namespace platform {

// The address space the C library's heaps hold and can hand out again without taking any more
// from the system: their free blocks (what the program freed and the heap keeps for its next
// blocks, given back to the system or not) and what the heaps of worker threads have reserved
// for themselves and not used yet. Where the process's address space is capped, this much of
// what it holds is still to be had. 0 where the library does not say (another allocator).
//
// It walks the heaps' lists of free blocks, each heap held while its lists are walked: a few
// milliseconds where very many blocks lie free, and nothing allocates in a heap meanwhile.
qint64 heapAddressSpaceReusable();

} // namespace platform
