#include "planner/overlappingtransition.h"

#include "planner/plannerlog.h"
#include "planner/tolerance.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using motionPlanner::jMax;
using namespace overlappingProfile;

namespace {

AxisState xOf(const MotionState &s)
{
    return {s.Px, s.Vx, s.Ax};
}

AxisState yOf(const MotionState &s)
{
    return {s.Py, s.Vy, s.Ay};
}

constexpr double EmptyResult = 100000;

} // namespace

std::vector<double> descendingFactors(double bound, double step)
{
    std::vector<double> factors;
    forEachDescendingFactor(bound, step, [&](double a) {
        factors.push_back(a);
        return true;
    });
    return factors;
}

OverlappingTransition::OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner)
    : previousCorner(previousCorner), nextCorner(nextCorner)
{
    type = Overlapping;
    qCDebug(plannerLog) << "----------------------------------\nOverlappingTransition::"
                        << "\npreviousCorner: " << previousCorner->pc << "\nnextCorner: " << nextCorner->pc;
    valid = MidStates(0.5);
    if (params.T > 1 && plannerLog().isDebugEnabled()) {
        for (const CornerTransition *c : {previousCorner, nextCorner}) {
            qCDebug(plannerLog) << (c == previousCorner ? "previousCorner:: \n" : "nextCorner:: \n") << c->Tc << c->Ec
                                << c->Lc << c->Vc << c->Ac << c->Jx << c->Jy << c->startAngle << c->endAngle
                                << c->epsilonAngle << (c->lineIn ? c->lineIn->p1() : QPointF())
                                << (c->lineOut ? c->lineOut->p2() : QPointF()) << c->pc << c->psc << c->pec;
        }
    }
    if (!valid || params.T >= 1)
        adjustOverlappingParams();
    logParams();
}

OverlappingTransition::OverlappingTransition(CornerTransition *previousCorner, CornerTransition *nextCorner,
                                             TransitionBase::Unplanned)
    : previousCorner(previousCorner), nextCorner(nextCorner)
{
    type = Overlapping;
}

void OverlappingTransition::logParams() const
{
    qCDebug(plannerLog) << "Possible: OverlappingParams:: \n"
                        << params.T << params.alphaX << params.alphaY << params.J1x << params.J1y << params.J2x
                        << params.J2y;
}

bool OverlappingTransition::checkCurrentParams(const OverlappingParams &p)
{
    return p.T >= 0 && p.alphaX > 0 && p.alphaX <= 1 && p.alphaY > 0 && p.alphaY <= 1 && std::abs(p.J1x) <= jMax
           && std::abs(p.J2x) <= jMax && std::abs(p.J1y) <= jMax && std::abs(p.J2y) <= jMax;
}

OverlappingParams OverlappingTransition::getAverageSpeedParams(const MotionState &s0, const MotionState &s1)
{
    const double T = averageSpeedDuration(s0.Px, s0.Py, s1.Px, s1.Py, s0.Vx, s0.Vy, s1.Vx, s1.Vy);
    const OverlappingParams r = paramsForDuration(T, xOf(s0), xOf(s1), yOf(s0), yOf(s1));
    return checkCurrentParams(r) ? r : invalidOverlappingParams();
}

namespace {

// getSwitchFractionParams(alphaX, s0, s1) when its duration is positive and below `limit`,
// else nothing. The durations at or beyond the limit are not worked out: of the two, the
// quicker that keeps the jerk limit is taken (a duration of 0 never keeps it).
std::optional<OverlappingParams> switchFractionParamsBelow(double alphaX, const MotionState &s0,
                                                           const MotionState &s1, double limit)
{
    const Durations roots = durationsFor(alphaX, xOf(s0), xOf(s1));
    auto candidate = [&](double T) -> std::optional<OverlappingParams> {
        if (!(T > 0 && T < limit))
            return std::nullopt;
        const OverlappingParams q = paramsForDurationAndFractionX(T, alphaX, xOf(s0), xOf(s1), yOf(s0), yOf(s1));
        return OverlappingTransition::checkCurrentParams(q) ? std::optional<OverlappingParams>(q) : std::nullopt;
    };
    const std::optional<OverlappingParams> a = candidate(roots.minus), b = candidate(roots.plus);
    if (a && b)
        return a->T < b->T ? a : b;
    return a ? a : b;
}

} // namespace

