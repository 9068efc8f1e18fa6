#ifndef DXFRECORDING_H
#define DXFRECORDING_H

#include "io/dxfrecords.h"

#include <cstdint>
#include <utility>
#include <vector>

// A receiver that keeps the calls it is fed, in order, to hand them on later to
// another receiver. A part of a file read on a thread of its own fills one; the
// reader replays the parts in file order. The header is not kept: a part carries
// the file's header only so that its texts decode as the whole file's do.
class DxfRecording final : public DxfReceiver {
public:
    // Hands every kept call to `to`, in the order they came, and forgets them.
    void replay(DxfReceiver *to);
    bool isEmpty() const { return m_calls.empty(); }

    void addHeader(const DxfHeaderRecord &) override {}
    void addLType(const DxfNamedRecord &d) override { keep(LType, m_named, d); }
    void addLayer(const DxfNamedRecord &d) override { keep(Layer, m_named, d); }
    void addDimStyle(const DxfNamedRecord &d) override { keep(DimStyle, m_named, d); }
    void addVport(const DxfNamedRecord &d) override { keep(Vport, m_named, d); }
    void addTextStyle(const DxfTextStyleRecord &d) override { keep(TextStyle, m_textStyles, d); }
    void addAppId(const DxfNamedRecord &d) override { keep(AppId, m_named, d); }
    void addBlock(const DxfBlockRecord &d) override { keep(Block, m_blocks, d); }
    void setBlock(const DxfNamedRecord &d) override { keep(SetBlock, m_named, d); }
    void endBlock() override { m_calls.push_back({EndBlock, 0}); }
    void addPoint(const DxfPointRecord &d) override { keep(Point, m_points, d); }
    void addLine(const DxfLineRecord &d) override { keep(Line, m_lines, d); }
    void addRay(const DxfLineRecord &d) override { keep(Ray, m_lines, d); }
    void addXline(const DxfLineRecord &d) override { keep(Xline, m_lines, d); }
    void addArc(const DxfArcRecord &d) override { keep(Arc, m_arcs, d); }
    void addCircle(const DxfCircleRecord &d) override { keep(Circle, m_circles, d); }
    void addEllipse(const DxfEllipseRecord &d) override { keep(Ellipse, m_ellipses, d); }
    void addLWPolyline(const DxfPolylineRecord &d) override { keep(LWPolyline, m_polylines, d); }
    void addPolyline(const DxfPolylineRecord &d) override { keep(Polyline, m_polylines, d); }
    void addSpline(const DxfSplineRecord &d) override { keep(Spline, m_splines, d); }
    void addKnot(const DxfKnotRecord &d) override { keep(Knot, m_knots, d); }
    void addInsert(const DxfInsertRecord &d) override { keep(Insert, m_inserts, d); }
    void addTrace(const DxfSolidRecord &d) override { keep(Trace, m_solids, d); }
    void add3dFace(const DxfSolidRecord &d) override { keep(Face3d, m_solids, d); }
    void addSolid(const DxfSolidRecord &d) override { keep(Solid, m_solids, d); }
    void addMText(const DxfMTextRecord &d) override { keep(MText, m_mtexts, d); }
    void addText(const DxfTextRecord &d) override { keep(Text, m_texts, d); }
    void addLeftOut(const DxfLeftOutRecord &d) override { keep(LeftOut, m_leftOuts, d); }

private:
    enum Kind : std::uint8_t {
        LType, Layer, DimStyle, Vport, TextStyle, AppId, Block, SetBlock, EndBlock, Point, Line, Ray, Xline, Arc,
        Circle, Ellipse, LWPolyline, Polyline, Spline, Knot, Insert, Trace, Face3d, Solid, MText, Text, LeftOut
    };

    template <typename Record>
    void keep(Kind kind, std::vector<Record> &store, const Record &record)
    {
        m_calls.push_back({kind, std::uint32_t(store.size())});
        store.push_back(record);
    }

    // each call: its kind and where its record is kept
    std::vector<std::pair<Kind, std::uint32_t>> m_calls;
    std::vector<DxfNamedRecord> m_named;
    std::vector<DxfTextStyleRecord> m_textStyles;
    std::vector<DxfBlockRecord> m_blocks;
    std::vector<DxfPointRecord> m_points;
    std::vector<DxfLineRecord> m_lines;
    std::vector<DxfArcRecord> m_arcs;
    std::vector<DxfCircleRecord> m_circles;
    std::vector<DxfEllipseRecord> m_ellipses;
    std::vector<DxfPolylineRecord> m_polylines;
    std::vector<DxfSplineRecord> m_splines;
    std::vector<DxfKnotRecord> m_knots;
    std::vector<DxfInsertRecord> m_inserts;
    std::vector<DxfSolidRecord> m_solids;
    std::vector<DxfMTextRecord> m_mtexts;
    std::vector<DxfTextRecord> m_texts;
    std::vector<DxfLeftOutRecord> m_leftOuts;
};

#endif // DXFRECORDING_H
