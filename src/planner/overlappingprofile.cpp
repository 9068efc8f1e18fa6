/*
 * Steps both axes through their two constant-jerk phases on one shared clock, each from its own
 * start state and with its own switch time, and collects the samples in time order.
 */
#include "planner/overlappingprofile.h"

#include <cmath>

namespace overlappingProfile {

namespace {

AxisState advance(const AxisState &s, double j, double t)
{
    return {s.p + s.v * t + s.a * t * t / 2 + j * t * t * t / 6, s.v + s.a * t + j * t * t / 2, s.a + j * t};
}

// One axis walked through its two jerk phases.
struct AxisWalk
{
    AxisState start;
    double switchTime;
    double J1;
    double J2;
    bool switched = false;
    double since = 0;

    // Needs t not to fall between calls: the first t past switchTime moves start to the switch
    // state for good, and later times count from there.
    AxisState at(double t, double *jerk)
    {
        if (!switched && t > switchTime) {
            start = advance(start, J1, switchTime);
            since = switchTime;
            switched = true;
        }
        *jerk = switched ? J2 : J1;
        return advance(start, *jerk, t - since);
    }
};

} // namespace

std::vector<Sample> sampleProfile(const OverlappingParams &p, const AxisState &x0, const AxisState &y0, int steps,
                                  bool endAtT)
{
    std::vector<Sample> samples;
    // Negated so that a NaN duration is refused as well as -1.
    if (!(p.T >= 0))
        return samples;
    AxisWalk x{x0, p.alphaX * p.T, p.J1x, p.J2x};
    AxisWalk y{y0, p.alphaY * p.T, p.J1y, p.J2y};
    double t = 0;
    // Bounded by the count as well: a profile of duration 0 would never advance t.
    for (int k = 0; k <= steps && t <= p.T; ++k, t += p.T / steps) {
        Sample s;
        s.t = t;
        s.x = x.at(t, &s.jx);
        s.y = y.at(t, &s.jy);
        samples.push_back(s);
    }
    // With 20 steps, the added-up time can land just above T, leaving 20 samples; T itself then
    // becomes the 21st.
    if (endAtT && p.T > 0 && int(samples.size()) == steps) {
        Sample s;
        s.t = p.T;
        s.x = x.at(p.T, &s.jx);
        s.y = y.at(p.T, &s.jy);
        samples.push_back(s);
    }
    return samples;
}

} // namespace overlappingProfile
