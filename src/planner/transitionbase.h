#pragma once
// What the transitions of both planner editions carry besides their samples: their kind and
// whether they are feasible. Transitions point at each other and are never copied.

class TransitionBase
{
public:
    enum Type { Line = 0, Corner = 1, Overlapping = 2 };
    // Tag of the constructors that only set a transition up between its corners: the plan
    // comes later.
    struct Unplanned
    {
    };

    TransitionBase() = default;
    TransitionBase(const TransitionBase &) = delete;
    TransitionBase &operator=(const TransitionBase &) = delete;
    virtual ~TransitionBase() = default;

    int type = Line;
    bool valid = false; // kept by line and overlapping transitions
};