OverlappingParams OverlappingTransition::getSwitchFractionParams(double alphaX, const MotionState &s0,
                                                                 const MotionState &s1)
{
    const Durations roots = durationsFor(alphaX, xOf(s0), xOf(s1));
    auto candidate = [&](double T) -> std::optional<OverlappingParams> {
        if (!(T >= 0))
            return std::nullopt;
        const OverlappingParams q = paramsForDurationAndFractionX(T, alphaX, xOf(s0), xOf(s1), yOf(s0), yOf(s1));
        return checkCurrentParams(q) ? std::optional<OverlappingParams>(q) : std::nullopt;
    };
    const std::optional<OverlappingParams> a = candidate(roots.minus), b = candidate(roots.plus);
    if (a && b)
        return a->T < b->T ? *a : *b;
    if (a)
        return *a;
    if (b)
        return *b;
    return invalidOverlappingParams();
}

bool OverlappingTransition::MidStates(double alphaX)
{
    vck = previousCorner->Vc;
    vck1 = nextCorner->Vc;
    qCDebug(plannerLog) << "MidStates:: " << previousCorner->midPos.x() << previousCorner->midPos.y()
                        << previousCorner->midVel.x() << previousCorner->midVel.y() << previousCorner->midAcc.x()
                        << previousCorner->midAcc.y() << nextCorner->midPos.x() << nextCorner->midPos.y()
                        << nextCorner->midVel.x() << nextCorner->midVel.y() << nextCorner->midAcc.x()
                        << nextCorner->midAcc.y();
    const MotionState s0 = CornerTransition::cornerMidState(previousCorner->currentParams());
    const MotionState s1 = CornerTransition::cornerMidState(nextCorner->currentParams());
    params = getSwitchFractionParams(alphaX, s0, s1);
    return checkCurrentParams(params);
}

