/*
 * Checks how SVG path text becomes a QPainterPath: first the scanners that split text into
 * numbers, then the parser that turns commands into path elements. Most tests are tables in which
 * a row pairs a text with the numbers, path or arc geometry it must give. The others compute the
 * expected result a second way, with a regular expression, with arcs placed whole by Qt, or with
 * the same arc in a turned coordinate system, and compare the two. The helpers in the anonymous
 * namespace build expected paths and measure how far a parsed path is from them.
 */
#include "io/svgpathdata.h"
#include "testregistry.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTransform>
#include <QtMath>

#include <cmath>

// Lets a QPainterPath be stored in a test table column and fetched again by QFETCH.
Q_DECLARE_METATYPE(QPainterPath)

namespace {

// Element-by-element comparison of two paths, with a small tolerance.
QString pathDifference(const QPainterPath &actual, const QPainterPath &expected)
{
    // The counts must agree before the loop, because elementAt(i) is called on both paths with the
    // same index.
    if (actual.elementCount() != expected.elementCount())
        return QStringLiteral("element count %1, expected %2").arg(actual.elementCount()).arg(expected.elementCount());
    for (int i = 0; i < actual.elementCount(); ++i) {
        const QPainterPath::Element a = actual.elementAt(i);
        const QPainterPath::Element e = expected.elementAt(i);
        // Types are compared too, so a straight curve and a line between the same points count as
        // different.
        if (a.type != e.type || std::abs(a.x - e.x) > 1e-9 || std::abs(a.y - e.y) > 1e-9)
            return QStringLiteral("element %1 is (%2: %3, %4), expected (%5: %6, %7)")
                .arg(i).arg(a.type).arg(a.x).arg(a.y).arg(e.type).arg(e.x).arg(e.y);
    }
    // An empty string means the paths match; the callers test isEmpty() and otherwise print the
    // text as the failure message.
    return {};
}

// The first point becomes the move and the later ones become lines, so {{10, 10}, {20, 20}} gives
// two elements. An empty list gives an empty path.
QPainterPath moveLine(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

// Largest distance of the path's points from the ellipse (centre c, radii rx, ry, rotation deg).
double ellipseError(const QPainterPath &path, QPointF c, double rx, double ry, double deg)
{
    // Turning by -deg about the centre lines the ellipse up with the axes. There hypot(x / rx, y /
    // ry) is exactly 1 on the ellipse, so the result is a fraction of the radius and not a length:
    // on a circle of radius 10, a point 10.01 from the centre gives 0.001.
    const QTransform toLocal = QTransform().rotate(-deg);
    double worst = 0;
    for (int i = 1; i <= 100; ++i) {
        const QPointF p = toLocal.map(path.pointAtPercent(i / 100.0) - c);
        worst = std::max(worst, std::abs(std::hypot(p.x() / rx, p.y() / ry) - 1.0));
    }
    return worst;
}

// The arcs of one absolute A command after a move to `start`, each made as its own path of
// Qt's arc, mapped into place as a whole (the plain way, kept to compare with).
QPainterPath arcsMappedWhole(const QPointF &start, const QVector<double> &numbers)
{
    QPainterPath path;
    path.moveTo(start);
    // An arc takes seven numbers: two radii, the rotation in degrees, the large-arc and sweep
    // flags, and the end point. A shorter group at the end is left out.
    for (int i = 0; i + 7 <= numbers.size(); i += 7) {
        // Read from the path and not carried along separately, so an arc that was skipped leaves
        // the next one starting from the same point.
        const QPointF from = path.currentPosition();
        const double x0 = from.x(), y0 = from.y();
        double rx = std::fabs(numbers[i]), ry = std::fabs(numbers[i + 1]);
        const double phi = numbers[i + 2];
        const int largeArc = numbers[i + 3] != 0.0 ? 1 : 0, sweep = numbers[i + 4] != 0.0 ? 1 : 0;
        const double x = numbers[i + 5], y = numbers[i + 6];
        // With equal end points the half chord is zero and the division that finds q below would
        // divide by zero, so the arc is dropped here.
        if (x == x0 && y == y0)
            continue;
        // A flat ellipse is drawn as a straight line. This has to come before lambda, which
        // divides by both radii.
        if (rx == 0.0 || ry == 0.0) {
            path.lineTo(x, y);
            continue;
        }
        const double angle = phi * M_PI / 180.0;
        const double cphi = std::cos(angle), sphi = std::sin(angle);
        const double dx = (x0 - x) / 2.0, dy = (y0 - y) / 2.0;
        // Half the chord, turned into the ellipse's own axes. In that frame the start is (xp, yp)
        // and the end is (-xp, -yp), with the chord's middle at the origin.
        const double xp = cphi * dx + sphi * dy, yp = cphi * dy - sphi * dx;
        const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
        // Above 1 the radii are too short to reach both end points, and scaling both by the root
        // makes them just reach. For a chord from (0, 0) to (20, 0) with radii 4 and 2, xp is -10,
        // lambda is 100 / 16 = 6.25 and its root 2.5, so the radii become 10 and 5.
        if (lambda > 1.0) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        // When the radii only just reach, the numerator is zero apart from rounding and may come
        // out slightly negative. The lower bound of 0 keeps the square root below from giving NaN.
        const double q = std::max(0.0, (rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp) / (rx2 * yp * yp + ry2 * xp * xp));
        // Two ellipses pass through both end points, and the sign picks the centre. From (0, 0) to
        // (10, 10) with radii 10 and sweep 1, q is 1: the small arc takes k = 1 and centre (0,
        // 10), the large arc takes k = -1 and centre (10, 0).
        const double k = largeArc == sweep ? -std::sqrt(q) : std::sqrt(q);
        const double cxp = k * rx * yp / ry, cyp = -k * ry * xp / rx;
        const double cx = cphi * cxp - sphi * cyp + (x0 + x) / 2.0, cy = sphi * cxp + cphi * cyp + (y0 + y) / 2.0;
        // Dividing by the radii turns the ellipse into a unit circle, so both angles are
        // parameters of the ellipse and not directions on the page.
        const double t1 = std::atan2((yp - cyp) / ry, (xp - cxp) / rx);
        const double t2 = std::atan2((-yp - cyp) / ry, (-xp - cxp) / rx);
        // The difference may go the wrong way round, so a full turn is added or taken off until
        // its sign fits the sweep flag. For the large arc from (0, 0) to (10, 10) with radius 10
        // and sweep 1, t1 is 180 and t2 is 90 degrees; d starts as -90 and becomes 270.
        double d = t2 - t1;
        if (sweep == 0 && d > 0)
            d -= 2.0 * M_PI;
        else if (sweep == 1 && d < 0)
            d += 2.0 * M_PI;
        // Finite input can still overflow, as the square of 1e308 does. Such an arc adds nothing,
        // and the path stays where it was.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(t1) || !std::isfinite(d) || !std::isfinite(rx)
            || !std::isfinite(ry))
            continue;
        const QRectF box(-rx, -ry, 2.0 * rx, 2.0 * ry);
        QPainterPath arc;
        // arcMoveTo puts the path on the arc's start first; otherwise arcTo would draw a line to
        // it from the origin. The angles are negated because Qt counts them counterclockwise while
        // y grows downwards here.
        arc.arcMoveTo(box, -qRadiansToDegrees(t1));
        arc.arcTo(box, -qRadiansToDegrees(t1), -qRadiansToDegrees(d));
        QTransform placement;
        // QTransform applies the later call first to a point, so the arc is turned about its own
        // centre and then moved. In the other order the centre would be turned as well.
        placement.translate(cx, cy);
        placement.rotateRadians(angle);
        arc = placement.map(arc);
        // Finite values can still be too large for Qt to draw, which leaves the arc without
        // elements, so this check must come before elementAt(0).
        if (arc.isEmpty())
            continue;
        const QPointF arcStart = arc.elementAt(0);
        // A line joins the arc on only where its computed start is noticeably off the current
        // point. qFuzzyCompare is relative and useless against zero; with 1 added, 1e-16 and 0
        // compare as equal.
        if (!qFuzzyCompare(arcStart.x() + 1.0, x0 + 1.0) || !qFuzzyCompare(arcStart.y() + 1.0, y0 + 1.0))
            path.lineTo(arcStart);
        const int n = arc.elementCount();
        // Element 0 is the move, and each cubic after it takes three elements: two control points
        // and an end.
        for (int e = 1; e + 2 < n; e += 3) {
            // The last curve ends on the given x and y and not on the computed point, so rounding
            // errors do not carry over into the arc that follows. With n = 7 the curves begin at 1
            // and 4, and 4 + 3 == 7 marks the last.
            const QPointF end = (e + 3 == n) ? QPointF(x, y) : QPointF(arc.elementAt(e + 2));
            path.cubicTo(arc.elementAt(e), arc.elementAt(e + 1), end);
        }
    }
    return path;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// values of a row are streamed in the order of the addColumn calls.
class TestSvgPathData : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("numbers");
        QTest::newRow("separators") << "1, 2  3,4" << QList<double>{1, 2, 3, 4};
        // A number holds one dot at most, so the second dot begins the next number.
        QTest::newRow("two dots") << "1.5.5" << QList<double>{1.5, 0.5};
        // A sign that does not follow an exponent letter begins a new number, with no separator
        // needed.
        QTest::newRow("sign splits") << "10-5" << QList<double>{10, -5};
        QTest::newRow("exponent") << "1e2 -2.5E-1 +.5" << QList<double>{100, -0.25, 0.5};
        QTest::newRow("other text ignored") << "x1y2" << QList<double>{1, 2};
        // A number too large for a double keeps its place as 0. If it were dropped, the numbers
        // after it would move into the wrong coordinates.
        QTest::newRow("overflow is 0") << "1e999 3" << QList<double>{0, 3};
        QTest::newRow("empty") << "" << QList<double>{};
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, numbers);
        QCOMPARE(svgNumbers(text), numbers);
    }

    // The hand-written number scanner against the plain regular expression.
    void numbersMatchRegularExpression()
    {
        // A digit must end the mantissa, so "5." gives 5 and leaves the dot over, and an exponent
        // letter without digits after it is not part of the number.
        static const QRegularExpression re(QStringLiteral("[-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"));
        // Mostly characters that can continue or split a number, so that short random texts hit
        // the awkward joins often.
        const QString alphabet = QStringLiteral("0123456789.-+eE ,xz");
        // The fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator random(1234);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // The upper bound is exclusive: lengths run from 1 to 23. The empty text has its own
            // row in numbers_data.
            const int length = random.bounded(1, 24);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(alphabet.size()));
            QList<double> expected;
            QRegularExpressionMatchIterator it = re.globalMatch(text);
            while (it.hasNext()) {
                bool ok = false;
                const double v = it.next().captured().toDouble(&ok);
                // The same rule as the "overflow is 0" row: what cannot be held as a finite double
                // counts as 0 and still takes its place.
                expected << (ok && std::isfinite(v) ? v : 0.0);
            }
            QVERIFY2(svgNumbers(text) == expected, qPrintable(text));
        }
    }

    // In an arc's numbers the fourth and fifth of each seven are flags, which may be written as
    // single digits run together with what follows.
    void arcNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("numbers");
        QTest::newRow("spaced") << "5 5 0 0 1 10 0" << QList<double>{5, 5, 0, 0, 1, 10, 0};
        QTest::newRow("flags together") << "5 5 0 01 10 0" << QList<double>{5, 5, 0, 0, 1, 10, 0};
        // "0110" is read as flag 0, flag 1 and then x = 10.
        QTest::newRow("flags and x together") << "5 5 0 0110 0" << QList<double>{5, 5, 0, 0, 1, 10, 0};
        // The place within the group of seven starts again with the second arc, so "1110" there is
        // flag 1, flag 1 and x = 10.
        QTest::newRow("second arc") << "1 1 0 0 0 2 2 3 3 0 1110 1"
                                     << QList<double>{1, 1, 0, 0, 0, 2, 2, 3, 3, 0, 1, 1, 10, 1};
        // A flag may also be written as a longer number: "1.0" is one flag, not a 1 followed by .0
        // as the next number.
        QTest::newRow("flag with fraction") << "5 5 0 1.0 0 10 0" << QList<double>{5, 5, 0, 1, 0, 10, 0};
    }
    void arcNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, numbers);
        QCOMPARE(svgArcNumbers(text), numbers);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QPainterPath>("expected");

        QTest::newRow("M with implicit line") << "M 10,10 20,20" << moveLine({{10, 10}, {20, 20}});
        // Each repeated pair is relative to the end of the one before it, so x goes 10, 15, 20.
        QTest::newRow("m relative repeats") << "m 10 10 l 5 0 5 0" << moveLine({{10, 10}, {15, 10}, {20, 10}});
        QTest::newRow("m implicit lines") << "m 1 1 2 0 0 2" << moveLine({{1, 1}, {3, 1}, {3, 3}});
        QTest::newRow("L repeats") << "M0,0L10,0 20,0 30,0" << moveLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
        // After h 1 2 the x values are 5 + 1 = 6 and 6 + 2 = 8, while y stays at 10.
        QTest::newRow("H V h v") << "M 1 2 H 10 V 5 h -5 v 5 h 1 2"
                                 << moveLine({{1, 2}, {10, 2}, {10, 5}, {5, 5}, {5, 10}, {6, 10}, {8, 10}});
        QTest::newRow("compact numbers") << "M1.5.5L10-5" << moveLine({{1.5, 0.5}, {10, -5}});
        QTest::newRow("exponents") << "M1e1,2E-1" << moveLine({{10, 0.2}});
        QTest::newRow("leading junk ignored") << "  x M 1 1 L 2 2" << moveLine({{1, 1}, {2, 2}});
        // X does not end the M command, so 2 2 is read as a further pair of M and becomes an
        // implicit line.
        QTest::newRow("unknown letter joins command") << "M 1 1 X 2 2" << moveLine({{1, 1}, {2, 2}});
        QTest::newRow("incomplete group ignored") << "M 0 0 L 1 2 3" << moveLine({{0, 0}, {1, 2}});
        QTest::newRow("M alone") << "M 5" << QPainterPath();
        QTest::newRow("empty") << "" << QPainterPath();

        // lineTo on a new QPainterPath first adds a move to (0, 0), so this expected path has two
        // elements.
        QPainterPath lineFromOrigin;
        lineFromOrigin.lineTo(1, 2);
        QTest::newRow("L without M") << "L 1 2 3" << lineFromOrigin;

        // After closing, the current point is the subpath's start (0, 0) and not (10, 10), so l 5
        // 5 ends at (5, 5).
        QPainterPath closed = moveLine({{0, 0}, {10, 0}, {10, 10}});
        closed.closeSubpath();
        closed.lineTo(5, 5);
        QTest::newRow("Z then relative") << "M 0 0 L 10 0 L 10 10 Z l 5 5" << closed;
        QTest::newRow("z then relative") << "M 0 0 L 10 0 L 10 10 z l 5 5" << closed;
        QPainterPath closedMove = moveLine({{0, 0}, {10, 0}, {10, 10}});
        closedMove.closeSubpath();
        closedMove.moveTo(1, 1);
        closedMove.lineTo(2, 1);
        QTest::newRow("m after Z from start") << "M 0 0 L 10 0 L 10 10 Z m 1 1 h 1" << closedMove;

        // The first control point of S is the last control point mirrored in the current point:
        // (10, 10) about (10, 0) gives (10, -10).
        QPainterPath cubicSmooth;
        cubicSmooth.cubicTo(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0));
        cubicSmooth.cubicTo(QPointF(10, -10), QPointF(20, -10), QPointF(20, 0));
        QTest::newRow("C then S reflects") << "M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0" << cubicSmooth;
        QTest::newRow("c then s relative") << "M 0 0 c 0 10 10 10 10 0 s 10 -10 10 0" << cubicSmooth;
        QTest::newRow("C then implicit S repeat") << "M0 0C0 10 10 10 10 0S20 -10 20 0" << cubicSmooth;

        QPainterPath sAfterLine = moveLine({{0, 0}, {10, 0}});
        sAfterLine.cubicTo(QPointF(10, 0), QPointF(20, 10), QPointF(20, 0));
        QTest::newRow("S after L starts at current point") << "M 0 0 L 10 0 S 20 10 20 0" << sAfterLine;

        // With no curve before it, the first S takes the current point (0, 0) as its control
        // point. The second mirrors (5, 5) about (10, 0) and gets (15, -5).
        QPainterPath sRepeat;
        sRepeat.cubicTo(QPointF(0, 0), QPointF(5, 5), QPointF(10, 0));
        sRepeat.cubicTo(QPointF(15, -5), QPointF(15, 5), QPointF(20, 0));
        QTest::newRow("S repeats chain") << "M 0 0 S 5 5 10 0 15 5 20 0" << sRepeat;

        // The line between the curves must clear the remembered control point, so S starts from
        // (20, 0) itself.
        QPainterPath curveThenLineThenS;
        curveThenLineThenS.cubicTo(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0));
        curveThenLineThenS.lineTo(20, 0);
        curveThenLineThenS.cubicTo(QPointF(20, 0), QPointF(30, 10), QPointF(30, 0));
        QTest::newRow("S after curve then line") << "M0 0 C 0 10 10 10 10 0 L 20 0 S 30 10 30 0"
                                                  << curveThenLineThenS;

        // QPainterPath stores a quadratic curve as a cubic, so the expected path is built with
        // quadTo to get the same converted control points.
        QPainterPath quadSmooth;
        quadSmooth.quadTo(QPointF(5, 10), QPointF(10, 0));
        quadSmooth.quadTo(QPointF(15, -10), QPointF(20, 0));
        QTest::newRow("Q then T reflects") << "M 0 0 Q 5 10 10 0 T 20 0" << quadSmooth;
        QTest::newRow("q then t relative") << "M 0 0 q 5 10 10 0 t 10 0" << quadSmooth;

        // Each T mirrors the control point the previous T worked out: (5, 10) gives (15, -10)
        // about (10, 0), which gives (25, 10) about (20, 0).
        QPainterPath tChain;
        tChain.quadTo(QPointF(5, 10), QPointF(10, 0));
        tChain.quadTo(QPointF(15, -10), QPointF(20, 0));
        tChain.quadTo(QPointF(25, 10), QPointF(30, 0));
        QTest::newRow("T chain alternates") << "M 0 0 Q 5 10 10 0 T 20 0 30 0" << tChain;

        QPainterPath tFirst;
        tFirst.quadTo(QPointF(0, 0), QPointF(10, 0));
        QTest::newRow("T first is straight") << "M 0 0 T 10 0" << tFirst;

        QPainterPath tRel;
        tRel.quadTo(QPointF(0, 0), QPointF(10, 0));
        tRel.quadTo(QPointF(20, 0), QPointF(20, 0)); // (0, 0) reflected about (10, 0)
        QTest::newRow("t repeated") << "M 0 0 t 10 0 10 0" << tRel;

        // T mirrors only the control point of a quadratic curve. After C it uses the current point
        // (10, 0), and the next case checks the same for S after Q.
        QPainterPath tAfterC;
        tAfterC.cubicTo(QPointF(0, 10), QPointF(10, 10), QPointF(10, 0));
        tAfterC.quadTo(QPointF(10, 0), QPointF(20, 0));
        QTest::newRow("T after C uses current point") << "M 0 0 C 0 10 10 10 10 0 T 20 0" << tAfterC;

        QPainterPath sAfterQ;
        sAfterQ.quadTo(QPointF(5, 10), QPointF(10, 0));
        sAfterQ.cubicTo(QPointF(10, 0), QPointF(20, 5), QPointF(20, 0));
        QTest::newRow("S after Q uses current point") << "M 0 0 Q 5 10 10 0 S 20 5 20 0" << sAfterQ;
    }
    void commands()
    {
        QFETCH(QString, d);
        QFETCH(QPainterPath, expected);
        const QString diff = pathDifference(parseSvgPathData(d), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The centre and radii alone do not tell the two half circles of the first rows apart, so each
    // row also names a point on the wanted side. With y downwards, sweep 1 from (0, 0) to (20, 0)
    // goes over (10, -10).
    void arcs_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("through"); // a point the arc passes
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("rx");
        QTest::addColumn<double>("ry");

        QTest::newRow("half circle clockwise") << "M 0 0 A 10 10 0 0 1 20 0"
                                               << QPointF(20, 0) << QPointF(10, -10) << QPointF(10, 0) << 10.0 << 10.0;
        QTest::newRow("half circle other sweep") << "M 0 0 A 10 10 0 0 0 20 0"
                                                 << QPointF(20, 0) << QPointF(10, 10) << QPointF(10, 0) << 10.0 << 10.0;
        QTest::newRow("radii too small are scaled") << "M 0 0 A 4 2 0 0 1 20 0"
                                                    << QPointF(20, 0) << QPointF(10, -5) << QPointF(10, 0) << 10.0 << 5.0;
        QTest::newRow("radii slightly too small") << "M 0 0 A 9.9999 9.9999 0 0 1 20 0"
                                                  << QPointF(20, 0) << QPointF(10, -10) << QPointF(10, 0) << 10.0 << 10.0;
        // This row and the next differ only in the large-arc flag, which moves the centre from (0,
        // 10) to (10, 0).
        QTest::newRow("small arc") << "M 0 0 A 10 10 0 0 1 10 10"
                                   << QPointF(10, 10) << QPointF(10 * M_SQRT1_2, 10 - 10 * M_SQRT1_2)
                                   << QPointF(0, 10) << 10.0 << 10.0;
        QTest::newRow("large arc") << "M 0 0 A 10 10 0 1 1 10 10"
                                   << QPointF(10, 10) << QPointF(20, 0) << QPointF(10, 0) << 10.0 << 10.0;
        QTest::newRow("relative") << "M 5 5 a 10 10 0 0 1 20 0"
                                  << QPointF(25, 5) << QPointF(15, -5) << QPointF(15, 5) << 10.0 << 10.0;
        QTest::newRow("negative radii as positive") << "M 0 0 A -10 -10 0 0 1 20 0"
                                                    << QPointF(20, 0) << QPointF(10, -10) << QPointF(10, 0) << 10.0 << 10.0;
        QTest::newRow("compact flags") << "M 0 0 a10 10 0 0120 0"
                                       << QPointF(20, 0) << QPointF(10, -10) << QPointF(10, 0) << 10.0 << 10.0;
        QTest::newRow("ellipse quarter") << "M 10 0 A 10 5 0 0 1 0 5"
                                         << QPointF(0, 5) << QPointF(10 * M_SQRT1_2, 5 * M_SQRT1_2) << QPointF(0, 0) << 10.0 << 5.0;
    }
    void arcs()
    {
        QFETCH(QString, d);
        QFETCH(QPointF, end);
        QFETCH(QPointF, through);
        QFETCH(QPointF, centre);
        QFETCH(double, rx);
        QFETCH(double, ry);
        const QPainterPath path = parseSvgPathData(d);
        // A path holding just its move has no curve to sample, so this comes before the geometry
        // checks.
        QVERIFY(path.elementCount() > 1);
        QCOMPARE(path.currentPosition(), end);
        // Qt draws arcs as cubic curves, which only approximate an ellipse; the limit of a
        // thousandth of the radius leaves room for that.
        QVERIFY2(ellipseError(path, centre, rx, ry, 0) < 1e-3, qPrintable(QString::number(ellipseError(path, centre, rx, ry, 0))));
        double nearest = 1e9;
        for (int i = 0; i <= 1000; ++i) {
            const QPointF p = path.pointAtPercent(i / 1000.0);
            nearest = std::min(nearest, std::hypot(p.x() - through.x(), p.y() - through.y()));
        }
        // The longest arc in the table is about 47 long, so the samples lie about 0.05 apart and
        // 0.1 allows for the gap between them.
        QVERIFY2(nearest < 0.1, qPrintable(QString::number(nearest)));
    }

    // A flag is 0 or not 0: numbers far beyond an int (once converted to int, which is
    // undefined and turned the sweep around) draw the arc a flag of 1 draws.
    void arcFlagsAreZeroOrNot_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QString>("same");
        QTest::newRow("sweep 5e11") << "M0 0A1 1 0 0 5e11 1 1" << "M0 0A1 1 0 0 1 1 1";
        QTest::newRow("large arc 5e11") << "M0 0A1 1 0 5e11 0 1 1" << "M0 0A1 1 0 1 0 1 1";
        QTest::newRow("negative flags") << "M0 0A1 1 0 -2 -1e300 1 1" << "M0 0A1 1 0 1 1 1 1";
    }
    void arcFlagsAreZeroOrNot()
    {
        QFETCH(QString, d);
        QFETCH(QString, same);
        const QPainterPath a = parseSvgPathData(d), b = parseSvgPathData(same);
        QCOMPARE(a.elementCount(), b.elementCount());
        for (int i = 0; i < a.elementCount(); ++i)
            QCOMPARE(QPointF(a.elementAt(i)), QPointF(b.elementAt(i)));
    }

    // A rotated arc is the unrotated arc of the rotated problem, turned back.
    void rotatedArcMatchesTurnedProblem_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("largeArc");
        QTest::addColumn<int>("sweep");
        // Covers the twelve combinations of angle and flags, with the values themselves as row
        // names.
        for (double angle : {30.0, -45.0, 120.0})
            for (int large : {0, 1})
                for (int sweep : {0, 1})
                    QTest::addRow("%g %d %d", angle, large, sweep) << angle << large << sweep;
    }
    void rotatedArcMatchesTurnedProblem()
    {
        QFETCH(double, angle);
        QFETCH(int, largeArc);
        QFETCH(int, sweep);
        // The points are about 17.7 apart, less than the shorter diameter of 20, so the radii
        // reach at any angle and no scaling hides a wrong rotation.
        const QPointF start(3, 4), end(20, 9);
        const QPainterPath rotated = parseSvgPathData(
            QStringLiteral("M %1 %2 A 20 10 %3 %4 %5 %6 %7")
                .arg(start.x()).arg(start.y()).arg(angle).arg(largeArc).arg(sweep).arg(end.x()).arg(end.y()));
        QCOMPARE(rotated.currentPosition(), end);

        // Turning the end points by -angle removes the tilt of the ellipse, so the second path can
        // be asked for with rotation 0.
        const QTransform turn = QTransform().rotate(-angle);
        const QPointF s = turn.map(start), e = turn.map(end);
        // Seventeen significant digits bring a double back unchanged from text; the default of six
        // would shift the turned points.
        const QPainterPath plain = parseSvgPathData(
            QStringLiteral("M %1 %2 A 20 10 0 %3 %4 %5 %6")
                .arg(s.x(), 0, 'g', 17).arg(s.y(), 0, 'g', 17).arg(largeArc).arg(sweep)
                .arg(e.x(), 0, 'g', 17).arg(e.y(), 0, 'g', 17));
        const QPainterPath back = turn.inverted().map(plain);
        for (int i = 0; i <= 50; ++i) {
            // Both paths are sampled at the same fractions of their length, so this checks the
            // direction of travel as well as the shape.
            const QPointF a = rotated.pointAtPercent(i / 50.0), b = back.pointAtPercent(i / 50.0);
            QVERIFY2(std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6, qPrintable(QString::number(i)));
        }
    }

    // Arcs give the very elements that making each as a path of its own and mapping that
    // path into place gives: random arcs, several to a command (turned, stretched to reach
    // their end, of radius zero, ending where they start), every coordinate equal to the bit.
    void arcsAreTheArcsMappedWhole()
    {
        QRandomGenerator random(52);
        auto coordinate = [&random] { return std::round((random.bounded(400.0) - 200.0) * 1000) / 1000; };
        for (int round = 0; round < 300; ++round) {
            const QPointF start(coordinate(), coordinate());
            QVector<double> numbers;
            // The text carries seventeen digits so that the parser starts from the same doubles
            // that arcsMappedWhole gets, without which an exact comparison would be pointless.
            QString d = QStringLiteral("M%1,%2A").arg(start.x(), 0, 'g', 17).arg(start.y(), 0, 'g', 17);
            const int arcs = 1 + random.bounded(4);
            for (int a = 0; a < arcs; ++a) {
                // Kinds 0 and 1 give a zero radius, 2 an arc ending where it starts, 0 to 3 no
                // rotation, and 4 to 9 a rotation of up to 360 degrees either way.
                const int kind = random.bounded(10);
                const double rx = kind == 0 ? 0.0 : std::round((0.5 + random.bounded(149.5)) * 100) / 100;
                const double ry = kind == 1 ? 0.0 : std::round((0.5 + random.bounded(149.5)) * 100) / 100;
                const double angle = kind < 4 ? 0.0 : std::round((random.bounded(720.0) - 360.0) * 10) / 10;
                const double large = random.bounded(2), sweep = random.bounded(2);
                // The previous end point is read from the last two numbers, so the first arc of a
                // command cannot use it and gets random coordinates.
                const bool back = kind == 2 && !numbers.isEmpty();
                const double x = back ? numbers[numbers.size() - 2] : coordinate();
                const double y = back ? numbers.last() : coordinate();
                numbers << rx << ry << angle << large << sweep << x << y;
                d += QStringLiteral(" %1 %2 %3 %4 %5 %6 %7")
                         .arg(rx, 0, 'g', 17).arg(ry, 0, 'g', 17).arg(angle, 0, 'g', 17)
                         .arg(large).arg(sweep).arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
            }
            const QPainterPath made = parseSvgPathData(d), expected = arcsMappedWhole(start, numbers);
            QVERIFY2(made.elementCount() == expected.elementCount(), qPrintable(d));
            for (int i = 0; i < made.elementCount(); ++i) {
                const QPainterPath::Element a = made.elementAt(i), e = expected.elementAt(i);
                // There is no tolerance here: changing the order of the arithmetic on one side
                // alone can alter a last bit and fail the test.
                QVERIFY2(a.type == e.type && a.x == e.x && a.y == e.y,
                         qPrintable(QStringLiteral("%1: element %2").arg(d).arg(i)));
            }
        }
    }

    void arcsThatAddNoCurve_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QPainterPath>("expected");
        // The command after the arc shows where the current point was left, and that parsing goes
        // on after an arc that adds no curve.
        QTest::newRow("ends where it starts") << "M 5 5 A 10 10 0 0 1 5 5 L 6 6" << moveLine({{5, 5}, {6, 6}});
        QTest::newRow("too few numbers") << "M 5 5 A 10 10 0 0 1 5 L 6 6" << moveLine({{5, 5}, {6, 6}});
        // The line does move the current point: l 1 0 from (10, 10) ends at (11, 10).
        QTest::newRow("zero radius is a line") << "M 0 0 A 0 0 0 0 1 10 10 l 1 0"
                                               << moveLine({{0, 0}, {10, 10}, {11, 10}});
        QTest::newRow("zero ry is a line") << "M 0 0 A 5 0 0 0 1 10 10" << moveLine({{0, 0}, {10, 10}});
        QTest::newRow("radii beyond drawable sizes") << "M 0 0 A 1e308 1e308 0 0 1 10 0 L 6 6"
                                                     << moveLine({{0, 0}, {6, 6}});
        // Here the end point itself is out of reach, and the arc must not leave a line to it
        // either; L starts from (0, 0).
        QTest::newRow("end beyond drawable sizes") << "M 0 0 A 1 1 0 0 1 1e308 1e308 L 6 6"
                                                   << moveLine({{0, 0}, {6, 6}});
        // finite, but beyond the coordinates Qt draws: the arc came out empty and its first
        // element was read (found by fuzzing)
        QTest::newRow("radius beyond Qt's coordinates") << "M 0 0 A 1000 1.2e151 0 1 1 10 1 L 6 6"
                                                       << moveLine({{0, 0}, {6, 6}});
    }
    void arcsThatAddNoCurve()
    {
        QFETCH(QString, d);
        QFETCH(QPainterPath, expected);
        const QString diff = pathDifference(parseSvgPathData(d), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void repeatedArcs()
    {
        const QPainterPath p = parseSvgPathData("M 0 0 A 10 10 0 0 1 20 0 10 10 0 0 1 40 0");
        QCOMPARE(p.currentPosition(), QPointF(40, 0));
        QVERIFY(p.boundingRect().top() < -9.9);
        // With two cubics to a half circle there are 1 + 3 * 4 = 13 elements, and index 6 is the
        // end point of the first arc. A move or line between the arcs would stand in the middle
        // instead.
        QCOMPARE(p.elementAt(p.elementCount() / 2).type, QPainterPath::CurveToDataElement);
        // An ellipse with radii 20 and 10 would have the same ends and the same top, so only the
        // shape in between tells it from two half circles.
        QVERIFY(ellipseError(p, QPointF(20, 0), 20, 10, 0) > 0.01); // two arcs, not one ellipse
    }

    void arcAfterCloseStartsAtSubpathStart()
    {
        // Z brings the current point back to (0, 0), so the relative arc ends at (10, 0); from the
        // last line's end it would reach (20, 0).
        const QPainterPath p = parseSvgPathData("M 0 0 L 10 0 Z a 5 5 0 0 1 10 0");
        QCOMPARE(p.currentPosition(), QPointF(10, 0));
        QVERIFY(p.boundingRect().top() < -4.9);
    }

    void numbersIgnoreLocale()
    {
        const QLocale old;
        // German writes the decimal point as a comma, so a parser following the default locale
        // could read 1,5 as one number.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QPainterPath p = parseSvgPathData("M 1.5 2.5 L 1,5 3");
        // Restored before the checks, because a failing QCOMPARE returns from the function and
        // would leave the German locale set for later tests.
        QLocale::setDefault(old);
        QCOMPARE(p.elementAt(0).x, 1.5);
        // The comma separates: L takes the pair 1 and 5, and the 3 is left over as an incomplete
        // group.
        QCOMPARE(p.elementAt(1).x, 1.0);
        QCOMPARE(p.elementAt(1).y, 5.0);
    }
};
VT_REGISTER_TEST(TestSvgPathData);
#include "tst_svgpathdata.moc"
