/*
 * Plans polylines with either planner, makes polylines to plan, and checks the resulting motion
 * against its limits. plan() picks the edition and passes the planned states through samplesOf(),
 * so that motionFailures() sees one format whichever planner made them. The random families draw
 * from generators seeded afresh in each call, which makes a failing case repeatable from its size
 * and seed. motionFailures() gathers what it finds in Worst records and writes one line for each
 * that counted something.
 */
#include "plannermotion.h"

#include "planner/linetransition.h"
#include "planner/motionpolygon.h"
#include "planner/overlappingtransition.h"
#include "planner/trajectoryplan.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace plannermotion {

namespace {

const double Pi = 3.141592653589793;

// Projects the point onto the line through a and b and clamps the parameter t to 0..1, so that
// beyond an end the distance goes to that end point. For a = (0,0), b = (10,0) and the point
// (13,4), t = 1.3 becomes 1 and the result is hypot(-3, -4) = 5.
double distanceToSegment(double px, double py, const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    // Two equal end points give len2 = 0; t = 0 then measures to that point instead of dividing by
    // zero. repeatedPoints() makes such segments.
    double t = len2 > 0 ? ((px - a.x()) * dx + (py - a.y()) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x() + t * dx - px, a.y() + t * dy - py);
}

// The worst case of one kind of failure.
struct Worst
{
    explicit Worst(const QString &kind)
        : kind(kind)
    {
    }

    QString kind;
    int count = 0;
    double excess = 0; // value / limit, or the value itself
    QString where;

    // Counts every finding but keeps only the place of the largest. The comparison is strict, so
    // among equal findings the first one stays.
    void note(double ratio, const QString &at)
    {
        ++count;
        if (ratio > excess) {
            excess = ratio;
            where = at;
        }
    }
};

} // namespace

const std::vector<Limits> &limitSets()
{
    // The values go by position: vMax, aMax, jMax, tolerance, name. The two planner constructors
    // take them in different orders, so pass them by member name.
    static const std::vector<Limits> sets{{100, 2000, 50000, 0.08, "S"},
                                          {20, 5000, 500000, 0.8, "Q"},
                                          {300, 3000, 100000, 0.05, "F"},
                                          {1000, 5000, 500000, 0.8, "C"},
                                          {30, 3000, 50000, 0.08, "M"}};
    return sets;
}

const char *editionName(Edition e)
{
    return e == Edition::Qt ? "main" : "standalone";
}

namespace {

// The planners without their last step, the check that replaces what breaks a limit.
class WindowsOnlyMotionPolygon : public MotionPolygon
{
public:
    WindowsOnlyMotionPolygon(const QPolygonF &points, const Limits &l)
        : MotionPolygon(points, l.vMax, l.tolerance, l.aMax, l.jMax, Deferred())
    {
        // Called here and not from the base constructor: while the base is being built, a virtual
        // call would reach its own keepPhysical() and not the empty override below.
        plan();
    }

protected:
    void keepPhysical() override {}
};

class WindowsOnlyTrajectoryPlan : public trajectoryPlanner::TrajectoryPlan
{
public:
    WindowsOnlyTrajectoryPlan(const std::vector<trajectoryPlanner::Point2D> &points, const Limits &l)
        : TrajectoryPlan(points, l.vMax, l.aMax, l.jMax, l.tolerance, Deferred())
    {
        // As in the Qt variant, the override takes effect only once the base part is built.
        plan();
    }

protected:
    void keepPhysical() override {}
};

} // namespace

