/*
 * Makes sample polygons, and works out by direct, repeated scans the steps that turn painter paths
 * into ordered outlines and infill crossings, along with a check of nesting positions. A path is
 * flattened to polygons, fragments are joined end to end and thinned, and the polygons are ordered
 * by nearest end or by containment. The functions share no state: lists come in by value or const
 * reference and results are returned, except that simplifyPolygon thins its argument in place. The
 * comparisons at the end take coordinates exactly, so a change in the order of arithmetic can make
 * two results differ.
 */
#include "geometry_reference.h"

#include "geometry/pathflattening.h"

#include <QElapsedTimer>
#include <QLineF>
#include <QRandomGenerator>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace georef {

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// The first corner is repeated as the fifth point, because getInfillLines and the closed test in
// simplifyPolygon look for a polygon that ends where it starts.
QPolygonF square(double x, double y, double side)
{
    return poly({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

// The ring is left open: the last point is one step short of the first, and a caller that needs it
// closed appends the first point.
QPolygonF circle(QPointF centre, double radius, int points)
{
    QPolygonF polygon;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        polygon << centre + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return polygon;
}

// A fixed seed gives the same 1000 circles on each call. Centres are 4.6 apart with at most 0.1 of
// jitter per axis, so neighbours are at most about 4.8 apart, less than the 6.0 diameter, and
// overlap.
QList<QPolygonF> overlappingCircles()
{
    QRandomGenerator random(1000);
    QList<QPolygonF> circles;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 40; ++column) {
            const QPointF jitter(random.bounded(0.2) - 0.1, random.bounded(0.2) - 0.1);
            QPolygonF c = circle(QPointF(column * 4.6, row * 4.6) + jitter, 3.0);
            c << c.first();
            circles << c;
        }
    }
    return circles;
}

// Shoelace sum over the edges from j to i, starting with the one from last to first, so open and
// closed rings give the same area. square(0, 0, 2) sums to 8 and gives 4; the reversed ring gives
// -4.
double signedArea(const QPolygonF &polygon)
{
    double twice = 0;
    for (int i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        twice += polygon.at(j).x() * polygon.at(i).y() - polygon.at(i).x() * polygon.at(j).y();
    return twice / 2;
}

namespace {

bool meets(const QPointF &a, const QPointF &b)
{
    return a == b || pointDistance(a, b) < 0.1;
}

// Marks the inner point farthest from the line between the ends, then does the same on both sides
// of it, until no point of a span is more than 0.008 away. The ends themselves are marked by the
// caller.
void simplifySpan(const QPolygonF &polygon, int start, int end, QVector<bool> &marked)
{
    if (end - start < 2)
        return;
    double greatest = 0.0;
    int index = -1;
    for (int i = start + 1; i < end; ++i) {
        const double d = pointToLineDistance(polygon.at(i), polygon.at(start), polygon.at(end));
        // The first inner point is taken whatever its distance, so index is valid even if that
        // distance is NaN.
        if (index < 0 || d > greatest) {
            greatest = d;
            index = i;
        }
    }
    if (greatest <= 0.008)
        return;
    marked[index] = true;
    simplifySpan(polygon, start, index, marked);
    simplifySpan(polygon, index, end, marked);
}

struct Node
{
    QPolygonF polygon;
    QList<Node> children;
};

// Descends into the first node that contains the polygon's first point. Nodes already placed are
// never moved under a later one, so a container must be inserted before what it contains;
// orderPolygonsByChain keeps that order. The polygon must not be empty.
void insert(const QPolygonF &polygon, QList<Node> &level)
{
    for (Node &node : level) {
        if (node.polygon.containsPoint(polygon.first(), Qt::OddEvenFill)) {
            insert(polygon, node.children);
            return;
        }
    }
    level.append(Node{polygon, {}});
}

// Greedy nearest neighbour, measured between first points. If none is closer than 100000, choice
// stays 0 and the first remaining node is taken.
QList<Node> orderSiblings(QPointF start, QList<Node> nodes)
{
    QList<Node> ordered;
    while (!nodes.isEmpty()) {
        double best = 100000.0;
        int choice = 0;
        for (int k = 0; k < nodes.size(); ++k) {
            const double d = pointDistance(start, nodes.at(k).polygon.first());
            if (d < best) {
                best = d;
                choice = k;
            }
        }
        start = nodes.at(choice).polygon.first();
        ordered << nodes.takeAt(choice);
    }
    return ordered;
}

// Children are written before the polygon around them, and their order is measured from that
// polygon's first point.
void flatten(const QPointF &start, const QList<Node> &level, QList<QPolygonF> &output)
{
    for (const Node &node : orderSiblings(start, level)) {
        if (!node.children.isEmpty())
            flatten(node.polygon.first(), node.children, output);
        output << node.polygon;
    }
}

} // namespace

QList<QPolygonF> flattenPath(const QPainterPath &path)
{
    QList<QPolygonF> result;
    if (path.isEmpty())
        return result;
    // Points with an infinite or NaN coordinate are left out, so a polygon in the result can be
    // empty.
    const auto add = [](QPolygonF &polygon, const QPointF &p) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            polygon << p;
    };
    QPolygonF current;
    int i = 0;
    if (path.elementAt(0).isMoveTo())
        add(current, path.elementAt(i++));
    else
        current << QPointF(0, 0);
    while (i < path.elementCount()) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            result << current;
            current = QPolygonF();
            add(current, e);
            ++i;
        } else if (e.isLineTo()) {
            add(current, e);
            // A curve is one CurveTo element and two data elements; anything incomplete falls to
            // the last branch and is skipped element by element.
            ++i;
        } else if (e.isCurveTo() && i + 2 < path.elementCount()
                   && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                   && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
            const QPointF p0 = i > 0 ? QPointF(path.elementAt(i - 1)) : QPointF(0, 0);
            const QPointF p1 = path.elementAt(i), p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
            const auto lerp = [](const QPointF &a, const QPointF &b, double t) {
                return QPointF((1.0 - t) * a.x() + t * b.x(), (1.0 - t) * a.y() + t * b.y());
            };
            // Starts at k = 1 because the curve's start point is already in the polygon. A move
            // followed by one curve gives 101 points.
            for (int k = 1; k <= 100; ++k) {
                const double t = double(k) / 100;
                const QPointF a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
                add(current, lerp(lerp(a, b, t), lerp(b, c, t), t));
            }
            i += 3;
        } else {
            ++i;
        }
    }
    result << current;
    return result;
}

