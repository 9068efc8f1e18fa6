/*
 * Flattens painter paths into polygons, then joins, closes and thins them. flattenPath makes one
 * polygon per subpath; joinPathFragments drops non-finite points, chains fragments whose ends
 * meet, puts closed chains before open ones and thins each with simplifyPolygon. Chaining has an
 * indexed and a plain form that follow the same rule, the lowest-numbered fragment that meets the
 * chain's end, and coordinate size decides between them. Memory is asked for before the work
 * starts, but only on a thread inside a FlatteningBudgetScope; a refusal leaves as a
 * FlatteningOverBudget exception.
 */
#include "geometry/pathflattening.h"

#include "platform/memorybudget.h"

#include <QDebug>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Fragment ends closer than this are chained together.
constexpr double JoinDistance = 0.1;
// A chain of three or more points whose own ends are closer than this is closed; a two-point chain
// this short is dropped.
constexpr double CloseDistance = 0.5;
// How far a point may lie from the line replacing it and still be thinned away.
constexpr double ThinningTolerance = 0.008;
// Also used by flatteningBytes, so the memory estimate follows any change here.
constexpr int PointsPerCubic = 100;
// Beyond this magnitude Qt's fuzzy point equality may accept points further apart than
// the join distance, so the end point grid cannot be used.
constexpr double GridCoordinateLimit = 1e9;
// A polygon's own share of a list of them, its points apart.
constexpr qint64 PolygonBytes = 64;

bool isFinitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

void appendFinite(std::vector<QPointF> &points, const QPointF &p)
{
    if (isFinitePoint(p))
        points.push_back(p);
}

// Distance of p to the line through a and b, whose distance apart is length.
double distanceToLine(const QPointF &p, const QPointF &a, const QPointF &b, double length)
{
    // This is the normal case for the first span of a closed polygon, whose ends coincide;
    // dividing by the length would fail there.
    if (length == 0.0)
        return pointDistance(a, p);
    return std::abs((p.x() - a.x()) * (b.y() - a.y()) - (p.y() - a.y()) * (b.x() - a.x())) / length;
}

QPointF lerp(const QPointF &a, const QPointF &b, double t)
{
    // Weighting both ends, rather than adding a step to a, returns exactly b at t = 1, so a curve
    // ends exactly on its end point and still meets what follows.
    return QPointF((1.0 - t) * a.x() + t * b.x(), (1.0 - t) * a.y() + t * b.y());
}

void appendCubic(std::vector<QPointF> &points, const QPointF &p0, const QPointF &p1,
                 const QPointF &p2, const QPointF &p3)
{
    // Repeated interpolation between the control points gives each point. The count starts at 1
    // because p0 is already in the buffer from the element before.
    for (int i = 1; i <= PointsPerCubic; ++i) {
        const double t = double(i) / PointsPerCubic;
        const QPointF a = lerp(p0, p1, t);
        const QPointF b = lerp(p1, p2, t);
        const QPointF c = lerp(p2, p3, t);
        appendFinite(points, lerp(lerp(a, b, t), lerp(b, c, t), t));
    }
}

QPolygonF toPolygon(const std::vector<QPointF> &points)
{
    QPolygonF polygon(int(points.size()));
    std::copy(points.begin(), points.end(), polygon.begin());
    return polygon;
}

// One polygon per subpath. The points of a subpath are gathered in one buffer, reused from
// subpath to subpath, and each polygon is made from it at its final size.
QList<QPolygonF> flattenPath(const QPainterPath &path)
{
    QList<QPolygonF> result;
    const int count = path.elementCount();
    if (count == 0)
        return result;

    std::vector<QPointF> current;
    int i = 0;
    // A path that does not open with a move is drawn from the origin, so that point is put in by
    // hand.
    if (path.elementAt(0).isMoveTo()) {
        appendFinite(current, path.elementAt(0));
        i = 1;
    } else {
        current.push_back(QPointF(0.0, 0.0));
    }

    while (i < count) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // A move ends the subpath before it, even one with a single point or none, so callers
            // can receive empty polygons.
            result << toPolygon(current);
            current.clear();
            appendFinite(current, e);
            ++i;
            break;
        case QPainterPath::LineToElement:
            appendFinite(current, e);
            ++i;
            break;
        case QPainterPath::CurveToElement:
            // A curve takes three elements: this one is the first control point, the next two the
            // second control point and the end. An incomplete curve is stepped over, and its stray
            // data element is skipped by the case below.
            if (i + 2 < count && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
                // The start is read from the path and not from the buffer, where a non-finite
                // point would have been dropped and an older one would stand in its place. From a
                // non-finite start all 100 points come out non-finite and are left out.
                const QPointF p0 = i > 0 ? QPointF(path.elementAt(i - 1)) : QPointF(0.0, 0.0);
                appendCubic(current, p0, path.elementAt(i), path.elementAt(i + 1),
                            path.elementAt(i + 2));
                i += 3;
            } else {
                ++i;
            }
            break;
        case QPainterPath::CurveToDataElement:
            ++i;
            break;
        }
    }
    // No move follows the last subpath, so it is added here.
    result << toPolygon(current);
    return result;
}

