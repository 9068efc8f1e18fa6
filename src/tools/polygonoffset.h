#pragma once
// The offset of a region: its outlines moved out and its holes in by a distance, with round,
// square or mitred corners, on the clipping library's integer grid.
//
// Each contour of the region is traced at the distance on its outer side (a raw offset curve:
// the offset edges, joined round a convex corner as the join type says, and cut short where two
// of them meet at a concave one); the region grown by the distance is what those curves wind
// round a positive number of times, which the snap-rounding union then works out in time that
// grows with the curves and their crossings. A region is shrunk as its complement is grown.
#include <clipper.hpp>

namespace polygonoffset {

// The raw offset curves of `region` (contours as regionContours gives them: outlines with the
// library's orientation, holes the other way) at `delta` units: for delta > 0 their positive
// fill is the region grown by delta; for delta < 0 they are those of the complement grown by
// -delta, inside a frame round everything, and fromComplement() turns that union into the
// region shrunk. joinType is a ClipperLib::JoinType; limit is the arc tolerance in units for
// round joins (at most a quarter of the distance), else the miter limit (a multiple of the
// distance). Contours that the offset removes whole (a hole narrower than twice the distance)
// are left out. False, with the curves incomplete, once the calling thread's ClipControl says
// stop (asked as the curves grow, with what they hold).
bool offsetCurves(const ClipperLib::Paths &region, double delta, ClipperLib::JoinType joinType, double limit,
                  ClipperLib::Paths &curves);

// The union (positive fill) of offsetCurves() for a negative delta, made the region shrunk:
// the frame's contour left out and every other contour reversed.
void fromComplement(ClipperLib::Paths &united);

} // namespace polygonoffset
