#include "io/dxfblock.h"

#include <QDebug>
#include <QLineF>
#include <QLoggingCategory>

#include <cmath>

namespace {

const QLoggingCategory &dxfLog()
{
    return *QLoggingCategory::defaultCategory();
}

const double kMatchLimit = 0.010000000000000002; // 0.1 squared, against |dx| + |dy|
const double kNearestStart = 0.1;
const double kClosingLimit = 0.01;
const double kBridgeManhattan = 1e-4;
const double kBridgeDistance = 0.01;

double manhattan(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

int cellCoordinate(double v)
{
    // truncation toward zero, kept inside int for far-away points
    if (!(v > -2e9))
        return -2000000000;
    if (!(v < 2e9))
        return 2000000000;
    return int(v);
}

// Whether two points are the same to a path: a line to the point before is left
// out, and so is a curve whose four points are all the same. Qt's fuzzy point
// comparison decides that; the other two tests only make this one wider, which
// at worst sends a path that needed no rebuilding through the rebuilding.
bool samePoint(const QPointF &a, const QPointF &b)
{
    // each of the tests allows a difference of at most 1e-12 of the larger value, or 1e-12
    const double scale = 1.0 + std::abs(a.x()) + std::abs(b.x()) + std::abs(a.y()) + std::abs(b.y());
    if (std::abs(a.x() - b.x()) > 1e-9 * scale || std::abs(a.y() - b.y()) > 1e-9 * scale)
        return false;
    return a == b || (qFuzzyIsNull(a.x() - b.x()) && qFuzzyIsNull(a.y() - b.y()))
           || (qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()));
}

bool finite(const QPainterPath::Element &e)
{
    return std::isfinite(e.x) && std::isfinite(e.y);
}

// True when the path is one subpath that splitSubpaths would give back element
// for element: a move, then lines and whole curves, no point the same as the
// one before it, no curve collapsed to a point, no coordinate NaN or infinite.
// Such a path can serve as its own segment without being rebuilt.
bool isWholeSubpath(const QPainterPath &path)
{
    const int n = path.elementCount();
    if (n < 2)
        return false;
    QPainterPath::Element last = path.elementAt(0);
    if (last.type != QPainterPath::MoveToElement || !finite(last))
        return false;
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!finite(e))
            return false;
        if (e.type == QPainterPath::LineToElement) {
            if (samePoint(last, e))
                return false;
            last = e;
            continue;
        }
        if (e.type != QPainterPath::CurveToElement || i + 2 >= n)
            return false;
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element to = path.elementAt(i + 2);
        if (c2.type != QPainterPath::CurveToDataElement || to.type != QPainterPath::CurveToDataElement || !finite(c2)
            || !finite(to))
            return false;
        if (samePoint(last, e) && samePoint(e, c2) && samePoint(c2, to))
            return false;
        last = to;
        i += 2;
    }
    return true;
}

// Takes the path as a segment of its own.
void addSegment(std::vector<DxfSegment> &segments, std::vector<QPainterPath> &segmentPaths, QPainterPath &path)
{
    segments.push_back({path.elementAt(0), path.currentPosition()});
    segmentPaths.emplace_back();
    segmentPaths.back().swap(path);
}

} // namespace

DxfCell DxfSegmentGrid::cellOf(const QPointF &p)
{
    return {cellCoordinate(p.x()), cellCoordinate(p.y())};
}

DxfSegmentGrid::DxfSegmentGrid(const std::vector<DxfSegment> &segments)
{
    // at most two cells a segment: the table stays at most half full
    size_t capacity = 16;
    while (capacity < segments.size() * 4)
        capacity *= 2;
    m_slots.resize(capacity);
    m_mask = capacity - 1;
    // The table is far larger than the cache and the ends fall anywhere in it: the
    // entries a few segments ahead are fetched while the ones at hand are counted.
    constexpr size_t Ahead = 8;
    std::vector<Slot *> endSlots(segments.size() * 2);
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i + Ahead < segments.size()) {
            prefetch(segments[i + Ahead].start);
            prefetch(segments[i + Ahead].end);
        }
        Slot &a = findOrAdd(cellOf(segments[i].start));
        ++a.count;
        endSlots[2 * i] = &a;
        Slot &b = findOrAdd(cellOf(segments[i].end));
        ++b.count;
        endSlots[2 * i + 1] = &b;
    }
    // each list filled from its end, the last segment first
    int offset = 0;
    for (Slot &slot : m_slots) {
        if (slot.count < 2)
            continue;
        offset += slot.count;
        slot.first = offset;
    }
    m_entries.resize(size_t(offset));
    for (size_t i = endSlots.size(); i-- > 0;) {
        if (i >= 2 * Ahead)
            __builtin_prefetch(endSlots[i - 2 * Ahead]);
        Slot &slot = *endSlots[i];
        if (slot.count == 1)
            slot.first = int(i / 2);
        else
            m_entries[size_t(--slot.first)] = int(i / 2);
    }
}