OverlappingParams OverlappingTransition::getAdjustedOverlappingParams()
{
    qCDebug(plannerLog) << "OverlappingTransition::getAdjustedOverlappingParams:";
    previousCorner->cornerParams();
    nextCorner->cornerParams();
    const CornerParams c0 = previousCorner->currentParams();
    const CornerParams c1 = nextCorner->currentParams();
    const MotionState s0 = CornerTransition::cornerMidState(c0);
    const MotionState s1 = CornerTransition::cornerMidState(c1);
    OverlappingParams r;
    r.T = EmptyResult;
    alphaK = alphaK1 = 1;

    // Switch fractions without touching the corners.
    double alphaX = 0.1;
    for (int i = 0; i < 16; ++i, alphaX += 0.05) {
        if (const std::optional<OverlappingParams> q = switchFractionParamsBelow(alphaX, s0, s1, std::min(1.0, r.T)))
            r = *q;
    }
    if (r.T < 1) {
        valid = true;
        return r;
    }

    r.T = EmptyResult;
    const double L = previousCorner->lineOut->length();
    auto accepted = [](const OverlappingParams &q) { return q.T > 0 && q.T < 10; };

    // One corner at rest: only the other one is scaled, from 1 down to the factor at which
    // its blend would fill the whole edge.
    const bool previousAtRest = isAlmostZero(previousCorner->Vc, 1e-8);
    if (previousAtRest || isAlmostZero(nextCorner->Vc, 1e-8)) {
        const CornerParams &moving = previousAtRest ? c1 : c0;
        const double b = std::cbrt(L / moving.Lc);
        if (previousAtRest)
            qCDebug(plannerLog) << "OverlappingTransition::getAdjustedOverlappingParams:" << b;
        std::optional<OverlappingParams> found;
        forEachDescendingFactor(b, 0.05, [&](double a) {
            const MotionState scaled =
                CornerTransition::cornerMidState(CornerTransition::scaledCornerParams(a, moving));
            const OverlappingParams q = previousAtRest ? getAverageSpeedParams(s0, scaled)
                                                       : getAverageSpeedParams(scaled, s1);
            if (!accepted(q))
                return true;
            (previousAtRest ? alphaK1 : alphaK) = a;
            found = q;
            return false;
        });
        if (found) {
            valid = true;
            return *found;
        }
        qCDebug(plannerLog).noquote() << "OverlappingTransition::getAdjustedOverlappingParams:\nNOT FEASIBLE::: "
                                      << (previousAtRest ? "vck=0:" : "vck1=0:");
        valid = false;
        r.T = -1;
        return r;
    }

    // Both corners move: the pair of factors that keeps the slower corner fastest (of two
    // such, the one whose other corner is faster; then the first in the scan), visited from
    // the fastest pair down so that the first that works is the one to keep. The previous
    // corner's factor runs from 1 down by 0.01 (90 rows); the next corner's from 1 down to
    // the bound at which the two blends still reach each other on the edge.
    // Most rows are never visited past their first pair, so each row's scaled corner and
    // bound are worked out only when needed, from the same expressions as the scaling.
    auto scaledValue = [](double alpha, const CornerParams &c, double power1, double value) {
        return alpha == 1 || std::abs(c.Vc) < 1e-8 ? value : power1 * value;
    };
    // A middle state with its speed.
    struct Middle
    {
        MotionState state;
        double speed;
    };
    auto middleOf = [](const CornerParams &p) {
        const MotionState m = CornerTransition::cornerMidState(p);
        return Middle{m, std::sqrt(m.Vx * m.Vx + m.Vy * m.Vy)};
    };
    struct Row
    {
        double factor;
        double boundArgument; // the bound is its cube root
        std::optional<Middle> middle;
        std::optional<pairSearch::DescendingFactors> columns;
    };
    // The previous corner's factors 1, 0.99, ... as the scan steps them, and its speeds; the
    // rest of a row is made when the search first comes to it (the rows are come to in order).
    static const std::array<double, 90> rowFactors = [] {
        std::array<double, 90> factors{};
        double aK = 1;
        for (double &f : factors) {
            f = aK;
            aK -= 0.01;
        }
        return factors;
    }();
    std::array<double, 90> rowSpeeds;
    for (size_t i = 0; i < rowFactors.size(); ++i) {
        const double aK = rowFactors[i];
        rowSpeeds[i] = scaledValue(aK, c0, aK * aK, c0.Vc);
    }
    std::vector<Row> rows;
    rows.reserve(rowFactors.size());
    auto rowAt = [&](int row) -> Row & {
        while (rows.size() <= size_t(row)) {
            const double aK = rowFactors[rows.size()];
            const double Lc = scaledValue(aK, c0, aK * aK * aK, c0.Lc);
            rows.push_back({aK, (L - Lc) / nextCorner->Lc, {}, {}});
        }
        return rows[size_t(row)];
    };
    auto columnsOf = [&](Row &row) -> pairSearch::DescendingFactors & {
        if (!row.columns)
            row.columns.emplace(std::cbrt(row.boundArgument), 0.01);
        return *row.columns;
    };
    // A bound below 1 (its argument well below 1) leaves the first factor at 1.
    auto factorOf = [&](Row &row, int column) {
        return column == 0 && row.boundArgument < 0.999 ? 1.0 : columnsOf(row).factor();
    };
    auto columnSpeed = [&](int row, int column, double *speed) {
        // The search asks a row for its first column before anything else of it.
        Row &r = column == 0 ? rowAt(row) : rows[size_t(row)];
        if (column > 0) {
            columnsOf(r).next();
            if (r.columns->done())
                return false;
        }
        const double aK1 = factorOf(r, column);
        *speed = scaledValue(aK1, c1, aK1 * aK1, c1.Vc);
        return true;
    };
    // The middle states, worked out once: per row, and per column factor (the rows share
    // their factors down to their own bounds).
    std::vector<std::pair<double, Middle>> columnMiddles;
    columnMiddles.reserve(100);
    Middle boundMiddle;
    auto columnMiddle = [&](int column, double aK1) -> const Middle & {
        if (size_t(column) < columnMiddles.size() && columnMiddles[size_t(column)].first == aK1)
            return columnMiddles[size_t(column)].second;
        const Middle m = middleOf(CornerTransition::scaledCornerParams(aK1, c1));
        if (size_t(column) == columnMiddles.size()) {
            columnMiddles.emplace_back(aK1, m);
            return columnMiddles.back().second;
        }
        boundMiddle = m;
        return boundMiddle;
    };
    auto rowMiddle = [&](Row &w) -> const Middle & {
        if (!w.middle)
            w.middle = middleOf(CornerTransition::scaledCornerParams(w.factor, c0));
        return *w.middle;
    };
    // A pair whose profile could not be accepted whatever its switch fractions: its duration
    // T = 2 d / (s0 + s1) is 0 or at least 10, or too short for its change of acceleration
    // or of speed within the jerk limit. With margins for their rounding.
    auto hopeless = [&](int row, int column) {
        Row &w = rows[size_t(row)];
        const Middle &m0 = rowMiddle(w), &m1 = columnMiddle(column, factorOf(w, column));
        const double dx = m1.state.Px - m0.state.Px, dy = m1.state.Py - m0.state.Py, d2 = dx * dx + dy * dy;
        const double s = m0.speed + m1.speed;
        const double ax = m1.state.Ax - m0.state.Ax, ay = m1.state.Ay - m0.state.Ay;
        if (!std::isfinite(d2) || !std::isfinite(s) || !std::isfinite(ax) || !std::isfinite(ay))
            return false;
        if (d2 == 0)
            return s > 0;
        if (d2 > 25 * s * s * (1 + 1e-6) || std::max(ax * ax, ay * ay) * s * s > 4 * jMax * jMax * d2 * (1 + 1e-6))
            return true;
        // Nor can an axis keep the jerk limit whose change of speed over T needs more: with
        // u = c - alpha * delta (c = 2 dv / T - a0 - a1, delta = a0 - a1), relation 1 asks
        // |u| <= jMax alpha T and |u + delta| <= jMax (1 - alpha) T, so at some alpha in [0, 1]
        // |u| + |u + delta| <= jMax T; its least value over those alpha must not exceed that.
        const double T = 2 * std::sqrt(d2) / s;
        auto axisHopeless = [&](double v0, double a0, double v1, double a1) {
            const double c = 2 * (v1 - v0) / T - a0 - a1, delta = a0 - a1;
            const double lo = std::min(c - delta, c), hi = std::max(c - delta, c);
            auto sum = [&](double u) { return std::abs(u) + std::abs(u + delta); };
            double least = std::abs(delta);
            if (hi < std::min(0.0, -delta))
                least = sum(hi);
            else if (lo > std::max(0.0, -delta))
                least = sum(lo);
            return least > jMax * T * (1 + 1e-6) + 1e-9 * (std::abs(a0) + std::abs(a1) + std::abs(c));
        };
        return axisHopeless(m0.state.Vx, m0.state.Ax, m1.state.Vx, m1.state.Ax)
               || axisHopeless(m0.state.Vy, m0.state.Ay, m1.state.Vy, m1.state.Ay);
    };
    auto works = [&](int row, int column) {
        Row &w = rows[size_t(row)];
        const double aK1 = factorOf(w, column);
        const OverlappingParams q = getAverageSpeedParams(rowMiddle(w).state, columnMiddle(column, aK1).state);
        if (!accepted(q))
            return false;
        alphaK = w.factor;
        alphaK1 = aK1;
        r = q;
        return true;
    };
    // A previous corner whose speed is not a number makes no pair worth keeping.
    if (!std::isnan(c0.Vc)) {
        pairSearch::firstWorkingPair(90, true, [&](int row) { return rowSpeeds[size_t(row)]; }, columnSpeed, works,
                                     hopeless);
    }
    if (r.T >= EmptyResult || r.T > 10) {
        valid = false;
        r.T = -1;
        qCDebug(plannerLog) << "OverlappingTransition::getAdjustedOverlappingParams:\nNOT FEASIBLE::: vck vck1:"
                            << previousCorner->Vc << nextCorner->Vc;
    } else {
        valid = true;
    }
    return r;
}

