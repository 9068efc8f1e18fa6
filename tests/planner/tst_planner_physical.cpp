#include "plannermotion.h"
#include "plannertestsupport.h"
#include "planner/motionpolygon.h"
#include "planner/physicalmotion.h"
#include "planner/steppertimer.h"
#include "planner/trajectoryplan.h"
#include "testregistry.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <limits>

using namespace plannermotion;
using plannertest::QtCorner;
using plannertest::QtLimits;
using plannertest::StandaloneLimits;

Q_DECLARE_METATYPE(QPolygonF)

namespace {

const double Pi = 3.141592653589793;

std::vector<trajectoryPlanner::MotionState> stepperStates(const std::vector<Sample> &samples)
{
    std::vector<trajectoryPlanner::MotionState> states(samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        states[k].partTime = samples[k].t;
        states[k].P = trajectoryPlanner::Point2D(samples[k].px, samples[k].py);
    }
    return states;
}

// What is wrong with the stepper timer values of a planned motion, axis by axis: a refusal
// (time going back), a reload value beyond the 16 bits of the timer (of a run or a pause),
// or a timer that does not end with the motion (within a tick per run).
QString timerValueFailures(const std::vector<Sample> &samples)
{
    QStringList out;
    const std::vector<trajectoryPlanner::MotionState> states = stepperStates(samples);
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<trajectoryPlanner::StepEntry> entries = trajectoryPlanner::stepEntries(states, axis);
        const trajectoryPlanner::TimerParams t = trajectoryPlanner::timerParams(entries);
        if (t.refused) {
            out << QStringLiteral("axis %1 refused").arg(axis);
            continue;
        }
        for (const trajectoryPlanner::TimerRun &r : t.runs) {
            if (r.arr > 65535) {
                out << QStringLiteral("axis %1 ARR %2 at %3 s").arg(axis).arg(r.arr).arg(r.time);
                break;
            }
        }
        if (!t.runs.empty()) {
            const double end = entries.back().time, timer = t.runs.back().timerTime;
            if (timer > end + 1e-9 || timer < end - double(t.runs.size()) / 300000)
                out << QStringLiteral("axis %1 timer ends at %2 s, the motion at %3 s").arg(axis).arg(timer).arg(end);
        }
    }
    return out.join(QStringLiteral("; "));
}

// Both editions' plans of one polyline with one set of limits, with and without the final
// check, and what breaks the limits in each.
struct Editions
{
    struct Plan
    {
        std::vector<Sample> samples;
        bool kept = false;
        double time = 0;
    };
    Plan plans[2][2]; // [edition][final check]

    Editions(const QPolygonF &points, const Limits &l)
    {
        for (Edition e : {Edition::Qt, Edition::Standalone}) {
            for (bool check : {false, true}) {
                Plan &p = plans[int(e)][check];
                p.samples = plan(e, points, l, check);
                p.kept = motionFailures(p.samples, points, l).isEmpty();
                p.time = motionTime(p.samples);
            }
        }
    }
    const Plan &of(Edition e, bool check = true) const { return plans[int(e)][check]; }

    // Each edition's motion time is at most 1.25 times the shorter of the other edition's
    // and its own without the final check, of those that keep the limits.
    QString boundFailure(Edition e) const
    {
        const Edition other = e == Edition::Qt ? Edition::Standalone : Edition::Qt;
        double reference = std::numeric_limits<double>::infinity();
        if (of(other).kept)
            reference = of(other).time;
        if (of(e, false).kept)
            reference = std::min(reference, of(e, false).time);
        if (of(e).time <= 1.25 * reference)
            return QString();
        return QStringLiteral("%1 edition %2 s against %3 s (other edition %4 s%5, own windows %6 s%7)")
            .arg(QLatin1String(editionName(e)))
            .arg(of(e).time)
            .arg(reference)
            .arg(of(other).time)
            .arg(QLatin1String(of(other).kept ? "" : ", breaking a limit"))
            .arg(of(e, false).time)
            .arg(QLatin1String(of(e, false).kept ? "" : ", breaking a limit"));
    }
};

