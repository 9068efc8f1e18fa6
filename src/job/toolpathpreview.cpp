/*
 * Builds what the preview of one object shows and estimates how long its engraving and cutting
 * take. The fill polygons are cut into hatch rows, which become separate line segments, while the
 * outline polygons go into a path as they are. Each finished path is then measured to give its
 * block's minutes. Before the rows are made, their memory is estimated from the polygon edges and
 * asked for, so a refusal comes before the large allocation.
 */
#include "job/toolpathpreview.h"

#include "geometry/pathflattening.h"
#include "job/hatchlines.h"

#include <QDebug>
#include <QtMath>

#include <limits>

namespace preview {

double pathTravelTime(const QPainterPath &path, double speed)
{
    double length = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i - 1);
        const QPainterPath::Element b = path.elementAt(i);
        length += pointDistance(QPointF(a.x, a.y), QPointF(b.x, b.y));
    }
    return length / speed;
}

double blockMinutes(const QPainterPath &path, double speed)
{
    // A length of 6000 at speed 100 takes 60, which becomes 60 / 60 * 1.2 = 1.2 minutes.
    return pathTravelTime(path, speed) / 60 * 1.2;
}

QPainterPath partialPreviewPath(const QPainterPath &path, int percent)
{
    QPainterPath partial;
    const int entries = path.elementCount();
    // The 64-bit product cannot overflow for a long path, and a percentage above 100 is held to
    // the whole path. Fractions are dropped: 50 per cent of 7 elements is 3.
    const qint64 count = qMin<qint64>(entries, qint64(percent) * entries / 100);
    if (count <= 0)
        return partial;
    const QPainterPath::Element first = path.elementAt(0);
    partial.moveTo(first.x, first.y);
    for (int i = 1; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            partial.moveTo(e.x, e.y);
        else if (e.isLineTo())
            partial.lineTo(e.x, e.y);
    }
    return partial;
}

QPainterPath fillPreviewPath(const HatchRows &rows)
{
    int points = 0;
    // Clearing the lowest bit drops an unpaired last point, 5 becoming 4, to match the pairs the
    // loop below adds.
    for (const HatchRow &row : rows)
        points += row.size() & ~1;
    QPainterPath path;
    path.reserve(points);
    // Appending whole polygons skips the per-element checks of moveTo and lineTo.
    QPolygonF segment(2);
    for (const HatchRow &row : rows) {
        for (int i = 0; i + 1 < row.size(); i += 2) {
            segment[0] = row.at(i);
            segment[1] = row.at(i + 1);
            path.addPolygon(segment);
        }
    }
    return path;
}

QPainterPath outlinePreviewPath(const QList<QPolygonF> &polygons)
{
    int points = 0;
    for (const QPolygonF &polygon : polygons)
        points += polygon.size();
    QPainterPath path;
    path.reserve(points);
    // addPolygon leaves a subpath open, so a contour appears closed only when its last point
    // repeats its first.
    for (const QPolygonF &polygon : polygons)
        path.addPolygon(polygon);
    return path;
}

namespace {

// Adds the block's minutes, once for each time it is sent, or skips a block whose speed cannot
// give a time.
void addBlockTime(ObjectPreview &preview, const QPainterPath &path, double speed, const char *block, int times = 1)
{
    // The negated test also catches NaN. A skipped block keeps its path in the preview and is
    // missing from the minutes alone.
    if (!(speed > 0) || !qIsFinite(speed)) {
        qDebug() << "Preview:" << block << "block skipped in the estimate, its speed is" << speed;
        ++preview.skippedBlocks;
        return;
    }
    const double minutes = blockMinutes(path, speed) * times;
    qDebug() << block << "Engraving estimated Time" << minutes << " minutes";
    preview.minutes += minutes;
}

} // namespace

