#include "plannermotion.h"
#include "plannertestsupport.h"
#include "planner/motionpolygon.h"
#include "planner/physicalmotion.h"
#include "planner/trajectoryplan.h"
#include "testregistry.h"

#include <QDir>
#include <QTest>

#include <cstring>

using namespace plannermotion;
using plannertest::QtCorner;
using plannertest::QtLimits;
using plannertest::StandaloneLimits;

Q_DECLARE_METATYPE(QPolygonF)

namespace {

const double Pi = 3.141592653589793;

// The planners without their last step, the check that replaces what breaks a limit.
class WindowsOnlyMotionPolygon : public MotionPolygon
{
public:
    WindowsOnlyMotionPolygon(const QPolygonF &points, const Limits &l)
        : MotionPolygon(points, l.vMax, l.tolerance, l.aMax, l.jMax, Deferred())
    {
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
        plan();
    }

protected:
    void keepPhysical() override {}
};

std::vector<trajectoryPlanner::Point2D> pointsOf(const QPolygonF &polygon)
{
    std::vector<trajectoryPlanner::Point2D> points;
    for (const QPointF &p : polygon)
        points.emplace_back(p.x(), p.y());
    return points;
}

// Every field of every sample, bit for bit.
template <class State>
QByteArray bitsOf(const State &s)
{
    return QByteArray(reinterpret_cast<const char *>(&s), int(sizeof s));
}

// The samples of a plan with and without its last step, bit for bit and as checked motion.
struct Planned
{
    QByteArray bits;
    std::vector<Sample> samples;
    bool overlapping = false; // some edge has an overlapping transition
};

Planned planned(Edition e, const QPolygonF &points, const Limits &l, bool windowsOnly)
{
    Planned out;
    if (e == Edition::Qt) {
        std::unique_ptr<MotionPolygon> p;
        if (windowsOnly)
            p = std::make_unique<WindowsOnlyMotionPolygon>(points, l);
        else
            p = std::make_unique<MotionPolygon>(points, l.vMax, l.tolerance, l.aMax, l.jMax);
        for (const auto &t : p->transitions)
            out.overlapping = out.overlapping || t->type == MotionTransition::Overlapping;
        for (int k = 0; k < p->motionStates.size(); ++k) {
            const MotionState &s = p->motionStates[k];
            out.bits += bitsOf(s);
            out.samples.push_back({p->planTimes[size_t(k)], s.Px, s.Py, s.Vx, s.Vy, s.Ax, s.Ay, s.Jx, s.Jy});
        }
        return out;
    }
    plannertest::StdoutCapture quiet;
    std::unique_ptr<trajectoryPlanner::TrajectoryPlan> p;
    if (windowsOnly)
        p = std::make_unique<WindowsOnlyTrajectoryPlan>(pointsOf(points), l);
    else
        p = std::make_unique<trajectoryPlanner::TrajectoryPlan>(pointsOf(points), l.vMax, l.aMax, l.jMax, l.tolerance);
    for (const auto &t : p->transitions)
        out.overlapping = out.overlapping || t->type == trajectoryPlanner::MotionTransition::Overlapping;
    for (const trajectoryPlanner::MotionState &s : p->plannedStates) {
        out.bits += bitsOf(s);
        out.samples.push_back({s.partTime, s.P.x, s.P.y, s.V.x, s.V.y, s.A.x, s.A.y, s.J.x, s.J.y});
    }
    return out;
}

// A 100 mm line from rest to rest, sampled: the motion that the mutations below break.
std::vector<Sample> straightMotion(const Limits &l)
{
    return plan(Edition::Standalone, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(100, 0)}), l);
}

} // namespace

class TestPlannerPhysical : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    // The shared fixtures and generated families, in both editions with the three sets of
    // limits: the sampled motion itself keeps every limit.
    void plansKeepTheirLimits_data()
    {
        QTest::addColumn<QPolygonF>("points");
        const QDir dir(vt::testDataDir() + QStringLiteral("/planner"));
        for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << loadPolyline(dir.filePath(name));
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

    // The last step leaves a plan of corners and lines that keep the limits exactly as the
    // windows made it, and replaces only what breaks them. (An overlapping profile can break
    // a limit between its samples, where the sampled motion does not show it.)
    void onlyWhatBreaksALimitChanges()
    {
        bool sawKept = false, sawReplaced = false;
        for (quint32 seed = 1; seed <= 4; ++seed) {
            for (const QPolygonF &points : {nearCollinear(20, seed), tinySegments(15, seed), reversals(12, seed),
                                            randomWalk(20, seed), randomWalk(12, seed + 100)}) {
                for (Edition e : {Edition::Qt, Edition::Standalone}) {
                    for (const Limits &l : limitSets()) {
                        const Planned full = planned(e, points, l, false), windows = planned(e, points, l, true);
                        const QString where = QStringLiteral("seed %1, %2 points, %3 edition, limits %4")
                                                  .arg(seed)
                                                  .arg(points.size())
                                                  .arg(QLatin1String(editionName(e)), QLatin1String(l.name));
                        const QStringList failures = motionFailures(full.samples, points, l);
                        QVERIFY2(failures.isEmpty(), qPrintable(where + ": " + failures.join("; ")));
                        const bool kept = motionFailures(windows.samples, points, l).isEmpty();
                        if (kept && !windows.overlapping) {
                            QVERIFY2(full.bits == windows.bits,
                                     qPrintable(where + ": a plan that kept its limits was changed"));
                            sawKept = true;
                        }
                        sawReplaced = sawReplaced || !kept;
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
            const QString windows = motionFailures(planned(e, points, l, true).samples, points, l).join("; ");
            QVERIFY2(windows.contains(QStringLiteral("mean speed / vMax: 2.8")), qPrintable(windows));
            const std::vector<Sample> full = planned(e, points, l, false).samples;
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
};

VT_REGISTER_TEST(TestPlannerPhysical);
#include "tst_planner_physical.moc"
