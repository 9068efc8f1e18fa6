/*
 * Feeds recorded DXF calls back to a receiver: one list keeps the order across all kinds, while
 * the records themselves lie in separate stores by record type.
 */
#include "io/dxfrecording.h"

// The receiver must not be this same recording, since its callbacks would append to the list being
// walked. Afterwards the recording is empty, so a second replay hands on nothing.
void DxfRecording::replay(DxfReceiver *to)
{
    // The index counts within one store, not among the calls: a line, a circle and a ray are kept
    // as (Line, 0), (Circle, 0), (Ray, 1), because lines and rays share m_lines.
    for (const auto &[kind, at] : m_calls) {
        switch (kind) {
        case LType: to->addLType(m_named[at]); break;
        case Layer: to->addLayer(m_named[at]); break;
        case DimStyle: to->addDimStyle(m_named[at]); break;
        case Vport: to->addVport(m_named[at]); break;
        case TextStyle: to->addTextStyle(m_textStyles[at]); break;
        case AppId: to->addAppId(m_named[at]); break;
        case Block: to->addBlock(m_blocks[at]); break;
        case SetBlock: to->setBlock(m_named[at]); break;
        // Carries no record; its index is a filler 0 and must not be used.
        case EndBlock: to->endBlock(); break;
        case Point: to->addPoint(m_points[at]); break;
        case Line: to->addLine(m_lines[at]); break;
        case Ray: to->addRay(m_lines[at]); break;
        case Xline: to->addXline(m_lines[at]); break;
        case Arc: to->addArc(m_arcs[at]); break;
        case Circle: to->addCircle(m_circles[at]); break;
        case Ellipse: to->addEllipse(m_ellipses[at]); break;
        case LWPolyline: to->addLWPolyline(m_polylines[at]); break;
        case Polyline: to->addPolyline(m_polylines[at]); break;
        case Spline: to->addSpline(m_splines[at]); break;
        case Knot: to->addKnot(m_knots[at]); break;
        case Insert: to->addInsert(m_inserts[at]); break;
        case Trace: to->addTrace(m_solids[at]); break;
        case Face3d: to->add3dFace(m_solids[at]); break;
        case Solid: to->addSolid(m_solids[at]); break;
        case MText: to->addMText(m_mtexts[at]); break;
        case Text: to->addText(m_texts[at]); break;
        case LeftOut: to->addLeftOut(m_leftOuts[at]); break;
        }
    }
    *this = DxfRecording();
}