void logDashes()
{
    qDebug().noquote() << QString(65, QLatin1Char('-'));
}

bool endsMeet(const QPointF &chainEnd, const QPointF &candidateEnd)
{
    return chainEnd == candidateEnd || pointDistance(chainEnd, candidateEnd) < JoinDistance;
}

QPolygonF reversed(const QPolygonF &polygon)
{
    QPolygonF r(polygon);
    std::reverse(r.begin(), r.end());
    return r;
}

// Grid of fragment end points. Every point that can meet a chain end (fuzzy equal or
// closer than the join distance) lies in the cells covering the end's +-0.1 box; inside a
// cell the entries are sorted by fragment index, so the first live match of a cell is
// that cell's earliest fragment.
class EndPointGrid
{
public:
    // Keeps a reference to the list, which must outlive the grid and stay unchanged. Each
    // non-empty fragment puts in two entries, 2f for its first point and 2f + 1 for its last, so
    // entry / 2 gives the fragment and the low bit the end.
    explicit EndPointGrid(const QList<QPolygonF> &fragments)
        : m_fragments(fragments)
        , m_removed(size_t(fragments.size()), 0)
    {
        struct Item
        {
            qint64 cx;
            qint64 cy;
            int entry;
        };
        std::vector<Item> items;
        items.reserve(size_t(fragments.size()) * 2);
        for (int f = 0; f < fragments.size(); ++f) {
            const QPolygonF &p = fragments.at(f);
            if (p.isEmpty())
                continue;
            items.push_back({cell(p.first().x()), cell(p.first().y()), 2 * f});
            items.push_back({cell(p.last().x()), cell(p.last().y()), 2 * f + 1});
        }
        // Sorting by cell and then entry makes each cell one run of m_entries, in fragment order,
        // and leaves m_cells sorted for the binary search in find.
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            if (a.cx != b.cx)
                return a.cx < b.cx;
            if (a.cy != b.cy)
                return a.cy < b.cy;
            return a.entry < b.entry;
        });
        m_entries.reserve(items.size());
        for (size_t k = 0; k < items.size(); ++k) {
            if (k == 0 || items[k].cx != items[k - 1].cx || items[k].cy != items[k - 1].cy)
                m_cells.push_back({items[k].cx, items[k].cy, int(k), int(k)});
            m_entries.push_back(items[k].entry);
            m_cells.back().end = int(k) + 1;
        }
    }

    // Only marks the fragment; its entries stay in place and firstMeeting steps over them.
    void remove(int fragment) { m_removed[size_t(fragment)] = 1; }
    bool isRemoved(int fragment) const { return m_removed[size_t(fragment)] != 0; }

    // Earliest live fragment with an end meeting p, or -1.
    int firstMeeting(const QPointF &p)
    {
        // The box is 0.202 wide and a cell 0.25, so at most two cells per axis are visited. For x
        // = 1.0 it runs from 0.899 to 1.101, which is cells 3 and 4.
        const double reach = JoinDistance + 1e-3; // covers rounding of the box edges
        const qint64 x0 = cell(p.x() - reach), x1 = cell(p.x() + reach);
        const qint64 y0 = cell(p.y() - reach), y1 = cell(p.y() + reach);
        int best = -1;
        for (qint64 cx = x0; cx <= x1; ++cx) {
            for (qint64 cy = y0; cy <= y1; ++cy) {
                Cell *c = find(cx, cy);
                if (!c)
                    continue;
                // A removed fragment never comes back, so the head can move on for good; later
                // lookups in a crowded cell do not walk over the used entries again.
                while (c->head < c->end && isRemoved(m_entries[size_t(c->head)] / 2))
                    ++c->head;
                for (int k = c->head; k < c->end; ++k) {
                    const int entry = m_entries[size_t(k)];
                    const int f = entry / 2;
                    // Entries rise within a cell, so once one reaches the best found in another
                    // cell, nothing after it can be earlier.
                    if (best >= 0 && f >= best)
                        break;
                    if (isRemoved(f))
                        continue;
                    const QPolygonF &frag = m_fragments.at(f);
                    if (endsMeet(p, (entry & 1) ? frag.last() : frag.first())) {
                        best = f;
                        break;
                    }
                }
            }
        }
        return best;
    }