void simplifyPolygon(QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return;
    const bool closed = polygon.first() == polygon.last();
    QVector<bool> marked(n, false);
    marked[0] = marked[n - 1] = true;
    simplifySpan(polygon, 0, n - 1, marked);
    QPolygonF thinned;
    for (int i = 0; i < n; ++i) {
        if (marked[i])
            thinned << polygon.at(i);
    }
    if (closed && !thinned.isEmpty() && !(thinned.first() == thinned.last()))
        thinned << thinned.first();
    polygon = thinned;
}

// Grows each chain at its end only, turning a fragment round when its last point is the one that
// meets. Each fragment taken from the list counts as a step; a negative maxSteps means no limit,
// and fragments still waiting when the limit is reached are missing from the result.
QList<QPolygonF> joinPathFragments(const QList<QPolygonF> &fragments, int maxSteps)
{
    QList<QPolygonF> remaining = fragments;
    QList<QPolygonF> closed;
    QList<QPolygonF> open;
    int steps = 0;
    while (!remaining.isEmpty() && (maxSteps < 0 || steps < maxSteps)) {
        QPolygonF chain = remaining.takeFirst();
        ++steps;
        int k = 0;
        while (!chain.isEmpty() && k < remaining.size() && (maxSteps < 0 || steps < maxSteps)) {
            const QPolygonF candidate = remaining.at(k);
            if (!candidate.isEmpty() && meets(chain.last(), candidate.first())) {
                remaining.removeAt(k);
                ++steps;
                chain << candidate;
                // The chain has a new end, which may meet a fragment passed over before, so the
                // search starts again.
                k = 0;
            } else if (!candidate.isEmpty() && meets(chain.last(), candidate.last())) {
                remaining.removeAt(k);
                ++steps;
                QPolygonF r = candidate;
                std::reverse(r.begin(), r.end());
                chain << r;
                k = 0;
            } else {
                ++k;
            }
        }
        const int n = chain.size();
        // A chain whose ends are less than 0.5 apart is closed with a copy of its first point:
        // (0,0), (10,0), (0.3,0) gains a fourth point.
        if (n > 2 && chain.first() == chain.last()) {
            closed << chain;
        } else if (n > 2 && pointDistance(chain.first(), chain.last()) < 0.5) {
            chain << chain.first();
            closed << chain;
        } else if (n == 2 && pointDistance(chain.first(), chain.last()) < 0.5) {
            // dropped
        } else {
            open << chain;
        }
    }
    QList<QPolygonF> result = closed + open;
    for (QPolygonF &p : result)
        georef::simplifyPolygon(p);
    return result;
}