qint64 fillPreviewBytes(const QList<QPolygonF> &polygons, double pitch, const QRectF &rect)
{
    // Each crossing of a row: where the rows are found (a point, in a list grown by doubling),
    // the row (a point) and the preview's path (an element each way, and Qt's conversion of
    // them when shown, and the whole preview's path); each row its lists.
    constexpr double BytesPerCrossing = 32 + 16 + 24 + 20 + 24;
    constexpr double BytesPerRow = 128;
    if (!(pitch > 0.0) || !std::isfinite(pitch) || !rect.isValid())
        return 0;
    // Capping the rows keeps the estimate bounded when the pitch is tiny.
    const double rows = qMin(rect.height() / pitch, double(MaxScanRows) + 1.0);
    double crossings = 0;
    for (const QPolygonF &polygon : polygons) {
        for (int i = 0; i < polygon.size(); ++i) {
            // The last point is paired with the first, so an open polygon is counted with its
            // closing edge.
            const QPointF &a = polygon.at(i), &b = polygon.at(i + 1 < polygon.size() ? i + 1 : 0);
            // The difference of the two floors is the number of row positions the edge passes.
            // With the rectangle at 0 and a pitch of 0.5, an edge from y 0.2 to 1.7 gives 3 - 0 =
            // 3; a horizontal edge gives 0.
            const double from = std::floor((qMin(a.y(), b.y()) - rect.y()) / pitch);
            const double to = std::floor((qMax(a.y(), b.y()) - rect.y()) / pitch);
            if (std::isfinite(from) && std::isfinite(to))
                crossings += qBound(0.0, to, rows) - qBound(0.0, from, rows);
        }
    }
    // With 1000 rows and 2000 crossings this is 2000 * 116 + 1000 * 128 = 360000 bytes. The cap
    // keeps the value within the range of qint64.
    return qint64(qMin(crossings * BytesPerCrossing + rows * BytesPerRow, 9e18));
}

ObjectPreview buildObjectPreview(const QList<QPolygonF> &polygons, const QList<QPolygonF> &orderedPolygons,
                                 const ObjectSettings &settings, const QRectF &itemRect)
{
    ObjectPreview preview;
    QList<QPolygonF> current;
    if (settings.plotMode & 1)
        current = polygons;
    // This test comes second so that the ordered polygons replace the plain ones when both bits
    // are set. An empty ordering therefore sets noPolygons even if the plain list has entries.
    if (settings.plotMode & 2)
        current = orderedPolygons;
    preview.noPolygons = current.isEmpty();
    if (settings.plotMode & 1) {
        HatchRows rows;
        // A fill without a row density has no rows.
        if (settings.dpi > 0) {
            // The rows of a large fill at a fine pitch come to many crossings: asked first.
            mayHoldMore(fillPreviewBytes(current, 25.4 / settings.dpi, itemRect));
            rows = getInfillLines(current, 25.4 / settings.dpi, itemRect);
        }
        qDebug() << "INFILL POINTS:" << rows.size();
        preview.fillPath = fillPreviewPath(rows);
        addBlockTime(preview, preview.fillPath, settings.engravingSpeed, "Infill");
    }
    if (settings.plotMode & 2) {
        preview.outlinePath = outlinePreviewPath(current);
        // Repeated passes multiply the time, while the path holds the outline once.
        addBlockTime(preview, preview.outlinePath, settings.cuttingSpeed, "Outline", settings.outlinePasses);
    }
    return preview;
}

QRectF calculateBoundingRect(const QList<QPolygonF> &polyList)
{
    // The limits start inverted so that the first point replaces all four. Without any point they
    // would stay inverted, which is why the flag selects a zero rectangle.
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    for (const QPolygonF &polygon : polyList) {
        for (const QPointF &p : polygon) {
            minX = qMin(minX, p.x());
            minY = qMin(minY, p.y());
            maxX = qMax(maxX, p.x());
            maxY = qMax(maxY, p.y());
            any = true;
        }
    }
    return any ? QRectF(QPointF(minX, minY), QPointF(maxX, maxY)) : QRectF(0, 0, 0, 0);
}

QPainterPath combinePainterPaths(const QList<QPainterPath> &paths)
{
    QPainterPath combined;
    for (const QPainterPath &path : paths)
        combined.addPath(path);
    return combined;
}

} // namespace preview