// A 100 mm line from rest to rest, sampled: the motion that the mutations below break.
std::vector<Sample> straightMotion(const Limits &l)
{
    return plan(Edition::Standalone, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(100, 0)}), l);
}

// The check of an overlapping profile as it was first written: the limits at the switches,
// at the end and at the sampled times and the points between them, and nothing else.
overlappingProfile::AxisState advanced(const overlappingProfile::AxisState &s, double j, double t)
{
    return {s.p + s.v * t + s.a * t * t / 2 + j * t * t * t / 6, s.v + s.a * t + j * t * t / 2, s.a + j * t};
}

struct PlainAxis
{
    overlappingProfile::AxisState start, atSwitch;
    double switchTime, J1, J2;
    PlainAxis(const overlappingProfile::AxisState &s, double fraction, double T, double J1, double J2)
        : start(s), atSwitch(advanced(s, J1, fraction * T)), switchTime(fraction * T), J1(J1), J2(J2)
    {
    }
    overlappingProfile::AxisState at(double t) const
    {
        return t <= switchTime ? advanced(start, J1, t) : advanced(atSwitch, J2, t - switchTime);
    }
};

bool plainProfileCheck(const OverlappingParams &p, const overlappingProfile::AxisState &x0,
                       const overlappingProfile::AxisState &y0, const overlappingProfile::AxisState &x1,
                       const overlappingProfile::AxisState &y1, const physicalMotion::NearSegments &near,
                       const physicalMotion::Limits &l)
{
    const double T = p.T, slack = physicalMotion::Slack;
    if (!(T > 1e-8) || !std::isfinite(T) || !(p.alphaX >= 0 && p.alphaX <= 1 && p.alphaY >= 0 && p.alphaY <= 1))
        return false;
    for (double j : {p.J1x, p.J2x, p.J1y, p.J2y}) {
        if (!(std::abs(j) <= l.jMax * (1 + slack)))
            return false;
    }
    const PlainAxis px(x0, p.alphaX, T, p.J1x, p.J2x), py(y0, p.alphaY, T, p.J1y, p.J2y);
    const double e = physicalMotion::EndStateTolerance;
    const auto x = px.at(T), y = py.at(T);
    if (!(std::hypot(x.p - x1.p, y.p - y1.p) <= e * (1 + std::abs(x1.p) + std::abs(y1.p))
          && std::hypot(x.v - x1.v, y.v - y1.v) <= e * l.vMax && std::hypot(x.a - x1.a, y.a - y1.a) <= e * l.aMax))
        return false;
    const double speed2 = std::pow(l.vMax * (1 + slack), 2), acceleration2 = std::pow(l.aMax * (1 + slack), 2);
    const double distance2 = std::pow(l.tolerance * (1 + slack) + 1e-9, 2);
    auto stateOk = [&](double t) {
        const auto x = px.at(t), y = py.at(t);
        if (!(x.v * x.v + y.v * y.v <= speed2 && x.a * x.a + y.a * y.a <= acceleration2))
            return false;
        for (const physicalMotion::Segment &g : near) {
            const double dx = g.x2 - g.x1, dy = g.y2 - g.y1, len2 = dx * dx + dy * dy;
            const double f = len2 > 0 ? std::clamp(((x.p - g.x1) * dx + (y.p - g.y1) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = g.x1 + f * dx - x.p, ey = g.y1 + f * dy - y.p;
            if (ex * ex + ey * ey <= distance2)
                return true;
        }
        return false;
    };
    if (!stateOk(p.alphaX * T) || !stateOk(p.alphaY * T) || !stateOk(T))
        return false;
    const double step = T / 20;
    double t = 0;
    for (int k = 0; k <= 20 && t <= T; ++k, t += step) {
        for (double u : {t, t + step / 3, t + 2 * step / 3}) {
            if (u <= T && !stateOk(u))
                return false;
        }
    }
    return true;
}

} // namespace

class TestPlannerPhysical : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    // Generated families in both editions with every set of limits: the sampled motion
    // itself keeps every limit. (The shared paths: sharedPathsKeepTheBound.)
    void plansKeepTheirLimits_data()
    {
        QTest::addColumn<QPolygonF>("points");
        for (quint32 seed : {101u, 102u, 103u})
            QTest::newRow(qPrintable(QStringLiteral("near-collinear %1").arg(seed))) << nearCollinear(30, seed);
        for (quint32 seed : {201u, 202u, 203u})
            QTest::newRow(qPrintable(QStringLiteral("tiny segments %1").arg(seed))) << tinySegments(30, seed);
        for (quint32 seed : {301u, 302u, 303u})
            QTest::newRow(qPrintable(QStringLiteral("reversals %1").arg(seed))) << reversals(20, seed);
        for (quint32 seed : {401u, 402u, 403u})
            QTest::newRow(qPrintable(QStringLiteral("random walk %1").arg(seed))) << randomWalk(40, seed);
        QTest::newRow("spiral 600") << spiral(600);
    }

    void plansKeepTheirLimits()
    {
        QFETCH(QPolygonF, points);
        QVERIFY2(points.size() >= 2, "the path was not read");
        for (Edition e : {Edition::Qt, Edition::Standalone}) {
            for (const Limits &l : limitSets()) {
                const QStringList failures = motionFailures(plan(e, points, l), points, l);
                QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 edition, limits %2: ")
                                                            .arg(QLatin1String(editionName(e)), QLatin1String(l.name))
                                                        + failures.join(QStringLiteral("; "))));
            }
        }
    }

    // The shared paths with every set of limits: both editions within the bound of each
    // other and of their own windows, and stepper timer values that fit the timer. Before,
    // the standalone edition's final check made tiny-50-s7715 crawl for 280-300 s where
    // the main edition took 2-2.5 s.
    void sharedPathsKeepTheBound_data()
    {
        QTest::addColumn<QPolygonF>("points");
        const QDir dir(vt::testDataDir() + QStringLiteral("/planner"));
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << loadPolyline(dir.filePath(name));
    }

    void sharedPathsKeepTheBound()
    {
        QFETCH(QPolygonF, points);
        QVERIFY2(points.size() >= 2, "the path was not read");
        for (const Limits &l : limitSets()) {
            const Editions plans(points, l);
            for (Edition e : {Edition::Qt, Edition::Standalone}) {
                const QString where =
                    QStringLiteral("%1 edition, limits %2: ").arg(QLatin1String(editionName(e)), QLatin1String(l.name));
                QVERIFY2(plans.of(e).kept, qPrintable(where + motionFailures(plans.of(e).samples, points, l).join("; ")));
                const QString bound = plans.boundFailure(e);
                QVERIFY2(bound.isEmpty(), qPrintable(where + bound));
                const QString timer = timerValueFailures(plans.of(e).samples);
                QVERIFY2(timer.isEmpty(), qPrintable(where + timer));
            }
        }
    }

    // Generated families with random limits: both editions keep the limits and the bound, and
    // their stepper timer values fit the timer (along hatch rows the cross axis stands still
    // for far longer than the longest step period).
    void generatedFamiliesKeepTheBound_data()
    {
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<QVector<double>>("limits"); // vMax aMax jMax tolerance
        const struct
        {
            const char *name;
            QPolygonF (*make)(int, quint32);
        } families[] = {{"dense arcs", denseArcs},     {"hatch rows", hatchRows},         {"reversals", reversals},
                        {"repeated points", repeatedPoints}, {"tiny segments", tinySegments}, {"random walk", randomWalk}};
        for (const auto &family : families) {
            for (quint32 seed = 1; seed <= 8; ++seed) {
                QRandomGenerator rng(seed * 7919u + quint32(family.name[0]));
                const int n = 10 + int(rng.bounded(50));
                // From a light engraver to a fast cutter: 20 to 320 mm/s, 1000 to 6300 mm/s^2,
                // 2e4 to 6e5 mm/s^3, corner tolerance 0.02 to 0.8 mm.
                const QVector<double> limits{std::pow(10.0, 1.3 + rng.bounded(1.2)), std::pow(10.0, 3 + rng.bounded(0.8)),
                                             std::pow(10.0, 4.3 + rng.bounded(1.5)),
                                             std::pow(10.0, -1.7 + rng.bounded(1.6))};
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(family.name)).arg(seed)))
                    << family.make(n, seed) << limits;
            }
        }
        // Tiny segments where a corner's blend reaches far beyond its short edges: the main
        // edition took 1.3-1.7 times as long as the standalone one until the corners there
        // also tried slower blends.
        QTest::newRow("tiny segments, long blends 1") << tinySegments(28, 9364) << QVector<double>{30.75, 3430, 1.693e5, 0.05167};
        QTest::newRow("tiny segments, long blends 2") << tinySegments(20, 5544) << QVector<double>{8.136, 520.9, 1.875e4, 0.1811};
        QTest::newRow("tiny segments, long blends 3") << tinySegments(29, 10624) << QVector<double>{115.3, 4038, 3.17e5, 0.07198};
        // Dense arcs whose blends reach over three edges: the standalone edition's windows
        // leave every other corner at a fifth of its neighbours' speed, and none could rise
        // alone (1.39 times the main edition's time until a run of corners rose together).
        QTest::newRow("dense arcs, every other corner slow") << denseArcs(54, 10326) << QVector<double>{65.2, 1785, 2.431e5, 0.09571};
        // A reversal from rest whose first edge the standalone windows planned at 2.6 s where
        // 0.1 s keeps the limits (1.69 times the main edition's time until profiles crawling far
        // slower than their corners were planned again).
        QTest::newRow("reversals, slow first edge") << reversals(23, 6148) << QVector<double>{140.8, 382.3, 8.847e5, 0.5463};
    }

    void generatedFamiliesKeepTheBound()
    {
        QFETCH(QPolygonF, points);
        QFETCH(QVector<double>, limits);
        const Limits l{limits[0], limits[1], limits[2], limits[3], "random"};
        const Editions plans(points, l);
        for (Edition e : {Edition::Qt, Edition::Standalone}) {
            const QString where = QStringLiteral("%1 edition, limits (%2, %3, %4, %5): ")
                                      .arg(QLatin1String(editionName(e)))
                                      .arg(l.vMax)
                                      .arg(l.aMax)
                                      .arg(l.jMax)
                                      .arg(l.tolerance);
            QVERIFY2(plans.of(e).kept, qPrintable(where + motionFailures(plans.of(e).samples, points, l).join("; ")));
            const QString bound = plans.boundFailure(e);
            QVERIFY2(bound.isEmpty(), qPrintable(where + bound));
            const QString timer = timerValueFailures(plans.of(e).samples);
            QVERIFY2(timer.isEmpty(), qPrintable(where + timer));
        }
    }

    // The final check replaces only what breaks a limit, and speeds corners up only where
    // the motion gets quicker: a plan whose windows kept the limits never gets slower.
    void theCheckNeverSlowsAPlanThatKeptItsLimits()
    {
        bool sawKept = false, sawReplaced = false;
        for (quint32 seed = 1; seed <= 4; ++seed) {
            for (const QPolygonF &points : {nearCollinear(20, seed), tinySegments(15, seed), reversals(12, seed),
                                            randomWalk(20, seed), randomWalk(12, seed + 100)}) {
                for (const Limits &l : limitSets()) {
                    const Editions plans(points, l);
                    for (Edition e : {Edition::Qt, Edition::Standalone}) {
                        const QString where = QStringLiteral("seed %1, %2 points, %3 edition, limits %4")
                                                  .arg(seed)
                                                  .arg(points.size())
                                                  .arg(QLatin1String(editionName(e)), QLatin1String(l.name));
                        QVERIFY2(plans.of(e).kept,
                                 qPrintable(where + ": " + motionFailures(plans.of(e).samples, points, l).join("; ")));
                        const Editions::Plan &windows = plans.of(e, false);
                        if (windows.kept) {
                            QVERIFY2(plans.of(e).time <= windows.time * (1 + 1e-9),
                                     qPrintable(where + QStringLiteral(": %1 s against %2 s")
                                                            .arg(plans.of(e).time)
                                                            .arg(windows.time)));
                            sawKept = true;
                        }
                        sawReplaced = sawReplaced || !windows.kept;
                    }
                }
            }
        }
        QVERIFY(sawKept && sawReplaced);
    }

    // The check finds each way in which a sampled motion can break its limits.
    void brokenMotionIsFound_data()
    {
        QTest::addColumn<int>("mutation");
        QTest::addColumn<QString>("found");
        QTest::newRow("position jump") << 0 << "position jump at zero time step";
        QTest::newRow("too fast") << 1 << "mean speed";
        QTest::newRow("time going back") << 2 << "time going back";
        QTest::newRow("not a number") << 3 << "not a number";
        QTest::newRow("ends moving") << 4 << "end point or rest";
        QTest::newRow("off the path") << 5 << "distance from the polyline";
        QTest::newRow("velocity against positions") << 6 << "reported velocity against positions";
        QTest::newRow("acceleration jump") << 7 << "acceleration jump at zero time step";
    }

    void brokenMotionIsFound()
    {
        QFETCH(int, mutation);
        QFETCH(QString, found);
        const Limits &l = limitSets()[0];
        const QPolygonF path(QVector<QPointF>{QPointF(0, 0), QPointF(100, 0)});
        std::vector<Sample> s = straightMotion(l);
        QCOMPARE(motionFailures(s, path, l), QStringList());
        const size_t mid = s.size() / 2;
        switch (mutation) {
        case 0: {
            Sample moved = s[mid];
            moved.px += 0.01;
            s.insert(s.begin() + long(mid) + 1, moved);
            break;
        }
        case 1:
            for (Sample &x : s)
                x.t *= 0.9;
            break;
        case 2: {
            size_t k = mid;
            while (s[k + 1].t == s[k].t)
                ++k;
            std::swap(s[k].t, s[k + 1].t);
            break;
        }
        case 3:
            s[mid].vx = std::nan("");
            break;
        case 4:
            s.resize(s.size() - 5);
            break;
        case 5:
            s[mid].py = 0.1;
            break;
        case 6:
            for (Sample &x : s)
                x.vx *= 1.1;
            break;
        case 7: {
            Sample pushed = s[mid];
            pushed.ax += 0.01 * l.aMax;
            s.insert(s.begin() + long(mid) + 1, pushed);
            break;
        }
        }
        const QString failures = motionFailures(s, path, l).join(QStringLiteral("; "));
        QVERIFY2(failures.contains(found), qPrintable(failures));
    }

    // On the outline from clip art with the limit 20 mm/s, the windows leave corners beside
    // overlapping profiles that run at up to 2.8 times the limit; the plan slows them.
    void fastCornersAreSlowed()
    {
        const QPolygonF points = loadPolyline(vt::testDataDir() + QStringLiteral("/planner/svg-palette.txt"));
        const Limits &l = limitSets()[1];
        QCOMPARE(l.vMax, 20.0);
        for (Edition e : {Edition::Qt, Edition::Standalone}) {
            const QString windows = motionFailures(plan(e, points, l, false), points, l).join("; ");
            QVERIFY2(windows.contains(QStringLiteral("mean speed / vMax: 2.8")), qPrintable(windows));
            const std::vector<Sample> full = plan(e, points, l);
            QCOMPARE(motionFailures(full, points, l), QStringList());
            double fastest = 0;
            for (const Sample &s : full)
                fastest = std::max(fastest, std::hypot(s.vx, s.vy));
            QVERIFY2(fastest <= l.vMax * (1 + physicalMotion::Slack), qPrintable(QString::number(fastest, 'g', 17)));
        }
    }

    // The line of a replacement covers its stretch exactly, within the limits: at the
    // speed limit, at a lower cruise speed, with a stop on the way, or as one speed change.
    void exactLineProfiles_data()
    {
        QTest::addColumn<QVector<double>>("ends"); // V0 a0 V1 a1
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("cruise"); // expected F; 0: any below the limit; -1: no profile
        QTest::newRow("rest to rest, 100 mm") << QVector<double>{0, 0, 0, 0} << 100.0 << 100.0;
        QTest::newRow("rest to rest, 2 mm") << QVector<double>{0, 0, 0, 0} << 2.0 << 0.0;
        QTest::newRow("between moving corners") << QVector<double>{50, 1000, 30, -800} << 5.0 << 0.0;
        QTest::newRow("slower on the way") << QVector<double>{60, 0, 60, 0} << 3.61 << 0.0;
        QTest::newRow("nearly a stop on the way") << QVector<double>{60, 0, 60, 0} << 4.2 << 0.0;
        QTest::newRow("too short to stop") << QVector<double>{100, 0, 0, 0} << 1.0 << -1.0;
        QTest::newRow("start beyond the limit") << QVector<double>{99, 2000, 50, 0} << 50.0 << -1.0;
        QTest::newRow("no length at all, at rest") << QVector<double>{0, 0, 0, 0} << 0.0 << 0.0;
    }

    void exactLineProfiles()
    {
        QFETCH(QVector<double>, ends);
        QFETCH(double, length);
        QFETCH(double, cruise);
        const physicalMotion::Limits l{100, 2000, 50000, 0.08};
        const SpeedChange change{ends[0], ends[1], ends[2], ends[3]};
        const std::optional<physicalMotion::LineProfile> p =
            physicalMotion::exactLineProfile(change, length, l.motion());
        QCOMPARE(p.has_value(), cruise >= 0);
        if (!p)
            return;
        QVERIFY(physicalMotion::profileIsPhysical(*p, change, length, l, {1e-9, 1e-9}));
        if (cruise > 0)
            QCOMPARE(p->F, cruise);
        else
            QVERIFY(p->F < l.vMax);
    }

    // A blend rebuilt for stricter limits keeps them, and is never faster than before.
    void blendsRebuiltForStricterLimits_data()
    {
        QTest::addColumn<double>("startAngle");
        QTest::addColumn<double>("endAngle");
        QTest::newRow("right angle") << 0.0 << Pi / 2;
        QTest::newRow("sharp") << 0.0 << 5 * Pi / 6;
        QTest::newRow("gentle") << Pi / 4 << Pi / 4 + 0.2;
        QTest::newRow("straight on") << Pi / 3 << Pi / 3;
        QTest::newRow("nearly straight") << 1.0 << 1.0 + 1e-6;
        QTest::newRow("straight back") << 0.0 << Pi;
    }

    void blendsRebuiltForStricterLimits()
    {
        QFETCH(double, startAngle);
        QFETCH(double, endAngle);
        QtLimits generous(1000, 5000, 500000, 0.8);
        const physicalMotion::Limits stricter[] = {
            {50, 5000, 500000, 0.8}, {1000, 500, 500000, 0.8}, {1000, 5000, 2000, 0.8}, {1000, 5000, 500000, 0.01}};
        for (const physicalMotion::Limits &l : stricter) {
            QtCorner q(QPointF(3, 4), startAngle, endAngle);
            const double before = q.corner->Vc;
            physicalMotion::makeBlendPhysical(*q.corner, l);
            QVERIFY(physicalMotion::blendIsPhysical(*q.corner, l));
            QVERIFY(q.corner->Vc <= before);
            QVERIFY(q.corner->Vc > 0);
            // The shortened lines follow the blend.
            QCOMPARE(q.cornerlessIn.p2(), q.corner->psc);
            QCOMPARE(q.cornerlessOut.p1(), q.corner->pec);
        }
    }

    // The check of an overlapping profile shows most profiles within the limits from the
    // polynomials between their switches: it must answer as the check of the sampled times
    // alone. Random profiles near the segment from their start to their end, each with limits
    // just below and just above the largest speed, acceleration and distance from the
    // segments that its samples reach (one at a time, the others generous).
    void profileCheckAnswersAsItsSamples()
    {
        using overlappingProfile::AxisState;
        QRandomGenerator rng(5309);
        auto spread = [&](double range) { return (rng.bounded(2.0) - 1) * range; };
        const double jMax = 50000;
        int accepted = 0, refused = 0;
        for (int i = 0; i < 3000; ++i) {
            OverlappingParams p;
            p.T = 0.002 + rng.bounded(0.05);
            p.alphaX = rng.bounded(1.0);
            p.alphaY = i % 7 == 0 ? p.alphaX : rng.bounded(1.0);
            p.J1x = spread(jMax);
            p.J2x = spread(jMax);
            p.J1y = spread(jMax);
            p.J2y = spread(jMax);
            const AxisState x0{spread(200), spread(80), spread(2000)}, y0{spread(200), spread(80), spread(2000)};
            const PlainAxis px(x0, p.alphaX, p.T, p.J1x, p.J2x), py(y0, p.alphaY, p.T, p.J1y, p.J2y);
            const AxisState x1 = px.at(p.T), y1 = py.at(p.T);
            // The chord, reaching a little beyond either end or not, and the segments beyond.
            const double dx = x1.p - x0.p, dy = y1.p - y0.p, before = rng.bounded(0.3), after = rng.bounded(0.3);
            const double ax = x0.p - before * dx, ay = y0.p - before * dy;
            const double bx = x1.p + after * dx, by = y1.p + after * dy;
            physicalMotion::NearSegments near;
            near.add({ax, ay, bx, by});
            near.add({ax - dy, ay + dx, ax, ay});
            near.add({bx, by, bx + dx + dy, by + dy - dx});
            // The largest of each quantity at the times the check samples.
            double speed = 0, acceleration = 0, distance = 0;
            for (int k = 0; k <= 80; ++k) {
                const double t = p.T * k / 80;
                const AxisState x = px.at(t), y = py.at(t);
                speed = std::max(speed, std::hypot(x.v, y.v));
                acceleration = std::max(acceleration, std::hypot(x.a, y.a));
                double nearest = std::numeric_limits<double>::infinity();
                for (const physicalMotion::Segment &g : near) {
                    const double gx = g.x2 - g.x1, gy = g.y2 - g.y1, len2 = gx * gx + gy * gy;
                    const double f = std::clamp(((x.p - g.x1) * gx + (y.p - g.y1) * gy) / len2, 0.0, 1.0);
                    nearest = std::min(nearest, std::hypot(g.x1 + f * gx - x.p, g.y1 + f * gy - y.p));
                }
                distance = std::max(distance, nearest);
            }
            const double slack = 1 + physicalMotion::Slack;
            for (int which = 0; which < 3; ++which) {
                for (double factor : {0.97, 0.9999999, 1.0000001, 1.001, 1.03, 1.5}) {
                    physicalMotion::Limits l{speed * 2, acceleration * 2, jMax, distance * 2};
                    if (which == 0)
                        l.vMax = speed * factor / slack;
                    else if (which == 1)
                        l.aMax = acceleration * factor / slack;
                    else
                        l.tolerance = (distance * factor - 1e-9) / slack;
                    const bool expected = plainProfileCheck(p, x0, y0, x1, y1, near, l);
                    const QString where = QStringLiteral("profile %1, quantity %2, factor %3")
                                              .arg(i)
                                              .arg(which)
                                              .arg(factor, 0, 'g', 10);
                    QVERIFY2(physicalMotion::overlappingIsPhysical(p, x0, y0, x1, y1, near, l) == expected,
                             qPrintable(where));
                    ++(expected ? accepted : refused);
                }
            }
        }
        // Both answers are well represented.
        QVERIFY(accepted > 5000 && refused > 5000);
    }
};

VT_REGISTER_TEST(TestPlannerPhysical);
#include "tst_planner_physical.moc"
