/*
 * Plans a polyline edge by edge: each window of points looks ahead, its first transition is kept
 * and its second corner becomes the start of the next window. In a window an edge begins as a line
 * or, where that is not feasible, as an overlapping transition; passes in both directions then
 * re-plan, because slowing a corner for one edge affects its neighbour. The committed chain is
 * repaired before it is sampled, and the samples are joined on one time axis. Transitions point to
 * their corners without owning them, so the corners must stay alive as long.
 */
#include "planner/trajectoryplan.h"

#include "planner/trajectoryline.h"
#include "planner/trajectoryoverlapping.h"
#include "planner/physicalmotion.h"

#include <algorithm>
#include <cstdio>

namespace trajectoryPlanner {

TrajectoryPlan::TrajectoryPlan(std::vector<Point2D> points, double vMax, double aMax, double jMax,
                               double cornerTolerance)
    : TrajectoryPlan(std::move(points), vMax, aMax, jMax, cornerTolerance, Deferred())
{
    // Called from a constructor, this reaches TrajectoryPlan's own keepPhysical and no override. A
    // subclass that replaces that step has to use the Deferred constructor and call plan() itself.
    plan();
}

TrajectoryPlan::TrajectoryPlan(std::vector<Point2D> points, double vMax, double aMax, double jMax,
                               double cornerTolerance, Deferred)
    : points(std::move(points))
{
    // The parameters hide the globals of the same names, so the qualification is needed. The
    // limits must be set before plan(), since the transitions read them while planning.
    trajectoryPlanner::vMax = vMax;
    trajectoryPlanner::aMax = aMax;
    trajectoryPlanner::jMax = jMax;
    trajectoryPlanner::cornerTolerance = cornerTolerance;
}

namespace {

// The committed transitions and the corners they join, for the final check of the plan.
struct StandaloneChain
{
    using Corner = CornerTransition;

    // References to the plan's own lists, so a transition replaced through this struct is replaced
    // in the plan.
    std::vector<std::unique_ptr<CornerTransition>> &corners;
    std::vector<std::unique_ptr<MotionTransition>> &transitions;

