/*
 * Turns a painter path into DXF text: pairs of a group code and a value, each on a line of its
 * own. exportPathToDXF measures the path once, then passes one text stream through the header,
 * tables and entities writers in that order and ends with the EOF marker. The height it measures
 * goes into both the header and the flip of y, so the two must stay equal for the drawing to be
 * placed right when read back.
 */
#include "io/dxfexport.h"

#include "io/svgexport.h"
#include "platform/savefile.h"

#include <QDateTime>
#include <QDebug>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>

namespace {

// Writes "code\nvalue\n".
template <typename T>
void pair(QTextStream &out, int code, const T &value)
{
    out << code << '\n' << value << '\n';
}

// The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. At t = 1 only p3
// counts, so a curve ends on its end point.
QPointF cubicPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

} // namespace

QPainterPath dxfExportPathOfItems(const QList<QGraphicsItem *> &items)
{
    const QPainterPath combined = combinedScenePath(items);
    if (combined.isEmpty())
        return combined;
    const QRectF r = combined.boundingRect();
    // Bounds that start at (30, -5) move the path by (-30, 5).
    return combined.translated(-r.x(), -r.y());
}

bool exportPathToDXF(const QPainterPath &path, const QString &fileName, const QString &layerName, int colour)
{
    // QSaveFile writes to a temporary file, so a file already there keeps its contents until the
    // commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    const QRectF r = path.boundingRect();
    // Measured from the origin, not from the path's own corner: a path spanning x 5 to 40 gets a
    // width of 40.
    const QRectF extents(0, 0, r.right(), r.bottom());
    writeDxfHeader(out, extents);
    writeDxfTables(out, layerName, colour);
    writeDxfEntities(out, path, extents.height(), layerName, colour);
    out << "0\nEOF\n";
    // The stream buffers its text; without the flush a failed write could go unnoticed by the
    // status check.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return platform::commitCompletely(file);
}

void writeDxfHeader(QTextStream &out, const QRectF &extents)
{
    QString seed = QUuid::createUuid().toString();
    // The braces must go before left(8), or the opening one would take the place of a hex digit.
    seed.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    pair(out, 0, "SECTION");
    pair(out, 2, "HEADER");
    pair(out, 9, "$ACADVER");
    pair(out, 1, "AC1014");
    pair(out, 9, "$HANDSEED");
    pair(out, 5, seed.left(8).toUpper());
    pair(out, 9, "$TDCREATE");
    pair(out, 40, QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
    pair(out, 9, "$INSUNITS");
    // 4 stands for millimetres; addHeader in the reader scales it by 1.
    pair(out, 70, 4);
    pair(out, 9, "$EXTMIN");
    pair(out, 10, 0.0);
    pair(out, 20, 0.0);
    pair(out, 30, 0.0);
    pair(out, 9, "$EXTMAX");
    pair(out, 10, extents.width());
    pair(out, 20, extents.height());
    pair(out, 30, 0.0);
    pair(out, 0, "ENDSEC");
}

void writeDxfTables(QTextStream &out, const QString &layerName, int colour)
{
    pair(out, 0, "SECTION");
    pair(out, 2, "TABLES");
    pair(out, 0, "TABLE");
    pair(out, 2, "LAYER");
    pair(out, 70, 1);
    pair(out, 0, "LAYER");
    pair(out, 2, layerName);
    pair(out, 70, 0);
    pair(out, 62, colour);
    pair(out, 6, "CONTINUOUS");
    pair(out, 0, "ENDTAB");
    pair(out, 0, "ENDSEC");
}

void writeDxfEntities(QTextStream &out, const QPainterPath &path, double height, const QString &layerName, int colour)
{
    pair(out, 0, "SECTION");
    pair(out, 2, "ENTITIES");
    const int n = path.elementCount();
    qDebug() << "Processing path with" << n << "elements";
    // With a height of 40, y = 10 is written as 30, and the reader's 40 - 30 gives 10 again.
    // `current` stays unflipped, so each point is flipped once.
    auto flip = [height](const QPointF &p) { return QPointF(p.x(), height - p.y()); };
    QPointF current(0, 0);
    int i = 0;
    while (i < n) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            current = e;
            ++i;
            break;
        case QPainterPath::LineToElement:
            writeDxfLine(out, flip(current), flip(e), layerName, colour);
            current = e;
            ++i;
            break;
        case QPainterPath::CurveToElement:
            // A cubic takes three elements: the first control point, then the second and the end
            // as data elements. An incomplete one is skipped element by element and leaves
            // `current` alone.
            if (i + 2 < n && path.elementAt(i + 1).type == QPainterPath::CurveToDataElement
                && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
                const QPointF end = path.elementAt(i + 2);
                writeDxfCubic(out, flip(current), flip(e), flip(path.elementAt(i + 1)), flip(end), layerName, colour,
                              100);
                current = end;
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
    pair(out, 0, "ENDSEC");
}

void writeDxfLine(QTextStream &out, const QPointF &start, const QPointF &end, const QString &layerName, int colour)
{
    pair(out, 0, "LINE");
    pair(out, 8, layerName);
    pair(out, 62, colour);
    pair(out, 10, start.x());
    pair(out, 20, start.y());
    pair(out, 30, "0.0");
    pair(out, 11, end.x());
    pair(out, 21, end.y());
    pair(out, 31, "0.0");
}

void writeDxfCubic(QTextStream &out, const QPointF &start, const QPointF &c1, const QPointF &c2, const QPointF &end,
                   const QString &layerName, int colour, int segments)
{
    if (segments <= 0)
        return;
    QPointF previous = start;
    for (int i = 1; i <= segments; ++i) {
        // With 4 segments t runs 0.25, 0.5, 0.75, 1. Without the cast the integer division would
        // give 0 until the last step.
        const QPointF p = cubicPoint(start, c1, c2, end, double(i) / segments);
        writeDxfLine(out, previous, p, layerName, colour);
        previous = p;
    }
}

// Writes pointCount + 1 vertices: a count of 4 gives the start, t = 0.25, 0.5 and 0.75, and the
// end. A count of 1 or less leaves a straight line. Points go out as given, so the caller flips y.
void writeDxfPolyline(QTextStream &out, const QPointF &start, const QPointF &c1, const QPointF &c2,
                      const QPointF &end, const QString &layerName, int colour, int pointCount)
{
    pair(out, 0, "POLYLINE");
    pair(out, 8, layerName);
    pair(out, 62, colour);
    // Announces that VERTEX records follow, up to the SEQEND.
    pair(out, 66, 1);
    pair(out, 70, 0);
    auto vertex = [&](const QPointF &p) {
        pair(out, 0, "VERTEX");
        pair(out, 8, layerName);
        pair(out, 10, p.x());
        pair(out, 20, p.y());
        pair(out, 30, "0.0");
    };
    vertex(start);
    for (int i = 1; i < pointCount; ++i)
        vertex(cubicPoint(start, c1, c2, end, double(i) / pointCount));
    vertex(end);
    pair(out, 0, "SEQEND");
    pair(out, 8, layerName);
}

// For sections written one by one; exportPathToDXF already writes this ending itself.
void writeDxfEof(QTextStream &out)
{
    out << "0\nEOF\n";
}