private:
    struct Cell
    {
        qint64 cx;
        qint64 cy;
        int head; // entries before it belong to removed fragments
        int end;
    };

    // Rounds down rather than towards zero, so -0.1 falls in cell -1 and 0.1 in cell 0.
    // withinGridLimit keeps the quotient within about 4e9, well inside qint64.
    static qint64 cell(double v) { return qint64(std::floor(v / CellSize)); }

    Cell *find(qint64 cx, qint64 cy)
    {
        // The comparison must match the order of the constructor's sort, cx first and then cy.
        auto it = std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(cx, cy),
                                   [](const Cell &c, const std::pair<qint64, qint64> &k) {
                                       return c.cx < k.first || (c.cx == k.first && c.cy < k.second);
                                   });
        if (it == m_cells.end() || it->cx != cx || it->cy != cy)
            return nullptr;
        return &*it;
    }

    static constexpr double CellSize = 0.25;
    const QList<QPolygonF> &m_fragments;
    std::vector<char> m_removed;
    std::vector<Cell> m_cells;
    std::vector<int> m_entries;
};

// The chains in completion order, by the plain scan that restarts after every attachment.
QList<QPolygonF> chainFragmentsPlain(const QList<QPolygonF> &fragments)
{
    QList<QPolygonF> chains;
    QList<QPolygonF> remaining = fragments;
    while (!remaining.isEmpty()) {
        // Chains grow only at their tail: a fragment that meets just the chain's start is not put
        // in front, but begins or joins a chain of its own.
        QPolygonF chain = remaining.takeFirst();
        bool attached = !chain.isEmpty();
        while (attached) {
            attached = false;
            // Each pass starts again from the first remaining fragment, because the chain has a
            // new end that an earlier fragment may now meet.
            for (int k = 0; k < remaining.size(); ++k) {
                const QPolygonF &candidate = remaining.at(k);
                if (candidate.isEmpty())
                    continue;
                // The first point is tried before the last, so a fragment with both ends in reach
                // is added forwards. chainFragmentsIndexed must keep this preference to give the
                // same chains.
                if (endsMeet(chain.last(), candidate.first())) {
                    // candidate refers into remaining and is dead after takeAt, hence the
                    // immediate break. The meeting point is appended again, so joining
                    // (0,0)-(10,0) to (10,0)-(10,5) gives four points; thinning later removes the
                    // repeat.
                    chain << remaining.takeAt(k);
                    attached = true;
                    break;
                }
                if (endsMeet(chain.last(), candidate.last())) {
                    chain << reversed(remaining.takeAt(k));
                    attached = true;
                    break;
                }
            }
        }
        chains << chain;
    }
    return chains;
}

QList<QPolygonF> chainFragmentsIndexed(const QList<QPolygonF> &fragments)
{
    QList<QPolygonF> chains;
    EndPointGrid grid(fragments);
    int next = 0;
    const int count = fragments.size();
    while (true) {
        // next only moves forward, since removed fragments stay removed, so each chain starts from
        // the earliest one left, as in the plain scan.
        while (next < count && grid.isRemoved(next))
            ++next;
        if (next >= count)
            break;
        // The starting fragment is removed before any lookup; otherwise the chain could meet its
        // own ends and be appended to itself.
        grid.remove(next);
        QPolygonF chain = fragments.at(next);
        // An empty fragment has no last point and no grid entry; it passes through as an empty
        // chain.
        while (!chain.isEmpty()) {
            const QPointF end = chain.last();
            const int f = grid.firstMeeting(end);
            if (f < 0)
                break;
            grid.remove(f);
            const QPolygonF &candidate = fragments.at(f);
            if (endsMeet(end, candidate.first()))
                chain << candidate;
            else
                chain << reversed(candidate);
        }
        chains << chain;
    }
    return chains;
}

bool withinGridLimit(const QList<QPolygonF> &fragments)
{
    // Expects fragments already cleaned by withoutNonFinitePoints, because a NaN coordinate would
    // fail both comparisons and be let through to the grid.
    for (const QPolygonF &p : fragments) {
        for (const QPointF &pt : p) {
            if (std::abs(pt.x()) >= GridCoordinateLimit || std::abs(pt.y()) >= GridCoordinateLimit)
                return false;
        }
    }
    return true;
}

} // namespace

