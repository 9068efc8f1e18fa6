/*
 * Checks the planner's numeric helpers against fixed inputs and hand-checkable results: tolerant
 * comparisons, angle reduction, polynomial solvers, small list searches, point and line
 * arithmetic, and text output. Qt Test calls a slot once for each row that its _data partner adds,
 * so the column names and types there must match the QFETCH lines. The remaining slots hold their
 * cases inline. NaN is an expected answer in many rows, so the solver and angle checks go through
 * sameValue or test for NaN explicitly.
 */
#include "plannertestsupport.h"
#include "planner/plannernumerics.h"
#include "planner/tolerance.h"
#include "planner/trajectorytypes.h"
#include "testregistry.h"

#include <QTest>

#include <limits>
#include <sstream>

using trajectoryPlanner::Line2D;
using trajectoryPlanner::Point2D;

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Pi = 3.141592653589793;

// The allowance is absolute up to a magnitude of 1 and relative to b above it, so b should be the
// expected value: for b = 180 a difference of 1.8e-10 passes.
bool sameValue(double a, double b)
{
    // NaN compares unequal even to itself, so without this branch a row expecting NaN could not
    // pass.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
}
} // namespace

class TestPlannerNumerics : public QObject
{
    Q_OBJECT

private slots:
    void comparisons_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("tol");
        // almost equal, less beyond, greater beyond, less or almost equal, greater or almost equal
        QTest::addColumn<QString>("expected");
        // 1.0, 1.5 and 0.5 are exact in binary, so the difference equals the tolerance without
        // rounding. That boundary belongs to none of the five relations, not even the "or almost
        // equal" ones.
        QTest::newRow("difference exactly at the tolerance") << 1.0 << 1.5 << 0.5 << "00000";
        QTest::newRow("inside the tolerance") << 1.0 << 1.4 << 0.5 << "10011";
        QTest::newRow("below beyond the tolerance") << 1.0 << 1.6 << 0.5 << "01010";
        QTest::newRow("above beyond the tolerance") << 1.6 << 1.0 << 0.5 << "00101";
        QTest::newRow("NaN") << NaN << 1.0 << 0.5 << "00000";
        QTest::newRow("NaN tolerance") << 1.0 << 1.0 << NaN << "00000";
    }

    void comparisons()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, tol);
        QFETCH(QString, expected);
        // The order here fixes the meaning of each digit in the expected column, so both must
        // change together.
        const bool results[] = {isAlmostEqual(a, b, tol), isLessBeyondTolerance(a, b, tol),
                                isGreaterBeyondTolerance(a, b, tol), isLessOrAlmostEqual(a, b, tol),
                                isGreaterOrAlmostEqual(a, b, tol)};
        QString got;
        for (bool r : results)
            got += r ? '1' : '0';
        QCOMPARE(got, expected);
    }

    void almostZeroAndMinMax()
    {
        QVERIFY(isAlmostZero(-1e-9, 1e-8));
        QVERIFY(!isAlmostZero(1e-8, 1e-8));
        QVERIFY(!isAlmostZero(NaN, 1e-8));
        QCOMPARE(minBeyondTolerance(1.0, 2.0, 0.5), 1.0);
        // 1.0 and 1.4 count as equal within 0.5, and then the second argument is returned although
        // it is the larger one. Line for line, the maximum of 2.4 and 2.0 gives 2.0 for the same
        // reason.
        QCOMPARE(minBeyondTolerance(1.0, 1.4, 0.5), 1.4);
        QCOMPARE(maxBeyondTolerance(3.0, 2.0, 0.5), 3.0);
        QCOMPARE(maxBeyondTolerance(2.4, 2.0, 0.5), 2.0);
        // With NaN first, no comparison holds and the second argument comes back.
        QCOMPARE(minBeyondTolerance(NaN, 2.0, 0.5), 2.0);
        QCOMPARE(maxBeyondTolerance(NaN, 2.0, 0.5), 2.0);
    }

    void normalizeAngle_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("expected");
        QTest::newRow("-pi/2") << -Pi / 2 << 3 * Pi / 2;
        QTest::newRow("-2pi") << -2 * Pi << 0.0;
        QTest::newRow("7") << 7.0 << 0.7168146928204138;
        // Both ends of the range from 0 to 2 pi are kept: 2 pi stays, 4 pi loses one turn and
        // stops at 2 pi, while -2 pi rises to 0.
        QTest::newRow("2pi stays") << 2 * Pi << 2 * Pi;
        QTest::newRow("4pi") << 4 * Pi << 2 * Pi;
        QTest::newRow("within tolerance below 0") << -1e-9 << -1e-9;
        QTest::newRow("-3pi") << -3 * Pi << Pi;
    }

    // The function changes its argument in place. The leading :: is needed because the slot of the
    // same name hides the global function.
    void normalizeAngle()
    {
        QFETCH(double, angle);
        QFETCH(double, expected);
        ::normalizeAngle(angle, 1e-8);
        QVERIFY2(sameValue(angle, expected), qPrintable(QString::number(angle, 'g', 17)));
    }

    void unitsAndLineAngles()
    {
        QCOMPARE(radToDeg(Pi), 180.0);
        QCOMPARE(degToRad(90.0), Pi / 2);
        QCOMPARE(trajectoryPlanner::lineAngle(Point2D(0, 0), Point2D(0, -1)), 3 * Pi / 2);
        QCOMPARE(trajectoryPlanner::lineAngle(Point2D(0, 0), Point2D(-1, 0)), Pi);
        QCOMPARE(trajectoryPlanner::lineAngle(Point2D(1, 1), Point2D(2, 2)), Pi / 4);
    }

    void solveQuadratic_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<double>("root0");
        QTest::addColumn<double>("root1");
        QTest::addColumn<int>("result");
        // The last column is a status, not a number of roots: 1 for two roots, 0 for a double
        // root, -1 for none.
        QTest::newRow("two roots") << 1.0 << -3.0 << 2.0 << 2.0 << 1.0 << 1;
        // The discriminant is 9 - 8 = 1, and the root with the plus sign comes first: (-3 + 1) /
        // -2 = 1, then (-3 - 1) / -2 = 2.
        QTest::newRow("two roots, a < 0: the smaller first") << -1.0 << 3.0 << -2.0 << 1.0 << 2.0 << 1;
        QTest::newRow("double root") << 1.0 << 2.0 << 1.0 << -1.0 << -1.0 << 0;
        QTest::newRow("no real root") << 1.0 << 0.0 << 1.0 << NaN << NaN << -1;
        // A leading coefficient this small counts as zero, and the remaining linear equation is
        // not solved, although x = -1 would satisfy it.
        QTest::newRow("not quadratic") << 1e-9 << 1.0 << 1.0 << NaN << NaN << -1;
    }

    void solveQuadratic()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(double, root0);
        QFETCH(double, root1);
        QFETCH(int, result);
        // Left unset on purpose of the call: the solver has to fill both entries, with NaN when
        // there is no root.
        double roots[2];
        QCOMPARE(::solveQuadratic(roots, a, b, c), result);
        QVERIFY(sameValue(roots[0], root0));
        QVERIFY(sameValue(roots[1], root1));
    }

    void solveCubic_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("root");
        // The roots are 1, 2 and 3; the solver reports a value only where a single one stands out,
        // as 2 does beside the double root 0 in the next row.
        QTest::newRow("three real roots give NaN") << 1.0 << -6.0 << 11.0 << -6.0 << NaN;
        QTest::newRow("2x^3 - 4x^2") << 2.0 << -4.0 << 0.0 << 0.0 << 2.0;
        QTest::newRow("x^3 + x + 1") << 1.0 << 0.0 << 1.0 << 1.0 << -0.6823278038280196;
    }

    void solveCubic()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(double, d);
        QFETCH(double, root);
        // No row expects 0, so a solver that wrote nothing would fail.
        double got = 0;
        ::solveCubic(&got, a, b, c, d);
        QVERIFY2(sameValue(got, root), qPrintable(QString::number(got, 'g', 17)));
    }

    void solveQuartic_data()
    {
        QTest::addColumn<QVector<double>>("coefficients");
        QTest::addColumn<QVector<double>>("roots");
        // Position matters: the real pair fills the last two slots here and the first two in the
        // next row, with NaN in place of the complex pair.
        QTest::newRow("(x-1)(x-2)(x^2+1)") << QVector<double>{1, -3, 3, -3, 2} << QVector<double>{NaN, NaN, 1, 2};
        QTest::newRow("x^4 + x - 1") << QVector<double>{1, 0, 0, 1, -1}
                                     << QVector<double>{-1.2207440846057596, 0.724491959000516, NaN, NaN};
        QTest::newRow("four real roots give NaN")
            << QVector<double>{1, -10, 35, -50, 24} << QVector<double>{NaN, NaN, NaN, NaN};
    }

    void solveQuartic()
    {
        QFETCH(QVector<double>, coefficients);
        QFETCH(QVector<double>, roots);
        const QVector<double> &k = coefficients;
        double got[4];
        ::solveQuartic(got, k[0], k[1], k[2], k[3], k[4]);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(std::isnan(roots[i]) ? std::isnan(got[i]) : std::abs(got[i] - roots[i]) < 1e-9,
                     qPrintable(QStringLiteral("root %1: %2").arg(i).arg(got[i], 0, 'g', 17)));
        }
        // The single-root variant must agree with slot 2, including where that is NaN.
        QVERIFY(sameValue(quarticRoot3(k[0], k[1], k[2], k[3], k[4]), got[2]));
    }

    void valueLists()
    {
        // Imaginary parts of 1e-9 and -2e-9 pass as real, 1e-3 does not, and the fifth entry stays
        // out with 4.0 as the last argument, which leaves three.
        const std::complex<double> values[] = {{1, 0}, {2, 1e-9}, {3, 1e-3}, {4, -2e-9}, {5, 0}};
        double out[5] = {0, 0, 0, 0, 0};
        QCOMPARE(realRoots(out, values, 4.0), 3);
        QCOMPARE(out[0], 1.0);
        QCOMPARE(out[1], 2.0);
        QCOMPARE(out[2], 4.0);
        QCOMPARE(out[3], 0.0);

        const double list[] = {1, 2, 3};
        double nearest = 0;
        // 2.5 lies midway between 2 and 3, and the tie goes to the earlier, smaller entry.
        nearestValue(&nearest, 2.5, list, 3);
        QCOMPARE(nearest, 2.0);
        nearestValue(&nearest, 2.6, list, 3);
        QCOMPARE(nearest, 3.0);
    }

    void pointsAndLines()
    {
        Point2D p = Point2D(3, 4) * 2.0;
        QCOMPARE(p.norm, 10.0);
        // Despite the operand order, the point is divided by the number: (6, 8) / 2 = (3, 4), with
        // the stored norm updated to 5.
        p = 2.0 / Point2D(6, 8);
        QCOMPARE(p.x, 3.0);
        QCOMPARE(p.norm, 5.0);
        p = Point2D(1, 2) + Point2D(2, 2);
        QCOMPARE(p.norm, 5.0);

        const Line2D line(Point2D(1, 1), Point2D(1, -2));
        QCOMPARE(line.length, 3.0);
        QCOMPARE(line.angle, 3 * Pi / 2);
        // QCOMPARE is relative for doubles, so a rounding residue near zero needs an absolute
        // bound.
        QVERIFY(std::abs(line.direction.x) < 1e-15);
        QCOMPARE(line.direction.y, -1.0);
        QCOMPARE(line.direction.norm, 1.0);
    }

    void printers()
    {
        // The capture has to exist before the first printer runs; the line streamed into the
        // string stream below is not part of its text.
        plannertest::StdoutCapture capture;
        printRange({1, 2.5});
        trajectoryPlanner::printPoints({Point2D(1, -2.25)});
        trajectoryPlanner::printLines({Line2D(Point2D(0, 0), Point2D(0, 2))});
        std::ostringstream stream;
        stream << Line2D(Point2D(1, 2), Point2D(3, 4.5));
        QCOMPARE(capture.text(), QStringLiteral("1 2.5 \n"
                                                "Point   0:\tPoint2D::     1.0000    -2.2500\n"
                                                "Line   0:\tLine2D:\tp1:    0.0000     0.0000\tp2:    0.0000     "
                                                "2.0000\tL:     2.0000\tA:     1.5708\n"));
        QCOMPARE(QString::fromStdString(stream.str()), QStringLiteral("p1:x: 1\ty: 2\t\tp2: x: 3\ty: 4.5\t\t"));
    }
};

VT_REGISTER_TEST(TestPlannerNumerics);
#include "tst_planner_numerics.moc"
