/*
 * Turns a polyline into a time-ordered list of motion samples. Each edge is planned inside a
 * sliding window of at most four edges that ends at a stop corner; the window is swept forwards
 * and backwards so that neighbours agree on their shared corners, and only its first transition is
 * kept. Transitions hold plain pointers to corners and slow them in place, so corners past the
 * kept edge are reset before the next window. The finished chain goes through a physical check,
 * and then transitions and corner blends are sampled in turn into motionStates, while parts
 * records how each one's own clock maps to plan time.
 */
#include "planner/motionpolygon.h"

#include "planner/linetransition.h"
#include "planner/overlappingtransition.h"
#include "planner/physicalmotion.h"
#include "planner/plannerlog.h"
#include "planner/tolerance.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// The kept transitions and the corners they join, for the final check of the plan.
struct QtChain
{
    using Corner = CornerTransition;

    MotionPolygon &plan;

    int edges() const { return int(plan.transitions.size()); }
    Corner &corner(int k) { return *plan.corners[size_t(k)]; }
    MotionTransition &transition(int e) { return *plan.transitions[size_t(e)]; }
    // The casts here are unchecked, so the transition's type has to be tested first, as startOf
    // and endOf do.
    LineTransition &line(int e) { return static_cast<LineTransition &>(transition(e)); }
    OverlappingTransition &overlapping(int e) { return static_cast<OverlappingTransition &>(transition(e)); }
    // The transition's own corners: the last edge ends at the stop corner of its window.
    Corner &startOf(int e)
    {
        return transition(e).type == MotionTransition::Line ? *line(e).previousCorner : *overlapping(e).previousCorner;
    }
    Corner &endOf(int e)
    {
        return transition(e).type == MotionTransition::Line ? *line(e).nextCorner : *overlapping(e).nextCorner;
    }
    // Measured on the full line between two polygon points, not on the stretch left between the
    // blends.
    double edgeLength(int e) const { return plan.lines[size_t(e)].length(); }
    physicalMotion::Segment segment(int e) const
    {
        const QLineF &l = plan.lines[size_t(e)];
        return {l.x1(), l.y1(), l.x2(), l.y2()};
    }
    void replaceWithLine(int e)
    {
        // The corners are taken from the outgoing transition rather than from plan.corners, so the
        // last edge keeps the stop corner it was planned with. The new line is unplanned and
        // therefore not valid until it is given a plan.
        Corner *a = &startOf(e), *b = &endOf(e);
        plan.transitions[size_t(e)] = std::make_unique<LineTransition>(&plan.cornerlessLines[size_t(e)],
                                                                       &plan.lines[size_t(e)], a, b,
                                                                       TransitionBase::Unplanned());
    }
    void replaceWithOverlapping(int e)
    {
        Corner *a = &startOf(e), *b = &endOf(e);
        plan.transitions[size_t(e)] = std::make_unique<OverlappingTransition>(a, b, TransitionBase::Unplanned());
    }
    void loadLineBoundary(int e) { line(e).updateBoundaryConditions(); }
    void note(const char *what, int index) const
    {
        qCDebug(plannerLog) << "MotionPolygon::keepPhysical:" << what << index;
    }
};

} // namespace

MotionPolygon::MotionPolygon(QPolygonF points, double vMax, double cornerTolerance, double aMax, double jMax)
    : MotionPolygon(std::move(points), vMax, cornerTolerance, aMax, jMax, Deferred())
{
    plan();
}

MotionPolygon::MotionPolygon(QPolygonF points, double vMax, double cornerTolerance, double aMax, double jMax, Deferred)
    : points(std::move(points))
{
    // The limits are shared planner values, not members of the polygon. They must be set before
    // plan() runs, and constructing another polygon replaces them for whatever is computed
    // afterwards.
    motionPlanner::vMax = vMax;
    motionPlanner::cornerTolerance = cornerTolerance;
    motionPlanner::aMax = aMax;
    motionPlanner::jMax = jMax;
}

