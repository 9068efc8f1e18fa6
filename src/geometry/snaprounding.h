#pragma once
// What snap rounding makes of a drawing's edges, for the tests to compare with a plain reading
// of it (see snapRoundedClip).
#include <clipper.hpp>

#include <vector>

// The paths' edges, each from its lower to its higher end in point order (x, then y), edges on
// the same stretch joined: each bent through the hot points whose squares it runs through, in
// the order it comes to them, and cut at the hot points it only touches but then passes right
// over. One path for each edge, from one end to the other.
std::vector<ClipperLib::Path> snapRoundedEdges(const ClipperLib::Paths &paths);
