#include "planner/steppertimer.h"

#include "planner/tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace trajectoryPlanner {

namespace {
constexpr double TimerHz = 300000;
// The longest period the 16-bit reload value gives: 65536 ticks.
constexpr std::uint32_t LongestArr = 65535;

// ARR = 300000 / rate - 1 truncated, within what the timer holds: a run too quick for one
// tick per step gets one tick (ARR 0), a run too slow is paused first (pauseBefore).
std::uint32_t reloadValue(double rate)
{
    const double raw = std::trunc(TimerHz / rate - 1);
    if (!(raw >= 0))
        return 0; // also a rate that is infinite or negative: the timer is behind
    return std::uint32_t(std::min(raw, double(LongestArr)));
}

// The pause before a run of d steps that has `available` seconds: whatever the steps cannot
// take up at the longest period, in whole ticks (none when the steps fill the time). A pause
// runs at most 65536 periods: the longest periods as often as needed, then the rest in
// periods that differ by at most a tick.
void pauseBefore(TimerParams &t, const StepEntry &p, int index, int d, double available, double &timerTime)
{
    constexpr double Longest = LongestArr + 1.0;
    double ticks = std::floor(available * TimerHz) - Longest * d;
    auto pause = [&](double period, double periods) {
        timerTime += period * periods / TimerHz;
        ticks -= period * periods;
        t.runs.push_back({index, int(t.totalSteps), p.steps, p.time, timerTime, 0, std::uint32_t(period - 1),
                          std::uint16_t(periods - 1), 0});
    };
    while (ticks > Longest * Longest)
        pause(Longest, Longest);
    if (ticks >= 1) {
        const double periods = std::ceil(ticks / Longest), period = std::floor(ticks / periods);
        const double longer = ticks - period * periods; // periods one tick longer
        if (longer > 0)
            pause(period + 1, longer);
        pause(period, periods - longer);
    }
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
        pauseBefore(t, p, int(k - 1), d, e.time - timerTime, timerTime);
        const double rate = d / (e.time - timerTime);
        const std::uint32_t arr = reloadValue(rate);
        timerTime += (arr + 1.0) * d / TimerHz;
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

void printTimerParams(const TimerParams &t)
{
    for (const TimerRun &r : t.runs) {
        std::printf("%d:\t totalSteps:%6d\tstep:%6d\ttime%8.4f %8.4f\tsteps/time:%12.4fHz\tARR:%6d\tRCR:%6d\tDir:%4d\n",
                    r.index, r.totalSteps, r.step, r.time, r.timerTime, r.rate, int(r.arr), int(r.rcr), r.direction);
    }
    std::printf("TotalSteps : %ld\tminARR:%ld\t(%14.6f ms)\tmaxARR:%ld\n", t.totalSteps, long(t.minArr),
                (double(t.minArr) + 1) * 1000 / TimerHz, long(t.maxArr));
}

} // namespace trajectoryPlanner