MotionPolygon::~MotionPolygon()
{
    // Transitions point at the corners and lines: they go first.
    window.clear();
    transitions.clear();
}

void MotionPolygon::plan()
{
    buildLines();
    updateAllTransitions();
}

void MotionPolygon::buildLines()
{
    if (points.isEmpty())
        return;
    lines.clear();
    cornerlessLines.clear();
    const int n = points.size();
    double minLength = 1000000, maxLength = 0;
    for (int i = 0; i + 1 < n; ++i) {
        lines.emplace_back(points[i], points[i + 1]);
        const double length = lines.back().length();
        minLength = std::min(minLength, length);
        maxLength = std::max(maxLength, length);
        qCDebug(plannerLog) << i << "\t" << n - 1 << "\t" << points[i] << "\t" << points[i + 1] << "\t" << length;
    }
    qCDebug(plannerLog) << "minLen: " << minLength << "\tmaxlen: " << maxLength;
    // The trimmed lines start as copies of the full ones. Corners and transitions later receive
    // pointers to elements of both containers, so neither may change size once buildCorners has
    // run.
    cornerlessLines = lines;
}

void MotionPolygon::buildCorners()
{
    const int L = int(lines.size());
    corners.clear();
    if (L == 0)
        return;
    // L lines give L + 1 corners, and corner k joins line k - 1 to line k; 3 lines give corners 0
    // to 3. The two outer corners have no line on one side and get null pointers for it. Without
    // lines the list stays empty.
    corners.push_back(std::make_unique<CornerTransition>(nullptr, &cornerlessLines[0], nullptr, &lines[0]));
    for (int k = 1; k < L; ++k) {
        corners.push_back(std::make_unique<CornerTransition>(&cornerlessLines[k - 1], &cornerlessLines[k],
                                                             &lines[k - 1], &lines[k]));
    }
    corners.push_back(std::make_unique<CornerTransition>(&cornerlessLines[L - 1], nullptr, &lines[L - 1], nullptr));
}

void MotionPolygon::updateAllTransitions()
{
    buildCorners();
    window.clear();
    const int L = int(lines.size());
    // One pass settles one edge. With 6 edges the windows hold 4, 4, 4, 3, 2 and 1 of them. The
    // forward sweep carries corner changes towards the end of the window and the backward sweep
    // brings them back to its first edge, whose transition alone is kept; the others are planned
    // anew from the next edge on.
    for (int a = 0; a < L; ++a) {
        fillWindow(a);
        const int last = int(window.size()) - 1;
        for (int k = 0; k <= last; ++k)
            updateWindowTransition(k);
        for (int k = last; k >= 0; --k)
            updateWindowTransition(k);
        transitions.push_back(std::move(window.front()));
        window.erase(window.begin());
        // A window of one edge is the last: the kept line ends at its stop corner.
        if (last == 0)
            endCorner = std::move(stopCorner);
        restoreCornersAfterWindow(a, last + 1);
        qCDebug(plannerLog) << "MotionPolygon::updateAllTransitions:: Time taken:\t " << a << window.size();
    }
    // The check may swap transitions between line and overlapping, so it has to come before
    // sampling, which reads their types and times.
    keepPhysical();
    updateCornerTransitions();
}

void MotionPolygon::keepPhysical()
{
    QtChain chain{*this};
    physicalMotion::repairChain(chain, {motionPlanner::vMax, motionPlanner::aMax, motionPlanner::jMax,
                                        motionPlanner::cornerTolerance});
}

void MotionPolygon::restoreCornersAfterWindow(int first, int edges)
{
    // The window's transitions touch its corners first .. first + edges - 1 only (its last
    // edge ends at a stop corner of its own); every later corner still holds its first
    // parameters.
    const int last = std::min(int(corners.size()) - 1, first + edges - 1);
    // Corners first and first + 1 bound the edge just kept and must hold the speeds it was planned
    // with. With first = 0 and 4 edges, corners 2 and 3 are reset, since their speeds were fitted
    // only to the discarded part of the window.
    for (int k = first + 2; k <= last; ++k)
        corners[k]->restoreInitialParams();
}

