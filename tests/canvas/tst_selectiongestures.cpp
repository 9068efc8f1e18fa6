/*
 * Checks the arithmetic behind moving, scaling, rotating and nudging a selection, as free
 * functions that take points, handles and modifiers and need no scene or view. Where a table
 * drives a test, Qt Test runs the slot ending in _data first and then the slot of the same name
 * once per row, so column names and types must match the QFETCH lines. A drag is worked out in two
 * steps, first factors or an angle from origin, press and pointer, then a transform built on the
 * box's starting one. The builders return an optional, which has to be checked before it is read.
 */
#include "canvas/selectiongestures.h"
#include "canvasevents.h"
#include "testregistry.h"

#include <QTest>
#include <QtMath>

using namespace SelectionGesture;

namespace {

using canvastest::near;

// A scale drag in box coordinates that equal scene coordinates (box at the identity).
ScaleInput identityScale(const QPointF &origin, const QPointF &press, const QPointF &pointer, int handle, bool free)
{
    // Each point fills both its scene and its local member, which is right only while the box is
    // untransformed; a turned or moved box needs the two sets worked out separately.
    ScaleInput in;
    in.originScene = in.originLocal = origin;
    in.pressScene = in.pressLocal = press;
    in.pointerScene = in.pointerLocal = pointer;
    in.handleId = handle;
    in.freeScale = free;
    return in;
}

} // namespace

