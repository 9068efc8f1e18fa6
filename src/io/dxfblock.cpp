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

void addSegment(QVector<DxfSegment> &segments, const QPainterPath &path, int sourceIndex)
{
    DxfSegment s;
    s.start = path.elementAt(0);
    s.end = path.currentPosition();
    s.path = path;
    s.sourceIndex = sourceIndex;
    segments.append(s);
}

} // namespace

DxfCell DxfSegmentGrid::cellOf(const QPointF &p)
{
    return {cellCoordinate(p.x()), cellCoordinate(p.y())};
}

DxfSegmentGrid::DxfSegmentGrid(const QVector<DxfSegment> &segments)
{
    // at most two cells a segment: the table stays at most half full
    size_t capacity = 16;
    while (capacity < size_t(segments.size()) * 4)
        capacity *= 2;
    m_slots.resize(capacity);
    m_mask = capacity - 1;
    for (const DxfSegment &s : segments) {
        ++findOrAdd(cellOf(s.start)).count;
        ++findOrAdd(cellOf(s.end)).count;
    }
    int offset = 0;
    for (Slot &slot : m_slots) {
        if (slot.first < 0)
            continue;
        slot.first = offset;
        offset += slot.count;
        slot.count = 0;
    }
    m_entries.resize(size_t(offset));
    for (int i = 0; i < segments.size(); ++i) {
        Slot &a = findOrAdd(cellOf(segments.at(i).start));
        m_entries[size_t(a.first + a.count++)] = i;
        Slot &b = findOrAdd(cellOf(segments.at(i).end));
        m_entries[size_t(b.first + b.count++)] = i;
    }
}

const DxfSegmentGrid::Slot *DxfSegmentGrid::find(const DxfCell &cell) const
{
    for (size_t i = qHash(cell) & m_mask;; i = (i + 1) & m_mask) {
        const Slot &slot = m_slots[i];
        if (slot.first < 0)
            return nullptr;
        if (slot.cell == cell)
            return &slot;
    }
}

DxfSegmentGrid::Slot &DxfSegmentGrid::findOrAdd(const DxfCell &cell)
{
    for (size_t i = qHash(cell) & m_mask;; i = (i + 1) & m_mask) {
        Slot &slot = m_slots[i];
        if (slot.first < 0) {
            slot.cell = cell;
            slot.first = 0;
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

void DxfChain::appendSegment(int index, const DxfSegment &segment, bool reversed)
{
    if (segments.isEmpty())
        start = reversed ? segment.end : segment.start;
    segments.append(reversed ? -(index + 1) : index);
    end = reversed ? segment.start : segment.end;
    if (distance(start, end) < kClosingLimit)
        closed = true;
}

void DxfBlock::refineBlock()
{
    if (paths.isEmpty())
        return;
    qCDebug(dxfLog) << "Starting refineBlock with" << paths.size() << "paths";

    QVector<DxfSegment> segments;
    segments.reserve(paths.size());
    {
        // the segments share the block's paths; a path that is one whole subpath
        // is its own segment, others are cut into theirs
        const QList<QPainterPath> source = std::move(paths);
        for (int i = 0; i < source.size(); ++i) {
            const QPainterPath &path = source.at(i);
            if (path.isEmpty())
                continue;
            if (isWholeSubpath(path)) {
                addSegment(segments, path, i);
                continue;
            }
            for (const QPainterPath &sub : splitSubpaths(path)) {
                if (!sub.isEmpty())
                    addSegment(segments, sub, i);
            }
        }
    }
    if (segments.isEmpty())
        return;

    const QVector<DxfChain> chains = buildChains(segments);
    QList<QPainterPath> result = chainsToPaths(chains, segments);
    for (const DxfSegment &s : qAsConst(segments)) {
        if (!s.used)
            result.append(s.path);
    }
    paths.reserve(result.size());
    for (const QPainterPath &p : qAsConst(result)) {
        if (!p.isEmpty())
            paths.append(p);
    }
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

QVector<DxfChain> DxfBlock::buildChains(QVector<DxfSegment> &segments)
{
    const DxfSegmentGrid grid(segments);
    QVector<DxfChain> chains;
    for (int j = 0; j < segments.size(); ++j) {
        if (segments.at(j).used)
            continue;
        DxfChain chain;
        growChain(chain, segments, grid, j, kNearestStart, kMatchLimit);
        if (!chain.segments.isEmpty())
            chains.append(chain);
    }
    return chains;
}

void DxfBlock::growChain(DxfChain &chain, QVector<DxfSegment> &segments, const DxfSegmentGrid &grid, int startIndex,
                         double startValue, double matchLimit)
{
    segments[startIndex].used = true;
    chain.appendSegment(startIndex, segments.at(startIndex), false);

    // Finds the nearest free segment with an end near p; nearStart tells whether
    // its start (rather than its end) is the nearest end. Between ends equally
    // near, the segment that comes first in the block wins, and its start before
    // its end.
    auto findNearest = [&](const QPointF &p, int &bestIndex, bool &nearStart) {
        bestIndex = -1;
        double best = startValue;
        auto better = [&](double d, int c) { return d < best || (d == best && bestIndex >= 0 && c < bestIndex); };
        // an end within the match limit differs from p by less than it in x and in y
        grid.neighbourSegments(p, 2 * matchLimit, [&](int c) {
            const DxfSegment &s = segments.at(c);
            if (s.used)
                return;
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
    };

    while (!chain.closed) {
        int best;
        bool nearStart = false;
        findNearest(chain.end, best, nearStart);
        if (best >= 0) {
            segments[best].used = true;
            chain.appendSegment(best, segments.at(best), !nearStart);
            continue;
        }
        findNearest(chain.start, best, nearStart);
        if (best < 0)
            break;
        segments[best].used = true;
        const bool reversed = nearStart;
        chain.segments.prepend(reversed ? -(best + 1) : best);
        chain.start = reversed ? segments.at(best).end : segments.at(best).start;
    }
}

QPainterPath DxfBlock::reversedSubpath(const QPainterPath &path)
{
    QPainterPath r;
    appendSegmentPath(r, path, true);
    return r;
}

QList<QPainterPath> DxfBlock::chainsToPaths(const QVector<DxfChain> &chains, QVector<DxfSegment> &segments)
{
    QList<QPainterPath> result;
    result.reserve(chains.size());
    for (const DxfChain &chain : chains) {
        QPainterPath p;
        const int first = chain.segments.value(0, -1);
        if (chain.segments.size() == 1 && first >= 0 && first < segments.size()) {
            // a piece on its own in its own direction: its path, not a copy
            p.swap(segments[first].path);
        } else {
            int elements = 1;
            for (int ref : chain.segments) {
                const int index = ref >= 0 ? ref : -ref - 1;
                if (index < segments.size())
                    elements += segments.at(index).path.elementCount() + 1;
            }
            p.reserve(elements);
            for (int ref : chain.segments) {
                const int index = ref >= 0 ? ref : -ref - 1;
                if (index >= 0 && index < segments.size())
                    appendSegmentPath(p, segments.at(index).path, ref < 0);
            }
        }
        if (p.isEmpty())
            continue;
        if (chain.closed)
            p.closeSubpath();
        result.append(p);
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
