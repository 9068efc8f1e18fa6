#include "platform/glibcinternals.h"

#include <cstring>

namespace platform {

std::uintptr_t workersHeapOf(void *block)
{
    if (!GlibcHeapKnown || !block)
        return 0;
    // The chunk's size word, whose three lowest bits the library uses as flags.
    constexpr std::size_t NonMainArena = 4;
    std::size_t word;
    std::memcpy(&word, static_cast<const char *>(block) - sizeof(word), sizeof(word));
    if ((word & NonMainArena) == 0)
        return 0;
    return std::uintptr_t(block) & ~(WorkerHeapSpan - 1);
}

} // namespace platform