namespace {

// Kept per thread, so a scope on one thread leaves flattening on others unchecked.
thread_local bool budgetAsked = false;
// Growth of the calling thread not asked about yet; what grew since the last ask is resident
// by the next, and counted by it.
thread_local qint64 growthUnasked = 0;
constexpr qint64 AskEveryBytes = qint64(1) << 20;

// Asks the budget, where a scope wants it, whether `bytes` more may be held; throws when not.
void mayGrow(qint64 bytes)
{
    if (!budgetAsked)
        return;
    // Small growths are added up so that the budget is not asked for every short path. Two calls
    // of 600 KiB: the first returns, the second brings the sum to 1200 KiB, resets it and asks
    // about its own 600 KiB.
    growthUnasked += bytes;
    if (growthUnasked < AskEveryBytes)
        return;
    growthUnasked = 0;
    if (!platform::memoryBudgetAllows(bytes))
        throw FlatteningOverBudget();
}

// What flattening the path makes: its points (100 for each curve), in a polygon for each subpath.
qint64 flatteningBytes(const QPainterPath &path)
{
    // Starting at one subpath covers a path that does not open with a move; one that does is
    // counted one polygon high. A move, a line and a curve make 102 points, so with 16-byte points
    // 1632 + 2 * 64 = 1760 bytes.
    qint64 points = 0, subpaths = 1;
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i).type) {
        case QPainterPath::MoveToElement:
            ++subpaths;
            ++points;
            break;
        case QPainterPath::LineToElement:
            ++points;
            break;
        case QPainterPath::CurveToElement:
            points += PointsPerCubic;
            break;
        default:
            break;
        }
    }
    return points * qint64(sizeof(QPointF)) + subpaths * PolygonBytes;
}

// What joining the fragments makes: a cleaned copy of them, and the chains (thinning only
// shortens them).
qint64 joiningBytes(const QList<QPolygonF> &fragments)
{
    qint64 points = 0;
    for (const QPolygonF &fragment : fragments)
        points += fragment.size();
    return 2 * (points * qint64(sizeof(QPointF)) + fragments.size() * PolygonBytes);
}

} // namespace

// Unlike mayGrow it asks at once, whatever the size, and leaves the running sum alone.
void mayHoldMore(qint64 bytes)
{
    if (budgetAsked && !platform::memoryBudgetAllows(bytes))
        throw FlatteningOverBudget();
}

// Remembers the flag it found, so scopes can be nested and the inner one does not switch off the
// outer one's checks. It must end on the thread that made it, as the flag belongs to that thread.
FlatteningBudgetScope::FlatteningBudgetScope()
    : previous(budgetAsked)
{
    budgetAsked = true;
}

// Also runs when FlatteningOverBudget unwinds the stack, so the flag does not stay set after a
// refusal.
FlatteningBudgetScope::~FlatteningBudgetScope()
{
    budgetAsked = previous;
}

const char *FlatteningOverBudget::what() const noexcept
{
    return "the flattening would pass the memory budget";
}

