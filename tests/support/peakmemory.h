#pragma once
// The resident memory of this test process, for tests that bound what an operation holds.
#include <QtGlobal>

namespace libtest {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKb(const char *field);

// Sets the peak resident memory back to what the process holds now; false where the system
// does not allow it.
bool resetPeakMemory();

// The peak resident memory from its making on.
struct PeakMemory
{
    PeakMemory()
        : resettable(resetPeakMemory())
        , startKb(statusKb("VmRSS"))
    {
    }
    // By how many kB the peak passed what the process held at the start.
    qint64 grownKb() const { return statusKb("VmHWM") - startKb; }

    const bool resettable;
    const qint64 startKb;
};

// The sanitizer builds run the same code several times slower and hold freed memory back.
#if defined(__SANITIZE_ADDRESS__)
constexpr double SanitizerFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double SanitizerFactor = 4;
#else
constexpr double SanitizerFactor = 1;
#endif
#else
constexpr double SanitizerFactor = 1;
#endif
// What AddressSanitizer holds back of the memory freed, at most (its quarantine's default size).
constexpr double SanitizerHeldBackMb = SanitizerFactor > 1 ? 256 : 0;

} // namespace libtest
