#pragma once
// The clipping library's boolean operations on closed integer paths, worked out by snap rounding
// on the library's grid, in time that grows with the drawing's edges and their crossings.
//
// Every crossing of two edges is rounded to the grid point nearest it, and every edge that runs
// through the unit square round such a point, or round a corner of the paths, is bent through
// it. The bent edges then cross nowhere: they meet at grid points or run along one another, so
// one sweep across them tells how many times each path runs round each piece between them, and
// the border of the result is the edges with a filled piece on one side only. Unlike a crossing
// rounded on its own, a bend never makes an edge cross another one it passed close by.
#include <clipper.hpp>

// Coordinates up to this far from zero are worked on exactly in 128-bit integers.
constexpr ClipperLib::cInt SnapRoundingRange = ClipperLib::cInt(1) << 40;

// The region that `type` makes of the subject (filled by subjectFill) and the clip (clipFill),
// as one contour for each of its outlines and holes, as regionContours gives them: outlines
// with the library's orientation, holes the other way, none touching itself, parts that meet at
// a point an outline each. Paths of fewer than three points are left out. With gapsFilled, the
// outlines alone of the region with every gap it encloses filled, also a gap that meets the
// outside only at points (as filledOutlines gives them). False, with nothing in `result`, when a
// coordinate lies beyond SnapRoundingRange, or as soon as ClipControl::withinBudget, asked
// every so often with the bytes the work holds, says stop.
//
// With crowding, the work gives up (false, crowding->crowded set) as soon as it has found more
// crossings than crowding->crossingsAtMost: for a caller that has a cheaper way with drawings
// whose edges cross one another many times over.
struct Crowding
{
    size_t crossingsAtMost = 0;
    bool crowded = false;
};
bool snapRoundedClip(ClipperLib::ClipType type, const ClipperLib::Paths &subject, ClipperLib::PolyFillType subjectFill,
                     const ClipperLib::Paths &clip, ClipperLib::PolyFillType clipFill, ClipperLib::Paths &result,
                     bool gapsFilled = false, Crowding *crowding = nullptr);