class TestSelectionGestures : public QObject
{
    Q_OBJECT
private slots:
    void footOfPerpendicular_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("foot");
        QTest::addColumn<double>("t");
        // t is the position from a to b as a fraction: (4,7) projected on (10,0) gives 4*10/100 =
        // 0.4, so the foot is (4,0).
        QTest::newRow("on the segment") << QPointF(0, 0) << QPointF(10, 0) << QPointF(4, 7) << QPointF(4, 0) << 0.4;
        // t is not clamped to the segment: (20*10 + 20*10) / 200 = 2, twice the way from a to b.
        QTest::newRow("beyond b") << QPointF(0, 0) << QPointF(10, 10) << QPointF(20, 20) << QPointF(20, 20) << 2.0;
        QTest::newRow("behind a") << QPointF(0, 0) << QPointF(10, 0) << QPointF(-5, 3) << QPointF(-5, 0) << -0.5;
        // With a and b equal the squared length is 0 and cannot be divided by; the expected answer
        // is a itself with t = 0.
        QTest::newRow("a and b coincide") << QPointF(3, 3) << QPointF(3, 3) << QPointF(9, 9) << QPointF(3, 3) << 0.0;
    }
    void footOfPerpendicular()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(QPointF, p);
        QFETCH(QPointF, foot);
        QFETCH(double, t);
        // No row expects -99, so a call that leaves got unwritten fails the check on t.
        double got = -99;
        QVERIFY(near(SelectionGesture::footOfPerpendicular(a, b, p, &got), foot));
        QVERIFY(qAbs(got - t) < 1e-12);
    }

    void moveWithShiftAxisLock_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("free") << QPointF(5, -3) << 0 << QPointF(5, -3);
        QTest::newRow("shift keeps x") << QPointF(5, -3) << int(Qt::ShiftModifier) << QPointF(5, 0);
        QTest::newRow("shift keeps y") << QPointF(2, -3) << int(Qt::ShiftModifier) << QPointF(0, -3);
        // Shift keeps the axis with the larger distance, whatever its sign; equal distances have
        // no larger one, and the tie goes to y.
        QTest::newRow("shift tie moves vertically") << QPointF(4, 4) << int(Qt::ShiftModifier) << QPointF(0, 4);
        QTest::newRow("ctrl does not lock") << QPointF(5, -3) << int(Qt::ControlModifier) << QPointF(5, -3);
    }
    void moveWithShiftAxisLock()
    {
        QFETCH(QPointF, delta);
        QFETCH(int, modifiers);
        QFETCH(QPointF, offset);
        const QPointF press(10, 20);
        QCOMPARE(moveOffset(press, press + delta, Qt::KeyboardModifiers(modifiers)), offset);
    }

    void originChoice()
    {
        // Alt swaps the default, and the default depends on the mode: scaling starts off the
        // pivot, rotating starts on it. Shift does not change the choice.
        QVERIFY(!originIsPivot(ScaleMode, Qt::NoModifier));
        QVERIFY(originIsPivot(ScaleMode, Qt::AltModifier));
        QVERIFY(originIsPivot(RotateMode, Qt::NoModifier));
        QVERIFY(!originIsPivot(RotateMode, Qt::AltModifier | Qt::ShiftModifier));
    }

    void scaleFactors_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("freeScale");
        QTest::addColumn<QPointF>("factors");
        // Box (0,0)-(100,50): bottom-right handle at (100,50) scales about the top-left corner.
        QTest::newRow("uniform, along the diagonal") << QPointF(0, 0) << QPointF(100, 50) << QPointF(200, 100)
                                                    << int(BottomRightHandle) << false << QPointF(2, 2);
        // Only the pointer's part along the line from origin to press counts: 50*100/10000 = 0.5,
        // and the 80 across it is dropped. Both axes get that one factor.
        QTest::newRow("uniform, projected on the diagonal") << QPointF(0, 0) << QPointF(100, 0) << QPointF(50, 80)
                                                           << int(BottomRightHandle) << false << QPointF(0.5, 0.5);
        QTest::newRow("uniform beyond the origin mirrors") << QPointF(0, 0) << QPointF(100, 50) << QPointF(-100, -50)
                                                          << int(BottomRightHandle) << false << QPointF(-1, -1);
        QTest::newRow("free corner") << QPointF(0, 0) << QPointF(100, 50) << QPointF(150, 25)
                                     << int(BottomRightHandle) << true << QPointF(1.5, 0.5);
        // A side handle drives one axis: x is 300/100 = 3, while the drift from 25 to 70 in y is
        // ignored. Press and origin share y = 25, so a y quotient would divide by 0.
        QTest::newRow("free right edge keeps height") << QPointF(0, 25) << QPointF(100, 25) << QPointF(300, 70)
                                                      << int(RightMiddleHandle) << true << QPointF(3, 1);
        QTest::newRow("free bottom edge keeps width") << QPointF(50, 0) << QPointF(50, 50) << QPointF(90, 25)
                                                      << int(BottomMiddleHandle) << true << QPointF(1, 0.5);
        // A corner can drive both axes, but this press is 0 away from the origin in y, so that
        // axis keeps factor 1 instead of dividing 40 by 0.
        QTest::newRow("free, press level with origin") << QPointF(0, 0) << QPointF(100, 0) << QPointF(50, 40)
                                                       << int(BottomRightHandle) << true << QPointF(0.5, 1);
        QTest::newRow("free edge mirrors") << QPointF(0, 25) << QPointF(100, 25) << QPointF(-100, 25)
                                           << int(RightMiddleHandle) << true << QPointF(-1, 1);
        QTest::newRow("press on the origin") << QPointF(10, 10) << QPointF(10, 10) << QPointF(50, 50)
                                             << int(TopLeftHandle) << false << QPointF(1, 1);
    }
    void scaleFactors()
    {
        QFETCH(QPointF, origin);
        QFETCH(QPointF, press);
        QFETCH(QPointF, pointer);
        QFETCH(int, handle);
        QFETCH(bool, freeScale);
        QFETCH(QPointF, factors);
        QVERIFY(near(computeScaleFactors(identityScale(origin, press, pointer, handle, freeScale)), factors));
    }

    void scaleAboutOriginAlongBoxAxes()
    {
        // A box turned by 30 degrees and moved: the scale acts along its own axes about o.
        QTransform start;
        start.translate(40, 10);
        start.rotate(30);
        const QPointF o(0, 0);
        const auto t = buildScaleTransform(start, o, 2, 0.5);
        QVERIFY(t.has_value());
        QVERIFY(near(t->map(o), start.map(o)));
        // Factor 2 takes local x 10 to where 20 stood, and 0.5 takes local y 10 to 5. Scaling
        // after start would pull along the scene's axes and miss these points.
        QVERIFY(near(t->map(QPointF(10, 0)), start.map(QPointF(20, 0))));
        QVERIFY(near(t->map(QPointF(0, 10)), start.map(QPointF(0, 5))));
    }

    void scaleWorksAtQuarterTurns_data()
    {
        QTest::addColumn<double>("angle");
        QTest::newRow("90") << 90.0;
        QTest::newRow("270") << 270.0;
    }
    void scaleWorksAtQuarterTurns()
    {
        QFETCH(double, angle);
        QTransform start;
        start.rotate(angle);
        // At a quarter turn the matrix lives in m12 and m21. A scale read from the diagonal would
        // be 0, so this premise is checked before the result.
        QVERIFY(qAbs(start.m11()) < 1e-12 && qAbs(start.m22()) < 1e-12);
        const QPointF o(5, 5);
        const auto t = buildScaleTransform(start, o, 3, 3);
        QVERIFY(t.has_value());
        QVERIFY(near(t->map(QPointF(6, 5)), start.map(QPointF(8, 5))));
    }

    void scaleRefusesDegenerateResults_data()
    {
        QTest::addColumn<QTransform>("start");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::newRow("handle on the origin") << QTransform() << 0.0 << 0.0;
        QTest::newRow("free axis onto the origin") << QTransform() << 0.0 << 1.0;
        QTest::newRow("infinite factor") << QTransform() << qInf() << 1.0;
        QTest::newRow("nan factor") << QTransform() << 1.0 << qQNaN();
        // This matrix has m22 = 0 and so determinant 0; sound factors cannot make it invertible
        // again.
        QTest::newRow("singular start") << QTransform(1, 0, 0, 0, 0, 0, 0, 0, 1) << 2.0 << 2.0;
    }
    void scaleRefusesDegenerateResults()
    {
        QFETCH(QTransform, start);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QVERIFY(!buildScaleTransform(start, QPointF(1, 1), sx, sy).has_value());
    }

    void rotateFollowsPointer_data()
    {
        QTest::addColumn<QTransform>("start");
        QTest::newRow("plain box") << QTransform();
        // A mirrored or stretched start would reverse or skew the turn if the rotation were
        // applied in the box's own frame; it has to come after start, in the scene.
        QTest::newRow("mirrored box") << QTransform::fromScale(-1, 1);
        QTest::newRow("stretched box") << QTransform::fromScale(3, 0.5);
    }
    void rotateFollowsPointer()
    {
        QFETCH(QTransform, start);
        const QPointF origin(10, 10);
        const QPointF press(20, 10);
        // A quarter turn of the pointer: counter-clockwise on screen (y down) is up.
        const QPointF pointer(10, 0);
        const double angle = rotationAngle(origin, press, pointer);
        QVERIFY(qAbs(angle - (-90)) < 1e-9 || qAbs(angle - 270) < 1e-9);
        const auto t = buildRotateTransform(start, origin, angle);
        QVERIFY(t.has_value());
        // Whatever the box's own frame, the selection turns rigidly with the pointer about the origin.
        const QPointF local = start.inverted().map(press);
        QVERIFY(near(t->map(local), pointer, 1e-9));
        QVERIFY(near(t->map(start.inverted().map(origin)), origin, 1e-9));
        // A pure turn has determinant 1, so start's value survives: -1 for the mirrored box, 1.5
        // for the stretched one.
        QVERIFY(qAbs(t->determinant() - start.determinant()) < 1e-9);
    }

    void fullTurnReturns()
    {
        const QPointF o(0, 0);
        // Press and pointer are the same point, so whether the angle comes back as 0 or as a whole
        // turn, the result must be the identity.
        const auto t = buildRotateTransform(QTransform(), o, rotationAngle(o, QPointF(5, 0), QPointF(5, 0)));
        QVERIFY(t.has_value());
        QVERIFY(t->isIdentity());
    }

    void nudgeSteps_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("plain right") << int(Qt::Key_Right) << 0 << QPointF(1, 0);
        QTest::newRow("shift left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QPointF(-10, 0);
        QTest::newRow("ctrl up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << QPointF(0, -0.1);
        // The steps are 1 plain, 10 with Shift, 0.1 with Ctrl and 0.01 with Alt. They are not
        // multiplied when modifiers meet: Ctrl wins over Alt here, and Alt over Shift in the next
        // row.
        QTest::newRow("ctrl alt down") << int(Qt::Key_Down) << int(Qt::ControlModifier | Qt::AltModifier)
                                       << QPointF(0, 0.1);
        QTest::newRow("alt shift right") << int(Qt::Key_Right) << int(Qt::AltModifier | Qt::ShiftModifier)
                                         << QPointF(0.01, 0);
        QTest::newRow("alt up") << int(Qt::Key_Up) << int(Qt::AltModifier) << QPointF(0, -0.01);
    }
    void nudgeSteps()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPointF, offset);
        const auto got = nudgeOffset(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(got.has_value());
        QCOMPARE(*got, offset);
    }

    // The empty optional sets a key that is no arrow apart from an offset of zero.
    void otherKeysDoNotNudge() { QVERIFY(!nudgeOffset(Qt::Key_A, Qt::NoModifier).has_value()); }
};
VT_REGISTER_TEST(TestSelectionGestures);
#include "tst_selectiongestures.moc"
