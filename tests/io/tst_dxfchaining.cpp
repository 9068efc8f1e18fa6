// The joining of a block's open pieces against a plain transcription of the
// method as first written (a QSet of neighbours per lookup, every subpath rebuilt
// and copied into its chain, reversed pieces made as paths of their own): on
// random blocks both must give the same paths, element for element.
#include "io/dxfblock.h"
#include "testregistry.h"

#include <QHash>
#include <QLineF>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

namespace plain {

// One subpath with its two end points kept beside it. Once used is set the piece belongs to a
// chain and is not offered again, so no piece is drawn twice.
struct Segment {
    QPointF start;
    QPointF end;
    QPainterPath path;
    bool used = false;
};

// Pieces in drawing order, with the two free ends of the run. A piece i that runs backwards is
// stored as -(i + 1), since 0 has no negative of its own: piece 3 reversed is -4, and -(-4) - 1
// gives 3 back.
struct Chain {
    QList<int> segments;
    QPointF start;
    QPointF end;
    bool closed = false;
};

using Grid = QHash<QPair<int, int>, QList<int>>;

double manhattan(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

// The conversion cuts towards zero, so cell 0 reaches from -1 to 1 and holds both -0.3 and 0.4.
// Points within the joining limit still fall in the same or adjacent cells: 4.998 is in cell 4 and
// 5.002 in cell 5.
QPair<int, int> cellOf(const QPointF &p)
{
    return {int(p.x()), int(p.y())};
}

QList<QPainterPath> splitSubpaths(const QPainterPath &path)
{
    QList<QPainterPath> result;
    QPainterPath current;
    bool started = false;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            // A subpath that is only a move-to draws nothing and is dropped. The last subpath has
            // no move-to after it, so the same test is repeated behind the loop.
            if (started && current.elementCount() > 1)
                result.append(current);
            current = QPainterPath();
            current.moveTo(e.x, e.y);
            started = true;
        } else if (e.type == QPainterPath::LineToElement) {
            if (!started) {
                current.moveTo(0, 0);
                started = true;
            }
            current.lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n
                   && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                   && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
            if (!started) {
                current.moveTo(0, 0);
                started = true;
            }
            // A curve takes three elements, two control points and the end point; the index then
            // skips the two data elements just read.
            current.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
            i += 2;
        }
    }
    if (started && current.elementCount() > 1)
        result.append(current);
    return result;
}

void appendSegment(Chain &chain, int index, const Segment &segment, bool reversed)
{
    // Only the first piece sets the start; later ones move the end alone. A reversed piece swaps
    // its two ends.
    if (chain.segments.isEmpty())
        chain.start = reversed ? segment.end : segment.start;
    chain.segments.append(reversed ? -(index + 1) : index);
    chain.end = reversed ? segment.start : segment.end;
    // Checked from the first piece on, so a piece that ends where it began closes its chain at
    // once and is joined to nothing else.
    if (distance(chain.start, chain.end) < 0.01)
        chain.closed = true;
}

// Looks through the 3 by 3 cells round the point. A piece is listed once for each end, so a short
// one can turn up several times; the set keeps it to one visit.
QSet<int> neighbourSegments(const Grid &grid, const QPointF &point)
{
    QSet<int> result;
    const QPair<int, int> c = cellOf(point);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int index : grid.value({c.first + i, c.second + j}))
                result.insert(index);
        }
    }
    return result;
}