// The Qt polygon is a temporary that lives until samplesOf() has copied its states. The standalone
// plan needs its own point type and prints while it plans, so it is built with descriptor 1 turned
// to /dev/null. That holds for the whole process, so whatever else prints meanwhile is lost as
// well.
std::vector<Sample> plan(Edition edition, const QPolygonF &points, const Limits &l, bool finalCheck)
{
    if (edition == Edition::Qt) {
        if (!finalCheck)
            return samplesOf(WindowsOnlyMotionPolygon(points, l));
        return samplesOf(MotionPolygon(points, l.vMax, l.tolerance, l.aMax, l.jMax));
    }
    std::vector<trajectoryPlanner::Point2D> pts;
    for (const QPointF &p : points)
        pts.emplace_back(p.x(), p.y());
    // The plan prints a line for every negative time offset.
    std::fflush(stdout);
    // Keeps the real output so that it can be put back. The flush before it matters: text still in
    // the buffer would otherwise end in the sink.
    const int saved = ::dup(1);
    std::FILE *sink = std::fopen("/dev/null", "w");
    ::dup2(::fileno(sink), 1);
    std::unique_ptr<trajectoryPlanner::TrajectoryPlan> p;
    if (finalCheck)
        p = std::make_unique<trajectoryPlanner::TrajectoryPlan>(pts, l.vMax, l.aMax, l.jMax, l.tolerance);
    else
        p = std::make_unique<WindowsOnlyTrajectoryPlan>(pts, l);
    // Sends the plan's own lines to the sink while descriptor 1 still points there; left in the
    // buffer, they would come out on the real output later.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::fclose(sink);
    return samplesOf(*p);
}

std::vector<Sample> samplesOf(const MotionPolygon &p)
{
    std::vector<Sample> out;
    out.reserve(p.motionStates.size());
    for (size_t k = 0; k < p.motionStates.size(); ++k) {
        const MotionState &s = p.motionStates[k];
        // Filled by position, so the order must stay that of Sample: time, position, velocity,
        // acceleration, jerk.
        out.push_back({p.planTime(k), s.Px, s.Py, s.Vx, s.Vy, s.Ax, s.Ay, s.Jx, s.Jy});
    }
    return out;
}

std::vector<Sample> samplesOf(const trajectoryPlanner::TrajectoryPlan &p)
{
    std::vector<Sample> out;
    out.reserve(p.plannedStates.size());
    // These states carry their time themselves, in partTime, where the Qt edition is asked for it
    // by index.
    for (const trajectoryPlanner::MotionState &s : p.plannedStates)
        out.push_back({s.partTime, s.P.x, s.P.y, s.V.x, s.V.y, s.A.x, s.A.y, s.J.x, s.J.y});
    return out;
}

QPolygonF loadPolyline(const QString &path)
{
    QPolygonF points;
    QFile file(path);
    // A file that cannot be opened gives an empty polyline, just as a file without points does;
    // the caller has to tell by the size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return points;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2)
            points << QPointF(parts[0].toDouble(), parts[1].toDouble());
    }
    return points;
}

namespace {

// A walk of n points from the origin in a random first direction: each edge as long as
// length(rng) says, each turn as large as turn(rng) says.
template <class Length, class Turn>
QPolygonF walk(int n, quint32 seed, Length length, Turn turn)
{
    // The order of the draws is part of the result: first the heading, then a length and a turn
    // for each edge. Changing it gives other polylines for the same seed.
    QRandomGenerator rng(seed);
    QPolygonF points;
    // Placed before the loop, so even n = 0 gives one point.
    points << QPointF(0, 0);
    double heading = rng.bounded(2 * Pi);
    while (points.size() < n) {
        const double edge = length(rng);
        points << points.last() + edge * QPointF(std::cos(heading), std::sin(heading));
        heading += turn(rng);
    }
    return points;
}

} // namespace

QPolygonF nearCollinear(int n, quint32 seed)
{
    // Turns from 1e-7 to 1e-2 rad either way.
    return walk(n, seed, [](QRandomGenerator &rng) { return 0.2 + rng.bounded(8.0); },
                [](QRandomGenerator &rng) {
                    // Draws the exponent evenly, so each power of ten comes equally often: a draw
                    // of 2.5 gives 10^-4.5, about 3.2e-5 rad. The literal's type matters:
                    // bounded(2) gives the integer 0 or 1 for the sign, bounded(5.0) a real number
                    // below 5.
                    return (rng.bounded(2) ? 1 : -1) * std::pow(10.0, -7 + rng.bounded(5.0));
                });
}

QPolygonF tinySegments(int n, quint32 seed)
{
    // Mostly 1e-4 to 1e-2 mm, now and then an ordinary edge.
    return walk(
        n, seed,
        [](QRandomGenerator &rng) {
            // About one edge in five is 0.5 to 5.5 mm long; the others spread evenly over the
            // exponents from -4 to -2.
            return rng.bounded(5) == 0 ? 0.5 + rng.bounded(5.0) : std::pow(10.0, -4 + rng.bounded(2.0));
        },
        [](QRandomGenerator &rng) { return (rng.bounded(2.0) - 1) * 2.5; });
}

