#include "tools/tiledclipping.h"

#include "tools/regioncontours.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

// Products of coordinate differences in the library's range need more than 64 bits.
using Wide = __int128;

struct Box
{
    cInt x0, y0, x1, y1;
    Wide area() const { return Wide(x1 - x0) * (y1 - y0); }
};

struct Piece
{
    Path path;
    bool clip = false;
};

// num / den rounded to the nearest whole number, halves away from zero; den > 0.
cInt roundedQuotient(Wide num, Wide den)
{
    Wide q = num / den;
    const Wide r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        q += num < 0 ? -1 : 1;
    return cInt(q);
}

// The point where the edge from a to b meets the line at `at` across `axis` (0: x = at, 1: y =
// at), worked out from the edge's ends in a fixed order, so that the edge gives the same point
// whichever way it runs. An end on the line is that end.
IntPoint meeting(const IntPoint &a, const IntPoint &b, int axis, cInt at)
{
    const bool aFirst = axis == 0 ? a.X < b.X : a.Y < b.Y;
    const IntPoint &p = aFirst ? a : b, &q = aFirst ? b : a;
    if (axis == 0)
        return IntPoint(at, p.Y + roundedQuotient(Wide(q.Y - p.Y) * (at - p.X), Wide(q.X) - p.X));
    return IntPoint(p.X + roundedQuotient(Wide(q.X - p.X) * (at - p.Y), Wide(q.Y) - p.Y), at);
}

cInt coordinate(const IntPoint &p, int axis)
{
    return axis == 0 ? p.X : p.Y;
}

// Every edge that crosses the line (its ends on either side of it) gets a corner where it
// crosses: then each edge lies on one side, its ends on the line included.
void splitAt(Path &path, int axis, cInt at)
{
    bool crosses = false;
    for (size_t i = 0, n = path.size(); i < n && !crosses; ++i) {
        const cInt a = coordinate(path[i], axis), b = coordinate(path[(i + 1) % n], axis);
        crosses = (a < at && b > at) || (a > at && b < at);
    }
    if (!crosses)
        return;
    Path split;
    split.reserve(path.size() + 8);
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        const IntPoint &a = path[i], &b = path[(i + 1) % n];
        split.push_back(a);
        const cInt ca = coordinate(a, axis), cb = coordinate(b, axis);
        if ((ca < at && cb > at) || (ca > at && cb < at))
            split.push_back(meeting(a, b, axis, at));
    }
    path.swap(split);
}

// The part of the path on one side of the line, the side's border included: where the path
// leaves that side it runs along the line to where it comes back (what a path covers on that
// side, counted with its direction, stays as it was).
Path keepSide(const Path &path, int axis, cInt at, bool below)
{
    const auto inside = [&](const IntPoint &p) { return below ? coordinate(p, axis) <= at : coordinate(p, axis) >= at; };
    Path kept;
    kept.reserve(path.size() + 4);
    const auto add = [&kept](const IntPoint &p) {
        if (kept.empty() || !(kept.back() == p))
            kept.push_back(p);
    };
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        const IntPoint &s = path[(i + n - 1) % n], &e = path[i];
        if (inside(e)) {
            if (!inside(s))
                add(meeting(s, e, axis, at));
            add(e);
        } else if (inside(s)) {
            add(meeting(s, e, axis, at));
        }
    }
    while (kept.size() > 1 && kept.back() == kept.front())
        kept.pop_back();
    return kept;
}

bool onBorder(const IntPoint &p, const Box &box)
{
    return p.X == box.x0 || p.X == box.x1 || p.Y == box.y0 || p.Y == box.y1;
}

bool alongBorder(const IntPoint &a, const IntPoint &b, const Box &box)
{
    return (a.X == b.X && (a.X == box.x0 || a.X == box.x1)) || (a.Y == b.Y && (a.Y == box.y0 || a.Y == box.y1));
}

Wide twiceArea(const Path &path)
{
    Wide twice = 0;
    for (size_t i = 0, n = path.size(), j = n - 1; i < n; j = i++)
        twice += Wide(path[j].X + path[i].X) * (path[j].Y - path[i].Y);
    return twice;
}

// For a path that runs only along the box's border: how many times it goes round the box, with
// the sign of a path of positive area. Else false.
bool roundsOfBorder(const Path &path, const Box &box, long &rounds)
{
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        if (!onBorder(path[i], box) || !alongBorder(path[i], path[(i + 1) % n], box))
            return false;
    }
    // The library's Area is the negative of the shoelace sum above.
    rounds = long(-twiceArea(path) / (2 * box.area()));
    return true;
}