void MotionPolygon::fillWindow(int first)
{
    window.clear();
    const int L = int(lines.size());
    // The window looks ahead at most four edges. All but the last join two of the polygon's
    // corners; the last ends at a separate corner without an outgoing line, just like the end of
    // the path. With one edge left the loop below does not run. Building goes from left to right,
    // so each transition starts from corners its predecessors may already have slowed.
    const int d = std::min(L - first, 4);
    qCDebug(plannerLog) << first << d << window.size() << L - first
                        << "===================================================================";
    for (int j = first; j <= first + d - 2; ++j) {
        window.push_back(getNextTransition(&cornerlessLines[j], &lines[j], corners[j].get(), corners[j + 1].get()));
    }
    const int e = first + d - 1;
    // The window's transitions that pointed at the last stop corner are gone.
    stopCorner = std::make_unique<CornerTransition>(&cornerlessLines[e], nullptr, &lines[e], nullptr);
    window.push_back(getNextTransition(&cornerlessLines[e], &lines[e], corners[e].get(), stopCorner.get()));
}

std::unique_ptr<MotionTransition> MotionPolygon::makeTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                                CornerTransition *previousCorner,
                                                                CornerTransition *nextCorner)
{
    // Three tries in order of preference: a line between the blends as they are, a transition that
    // overlaps them, and finally the same line with its corners slowed to make room. The third can
    // fail as well, so callers must test valid; the result is not null in any case.
    auto line = std::make_unique<LineTransition>(cornerlessLine, fullLine, previousCorner, nextCorner);
    if (line->valid)
        return line;
    auto overlapping = std::make_unique<OverlappingTransition>(previousCorner, nextCorner);
    if (overlapping->valid)
        return overlapping;
    line->updateFromOverlapping();
    return line;
}

std::unique_ptr<MotionTransition> MotionPolygon::getNextTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                                   CornerTransition *previousCorner,
                                                                   CornerTransition *nextCorner)
{
    std::unique_ptr<MotionTransition> t = makeTransition(cornerlessLine, fullLine, previousCorner, nextCorner);
    if (t->valid)
        return t;
    t.reset();
    t = getNextAdjustedTransition(cornerlessLine, fullLine, previousCorner, nextCorner);
    // A failure is only logged: the transition that is not valid still goes to the caller and into
    // the window.
    if (!t->valid)
        qCDebug(plannerLog) << "ERROR:: MotionPolygon::getNextTransition---------------------*************";
    return t;
}

