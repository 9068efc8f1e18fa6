#pragma once
// What the transitions of both planner editions carry besides their samples: their kind and
// whether they are feasible. Transitions point at each other and are never copied.

class TransitionBase
{
public:
    enum Type { Line = 0, Corner = 1, Overlapping = 2 };

    TransitionBase() = default;
    TransitionBase(const TransitionBase &) = delete;
    TransitionBase &operator=(const TransitionBase &) = delete;
    virtual ~TransitionBase() = default;

    int type = Line;
    bool valid = false; // kept by line and overlapping transitions
};
