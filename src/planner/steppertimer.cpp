#include "planner/steppertimer.h"

#include "planner/tolerance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace trajectoryPlanner {

namespace {
constexpr double TimerHz = 300000;

// ARR = 300000 / rate - 1 truncated, as the 32-bit register holds it (a negative value
// wraps); values beyond 64 bits saturate before the wrap.
std::uint32_t reloadValue(double rate)
{
    const double raw = std::trunc(TimerHz / rate - 1);
    std::int64_t value = 0;
    if (raw >= 9.0e18)
        value = INT64_MAX;
    else if (raw <= -9.0e18)
        value = INT64_MIN;
    else if (!std::isnan(raw))
        value = std::int64_t(raw);
    return std::uint32_t(value);
}
} // namespace

std::vector<StepEntry> stepEntries(const std::vector<MotionState> &states, int axis)
{
    std::vector<StepEntry> entries;
    if (axis != 0 && axis != 1)
        return entries;
    for (const MotionState &s : states) {
        const double position = axis == 0 ? s.P.x : s.P.y;
        const double steps = axis == 0 ? position * 5000 / 80 : position * 5000 / 40;
        entries.push_back({int(std::lround(steps)), s.partTime});
    }
    std::vector<StepEntry> merged;
    for (const StepEntry &e : entries) {
        if (!merged.empty()
            && (e.steps == merged.back().steps || isAlmostEqual(e.time, merged.back().time, 1e-8)))
            continue;
        merged.push_back(e);
    }
    return merged;
}

TimerParams timerParams(const std::vector<StepEntry> &entries)
{
    TimerParams t;
    for (size_t k = 1; k < entries.size(); ++k) {
        if (!(entries[k].time >= entries[k - 1].time)) {
            t.refused = true;
            return t;
        }
    }
    double timerTime = 0;
    for (size_t k = 1; k < entries.size(); ++k) {
        const StepEntry &p = entries[k - 1], &e = entries[k];
        const int d = std::abs(e.steps - p.steps);
        const double rate = d / (e.time - timerTime);
        const std::uint32_t arr = reloadValue(rate);
        timerTime += double(std::uint32_t(arr + 1u)) * d / TimerHz;
        t.maxArr = std::max(t.maxArr, arr);
        t.minArr = std::min(t.minArr, arr);
        t.totalSteps += d;
        t.runs.push_back({int(k - 1), int(t.totalSteps), p.steps, p.time, timerTime, rate, arr,
                          std::uint16_t(d - 1), e.steps > p.steps ? 1 : -1});
    }
    return t;
}

int firstSampleGoingBack(const std::vector<MotionState> &states)
{
    for (size_t k = 0; k < states.size(); ++k) {
        if (!std::isfinite(states[k].partTime) || (k > 0 && states[k].partTime < states[k - 1].partTime))
            return int(k);
    }
    return -1;
}

void getTimerParams(const std::vector<MotionState> &states, int axis)
{
    const int back = firstSampleGoingBack(states);
    if (back >= 0) {
        // A run ending before it starts would need a negative time: no timer values at all.
        std::printf("ERROR:: getTimerParams: time goes back at sample %d (%.6f s after %.6f s); no timer values\n",
                    back, states[size_t(back)].partTime, back > 0 ? states[size_t(back) - 1].partTime : 0.0);
        return;
    }
    const std::vector<StepEntry> entries = stepEntries(states, axis);
    // Nothing to convert: no samples, or an axis other than x and y.
    if (entries.empty())
        return;
    const char letter = axis == 0 ? 'x' : 'y';
    const TimerParams t = timerParams(entries);
    for (const TimerRun &r : t.runs) {
        if (r.arr > 65535)
            std::printf("\n\nERROR:: getTimerParams: ARR value exceeded for %c axis! ARR:%ld\n", letter,
                        long(std::int32_t(r.arr)));
        std::printf("%d:\t totalSteps:%6d\tstep:%6d\ttime%8.4f %8.4f\tsteps/time:%12.4fHz\tARR:%6d\tRCR:%6d\tDir:%4d\n",
                    r.index, r.totalSteps, r.step, r.time, r.timerTime, r.rate, int(r.arr), int(r.rcr), r.direction);
    }
    std::printf("TotalSteps : %ld\tminARR:%ld\t(%14.6f ms)\tmaxARR:%ld\n", t.totalSteps, long(t.minArr),
                (double(t.minArr) + 1) * 1000 / TimerHz, long(t.maxArr));
}

} // namespace trajectoryPlanner