Path boxPath(const Box &box, bool positive)
{
    Path path{{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    if (Orientation(path) != positive)
        std::reverse(path.begin(), path.end());
    return path;
}

bool filledBy(long rounds, PolyFillType fill)
{
    return fill == pftEvenOdd ? rounds % 2 != 0 : fill == pftNonZero ? rounds != 0 : fill == pftPositive ? rounds > 0 : rounds < 0;
}

struct Tiler
{
    ClipType type;
    PolyFillType subjectFill, clipFill;
    size_t tileEdges;
    Box whole;
    Paths result;

    // Copies of the box standing for `rounds` paths round it.
    void addRounds(Clipper &clipper, const Box &box, long rounds, PolyType kind, PolyFillType fill)
    {
        const long copies = fill == pftEvenOdd ? rounds % 2 : rounds;
        const Path path = boxPath(box, copies > 0);
        for (long c = 0; c < (copies < 0 ? -copies : copies); ++c)
            clipper.AddPath(path, kind, true);
    }

    void leaf(const Box &box, const std::vector<Piece> &pieces, long subjectRounds, long clipRounds)
    {
        if (pieces.empty()) {
            const bool s = filledBy(subjectRounds, subjectFill), c = filledBy(clipRounds, clipFill);
            const bool filled = type == ctUnion ? s || c : type == ctIntersection ? s && c : type == ctDifference ? s && !c : s != c;
            if (filled && box.x0 < box.x1 && box.y0 < box.y1)
                result.push_back(boxPath(box, true));
            return;
        }
        Clipper clipper;
        // Strictly simple: otherwise the library's contours may cross one another where shapes
        // run along each other, and regionContours needs contours that do not cross.
        clipper.StrictlySimple(true);
        for (const Piece &piece : pieces)
            clipper.AddPath(piece.path, piece.clip ? ptClip : ptSubject, true);
        addRounds(clipper, box, subjectRounds, ptSubject, subjectFill);
        addRounds(clipper, box, clipRounds, ptClip, clipFill);
        Paths solution;
        clipper.Execute(type, solution, subjectFill, clipFill);
        // A border between tiles may run a step from an edge: the strip between them is no
        // crossing.
        solution = withStepSeamsClosed(solution, [&](const IntPoint &p) {
            return (p.X == box.x0 && box.x0 != whole.x0) || (p.X == box.x1 && box.x1 != whole.x1)
                   || (p.Y == box.y0 && box.y0 != whole.y0) || (p.Y == box.y1 && box.y1 != whole.y1);
        });
        for (Path &path : solution)
            result.push_back(std::move(path));
    }

    void solve(const Box &box, std::vector<Piece> &pieces, long subjectRounds, long clipRounds, int depth)
    {
        size_t edges = 0;
        for (const Piece &piece : pieces)
            edges += piece.path.size();
        if (edges <= tileEdges || depth >= 40 || box.x1 - box.x0 < 8 || box.y1 - box.y0 < 8) {
            leaf(box, pieces, subjectRounds, clipRounds);
            return;
        }
        const cInt xm = box.x0 + (box.x1 - box.x0) / 2, ym = box.y0 + (box.y1 - box.y0) / 2;
        std::vector<Box> bounds;
        bounds.reserve(pieces.size());
        for (Piece &piece : pieces) {
            splitAt(piece.path, 0, xm);
            splitAt(piece.path, 1, ym);
            Box b{piece.path.front().X, piece.path.front().Y, piece.path.front().X, piece.path.front().Y};
            for (const IntPoint &p : piece.path) {
                b.x0 = std::min(b.x0, p.X);
                b.x1 = std::max(b.x1, p.X);
                b.y0 = std::min(b.y0, p.Y);
                b.y1 = std::max(b.y1, p.Y);
            }
            bounds.push_back(b);
        }
        const Box quarters[4] = {{box.x0, box.y0, xm, ym}, {xm, box.y0, box.x1, ym}, {box.x0, ym, xm, box.y1}, {xm, ym, box.x1, box.y1}};
        for (int q = 0; q < 4; ++q) {
            const Box &quarter = quarters[q];
            const bool left = q % 2 == 0, top = q < 2;
            std::vector<Piece> inside;
            long subject = subjectRounds, clipped = clipRounds;
            for (size_t i = 0; i < pieces.size(); ++i) {
                const Box &b = bounds[i];
                // A path whose box only touches the quarter covers nothing of it.
                if (b.x1 <= quarter.x0 || b.x0 >= quarter.x1 || b.y1 <= quarter.y0 || b.y0 >= quarter.y1)
                    continue;
                Path part = keepSide(keepSide(pieces[i].path, 0, xm, left), 1, ym, top);
                if (part.size() < 3)
                    continue;
                long rounds = 0;
                if (roundsOfBorder(part, quarter, rounds)) {
                    (pieces[i].clip ? clipped : subject) += rounds;
                    continue;
                }
                inside.push_back({std::move(part), pieces[i].clip});
            }
            solve(quarter, inside, subject, clipped, depth + 1);
        }
    }
};

} // namespace

Paths tiledClip(ClipType type, const Paths &subject, PolyFillType subjectFill, const Paths &clip, PolyFillType clipFill,
                size_t tileEdges)
{
    Tiler tiler{type, subjectFill, clipFill, tileEdges, {}, {}};
    std::vector<Piece> pieces;
    bool any = false;
    Box box{0, 0, 0, 0};
    for (int kind = 0; kind < 2; ++kind) {
        for (const Path &path : kind ? clip : subject) {
            if (path.size() < 3)
                continue;
            for (const IntPoint &p : path) {
                if (!any)
                    box = {p.X, p.Y, p.X, p.Y};
                any = true;
                box.x0 = std::min(box.x0, p.X);
                box.x1 = std::max(box.x1, p.X);
                box.y0 = std::min(box.y0, p.Y);
                box.y1 = std::max(box.y1, p.Y);
            }
            pieces.push_back({path, kind == 1});
        }
    }
    if (!any)
        return {};
    tiler.whole = box;
    tiler.solve(box, pieces, 0, 0, 0);
    return std::move(tiler.result);
}
