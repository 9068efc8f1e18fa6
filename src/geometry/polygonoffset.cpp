#include "geometry/polygonoffset.h"

#include "geometry/clipwork.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ClipperLib;

namespace polygonoffset {

namespace {

struct Vec
{
    double x, y;
};

// Where two consecutive offset edges at a concave corner stop short of each other, the curve
// goes back towards the corner and out again, so that what it winds round still covers the
// corner's surroundings. Round joins make short closing steps (1/81 of the way): fewer crossings
// with the curve's other edges; the other joins go half way.
constexpr double RoundClosingFactor = 80;
constexpr double ClosingFactor = 1;
// Offset edge ends closer than this share of the distance are taken for one point.
constexpr double SnapShare = 1e-3;

// Traces one contour's raw offset curve at a distance on its outer side (the library's
// orientation: right of the way it runs).
class Tracer
{
public:
    Tracer(double distance, JoinType joinType, double limit)
        : d(distance)
        , join(joinType)
    {
        if (join == jtRound) {
            // The arc's steps: its sagitta stays within the tolerance (at most a quarter of the
            // distance), and no step is shorter than about a unit.
            const double tolerance = std::min(limit > 0 ? limit : 0.25, d * 0.25);
            double steps = M_PI / std::acos(1 - tolerance / d);
            steps = std::min(steps, d * M_PI);
            stepSin = std::sin(2 * M_PI / steps);
            stepCos = std::cos(2 * M_PI / steps);
            stepsPerRadian = steps / (2 * M_PI);
        } else if (join == jtMiter) {
            miterLimit = limit > 2 ? 2 / (limit * limit) : 0.5;
        }
    }

    // False once the work is to stop.
    bool trace(const Path &contour, Path &out, ClipWork &work)
    {
        // The corners, without repeated points.
        points.clear();
        for (const IntPoint &p : contour) {
            if (points.empty() || p.X != points.back().X || p.Y != points.back().Y)
                points.push_back(p);
        }
        while (points.size() > 1 && points.front().X == points.back().X && points.front().Y == points.back().Y)
            points.pop_back();
        const size_t n = points.size();
        if (n < 2)
            return work.step();
        normals.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const IntPoint &a = points[i], &b = points[(i + 1) % n];
            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
            const double length = std::hypot(dx, dy);
            normals[i] = {dy / length, -dx / length};
        }
        out.reserve(out.size() + 2 * n);
        for (size_t j = 0; j < n; ++j) {
            corner(j, (j + n - 1) % n, out);
            if (!work.step(8))
                return false;
        }
        return true;
    }

private:
    void push(Path &out, double x, double y) { out.push_back(IntPoint(cInt(std::llround(x)), cInt(std::llround(y)))); }
    void pushOffset(Path &out, size_t point, const Vec &normal)
    {
        push(out, double(points[point].X) + normal.x * d, double(points[point].Y) + normal.y * d);
    }

    // The curve round corner j, reached by edge k.
    void corner(size_t j, size_t k, Path &out)
    {
        const Vec &nk = normals[k], &nj = normals[j];
        double sinA = nk.x * nj.y - nj.x * nk.y;
        const double cosA = nk.x * nj.x + nk.y * nj.y;
        if (std::abs(sinA * d) < 1) {
            // Straight on: one point.
            if (cosA > 0) {
                pushOffset(out, j, nk);
                return;
            }
        } else {
            sinA = std::max(-1.0, std::min(1.0, sinA));
        }
        if (sinA < 0) {
            concave(j, k, out);
            return;
        }
        switch (join) {
        case jtMiter: {
            const double r = 1 + (nj.x * nk.x + nj.y * nk.y);
            if (r >= miterLimit) {
                const double q = d / r;
                push(out, double(points[j].X) + (nk.x + nj.x) * q, double(points[j].Y) + (nk.y + nj.y) * q);
            } else {
                square(j, nk, nj, sinA, cosA, out);
            }
            break;
        }
        case jtSquare:
            square(j, nk, nj, sinA, cosA, out);
            break;
        case jtRound: {
            const double angle = std::atan2(sinA, cosA);
            const int steps = std::max(int(std::lround(stepsPerRadian * std::abs(angle))), 1);
            double x = nk.x, y = nk.y;
            for (int i = 0; i < steps; ++i) {
                push(out, double(points[j].X) + x * d, double(points[j].Y) + y * d);
                const double previous = x;
                x = x * stepCos - stepSin * y;
                y = previous * stepSin + y * stepCos;
            }
            pushOffset(out, j, nj);
            break;
        }
        }
    }