std::unique_ptr<MotionTransition> MotionPolygon::getNextAdjustedTransition(QLineF *cornerlessLine, QLineF *fullLine,
                                                                           CornerTransition *previousCorner,
                                                                           CornerTransition *nextCorner)
{
    // Every attempt starts from the corners as they are now, so that each factor aims at
    // the speed it was worked out for.
    const double Vp = previousCorner->Vc, Vn = nextCorner->Vc;
    // Taken before the first attempt, because makeTransition can itself slow the corners and a
    // failed attempt would otherwise leave its changes to the next one.
    const CornerParams savedPrevious = previousCorner->currentParams();
    const CornerParams savedNext = nextCorner->currentParams();
    auto attempt = [&](double previousAlpha, double nextAlpha) {
        previousCorner->restoreParams(savedPrevious);
        nextCorner->restoreParams(savedNext);
        previousCorner->updateCornerParamsFromAlpha(previousAlpha);
        nextCorner->updateCornerParamsFromAlpha(nextAlpha);
        return makeTransition(cornerlessLine, fullLine, previousCorner, nextCorner);
    };

    std::unique_ptr<MotionTransition> t;
    if (Vp != Vn) {
        // Slow the faster corner towards the slower one's speed, as little as will do.
        const bool previousFaster = Vp > Vn;
        const double fast = std::max(Vp, Vn), slow = std::min(Vp, Vn);
        auto attemptFaster = [&](double alpha) { return previousFaster ? attempt(alpha, 1) : attempt(1, alpha); };
        // A corner's speed goes with the square of its factor, hence the root: from 40 to 10 the
        // factor is sqrt(0.25) = 0.5. This first attempt slows the faster corner all the way; if
        // even that fails, the finer steps are skipped.
        t = attemptFaster(std::sqrt(slow / fast));
        if (t->valid) {
            // Tries the smallest reduction first. With speeds 50 and 10 the targets are 46, 42 and
            // so on down to 10, and the first that fits is returned. The last step repeats the
            // factor already found to work.
            for (int n = 9; n >= 0; --n) {
                t = attemptFaster(std::sqrt((n / 10.0 * (fast - slow) + slow) / fast));
                if (t->valid)
                    return t;
            }
            qCDebug(plannerLog) << (previousFaster ? "MotionPolygon::getNextAdjustedTransition:: Look here 1 !"
                                                   : "MotionPolygon::getNextAdjustedTransition:: Look here 2 !");
        }
    } else {
        t = makeTransition(cornerlessLine, fullLine, previousCorner, nextCorner);
        if (t->valid)
            return t;
    }
    // Both corners together, down to a standstill.
    for (int n = 9; n >= 0; --n) {
        const double alpha = std::sqrt(n / 10.0);
        t = attempt(alpha, alpha);
        if (t->valid)
            return t;
    }
    qCDebug(plannerLog) << "MotionPolygon::getNextAdjustedTransition:: Look here 4 CRITICAL !";
    return t;
}

void MotionPolygon::updateWindowTransition(int index)
{
    MotionTransition *t = window[index].get();
    if (t->type == MotionTransition::Overlapping) {
        auto *o = static_cast<OverlappingTransition *>(t);
        if (o->cornersOverlap()) {
            o->updateOverlappingParams();
            return;
        }
        // The corners have been slowed enough for their blends to separate, so a line takes the
        // place of the overlap. Both pointers are copied out first because the assignment destroys
        // o. The sweeps make no change the other way: a line is only refitted.
        CornerTransition *p = o->previousCorner, *n = o->nextCorner;
        qCDebug(plannerLog) << index << "Overlapping-->Line:: " << o->vck << p->Vc << o->vck1 << n->Vc;
        window[index] = std::make_unique<LineTransition>(p->cornerlessLineOut, p->lineOut, p, n);
    } else if (t->type == MotionTransition::Line) {
        static_cast<LineTransition *>(t)->updateFromCorners();
    }
}

double MotionPolygon::planTime(std::size_t k) const
{
    // The last part that begins at or before sample k.
    const auto after = std::upper_bound(parts.begin(), parts.end(), k,
                                        [](std::size_t sample, const Part &p) { return sample < p.first; });
    const Part &p = *(after - 1);
    const MotionState &s = motionStates[k];
    // A second half of a blend keeps times counted from the blend's beginning, so its shift is
    // taken off. With Tc = 0.4, a part starting at 2.0 and T = 0.3, the result is 2.0 + 0.3 - 0.2
    // = 2.1.
    return p.start + (p.line ? s.transitionTime : s.T - p.shift);
}