// About one turn in three is Pi itself and lays the next edge along the last; the others miss it
// by up to 0.05 rad and make narrow spikes.
QPolygonF reversals(int n, quint32 seed)
{
    // Straight back, or nearly so.
    return walk(n, seed, [](QRandomGenerator &rng) { return 0.05 + rng.bounded(6.0); },
                [](QRandomGenerator &rng) { return Pi + (rng.bounded(3) == 0 ? 0.0 : (rng.bounded(2.0) - 1) * 0.05); });
}

QPolygonF randomWalk(int n, quint32 seed)
{
    // Edge lengths spread evenly by order of magnitude from 0.01 mm to 10^1.3, about 20 mm; turns
    // reach 3 rad either way.
    return walk(n, seed, [](QRandomGenerator &rng) { return std::pow(10.0, -2 + rng.bounded(3.3)); },
                [](QRandomGenerator &rng) { return (rng.bounded(2.0) - 1) * 3.0; });
}

QPolygonF spiral(int n)
{
    // An Archimedean spiral from the centre out, about 0.5 mm between points.
    QPolygonF points;
    double theta = 0;
    for (int k = 0; k < n; ++k) {
        const double r = 0.3 + 0.8 * theta;
        points << QPointF(r * std::cos(theta), r * std::sin(theta));
        // A step of 0.5 / r makes the arc about 0.5 mm long. The lower bound on r holds back the
        // steps at the centre: with r = 0.3 the first is 1 rad instead of 1.67.
        theta += 0.5 / std::max(r, 0.5);
    }
    return points;
}

QPolygonF denseArcs(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QPolygonF points;
    points << QPointF(0, 0);
    double heading = rng.bounded(2 * Pi);
    while (points.size() < n) {
        const double radius = std::pow(10.0, -0.5 + rng.bounded(2.0));
        const double chord = std::pow(10.0, -2 + rng.bounded(1.7));
        // Turning by chord / radius at every point follows a circle of about that radius: a chord
        // of 0.1 on a radius of 2 turns by 0.05 rad. The bound of 1 rad applies where the chord is
        // longer than the radius.
        const double turn = (rng.bounded(2) ? 1 : -1) * std::min(1.0, chord / radius);
        // One arc has 5 to 44 chords. The check on the size cuts the last arc short, so that the
        // polyline ends at n points.
        for (int k = 5 + int(rng.bounded(40)); k > 0 && points.size() < n; --k) {
            heading += turn;
            points << points.last() + chord * QPointF(std::cos(heading), std::sin(heading));
        }
    }
    return points;
}

QPolygonF hatchRows(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    const double width = 0.5 + rng.bounded(19.5), pitch = 0.05;
    QPolygonF points;
    points << QPointF(0, 0);
    for (int row = 0; points.size() < n; ++row) {
        // Even rows run out to width and odd rows back to 0. With a width of 5 the points are
        // (0,0), (5,0), (5,0.05), (0,0.05), (0,0.1) and so on.
        const double x = row % 2 == 0 ? width : 0;
        points << QPointF(x, row * pitch);
        if (points.size() < n)
            points << QPointF(x, (row + 1) * pitch);
    }
    return points;
}

QPolygonF repeatedPoints(int n, quint32 seed)
{
    // Decides on the copies only; randomWalk() draws from a generator of its own, so its points
    // are the same as without copies.
    QRandomGenerator rng(seed);
    QPolygonF points;
    for (const QPointF &p : randomWalk(n, seed)) {
        points << p;
        // A copy takes a place from the end of the walk, as the total stays at n.
        if (points.size() < n && rng.bounded(3) == 0)
            points << p;
        if (points.size() >= n)
            break;
    }
    return points;
}

QPolygonF wavy(int n)
{
    // A sine wave of 10 mm amplitude and 40 mm wavelength, 0.5 mm apart along x.
    QPolygonF points;
    for (int k = 0; k < n; ++k) {
        const double x = 0.5 * k;
        // 40 mm at 0.5 mm per point makes 80 points per wave.
        points << QPointF(x, 10 * std::sin(2 * Pi * x / 40));
    }
    return points;
}

