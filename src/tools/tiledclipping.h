#pragma once
// One operation of the clipping library on closed paths, worked out tile by tile, so that its
// cost grows with the size of the drawing and not with how many of its contours overlap.
//
// The library builds its result's contours (strictly simple, their holes linked to their
// outlines) in time that grows with the square of the contours it has open at once: on a
// drawing of thousands of overlapping paths, minutes. Here the drawing's box is cut in four
// until each tile holds few edges; every path is cut at the tiles' borders (its edges first
// split where they cross a border, so that each piece lies in one tile and both tiles see the
// same points), the pieces of each tile go through the library on their own, and a path that
// only runs round a tile counts as the tile filled so many times.
//
// The result holds the contours of all tiles: they do not cross, but the parts of neighbouring
// tiles meet along the tiles' borders, so they describe the result as what they cover an odd
// number of times; regionContours, without closing step seams (done here in each tile), makes
// one contour of each outline and hole of it. A result of few edges is the library's own, with
// StrictlySimple set.
//
// Throws the library's exception for coordinates beyond its range, as the library does.
#include <clipper.hpp>

// Tiles with at most this many edges go through the library whole.
constexpr size_t TileEdges = 200;

ClipperLib::Paths tiledClip(ClipperLib::ClipType type, const ClipperLib::Paths &subject,
                            ClipperLib::PolyFillType subjectFill, const ClipperLib::Paths &clip,
                            ClipperLib::PolyFillType clipFill, size_t tileEdges = TileEdges);