size_t DxfSegmentGrid::slotIndex(const DxfCell &cell) const
{
    return qHash(cell) & m_mask;
}

const DxfSegmentGrid::Slot *DxfSegmentGrid::find(const DxfCell &cell) const
{
    for (size_t i = slotIndex(cell);; i = (i + 1) & m_mask) {
        const Slot &slot = m_slots[i];
        if (slot.count == 0)
            return nullptr;
        if (slot.cell == cell)
            return &slot;
    }
}

DxfSegmentGrid::Slot &DxfSegmentGrid::findOrAdd(const DxfCell &cell)
{
    for (size_t i = slotIndex(cell);; i = (i + 1) & m_mask) {
        Slot &slot = m_slots[i];
        if (slot.count == 0) {
            slot.cell = cell;
            return slot;
        }
        if (slot.cell == cell)
            return slot;
    }
}

uint qHash(const DxfCell &cell, uint seed)
{
    // splitmix64 finaliser over both coordinates
    quint64 h = (quint64(quint32(cell.x)) << 32 | quint32(cell.y)) + 0x9e3779b97f4a7c15ULL + seed;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return uint(h ^ (h >> 32));
}

DxfBlock::PathShape DxfBlock::shapeOf(const QPainterPath &path)
{
    if (!isWholeSubpath(path))
        return {};
    return {path.elementAt(0), path.currentPosition(), true};
}

void DxfBlock::appendPath(const QPainterPath &path)
{
    if (shapes.size() == paths.size())
        shapes.append(shapeOf(path));
    paths.append(path);
}

void DxfBlock::refineBlock()
{
    if (paths.isEmpty())
        return;
    qCDebug(dxfLog) << "Starting refineBlock with" << paths.size() << "paths";

    std::vector<DxfSegment> segments;
    std::vector<QPainterPath> segmentPaths;
    segments.reserve(size_t(paths.size()));
    segmentPaths.reserve(size_t(paths.size()));
    {
        // a path that is one whole subpath is its own segment, others are cut into theirs
        QList<QPainterPath> source = std::move(paths);
        paths = QList<QPainterPath>();
        const QVector<PathShape> known = std::move(shapes);
        shapes = QVector<PathShape>();
        const bool shapesKnown = known.size() == source.size();
        for (int i = 0; i < source.size(); ++i) {
            QPainterPath &path = source[i];
            const PathShape shape = shapesKnown ? known.at(i) : shapeOf(path);
            if (shape.wholeSubpath) {
                // its data left untouched: of a large block, little of it is in the cache
                segments.push_back({shape.start, shape.end});
                segmentPaths.emplace_back();
                segmentPaths.back().swap(path);
                continue;
            }
            if (path.isEmpty())
                continue;
            for (QPainterPath &sub : splitSubpaths(path)) {
                if (!sub.isEmpty())
                    addSegment(segments, segmentPaths, sub);
            }
        }
    }
    if (segments.empty())
        return;

    paths = chainsToPaths(buildChains(segments), segmentPaths);
    qCDebug(dxfLog) << "refineBlock completed. Final path count:" << paths.size();
}

QList<QPainterPath> DxfBlock::splitSubpaths(const QPainterPath &path)
{
    QList<QPainterPath> result;
    QPainterPath current;
    bool started = false;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (started && current.elementCount() > 1)
                result.append(current);
            current = QPainterPath();
            current.moveTo(e.x, e.y);
            started = true;
            break;
        case QPainterPath::LineToElement:
            if (!started) {
                current.moveTo(0, 0);
                started = true;
            }
            current.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < n && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
                if (!started) {
                    current.moveTo(0, 0);
                    started = true;
                }
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element ep = path.elementAt(i + 2);
                current.cubicTo(e.x, e.y, c2.x, c2.y, ep.x, ep.y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // stray data element
        }
    }
    if (started && current.elementCount() > 1)
        result.append(current);
    return result;
}

