#include "job/hatchlines.h"

#include "geometry/pathflattening.h"

#include <QDebug>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double VertexShift = 0.01;
constexpr double ClosePairWidth = 0.03;
// Beyond this magnitude every edge is intersected with every row of its polygon.
constexpr double SweepCoordinateLimit = 1e12;

// Rows further than this from an edge's y range cannot yield a bounded intersection:
// QLineF's parameter along the edge is then off [0, 1] by far more than its rounding.
double reach(const QLineF &edge)
{
    return 1e-9 * (1.0 + std::abs(edge.y1()) + std::abs(edge.y2()));
}

bool isFiniteRect(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
           && std::isfinite(r.height());
}

bool withinSweepLimit(const QPolygonF &polygon)
{
    for (const QPointF &p : polygon) {
        if (std::abs(p.x()) > SweepCoordinateLimit || std::abs(p.y()) > SweepCoordinateLimit)
            return false;
    }
    return true;
}

// Moves an end point lying exactly on the scan line just below it, then intersects.
void crossEdge(QLineF &edge, const QLineF &scan, double y, std::vector<QPointF> &row)
{
    if (edge.y1() == y)
        edge.setP1(QPointF(edge.x1(), edge.y1() + VertexShift));
    if (edge.y2() == y)
        edge.setP2(QPointF(edge.x2(), edge.y2() + VertexShift));
    QPointF crossing;
    if (edge.intersects(scan, &crossing) == QLineF::BoundedIntersection) {
        if (row.capacity() == 0)
            row.reserve(4);  // a row crossed at all is crossed at least twice
        row.push_back(crossing);
    }
}

// Adds the crossings of one polygon to the rows its bounding rectangle holds. Each row
// intersects, in edge order, only the edges whose current y range reaches it; an edge
// outside that reach would neither be shifted nor give a bounded intersection.
struct EdgeBuffers
{
    std::vector<QLineF> edges;
    std::vector<int> byTop;
    std::vector<int> active; // edge indices in edge order
};

void addPolygonCrossings(const QPolygonF &polygon, const std::vector<double> &rowY,
                         const std::vector<QLineF> &scanLines, std::vector<std::vector<QPointF>> &rows,
                         EdgeBuffers &buffers)
{
    const QRectF box = polygon.boundingRect();
    const double top = box.y();
    const double bottom = box.y() + box.height();
    const auto firstRow = std::lower_bound(rowY.begin(), rowY.end(), top) - rowY.begin();
    const auto endRow = std::upper_bound(rowY.begin(), rowY.end(), bottom) - rowY.begin();
    if (firstRow >= endRow)
        return;

    std::vector<QLineF> &edges = buffers.edges;
    edges.clear();
    for (int i = 0; i + 1 < polygon.size(); ++i)
        edges.emplace_back(polygon.at(i), polygon.at(i + 1));
    const bool sweep = withinSweepLimit(polygon);

    std::vector<int> &byTop = buffers.byTop;
    byTop.resize(edges.size());
    for (size_t e = 0; e < edges.size(); ++e)
        byTop[e] = int(e);
    auto topOf = [&](int e) {
        const QLineF &l = edges[size_t(e)];
        return sweep ? std::min(l.y1(), l.y2()) - reach(l) : -std::numeric_limits<double>::infinity();
    };
    std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) { return topOf(a) < topOf(b); });
    size_t nextToActivate = 0;
    std::vector<int> &active = buffers.active;
    active.clear();

    for (auto r = firstRow; r < endRow; ++r) {
        const double y = rowY[size_t(r)];
        if (!box.contains(QPointF(box.left(), y)))
            continue;
        while (nextToActivate < byTop.size() && topOf(byTop[nextToActivate]) <= y) {
            const int e = byTop[nextToActivate++];
            active.insert(std::upper_bound(active.begin(), active.end(), e), e);
        }
        std::vector<QPointF> &row = rows[size_t(r)];
        size_t kept = 0;
        for (size_t k = 0; k < active.size(); ++k) {
            QLineF &edge = edges[size_t(active[k])];
            if (sweep && y > std::max(edge.y1(), edge.y2()) + reach(edge))
                continue; // the edge lies above this row and every later one
            crossEdge(edge, scanLines[size_t(r)], y, row);
            active[kept++] = active[k];
        }
        active.resize(kept);
    }
}

bool byX(const QPointF &a, const QPointF &b)
{
    return a.x() < b.x();
}

// Stable sort by x. The crossings of a row often arrive nearly in order (shapes listed from
// left to right, each giving its entry and exit), where insertion takes linear time without
// a temporary buffer; once it has moved points more than a few times per point it leaves the
// rest to std::stable_sort. Both keep points of equal x in the order they arrived, so the
// result is the same either way.
void sortByX(std::vector<QPointF> &row)
{
    const size_t n = row.size();
    const size_t budget = 4 * n + 32;
    size_t moves = 0;
    for (size_t i = 1; i < n; ++i) {
        const QPointF p = row[i];
        size_t j = i;
        while (j > 0 && byX(p, row[j - 1])) {
            row[j] = row[j - 1];
            --j;
        }
        row[j] = p;
        moves += i - j;
        if (moves > budget) {
            std::stable_sort(row.begin(), row.end(), byX);
            return;
        }
    }
}

HatchRow finishRow(int index, std::vector<QPointF> &row)
{
    sortByX(row);
    if (row.size() % 2 != 0)
        qDebug() << "TODO:: getInfillLines:: " << index << row.front().y();
    // Drops each pair of neighbours closer than the close-pair width; the scan then goes on
    // with the point after the pair.
    HatchRow kept;
    kept.reserve(int(row.size()));
    size_t j = 0;
    while (j < row.size()) {
        if (j + 1 < row.size() && row[j + 1].x() - row[j].x() < ClosePairWidth) {
            j += 2;
            continue;
        }
        kept << row[j];
        ++j;
    }
    return kept;
}

} // namespace

HatchRows getInfillLines(const QList<QPolygonF> &polygons, double pitch, const QRectF &rect)
{
    HatchRows rows;
    if (!(pitch > 0.0) || !std::isfinite(pitch) || !isFiniteRect(rect))
        return rows;
    const double count = rect.height() / pitch;
    if (!(count < double(MaxScanRows) + 1.0)) {
        qWarning() << "getInfillLines:: too many rows:" << count;
        return rows;
    }
    const int rowCount = std::max(0, int(count));
    std::vector<double> rowY(static_cast<size_t>(rowCount));
    std::vector<QLineF> scanLines;
    scanLines.reserve(size_t(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        rowY[size_t(i)] = rect.y() + i * pitch;
        scanLines.emplace_back(rect.x(), rowY[size_t(i)], rect.x() + rect.width(), rowY[size_t(i)]);
    }

    std::vector<std::vector<QPointF>> crossings(static_cast<size_t>(rowCount));
    EdgeBuffers buffers;
    for (const QPolygonF &polygon : polygons)
        addPolygonCrossings(withoutNonFinitePoints(polygon), rowY, scanLines, crossings, buffers);
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        rows << finishRow(i, crossings[size_t(i)]);
    return rows;
}
