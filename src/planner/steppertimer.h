#pragma once
// Timer values for a stepper driver: the planned motion of one axis is cut into runs of
// steps between consecutive samples; each run gets the reload value ARR (timer ticks per
// step, minus 1) of a 300000 Hz timer and the repetition count RCR (steps minus 1). ARR
// holds 16 bits: where an axis stands still for longer than the longest step period (65536
// ticks, about 0.22 s), a pause (direction 0: RCR + 1 periods of ARR + 1 ticks without a
// step) takes up the time before the run's steps.

#include "planner/trajectorytypes.h"

#include <cstdint>
#include <vector>

namespace trajectoryPlanner {

struct StepEntry
{
    int steps;   // the axis position in steps
    double time; // seconds since the start of the plan
};

struct TimerRun
{
    int index;        // the run's first entry
    int totalSteps;   // steps so far, this run included
    int step;         // position of the first entry
    double time;      // time of the first entry
    double timerTime; // time the timer has used, this run included
    double rate;      // steps per second; 0 for a pause
    std::uint32_t arr;
    std::uint16_t rcr;
    int direction; // 1 or -1; 0 for a pause
};

struct TimerParams
{
    // The entries' times go back somewhere (or are not numbers): there are no runs.
    bool refused = false;
    std::vector<TimerRun> runs;
    long totalSteps = 0;
    // Of the runs that step (pauses are not step periods).
    std::uint32_t minArr = 1000000;
    std::uint32_t maxArr = 0;
};

// Axis 0 is x (62.5 steps per mm), 1 is y (125); positions round to the nearest step,
// halves away from zero. Neighbouring entries with the same step count or the same time
// (within 1e-8) keep only the first. The states are any list of samples in order: a plan's
// own store, or a vector.
template <class States>
std::vector<StepEntry> stepEntries(const States &states, int axis);
// The runs between the entries, each preceded by a pause where its steps would be slower
// than the longest step period; refused when an entry's time lies before the one before it,
// where a run would need a negative time. A run that would need less than a tick per step
// gets one tick, and the runs after it make up the time.
TimerParams timerParams(const std::vector<StepEntry> &entries);

// The first sample whose time lies before the time of the sample before it (or is not a
// number); -1 when time never goes back.
template <class States>
int firstSampleGoingBack(const States &states);

// Prints every run and the summary to standard output. A plan whose time goes back gets one
// error line and no timer values.
template <class States>
void getTimerParams(const States &states, int axis);

// ---- What the templates share

// The entry of one sample's position.
StepEntry stepEntry(const MotionState &s, int axis);
// Appends an entry unless it repeats the last one's step count or time.
void addStepEntry(std::vector<StepEntry> &entries, const StepEntry &e);
bool timeGoesBack(const MotionState &s, const MotionState *before);
void printTimeGoingBack(int k, double time, double before);
void printTimerParams(const TimerParams &t);

template <class States>
std::vector<StepEntry> stepEntries(const States &states, int axis)
{
    std::vector<StepEntry> entries;
    if (axis != 0 && axis != 1)
        return entries;
    for (const MotionState &s : states)
        addStepEntry(entries, stepEntry(s, axis));
    return entries;
}

template <class States>
int firstSampleGoingBack(const States &states)
{
    const MotionState *before = nullptr;
    int k = 0;
    for (const MotionState &s : states) {
        if (timeGoesBack(s, before))
            return k;
        before = &s;
        ++k;
    }
    return -1;
}

template <class States>
void getTimerParams(const States &states, int axis)
{
    const int back = firstSampleGoingBack(states);
    if (back >= 0) {
        // A run ending before it starts would need a negative time: no timer values at all.
        printTimeGoingBack(back, states[size_t(back)].partTime, back > 0 ? states[size_t(back) - 1].partTime : 0.0);
        return;
    }
    const std::vector<StepEntry> entries = stepEntries(states, axis);
    // Nothing to convert: no samples, or an axis other than x and y.
    if (entries.empty())
        return;
    printTimerParams(timerParams(entries));
}

} // namespace trajectoryPlanner
