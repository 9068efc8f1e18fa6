#include "geometry/regioncontours.h"

#include "geometry/clipwork.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

// Products of coordinate differences in the library's range need more than 64 bits.
using Wide = __int128;

bool samePoint(const IntPoint &a, const IntPoint &b)
{
    return a.X == b.X && a.Y == b.Y;
}

bool pointLess(const IntPoint &a, const IntPoint &b)
{
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

// Whether p lies on the segment from a to b, and is neither end.
bool insideEdge(const IntPoint &p, const IntPoint &a, const IntPoint &b)
{
    const Wide ux = b.X - a.X, uy = b.Y - a.Y, vx = p.X - a.X, vy = p.Y - a.Y;
    if (ux * vy != uy * vx)
        return false;
    const Wide along = ux * vx + uy * vy;
    return along > 0 && along < ux * ux + uy * uy;
}

// The contours with every corner that lies inside an edge (of another contour or of its own)
// made a corner of that edge as well, so that stretches the contours share begin and end at
// corners of both. The corners are found through a grid of about as many cells as corners.
Paths withCornersOnEdges(const Paths &contours)
{
    std::vector<IntPoint> corners;
    for (const Path &contour : contours)
        corners.insert(corners.end(), contour.begin(), contour.end());
    if (corners.size() < 3)
        return contours;
    cInt minX = corners.front().X, maxX = minX, minY = corners.front().Y, maxY = minY;
    for (const IntPoint &p : corners) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    const double side = std::max(double(maxX) - double(minX), double(maxY) - double(minY));
    const cInt cell = std::max<cInt>(1, cInt(side / std::sqrt(double(corners.size())) + 1));
    const cInt columns = (maxX - minX) / cell + 1, rows = (maxY - minY) / cell + 1;
    using Entry = std::pair<cInt, IntPoint>; // cell, corner
    std::vector<Entry> byCell;
    byCell.reserve(corners.size());
    for (const IntPoint &p : corners)
        byCell.emplace_back(((p.Y - minY) / cell) * columns + (p.X - minX) / cell, p);
    std::sort(byCell.begin(), byCell.end(),
              [](const Entry &a, const Entry &b) { return a.first != b.first ? a.first < b.first : pointLess(a.second, b.second); });

    Paths result;
    result.reserve(contours.size());
    bool changed = false;
    std::vector<IntPoint> found;
    for (const Path &contour : contours) {
        Path split;
        split.reserve(contour.size());
        for (size_t i = 0; i < contour.size(); ++i) {
            const IntPoint &a = contour[i], &b = contour[(i + 1) % contour.size()];
            split.push_back(a);
            found.clear();
            // The cells along the edge, column by column, with a row to spare on either side.
            const cInt left = std::min(a.X, b.X), right = std::max(a.X, b.X);
            for (cInt column = (left - minX) / cell; column <= (right - minX) / cell; ++column) {
                double low = double(std::min(a.Y, b.Y)), high = double(std::max(a.Y, b.Y));
                if (a.X != b.X) {
                    const double x0 = std::max(double(minX) + double(column) * double(cell), double(left));
                    const double x1 = std::min(x0 + double(cell), double(right));
                    const double slope = (double(b.Y) - double(a.Y)) / (double(b.X) - double(a.X));
                    const double y0 = double(a.Y) + slope * (x0 - double(a.X));
                    const double y1 = double(a.Y) + slope * (x1 - double(a.X));
                    low = std::max(low, std::min(y0, y1));
                    high = std::min(high, std::max(y0, y1));
                }
                const cInt firstRow = std::max<cInt>(0, cInt((low - double(minY)) / double(cell)) - 1);
                const cInt lastRow = std::min<cInt>(rows - 1, cInt((high - double(minY)) / double(cell)) + 1);
                for (cInt row = firstRow; row <= lastRow; ++row) {
                    const cInt key = row * columns + column;
                    auto at = std::lower_bound(byCell.begin(), byCell.end(), key,
                                               [](const Entry &e, cInt k) { return e.first < k; });
                    for (; at != byCell.end() && at->first == key; ++at) {
                        if (insideEdge(at->second, a, b))
                            found.push_back(at->second);
                    }
                }
            }
            if (found.empty())
                continue;
            changed = true;
            const auto along = [&](const IntPoint &p) {
                return Wide(p.X - a.X) * (b.X - a.X) + Wide(p.Y - a.Y) * (b.Y - a.Y);
            };
            std::sort(found.begin(), found.end(), [&](const IntPoint &p, const IntPoint &q) { return along(p) < along(q); });
            found.erase(std::unique(found.begin(), found.end(), samePoint), found.end());
            split.insert(split.end(), found.begin(), found.end());
        }
        result.push_back(std::move(split));
    }
    return changed ? result : contours;
}

} // namespace

