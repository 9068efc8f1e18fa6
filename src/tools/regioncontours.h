#pragma once
// The outlines and holes of a region, one contour each, from contours that describe it in any
// way that does not cross itself.
#include <clipper.hpp>

// The region the contours cover an odd number of times, as one contour for each of its outlines
// and holes: outlines with the library's orientation (positive area), holes the other way, none
// touching itself and no two running along the same stretch. Parts that meet at a point get an
// outline each; an outline that touches itself becomes an outline and a hole; a hole that meets
// its outline at two points splits it into two parts.
//
// The contours may touch one another and themselves, and run along one another either way, but
// must not cross: the clipping library's results qualify, whatever directions it gave them.
// Corners that lie on another contour's edge count as corners of that edge too. Points where
// the contours go straight on are left out.
ClipperLib::Paths regionContours(const ClipperLib::Paths &contours);