double pointDistance(const QPointF &a, const QPointF &b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Copies only from the first bad point found; a polygon without one is returned as it came. The
// neighbours of a dropped point become adjacent.
QPolygonF withoutNonFinitePoints(const QPolygonF &polygon)
{
    for (int i = 0; i < polygon.size(); ++i) {
        if (!isFinitePoint(polygon.at(i))) {
            QPolygonF clean;
            clean.reserve(polygon.size() - 1);
            for (const QPointF &p : polygon) {
                if (isFinitePoint(p))
                    clean << p;
            }
            return clean;
        }
    }
    return polygon;
}

QList<QPolygonF> getPolygonsFromPathUnrefined(const QPainterPath &path, int)
{
    // Goes without the budget question, the joining and the thinning, so subpaths come back one
    // for one and in path order.
    const QList<QPolygonF> polygons = flattenPath(path);
    logDashes();
    logDashes();
    qDebug().nospace() << "No refine:: " << polygons.size();
    logDashes();
    return polygons;
}

QList<QPolygonF> getPolygonsFromPath(const QPainterPath &path, int)
{
    // Asked before flattenPath so that a refusal comes before the memory is taken;
    // joinPathFragments asks again for its own share.
    mayGrow(flatteningBytes(path));
    const QList<QPolygonF> fragments = flattenPath(path);
    logDashes();
    qDebug().nospace() << "Before refine:: " << fragments.size();
    const QList<QPolygonF> polygons = joinPathFragments(fragments);
    logDashes();
    qDebug().nospace() << "After First  refine:: " << polygons.size();
    logDashes();
    return polygons;
}

QList<QPolygonF> joinPathFragments(const QList<QPolygonF> &input)
{
    mayGrow(joiningBytes(input));
    QList<QPolygonF> fragments;
    fragments.reserve(input.size());
    for (const QPolygonF &p : input)
        fragments << withoutNonFinitePoints(p);

    // Needs the cleaned fragments, both for the limit test and for the cell arithmetic.
    const QList<QPolygonF> chains = withinGridLimit(fragments) ? chainFragmentsIndexed(fragments)
                                                                : chainFragmentsPlain(fragments);
    QList<QPolygonF> closed;
    QList<QPolygonF> open;
    for (QPolygonF chain : chains) {
        const int n = chain.size();
        // Already closed, by Qt's point equality, so no further point is added.
        if (n > 2 && chain.first() == chain.last()) {
            closed << chain;
        } else if (n > 2 && pointDistance(chain.first(), chain.last()) < CloseDistance) {
            // Repeating the first point closes the gap: ends at (0,0) and (0.3,0) are 0.3 apart,
            // below 0.5, so (0,0) is appended. This has to happen before thinning, which tells
            // closed polygons by their equal ends.
            chain << chain.first();
            closed << chain;
        } else if (n == 2 && pointDistance(chain.first(), chain.last()) < CloseDistance) {
            continue;
        } else {
            // Chains of one point or none also land here and stay in the result.
            open << chain;
        }
    }
    QList<QPolygonF> result = closed + open;
    for (QPolygonF &p : result)
        simplifyPolygon(p);
    return result;
}

void simplifyPolygon(QPolygonF &polygon)
{
    simplifyPolygon(polygon, ThinningTolerance);
}

// Thins by the Douglas-Peucker method: a span between two kept points is split at its farthest
// point while that lies beyond the tolerance, and otherwise loses everything between. Polygons
// under three points are left alone.
void simplifyPolygon(QPolygonF &polygon, double tolerance)
{
    const int n = polygon.size();
    if (n < 3)
        return;
    const bool closed = polygon.first() == polygon.last();
    // Points into the polygon's own storage, so the polygon must not be changed until the result
    // is assigned at the end.
    const QPointF *points = polygon.constData();

    QVarLengthArray<char, 256> keep(n);
    std::fill(keep.begin(), keep.end(), char(0));
    keep[0] = keep[n - 1] = 1;
    int kept = 2;
    // Spans still to split; the span before a split point is taken before the one after
    // it, as a recursive walk would, without using the call stack.
    QVarLengthArray<std::pair<int, int>, 64> spans;
    spans.append({0, n - 1});
    while (!spans.isEmpty()) {
        const auto [start, end] = spans.last();
        spans.removeLast();
        if (end - start < 2)
            continue;
        const QPointF &a = points[start];
        const QPointF &b = points[end];
        const double length = pointDistance(a, b);
        double greatest = -1.0;
        int index = -1;
        for (int i = start + 1; i < end; ++i) {
            const double d = distanceToLine(points[i], a, b, length);
            // Being strict, this picks the first of equally far points, which keeps the result
            // repeatable.
            if (d > greatest) {
                greatest = d;
                index = i;
            }
        }
        // With the 0.008 tolerance, (5, 0.005) between (0,0) and (10,0) is dropped and (5, 0.01)
        // is kept. If no distance was a number, greatest is still -1 and the span ends here,
        // before index -1 could be used.
        if (!(greatest > tolerance))
            continue;
        keep[index] = 1;
        ++kept;
        spans.append({index, end});
        spans.append({start, index});
    }
    if (kept == n)
        return;  // every point stays, and a closed polygon stays closed

    QPolygonF thinned;
    thinned.reserve(kept + 1);
    for (int i = 0; i < n; ++i) {
        if (keep[i])
            thinned << points[i];
    }
    if (closed && !thinned.isEmpty() && !(thinned.first() == thinned.last()))
        thinned << thinned.first();
    polygon = thinned;
}

// Measures to the endless line, not the segment: from (20,3) to the line through (0,0) and (10,0)
// is 3. If a and b coincide it is the distance to that point.
double pointToLineDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return distanceToLine(p, a, b, pointDistance(a, b));
}