// Extends the chain from piece startIndex, at its end as long as something fits there and
// otherwise at its start, until it closes or neither end finds a piece. Each round uses up one
// piece, so the loop ends.
void growChain(Chain &chain, QList<Segment> &segments, const Grid &grid, int startIndex)
{
    segments[startIndex].used = true;
    appendSegment(chain, startIndex, segments.at(startIndex), false);
    auto findNearest = [&](const QPointF &p, int &bestIndex, bool &nearStart) {
        bestIndex = -1;
        double best = 0.1;
        for (int c : neighbourSegments(grid, p)) {
            const Segment &s = segments.at(c);
            if (s.used)
                continue;
            // At least one end must lie within about 0.01, measured as the sum of both offsets:
            // (0.006, 0.003) gives 0.009 and passes, (0.006, 0.005) gives 0.011 and does not,
            // though its straight distance is under 0.008.
            if (!(manhattan(p, s.start) < 0.010000000000000002) && !(manhattan(p, s.end) < 0.010000000000000002))
                continue;
            const double ds = distance(p, s.start);
            // Both ends compete for the smallest distance, and the winner decides the direction in
            // which the piece is joined.
            if (ds < best) {
                best = ds;
                bestIndex = c;
                nearStart = true;
            }
            const double de = distance(p, s.end);
            if (de < best) {
                best = de;
                bestIndex = c;
                nearStart = false;
            }
        }
    };
    while (!chain.closed) {
        int best;
        bool nearStart = false;
        findNearest(chain.end, best, nearStart);
        if (best >= 0) {
            segments[best].used = true;
            // At the chain's end a piece that touches with its start runs forwards, so it is
            // reversed only when its end is the nearer one.
            appendSegment(chain, best, segments.at(best), !nearStart);
            continue;
        }
        findNearest(chain.start, best, nearStart);
        if (best < 0)
            break;
        segments[best].used = true;
        // At the front the rule turns round: a piece must finish at the chain's start, so one that
        // touches with its own start is reversed. Its far end then becomes the new start.
        chain.segments.prepend(nearStart ? -(best + 1) : best);
        chain.start = nearStart ? segments.at(best).end : segments.at(best).start;
    }
}

QPainterPath reversedSubpath(const QPainterPath &path)
{
    QPainterPath r;
    const int n = path.elementCount();
    if (n == 0)
        return r;
    r.moveTo(path.elementAt(n - 1));
    int i = n - 1;
    while (i > 0) {
        if (path.elementAt(i).type == QPainterPath::CurveToDataElement && i >= 3
            && path.elementAt(i - 2).type == QPainterPath::CurveToElement) {
            // Walking backwards, i stands on the curve's end point. For A, c1, c2, B the result
            // starts at B and goes through c2 and c1 to A, and i drops by 3 past the whole curve.
            r.cubicTo(path.elementAt(i - 1), path.elementAt(i - 2), path.elementAt(i - 3));
            i -= 3;
        } else {
            r.lineTo(path.elementAt(i - 1));
            i -= 1;
        }
    }
    return r;
}

void appendSegmentPath(QPainterPath &target, const QPainterPath &next)
{
    if (next.isEmpty())
        return;
    if (target.isEmpty()) {
        target = next;
        return;
    }
    const QPointF c = target.currentPosition();
    const QPointF p = next.elementAt(0);
    // A line bridges only a gap wider than 0.01. Across a smaller one the next piece simply
    // continues from the current position, and its own first point is left out.
    if (manhattan(c, p) > 1e-4 && distance(c, p) > 0.01)
        target.lineTo(p);
    const int n = next.elementCount();
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = next.elementAt(i);
        if (e.type == QPainterPath::LineToElement) {
            target.lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n
                   && next.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                   && next.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
            target.cubicTo(e, next.elementAt(i + 1), next.elementAt(i + 2));
            i += 2;
        }
    }
}

