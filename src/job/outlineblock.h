#pragma once
// The outline block of a drawing or group: its polygons, in cutting order, packed as 7-bit text.
#include "job/runobject.h"

#include <QList>
#include <QPolygonF>
#include <QStringList>

namespace job {

struct OutlineBlock {
    QStringList commands;        // header, packed text in chunks of at most 18000, "Q"
    QList<QPointF> outlinePoints;  // (0, 0) when the block holds a polygon, else empty
    uint packedLength = 0;
};

// Per polygon: "e00", its point count, then x and y of every point, as packed numbers.
QString packPolygons(const QList<QPolygonF> &orderedPolygons);
// Consecutive chunks of at most 18000 characters (none for an empty text).
QStringList chunkOutlineText(const QString &packedText);

OutlineBlock buildOutlineBlock(const QList<QPolygonF> &orderedPolygons, const QRectF &sceneRect,
                               const OutlineProperties &settings);

} // namespace job
