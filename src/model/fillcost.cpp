#include "model/fillcost.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Calls `edge(x0, y0, x1, y1)` for each edge of the path as a fill sees it: the lines through
// its points (a curve's control points among them), each sub-path closed back to its start.
template <typename Edge>
void forEachEdge(const QPainterPath &path, const Edge &edge)
{
    const int n = path.elementCount();
    QPointF start, last;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            if (i > 0 && last != start)
                edge(last.x(), last.y(), start.x(), start.y());
            start = p;
        } else {
            edge(last.x(), last.y(), p.x(), p.y());
        }
        last = p;
    }
    if (n > 0 && last != start)
        edge(last.x(), last.y(), start.x(), start.y());
}

// The samples a span [from, to) crosses, of `count` spread over [origin, origin + count *
// step) at the middles of their steps: [first, end).
void samplesCrossed(double from, double to, double origin, double step, int count, int &first, int &end)
{
    auto index = [&](double at) {
        const double i = std::ceil((at - origin) / step - 0.5);
        return int(qBound(0.0, i, double(count)));
    };
    first = index(from);
    end = index(to);
}

// Pairs (i < j) whose second values come in the other order than the first: edges that cross
// between two rows, each given by where it crosses the one and the other.
qint64 inversions(std::vector<std::pair<float, float>> &pairs)
{
    std::sort(pairs.begin(), pairs.end());
    std::vector<float> values(pairs.size()), merged(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        values[i] = pairs[i].second;
    qint64 count = 0;
    for (size_t width = 1; width < values.size(); width *= 2) {
        for (size_t left = 0; left < values.size(); left += 2 * width) {
            const size_t middle = std::min(left + width, values.size()), right = std::min(left + 2 * width, values.size());
            size_t a = left, b = middle, out = left;
            while (a < middle && b < right) {
                if (values[b] < values[a]) {
                    count += qint64(middle - a);
                    merged[out++] = values[b++];
                } else {
                    merged[out++] = values[a++];
                }
            }
            while (a < middle)
                merged[out++] = values[a++];
            while (b < right)
                merged[out++] = values[b++];
        }
        values.swap(merged);
    }
    return count;
}

// Microseconds a filled element costs beside the work of its rows, and a crossing of two edges
// (OpenGL's triangles), as measured with the raster engine and Qt's triangulation on this
// machine: 5,000 circles as one path took 104 ms to cut into triangles, a bundle of 100 thin
// triangles crossing 10,100 times 1.4 s.
constexpr double RasterElement = 0.85, OpenGLElement = 1.6, OpenGLCrossing = 150;
// Microseconds for each piece of the raster engine's work on rows (see the header): bundles of
// crossing triangles, scribbles and rows of circles took 10-20 ns, and the filled paths of the
// largest clipart of a Debian package (curves mostly) 30-100 ns; the estimate leans to the
// latter, so that a costly drawing is seldom missed.
constexpr double RasterRowWork = 0.03;
// Microseconds for each pixel of a thin outline the raster engine strokes (the bundle of 3,000
// thin triangles, 2 million pixels of lines, took 31 ms).
constexpr double OutlinePixel = 0.015;
// Pairs of rows looked at for crossings at most; past that the path is costly anyway.
constexpr qint64 MostSlabPairs = 1000000;

} // namespace

