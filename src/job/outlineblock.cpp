/*
 * Turns ordered polygons into the command list for an outline. buildOutlineBlock drives the work:
 * packPolygons writes one text, chunkOutlineText splits it, and the header, which carries the
 * length of the whole text, goes in front of the chunks with "Q" closing the list.
 */
#include "job/outlineblock.h"

#include "job/machinestream.h"

#include <QDebug>
#include <QLoggingCategory>

namespace job {

QString packPolygons(const QList<QPolygonF> &orderedPolygons)
{
    int size = 0;
    // The estimate sets capacity, not content: a 4-point polygon counts 6 + 24 = 30 characters.
    for (const QPolygonF &p : orderedPolygons)
        size += 6 + 6 * p.size();
    QString text;
    text.reserve(size);
    for (const QPolygonF &polygon : orderedPolygons) {
        text += QLatin1String("e00");
        stream::appendPackedNumber(text, quint32(polygon.size()) & stream::PackedNumberMask);
        for (const QPointF &p : polygon) {
            stream::appendPackedCoordinate(text, p.x());
            stream::appendPackedCoordinate(text, p.y());
        }
    }
    return text;
}

QStringList chunkOutlineText(const QString &packedText)
{
    QStringList chunks;
    // mid() returns whatever is left at the end, so 40000 characters give chunks of 18000, 18000
    // and 4000.
    for (int offset = 0; offset < packedText.size(); offset += stream::OutlineChunkSize)
        chunks.append(packedText.mid(offset, stream::OutlineChunkSize));
    return chunks;
}

OutlineBlock buildOutlineBlock(const QList<QPolygonF> &orderedPolygons, const QRectF &sceneRect,
                               const OutlineProperties &s)
{
    OutlineBlock block;
    QStringList chunks;
    // An empty list still yields two commands, a header with length 0 and "Q".
    if (orderedPolygons.isEmpty()) {
        qCWarning(jobLog) << "Warning: Empty polygon list in getOutlineStringList";
    } else {
        block.outlinePoints.append(QPointF(0, 0));
        const QString text = packPolygons(orderedPolygons);
        block.packedLength = uint(text.size());
        qCDebug(jobLog) << "strLength " << text.size() << text.left(200);
        chunks = chunkOutlineText(text);
        qCDebug(jobLog) << "pathStrList " << chunks.size();
    }
    block.commands.reserve(chunks.size() + 2);
    block.commands.append(stream::outlineHeader(sceneRect, s, block.packedLength));
    block.commands.append(chunks);
    block.commands.append(QStringLiteral("Q"));
    return block;
}

} // namespace job