DxfChains DxfBlock::buildChains(const std::vector<DxfSegment> &segments)
{
    const DxfSegmentGrid grid(segments);
    const int n = int(segments.size());
    std::vector<char> used(segments.size(), 0);
    DxfChains chains;
    chains.refs.reserve(segments.size());
    chains.first.reserve(segments.size() + 1);
    chains.closed.reserve(segments.size());
    const double matchLimit = kMatchLimit;

    // The nearest free segment with an end near p, or -1; nearStart tells whether its
    // start (rather than its end) is the nearest end. Between ends equally near, the
    // segment that comes first in the block wins, and its start before its end.
    auto findNearest = [&](const QPointF &p, bool &nearStart) {
        int bestIndex = -1;
        double best = kNearestStart;
        auto better = [&](double d, int c) { return d < best || (d == best && bestIndex >= 0 && c < bestIndex); };
        // an end within the match limit differs from p by less than it in x and in y
        grid.neighbourSegments(p, 2 * matchLimit, [&](int c) {
            if (used[size_t(c)])
                return;
            const DxfSegment &s = segments[size_t(c)];
            const double dS = manhattan(p, s.start);
            const double dE = manhattan(p, s.end);
            if (!(dS < matchLimit) && !(dE < matchLimit))
                return;
            const double ds = distance(p, s.start);
            if (better(ds, c)) {
                best = ds;
                bestIndex = c;
                nearStart = true;
            }
            const double de = distance(p, s.end);
            if (better(de, c)) {
                best = de;
                bestIndex = c;
                nearStart = false;
            }
        });
        return bestIndex;
    };

    // Each chain grows at its end while a piece fits there, else at its start, until
    // it closes or nothing fits; pieces put in front are kept aside, nearest last.
    std::vector<int> front;
    constexpr int Ahead = 8;
    for (int j = 0; j < n; ++j) {
        if (j + Ahead < n) {
            grid.prefetch(segments[size_t(j + Ahead)].end);
            grid.prefetch(segments[size_t(j + Ahead)].start);
        }
        if (used[size_t(j)])
            continue;
        used[size_t(j)] = 1;
        const size_t chainFirst = chains.refs.size();
        chains.refs.push_back(j);
        QPointF start = segments[size_t(j)].start;
        QPointF end = segments[size_t(j)].end;
        bool closed = distance(start, end) < kClosingLimit;
        front.clear();
        while (!closed) {
            bool nearStart = false;
            int best = findNearest(end, nearStart);
            if (best >= 0) {
                used[size_t(best)] = 1;
                const bool reversed = !nearStart;
                chains.refs.push_back(reversed ? -(best + 1) : best);
                end = reversed ? segments[size_t(best)].start : segments[size_t(best)].end;
                closed = distance(start, end) < kClosingLimit;
                continue;
            }
            best = findNearest(start, nearStart);
            if (best < 0)
                break;
            used[size_t(best)] = 1;
            const bool reversed = nearStart;
            front.push_back(reversed ? -(best + 1) : best);
            start = reversed ? segments[size_t(best)].end : segments[size_t(best)].start;
        }
        if (!front.empty())
            chains.refs.insert(chains.refs.begin() + std::ptrdiff_t(chainFirst), front.rbegin(), front.rend());
        chains.first.push_back(int(chains.refs.size()));
        chains.closed.push_back(closed);
    }
    return chains;
}

QPainterPath DxfBlock::reversedSubpath(const QPainterPath &path)
{
    QPainterPath r;
    appendSegmentPath(r, path, true);
    return r;
}

QList<QPainterPath> DxfBlock::chainsToPaths(const DxfChains &chains, std::vector<QPainterPath> &segmentPaths)
{
    QList<QPainterPath> result;
    result.reserve(chains.count());
    const int segmentCount = int(segmentPaths.size());
    auto indexOf = [](int ref) { return ref >= 0 ? ref : -ref - 1; };
    for (int c = 0; c < chains.count(); ++c) {
        const int *begin = chains.refs.data() + chains.first[size_t(c)];
        const int *end = chains.refs.data() + chains.first[size_t(c) + 1];
        QPainterPath p;
        if (end - begin == 1 && *begin >= 0 && *begin < segmentCount) {
            // a piece on its own in its own direction: its path, not a copy
            p.swap(segmentPaths[size_t(*begin)]);
        } else {
            int elements = 1;
            for (const int *ref = begin; ref != end; ++ref) {
                if (indexOf(*ref) < segmentCount)
                    elements += segmentPaths[size_t(indexOf(*ref))].elementCount() + 1;
            }
            p.reserve(elements);
            for (const int *ref = begin; ref != end; ++ref) {
                if (indexOf(*ref) < segmentCount)
                    appendSegmentPath(p, segmentPaths[size_t(indexOf(*ref))], *ref < 0);
            }
            if (p.isEmpty())
                continue;
        }
        if (chains.closed[size_t(c)])
            p.closeSubpath();
        // moved in: a copy would touch the path's data, which is rarely in the cache
        result.append(QPainterPath());
        result.last().swap(p);
    }
    return result;
}

void DxfBlock::appendSegmentPath(QPainterPath &target, const QPainterPath &next, bool reversed)
{
    if (next.isEmpty())
        return;
    const int n = next.elementCount();
    const QPointF p = next.elementAt(reversed ? n - 1 : 0);
    if (target.isEmpty()) {
        target.moveTo(p);
    } else {
        const QPointF c = target.currentPosition();
        if (manhattan(c, p) > kBridgeManhattan && distance(c, p) > kBridgeDistance)
            target.lineTo(p);
    }
    if (!reversed) {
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
        return;
    }
    // the same subpath from its last point to its first: lines in reverse order,
    // each curve with its two control points swapped
    int i = n - 1;
    while (i > 0) {
        if (next.elementAt(i).type == QPainterPath::CurveToDataElement && i >= 3
            && next.elementAt(i - 2).type == QPainterPath::CurveToElement) {
            target.cubicTo(next.elementAt(i - 1), next.elementAt(i - 2), next.elementAt(i - 3));
            i -= 3;
        } else {
            target.lineTo(next.elementAt(i - 1));
            i -= 1;
        }
    }
}
