#pragma once
// The bridge between the program's geometry (QList<QPolygonF> in scene millimetres) and the
// clipping library's integer paths at 1000 units per millimetre, with the composite operations
// of the vector tools. Stateless and free of scenes and widgets: callable from any thread.
//
// The clipping library reports coordinates it cannot hold by throwing; the program uses no
// exceptions, so every call into it goes through runGuarded, which turns such a throw into an
// empty result and a warning. Points with NaN or infinite coordinates, and points too far out to
// be held at all, are dropped when a polygon is converted, and by Simplify's union.
#include <QList>
#include <QPolygonF>

#include <functional>

#include <clipper.hpp>

class PolygonClipper
{
public:
    static constexpr double UnitsPerMillimetre = 1000.0;

    // The polygon closed (first point repeated when missing) at 1000 units per millimetre,
    // each coordinate truncated toward zero.
    ClipperLib::Path toPath(const QPolygonF &polygon) const;
    // n + 1 points for a path of n: the path back in millimetres with its first point repeated.
    QPolygonF toPolygon(const ClipperLib::Path &path) const;
    // One empty path per polygon, then the converted polygons (the library ignores empty paths).
    ClipperLib::Paths toPaths(const QList<QPolygonF> &polygons) const;
    QList<QPolygonF> toPolygons(const ClipperLib::Paths &paths) const;

    // The union of the objects, each given by its polygons and filling what they cover an odd
    // number of times: outer contours and the holes that no object covers, whatever the
    // directions of the polygons and however they overlap.
    QList<QPolygonF> unitePolygons(const QList<QList<QPolygonF>> &objects) const;
    // Outer contours (non-negative orientation) of the even-odd union.
    QList<QPolygonF> outerBoundary(const QList<QPolygonF> &polygons) const;
    // Closed-polygon offset by delta millimetres; joinType is a ClipperLib::JoinType (0 square,
    // 1 round, 2 miter); limit is the arc tolerance in units for round joins, else the miter limit.
    QList<QPolygonF> offsetPolygons(const QList<QPolygonF> &polygons, float delta, int joinType,
                                    double limit) const;
    // The closed polygons united (strict: nonzero union into strictly simple polygons, else an
    // even-odd simplification), followed by the open ones unchanged; points with non-finite or
    // unworkable coordinates are dropped from all of them.
    QList<QPolygonF> unionClosedPolygons(const QList<QPolygonF> &polygons, bool strict) const;

    // The polygons of the subject minus those of the clip, both filled even-odd.
    QList<QPolygonF> subtractPolygons(const QList<QPolygonF> &subject, const QList<QPolygonF> &clip) const;
    // Nonzero intersection folded over the objects' polygon lists from the first on; each step
    // intersects the result so far with the next object.
    QList<QPolygonF> intersectPolygons(const QList<QList<QPolygonF>> &objects) const;
    // Even-odd union: what an odd number of the polygons covers.
    QList<QPolygonF> excludePolygons(const QList<QPolygonF> &polygons) const;

    // Helpers on integer paths.
    static double pathArea(const ClipperLib::Path &path);
    static ClipperLib::Path translatePath(const ClipperLib::Path &path, const ClipperLib::IntPoint &by);
    // Zero-distance round-join offset of the first path together with the reverse of the second.
    static ClipperLib::Paths combinePaths(const ClipperLib::Path &first, const ClipperLib::Path &second);
    // Total absolute area of the even-odd intersection of two paths.
    static double intersectionArea(const ClipperLib::Path &a, const ClipperLib::Path &b);
    // Sum of intersectionArea of the path with each polygon scaled by `scale` (truncated).
    static double totalIntersectionArea(const ClipperLib::Path &path, const QList<QPolygonF> &polygons,
                                        double scale);

    // Runs work; a coordinate the library refuses ends it with a warning naming the operation.
    // Returns false then, and the caller uses an empty result.
    static bool runGuarded(const char *operation, const std::function<void()> &work);

    // Qt's fuzzy point equality of the first and last point of a non-empty polygon.
    static bool isClosed(const QPolygonF &polygon);
    // The closed polygons of the list, then the open ones, each group in list order.
    static void splitClosedAndOpen(const QList<QPolygonF> &polygons, QList<QPolygonF> &closed,
                                   QList<QPolygonF> &open);

private:
    ClipperLib::Paths evenOddUnion(const QList<QPolygonF> &polygons, const char *operation) const;
};
