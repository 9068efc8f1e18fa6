#include "io/dxfblock.h"

#include <QDebug>
#include <QLineF>

#include <cmath>
#include <limits>

namespace {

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

DxfCell cellOf(const QPointF &p)
{
    return {cellCoordinate(p.x()), cellCoordinate(p.y())};
}

} // namespace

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
    qDebug() << "Starting refineBlock with" << paths.size() << "paths";

    QList<DxfSegment> segments;
    for (int i = 0; i < paths.size(); ++i) {
        if (paths.at(i).isEmpty())
            continue;
        for (const QPainterPath &sub : splitSubpaths(paths.at(i))) {
            if (sub.isEmpty())
                continue;
            DxfSegment s;
            s.start = sub.elementAt(0);
            s.end = sub.currentPosition();
            s.path = sub;
            s.sourceIndex = i;
            segments.append(s);
        }
    }
    if (segments.isEmpty()) {
        paths.clear();
        return;
    }

    const QList<DxfChain> chains = buildChains(segments);
    QList<QPainterPath> result = chainsToPaths(chains, segments);
    for (const DxfSegment &s : qAsConst(segments)) {
        if (!s.used)
            result.append(s.path);
    }
    paths.clear();
    for (const QPainterPath &p : qAsConst(result)) {
        if (!p.isEmpty())
            paths.append(p);
    }
    qDebug() << "refineBlock completed. Final path count:" << paths.size();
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

QList<DxfChain> DxfBlock::buildChains(QList<DxfSegment> &segments)
{
    DxfSegmentGrid grid;
    for (int i = 0; i < segments.size(); ++i) {
        grid[cellOf(segments.at(i).start)].append(i);
        grid[cellOf(segments.at(i).end)].append(i);
    }
    QList<DxfChain> chains;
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

void DxfBlock::growChain(DxfChain &chain, QList<DxfSegment> &segments, const DxfSegmentGrid &grid, int startIndex,
                         double startValue, double matchLimit)
{
    segments[startIndex].used = true;
    chain.appendSegment(startIndex, segments.at(startIndex), false);

    // Finds the nearest free segment with an end near p; nearStart tells
    // whether its start (rather than its end) is the nearest end.
    auto findNearest = [&](const QPointF &p, int &bestIndex, bool &nearStart) {
        bestIndex = -1;
        double best = startValue;
        for (int c : neighbourSegments(grid, p, -1)) {
            const DxfSegment &s = segments.at(c);
            if (s.used)
                continue;
            const double dS = manhattan(p, s.start);
            const double dE = manhattan(p, s.end);
            if (!(dS < matchLimit) && !(dE < matchLimit))
                continue;
            const double ds = distance(p, s.start);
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

QSet<int> DxfBlock::neighbourSegments(const DxfSegmentGrid &grid, const QPointF &point, int leaveOut)
{
    QSet<int> result;
    const DxfCell c = cellOf(point);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const auto it = grid.constFind(DxfCell{c.x + i, c.y + j});
            if (it == grid.constEnd())
                continue;
            for (int index : it.value()) {
                if (index != leaveOut)
                    result.insert(index);
            }
        }
    }
    return result;
}

QPainterPath DxfBlock::reversedSubpath(const QPainterPath &path)
{
    QPainterPath r;
    const int n = path.elementCount();
    if (n == 0)
        return r;
    r.moveTo(path.elementAt(n - 1));
    int i = n - 1;
    while (i > 0) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToDataElement && i >= 3
            && path.elementAt(i - 2).type == QPainterPath::CurveToElement) {
            // elements i-2 (c1), i-1 (c2), i (end); the curve starts at i-3
            const QPointF c1 = path.elementAt(i - 2);
            const QPointF c2 = path.elementAt(i - 1);
            const QPointF to = path.elementAt(i - 3);
            r.cubicTo(c2, c1, to);
            i -= 3;
        } else {
            r.lineTo(path.elementAt(i - 1));
            i -= 1;
        }
    }
    return r;
}

QList<QPainterPath> DxfBlock::chainsToPaths(const QList<DxfChain> &chains, const QList<DxfSegment> &segments)
{
    QList<QPainterPath> result;
    for (const DxfChain &chain : chains) {
        QPainterPath p;
        for (int ref : chain.segments) {
            const int index = ref >= 0 ? ref : -ref - 1;
            if (index < 0 || index >= segments.size())
                continue;
            const QPainterPath piece = ref >= 0 ? segments.at(index).path : reversedSubpath(segments.at(index).path);
            appendSegmentPath(p, piece);
        }
        if (p.isEmpty())
            continue;
        if (chain.closed)
            p.closeSubpath();
        result.append(p);
    }
    return result;
}

void DxfBlock::appendSegmentPath(QPainterPath &target, const QPainterPath &next)
{
    if (next.isEmpty())
        return;
    if (target.isEmpty()) {
        target = next;
        return;
    }
    const QPointF c = target.currentPosition();
    const QPointF p = next.elementAt(0);
    if (manhattan(c, p) > kBridgeManhattan && distance(c, p) > kBridgeDistance)
        target.lineTo(p);
    const int n = next.elementCount();
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element e = next.elementAt(i);
        if (e.type == QPainterPath::LineToElement) {
            target.lineTo(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n
                   && next.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                   && next.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
            target.cubicTo(e.x, e.y, next.elementAt(i + 1).x, next.elementAt(i + 1).y, next.elementAt(i + 2).x,
                           next.elementAt(i + 2).y);
            i += 2;
        }
    }
}
