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

StepEntry stepEntry(const MotionState &s, int axis)
{
    const double position = axis == 0 ? s.P.x : s.P.y;
    const double steps = axis == 0 ? position * 5000 / 80 : position * 5000 / 40;
    return {int(std::lround(steps)), s.partTime};
}

void addStepEntry(std::vector<StepEntry> &entries, const StepEntry &e)
{
    if (!entries.empty() && (e.steps == entries.back().steps || isAlmostEqual(e.time, entries.back().time, 1e-8)))
        return;
    entries.push_back(e);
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

bool timeGoesBack(const MotionState &s, const MotionState *before)
{
    return !std::isfinite(s.partTime) || (before && s.partTime < before->partTime);
}

void printTimeGoingBack(int k, double time, double before)
{
    std::printf("ERROR:: getTimerParams: time goes back at sample %d (%.6f s after %.6f s); no timer values\n", k,
                time, before);
}

void printTimerParams(const TimerParams &t, int axis)
{
    const char letter = axis == 0 ? 'x' : 'y';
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