// Checks single samples first (finite values, both ends, distance from the polyline), then each
// pair of neighbours. The pair checks take means over the time step from the differences and also
// hold the reported velocities and accelerations against them. Fewer than two points give no
// findings, whatever the samples are.
QStringList motionFailures(const std::vector<Sample> &s, const QPolygonF &points, const Limits &l)
{
    QStringList out;
    if (points.size() < 2)
        return out;
    if (s.empty()) {
        out << QStringLiteral("no samples");
        return out;
    }
    // Leaves a thousandth of room on the limits: with vMax = 100 a mean speed of 100.1 still
    // passes.
    const double slack = 1.001;
    Worst nan{QStringLiteral("value not a number")};
    Worst ends{QStringLiteral("end point or rest")};
    Worst deviation{QStringLiteral("distance from the polyline / tolerance")};
    Worst speed{QStringLiteral("mean speed / vMax")};
    Worst acceleration{QStringLiteral("mean acceleration / aMax")};
    Worst jerk{QStringLiteral("mean jerk per axis / jMax")};
    Worst jump{QStringLiteral("position jump at zero time step (mm)")};
    Worst velocityJump{QStringLiteral("velocity jump at zero time step / vMax")};
    Worst accelerationJump{QStringLiteral("acceleration jump at zero time step / aMax")};
    Worst backwards{QStringLiteral("time going back (s)")};
    Worst velocities{QStringLiteral("reported velocity against positions (mm/s)")};
    Worst accelerations{QStringLiteral("reported acceleration against velocities (mm/s^2)")};

    auto at = [&](size_t k) {
        return QStringLiteral("sample %1, t %2, at %3,%4")
            .arg(k)
            .arg(s[k].t, 0, 'g', 6)
            .arg(s[k].px, 0, 'f', 4)
            .arg(s[k].py, 0, 'f', 4);
    };
    // Needs a pass of its own, because comparisons with NaN are false and the pair checks would
    // let such a sample through. A sample counts once, however many of its values are bad.
    for (size_t k = 0; k < s.size(); ++k) {
        for (double v : {s[k].t, s[k].px, s[k].py, s[k].vx, s[k].vy, s[k].ax, s[k].ay, s[k].jx, s[k].jy}) {
            if (!std::isfinite(v)) {
                nan.note(1, at(k));
                break;
            }
        }
    }
    // Both planners drop phases shorter than 1e-8 s, which leaves up to jMax * 1e-8 of
    // acceleration per phase behind.
    const double droppedAcceleration = 3e-8 * l.jMax;
    auto checkEnd = [&](size_t k, const QPointF &p) {
        const double off = std::hypot(s[k].px - p.x(), s[k].py - p.y());
        const double v = std::hypot(s[k].vx, s[k].vy), a = std::hypot(s[k].ax, s[k].ay);
        // For jMax = 500000 the dropped phases allow 0.015 on top of 0.01, so an acceleration of
        // up to 0.025 mm/s^2 counts as rest.
        const double aRest = 1e-2 + droppedAcceleration;
        // Negating "all within" makes a NaN fail here, which "one of them beyond" would not.
        if (!(off <= 1e-3 && v <= 1e-3 && a <= aRest))
            ends.note(std::max({off / 1e-3, v / 1e-3, a / aRest}),
                      at(k) + QStringLiteral(": off %1 mm, |v| %2, |a| %3").arg(off).arg(v).arg(a));
    };
    checkEnd(0, points.first());
    checkEnd(s.size() - 1, points.last());

    // Distance from the polyline: the segments near the last one found first.
    const int segments = points.size() - 1;
    int near = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        double best = 1e300;
        const int from = std::max(0, near - 40), to = std::min(segments, near + 40);
        // Stops at the first segment within the tolerance, so best is then proof of being close
        // enough and not the smallest distance.
        for (int i = from; i < to && best > l.tolerance; ++i) {
            const double d = distanceToSegment(s[k].px, s[k].py, points[i], points[i + 1]);
            if (d < best) {
                best = d;
                near = i;
            }
        }
        // Runs only if the segments near the last hit gave nothing within the tolerance. A
        // deviation is thus noted only after every segment has been tried.
        for (int i = 0; i < segments && best > l.tolerance; ++i) {
            const double d = distanceToSegment(s[k].px, s[k].py, points[i], points[i + 1]);
            if (d < best) {
                best = d;
                near = i;
            }
        }
        if (best > l.tolerance * slack + 1e-9)
            deviation.note(best / l.tolerance, at(k) + QStringLiteral(": %1 mm").arg(best));
    }

    for (size_t k = 1; k < s.size(); ++k) {
        const Sample &a = s[k - 1], &b = s[k];
        const double dt = b.t - a.t;
        const double dp = std::hypot(b.px - a.px, b.py - a.py);
        const double dv = std::hypot(b.vx - a.vx, b.vy - a.vy);
        if (dt < -1e-12)
            backwards.note(-dt, at(k));
        // With hardly any time between two samples a mean over dt says nothing, so the steps
        // themselves are checked. Times that go back end up here too, which keeps dt positive in
        // the divisions below.
        if (dt <= 1e-9) {
            if (dp > 0.004)
                jump.note(dp, at(k));
            if (dv > 1e-3 * l.vMax)
                velocityJump.note(dv / l.vMax, at(k) + QStringLiteral(": %1 mm/s").arg(dv));
            const double da = std::hypot(b.ax - a.ax, b.ay - a.ay);
            if (da > 1e-3 * l.aMax + droppedAcceleration)
                accelerationJump.note(da / l.aMax, at(k) + QStringLiteral(": %1 mm/s^2").arg(da));
            continue;
        }
        // What rounding of the positions (and velocities) makes of a mean over dt, and the
        // share of dt that rounding of the times (since the start of the plan) can change.
        const double rounding = 1e-12 * (1 + std::abs(b.px) + std::abs(b.py)) / dt;
        const double vRounding = 1e-12 * (1 + std::abs(b.vx) + std::abs(b.vy)) / dt;
        // At t = 100 s and dt = 1e-6 s this is about 1e-7 of the limit; it grows as the steps get
        // shorter.
        const double tShare = 1e-15 * (1 + std::abs(b.t)) / dt;
        if (dp / dt > l.vMax * (slack + tShare) + rounding)
            speed.note(dp / dt / l.vMax, at(k));
        if (dv / dt > l.aMax * (slack + tShare) + vRounding)
            acceleration.note(dv / dt / l.aMax, at(k));
        // The jerk limit holds for x and y separately, while speed and acceleration are limited as
        // vectors.
        const double jx = std::abs(b.ax - a.ax) / dt, jy = std::abs(b.ay - a.ay) / dt;
        const double aRounding = 1e-12 * (1 + std::abs(b.ax) + std::abs(b.ay)) / dt;
        if (std::max(jx, jy) > l.jMax * (slack + tShare) + aRounding)
            jerk.note(std::max(jx, jy) / l.jMax, at(k));
        // A motion whose acceleration stays within aMax moves, on average over an interval,
        // at most aMax * dt / 4 away from the mean of its end velocities; likewise for the
        // acceleration under the jerk limit.
        const double mvx = (b.px - a.px) / dt - (a.vx + b.vx) / 2, mvy = (b.py - a.py) / dt - (a.vy + b.vy) / 2;
        const double vMiss = std::hypot(mvx, mvy);
        // With aMax = 2000 and dt = 0.001 s the bound is 0.5 mm/s before the margins for slack and
        // rounding.
        if (vMiss > l.aMax * dt / 4 * slack + 1e-6 + rounding + l.vMax * tShare)
            velocities.note(vMiss, at(k) + QStringLiteral(" (dt %1)").arg(dt));
        const double max = (b.vx - a.vx) / dt - (a.ax + b.ax) / 2, may = (b.vy - a.vy) / dt - (a.ay + b.ay) / 2;
        // Taken per axis, like the jerk limit that bounds it.
        const double aMiss = std::max(std::abs(max), std::abs(may));
        if (aMiss > l.jMax * dt / 4 * slack + 1e-4 + vRounding + l.aMax * tShare)
            accelerations.note(aMiss, at(k) + QStringLiteral(" (dt %1)").arg(dt));
    }
    for (const Worst *w : {&nan, &ends, &deviation, &speed, &acceleration, &jerk, &jump, &velocityJump,
                           &accelerationJump, &backwards, &velocities, &accelerations}) {
        if (w->count > 0)
            out << QStringLiteral("%1: %2 (%3 times; worst at %4)")
                       .arg(w->kind)
                       .arg(w->excess, 0, 'g', 5)
                       .arg(w->count)
                       .arg(w->where);
    }
    return out;
}

} // namespace plannermotion