// Splits the paths into pieces, files both ends of each in the grid, grows chains and then writes
// each chain out as one path.
QList<QPainterPath> refineBlock(const QList<QPainterPath> &paths)
{
    QList<Segment> segments;
    for (const QPainterPath &path : paths) {
        if (path.isEmpty())
            continue;
        for (const QPainterPath &sub : splitSubpaths(path)) {
            if (!sub.isEmpty())
                segments.append({sub.elementAt(0), sub.currentPosition(), sub});
        }
    }
    if (segments.isEmpty())
        return {};
    Grid grid;
    for (int i = 0; i < segments.size(); ++i) {
        grid[cellOf(segments.at(i).start)].append(i);
        grid[cellOf(segments.at(i).end)].append(i);
    }
    QList<Chain> chains;
    // Chains start from the first piece not yet used, so the order of the results follows the
    // order of the block.
    for (int j = 0; j < segments.size(); ++j) {
        if (segments.at(j).used)
            continue;
        Chain chain;
        growChain(chain, segments, grid, j);
        chains.append(chain);
    }
    QList<QPainterPath> result;
    for (const Chain &chain : chains) {
        QPainterPath p;
        for (int ref : chain.segments) {
            const int index = ref >= 0 ? ref : -ref - 1;
            appendSegmentPath(p, ref >= 0 ? segments.at(index).path : reversedSubpath(segments.at(index).path));
        }
        if (p.isEmpty())
            continue;
        // The ends of a closed chain may still be up to 0.01 apart; closing brings the outline
        // back exactly to its first point.
        if (chain.closed)
            p.closeSubpath();
        result.append(p);
    }
    return result;
}

} // namespace plain

// Random pieces of outlines: most of them meet others within the joining
// limits, some in their own direction and some reversed, with lines, curves,
// several subpaths, repeated points and curves collapsed to a point among them.
QList<QPainterPath> randomBlock(QRandomGenerator &random, int pieces)
{
    // Shifts each coordinate by at least -amount and less than +amount.
    auto jitter = [&random](const QPointF &p, double amount) {
        return p + QPointF(random.bounded(2 * amount) - amount, random.bounded(2 * amount) - amount);
    };
    auto randomPoint = [&random] { return QPointF(random.bounded(40.0) - 20, random.bounded(40.0) - 20); };
    QList<QPainterPath> paths;
    QPointF joint = randomPoint();
    for (int i = 0; i < pieces; ++i) {
        // a new outline now and then; otherwise the piece starts near the last joint
        if (random.bounded(5) == 0)
            joint = randomPoint();
        // With 0.004 the two offsets add up to 0.008 at most, so the piece always meets the joint.
        // With 0.008 they can reach 0.016, so some pieces just miss it and the limit is tried from
        // both sides.
        const QPointF from = jitter(joint, random.bounded(3) == 0 ? 0.008 : 0.004);
        const QPointF to = jitter(from, 3.0);
        QPainterPath p;
        p.moveTo(from);
        switch (random.bounded(7)) {
        case 0:
        case 1:
            p.lineTo(to);
            break;
        case 2:
            p.cubicTo(jitter(from, 1), jitter(to, 1), to);
            break;
        case 3: { // a polyline that passes a point twice in a row
            const QPointF mid = jitter(from, 1);
            p.lineTo(mid);
            p.lineTo(jitter(mid, 1));
            // lineTo leaves out a point equal to the current one, so the repeat is made by moving
            // element 2 onto mid afterwards.
            p.setElementPositionAt(2, mid.x(), mid.y());
            p.lineTo(to);
            break;
        }
        case 4: // two subpaths, as a polyline with a bulge arrives
            p.lineTo(jitter(from, 1));
            p.moveTo(p.currentPosition());
            p.lineTo(to);
            break;
        case 5: // a curve collapsed to a point between two lines
            p.lineTo(to);
            p.cubicTo(jitter(to, 1), jitter(to, 1), jitter(to, 1));
            // Elements 2 to 4 are the curve's three points; cubicTo would have ignored a curve
            // lying wholly on the current point, so it is collapsed after being added.
            for (int k = 2; k <= 4; ++k)
                p.setElementPositionAt(k, to.x(), to.y());
            p.lineTo(jitter(to, 1));
            break;
        default: // a closed piece
            p.lineTo(to);
            p.lineTo(jitter(from, 2));
            p.closeSubpath();
            break;
        }
        // The next piece may start from either end of this one, so joins at a chain's start and
        // reversed pieces occur too.
        joint = random.bounded(2) == 0 ? p.currentPosition() : QPointF(p.elementAt(0));
        paths.append(random.bounded(4) == 0 ? DxfBlock::reversedSubpath(p) : p);
    }
    return paths;
}