// The first polygon stays first and keeps its direction; each next one is the nearest by either
// end, reversed if its last point is nearer. From (0,0), a line from (9,0) to (1,0) is turned to
// run from 1 to 9. Polygons must not be empty, and those left at the step limit are omitted.
QList<QPolygonF> orderPolygonsByDistance(QList<QPolygonF> polygons, int maxSteps)
{
    QList<QPolygonF> result;
    if (polygons.isEmpty())
        return result;
    result << polygons.takeFirst();
    int steps = 0;
    while (!polygons.isEmpty() && (maxSteps < 0 || steps < maxSteps)) {
        ++steps;
        const QPointF end = result.last().last();
        double best = DBL_MAX;
        int choice = -1;
        bool reverse = false;
        for (int k = 0; k < polygons.size(); ++k) {
            const double toFirst = pointDistance(end, polygons.at(k).first());
            if (toFirst < best) {
                best = toFirst;
                choice = k;
                reverse = false;
            }
            const double toLast = pointDistance(end, polygons.at(k).last());
            if (toLast < best) {
                best = toLast;
                choice = k;
                reverse = true;
            }
        }
        // No distance compared below DBL_MAX, as with NaN coordinates; taking the first polygon
        // keeps the loop advancing.
        if (choice < 0) {
            choice = 0;
            reverse = false;
        }
        QPolygonF next = polygons.takeAt(choice);
        if (reverse)
            std::reverse(next.begin(), next.end());
        result << next;
    }
    return result;
}

QList<QPolygonF> orderPolygonsByChain(const QList<QPolygonF> &polygons, int timeLimitMs)
{
    QList<QPolygonF> working = polygons;
    QList<Node> forest;
    QElapsedTimer timer;
    timer.start();
    while (!working.isEmpty()) {
        // Polygons that hold each other's first points would never leave the list, so the limit is
        // what ends the loop. An empty result for non-empty input means time ran out.
        if (timer.elapsed() > timeLimitMs)
            return {};
        int i = 0;
        while (i < working.size()) {
            bool contained = false;
            for (int j = 0; j < working.size() && !contained; ++j) {
                if (j != i && working.at(j).containsPoint(working.at(i).first(), Qt::OddEvenFill))
                    contained = true;
            }
            if (contained)
                ++i;
            else
                insert(working.takeAt(i), forest);
        }
    }
    QList<QPolygonF> output;
    flatten(QPointF(0.0, 0.0), forest, output);
    return output;
}