Paths withStepSeamsClosed(const Paths &contours, const std::function<bool(const IntPoint &)> &fixed)
{
    using Step = std::pair<IntPoint, IntPoint>;
    const auto stepLess = [](const Step &s, const Step &t) {
        return !samePoint(s.first, t.first) ? pointLess(s.first, t.first) : pointLess(s.second, t.second);
    };
    std::vector<Step> steps;
    for (const Path &contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const IntPoint &a = contour[i], &b = contour[(i + 1) % contour.size()];
            if (!samePoint(a, b) && std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1 && !(fixed && (fixed(a) || fixed(b))))
                steps.emplace_back(a, b);
        }
    }
    std::sort(steps.begin(), steps.end(), stepLess);
    // Each corner of a seam goes to the smallest corner it is joined with.
    std::map<std::pair<cInt, cInt>, IntPoint> joinedTo;
    const auto root = [&](IntPoint p) {
        for (auto at = joinedTo.find({p.X, p.Y}); at != joinedTo.end(); at = joinedTo.find({p.X, p.Y}))
            p = at->second;
        return p;
    };
    for (const Step &step : steps) {
        if (!std::binary_search(steps.begin(), steps.end(), Step(step.second, step.first), stepLess))
            continue;
        const IntPoint a = root(step.first), b = root(step.second);
        if (!samePoint(a, b))
            joinedTo[pointLess(a, b) ? std::make_pair(b.X, b.Y) : std::make_pair(a.X, a.Y)] = pointLess(a, b) ? a : b;
    }
    if (joinedTo.empty())
        return contours;
    Paths result;
    result.reserve(contours.size());
    for (const Path &contour : contours) {
        Path moved;
        moved.reserve(contour.size());
        for (const IntPoint &p : contour) {
            const IntPoint q = root(p);
            if (moved.empty() || !samePoint(moved.back(), q))
                moved.push_back(q);
        }
        while (moved.size() > 1 && samePoint(moved.back(), moved.front()))
            moved.pop_back();
        result.push_back(std::move(moved));
    }
    return result;
}

namespace {

// A stretch of the border between two corners, its ends in point order.
struct Segment
{
    IntPoint a, b;
};

// The stretches the contours run along an odd number of times: the border of the region they
// cover an odd number of times. Stretches run an even number of times lie inside or outside it.
std::vector<Segment> borderOf(const Paths &contours)
{
    std::vector<Segment> all;
    for (const Path &contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            IntPoint a = contour[i], b = contour[(i + 1) % contour.size()];
            if (samePoint(a, b))
                continue;
            if (pointLess(b, a))
                std::swap(a, b);
            all.push_back({a, b});
        }
    }
    std::sort(all.begin(), all.end(), [](const Segment &s, const Segment &t) {
        return !samePoint(s.a, t.a) ? pointLess(s.a, t.a) : pointLess(s.b, t.b);
    });
    std::vector<Segment> border;
    for (size_t i = 0; i < all.size();) {
        size_t j = i + 1;
        while (j < all.size() && samePoint(all[j].a, all[i].a) && samePoint(all[j].b, all[i].b))
            ++j;
        if ((j - i) % 2)
            border.push_back(all[i]);
        i = j;
    }
    return border;
}