    // Cut square at the distance along the corner's bisector.
    void square(size_t j, const Vec &nk, const Vec &nj, double sinA, double cosA, Path &out)
    {
        const double dx = std::tan(std::atan2(sinA, cosA) / 4);
        const double px = double(points[j].X), py = double(points[j].Y);
        push(out, px + d * (nk.x - nk.y * dx), py + d * (nk.y + nk.x * dx));
        push(out, px + d * (nj.x + nj.y * dx), py + d * (nj.y - nj.x * dx));
    }

    // A concave corner: the offset edges end where they cross; where they do not reach each
    // other, the curve closes the gap by way of the corner.
    void concave(size_t j, size_t k, Path &out)
    {
        const size_t next = (j + 1) % points.size();
        const Vec &nk = normals[k], &nj = normals[j];
        const Vec a0{double(points[k].X) + nk.x * d, double(points[k].Y) + nk.y * d};
        const Vec a1{double(points[j].X) + nk.x * d, double(points[j].Y) + nk.y * d};
        const Vec b0{double(points[j].X) + nj.x * d, double(points[j].Y) + nj.y * d};
        const Vec b1{double(points[next].X) + nj.x * d, double(points[next].Y) + nj.y * d};
        const Vec ea{a1.x - a0.x, a1.y - a0.y}, eb{b1.x - b0.x, b1.y - b0.y};
        const double denominator = ea.x * eb.y - ea.y * eb.x;
        if (denominator != 0) {
            const Vec w{b0.x - a0.x, b0.y - a0.y};
            const double t = (w.x * eb.y - w.y * eb.x) / denominator;
            const double u = (w.x * ea.y - w.y * ea.x) / denominator;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
                push(out, a0.x + t * ea.x, a0.y + t * ea.y);
                return;
            }
        }
        push(out, a1.x, a1.y);
        if (std::hypot(b0.x - a1.x, b0.y - a1.y) < d * SnapShare)
            return;
        const double f = join == jtRound ? RoundClosingFactor : ClosingFactor;
        const double px = double(points[j].X), py = double(points[j].Y);
        push(out, (f * a1.x + px) / (f + 1), (f * a1.y + py) / (f + 1));
        push(out, (f * b0.x + px) / (f + 1), (f * b0.y + py) / (f + 1));
        push(out, b0.x, b0.y);
    }

    const double d;
    const JoinType join;
    double stepSin = 0, stepCos = 1, stepsPerRadian = 0;
    double miterLimit = 0.5;
    Path points;
    std::vector<Vec> normals;
};

struct Box
{
    cInt left, top, right, bottom;
};

Box boundsOf(const Path &path)
{
    Box box{path[0].X, path[0].Y, path[0].X, path[0].Y};
    for (const IntPoint &p : path) {
        box.left = std::min(box.left, p.X);
        box.right = std::max(box.right, p.X);
        box.top = std::min(box.top, p.Y);
        box.bottom = std::max(box.bottom, p.Y);
    }
    return box;
}