void MotionPolygon::updateCornerTransitions()
{
    double cornersTime = 0, othersTime = 0;
    qCDebug(plannerLog) << corners.size() << transitions.size();
    auto isOverlapping = [this](size_t i) {
        return i < transitions.size() && transitions[i]->type == MotionTransition::Overlapping;
    };
    // Each part's samples carry times from the part's own start; the plan's time runs on
    // from part to part. Once in motionStates, a part's own samples go.
    double partStart = 0;
    auto appendPart = [&](QList<MotionState> &states, double shift, bool line, double duration) {
        // The size before appending is the index of the part's first sample, so the part must be
        // recorded first. The duration is passed in because the samples it may come from are
        // emptied here.
        parts.push_back({motionStates.size(), partStart, shift, line});
        motionStates.appendAll(states);
        states = QList<MotionState>();
        partStart += duration;
    };
    // Each round appends the transition leading to corner i and then the blend of corner i. The
    // first corner has no round of its own, and the last one ends the loop after its transition.
    for (size_t i = 1; i < corners.size(); ++i) {
        if (i - 1 < transitions.size()) {
            MotionTransition &t = *transitions[i - 1];
            // No blend follows the last transition, so an overlapping one is told through
            // sampleEnd before it is sampled.
            if (i == transitions.size() && t.type == MotionTransition::Overlapping)
                static_cast<OverlappingTransition &>(t).sampleEnd = true;
            t.sampleMotionStates();
            // A line's phases shorter than 1e-8 s are not sampled: its time is that of its samples.
            const bool line = t.type == MotionTransition::Line;
            const double duration =
                line && !t.motionStates.isEmpty() ? t.motionStates.last().transitionTime : t.totalTime();
            qCDebug(plannerLog) << t.type << t.motionStates.size();
            appendPart(t.motionStates, 0, line, duration);
            othersTime += t.totalTime();
        }
        if (i == corners.size() - 1)
            break;
        CornerTransition &c = *corners[i];
        const bool before = isOverlapping(i - 1), after = isOverlapping(i);
        // Overlapping transitions on both sides already cover the whole blend: the one before it
        // takes the first half and the one after it the second.
        if (before && after)
            continue;
        // Its second half, its first half or the whole blend.
        double shift = 0, duration = c.Tc;
        if (before) {
            c.sampleSecondHalf();
            // The first half belongs to the transition before, so this part lasts half of Tc and
            // its clock starts at that same value.
            shift = duration = 0.5 * c.Tc;
        } else if (after) {
            c.sampleFirstHalf();
            duration = 0.5 * c.Tc;
        } else {
            c.sampleMotionStates();
        }
        cornersTime += duration;
        qCDebug(plannerLog) << c.type << c.motionStates.size();
        appendPart(c.motionStates, shift, false, duration);
    }
    qCDebug(plannerLog) << "------------------------------------------------------------------\n ";
    qCDebug(plannerLog) << "MotionPolygon::updateCornerTransitions: [corners others] " << corners.size()
                        << transitions.size();
    qCDebug(plannerLog) << "Time Estimations: [corners others all] " << cornersTime << othersTime
                        << cornersTime + othersTime;
    qCDebug(plannerLog) << "------------------------------------------------------------------\n ";
    if (!plannerLog().isDebugEnabled())
        return;
    for (const MotionState &s : motionStates) {
        if (isAlmostZero(s.T, 1e-8))
            qCDebug(plannerLog) << "";
        auto f4 = [](double v) { return QStringLiteral("%1").arg(v, 10, 'f', 4); };
        auto f2 = [](double v) { return QStringLiteral("%1").arg(v, 10, 'f', 2); };
        // The first arg call fills %1 to %9 and the second the remaining %10 to %14, so a new
        // value has to be added to both the text and the matching call.
        qCDebug(plannerLog).noquote()
            << QStringLiteral("MotionState::   T:%1   P:%2 %3 %4   V:%5 %6 %7   A:%8 %9 %10   J:%11 %12 %13   P:%14")
                   .arg(f4(s.T), f4(s.Px), f4(s.Py), f4(std::hypot(s.Px, s.Py)), f4(s.Vx), f4(s.Vy),
                        f4(std::hypot(s.Vx, s.Vy)), f4(s.Ax), f4(s.Ay))
                   .arg(f4(std::hypot(s.Ax, s.Ay)), f2(s.Jx), f2(s.Jy), f2(std::hypot(s.Jx, s.Jy)), f2(0));
    }
}