// The half-turn a direction lies in: 0 from the positive x axis up to the negative one, else 1.
int halfTurn(const IntPoint &d)
{
    return (d.Y > 0 || (d.Y == 0 && d.X > 0)) ? 0 : 1;
}

// Orders directions counterclockwise from the positive x axis (y up).
bool turnsLess(const IntPoint &a, const IntPoint &b)
{
    const int ha = halfTurn(a), hb = halfTurn(b);
    if (ha != hb)
        return ha < hb;
    return Wide(a.X) * b.Y > Wide(a.Y) * b.X;
}

// Whether b goes straight on from a to c.
bool straight(const IntPoint &a, const IntPoint &b, const IntPoint &c)
{
    const Wide ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
    return ux * vy == uy * vx && ux * vx + uy * vy > 0;
}

Path withoutStraightCorners(const Path &loop)
{
    Path kept;
    kept.reserve(loop.size());
    for (const IntPoint &p : loop) {
        kept.push_back(p);
        while (kept.size() >= 3 && straight(kept[kept.size() - 3], kept[kept.size() - 2], kept.back()))
            kept.erase(kept.end() - 2);
    }
    while (kept.size() >= 3 && straight(kept[kept.size() - 2], kept.back(), kept.front()))
        kept.pop_back();
    while (kept.size() >= 3 && straight(kept.back(), kept.front(), kept[1]))
        kept.erase(kept.begin());
    return kept;
}

} // namespace

