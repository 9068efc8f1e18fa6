#pragma once
#include <QtGlobal>

namespace platform {

// The machine's physical memory in bytes, or what a test set in its place; 0 where the system
// does not say.
qint64 physicalMemory();

// While one lives, physicalMemory() gives `bytes`: tests of what does not fit in the memory of
// a machine, on any machine.
class PhysicalMemoryForTests
{
public:
    explicit PhysicalMemoryForTests(qint64 bytes);
    ~PhysicalMemoryForTests();
    PhysicalMemoryForTests(const PhysicalMemoryForTests &) = delete;
    PhysicalMemoryForTests &operator=(const PhysicalMemoryForTests &) = delete;
};

} // namespace platform
