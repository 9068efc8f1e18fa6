#include "geometry/regionclipping.h"

#include "geometry/clipwork.h"
#include "geometry/regioncontours.h"
#include "geometry/snaprounding.h"
#include "platform/largepages.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <deque>
#include <set>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

// Coordinates within SnapRoundingRange: differences within 2^41, so products of two within 2^83
// and the crossings' numerators within 2^125.
using Wide = __int128;

bool pointLess(const IntPoint &a, const IntPoint &b)
{
    return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

bool samePoint(const IntPoint &a, const IntPoint &b)
{
    return a.X == b.X && a.Y == b.Y;
}

// Positive when c lies left of the line from a to b, negative right of it, zero on it.
Wide orientation(const IntPoint &a, const IntPoint &b, const IntPoint &c)
{
    return Wide(b.X - a.X) * (c.Y - a.Y) - Wide(b.Y - a.Y) * (c.X - a.X);
}

int sign(Wide v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The largest whole number at most n / d; d > 0.
Wide floorDivided(Wide n, Wide d)
{
    Wide q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

// An edge between two corners, a before b in point order, with how many more times the subject's
// (0) and the clip's (1) paths run it from a to b than back.
struct Edge
{
    IntPoint a, b;
    int runs[2];
};

// An edge of the drawing that runs along a stretch of the snap-rounded border with others.
struct Fragment
{
    uint32_t source; // the edge it is a part of
    int runs[2];
};

// The stretches more than one edge of the drawing run along after snap rounding: those edges lay
// apart before, with thin pieces between them that snap rounding closed.
struct Stacks
{
    std::vector<uint32_t> piece;        // the stretch's place among the pieces
    std::vector<uint32_t> begin{0};     // its fragments: begin[k] to begin[k + 1]
    std::vector<Fragment> fragments;
};

// Sorted edges on the same stretch become one, their runs summed; those whose runs cancel go.
// Of those, the ones no longer than a grid step go to `seams` when it is given. With stacks (and
// sources, the edge of the drawing each came from): the stretches more than one edge runs along,
// which stay also where their runs cancel.
void mergeSameStretches(std::vector<Edge> &edges, std::vector<Edge> *seams, const std::vector<uint32_t> *sources = nullptr,
                        Stacks *stacks = nullptr)
{
    size_t kept = 0;
    for (size_t i = 0; i < edges.size();) {
        const size_t start = i;
        Edge sum = edges[i];
        for (++i; i < edges.size() && samePoint(edges[i].a, sum.a) && samePoint(edges[i].b, sum.b); ++i) {
            sum.runs[0] += edges[i].runs[0];
            sum.runs[1] += edges[i].runs[1];
        }
        const bool cancelled = sum.runs[0] == 0 && sum.runs[1] == 0;
        if (cancelled && seams && std::abs(sum.b.X - sum.a.X) <= 1 && std::abs(sum.b.Y - sum.a.Y) <= 1)
            seams->push_back(sum);
        if (stacks && i - start > 1) {
            stacks->piece.push_back(uint32_t(kept));
            for (size_t k = start; k < i; ++k)
                stacks->fragments.push_back({(*sources)[k], {edges[k].runs[0], edges[k].runs[1]}});
            stacks->begin.push_back(uint32_t(stacks->fragments.size()));
            edges[kept++] = sum;
        } else if (!cancelled) {
            edges[kept++] = sum;
        }
    }
    edges.resize(kept);
}

// The point t / den of the way along an edge, exact; den > 0.
struct Fraction
{
    int64_t num, den;
    bool open; // the bound itself is left out
};

// Compares bounds: a lower bound that leaves its value out lies after one that keeps it.
int compare(const Fraction &a, const Fraction &b)
{
    const Wide l = Wide(a.num) * b.den, r = Wide(b.num) * a.den;
    return l < r ? -1 : l > r ? 1 : 0;
}

// Where an edge from p to q (coordinates doubled) is within the stretch lo <= x < hi of one
// axis (closed: lo <= x <= hi): narrows [lower, upper] to it. False when nothing is left of it.
bool narrow(int64_t p, int64_t q, int64_t lo, int64_t hi, bool closed, Fraction &lower, Fraction &upper)
{
    const int64_t d = q - p;
    if (d == 0)
        return p >= lo && (closed ? p <= hi : p < hi);
    // Bounds for t of lo and hi; with d < 0 they swap, and so does which one is open.
    Fraction atLo{lo - p, d, false}, atHi{hi - p, d, !closed};
    if (d < 0) {
        atLo = {p - lo, -d, false};
        atHi = {p - hi, -d, !closed};
        std::swap(atLo, atHi);
    }
    // Now atLo bounds t from below and atHi from above.
    const int below = compare(atLo, lower);
    if (below > 0 || (below == 0 && atLo.open))
        lower = atLo;
    const int above = compare(atHi, upper);
    if (above < 0 || (above == 0 && atHi.open))
        upper = atHi;
    const int span = compare(lower, upper);
    return span < 0 || (span == 0 && !lower.open && !upper.open);
}

// Whether the edge runs through the unit square round the grid point c: the points at most
// half a unit below or left of c and less than half a unit above or right of it (closed: at most
// half a unit every way). `entry` is where along the edge it comes into the square.
bool runsThrough(const Edge &e, const IntPoint &c, bool closed, Fraction &entry)
{
    Fraction lower{0, 1, false}, upper{1, 1, false};
    if (!narrow(2 * e.a.X, 2 * e.b.X, 2 * c.X - 1, 2 * c.X + 1, closed, lower, upper)
        || !narrow(2 * e.a.Y, 2 * e.b.Y, 2 * c.Y - 1, 2 * c.Y + 1, closed, lower, upper))
        return false;
    entry = lower;
    return true;
}

struct Box
{
    cInt x0, y0, x1, y1;
};

// Whether the edge meets the box, its border included.
bool meets(const Edge &e, const Box &box)
{
    if (e.b.X < box.x0 || e.a.X > box.x1 || std::max(e.a.Y, e.b.Y) < box.y0 || std::min(e.a.Y, e.b.Y) > box.y1)
        return false;
    const int s0 = sign(orientation(e.a, e.b, {box.x0, box.y0})), s1 = sign(orientation(e.a, e.b, {box.x1, box.y0}));
    const int s2 = sign(orientation(e.a, e.b, {box.x1, box.y1})), s3 = sign(orientation(e.a, e.b, {box.x0, box.y1}));
    return !((s0 > 0 && s1 > 0 && s2 > 0 && s3 > 0) || (s0 < 0 && s1 < 0 && s2 < 0 && s3 < 0));
}

// An edge runs through the square round a grid point that it does not end at.
struct Passage
{
    IntPoint point;
    uint32_t edge;
    bool through; // else it only touches the square's upper or right side
};

// The grid points where edges cross or end ("hot" points), and the edges that run through the
// squares round them, found tile by tile: the drawing's box is cut in four until each tile meets
// few edges, or until cutting no longer divides them (a bundle of edges running along one
// another meets every quarter it passes through), and the edges that meet a tile are tried
// against each other. A tile takes every edge that passes within two units of it, so that it
// sees both edges of every crossing whose square reaches into it; it keeps only the hot points in
// its own box, lower and left sides included, upper and right ones not, so each hot point, and
// each edge's passage of it, is found in one tile only.
class Noder : ClipWork::Gauge
{
public:
    Noder(const std::vector<Edge> &edges, ClipWork &work, Crowding *crowding = nullptr)
        : edges(edges)
        , work(work)
        , crowding(crowding)
    {
    }

    // In blocks: a list of millions never has to be copied whole to grow.
    std::deque<Passage> passages;

    // False when the work is to stop.
    bool run()
    {
        if (edges.empty())
            return true;
        // What the tiles' lists hold is told at every ask, as they grow.
        work.setPhase(0);
        work.setGauge(this);
        Box box{edges.front().a.X, edges.front().a.Y, edges.front().a.X, edges.front().a.Y};
        std::vector<uint32_t> all(edges.size());
        for (uint32_t i = 0; i < edges.size(); ++i) {
            all[i] = i;
            const Edge &e = edges[i];
            box.x0 = std::min(box.x0, e.a.X);
            box.x1 = std::max(box.x1, e.b.X);
            box.y0 = std::min({box.y0, e.a.Y, e.b.Y});
            box.y1 = std::max({box.y1, e.a.Y, e.b.Y});
        }
        // Every corner within the box, the upper and right sides left out.
        ++box.x1;
        ++box.y1;
        split(box, all, 0);
        work.setGauge(nullptr);
        hot = {};
        near = {};
        work.setPhase(bytes());
        return !work.stopped();
    }

private:
    static constexpr size_t TileEdges = 24;
    static constexpr int MaxDepth = 36;
    static constexpr cInt Margin = 2;
    // Hot points per slab where a tile has many: see passagesBySlabs.
    static constexpr size_t SlabPoints = 32;
    // Parts of edges in a tile from which their order may find their crossings: see
    // crossingsByOrder.
    static constexpr size_t CrowdedParts = 32;
    // Lists of this many bytes or more are asked for before they are made.
    static constexpr size_t LargeList = size_t(1) << 20;

    // The box round the part of an edge that lies near a tile.
    struct Part
    {
        double x0, y0, x1, y1;
        uint32_t edge;
    };

    const std::vector<Edge> &edges;
    ClipWork &work;
    Crowding *const crowding;
    size_t crossings = 0; // found so far, for crowding
    std::vector<IntPoint> hot;
    std::vector<Part> near;
    size_t listed = 0; // the bytes of the tiles' lists of edges
    size_t local = 0;  // the bytes of the lists of the tile's step under way

    size_t bytes() const override
    {
        return ClipWork::bytesOf(passages) + ClipWork::bytesOf(hot) + ClipWork::bytesOf(near) + listed + local;
    }

    // The lists of a tile's step, counted in `local` while they live.
    struct LocalLists
    {
        explicit LocalLists(Noder &noder)
            : noder(noder)
        {
        }
        ~LocalLists() { noder.local = 0; }
        Noder &noder;
    };

    static bool owns(const Box &box, const IntPoint &p)
    {
        return p.X >= box.x0 && p.X < box.x1 && p.Y >= box.y0 && p.Y < box.y1;
    }

    void split(const Box &box, const std::vector<uint32_t> &inside, int depth)
    {
        if (!work.step(inside.size()))
            return;
        if (inside.size() <= TileEdges || depth >= MaxDepth || box.x1 - box.x0 < 4 || box.y1 - box.y0 < 4) {
            tile(box, inside);
            return;
        }
        const cInt xm = box.x0 + (box.x1 - box.x0) / 2, ym = box.y0 + (box.y1 - box.y0) / 2;
        const Box quarters[4] = {{box.x0, box.y0, xm, ym}, {xm, box.y0, box.x1, ym}, {box.x0, ym, xm, box.y1}, {xm, ym, box.x1, box.y1}};
        // The quarters' lists take each edge at most four times.
        const size_t mostParted = 4 * inside.size() * sizeof(uint32_t);
        if (mostParted >= LargeList && !work.take(mostParted))
            return;
        std::vector<uint32_t> parts[4];
        for (uint32_t index : inside) {
            const Edge &e = edges[index];
            const cInt low = std::min(e.a.Y, e.b.Y), high = std::max(e.a.Y, e.b.Y);
            // The quarters whose grown boxes the edge's box reaches into.
            const bool left = e.a.X <= xm + Margin, right = e.b.X >= xm - Margin;
            const bool top = low <= ym + Margin, bottom = high >= ym - Margin;
            const bool reaches[4] = {left && top, right && top, left && bottom, right && bottom};
            const int count = reaches[0] + reaches[1] + reaches[2] + reaches[3];
            for (int q = 0; q < 4; ++q) {
                if (!reaches[q])
                    continue;
                const Box &quarter = quarters[q];
                const Box grown{quarter.x0 - Margin, quarter.y0 - Margin, quarter.x1 + Margin, quarter.y1 + Margin};
                const bool within = e.a.X >= grown.x0 && e.b.X <= grown.x1 && low >= grown.y0 && high <= grown.y1;
                if (count == 1 || within || meets(e, grown))
                    parts[q].push_back(index);
            }
        }
        // Where the quarters take every edge twice on the whole, they repeat the tile's work.
        const size_t taken = parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size();
        if (taken >= 2 * inside.size()) {
            tile(box, inside);
            return;
        }
        size_t parted = 0;
        for (const std::vector<uint32_t> &part : parts)
            parted += ClipWork::bytesOf(part);
        listed += parted;
        for (int q = 0; q < 4; ++q) {
            if (!parts[q].empty()) {
                const std::vector<uint32_t> part = std::move(parts[q]);
                split(quarters[q], part, depth + 1);
            }
        }
        listed -= parted;
    }

    void tile(const Box &box, const std::vector<uint32_t> &inside)
    {
        hot.clear();
        near.clear();
        // The corners and the parts near the tile: each edge gives two of the one and one of
        // the other at most.
        const size_t mostListed = inside.size() * (2 * sizeof(IntPoint) + sizeof(Part));
        if (mostListed >= LargeList && !work.take(mostListed))
            return;
        for (uint32_t e : inside) {
            if (owns(box, edges[e].a))
                hot.push_back(edges[e].a);
            if (owns(box, edges[e].b))
                hot.push_back(edges[e].b);
        }
        // Crossings rounded into the box lie within a unit of it: only the edges' parts there can
        // cross in the tile. Each part's box, worked out in doubles and grown by a unit, holds it.
        const double gx0 = double(box.x0) - 1, gx1 = double(box.x1), gy0 = double(box.y0) - 1, gy1 = double(box.y1);
        double wide = 0, tall = 0;
        for (uint32_t index : inside) {
            const Edge &e = edges[index];
            const double ax = double(e.a.X), ay = double(e.a.Y), dx = double(e.b.X - e.a.X), dy = double(e.b.Y - e.a.Y);
            Part part{std::max(ax, gx0), 0, std::min(ax + dx, gx1), 0, index};
            if (part.x0 > part.x1)
                continue;
            const double ya = dx == 0 ? ay : ay + (part.x0 - ax) * dy / dx, yb = dx == 0 ? ay + dy : ay + (part.x1 - ax) * dy / dx;
            part.y0 = std::max(std::min(ya, yb) - 1, gy0);
            part.y1 = std::min(std::max(ya, yb) + 1, gy1);
            if (part.y0 > part.y1)
                continue;
            if (dx != 0 && dy != 0) {
                const double xa = ax + (part.y0 - ay) * dx / dy, xb = ax + (part.y1 - ay) * dx / dy;
                part.x0 = std::max(part.x0, std::min(xa, xb) - 1);
                part.x1 = std::min(part.x1, std::max(xa, xb) + 1);
                if (part.x0 > part.x1)
                    continue;
            }
            wide += part.x1 - part.x0;
            tall += part.y1 - part.y0;
            near.push_back(part);
        }
        // The crossing of two edges, if they cross inside both and it is rounded into the box.
        const auto cross = [&](const Edge &e, const Edge &f) {
            const Wide o1 = orientation(e.a, e.b, f.a), o2 = orientation(e.a, e.b, f.b);
            if ((o1 > 0) == (o2 > 0) || o1 == 0 || o2 == 0)
                return;
            const Wide o3 = orientation(f.a, f.b, e.a), o4 = orientation(f.a, f.b, e.b);
            if ((o3 > 0) == (o4 > 0) || o3 == 0 || o4 == 0)
                return;
            // At e.a + (e.b - e.a) * o3 / (o3 - o4), rounded to the grid point whose square holds
            // it; first roughly, to leave those far outside.
            const double t = double(o3) / (double(o3) - double(o4));
            const double roughX = double(e.a.X) + t * double(e.b.X - e.a.X), roughY = double(e.a.Y) + t * double(e.b.Y - e.a.Y);
            if (roughX < gx0 || roughX > gx1 || roughY < gy0 || roughY > gy1)
                return;
            const Wide den = o3 - o4;
            const Wide n = den > 0 ? o3 : -o3, d = den > 0 ? den : -den;
            const Wide x = Wide(e.a.X) * d + Wide(e.b.X - e.a.X) * n;
            const Wide y = Wide(e.a.Y) * d + Wide(e.b.Y - e.a.Y) * n;
            const IntPoint point(cInt(floorDivided(2 * x + d, 2 * d)), cInt(floorDivided(2 * y + d, 2 * d)));
            if (!owns(box, point))
                return;
            if (crowding && ++crossings > crowding->crossingsAtMost) {
                crowding->crowded = true;
                work.halt();
                return;
            }
            // A bundle's crossings may be millions: each block of them is asked for first.
            if (work.roomForOne(hot))
                hot.push_back(point);
        };
        if (near.size() < CrowdedParts || !crossingsByOrder(box, cross)) {
            if (!crossingsByBoxes(near, tall < wide, cross))
                return;
        }
        if (work.stopped())
            return;
        if (!work.sort(hot.begin(), hot.end(), pointLess))
            return;
        hot.erase(std::unique(hot.begin(), hot.end(), samePoint), hot.end());
        if (hot.size() <= 8 * SlabPoints) {
            for (uint32_t index : inside) {
                const Edge &e = edges[index];
                const cInt low = std::min(e.a.Y, e.b.Y), high = std::max(e.a.Y, e.b.Y);
                for (auto at = std::lower_bound(hot.begin(), hot.end(), IntPoint(e.a.X - 1, low - 1), pointLess);
                     at != hot.end() && at->X <= e.b.X + 1; ++at) {
                    if (!work.step())
                        return;
                    if (at->Y >= low - 1 && at->Y <= high + 1)
                        tryPassage(index, *at);
                }
            }
        } else {
            passagesBySlabs(inside, false);
            passagesBySlabs(inside, true);
        }
    }

    // Pairs of parts whose boxes meet, by a sweep across the axis the parts span less of
    // (acrossY: they span less of y). False when the work is to stop.
    template<typename Cross>
    bool crossingsByBoxes(std::vector<Part> &parts, bool acrossY, const Cross &cross)
    {
        if (!work.sort(parts.begin(), parts.end(), [acrossY](const Part &p, const Part &q) { return acrossY ? p.y0 < q.y0 : p.x0 < q.x0; }))
            return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part &pi = parts[i];
            for (size_t j = i + 1; j < parts.size() && (acrossY ? parts[j].y0 <= pi.y1 : parts[j].x0 <= pi.x1); ++j) {
                if (!work.step())
                    return false;
                const Part &pj = parts[j];
                if (!(acrossY ? (pj.x1 < pi.x0 || pj.x0 > pi.x1) : (pj.y1 < pi.y0 || pj.y0 > pi.y1)))
                    cross(edges[pi.edge], edges[pj.edge]);
            }
        }
        return true;
    }

    // In a crowded tile, most parts run right across it, as a bundle does: two of those cross
    // in the tile exactly where their order across differs between its two sides, and an
    // insertion sort from the one order to the other meets each such pair once, in time that
    // grows with the parts and their crossings, where the pairs whose boxes meet grow with the
    // square of the bundle. The other parts are tried against each other by their boxes, and
    // against the parts across from where their place on the near side lets them reach their
    // box. False, with nothing tried, when too few parts run across.
    template<typename Cross>
    bool crossingsByOrder(const Box &box, const Cross &cross)
    {
        // No two edges cross at the lowest or highest coordinate of their ends, nor on the grown
        // box's sides: the crossings that count lie strictly between u0 and u1 along each axis.
        cInt x0 = box.x1, x1 = box.x0 - 1, y0 = box.y1, y1 = box.y0 - 1;
        for (const Part &p : near) {
            const Edge &e = edges[p.edge];
            x0 = std::min(x0, e.a.X);
            x1 = std::max(x1, e.b.X);
            y0 = std::min({y0, e.a.Y, e.b.Y});
            y1 = std::max({y1, e.a.Y, e.b.Y});
        }
        x0 = std::max(x0, box.x0 - 1);
        x1 = std::min(x1, box.x1);
        y0 = std::max(y0, box.y0 - 1);
        y1 = std::min(y1, box.y1);
        if (x0 >= x1 || y0 >= y1)
            return false;
        // Parts that run from one side to the other, their edges too.
        const auto acrossX = [&](const Part &p) {
            const Edge &e = edges[p.edge];
            return p.x0 <= double(x0) && p.x1 >= double(x1) && e.a.X <= x0 && e.b.X >= x1;
        };
        const auto acrossY = [&](const Part &p) {
            const Edge &e = edges[p.edge];
            return p.y0 <= double(y0) && p.y1 >= double(y1) && std::min(e.a.Y, e.b.Y) <= y0 && std::max(e.a.Y, e.b.Y) >= y1;
        };
        size_t alongX = 0, alongY = 0;
        for (const Part &p : near) {
            alongX += acrossX(p);
            alongY += acrossY(p);
        }
        const bool byX = alongX >= alongY;
        if (4 * std::max(alongX, alongY) < near.size())
            return false;
        // Along u (x with byX, else y) from u0 to u1, across v; each line from its end p of
        // the lower u, v at u0 being (p.v du + (u0 - p.u) dv) / du.
        const cInt u0 = byX ? x0 : y0, u1 = byX ? x1 : y1;
        struct Line
        {
            Wide at0, at1; // v at u0 and u1 times du
            int64_t du;
            double v0, v1, slope;
            uint32_t part;
        };
        const size_t mostListed = near.size() * (sizeof(Line) + sizeof(Part));
        if (mostListed >= LargeList && !work.take(mostListed))
            return true;
        std::vector<Line> lines;
        std::vector<Part> rest;
        const LocalLists lists(*this);
        double lowest = 0, highest = 0; // the slopes
        for (uint32_t k = 0; k < near.size(); ++k) {
            const Part &part = near[k];
            if (!(byX ? acrossX(part) : acrossY(part))) {
                rest.push_back(part);
                continue;
            }
            const Edge &e = edges[part.edge];
            const bool up = byX || e.a.Y <= e.b.Y;
            const IntPoint &p = up ? e.a : e.b, &q = up ? e.b : e.a;
            const cInt pu = byX ? p.X : p.Y, pv = byX ? p.Y : p.X;
            const int64_t du = byX ? q.X - p.X : q.Y - p.Y, dv = byX ? q.Y - p.Y : q.X - p.X;
            Line line{Wide(pv) * du + Wide(u0 - pu) * dv, Wide(pv) * du + Wide(u1 - pu) * dv, du, 0, 0, double(dv) / double(du), k};
            line.v0 = double(line.at0) / double(du);
            line.v1 = double(line.at1) / double(du);
            lowest = lines.empty() ? line.slope : std::min(lowest, line.slope);
            highest = lines.empty() ? line.slope : std::max(highest, line.slope);
            lines.push_back(line);
        }
        local = ClipWork::bytesOf(lines) + ClipWork::bytesOf(rest);
        // Exactly, the doubles first where they are far enough apart to tell.
        const auto less = [](const Wide &a, double av, const Line &l, const Wide &b, double bv, const Line &m) {
            if (std::abs(av - bv) > (std::abs(av) + std::abs(bv)) * 1e-14 + 1e-300)
                return av < bv;
            return a * m.du < b * l.du;
        };
        const auto lessAt0 = [&](const Line &l, const Line &m) { return less(l.at0, l.v0, l, m.at0, m.v0, m); };
        const auto lessAt1 = [&](const Line &l, const Line &m) { return less(l.at1, l.v1, l, m.at1, m.v1, m); };
        if (!work.sort(lines.begin(), lines.end(), lessAt0))
            return true;
        // Each other part against the lines across that can reach its box, found in the order
        // on the side nearer to it: there a line's v lies within its slope times the part's
        // distance from that side of the box's v (and a unit more, for the doubles' errors). A
        // part's box may reach a unit past that side, where the distance turns negative.
        const auto againstLines = [&](bool far) {
            for (const Part &part : rest) {
                const double pu0 = byX ? part.x0 : part.y0, pu1 = byX ? part.x1 : part.y1;
                if ((pu1 - double(u0) > double(u1) - pu0) != far)
                    continue;
                const double d0 = far ? double(u1) - pu0 : pu0 - double(u0), d1 = far ? double(u1) - pu1 : pu1 - double(u0);
                const double least = std::min({lowest * d0, lowest * d1, highest * d0, highest * d1});
                const double most = std::max({lowest * d0, lowest * d1, highest * d0, highest * d1});
                const double pv0 = byX ? part.y0 : part.x0, pv1 = byX ? part.y1 : part.x1;
                const double from = far ? pv0 + least - 1 : pv0 - most - 1;
                const double to = far ? pv1 + most + 1 : pv1 - least + 1;
                auto at = std::lower_bound(lines.begin(), lines.end(), from,
                                           [far](const Line &l, double v) { return (far ? l.v1 : l.v0) < v; });
                for (; at != lines.end() && (far ? at->v1 : at->v0) <= to; ++at) {
                    if (!work.step())
                        return false;
                    const Part &other = near[at->part];
                    if (!(other.x1 < part.x0 || other.x0 > part.x1 || other.y1 < part.y0 || other.y0 > part.y1))
                        cross(edges[part.edge], edges[other.edge]);
                }
            }
            return true;
        };
        if (!againstLines(false) || !crossingsByBoxes(rest, byX, cross))
            return true;
        for (size_t i = 1; i < lines.size(); ++i) {
            const Line line = lines[i];
            size_t j = i;
            for (; j > 0 && lessAt1(line, lines[j - 1]); --j) {
                if (!work.step())
                    return true;
                cross(edges[near[lines[j - 1].part].edge], edges[near[line.part].edge]);
                lines[j] = lines[j - 1];
            }
            lines[j] = line;
        }
        againstLines(true);
        return true;
    }

    // The passage of the edge through the square round the hot point, if it has one.
    void tryPassage(uint32_t index, const IntPoint &point)
    {
        const Edge &e = edges[index];
        if (samePoint(point, e.a) || samePoint(point, e.b))
            return;
        // Half a unit each way from the point moves it across the edge's line by at most half
        // the sum of the edge's spans.
        const Wide across = orientation(e.a, e.b, point);
        if (2 * (across < 0 ? -across : across) > Wide(e.b.X - e.a.X) + std::abs(e.b.Y - e.a.Y))
            return;
        Fraction entry{};
        if (runsThrough(e, point, false, entry))
            passages.push_back({point, index, true});
        else if (runsThrough(e, point, true, entry))
            passages.push_back({point, index, false});
    }

    // Where a tile has many hot points (a bundle of edges crossing one another all along), the
    // hot points cut into slabs across one axis, each slab's points in order of the other axis:
    // an edge tries, in each slab its span reaches, only the points within a unit or two of
    // where it runs there. A slab takes a few dozen points, and more where they spread far
    // across, about one for every four units, so that the few units round an edge's course hold
    // about one of them and a long edge has no more slabs to go through than it needs. Edges that run more along x than along y take
    // the slabs across x (steep false), the others those across y.
    void passagesBySlabs(const std::vector<uint32_t> &inside, bool steep)
    {
        const auto along = [steep](const IntPoint &p) { return steep ? p.Y : p.X; };
        const auto across = [steep](const IntPoint &p) { return steep ? p.X : p.Y; };
        // The points, and a slab's begin and ends for each few of them.
        const size_t mostListed = hot.size() * (sizeof(IntPoint) + sizeof(size_t) + 2 * sizeof(cInt));
        if (mostListed >= LargeList && !work.take(mostListed))
            return;
        const LocalLists lists(*this);
        std::vector<IntPoint> points = hot;
        local = ClipWork::bytesOf(points);
        if (steep)
            if (!work.sort(points.begin(), points.end(), [](const IntPoint &p, const IntPoint &q) { return p.Y != q.Y ? p.Y < q.Y : p.X < q.X; }))
                return;
        // Slab k holds points[begin[k]] to points[begin[k + 1]], in order across.
        std::vector<size_t> begin;
        for (size_t i = 0; i < points.size();) {
            begin.push_back(i);
            size_t j = i;
            cInt low = across(points[i]), high = low;
            for (; j < points.size(); ++j) {
                if (j - i >= SlabPoints && size_t(high - low) <= 4 * (j - i) && along(points[j]) != along(points[j - 1]))
                    break;
                low = std::min(low, across(points[j]));
                high = std::max(high, across(points[j]));
            }
            if (!work.sort(points.begin() + long(i), points.begin() + long(j),
                           [&](const IntPoint &p, const IntPoint &q) { return across(p) < across(q); }))
                return;
            i = j;
        }
        begin.push_back(points.size());
        std::vector<cInt> first(begin.size() - 1), last(begin.size() - 1); // along, per slab
        for (size_t k = 0; k + 1 < begin.size(); ++k) {
            first[k] = along(points[begin[k]]);
            last[k] = first[k];
            for (size_t i = begin[k]; i < begin[k + 1]; ++i) {
                first[k] = std::min(first[k], along(points[i]));
                last[k] = std::max(last[k], along(points[i]));
            }
        }
        local = ClipWork::bytesOf(points) + ClipWork::bytesOf(begin) + 2 * ClipWork::bytesOf(first);
        for (uint32_t index : inside) {
            const Edge &e = edges[index];
            const cInt dx = e.b.X - e.a.X, dy = e.b.Y - e.a.Y;
            if ((std::abs(dy) > dx) != steep)
                continue;
            // From p to q along the slabs' axis (p before q), as doubles for finding points
            // near it: the exact tests decide.
            const IntPoint p = steep && dy < 0 ? e.b : e.a, q = steep && dy < 0 ? e.a : e.b;
            const double from = double(along(p)), to = double(along(q));
            const double start = double(across(p)), slope = to > from ? (double(across(q)) - start) / (to - from) : 0.0;
            const auto at = [&](double x) { return start + slope * (std::min(std::max(x, from), to) - from); };
            size_t k = size_t(std::lower_bound(last.begin(), last.end(), along(p) - 1) - last.begin());
            for (; k < first.size() && first[k] <= along(q) + 1; ++k) {
                if (!work.step())
                    return;
                const double y0 = at(double(first[k])), y1 = at(double(last[k]));
                const double low = std::min(y0, y1) - 2, high = std::max(y0, y1) + 2;
                const auto lowest = std::lower_bound(points.begin() + long(begin[k]), points.begin() + long(begin[k + 1]), low,
                                                     [&](const IntPoint &h, double v) { return double(across(h)) < v; });
                for (auto h = lowest; h != points.begin() + long(begin[k + 1]) && double(across(*h)) <= high; ++h) {
                    if (!work.step())
                        return;
                    if (along(*h) >= along(p) - 1 && along(*h) <= along(q) + 1)
                        tryPassage(index, *h);
                }
            }
        }
    }
};

// Whether p lies on the segment from a to b, and is neither end.
bool insideSegment(const IntPoint &p, const IntPoint &a, const IntPoint &b)
{
    if (orientation(a, b, p) != 0)
        return false;
    const Wide along = Wide(p.X - a.X) * (b.X - a.X) + Wide(p.Y - a.Y) * (b.Y - a.Y);
    return along > 0 && along < Wide(b.X - a.X) * (b.X - a.X) + Wide(b.Y - a.Y) * (b.Y - a.Y);
}

// Cuts the bent edge at each touched hot point that lies inside one of its pieces, the first
// such piece along it. The bent points lie within a unit of the edge in the order their squares
// come along it, so how far along the edge each lies tells which pieces may hold a point.
bool cutAtTouchedPoints(const Edge &edge, const std::vector<IntPoint> &touching, std::vector<IntPoint> &bent, ClipWork &work)
{
    const auto along = [&](const IntPoint &p) {
        return Wide(p.X - edge.a.X) * (edge.b.X - edge.a.X) + Wide(p.Y - edge.a.Y) * (edge.b.Y - edge.a.Y);
    };
    const size_t n = bent.size();
    // The most along of the points up to each one, and the least from each one on.
    std::vector<Wide> upTo(n), from(n);
    for (size_t k = 0; k < n; ++k)
        upTo[k] = k ? std::max(upTo[k - 1], along(bent[k])) : along(bent[k]);
    for (size_t k = n; k-- > 0;)
        from[k] = k + 1 < n ? std::min(from[k + 1], along(bent[k])) : along(bent[k]);
    std::vector<std::pair<size_t, IntPoint>> cuts;
    for (const IntPoint &point : touching) {
        const Wide s = along(point);
        // Piece k, from bent[k] to bent[k + 1], can hold the point only where its ends' distances
        // along the edge are on either side of the point's.
        size_t k = size_t(std::lower_bound(upTo.begin() + 1, upTo.end(), s) - upTo.begin()) - 1;
        for (; k + 1 < n && from[k] <= s; ++k) {
            if (!work.step())
                return false;
            if (insideSegment(point, bent[k], bent[k + 1])) {
                cuts.emplace_back(k, point);
                break;
            }
        }
    }
    if (cuts.empty())
        return true;
    const auto on = [&](const std::pair<size_t, IntPoint> &c) {
        const IntPoint &a = bent[c.first], &b = bent[c.first + 1];
        return Wide(c.second.X - a.X) * (b.X - a.X) + Wide(c.second.Y - a.Y) * (b.Y - a.Y);
    };
    std::sort(cuts.begin(), cuts.end(), [&](const auto &c, const auto &d) { return c.first != d.first ? c.first < d.first : on(c) < on(d); });
    std::vector<IntPoint> cutBent;
    cutBent.reserve(n + cuts.size());
    for (size_t k = 0, c = 0; k < n; ++k) {
        cutBent.push_back(bent[k]);
        for (; c < cuts.size() && cuts[c].first == k; ++c)
            cutBent.push_back(cuts[c].second);
    }
    bent.swap(cutBent);
    return true;
}

// What the sweep that counts windings takes for each piece (see windingsAbove): the set's node,
// the piece's place in it, its windings, where it starts and ends, and with `below` the piece
// below it.
constexpr size_t windingBytes(bool below)
{
    return 48 + sizeof(void *) + sizeof(std::pair<int, int>) + 2 * sizeof(uint32_t) + sizeof(std::pair<IntPoint, uint32_t>)
           + (below ? sizeof(int64_t) : 0);
}

// The edges bent through the hot points they pass, cut there: pieces that cross nowhere, each
// once, with the runs of all edges along it added up. Pieces that no path runs more one way than
// the other are left out; those one step long go to `seams`. With stacks: the pieces several
// edges run along, kept also where their runs cancel (see mergeSameStretches). False, with
// nothing in `all`, when the work is to stop.
bool snapRounded(const std::vector<Edge> &edges, ClipWork &work, std::vector<Edge> &all, std::vector<Edge> &seams,
                 Stacks *stacks = nullptr, std::vector<Path> *bents = nullptr, Crowding *crowding = nullptr)
{
    all.clear();
    Noder noder(edges, work, crowding);
    if (!noder.run())
        return false;
    std::deque<Passage> &passages = noder.passages;
    // The lists of the pieces, asked for before any of them is taken: where a bundle's crossings
    // are too many, the work stops here, not after seconds more of it.
    const size_t piecesToCome = passages.size() + edges.size();
    if (!work.take((edges.size() + piecesToCome) * sizeof(Edge) + 2 * (edges.size() + 1) * sizeof(size_t)
                   + (stacks ? 3 * piecesToCome * sizeof(uint32_t) : 0)))
        return false;
    // The passages by edge, put in place.
    std::vector<size_t> first(edges.size() + 1, 0);
    for (const Passage &p : passages)
        ++first[p.edge + 1];
    for (size_t e = 0; e < edges.size(); ++e)
        first[e + 1] += first[e];
    work.setPhase(ClipWork::bytesOf(passages) + 2 * ClipWork::bytesOf(first));
    {
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (size_t e = 0; e < edges.size(); ++e) {
            if (!work.step(first[e + 1] - next[e]))
                return false;
            while (next[e] < first[e + 1]) {
                Passage p = passages[next[e]];
                while (p.edge != e)
                    std::swap(p, passages[next[p.edge]++]);
                passages[next[e]++] = p;
            }
        }
    }
    const auto edgeLess = [](const Edge &p, const Edge &q) {
        return !samePoint(p.a, q.a) ? pointLess(p.a, q.a) : pointLess(p.b, q.b);
    };
    // The edges that pass no hot point stay whole, in order; the pieces of the others are put in
    // order and joined to them.
    std::vector<Edge> whole, pieces;
    std::vector<uint32_t> wholeSource, pieceSource; // with stacks
    whole.reserve(edges.size());
    pieces.reserve(passages.size() + edges.size());
    if (stacks)
        pieceSource.reserve(pieces.capacity());
    std::vector<std::pair<Fraction, IntPoint>> through;
    std::vector<IntPoint> touching, bent;
    for (size_t i = 0, e = 0; e < edges.size(); ++e) {
        if (!work.step())
            return false;
        const Edge &edge = edges[e];
        if (i == passages.size() || passages[i].edge != e) {
            if (bents)
                bents->push_back({edge.a, edge.b});
            whole.push_back(edge);
            if (stacks)
                wholeSource.push_back(uint32_t(e));
            continue;
        }
        through.clear();
        touching.clear();
        for (; i < passages.size() && passages[i].edge == e; ++i) {
            Fraction entry{};
            if (!passages[i].through)
                touching.push_back(passages[i].point);
            else if (runsThrough(edge, passages[i].point, false, entry))
                through.emplace_back(entry, passages[i].point);
        }
        bent.clear();
        bent.push_back(edge.a);
        // The squares come one after the other along the edge.
        std::sort(through.begin(), through.end(), [](const auto &p, const auto &q) {
            const int c = compare(p.first, q.first);
            return c != 0 ? c < 0 : !p.first.open && q.first.open;
        });
        for (const auto &p : through)
            bent.push_back(p.second);
        bent.push_back(edge.b);
        // A bent edge may pass right over a hot point whose square the edge only touched: the
        // piece is cut there too, the first piece that has the point inside.
        if (!touching.empty() && !cutAtTouchedPoints(edge, touching, bent, work))
            return false;
        if (bents)
            bents->push_back(bent);
        for (size_t k = 0; k + 1 < bent.size(); ++k) {
            const IntPoint &p = bent[k], &q = bent[k + 1];
            if (!samePoint(p, q) && stacks)
                pieceSource.push_back(uint32_t(e));
            if (pointLess(p, q))
                pieces.push_back({p, q, {edge.runs[0], edge.runs[1]}});
            else if (pointLess(q, p))
                pieces.push_back({q, p, {-edge.runs[0], -edge.runs[1]}});
        }
    }
    passages = {};
    if (!stacks) {
        // The whole edges go into the room kept behind the pieces (each passage adds at most one
        // piece to its edge), merged in from the back.
        work.setPhase(ClipWork::bytesOf(whole) + ClipWork::bytesOf(pieces));
        if (!work.sort(pieces.begin(), pieces.end(), edgeLess))
            return false;
        size_t w = whole.size(), p = pieces.size();
        pieces.resize(w + p);
        for (size_t at = w + p; w > 0;) {
            if (p > 0 && !edgeLess(pieces[p - 1], whole[w - 1]))
                pieces[--at] = pieces[--p];
            else
                pieces[--at] = whole[--w];
        }
        whole = {};
        all.swap(pieces);
        // Pieces on the same stretch become one.
        mergeSameStretches(all, &seams);
        return true;
    }
    work.setPhase(ClipWork::bytesOf(whole) + ClipWork::bytesOf(pieces) + ClipWork::bytesOf(wholeSource)
                  + ClipWork::bytesOf(pieceSource) + (whole.size() + pieces.size()) * (sizeof(Edge) + sizeof(uint32_t)));
    if (!work.ask())
        return false;
    all.resize(whole.size() + pieces.size());
    // The same, each piece with the edge it came from.
    std::vector<uint32_t> order(pieces.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    if (!work.sort(order.begin(), order.end(), [&](uint32_t k, uint32_t l) { return edgeLess(pieces[k], pieces[l]); })) {
        all.clear();
        return false;
    }
    std::vector<uint32_t> sources(all.size());
    for (size_t w = 0, k = 0, at = 0; at < all.size(); ++at) {
        if (k == order.size() || (w < whole.size() && !edgeLess(pieces[order[k]], whole[w]))) {
            all[at] = whole[w];
            sources[at] = wholeSource[w++];
        } else {
            all[at] = pieces[order[k]];
            sources[at] = pieceSource[order[k++]];
        }
    }
    mergeSameStretches(all, &seams, &sources, stacks);
    return true;
}

// The half-turn a direction lies in: 0 from the positive x axis up to the negative one, else 1.
int halfTurn(const IntPoint &d)
{
    return (d.Y > 0 || (d.Y == 0 && d.X > 0)) ? 0 : 1;
}

// Where two edges cross close to a corner, the crossing may come to a grid point a step from
// it, and both edges bend through both points: instead of crossing at a point they run along a
// step, both ways. The parts on either side of the crossing, which met at a point, are then
// joined across the step. Such a step is taken for the point it stands for: the border's corners
// at its ends become one, the smaller, where the border's edges then still leave that corner in
// ways of their own, the inside and the outside taking turns between them. False when the work
// is to stop.
bool closeSeams(std::vector<BorderEdge> &border, const std::vector<Edge> &seams, ClipWork &work)
{
    if (seams.empty())
        return true;
    // Each end of a seam, and the smallest corner it is joined with; for the smallest, the box
    // round the corners joined with it.
    struct Joined
    {
        IntPoint corner, to;
        IntPoint low, high;
    };
    work.setPhase(0);
    if (!work.take(2 * seams.size() * sizeof(Joined)))
        return false;
    std::vector<Joined> joined;
    for (const Edge &seam : seams) {
        joined.push_back({seam.a, seam.a, seam.a, seam.a});
        joined.push_back({seam.b, seam.b, seam.b, seam.b});
    }
    const auto cornerLess = [](const Joined &j, const Joined &k) { return pointLess(j.corner, k.corner); };
    std::sort(joined.begin(), joined.end(), cornerLess);
    joined.erase(std::unique(joined.begin(), joined.end(), [](const Joined &j, const Joined &k) { return samePoint(j.corner, k.corner); }),
                 joined.end());
    const auto lookUp = [&](const IntPoint &p) -> Joined * {
        const auto at = std::lower_bound(joined.begin(), joined.end(), Joined{p, p, p, p}, cornerLess);
        return at != joined.end() && samePoint(at->corner, p) ? &*at : nullptr;
    };
    const auto root = [&](IntPoint p) {
        for (Joined *at = lookUp(p); at && !samePoint(at->to, p); at = lookUp(p))
            p = at->to;
        return p;
    };
    // Corners join only within a square of a step: a chain of seams would move a corner several
    // steps, past edges of the border that run between the grid points on its way.
    for (const Edge &seam : seams) {
        const IntPoint a = root(seam.a), b = root(seam.b);
        if (samePoint(a, b))
            continue;
        Joined &kept = *lookUp(pointLess(a, b) ? a : b), &gone = *lookUp(pointLess(a, b) ? b : a);
        const IntPoint low(std::min(kept.low.X, gone.low.X), std::min(kept.low.Y, gone.low.Y));
        const IntPoint high(std::max(kept.high.X, gone.high.X), std::max(kept.high.Y, gone.high.Y));
        if (high.X - low.X > 1 || high.Y - low.Y > 1)
            continue;
        gone.to = kept.corner;
        kept.low = low;
        kept.high = high;
    }
    for (Joined &j : joined)
        j.to = root(j.corner);
    const auto moved = [&](const IntPoint &p) {
        const Joined *at = lookUp(p);
        return at ? at->to : p;
    };
    std::vector<uint32_t> touching; // the edges with an end at a seam
    for (uint32_t e = 0; e < border.size(); ++e) {
        if (lookUp(border[e].from) || lookUp(border[e].to))
            touching.push_back(e);
    }
    work.setPhase(ClipWork::bytesOf(joined) + ClipWork::bytesOf(touching) + touching.size() * 2 * (sizeof(IntPoint) * 3 + 8));
    if (!work.ask())
        return false;

    // The edges at each joined corner, leaving it (out) or coming to it.
    struct End
    {
        IntPoint corner, way;
        bool out;
    };
    std::vector<End> ends;
    for (uint32_t e : touching) {
        const BorderEdge &edge = border[e];
        const IntPoint from = moved(edge.from), to = moved(edge.to);
        const IntPoint way(to.X - from.X, to.Y - from.Y);
        if (lookUp(edge.from))
            ends.push_back({from, way, true});
        if (lookUp(edge.to))
            ends.push_back({to, IntPoint(-way.X, -way.Y), false});
    }
    std::sort(ends.begin(), ends.end(), [](const End &e, const End &f) {
        if (!samePoint(e.corner, f.corner))
            return pointLess(e.corner, f.corner);
        const int he = halfTurn(e.way), hf = halfTurn(f.way);
        return he != hf ? he < hf : Wide(e.way.X) * f.way.Y > Wide(e.way.Y) * f.way.X;
    });
    // Corners where that fails keep their own places.
    std::vector<IntPoint> unsound;
    for (size_t begin = 0; begin < ends.size();) {
        size_t end = begin + 1;
        while (end < ends.size() && samePoint(ends[end].corner, ends[begin].corner))
            ++end;
        if (!work.step(end - begin))
            return false;
        bool sound = true;
        for (size_t i = begin; i < end && sound; ++i) {
            const End &e = ends[i], &f = ends[i + 1 < end ? i + 1 : begin];
            const bool sameWay = Wide(e.way.X) * f.way.Y == Wide(e.way.Y) * f.way.X && Wide(e.way.X) * f.way.X + Wide(e.way.Y) * f.way.Y > 0;
            sound = !(e.way.X == 0 && e.way.Y == 0) && (end - begin == 1 || (e.out != f.out && !sameWay));
        }
        if (!sound)
            unsound.push_back(ends[begin].corner);
        begin = end;
    }
    // An edge whose end moves sweeps over the triangle between its old and new places: a corner
    // of the border there would end up on the other side of it, or on it.
    // Only corners within the spans along x of the edges that move can be swept over.
    std::vector<std::pair<cInt, cInt>> spans;
    for (uint32_t e : touching) {
        const BorderEdge &edge = border[e];
        spans.emplace_back(std::min({edge.from.X, edge.to.X, moved(edge.from).X, moved(edge.to).X}),
                           std::max({edge.from.X, edge.to.X, moved(edge.from).X, moved(edge.to).X}));
    }
    std::sort(spans.begin(), spans.end());
    size_t joinedSpans = 0;
    for (const auto &span : spans) {
        if (joinedSpans > 0 && span.first <= spans[joinedSpans - 1].second)
            spans[joinedSpans - 1].second = std::max(spans[joinedSpans - 1].second, span.second);
        else
            spans[joinedSpans++] = span;
    }
    spans.resize(joinedSpans);
    const auto inSpans = [&](const IntPoint &p) {
        const auto at = std::upper_bound(spans.begin(), spans.end(), std::make_pair(p.X, std::numeric_limits<cInt>::max()));
        return at != spans.begin() && std::prev(at)->second >= p.X;
    };
    // The corners within them, two at most for each edge of the border.
    if (!work.take(2 * border.size() * sizeof(IntPoint)))
        return false;
    std::vector<IntPoint> corners;
    for (const BorderEdge &edge : border) {
        if (inSpans(edge.from))
            corners.push_back(edge.from);
        if (inSpans(edge.to))
            corners.push_back(edge.to);
    }
    if (!work.sort(corners.begin(), corners.end(), pointLess))
        return false;
    corners.erase(std::unique(corners.begin(), corners.end(), samePoint), corners.end());
    const auto sweepsOverACorner = [&](const IntPoint &fixed, const IntPoint &from, const IntPoint &to) {
        const cInt x0 = std::min({fixed.X, from.X, to.X}), x1 = std::max({fixed.X, from.X, to.X});
        const cInt y0 = std::min({fixed.Y, from.Y, to.Y}), y1 = std::max({fixed.Y, from.Y, to.Y});
        const Wide turn = orientation(fixed, from, to);
        for (auto at = std::lower_bound(corners.begin(), corners.end(), IntPoint(x0, y0), pointLess);
             at != corners.end() && at->X <= x1 && work.step(); ++at) {
            const IntPoint &p = *at;
            if (p.Y < y0 || p.Y > y1 || samePoint(p, fixed) || samePoint(p, from) || samePoint(p, to))
                continue;
            if (turn == 0) { // on the line: whether it lies between
                if (orientation(fixed, to, p) == 0)
                    return true;
                continue;
            }
            const Wide a = orientation(fixed, from, p), b = orientation(from, to, p), c = orientation(to, fixed, p);
            if (turn > 0 ? (a >= 0 && b >= 0 && c >= 0) : (a <= 0 && b <= 0 && c <= 0))
                return true;
        }
        return false;
    };
    for (uint32_t e : touching) {
        const BorderEdge &edge = border[e];
        const IntPoint from = moved(edge.from), to = moved(edge.to);
        if (!samePoint(from, edge.from) && (sweepsOverACorner(edge.to, edge.from, from) || sweepsOverACorner(from, edge.to, to)))
            unsound.push_back(from);
        if (!samePoint(to, edge.to) && (sweepsOverACorner(edge.from, edge.to, to) || sweepsOverACorner(to, edge.from, from)))
            unsound.push_back(to);
    }
    if (work.stopped())
        return false;
    std::sort(unsound.begin(), unsound.end(), pointLess);
    for (Joined &j : joined) {
        if (std::binary_search(unsound.begin(), unsound.end(), j.to, pointLess))
            j.to = j.corner;
    }
    bool degenerate = false;
    for (uint32_t e : touching) {
        BorderEdge &edge = border[e];
        edge = {moved(edge.from), moved(edge.to)};
        degenerate = degenerate || samePoint(edge.from, edge.to);
    }
    if (degenerate)
        border.erase(std::remove_if(border.begin(), border.end(), [](const BorderEdge &e) { return samePoint(e.from, e.to); }),
                     border.end());
    return true;
}

bool fills(int winding, PolyFillType fill)
{
    switch (fill) {
    case pftEvenOdd:
        return winding % 2 != 0;
    case pftNonZero:
        return winding != 0;
    case pftPositive:
        return winding > 0;
    case pftNegative:
        return winding < 0;
    }
    return false;
}

// The pieces' windings: a sweep in point order (x, then y) keeps the pieces it is across in
// order from below to above. They cross nowhere, so that order holds while they are in it; the
// winding just above a piece is the winding just above the one below it plus the piece's runs.
// Gives, for each piece, the windings above it (on the left of a to b). With pieceBelow: for
// each piece, the piece right below it where it starts (-1 for none). False when the work is to
// stop.
//
// Pieces may also run along one another on one line, or start inside another one (as a border
// whose corners were moved might): such pieces are told apart all the same, so that each has a
// place of its own in the sweep. One that starts on another's line
// goes by where it heads; of two on one line, the one that started later (or, starting at the
// same point, comes later in the list) lies above, so that a piece coming into the sweep never
// goes below one that is there already on its line, whose windings are known.
bool windingsAbove(const std::vector<Edge> &pieces, ClipWork &work, std::vector<std::pair<int, int>> &above,
                   std::vector<int64_t> *pieceBelow = nullptr)
{
    // Whether piece f lies below piece g where both are in the sweep.
    const auto below = [&](uint32_t f, uint32_t g) {
        if (f == g)
            return false;
        const Edge &e = pieces[f], &h = pieces[g];
        if (samePoint(e.a, h.a)) {
            const int turn = sign(orientation(e.a, e.b, h.b));
            return turn != 0 ? turn > 0 : f < g;
        }
        // The one that started later, by the side of the other's line where it starts, or
        // else where it heads.
        const bool later = pointLess(h.a, e.a);
        const Edge &first = later ? h : e, &next = later ? e : h;
        int side = sign(orientation(first.a, first.b, next.a));
        if (side == 0)
            side = sign(orientation(first.a, first.b, next.b));
        if (side == 0)
            return !later;
        // side > 0: the later one lies above the first.
        return later ? side < 0 : side > 0;
    };
    struct Order
    {
        const std::vector<Edge> *pieces;
        const decltype(below) *less;
        using is_transparent = void;
        bool operator()(uint32_t f, uint32_t g) const { return (*less)(f, g); }
        // A piece lies below a point left of it.
        bool operator()(uint32_t f, const IntPoint &p) const
        {
            return orientation((*pieces)[f].a, (*pieces)[f].b, p) > 0;
        }
        bool operator()(const IntPoint &p, uint32_t f) const
        {
            return orientation((*pieces)[f].a, (*pieces)[f].b, p) < 0;
        }
    };
    // The set's nodes, at most one for each piece, and the lists here, asked for first.
    work.setPhase(0);
    if (!work.take(pieces.size() * windingBytes(pieceBelow != nullptr)))
        return false;
    work.setPhase(pieces.size() * windingBytes(pieceBelow != nullptr));
    std::set<uint32_t, Order> across(Order{&pieces, &below});
    if (pieceBelow)
        pieceBelow->assign(pieces.size(), -1);
    std::vector<std::set<uint32_t, Order>::iterator> at(pieces.size());
    above.assign(pieces.size(), {0, 0});

    // pieces is in order of a; those starting at a point go from below to above.
    std::vector<uint32_t> starting(pieces.size());
    for (uint32_t i = 0; i < pieces.size(); ++i)
        starting[i] = i;
    for (size_t i = 0; i < starting.size();) {
        size_t j = i + 1;
        while (j < starting.size() && samePoint(pieces[j].a, pieces[i].a))
            ++j;
        if (j - i > 1 && !work.sort(starting.begin() + long(i), starting.begin() + long(j), below))
            return false;
        if (!work.step(j - i))
            return false;
        i = j;
    }
    std::vector<std::pair<IntPoint, uint32_t>> ends(pieces.size());
    for (uint32_t i = 0; i < pieces.size(); ++i)
        ends[i] = {pieces[i].b, i};
    if (!work.sort(ends.begin(), ends.end(), [](const auto &x, const auto &y) { return pointLess(x.first, y.first); }))
        return false;
    std::vector<uint32_t> ending(pieces.size());
    for (size_t i = 0; i < ends.size(); ++i)
        ending[i] = ends[i].second;
    ends = {};
    for (size_t s = 0, e = 0; s < starting.size();) {
        if (!work.step(8))
            return false;
        const IntPoint p = pieces[starting[s]].a;
        for (; e < ending.size() && !pointLess(p, pieces[ending[e]].b); ++e)
            across.erase(at[ending[e]]);
        const auto next = across.lower_bound(p);
        for (; s < starting.size() && samePoint(pieces[starting[s]].a, p); ++s) {
            const uint32_t f = starting[s];
            // Right before the first piece not below p, unless f goes by another one through p.
            at[f] = across.insert(next, f);
            const int64_t under = at[f] != across.begin() ? int64_t(*std::prev(at[f])) : -1;
            std::pair<int, int> winding = under >= 0 ? above[size_t(under)] : std::pair<int, int>{0, 0};
            if (pieceBelow)
                (*pieceBelow)[f] = under;
            winding.first += pieces[f].runs[0];
            winding.second += pieces[f].runs[1];
            above[f] = winding;
        }
    }
    return true;
}

// The outlines of the region whose border runs round with the inside on its left, every gap it
// encloses filled: the loops that go round its pieces with the unbounded outside on their left.
// The border may hold walls, stretches run both ways: a part of the region too thin for the grid,
// which keeps the pieces of outside on either side of it apart. The outside's own walks keep
// each piece of outside apart from those it meets only at points, so a gap that meets the
// outside only at points is a piece of its own. Walks round the same piece of outside are
// found by what lies right below their edges: below each stretch with the outside under it is
// the outside right above the stretch below that, if any; the unbounded outside has none below.
// False when the work is to stop.
bool outlinesWithGapsFilled(const std::vector<BorderEdge> &border, ClipWork &work, Paths &outlines)
{
    outlines.clear();
    work.setPhase(0);
    if (!work.take(border.size() * sizeof(BorderEdge)))
        return false;
    std::vector<BorderEdge> outside;
    outside.reserve(border.size());
    for (const BorderEdge &edge : border)
        outside.push_back({edge.to, edge.from});
    BorderWalks walks;
    const size_t held = work.held();
    work.setHeld(held + ClipWork::bytesOf(outside));
    const Paths loops = contoursOfBorder(outside, &walks, &work);
    if (work.stopped())
        return false;
    if (loops.empty())
        return true;
    size_t loopBytes = 0;
    for (const Path &loop : loops)
        loopBytes += ClipWork::bytesOf(loop) + sizeof(Path);
    // The loops, the walks, and (asked for first) the stretches' keys, the stretches with the
    // walks on either side, and their windings.
    work.setHeld(held + ClipWork::bytesOf(outside) + loopBytes + ClipWork::bytesOf(walks.ofEdge) + ClipWork::bytesOf(walks.ofContour));
    work.setPhase(0);
    const size_t stretchBytes = border.size() * (2 * sizeof(IntPoint) + 2 * sizeof(uint32_t) + sizeof(Edge) + 2 * sizeof(int32_t));
    if (!work.take(stretchBytes))
        return false;
    work.setHeld(work.held() + stretchBytes);

    // Each stretch once, in point order, with the walks of the outside under and over it (-1
    // where the region is): a border edge running rightward has the region over it. The border
    // comes mostly in that order already, from the pieces.
    struct Keyed
    {
        IntPoint low, high;
        uint32_t edge;
        bool rightward;
    };
    std::vector<Keyed> order(border.size());
    for (uint32_t e = 0; e < order.size(); ++e) {
        const bool rightward = pointLess(border[e].from, border[e].to);
        order[e] = {rightward ? border[e].from : border[e].to, rightward ? border[e].to : border[e].from, e, rightward};
    }
    const auto keyLess = [](const Keyed &k, const Keyed &l) {
        return !samePoint(k.low, l.low) ? pointLess(k.low, l.low) : !samePoint(k.high, l.high) ? pointLess(k.high, l.high) : k.edge < l.edge;
    };
    if (!std::is_sorted(order.begin(), order.end(), keyLess) && !work.sort(order.begin(), order.end(), keyLess))
        return false;
    std::vector<Edge> stretches;
    std::vector<int32_t> under, over;
    stretches.reserve(order.size());
    under.reserve(order.size());
    over.reserve(order.size());
    for (const Keyed &k : order) {
        if (stretches.empty() || !samePoint(stretches.back().a, k.low) || !samePoint(stretches.back().b, k.high)) {
            stretches.push_back({k.low, k.high, {0, 0}});
            under.push_back(-1);
            over.push_back(-1);
        }
        (k.rightward ? under : over).back() = walks.ofEdge[k.edge];
    }
    order = {};
    std::vector<int64_t> below;
    std::vector<std::pair<int, int>> windings;
    if (!windingsAbove(stretches, work, windings, &below))
        return false;

    // Walks round the same piece of outside, joined; whether that piece is unbounded.
    const size_t walkCount = size_t(*std::max_element(walks.ofEdge.begin(), walks.ofEdge.end(), std::less<int32_t>()) + 1);
    std::vector<int32_t> joinedTo(walkCount);
    std::vector<bool> unbounded(walkCount, false);
    for (size_t w = 0; w < walkCount; ++w)
        joinedTo[w] = int32_t(w);
    const auto root = [&](int32_t w) {
        while (joinedTo[size_t(w)] != w)
            w = joinedTo[size_t(w)] = joinedTo[size_t(joinedTo[size_t(w)])];
        return w;
    };
    for (size_t i = 0; i < stretches.size(); ++i) {
        if (under[i] < 0 || below[i] < 0 || over[size_t(below[i])] < 0)
            continue;
        const int32_t a = root(under[i]), b = root(over[size_t(below[i])]);
        if (a != b)
            joinedTo[size_t(a)] = b;
    }
    for (size_t i = 0; i < stretches.size(); ++i) {
        if (under[i] >= 0 && below[i] < 0)
            unbounded[size_t(root(under[i]))] = true;
    }
    for (size_t l = 0; l < loops.size(); ++l) {
        if (!Orientation(loops[l]) && unbounded[size_t(root(walks.ofContour[l]))])
            outlines.emplace_back(loops[l].rbegin(), loops[l].rend());
    }
    work.setHeld(held);
    return true;
}

// Where snap rounding brought edges of the drawing onto one stretch, the thin pieces that lay
// between them are gone; a filled one of them, between two parts of the outside, becomes a
// wall: the stretch run both ways. `edges` are the drawing's edges the stacks' fragments came
// from, `above` the windings over each piece.
// False when the work is to stop.
template<typename Filled>
bool addWalls(std::vector<BorderEdge> &border, const std::vector<Edge> &pieces, const std::vector<std::pair<int, int>> &above,
              const Stacks &stacks, const std::vector<Edge> &edges, const Filled &filled, ClipWork &work)
{
    std::vector<std::pair<long double, const Fragment *>> across;
    for (size_t k = 0; k < stacks.piece.size(); ++k) {
        if (!work.step(stacks.begin[k + 1] - stacks.begin[k]))
            return false;
        const uint32_t i = stacks.piece[k];
        const Edge &piece = pieces[i];
        std::pair<int, int> winding{above[i].first - piece.runs[0], above[i].second - piece.runs[1]};
        if (filled(above[i].first, above[i].second) || filled(winding.first, winding.second))
            continue;
        // The fragments from the right of the stretch to its left, by where each edge's line
        // crossed the stretch's perpendicular through its middle (coordinates doubled).
        across.clear();
        const IntPoint middle(piece.a.X + piece.b.X, piece.a.Y + piece.b.Y);
        for (uint32_t f = stacks.begin[k]; f < stacks.begin[k + 1]; ++f) {
            const Edge &source = edges[stacks.fragments[f].source];
            const IntPoint p(2 * source.a.X, 2 * source.a.Y), q(2 * source.b.X, 2 * source.b.Y);
            const Wide along = Wide(q.X - p.X) * (piece.b.X - piece.a.X) + Wide(q.Y - p.Y) * (piece.b.Y - piece.a.Y);
            const long double t = along == 0 ? 0.0L : -static_cast<long double>(orientation(p, q, middle)) / static_cast<long double>(along);
            across.emplace_back(t, &stacks.fragments[f]);
        }
        if (!work.sort(across.begin(), across.end(), [](const auto &x, const auto &y) { return x.first < y.first; }))
            return false;
        // Edges on one line there (along one another, or crossing there) have nothing between.
        for (size_t f = 0; f + 1 < across.size(); ++f) {
            winding.first += across[f].second->runs[0];
            winding.second += across[f].second->runs[1];
            if (across[f].first < across[f + 1].first && filled(winding.first, winding.second)) {
                border.push_back({piece.a, piece.b});
                border.push_back({piece.b, piece.a});
                break;
            }
        }
    }
    return true;
}

// The edges of the subject's (runs[0]) and the clip's (runs[1]) paths, in order, those on the
// same stretch joined. False when a coordinate lies beyond SnapRoundingRange or the work is to
// stop.
bool drawingEdges(const Paths &subject, const Paths &clip, ClipWork &work, std::vector<Edge> &edges)
{
    size_t corners = 0;
    for (const Paths *paths : {&subject, &clip}) {
        for (const Path &path : *paths)
            corners += path.size() < 3 ? 0 : path.size();
    }
    if (!work.take(corners * sizeof(Edge)))
        return false;
    edges.reserve(corners);
    for (int kind = 0; kind < 2; ++kind) {
        for (const Path &path : kind ? clip : subject) {
            if (path.size() < 3)
                continue;
            if (!work.step(path.size()))
                return false;
            for (size_t i = 0, n = path.size(); i < n; ++i) {
                const IntPoint &p = path[i], &q = path[(i + 1) % n];
                if (p.X > SnapRoundingRange || p.X < -SnapRoundingRange || p.Y > SnapRoundingRange || p.Y < -SnapRoundingRange)
                    return false;
                if (samePoint(p, q))
                    continue;
                const int way = pointLess(p, q) ? 1 : -1;
                Edge edge{way > 0 ? p : q, way > 0 ? q : p, {0, 0}};
                edge.runs[kind] = way;
                edges.push_back(edge);
            }
            work.setPhase(ClipWork::bytesOf(edges));
        }
    }
    // Edges run both ways as often, as where neighbouring shapes share an edge, change nothing.
    if (!work.sort(edges.begin(), edges.end(), [](const Edge &p, const Edge &q) {
            return !samePoint(p.a, q.a) ? pointLess(p.a, q.a) : pointLess(p.b, q.b);
        }))
        return false;
    mergeSameStretches(edges, nullptr);
    return true;
}

} // namespace

std::vector<Path> snapRoundedEdges(const Paths &paths)
{
    ClipWork work(false);
    std::vector<Edge> edges, pieces, seams;
    std::vector<Path> bents;
    if (drawingEdges(paths, {}, work, edges))
        snapRounded(edges, work, pieces, seams, nullptr, &bents);
    return bents;
}

bool snapRoundedClip(ClipType type, const Paths &subject, PolyFillType subjectFill, const Paths &clip,
                     PolyFillType clipFill, Paths &result, bool gapsFilled, Crowding *crowding)
{
    result.clear();
    // Its lists fill tens of megabytes at once, most of it written for the first time.
    platform::heapInLargePages();
    ClipWork work;
    std::vector<Edge> edges;
    if (!drawingEdges(subject, clip, work, edges))
        return false;

    work.setHeld(ClipWork::bytesOf(edges));
    work.setPhase(0);
    std::vector<Edge> seams, pieces;
    Stacks stacks;
    if (!snapRounded(edges, work, pieces, seams, gapsFilled ? &stacks : nullptr, nullptr, crowding))
        return false;
    work.setHeld(ClipWork::bytesOf(edges) + ClipWork::bytesOf(pieces) + ClipWork::bytesOf(seams) + ClipWork::bytesOf(stacks.piece)
                 + ClipWork::bytesOf(stacks.begin) + ClipWork::bytesOf(stacks.fragments));
    std::vector<std::pair<int, int>> above;
    if (!windingsAbove(pieces, work, above))
        return false;
    work.setHeld(work.held() + ClipWork::bytesOf(above));
    work.setPhase(0);
    const auto filled = [&](int s, int c) {
        const bool inSubject = fills(s, subjectFill), inClip = fills(c, clipFill);
        switch (type) {
        case ctIntersection:
            return inSubject && inClip;
        case ctUnion:
            return inSubject || inClip;
        case ctDifference:
            return inSubject && !inClip;
        case ctXor:
            return inSubject != inClip;
        }
        return false;
    };
    // The pieces with the region on one side only, counted first to be kept in a list of
    // their size (and walls, two for a stack at most).
    const auto onBorder = [&](size_t i) {
        const Edge &piece = pieces[i];
        return filled(above[i].first, above[i].second) != filled(above[i].first - piece.runs[0], above[i].second - piece.runs[1]);
    };
    size_t borderEdges = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        borderEdges += onBorder(i);
    const size_t borderRoom = borderEdges + (gapsFilled ? 2 * stacks.piece.size() : 0);
    if (!work.take(borderRoom * sizeof(BorderEdge)))
        return false;
    std::vector<BorderEdge> border;
    border.reserve(borderRoom);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!work.step())
            return false;
        if (onBorder(i)) {
            const Edge &piece = pieces[i];
            border.push_back(filled(above[i].first, above[i].second) ? BorderEdge{piece.a, piece.b} : BorderEdge{piece.b, piece.a});
        }
    }
    if (gapsFilled && !addWalls(border, pieces, above, stacks, edges, filled, work))
        return false;
    // What the border is made from is no longer needed.
    pieces = {};
    above = {};
    stacks = {};
    work.setHeld(ClipWork::bytesOf(edges) + ClipWork::bytesOf(seams) + ClipWork::bytesOf(border));
    if (!closeSeams(border, seams, work))
        return false;
    work.setPhase(0);
    const bool done = gapsFilled ? outlinesWithGapsFilled(border, work, result) : (result = contoursOfBorder(border, nullptr, &work), !work.stopped());
    if (!done)
        result.clear();
    return done;
}
