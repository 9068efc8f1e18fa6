#pragma once
// Work that checks a ClipControl (a boolean, Text to Outline) held at its first check until it
// is cancelled: a test acts while the work is surely under way, however fast the machine.
#include "geometry/clipcontrol.h"

#include <atomic>
#include <chrono>
#include <thread>

inline std::atomic<bool> workHeld{false};
inline std::atomic<bool> workReleased{false};

inline void holdUntilCancelled(ClipControl &control)
{
    workHeld = true;
    while (!control.cancelled() && !workReleased)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Holds every such work while it lives; lets it go at the end, whatever happened.
struct HeldWork
{
    HeldWork()
    {
        workHeld = false;
        workReleased = false;
        ClipControl::setCheckHook(holdUntilCancelled);
    }
    ~HeldWork()
    {
        workReleased = true;
        ClipControl::setCheckHook(nullptr);
    }
};
