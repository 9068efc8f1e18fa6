/*
 * Gives the memory size from sysconf unless one atomic holds a test's value of 0 or more;
 * PhysicalMemoryForTests sets it and its destructor puts back -1.
 */
#include "platform/physicalmemory.h"

#include <atomic>
#include <unistd.h>

namespace platform {

namespace {
// Set by a test; negative: none.
std::atomic<qint64> setForTests{-1};
} // namespace

qint64 physicalMemory()
{
    const qint64 set = setForTests.load();
    if (set >= 0)
        return set;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Multiplied in 64 bits: 2097152 pages of 4096 bytes are 8 GiB, too much for a 32-bit long.
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

PhysicalMemoryForTests::PhysicalMemoryForTests(qint64 bytes)
{
    setForTests.store(bytes);
}

PhysicalMemoryForTests::~PhysicalMemoryForTests()
{
    setForTests.store(-1);
}

} // namespace platform