void OverlappingTransition::adjustOverlappingParams()
{
    const OverlappingParams r = getAdjustedOverlappingParams();
    const bool ok = checkCurrentParams(r);
    qCDebug(plannerLog) << (ok ? "true" : "false") << alphaK << alphaK1 << r.T << r.alphaX << r.alphaY << r.J1x << r.J2x
                        << r.J1y << r.J2y;
    if (!ok) {
        qCDebug(plannerLog) << "OverlappingTransition:: NOT FEASIBLE!";
        return;
    }
    previousCorner->updateCornerParamsFromAlpha(alphaK);
    nextCorner->updateCornerParamsFromAlpha(alphaK1);
    vck = previousCorner->Vc;
    vck1 = nextCorner->Vc;
    params = r;
    valid = true;
}

void OverlappingTransition::updateOverlappingParams()
{
    qCDebug(plannerLog) << "Overlapping:: " << vck << previousCorner->Vc << vck1 << nextCorner->Vc;
    valid = MidStates(0.5);
    if (!valid || params.T >= 1)
        adjustOverlappingParams();
    logParams();
}

bool OverlappingTransition::cornersOverlap() const
{
    return previousCorner->lineOut->length() - (previousCorner->Lc + nextCorner->Lc) < 0;
}

void OverlappingTransition::sampleMotionStates()
{
    const CornerTransition &p = *previousCorner;
    const std::vector<Sample> samples = sampleProfile(params, {p.midPos.x(), p.midVel.x(), p.midAcc.x()},
                                                      {p.midPos.y(), p.midVel.y(), p.midAcc.y()}, 20, sampleEnd);
    for (const Sample &s : samples)
        motionStates.append({s.t, 0, s.x.p, s.y.p, s.x.v, s.y.v, s.x.a, s.y.a, s.jx, s.jy});
}

double OverlappingTransition::totalTime()
{
    return params.T;
}
