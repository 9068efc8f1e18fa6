#pragma once
// How the loops of one clipping call ask, every few thousand steps and at the cost of a count
// otherwise, whether they may go on: ClipControl::withinBudget with what the call's structures
// hold. Once it says stop, every later step says so too, and the call gives up.
#include "geometry/clipcontrol.h"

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
    bool ask() { return take(0); }

    // Asks at once, before the call takes `bytes` more on top of what it holds: a list about to
    // be made or grown. False once the call is to stop.
    bool take(size_t bytes)
    {
        steps = 0;
        if (!halted && asked)
            halted = !ClipControl::withinBudget(heldBytes + phase(), bytes);
        return !halted;
    }

    // Room for one more entry in the list, asked for before a larger block is taken for it.
    // False once the call is to stop.
    template<typename T>
    bool roomForOne(std::vector<T> &v)
    {
        if (v.size() < v.capacity())
            return !halted;
        const size_t grown = std::max<size_t>(64, 2 * v.capacity());
        if (!take(grown * sizeof(T)))
            return false;
        v.reserve(grown);
        return true;
    }

    bool stopped() const { return halted; }
    // Stops the call from within, whatever the control says.
    void halt() { halted = true; }

    // The bytes the call's structures hold from one phase to the next, and those of the phase
    // under way (set again as they grow, or told by a gauge the phase keeps up to date, which
    // is read at each ask).
    void setHeld(size_t bytes) { heldBytes = bytes; }
    size_t held() const { return heldBytes; }
    void setPhase(size_t bytes) { phaseBytes = bytes; }
    class Gauge
    {
    public:
        virtual size_t bytes() const = 0;

    protected:
        ~Gauge() = default;
    };
    // While the phase has a gauge, its bytes are what the gauge says on top of setPhase()'s.
    void setGauge(const Gauge *g) { gauge = g; }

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

    // std::sort, asking between runs of a few milliseconds: a long range is cut in place by
    // quicksort's partitions into runs of at most SortRun, each then sorted on its own; no
    // buffer. A range whose partitions keep coming out lopsided is sorted whole. False, the
    // range in no order, when the call is to stop.
    template<typename It, typename Less>
    bool sort(It begin, It end, const Less &less)
    {
        using T = typename std::iterator_traits<It>::value_type;
        struct Range
        {
            It begin, end;
            int depth;
        };
        std::vector<Range> ranges{{begin, end, 0}};
        while (!ranges.empty()) {
            const Range range = ranges.back();
            ranges.pop_back();
            const size_t n = size_t(range.end - range.begin);
            if (n <= SortRun || range.depth > 48) {
                std::sort(range.begin, range.end, less);
                if (!step(n * 8))
                    return false;
                continue;
            }
            // The median of the first, middle and last as the pivot; those equal to it are
            // placed between the smaller and the larger and left.
            const It middle = range.begin + long(n / 2), last = range.end - 1;
            const T &a = *range.begin, &b = *middle, &c = *last;
            const T pivot = less(a, b) ? (less(b, c) ? b : less(a, c) ? c : a) : (less(a, c) ? a : less(b, c) ? c : b);
            const It smaller = std::partition(range.begin, range.end, [&](const T &x) { return less(x, pivot); });
            const It larger = std::partition(smaller, range.end, [&](const T &x) { return !less(pivot, x); });
            ranges.push_back({range.begin, smaller, range.depth + 1});
            ranges.push_back({larger, range.end, range.depth + 1});
            if (!step(2 * n))
                return false;
        }
        return true;
    }

private:
    // About a millisecond of the slowest steps.
    static constexpr size_t Every = 4096;
    static constexpr size_t SortRun = size_t(1) << 15;
    size_t phase() const { return phaseBytes + (gauge ? gauge->bytes() : 0); }

    const bool asked;
    size_t steps = 0;
    bool halted = false;
    size_t heldBytes = 0, phaseBytes = 0;
    const Gauge *gauge = nullptr;
};
