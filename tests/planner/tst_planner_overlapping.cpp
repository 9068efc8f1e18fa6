#include "plannertestsupport.h"
#include "planner/overlappingprofile.h"
#include "planner/overlappingtransition.h"
#include "planner/pairsearch.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

using namespace overlappingProfile;
using plannertest::QtLimits;
using plannertest::QtPolyline;

namespace {

MotionState stateOf(const AxisState &x, const AxisState &y)
{
    MotionState s;
    s.Px = x.p;
    s.Vx = x.v;
    s.Ax = x.a;
    s.Py = y.p;
    s.Vy = y.v;
    s.Ay = y.a;
    return s;
}

// How far the profile's end lies from s1, relative to the state's size.
double endError(const OverlappingParams &p, const MotionState &s0, const MotionState &s1)
{
    // One step of T: the samples at 0 and at T itself.
    const std::vector<Sample> end = sampleProfile(p, {s0.Px, s0.Vx, s0.Ax}, {s0.Py, s0.Vy, s0.Ay}, 1);
    const Sample &e = end.back();
    const double scale = 1 + std::abs(s1.Px) + std::abs(s1.Py) + std::abs(s1.Vx) + std::abs(s1.Vy)
                         + std::abs(s1.Ax) + std::abs(s1.Ay);
    return (std::abs(e.x.p - s1.Px) + std::abs(e.y.p - s1.Py) + std::abs(e.x.v - s1.Vx) + std::abs(e.y.v - s1.Vy)
            + std::abs(e.x.a - s1.Ax) + std::abs(e.y.a - s1.Ay))
           / scale;
}

} // namespace

class TestPlannerOverlapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { plannertest::quietPlannerLog(); }

    void feasibilityTest_data()
    {
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("alphaX");
        QTest::addColumn<double>("jerk");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("fraction 0") << 0.5 << 0.0 << 1000.0 << false;
        QTest::newRow("fraction 1") << 0.5 << 1.0 << 1000.0 << true;
        QTest::newRow("duration 0") << 0.0 << 0.5 << 1000.0 << true;
        QTest::newRow("negative duration") << -1.0 << 0.5 << 1000.0 << false;
        QTest::newRow("jerk at the limit") << 0.5 << 0.5 << 500000.0 << true;
        QTest::newRow("jerk beyond the limit") << 0.5 << 0.5 << 500000.01 << false;
        QTest::newRow("not a number") << std::nan("") << 0.5 << 1000.0 << false;
    }

    void feasibilityTest()
    {
        QFETCH(double, T);
        QFETCH(double, alphaX);
        QFETCH(double, jerk);
        QFETCH(bool, accepted);
        QtLimits limits(100, 5000, 500000, 0.8);
        const OverlappingParams p{T, alphaX, 0.5, jerk, 10, -10, 10};
        QCOMPARE(OverlappingTransition::checkCurrentParams(p), accepted);
    }

    void factorSequences_data()
    {
        QTest::addColumn<double>("bound");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("last");
        QTest::newRow("no bound, step 0.05") << 0.05 << 0.05 << 18 << 0.15;
        QTest::newRow("no bound, step 0.01") << 0.0 << 0.01 << 90 << 0.11;
        QTest::newRow("bound 0.5") << 0.5 << 0.05 << 11 << 0.5;
        QTest::newRow("bound above 1") << 1.7 << 0.05 << 1 << 1.7;
        QTest::newRow("bound not a number") << std::nan("") << 0.05 << 18 << 0.15;
    }

    void factorSequences()
    {
        QFETCH(double, bound);
        QFETCH(double, step);
        QFETCH(int, count);
        QFETCH(double, last);
        const std::vector<double> factors = descendingFactors(bound, step);
        QCOMPARE(int(factors.size()), count);
        QCOMPARE(factors.front(), std::max(1.0, std::isnan(bound) ? 0.0 : bound));
        QVERIFY(std::abs(factors.back() - last) < 1e-9);
    }

    // The corner pair search visits the pairs in the order of the choice and stops at the
    // first that works; the plain scan of every row and column keeps the pair whose slower
    // corner runs fastest (then, where asked, whose faster one does), the first in the scan of
    // equals. Random speeds with many ties, random working pairs, and a hopeless test that
    // passes over some of the pairs that do not work: both give the same pair. In half the
    // grids the row speeds fall from row to row, as the planners' rows do, and the search
    // leaves rows out until their turn can come.
    void pairSearchKeepsThePlainScansChoice()
    {
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator rng(seed);
            const int rows = 1 + int(rng.bounded(12));
            const bool tieOnFaster = rng.bounded(2) == 1;
            // Speeds on a coarse grid, so that equal speeds are common; each row's columns fall.
            auto speedAt = [&](int level) { return 0.5 * level; };
            const size_t n = size_t(rows);
            std::vector<double> rowSpeed(n);
            std::vector<std::vector<double>> columnSpeed(n);
            std::vector<std::vector<char>> works(n), hopeless(n);
            for (int r = 0; r < rows; ++r) {
                rowSpeed[size_t(r)] = speedAt(int(rng.bounded(20)));
                int level = int(rng.bounded(20));
                const int columns = int(rng.bounded(10));
                for (int c = 0; c < columns; ++c) {
                    columnSpeed[size_t(r)].push_back(speedAt(level));
                    level = std::max(0, level - int(rng.bounded(3)));
                    const bool w = rng.bounded(5) == 0;
                    works[size_t(r)].push_back(w);
                    hopeless[size_t(r)].push_back(!w && rng.bounded(2) == 0);
                }
            }
            if (seed % 2 == 0)
                std::sort(rowSpeed.begin(), rowSpeed.end(), std::greater<double>());
            std::optional<std::pair<int, int>> plain;
            double bestSlower = 0, bestFaster = 0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < int(columnSpeed[size_t(r)].size()); ++c) {
                    if (!works[size_t(r)][size_t(c)])
                        continue;
                    const double a = rowSpeed[size_t(r)], b = columnSpeed[size_t(r)][size_t(c)];
                    const double slower = std::min(a, b), faster = std::max(a, b);
                    if (!plain || slower > bestSlower || (tieOnFaster && slower == bestSlower && faster > bestFaster)) {
                        plain = std::make_pair(r, c);
                        bestSlower = slower;
                        bestFaster = faster;
                    }
                }
            }
            const std::optional<std::pair<int, int>> found = pairSearch::firstWorkingPair(
                rows, tieOnFaster, [&](int r) { return rowSpeed[size_t(r)]; },
                [&](int r, int c, double *speed) {
                    if (c >= int(columnSpeed[size_t(r)].size()))
                        return false;
                    *speed = columnSpeed[size_t(r)][size_t(c)];
                    return true;
                },
                [&](int r, int c) { return bool(works[size_t(r)][size_t(c)]); },
                [&](int r, int c) { return bool(hopeless[size_t(r)][size_t(c)]); });
            QVERIFY2(found == plain, qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
    }

    // Relations 1 and 2 (average speed) and 1 and 3 (switch fraction) reproduce the end state.
    void randomProfilesReachTheirEndState()
    {
        QRandomGenerator rng(2911);
        QtLimits limits(100, 5000, 1e12, 0.8);
        int average = 0, fraction = 0;
        for (int i = 0; i < 5000; ++i) {
            auto r = [&](double span) { return (rng.bounded(2.0) - 1) * span; };
            const MotionState s0 = stateOf({r(10), r(100), r(5000)}, {r(10), r(100), r(5000)});
            const MotionState s1 = stateOf({r(10), r(100), r(5000)}, {r(10), r(100), r(5000)});
            const OverlappingParams a = OverlappingTransition::getAverageSpeedParams(s0, s1);
            if (a.T > 1e-3) {
                ++average;
                QVERIFY2(endError(a, s0, s1) < 1e-9, qPrintable(QString::number(endError(a, s0, s1))));
            }
            const OverlappingParams f = OverlappingTransition::getSwitchFractionParams(0.1 + rng.bounded(0.8), s0, s1);
            if (f.T > 1e-3) {
                ++fraction;
                QVERIFY2(endError(f, s0, s1) < 1e-9, qPrintable(QString::number(endError(f, s0, s1))));
            }
        }
        QVERIFY(average > 100 && fraction > 100);
    }

    void switchFractionWithoutRealDuration()
    {
        QtLimits limits(100, 5000, 500000, 0.8);
        // Both axes at rest, the end ahead and the acceleration pushing back: no duration.
        const MotionState s0 = stateOf({0, 0, 0}, {0, 0, 0});
        const MotionState s1 = stateOf({1, 0, 0}, {0, 0, 0});
        QCOMPARE(OverlappingTransition::getSwitchFractionParams(0.5, s0, s1).T, -1.0);
    }

    void overlappingCornersAreJoined()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        // Two right angles 6 mm apart: their blends (4.5 mm each) overlap.
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 6}, {0, 6}}));
        QVERIFY(p.lines[1].length() < p.corners[1]->Lc + p.corners[2]->Lc);
        OverlappingTransition o(p.corners[1].get(), p.corners[2].get());
        QVERIFY(o.valid);
        QVERIFY(o.params.T > 0 && o.params.T < 10);
        QVERIFY(OverlappingTransition::checkCurrentParams(o.params));
        QCOMPARE(o.vck, p.corners[1]->Vc);
        QCOMPARE(o.vck1, p.corners[2]->Vc);
        o.sampleMotionStates();
        QVERIFY(o.motionStates.size() >= 20 && o.motionStates.size() <= 21);
        const CornerTransition &a = *p.corners[1], &b = *p.corners[2];
        const MotionState &first = o.motionStates.first();
        QCOMPARE(QPointF(first.Px, first.Py), a.midPos);
        QCOMPARE(QPointF(first.Vx, first.Vy), a.midVel);
        QCOMPARE(first.Jx, o.params.J1x);
        for (const MotionState &s : qAsConst(o.motionStates)) {
            QCOMPARE(s.transitionTime, 0.0);
            QVERIFY(std::abs(s.Jx) <= 500000 && std::abs(s.Jy) <= 500000);
        }
        const MotionState end = CornerTransition::cornerMidState(b.currentParams());
        const MotionState start = CornerTransition::cornerMidState(a.currentParams());
        QVERIFY(endError(o.params, start, end) < 1e-9);
    }

    void infeasibleOrEmptyProfileSamples()
    {
        QtLimits limits(1000, 5000, 500000, 0.8);
        QtPolyline p(QPolygonF(QVector<QPointF>{{0, 0}, {10, 0}, {10, 6}, {0, 6}}));
        OverlappingTransition o(p.corners[1].get(), p.corners[2].get());
        o.params.T = -1;
        o.sampleMotionStates();
        QVERIFY(o.motionStates.isEmpty());
        // A profile of duration 0 still ends.
        o.params.T = 0;
        o.sampleMotionStates();
        QCOMPARE(o.motionStates.size(), 21);
    }
};

VT_REGISTER_TEST(TestPlannerOverlapping);
#include "tst_planner_overlapping.moc"