QList<QList<QPointF>> getInfillLines(const QList<QPolygonF> &polygons, double pitch,
                                     const QRectF &rect)
{
    // The count is truncated: height 10 with pitch 3 gives rows at 0, 3 and 6 from the top.
    const int rowCount = int(rect.height() / pitch);
    QList<QList<QPointF>> rows;
    for (int i = 0; i < rowCount; ++i)
        rows << QList<QPointF>();
    for (const QPolygonF &polygon : polygons) {
        const QRectF box = polygon.boundingRect();
        QList<QLineF> edges;
        // No closing edge is added, so an open ring lacks its last side.
        for (int i = 0; i + 1 < polygon.size(); ++i)
            edges << QLineF(polygon.at(i), polygon.at(i + 1));
        for (int r = 0; r < rowCount; ++r) {
            const double y = rect.y() + r * pitch;
            if (!box.contains(QPointF(box.left(), y)))
                continue;
            const QLineF scan(rect.x(), y, rect.x() + rect.width(), y);
            for (QLineF &edge : edges) {
                // An endpoint exactly on the row is moved down by 0.01 and stays moved for later
                // rows. An outline passing through a corner is then crossed once, not twice, and
                // an edge lying along the row gives no crossing.
                if (edge.y1() == y)
                    edge.setP1(QPointF(edge.x1(), edge.y1() + 0.01));
                if (edge.y2() == y)
                    edge.setP2(QPointF(edge.x2(), edge.y2() + 0.01));
                QPointF crossing;
                if (edge.intersects(scan, &crossing) == QLineF::BoundedIntersection)
                    rows[r] << crossing;
            }
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        QList<QPointF> &row = rows[r];
        std::stable_sort(row.begin(), row.end(),
                         [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        int j = 0;
        while (j < row.size() - 1) {
            // Both crossings of a close pair go, which keeps an even count even: 1, 5, 5.02, 9
            // becomes 1, 9. The later one is removed first so that j still points at the other.
            if (row.at(j + 1).x() - row.at(j).x() < 0.03) {
                row.removeAt(j + 1);
                row.removeAt(j);
            } else {
                ++j;
            }
        }
    }
    return rows;
}

namespace {
template <typename SequenceA, typename SequenceB>
bool identicalPoints(const SequenceA &a, const SequenceB &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Compares the doubles directly because QPointF's own == allows a small difference.
        if (a.at(i).x() != b.at(i).x() || a.at(i).y() != b.at(i).y())
            return false;
    }
    return true;
}

template <typename ListA, typename ListB>
bool identicalLists(const ListA &a, const ListB &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!identicalPoints(a.at(i), b.at(i)))
            return false;
    }
    return true;
}
} // namespace

bool identical(const QList<QPolygonF> &a, const QList<QPolygonF> &b)
{
    return identicalLists(a, b);
}

bool identical(const QList<QList<QPointF>> &a, const QList<QList<QPointF>> &b)
{
    return identicalLists(a, b);
}

bool identical(const QVector<QVector<QPointF>> &a, const QList<QList<QPointF>> &b)
{
    return identicalLists(a, b);
}

bool nestingPositionAccepted(const ClipperLib::Paths &candidate, const ClipperLib::Path &sheet,
                             const ClipperLib::Paths &placed, ClipperLib::cInt clearance)
{
    using namespace ClipperLib;
    // True when the operation leaves no area, so shapes that only touch pass.
    auto empty = [](const Paths &subject, const Paths &clip, ClipType type) {
        Clipper c;
        c.AddPaths(subject, ptSubject, true);
        c.AddPaths(clip, ptClip, true);
        Paths result;
        c.Execute(type, result, pftEvenOdd, pftEvenOdd);
        return result.empty();
    };
    if (!empty(placed, candidate, ctIntersection) || !empty(candidate, {sheet}, ctDifference))
        return false;
    // Only placed parts are tested against the grown outline, not the sheet edge. With clearance
    // 5, facing sides 4 apart are refused and sides exactly 5 apart are accepted.
    if (clearance > 0) {
        ClipperOffset offset(2.0, 0.25);
        offset.AddPaths(candidate, jtMiter, etClosedPolygon);
        Paths grown;
        offset.Execute(grown, double(clearance));
        if (!empty(placed, grown, ctIntersection))
            return false;
    }
    return true;
}

} // namespace georef