// Returns an empty text when both lists agree. Coordinates are compared exactly, without
// tolerance; the counts are checked first, so the same indexes are valid in both lists.
QString firstDifference(const QList<QPainterPath> &a, const QList<QPainterPath> &b)
{
    if (a.size() != b.size())
        return QStringLiteral("%1 paths, the transcription %2").arg(a.size()).arg(b.size());
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).elementCount() != b.at(i).elementCount())
            return QStringLiteral("path %1: %2 elements, the transcription %3")
                .arg(i)
                .arg(a.at(i).elementCount())
                .arg(b.at(i).elementCount());
        for (int k = 0; k < a.at(i).elementCount(); ++k) {
            const QPainterPath::Element x = a.at(i).elementAt(k), y = b.at(i).elementAt(k);
            if (x.type != y.type || x.x != y.x || x.y != y.y)
                return QStringLiteral("path %1, element %2 differs").arg(i).arg(k);
        }
    }
    return {};
}

} // namespace

class TestDxfChaining : public QObject {
    Q_OBJECT
private slots:
    // refineBlock logs every block it joins
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void sameAsPlainTranscription_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("blocks");
        // the reader adds its paths with their shapes, found as they are read
        QTest::addColumn<bool>("shapesKnown");
        QTest::newRow("small blocks") << 6 << 400 << false;
        QTest::newRow("medium blocks") << 60 << 100 << false;
        QTest::newRow("large blocks") << 2000 << 5 << false;
        QTest::newRow("small blocks, shapes known") << 6 << 400 << true;
        QTest::newRow("large blocks, shapes known") << 2000 << 5 << true;
    }
    void sameAsPlainTranscription()
    {
        QFETCH(int, pieces);
        QFETCH(int, blocks);
        QFETCH(bool, shapesKnown);
        // The seed depends only on the row's numbers, so a failure can be repeated. Rows that
        // differ only in shapesKnown get the same blocks: 6 pieces and 400 blocks give 47914 both
        // times.
        QRandomGenerator random(quint32(pieces * 7919 + blocks));
        for (int b = 0; b < blocks; ++b) {
            DxfBlock block;
            const QList<QPainterPath> paths = randomBlock(random, pieces);
            if (shapesKnown) {
                for (const QPainterPath &path : paths)
                    block.appendPath(path);
                QCOMPARE(block.shapes.size(), block.paths.size());
            } else {
                block.paths = paths;
            }
            // The expected result has to be worked out first, because block.refineBlock() replaces
            // the paths it is given.
            const QList<QPainterPath> expected = plain::refineBlock(block.paths);
            block.refineBlock();
            const QString difference = firstDifference(block.paths, expected);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("block %1: %2").arg(b).arg(difference)));
        }
    }

    // Three pieces meeting at one point: between the two equally near, the one
    // that comes first in the block is taken.
    void equallyNearPiecesTakeTheFirst()
    {
        auto piece = [](QPointF p, QPointF q) {
            QPainterPath x;
            x.moveTo(p);
            x.lineTo(q);
            return x;
        };
        DxfBlock b;
        b.paths = {piece({0.5, 0.5}, {5, 0.5}), piece({5, 0.5}, {5, 7}), piece({5, 0.5}, {9, 0.5})};
        b.refineBlock();
        // The first piece ends at (5, 0.5), where the other two both start. Taking the second
        // leads to (5, 7), hence a box 4.5 wide and 6.5 high, and leaves the third alone; taking
        // the third would give a flat path 8.5 wide.
        QCOMPARE(b.paths.size(), 2);
        QCOMPARE(b.paths[0].boundingRect(), QRectF(0.5, 0.5, 4.5, 6.5));
        QCOMPARE(b.paths[1].boundingRect(), QRectF(5, 0.5, 4, 0));
    }
};

VT_REGISTER_TEST(TestDxfChaining);
#include "tst_dxfchaining.moc"
