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

#include <vector>

namespace polygonoffset {

// The raw offset curves of `region` (contours as regionContours gives them: outlines with the
// library's orientation, holes the other way) at `delta` units, part by part. A part is an
// outline with the holes right inside it; for delta < 0 one of the complement: a hole with the
// outlines right inside it, or a frame round everything with the outlines of the top level.
// The positive fill of a part's curves is that part grown by delta (for delta < 0, by -delta),
// and the union of those the region grown (for delta < 0 the complement grown, which
// fromComplement() turns into the region shrunk): parts far apart are united without their
// curves' crossings deep inside one another's offsets. joinType is a ClipperLib::JoinType;
// limit is the arc tolerance in units for round joins (at most a quarter of the distance), else
// the miter limit (a multiple of the distance). Contours that the offset fills whole (a hole
// narrower than twice the distance) are left out with what lies inside them. False, with the
// curves incomplete, once the calling thread's ClipControl says stop (asked as the curves grow,
// with what they hold).
bool offsetParts(const ClipperLib::Paths &region, double delta, ClipperLib::JoinType joinType, double limit,
                 std::vector<ClipperLib::Paths> &curves);

// The union of the grown parts of offsetParts() for a negative delta, made the region shrunk:
// the frame's contour left out and every other contour reversed.
void fromComplement(ClipperLib::Paths &united);

} // namespace polygonoffset
