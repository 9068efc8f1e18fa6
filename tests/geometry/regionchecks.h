#pragma once
// Plain readings of a clipping result, for the tests that hold it against its input: whether a
// point lies in the region some paths fill, near one of their edges, and whether contours are
// as the booleans give them.
#include <QLineF>
#include <QList>
#include <QPointF>

#include <algorithm>
#include <vector>

#include <clipper.hpp>

namespace regionchecks {

// 1 when the point lies in the region the paths fill, 0 outside, -1 on an edge: the paths'
// winding number round it, counted edge by edge.
inline int insideOf(const ClipperLib::IntPoint &point, const ClipperLib::Paths &paths, ClipperLib::PolyFillType fill)
{
    using Wide = __int128;
    int winding = 0;
    for (const ClipperLib::Path &path : paths) {
        if (ClipperLib::PointInPolygon(point, path) < 0)
            return -1;
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const ClipperLib::IntPoint &a = path[i], &b = path[(i + 1) % n];
            const Wide side = Wide(b.X - a.X) * (point.Y - a.Y) - Wide(b.Y - a.Y) * (point.X - a.X);
            if (a.Y <= point.Y && b.Y > point.Y && side > 0)
                ++winding;
            else if (a.Y > point.Y && b.Y <= point.Y && side < 0)
                --winding;
        }
    }
    return int(fill == ClipperLib::pftEvenOdd ? winding % 2 != 0 : winding != 0);
}

// Whether the point lies within two units of an edge of the paths.
inline bool nearAnEdge(const ClipperLib::IntPoint &point, const QList<const ClipperLib::Paths *> &all)
{
    for (const ClipperLib::Paths *paths : all) {
        for (const ClipperLib::Path &path : *paths) {
            for (size_t i = 0; i < path.size(); ++i) {
                const QLineF edge(QPointF(path[i].X, path[i].Y),
                                  QPointF(path[(i + 1) % path.size()].X, path[(i + 1) % path.size()].Y));
                const QPointF p(point.X, point.Y);
                const QPointF d = edge.p2() - edge.p1();
                const double t = std::clamp(QPointF::dotProduct(p - edge.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
                if (QLineF(p, edge.p1() + t * d).length() < 2)
                    return true;
            }
        }
    }
    return false;
}

// Whether no contour touches itself (a corner twice, or a corner on one of its edges) and no
// two contours cross or run along each other; they may meet at corners.
inline bool contoursAreSimpleAndApart(const ClipperLib::Paths &contours)
{
    using ClipperLib::IntPoint;
    using Wide = __int128;
    const auto orient = [](const IntPoint &a, const IntPoint &b, const IntPoint &c) {
        const Wide o = Wide(b.X - a.X) * (c.Y - a.Y) - Wide(b.Y - a.Y) * (c.X - a.X);
        return o > 0 ? 1 : o < 0 ? -1 : 0;
    };
    const auto within = [&](const IntPoint &p, const IntPoint &a, const IntPoint &b) {
        return orient(a, b, p) == 0 && std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X)
               && std::min(a.Y, b.Y) <= p.Y && p.Y <= std::max(a.Y, b.Y) && !(p == a) && !(p == b);
    };
    struct Side
    {
        IntPoint a, b;
        size_t contour;
    };
    std::vector<Side> sides;
    for (size_t c = 0; c < contours.size(); ++c) {
        const ClipperLib::Path &path = contours[c];
        std::vector<IntPoint> corners(path.begin(), path.end());
        std::sort(corners.begin(), corners.end(), [](const IntPoint &p, const IntPoint &q) { return p.X != q.X ? p.X < q.X : p.Y < q.Y; });
        if (std::adjacent_find(corners.begin(), corners.end()) != corners.end())
            return false;
        for (size_t i = 0; i < path.size(); ++i)
            sides.push_back({path[i], path[(i + 1) % path.size()], c});
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        for (size_t j = i + 1; j < sides.size(); ++j) {
            const Side &s = sides[i], &t = sides[j];
            const int o1 = orient(s.a, s.b, t.a), o2 = orient(s.a, s.b, t.b), o3 = orient(t.a, t.b, s.a),
                      o4 = orient(t.a, t.b, s.b);
            if (o1 * o2 < 0 && o3 * o4 < 0)
                return false;
            const bool cornerOnSide = within(t.a, s.a, s.b) || within(t.b, s.a, s.b) || within(s.a, t.a, t.b)
                                      || within(s.b, t.a, t.b);
            // A corner on a side of its own contour; two sides along each other.
            if (cornerOnSide && (s.contour == t.contour || (o1 == 0 && o2 == 0)))
                return false;
        }
    }
    return true;
}


} // namespace regionchecks
