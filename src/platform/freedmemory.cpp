#include "platform/freedmemory.h"

#include <cstdlib> // names the C library in use

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void mergeFreedBlocks()
{
#if defined(__GLIBC__)
    // Merges the kept-aside blocks of every arena (objects read by a worker thread were
    // allocated in that thread's arena) and gives whole free pages back to the system.
    malloc_trim(0);
#endif
}

} // namespace platform