FillCost::FillCost(const QPainterPath &path)
    : m_path(path), m_bounds(path.controlPointRect()), m_elements(path.elementCount()), m_rows(Samples),
      m_columns(Samples)
{
    const double rowStep = m_bounds.height() / Samples, columnStep = m_bounds.width() / Samples;
    // The share of each edge's length across and along each band, by the part of the edge
    // within it; an edge along a band's edge (no height) lies in one band.
    auto share = [](std::vector<Band> &bands, double origin, double step, double from, double to, double across,
                    double along) {
        if (step <= 0)
            return;
        const double low = qMin(from, to), high = qMax(from, to);
        const int first = qBound(0, int((low - origin) / step), Samples - 1);
        const int last = qBound(0, int((high - origin) / step), Samples - 1);
        if (first == last || high <= low) {
            bands[size_t(first)].across += float(across);
            bands[size_t(first)].along += float(along);
            return;
        }
        for (int b = first; b <= last; ++b) {
            const double part = (qMin(high, origin + (b + 1) * step) - qMax(low, origin + b * step)) / (high - low);
            bands[size_t(b)].across += float(across * part);
            bands[size_t(b)].along += float(along * part);
        }
    };
    forEachEdge(path, [&](double x0, double y0, double x1, double y1) {
        const double dx = qAbs(x1 - x0), dy = qAbs(y1 - y0);
        m_length += std::hypot(dx, dy);
        share(m_rows, m_bounds.top(), rowStep, y0, y1, dx, dy);
        share(m_columns, m_bounds.left(), columnStep, x0, x1, dy, dx);
    });
}

double FillCost::edgeCrossings() const
{
    if (m_edgeCrossings >= 0)
        return m_edgeCrossings;
    m_edgeCrossings = 0;
    const double rowStep = m_bounds.height() / Samples;
    if (!(rowStep > 0))
        return m_edgeCrossings;
    // Between the middles of neighbouring bands, in every few of them, the edges crossing
    // both, by where they cross each: two of them cross one another there when their order
    // differs between the two. The slabs looked at stand for all.
    constexpr int Every = 4;
    std::vector<std::vector<std::pair<float, float>>> slabs(size_t(Samples / Every));
    qint64 pairs = 0;
    forEachEdge(m_path, [&](double x0, double y0, double x1, double y1) {
        int first, end;
        samplesCrossed(qMin(y0, y1), qMax(y0, y1), m_bounds.top(), rowStep, Samples, first, end);
        auto xAt = [&](int sample) {
            const double y = m_bounds.top() + (sample + 0.5) * rowStep;
            return float(x0 + (x1 - x0) * (y - y0) / (y1 - y0));
        };
        for (int s = (first + Every - 1) / Every * Every; s + 1 < end && pairs <= MostSlabPairs; s += Every, ++pairs)
            slabs[size_t(s / Every)].push_back({xAt(s), xAt(s + 1)});
    });
    if (pairs > MostSlabPairs) {
        // Past that the path is costly anyway: as many crossings as pairs of rows passed.
        m_edgeCrossings = double(pairs) * Every;
        return m_edgeCrossings;
    }
    for (std::vector<std::pair<float, float>> &slab : slabs)
        m_edgeCrossings += double(inversions(slab));
    m_edgeCrossings *= double(Samples - 1) / (Samples / Every);
    return m_edgeCrossings;
}

namespace {

// The raster engine's work on the device rows the bands stand for. Each band's edges are cut
// into as many pieces (cells) as the pixels they pass through, `across` and `along` its rows
// scaled by `acrossScale` and `alongScale`; `rowsOf(i)` gives the device rows band i stands
// for, of `bandRows` it would with none off the device. Each piece is looked up among the
// pieces of its row so far: a row of c pieces over `width` pixels costs c * min(c, width).
template <typename RowsOf>
double rowWork(const std::vector<FillCost::Band> &bands, double acrossScale, double alongScale, double bandRows,
               double width, const RowsOf &rowsOf)
{
    double work = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const double rows = rowsOf(int(i));
        if (rows <= 0 || bandRows <= 0)
            continue;
        const double pieces = (bands[i].across * acrossScale + bands[i].along * alongScale) * qMin(1.0, rows / bandRows);
        work += pieces * qMin(pieces / rows, width);
    }
    return work;
}

// The part of [from, to) within [low, high).
double overlap(double from, double to, double low, double high)
{
    if (from > to)
        std::swap(from, to);
    return qMax(0.0, qMin(to, high) - qMax(from, low));
}

