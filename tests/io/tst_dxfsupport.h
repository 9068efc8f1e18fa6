/*
 * Turns lists of group code/value pairs into DXF bytes and captures what a reader reports about
 * them, so a test can compare the two ends. Pairs are wrapped into sections, the sections are
 * joined in file order, and only the last step makes bytes. On the way back, one list of strings
 * keeps the order of callbacks across kinds, while typed lists keep the records for checks on
 * values. Nothing is cleared between reads, so a receiver used twice holds the results of both.
 */
#pragma once
// Helpers shared by the DXF tests: DXF text from group code/value pairs, and a
// receiver that records what it is fed.

#include "io/dxfrecords.h"

#include <QByteArray>
#include <QPainterPath>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cmath>

namespace dxftest {

using Groups = QList<QPair<int, QByteArray>>;

// "0\nSECTION\n..." from pairs.
inline QByteArray text(const Groups &groups)
{
    QByteArray out;
    // Each pair becomes two lines, so {0, "EOF"} gives "0\nEOF\n". An empty value still gets its
    // line, which keeps codes and values alternating.
    for (const auto &g : groups)
        out += QByteArray::number(g.first) + '\n' + g.second + '\n';
    return out;
}

inline Groups section(const char *name, const Groups &body)
{
    Groups g{{0, "SECTION"}, {2, name}};
    g += body;
    g += {{0, "ENDSEC"}};
    return g;
}

// An empty header or block list leaves its section out, but ENTITIES is written even when empty.
// Pass eof = false for a file that stops after the last ENDSEC.
inline QByteArray file(const Groups &header, const Groups &entities, const Groups &blocks = {}, bool eof = true)
{
    Groups g;
    if (!header.isEmpty())
        g += section("HEADER", header);
    if (!blocks.isEmpty())
        g += section("BLOCKS", blocks);
    g += section("ENTITIES", entities);
    if (eof)
        g += {{0, "EOF"}};
    return text(g);
}

// True when no point of the path is NaN or infinite.
inline bool allFinite(const QPainterPath &p)
{
    // Control points of curves are elements too, so they are checked as well. An empty path counts
    // as finite.
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

// Records every callback as a line of text and keeps the last record of each kind.
class RecordingReceiver : public DxfReceiver {
public:
    QStringList calls;
    QList<DxfHeaderRecord> headers;
    QList<DxfArcRecord> arcs;
    QList<DxfCircleRecord> circles;
    QList<DxfEllipseRecord> ellipses;
    // Filled by both addLWPolyline() and addPolyline(); only the text in calls tells the two
    // apart.
    QList<DxfPolylineRecord> polylines;
    QList<DxfSplineRecord> splines;
    QList<DxfInsertRecord> inserts;
    QList<DxfLineRecord> lines;
    QList<DxfSolidRecord> solids;
    QList<DxfTextRecord> texts;
    QList<DxfMTextRecord> mtexts;

    void addHeader(const DxfHeaderRecord &h) override { calls << "header"; headers << h; }
    void addLType(const DxfNamedRecord &) override { calls << "ltype"; }
    void addLayer(const DxfNamedRecord &d) override { calls << "layer " + d.name; }
    void addDimStyle(const DxfNamedRecord &) override { calls << "dimstyle"; }
    void addVport(const DxfNamedRecord &) override { calls << "vport"; }
    void addTextStyle(const DxfTextStyleRecord &d) override { calls << "style " + d.name; }
    void addAppId(const DxfNamedRecord &) override { calls << "appid"; }
    void addBlock(const DxfBlockRecord &d) override { calls << "block " + d.name; }
    void setBlock(const DxfNamedRecord &) override { calls << "setblock"; }
    void endBlock() override { calls << "endblock"; }
    void addPoint(const DxfPointRecord &) override { calls << "point"; }
    void addLine(const DxfLineRecord &d) override { calls << "line"; lines << d; }
    void addRay(const DxfLineRecord &) override { calls << "ray"; }
    void addXline(const DxfLineRecord &) override { calls << "xline"; }
    void addArc(const DxfArcRecord &d) override { calls << "arc"; arcs << d; }
    void addCircle(const DxfCircleRecord &d) override { calls << "circle"; circles << d; }
    void addEllipse(const DxfEllipseRecord &d) override { calls << "ellipse"; ellipses << d; }
    void addLWPolyline(const DxfPolylineRecord &d) override { calls << "lwpolyline"; polylines << d; }
    void addPolyline(const DxfPolylineRecord &d) override { calls << "polyline"; polylines << d; }
    void addSpline(const DxfSplineRecord &d) override { calls << "spline"; splines << d; }
    void addKnot(const DxfKnotRecord &) override { calls << "knot"; }
    void addInsert(const DxfInsertRecord &d) override { calls << "insert " + d.name; inserts << d; }
    void addTrace(const DxfSolidRecord &) override { calls << "trace"; }
    void add3dFace(const DxfSolidRecord &) override { calls << "3dface"; }
    void addSolid(const DxfSolidRecord &d) override { calls << "solid"; solids << d; }
    void addMText(const DxfMTextRecord &d) override { calls << "mtext"; mtexts << d; }
    void addText(const DxfTextRecord &d) override { calls << "text"; texts << d; }
    void addLeftOut(const DxfLeftOutRecord &d) override
    {
        // Indexed by d.reason, so the order must follow the values of that enum, which must stay
        // within 0 to 2. The first arg() fills %1 and %2 together and leaves %3 for the second.
        static const char *const reasons[] = {"not drawn", "paper space", "not finite"};
        calls << QStringLiteral("left out %1 (%2 %3)").arg(d.kind, reasons[d.reason]).arg(d.value);
    }
};

} // namespace dxftest
