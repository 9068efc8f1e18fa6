#pragma once
// The outlines and holes of a region, one contour each, from contours that describe it in any
// way that does not cross itself.
#include <clipper.hpp>

#include <cstdint>
#include <functional>
#include <vector>

class ClipWork;

// The region the contours cover an odd number of times, as one contour for each of its outlines
// and holes: outlines with the library's orientation (positive area), holes the other way, none
// touching itself and no two running along the same stretch. Parts that meet at a point get an
// outline each; an outline that touches itself becomes an outline and a hole; a hole that meets
// its outline at two points splits it into two parts.
//
// The contours may touch one another and themselves, and run along one another either way, but
// must not cross: the clipping library's results qualify, whatever directions it gave them.
// Corners that lie on another contour's edge count as corners of that edge too. Points where
// the contours go straight on are left out. With closeStepSeams, see withStepSeamsClosed.
ClipperLib::Paths regionContours(const ClipperLib::Paths &contours, bool closeStepSeams = true);

// A stretch of a region's border, with the inside on its left.
struct BorderEdge
{
    ClipperLib::IntPoint from, to;
};

// Which walk round a piece of the inside each edge, and each contour, came from: a walk keeps
// one piece of the inside on its left all along, so edges of the same walk border the same
// piece, which may have other walks too (round an island in it, say).
struct BorderWalks
{
    std::vector<int32_t> ofEdge, ofContour;
};

// The region's contours as regionContours gives them, from its border: stretches that meet only
// at their ends, the inside and the outside taking turns between them round each corner. No two
// run along the same stretch, but for a stretch run both ways: a cut of no width through the
// inside, which keeps the parts on either side apart and leaves no contour of its own. With
// walks: the walk of each edge and of each contour. With work: nothing when it says stop.
ClipperLib::Paths contoursOfBorder(const std::vector<BorderEdge> &edges, BorderWalks *walks = nullptr, ClipWork *work = nullptr);

// Where the library rounds a crossing to two corners a grid step apart, the parts that meet
// there share a seam one step long (a stretch the contours run both ways) instead of touching at
// a point. Such a seam is taken for the point it stands for: its corners become one. Only for
// one result of the library: two results side by side meet along seams of any length. Steps with
// an end where `fixed` holds are left as they are.
ClipperLib::Paths withStepSeamsClosed(const ClipperLib::Paths &contours,
                                      const std::function<bool(const ClipperLib::IntPoint &)> &fixed = nullptr);

// The outlines of a region given as regionContours gives it, with every gap it encloses filled,
// also a gap that meets the outside only at points: one outline (positive area) for each piece
// of what the region covers and encloses, pieces that meet at a point apart. Holes, and what
// lies in them or in a filled gap, are inside and leave no contour.
ClipperLib::Paths filledOutlines(const ClipperLib::Paths &contours);
