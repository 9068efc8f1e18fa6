#pragma once
// How the loops of one clipping call ask, every few thousand steps and at the cost of a count
// otherwise, whether they may go on: ClipControl::withinBudget with what the call's structures
// hold. Once it says stop, every later step says so too, and the call gives up.
#include "tools/clipcontrol.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

class ClipWork
{
public:
    // Unasked, the work never stops.
    explicit ClipWork(bool asked = true)
        : asked(asked)
    {
    }

    // One step of the work (n steps): false once the call is to stop.
    bool step(size_t n = 1)
    {
        steps += n;
        return steps < Every ? !halted : ask();
    }

    // Asks at once.
    bool ask()
    {
        steps = 0;
        if (!halted && asked)
            halted = !ClipControl::withinBudget(heldBytes + phaseBytes);
        return !halted;
    }

    bool stopped() const { return halted; }

    // The bytes the call's structures hold from one phase to the next, and those of the phase
    // under way (set again as they grow).
    void setHeld(size_t bytes) { heldBytes = bytes; }
    size_t held() const { return heldBytes; }
    void setPhase(size_t bytes) { phaseBytes = bytes; }

    template<typename T>
    static size_t bytesOf(const std::vector<T> &v)
    {
        return v.capacity() * sizeof(T);
    }
    template<typename T>
    static size_t bytesOf(const std::deque<T> &d)
    {
        return d.size() * sizeof(T);
    }

    // std::sort, asking between runs of a few milliseconds: a long range is sorted in runs that
    // are then merged, through a buffer as large as the range. False, the range in no order,
    // when the call is to stop.
    template<typename It, typename Less>
    bool sort(It begin, It end, const Less &less)
    {
        using T = typename std::iterator_traits<It>::value_type;
        const size_t n = size_t(end - begin);
        if (n <= SortRun) {
            std::sort(begin, end, less);
            return step(n * 8);
        }
        for (size_t at = 0; at < n; at += SortRun) {
            std::sort(begin + long(at), begin + long(std::min(at + SortRun, n)), less);
            if (!ask())
                return false;
        }
        const std::unique_ptr<T[]> buffer(new T[n]);
        const size_t phase = phaseBytes;
        phaseBytes += n * sizeof(T);
        bool inBuffer = false;
        for (size_t width = SortRun; width < n && !halted; width *= 2) {
            for (size_t lo = 0; lo < n && !halted; lo += 2 * width) {
                const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
                if (inBuffer)
                    std::merge(std::make_move_iterator(buffer.get() + long(lo)), std::make_move_iterator(buffer.get() + long(mid)),
                               std::make_move_iterator(buffer.get() + long(mid)), std::make_move_iterator(buffer.get() + long(hi)),
                               begin + long(lo), less);
                else
                    std::merge(std::make_move_iterator(begin + long(lo)), std::make_move_iterator(begin + long(mid)),
                               std::make_move_iterator(begin + long(mid)), std::make_move_iterator(begin + long(hi)),
                               buffer.get() + long(lo), less);
                ask();
            }
            inBuffer = !inBuffer;
        }
        if (inBuffer && !halted)
            std::move(buffer.get(), buffer.get() + long(n), begin);
        phaseBytes = phase;
        return !halted;
    }

private:
    // About a millisecond of the slowest steps.
    static constexpr size_t Every = 4096;
    static constexpr size_t SortRun = size_t(1) << 15;
    const bool asked;
    size_t steps = 0;
    bool halted = false;
    size_t heldBytes = 0, phaseBytes = 0;
};