// Adds the contours of `node`'s subtree to `parts`, part by part: a part is an outline with the
// holes right inside it, or for shrinking a hole with the outlines right inside it (a part of
// the complement); the top level's outlines go to `outside` then, the complement's part round
// them. A contour the offset fills whole is left out with everything inside it: for a growing
// offset a hole no wider than twice the distance (every point of it lies within half its
// narrower side of its edge), for a shrinking one such an outline; an island in a hole that
// grows shut adds nothing.
void collectParts(const PolyNode &node, bool shrinking, double distance, std::vector<Paths> &parts, Paths &outside)
{
    const auto fillsWhole = [&](const PolyNode &n) {
        if (n.Contour.size() < 3)
            return true;
        if (n.IsHole() == shrinking)
            return false;
        const Box box = boundsOf(n.Contour);
        return double(std::min(box.right - box.left, box.bottom - box.top)) < 2 * distance;
    };
    for (const PolyNode *child : node.Childs) {
        if (fillsWhole(*child))
            continue;
        // The part this contour is the outer one of (an outline growing, a hole shrinking).
        if (child->IsHole() == shrinking) {
            parts.emplace_back(1, child->Contour);
            const size_t part = parts.size() - 1;
            for (const PolyNode *inner : child->Childs) {
                if (fillsWhole(*inner))
                    continue;
                parts[part].push_back(inner->Contour);
                collectParts(*inner, shrinking, distance, parts, outside);
            }
        } else {
            // Shrinking: an outline of the top level.
            outside.push_back(child->Contour);
            collectParts(*child, shrinking, distance, parts, outside);
        }
    }
}

} // namespace

bool offsetParts(const Paths &region, double delta, JoinType joinType, double limit, std::vector<Paths> &curves)
{
    curves.clear();
    const double distance = std::abs(delta);
    const bool shrinking = delta < 0;
    ClipWork work;
    // The contours nested: they do not cross, so the library's sweep only sorts them.
    PolyTree tree;
    {
        Clipper nesting;
        nesting.AddPaths(region, ptSubject, true);
        nesting.Execute(ctUnion, tree, pftEvenOdd, pftEvenOdd);
    }
    std::vector<Paths> parts;
    Paths outside;
    collectParts(tree, shrinking, distance, parts, outside);
    tree.Clear();
    if (!work.step(region.size()))
        return false;
    const bool framed = shrinking && !outside.empty();
    if (framed) {
        Box all = boundsOf(outside.front());
        for (const Path &contour : outside) {
            const Box box = boundsOf(contour);
            all = {std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
                   std::max(all.bottom, box.bottom)};
        }
        // The complement round the top level's outlines: a frame round everything, far enough out
        // that its offset stays clear, with those outlines as its holes.
        const cInt margin = cInt(std::ceil(2 * distance)) + 10;
        Path frame{{all.left - margin, all.top - margin},
                   {all.right + margin, all.top - margin},
                   {all.right + margin, all.bottom + margin},
                   {all.left - margin, all.bottom + margin}};
        if (!Orientation(frame))
            std::reverse(frame.begin(), frame.end());
        outside.insert(outside.begin(), frame);
        parts.push_back(std::move(outside));
    }
    Tracer tracer(distance, joinType, limit);
    size_t held = 0;
    curves.reserve(parts.size());
    for (const Paths &part : parts) {
        curves.emplace_back();
        for (size_t i = 0; i < part.size(); ++i) {
            curves.back().emplace_back();
            // Shrinking, the complement's contours run the other way, except the frame.
            const bool reversed = shrinking && !(framed && &part == &parts.back() && i == 0);
            if (reversed) {
                const Path backwards(part[i].rbegin(), part[i].rend());
                if (!tracer.trace(backwards, curves.back().back(), work))
                    return false;
            } else if (!tracer.trace(part[i], curves.back().back(), work)) {
                return false;
            }
            held += ClipWork::bytesOf(curves.back().back());
        }
        work.setHeld(held);
        if (!work.ask())
            return false;
    }
    return true;
}

void fromComplement(Paths &united)
{
    if (united.empty())
        return;
    // The frame's offset reaches furthest left.
    size_t frame = 0;
    cInt left = std::numeric_limits<cInt>::max();
    for (size_t i = 0; i < united.size(); ++i) {
        for (const IntPoint &p : united[i]) {
            if (p.X < left) {
                left = p.X;
                frame = i;
            }
        }
    }
    united.erase(united.begin() + long(frame));
    for (Path &contour : united)
        std::reverse(contour.begin(), contour.end());
}

} // namespace polygonoffset
