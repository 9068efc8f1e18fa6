// Paths joined into one as a group's combined path is made: at once, in slices, or in runs joined
// again, they give what adding them one by one gives, and the runs' rectangles hold every control
// point of the whole.
#include "geometry/pathjoining.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Paths as drawings give them: closed and open outlines, curves, empty paths, lone moves, and
// paths that end with a move (which the next join leaves out).
QList<QPainterPath> randomParts(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    const auto at = [&] { return QPointF(random.bounded(200.0) - 50, random.bounded(200.0) - 50); };
    QList<QPainterPath> parts;
    for (int i = 0; i < count; ++i) {
        QPainterPath path;
        switch (random.bounded(6)) {
        case 0:
            break;
        case 1:
            path.moveTo(at());
            break;
        case 2:
            path.addRect(QRectF(at(), QSizeF(3, 4)));
            path.moveTo(at());
            break;
        case 3:
            path.moveTo(at());
            path.cubicTo(at(), at(), at());
            break;
        default:
            path.moveTo(at());
            for (int k = random.bounded(1, 6); k > 0; --k)
                path.lineTo(at());
            if (random.bounded(2))
                path.closeSubpath();
        }
        parts << path;
    }
    return parts;
}

int elementsOf(const QList<QPainterPath> &parts)
{
    int elements = 0;
    for (const QPainterPath &part : parts)
        elements += part.elementCount();
    return elements;
}

// Whether `outer` reaches at least as far as `inner` every way (rectangles of one point or one
// line too, which QRectF::contains and its union pass over), up to the rounding of a rectangle's
// far sides (kept as its width and height).
bool covers(const QRectF &outer, const QRectF &inner)
{
    constexpr double Rounding = 1e-9;
    return outer.left() <= inner.left() + Rounding && outer.top() <= inner.top() + Rounding
           && outer.right() + Rounding >= inner.right() && outer.bottom() + Rounding >= inner.bottom();
}

bool sameElements(const QPainterPath &a, const QPainterPath &b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element &x = a.elementAt(i);
        const QPainterPath::Element &y = b.elementAt(i);
        if (x.type != y.type || x.x != y.x || x.y != y.y)
            return false;
    }
    return true;
}

} // namespace

class TestPathJoining : public QObject
{
    Q_OBJECT

private slots:
    void joinedAnyWayIsAddedOneByOne_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slice");
        QTest::newRow("one part") << 1u << 1 << 1;
        QTest::newRow("all at once") << 2u << 200 << 200;
        QTest::newRow("slices of 1") << 3u << 200 << 1;
        QTest::newRow("slices of 7") << 4u << 200 << 7;
        QTest::newRow("slices of 64") << 5u << 1000 << 64;
    }
    void joinedAnyWayIsAddedOneByOne()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(int, slice);
        const QList<QPainterPath> parts = randomParts(seed, count);
        QPainterPath expected;
        for (const QPainterPath &part : parts)
            expected.addPath(part);
        const int room = elementsOf(parts) + 1;

        // In slices into one path, as a worker makes it with a look between the slices.
        QPainterPath sliced;
        for (int first = 0; first < parts.size(); first += slice)
            pathjoining::joinPaths(sliced, parts.mid(first, slice), room);
        QVERIFY(sameElements(sliced, expected));
        if (!sliced.isEmpty())
            QVERIFY(sliced.capacity() >= room);

        // In runs of their own, each with the rectangle of what it took in, the runs then joined.
        QPainterPath whole;
        QList<QRectF> runRects;
        for (int first = 0; first < parts.size(); first += slice) {
            QPainterPath run;
            pathjoining::ControlBounds runBounds;
            for (const QPainterPath &part : parts.mid(first, slice)) {
                const int from = run.elementCount();
                pathjoining::joinPaths(run, {part}, 0);
                runBounds.extend(run, from - 1);
            }
            if (run.elementCount() == 0)
                continue;
            QVERIFY(covers(runBounds.rect(), run.controlPointRect()));
            pathjoining::joinPaths(whole, {run}, room);
            runRects << runBounds.rect();
        }
        QVERIFY(sameElements(whole, expected));
        // The runs' rectangles together hold the whole's control points (and the moves that the
        // joins left out): every element of the whole lies in one of them.
        for (int i = 0; i < whole.elementCount(); ++i) {
            const QPointF p = whole.elementAt(i);
            QVERIFY(std::any_of(runRects.cbegin(), runRects.cend(), [&](const QRectF &r) { return covers(r, QRectF(p, p)); }));
        }
    }

    // Joins that leave out no move give the path's own rectangle, exactly.
    void boundsOfJoinsWithoutLoneMovesAreThePathsOwn()
    {
        QList<QPainterPath> parts;
        for (const QPainterPath &part : randomParts(6, 300)) {
            if (part.elementCount() > 1 && !part.elementAt(part.elementCount() - 1).isMoveTo())
                parts << part;
        }
        QVERIFY(parts.size() > 100);
        QPainterPath path;
        pathjoining::ControlBounds bounds;
        for (const QPainterPath &part : parts) {
            const int from = path.elementCount();
            pathjoining::joinPaths(path, {part}, 0);
            bounds.extend(path, from - 1);
        }
        QCOMPARE(bounds.rect(), path.controlPointRect());
        QCOMPARE(pathjoining::ControlBounds().rect(), QRectF());
    }
};

VT_REGISTER_TEST(TestPathJoining);
#include "tst_pathjoining.moc"