    int edges() const { return int(transitions.size()); }
    Corner &corner(int k) { return *corners[size_t(k)]; }
    MotionTransition &transition(int e) { return *transitions[size_t(e)]; }
    // These casts are unchecked: the caller must know the type of transition e first.
    LineTransition &line(int e) { return static_cast<LineTransition &>(transition(e)); }
    OverlappingTransition &overlapping(int e) { return static_cast<OverlappingTransition &>(transition(e)); }
    Corner &startOf(int e) { return corner(e); }
    Corner &endOf(int e) { return corner(e + 1); }
    double edgeLength(int e) const { return Line2D(corners[size_t(e)]->pc, corners[size_t(e) + 1]->pc).length; }
    physicalMotion::Segment segment(int e) const
    {
        const Point2D &a = corners[size_t(e)]->pc, &b = corners[size_t(e) + 1]->pc;
        return {a.x, a.y, b.x, b.y};
    }
    void replaceWithLine(int e)
    {
        // The mode is read from the old transition before the assignment destroys it; references
        // to the old one are dead afterwards. The new one joins the same corners but has no plan
        // yet.
        transitions[size_t(e)] = std::make_unique<LineTransition>(&corner(e), &corner(e + 1), transition(e).mode,
                                                                  TransitionBase::Unplanned());
    }
    void replaceWithOverlapping(int e)
    {
        transitions[size_t(e)] = std::make_unique<OverlappingTransition>(&corner(e), &corner(e + 1), transition(e).mode,
                                                                         TransitionBase::Unplanned());
    }
    void loadLineBoundary(int e) { line(e).updateBoundaryConditions(); }
    // Like its transitions, the standalone plan reports nothing.
    void note(const char *, int) const {}
};

} // namespace

void TrajectoryPlan::plan()
{
    plannedStates.clear();
    transitions.clear();
    corners.clear();
    const size_t n = points.size();
    if (n < 2)
        return;
    // Every window commits its first corner and transition; the last window's second
    // corner closes the chain.
    std::unique_ptr<CornerTransition> carried;
    // Four points give windows of 4, 3 and 2 points, which commit three transitions and three
    // corners; the corner still carried after the loop is the fourth.
    for (size_t i = 0; i + 1 < n; ++i) {
        PlannedWindow planned = planWindow(windowAt(points, i), std::move(carried));
        corners.push_back(std::move(planned.firstCorner));
        transitions.push_back(std::move(planned.transition));
        carried = std::move(planned.secondCorner);
    }
    corners.push_back(std::move(carried));
    keepPhysical();

    // Time accumulation: a sample whose partTime is exactly 0 starts a new part, whose times
    // run on from the sample before.
    double offset = 0;
    int previousType = MotionTransition::Corner;
    for (const std::unique_ptr<MotionTransition> &t : transitions) {
        // If one part ends at 0.2 and the next has the times 0, 0.1, the exact 0 sets the offset
        // to 0.2 and the times become 0.2, 0.3. The samples are taken by value because their time
        // is changed here.
        for (MotionState s : transitionSamples(t.get(), previousType)) {
            const size_t k = plannedStates.size();
            if (k > 0) {
                if (s.partTime == 0)
                    offset = plannedStates[k - 1].partTime;
                if (offset < 0)
                    std::printf("%d\t%8.4f\n", int(k), offset);
                s.partTime += offset;
            }
            plannedStates.append(s);
        }
        releaseSamples(t.get());
        previousType = t->type;
    }
}

void TrajectoryPlan::keepPhysical()
{
    StandaloneChain chain{corners, transitions};
    // The limits passed are the process-wide ones as they stand now, not values stored in this
    // plan.
    physicalMotion::repairChain(chain, {vMax, aMax, jMax, cornerTolerance});
}

std::vector<Point2D> windowAt(const std::vector<Point2D> &points, size_t i)
{
    std::vector<Point2D> window;
    // i must not lie beyond the end, or the unsigned subtraction wraps round. With 8 points, i = 5
    // gives min(6, 3) = 3 points.
    for (size_t k = i; k < i + std::min<size_t>(6, points.size() - i); ++k)
        window.emplace_back(points[k].x, points[k].y);
    return window;
}

namespace {

// Pass rule for transition j between corners a and b: re-plan it, or, for an overlapping
// transition whose blends no longer overlap, make it a line.
void passRule(std::vector<std::unique_ptr<MotionTransition>> &transitions, size_t j, CornerTransition *a,
              CornerTransition *b, int passMode, bool skipUnchangedLine)
{
    MotionTransition *t = transitions[j].get();
    t->mode = passMode;
    if (t->type == MotionTransition::Overlapping) {
        auto *o = static_cast<OverlappingTransition *>(t);
        // The exact comparison works because the transition copied these speeds from its corners
        // when it was planned; any difference means that a corner has changed since.
        if (o->vck == a->Vc && o->vck1 == b->Vc && o->valid)
            return;
        // The assignment in the else branch destroys the old transition, so t and o must not be
        // used after it. A line made here stays a line: no pass turns one back.
        if (o->cornerDistance - (a->Lc + b->Lc) < 0)
            o->update();
        else
            transitions[j] = std::make_unique<LineTransition>(a, b, passMode);
        return;
    }
    auto *line = static_cast<LineTransition *>(t);
    if (skipUnchangedLine && line->Vck == a->Vc && line->Vck1 == b->Vc && line->valid)
        return;
    line->update();
}

} // namespace

PlannedWindow planWindow(const std::vector<Point2D> &window, std::unique_ptr<CornerTransition> carried)
{
    const size_t m = window.size();
    PlannedWindow result;
    std::vector<std::unique_ptr<CornerTransition>> owned;
    std::vector<CornerTransition *> corners;
    if (carried) {
        corners.push_back(carried.get());
    } else {
        // The start point stands in for the missing point before it, as the end point does below
        // for the missing point after it.
        result.firstCorner = std::make_unique<CornerTransition>(window[0], window[0], window[1]);
        corners.push_back(result.firstCorner.get());
    }
    for (size_t i = 1; i + 1 < m; ++i) {
        owned.push_back(std::make_unique<CornerTransition>(window[i - 1], window[i], window[i + 1]));
        corners.push_back(owned.back().get());
    }
    owned.push_back(std::make_unique<CornerTransition>(window[m - 2], window[m - 1], window[m - 1]));
    corners.push_back(owned.back().get());

    std::vector<std::unique_ptr<MotionTransition>> transitions;
    for (size_t j = 0; j + 1 < m; ++j) {
        // The last transition begins in mode 1, so that an adjustment first slows its previous
        // corner and not the corner where the window stops.
        const int mode = j + 2 == m ? 1 : 0;
        std::unique_ptr<MotionTransition> t = std::make_unique<LineTransition>(corners[j], corners[j + 1], mode);
        if (!t->valid)
            t = std::make_unique<OverlappingTransition>(corners[j], corners[j + 1], mode);
        transitions.push_back(std::move(t));
    }

    const size_t last = m - 2; // index of the last transition
    // Runs toward the start in mode 1, so slowing is passed on to earlier corners. It stops at 1
    // because edge 0 has a rule of its own.
    auto backward = [&](bool skipUnchangedLine) {
        for (size_t j = last; j >= 1; --j)
            passRule(transitions, j, corners[j], corners[j + 1], 1, skipUnchangedLine);
    };
    // The first corner may already belong to the transition committed by the window before, so
    // mode 0 has this edge slow its next corner first.
    auto updateFirst = [&] {
        transitions[0]->mode = 0;
        transitions[0]->update();
    };
    // The forward pass can slow corners that the first backward pass had settled, hence the second
    // one, which also re-plans unchanged lines. In a two-point window last is 0, so only the two
    // updateFirst calls do anything.
    backward(true);
    updateFirst();
    for (size_t j = 0; j + 1 <= last; ++j)
        passRule(transitions, j, corners[j], corners[j + 1], 0, false);
    backward(false);
    updateFirst();

    // The kept transition points to corners 0 and 1, so both have to leave with it; owned begins
    // at corner 1. Moving the owning pointers does not move the corners themselves.
    result.transition = std::move(transitions[0]);
    // The window's second corner is carried on; every other corner and transition goes.
    result.secondCorner = std::move(owned.front());
    // A carried corner is handed back here, so plan() receives a first corner from every window.
    if (carried)
        result.firstCorner = std::move(carried);
    return result;
}

namespace {

CornerTransition *previousCornerOf(MotionTransition *transition)
{
    return transition->type == MotionTransition::Overlapping
               ? static_cast<OverlappingTransition *>(transition)->previousCorner
               : static_cast<LineTransition *>(transition)->previousCorner;
}

} // namespace

std::vector<MotionState> transitionSamples(MotionTransition *transition, int previousType)
{
    CornerTransition *C = previousCornerOf(transition);
    const bool afterOverlapping = previousType == MotionTransition::Overlapping;
    // An overlapping transition begins and ends at the middle of its corners. After one, a line
    // still needs the corner's part from step 10 to 20; before one, only steps 0 to 10 are needed;
    // between two, nothing is added.
    if (transition->type == MotionTransition::Line) {
        if (!afterOverlapping)
            C->sampleMotionStates();
        else
            C->appendMotionStatesIfInner(10, 20, 20);
    } else if (!afterOverlapping) {
        C->appendMotionStatesIfInner(0, 10, 20);
    }
    std::vector<MotionState> out = C->samples;
    transition->sampleMotionStates();
    out.insert(out.end(), transition->samples.begin(), transition->samples.end());
    return out;
}

void releaseSamples(MotionTransition *transition)
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do. Call it
    // only after the samples have been copied out.
    std::vector<MotionState>().swap(previousCornerOf(transition)->samples);
    std::vector<MotionState>().swap(transition->samples);
}