bool nearZero(double value, double scale)
{
    return qAbs(value) <= 1e-9 * qMax(1.0, scale);
}

} // namespace

double FillCost::cost(grouppicture::Engine engine, const QTransform &toDevice, const QRect &deviceRect) const
{
    if (engine == grouppicture::Engine::OpenGL)
        return m_elements * OpenGLElement + edgeCrossings() * OpenGLCrossing;
    return m_elements * RasterElement + rasterWork(toDevice, deviceRect) * RasterRowWork;
}

double FillCost::rasterWork(const QTransform &toDevice, const QRect &deviceRect) const
{
    double work = 0;
    const QRectF device(deviceRect);
    const QRectF shown = toDevice.mapRect(m_bounds) & device;
    if (m_elements > 0 && !shown.isEmpty() && toDevice.type() != QTransform::TxProject) {
        const double width = shown.width();
        const double scale = qMax(qAbs(toDevice.m11()) + qAbs(toDevice.m21()), qAbs(toDevice.m12()) + qAbs(toDevice.m22()));
        const double rowStep = m_bounds.height() / Samples, columnStep = m_bounds.width() / Samples;
        if (nearZero(toDevice.m12(), scale) && nearZero(toDevice.m21(), scale)) {
            // The path's rows lie along the device's rows.
            const double sx = qAbs(toDevice.m11()), sy = qAbs(toDevice.m22());
            work = rowWork(m_rows, sx, sy, rowStep * sy, width, [&](int i) {
                const double top = m_bounds.top() + i * rowStep;
                return overlap(toDevice.m22() * top + toDevice.dy(), toDevice.m22() * (top + rowStep) + toDevice.dy(),
                               device.top(), device.bottom() + 1);
            });
        } else if (nearZero(toDevice.m11(), scale) && nearZero(toDevice.m22(), scale)) {
            // Turned a quarter: its columns lie along the device's rows.
            const double sx = qAbs(toDevice.m21()), sy = qAbs(toDevice.m12());
            work = rowWork(m_columns, sx, sy, columnStep * sy, width, [&](int i) {
                const double left = m_bounds.left() + i * columnStep;
                return overlap(toDevice.m12() * left + toDevice.dy(), toDevice.m12() * (left + columnStep) + toDevice.dy(),
                               device.top(), device.bottom() + 1);
            });
        } else {
            // Turned otherwise: the device's rows cross its rows and columns both; the heavier
            // of the two is taken, its bands spread over the rows shown.
            const double rows = shown.height() / Samples;
            auto spread = [&](int) { return rows; };
            work = qMax(rowWork(m_rows, scale, scale, rows, width, spread),
                        rowWork(m_columns, scale, scale, rows, width, spread));
        }
    }
    return work;
}

double FillCost::outlineCost(const QTransform &toDevice, const QRect &deviceRect) const
{
    // The edges spread evenly over the path's bounds: the share of them the device shows.
    const QRectF onDevice = toDevice.mapRect(m_bounds);
    const QRectF shown = onDevice & QRectF(deviceRect);
    if (shown.isEmpty())
        return 0;
    const double share = onDevice.width() * onDevice.height() > 0
                             ? shown.width() * shown.height() / (onDevice.width() * onDevice.height())
                             : 1.0;
    const double scale = qMax(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22()));
    return m_elements * RasterElement + m_length * scale * share * OutlinePixel;
}

double FillCost::most(grouppicture::Engine engine, int elements, const QRectF &bounds, const QTransform &toDevice,
                      const QRect &deviceRect)
{
    const double edges = elements;
    if (engine == grouppicture::Engine::OpenGL)
        return edges * OpenGLElement + edges * (edges - 1) / 2 * OpenGLCrossing;
    const QRectF shown = toDevice.mapRect(bounds) & QRectF(deviceRect);
    if (shown.isEmpty())
        return edges * RasterElement;
    return edges * RasterElement + (shown.height() + 1) * edges * qMin(edges, shown.width() + 1) * RasterRowWork;
}