Paths regionContours(const Paths &contours, bool closeStepSeams)
{
    const Paths cornered = withCornersOnEdges(contours);
    const std::vector<Segment> border = borderOf(closeStepSeams ? withStepSeamsClosed(cornered) : cornered);
    // Half-edges: 2s runs segment s from a to b, 2s + 1 from b to a.
    const size_t halves = 2 * border.size();
    const auto origin = [&](size_t h) -> const IntPoint & { return h % 2 ? border[h / 2].b : border[h / 2].a; };
    const auto target = [&](size_t h) -> const IntPoint & { return h % 2 ? border[h / 2].a : border[h / 2].b; };
    const auto direction = [&](size_t h) { return IntPoint(target(h).X - origin(h).X, target(h).Y - origin(h).Y); };

    // Around each corner, the half-edges leaving it counterclockwise; a corner of the border has
    // an even number, which the region's inside and outside take turns between.
    std::vector<size_t> around(halves);
    for (size_t h = 0; h < halves; ++h)
        around[h] = h;
    std::sort(around.begin(), around.end(), [&](size_t g, size_t h) {
        return !samePoint(origin(g), origin(h)) ? pointLess(origin(g), origin(h)) : turnsLess(direction(g), direction(h));
    });
    std::vector<size_t> place(halves), cornerBegin(halves), cornerEnd(halves);
    for (size_t begin = 0; begin < halves;) {
        size_t end = begin + 1;
        while (end < halves && samePoint(origin(around[end]), origin(around[begin])))
            ++end;
        if ((end - begin) % 2)
            return contours; // crossing contours: nothing sound can be built from them
        for (size_t i = begin; i < end; ++i) {
            place[around[i]] = i;
            cornerBegin[around[i]] = begin;
            cornerEnd[around[i]] = end;
        }
        begin = end;
    }

    // Loops of the border that never cross themselves: at each corner, neighbours in the turn
    // are paired. The inside lies on one side all along such a loop.
    std::vector<size_t> pairedWith(halves);
    for (size_t i = 0; i < halves; i += 2) {
        pairedWith[around[i]] = around[i + 1];
        pairedWith[around[i + 1]] = around[i];
    }
    std::vector<std::vector<size_t>> loops;
    std::vector<bool> inLoop(border.size(), false);
    for (size_t s = 0; s < border.size(); ++s) {
        if (inLoop[s])
            continue;
        std::vector<size_t> loop;
        size_t h = 2 * s;
        do {
            loop.push_back(h);
            inLoop[h / 2] = true;
            h = pairedWith[h ^ 1];
        } while (h != 2 * s);
        loops.push_back(std::move(loop));
    }

    // Which side of each loop is inside: a ray from the middle of one of its slanted or upright
    // edges, to the right, crosses the rest of the border an odd number of times exactly when
    // the point just right of that edge is inside. One sweep upward answers every loop, on
    // coordinates doubled so that the middles are whole.
    struct Query
    {
        cInt x2, y2; // the middle, doubled
        size_t segment;
        size_t loop;
        bool upward;
    };
    std::vector<Query> queries;
    for (size_t l = 0; l < loops.size(); ++l) {
        for (size_t h : loops[l]) {
            if (origin(h).Y != target(h).Y) {
                queries.push_back({origin(h).X + target(h).X, origin(h).Y + target(h).Y, h / 2, l, target(h).Y > origin(h).Y});
                break;
            }
        }
    }
    std::sort(queries.begin(), queries.end(), [](const Query &a, const Query &b) { return a.y2 < b.y2; });
    std::vector<size_t> byLow;
    for (size_t s = 0; s < border.size(); ++s) {
        if (border[s].a.Y != border[s].b.Y)
            byLow.push_back(s);
    }
    const auto low = [&](size_t s) { return std::min(border[s].a.Y, border[s].b.Y); };
    const auto high = [&](size_t s) { return std::max(border[s].a.Y, border[s].b.Y); };
    std::sort(byLow.begin(), byLow.end(), [&](size_t s, size_t t) { return low(s) < low(t); });
    std::vector<bool> reversed(loops.size(), false), answered(loops.size(), false);
    std::vector<size_t> active;
    size_t next = 0;
    for (const Query &q : queries) {
        // Segments whose height holds the ray's, lowest end included and highest not.
        for (; next < byLow.size() && Wide(low(byLow[next])) * 2 <= q.y2; ++next)
            active.push_back(byLow[next]);
        size_t crossings = 0;
        for (size_t i = 0; i < active.size();) {
            const size_t s = active[i];
            if (Wide(high(s)) * 2 <= q.y2) {
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            ++i;
            if (s == q.segment)
                continue;
            const IntPoint &p = border[s].a.Y < border[s].b.Y ? border[s].a : border[s].b;
            const IntPoint &r = border[s].a.Y < border[s].b.Y ? border[s].b : border[s].a;
            // The middle lies left of the upward segment.
            if (Wide(r.X - p.X) * (Wide(q.y2) - 2 * Wide(p.Y)) > Wide(r.Y - p.Y) * (Wide(q.x2) - 2 * Wide(p.X)))
                ++crossings;
        }
        // Just right of the edge is inside with an odd count; the left of an upward edge is the
        // other side. The loop must have the inside on its left.
        const bool rightInside = crossings % 2 == 1;
        reversed[q.loop] = q.upward ? rightInside : !rightInside;
        answered[q.loop] = true;
    }

    // Each stretch of the border, the way that has the inside on its left.
    std::vector<BorderEdge> edges;
    edges.reserve(border.size());
    for (size_t l = 0; l < loops.size(); ++l) {
        if (!answered[l])
            continue;
        for (size_t h : loops[l]) {
            const size_t running = reversed[l] ? h ^ 1 : h;
            edges.push_back({origin(running), target(running)});
        }
    }
    return contoursOfBorder(edges);
}

// What the heap takes for a block of its own beyond what it holds, and for a node of a map of
// corners.
constexpr size_t HeapBlockBytes = 16;
constexpr size_t MapNodeBytes = 64;

Paths contoursOfBorder(const std::vector<BorderEdge> &edges, BorderWalks *walks, ClipWork *work)
{
    ClipWork unchecked(false);
    ClipWork &checks = work ? *work : unchecked;
    // The lists here, asked for first; then the contours made, and the corners of the walk
    // under way, as they grow.
    const size_t listed = edges.size() * (3 * sizeof(uint32_t) + 1 + (walks ? sizeof(int32_t) : 0));
    checks.setPhase(0);
    if (!checks.take(listed))
        return {};
    size_t made = 0;
    checks.setPhase(listed);
    // The edges in order of the corner they leave.
    std::vector<uint32_t> leaving(edges.size());
    for (uint32_t e = 0; e < edges.size(); ++e)
        leaving[e] = e;
    if (!checks.sort(leaving.begin(), leaving.end(), [&](uint32_t e, uint32_t f) { return pointLess(edges[e].from, edges[f].from); }))
        return {};
    const auto direction = [](const BorderEdge &e) { return IntPoint(e.to.X - e.from.X, e.to.Y - e.from.Y); };

    // Each edge arriving at a corner goes on by the first edge leaving it clockwise from the way
    // it came: the one across the piece of inside it has on its left. So parts that meet at the
    // corner keep apart, and each walk goes round one part's border.
    std::vector<uint32_t> after(edges.size());
    std::vector<bool> branching(edges.size(), false); // leaves a corner that others leave too
    for (uint32_t e = 0; e < edges.size(); ++e) {
        const IntPoint &corner = edges[e].to;
        const auto first = std::lower_bound(leaving.begin(), leaving.end(), corner,
                                            [&](uint32_t f, const IntPoint &p) { return pointLess(edges[f].from, p); });
        auto last = first;
        while (last != leaving.end() && samePoint(edges[*last].from, corner))
            ++last;
        if (!checks.step(size_t(last - first)))
            return {};
        if (first == last)
            return {}; // not a border: nothing sound can be built from it
        if (last - first == 1) {
            after[e] = *first;
            continue;
        }
        // Clockwise from the way back: first the half-turn clockwise of it (the way back's
        // opposite included), then the other.
        const IntPoint back(edges[e].from.X - corner.X, edges[e].from.Y - corner.Y);
        const auto half = [&](const IntPoint &d) {
            const Wide across = Wide(back.X) * d.Y - Wide(back.Y) * d.X;
            return across < 0 || (across == 0 && Wide(back.X) * d.X + Wide(back.Y) * d.Y < 0) ? 0 : 1;
        };
        uint32_t best = *first;
        IntPoint bestWay = direction(edges[best]);
        for (auto at = first + 1; at != last; ++at) {
            const IntPoint way = direction(edges[*at]);
            const int h = half(way), bestHalf = half(bestWay);
            if (h < bestHalf || (h == bestHalf && Wide(bestWay.X) * way.Y - Wide(bestWay.Y) * way.X > 0)) {
                best = *at;
                bestWay = way;
            }
        }
        after[e] = best;
        for (auto at = first; at != last; ++at)
            branching[*at] = true;
    }

    // The walks, each cut into loops where it comes back to a corner: what lies between two
    // visits is a hole, or a part of its own.
    Paths result;
    std::vector<bool> walked(edges.size(), false);
    std::map<std::pair<cInt, cInt>, size_t> visited;
    std::vector<uint32_t> openEdges;
    if (walks) {
        walks->ofEdge.assign(edges.size(), -1);
        walks->ofContour.clear();
    }
    for (uint32_t start = 0, walk = 0; start < edges.size(); ++start) {
        if (walked[start])
            continue;
        const int32_t thisWalk = int32_t(walk++);
        openEdges.clear();
        visited.clear();
        // The loop of the walk's edges from `at` on.
        const auto cut = [&](size_t at) {
            Path loop;
            loop.reserve(openEdges.size() - at);
            for (size_t i = at; i < openEdges.size(); ++i)
                loop.push_back(edges[openEdges[i]].from);
            loop = withoutStraightCorners(loop);
            if (loop.size() >= 3) {
                if (walks)
                    walks->ofContour.push_back(thisWalk);
                made += ClipWork::bytesOf(loop) + sizeof(Path) + HeapBlockBytes;
                result.push_back(std::move(loop));
            }
            openEdges.resize(at);
        };
        for (uint32_t e = start; !walked[e]; e = after[e]) {
            checks.setPhase(listed + made + ClipWork::bytesOf(result) + ClipWork::bytesOf(openEdges) + visited.size() * MapNodeBytes);
            if (!checks.step())
                return {};
            walked[e] = true;
            if (walks)
                walks->ofEdge[e] = thisWalk;
            const IntPoint &p = edges[e].from;
            if (branching[e]) {
                const auto [again, first] = visited.emplace(std::make_pair(p.X, p.Y), openEdges.size());
                if (!first) {
                    const size_t at = again->second;
                    for (size_t i = at + 1; i < openEdges.size(); ++i) {
                        const IntPoint &q = edges[openEdges[i]].from;
                        visited.erase(std::make_pair(q.X, q.Y));
                    }
                    // The visit at `at` stays for the rest of the walk: the edge leaving it now.
                    cut(at);
                    openEdges.push_back(e);
                    continue;
                }
            }
            openEdges.push_back(e);
        }
        cut(0);
    }
    return result;
}

Paths filledOutlines(const Paths &contours)
{
    // The outlines' edges turned round: each runs with the outside of the region on its left.
    // Outlines meet at points, also where a corner of one lies on an edge of another: the edge
    // gets that corner too.
    Paths outlines;
    for (const Path &contour : contours) {
        if (contour.size() >= 3 && Orientation(contour))
            outlines.push_back(contour);
    }
    outlines = withCornersOnEdges(outlines);
    std::vector<Segment> edges; // a to b, the way it runs
    for (const Path &contour : outlines) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const IntPoint &a = contour[(i + 1) % n], &b = contour[i];
            if (!samePoint(a, b))
                edges.push_back({a, b});
        }
    }
    const size_t count = edges.size();
    const auto direction = [&](size_t e) { return IntPoint(edges[e].b.X - edges[e].a.X, edges[e].b.Y - edges[e].a.Y); };
    // Around each corner, both the edges leaving it and those arriving (as the way back along
    // them, 2e + 1), counterclockwise.
    std::vector<size_t> around(2 * count);
    for (size_t h = 0; h < 2 * count; ++h)
        around[h] = h;
    const auto from = [&](size_t h) -> const IntPoint & { return h % 2 ? edges[h / 2].b : edges[h / 2].a; };
    const auto way = [&](size_t h) {
        const IntPoint d = direction(h / 2);
        return h % 2 ? IntPoint(-d.X, -d.Y) : d;
    };
    std::sort(around.begin(), around.end(), [&](size_t g, size_t h) {
        return !samePoint(from(g), from(h)) ? pointLess(from(g), from(h)) : turnsLess(way(g), way(h));
    });
    std::vector<size_t> place(2 * count), cornerBegin(2 * count), cornerEnd(2 * count);
    for (size_t begin = 0; begin < 2 * count;) {
        size_t end = begin + 1;
        while (end < 2 * count && samePoint(from(around[end]), from(around[begin])))
            ++end;
        for (size_t i = begin; i < end; ++i) {
            place[around[i]] = i;
            cornerBegin[around[i]] = begin;
            cornerEnd[around[i]] = end;
        }
        begin = end;
    }
    // Each edge goes on by the first edge leaving its end clockwise from the way back along it:
    // the walk keeps the same piece of outside on its left, and goes round the border of one
    // piece of outside (the unbounded one, or a gap the region encloses).
    std::vector<size_t> after(count, 0);
    for (size_t e = 0; e < count; ++e) {
        const size_t back = 2 * e + 1, begin = cornerBegin[back], size = cornerEnd[back] - begin;
        for (size_t k = 1; k <= size; ++k) {
            const size_t candidate = around[begin + (place[back] - begin + size - k) % size];
            if (candidate % 2 == 0) {
                after[e] = candidate / 2;
                break;
            }
        }
    }
    // The walks, cut into loops where they come back to a corner. A loop that runs clockwise
    // goes round a piece of the region from outside; one that runs counterclockwise goes round
    // a gap from inside it.
    std::vector<Path> aroundPieces;
    std::vector<bool> walked(count, false);
    std::map<std::pair<cInt, cInt>, size_t> visited;
    const auto keep = [&](Path loop) {
        loop = withoutStraightCorners(loop);
        if (loop.size() >= 3 && !Orientation(loop))
            aroundPieces.push_back(std::move(loop));
    };
    for (size_t start = 0; start < count; ++start) {
        if (walked[start])
            continue;
        Path open;
        visited.clear();
        for (size_t e = start; !walked[e]; e = after[e]) {
            walked[e] = true;
            const IntPoint &p = edges[e].a;
            if (cornerEnd[2 * e] - cornerBegin[2 * e] > 2) {
                const auto [again, first] = visited.emplace(std::make_pair(p.X, p.Y), open.size());
                if (!first) {
                    const size_t at = again->second;
                    for (auto i = open.begin() + long(at) + 1; i != open.end(); ++i)
                        visited.erase(std::make_pair(i->X, i->Y));
                    keep(Path(open.begin() + long(at), open.end()));
                    open.resize(at + 1);
                    continue;
                }
            }
            open.push_back(p);
        }
        keep(open);
    }

    // A piece whose loop lies inside another piece's loop is inside what is filled. Every loop
    // runs clockwise, so a point inside k of them has winding number -k: a ray to the right
    // from the middle of a slanted or upright edge of each loop counts the other loops' edges it
    // crosses, with their directions, on coordinates doubled so that the middles are whole.
    struct Query
    {
        cInt x2, y2;
        size_t loop;
    };
    struct Edge
    {
        IntPoint low, high; // by y
        int sign;           // +1 running up
        size_t loop;
    };
    std::vector<Query> queries;
    std::vector<Edge> all;
    for (size_t l = 0; l < aroundPieces.size(); ++l) {
        const Path &loop = aroundPieces[l];
        bool asked = false;
        for (size_t i = 0, n = loop.size(); i < n; ++i) {
            const IntPoint &a = loop[i], &b = loop[(i + 1) % n];
            if (a.Y == b.Y)
                continue;
            if (!asked)
                queries.push_back({a.X + b.X, a.Y + b.Y, l});
            asked = true;
            all.push_back(a.Y < b.Y ? Edge{a, b, 1, l} : Edge{b, a, -1, l});
        }
    }
    std::sort(queries.begin(), queries.end(), [](const Query &a, const Query &b) { return a.y2 < b.y2; });
    std::sort(all.begin(), all.end(), [](const Edge &a, const Edge &b) { return a.low.Y < b.low.Y; });
    std::vector<bool> inside(aroundPieces.size(), false);
    std::vector<size_t> active;
    size_t next = 0;
    for (const Query &q : queries) {
        for (; next < all.size() && Wide(all[next].low.Y) * 2 <= q.y2; ++next)
            active.push_back(next);
        long winding = 0;
        for (size_t i = 0; i < active.size();) {
            const Edge &edge = all[active[i]];
            if (Wide(edge.high.Y) * 2 <= q.y2) {
                active[i] = active.back();
                active.pop_back();
                continue;
            }
            ++i;
            if (edge.loop == q.loop)
                continue;
            const IntPoint &p = edge.low, &r = edge.high;
            if (Wide(r.X - p.X) * (Wide(q.y2) - 2 * Wide(p.Y)) > Wide(r.Y - p.Y) * (Wide(q.x2) - 2 * Wide(p.X)))
                winding += edge.sign;
        }
        inside[q.loop] = winding != 0;
    }
    Paths filled;
    for (size_t l = 0; l < aroundPieces.size(); ++l) {
        if (!inside[l])
            filled.emplace_back(aroundPieces[l].rbegin(), aroundPieces[l].rend());
    }
    return filled;
}