double overlappingPathLength(OverlappingParams &params, Point2D &position, Point2D &velocity, Point2D &acceleration)
{
    if (!(params.T > 0))
        return 0; // nothing travelled (a negative or zero duration)
    const std::vector<overlappingProfile::Sample> samples = overlappingProfile::sampleProfile(
        params, {position.x, velocity.x, acceleration.x}, {position.y, velocity.y, acceleration.y}, 6);
    double length = 0;
    // Adds up the straight chords between samples, so a curved path comes out slightly short.
    for (size_t k = 1; k < samples.size(); ++k)
        length += Point2D(samples[k].x.p - samples[k - 1].x.p, samples[k].y.p - samples[k - 1].y.p).norm;
    // The switch states: each axis advanced to its switch time with its first jerk.
    auto switchState = [&](double p, double v, double a, double J, double t) {
        // Motion under constant jerk: p = 0, v = 10, a = 0, J = 6 and t = 1 give the position 11,
        // the speed 13 and the acceleration 6.
        return overlappingProfile::AxisState{p + v * t + a * t * t / 2 + J * t * t * t / 6, v + a * t + J * t * t / 2,
                                             a + J * t};
    };
    const double tx = params.alphaX * params.T, ty = params.alphaY * params.T;
    const auto x = switchState(position.x, velocity.x, acceleration.x, params.J1x, tx);
    const auto y = switchState(position.y, velocity.y, acceleration.y, params.J1y, ty);
    // An axis whose switch time is not before the last sample, as with a fraction of 1, keeps its
    // start state.
    if (samples.back().t > tx) {
        position.x = x.p;
        velocity.x = x.v;
        acceleration.x = x.a;
    }
    if (samples.back().t > ty) {
        position.y = y.p;
        velocity.y = y.v;
        acceleration.y = y.a;
    }
    // The coordinates were assigned one by one, which leaves the norms behind; rebuilding the
    // points brings them up to date.
    position = Point2D(position.x, position.y);
    velocity = Point2D(velocity.x, velocity.y);
    acceleration = Point2D(acceleration.x, acceleration.y);
    return length;
}

} // namespace trajectoryPlanner
