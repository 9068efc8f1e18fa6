#pragma once
// The bridge between the program's geometry (QList<QPolygonF> in scene millimetres) and the
// clipping library's integer paths at 1000 units per millimetre, with the composite operations
// of the vector tools. Stateless and free of scenes and widgets: callable from any thread.
//
// The clipping library reports coordinates it cannot hold by throwing; the program uses no
// exceptions, so every call into it goes through runGuarded, which turns such a throw into an
// empty result and a warning. The boolean operations are worked out by snapRoundedClip, which
// refuses coordinates beyond SnapRoundingRange units (about 1,100 km) the same way.
// Points with NaN or infinite coordinates, and points too far out to be held at all, are dropped
// when a polygon is converted, and by Simplify's union.
#include <QList>
#include <QPolygonF>

#include <functional>

#include <clipper.hpp>

struct Crowding;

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

    // The boolean operations take objects, each given by its polygons and standing for the region
    // a run fills of it: what its polygons cover an odd number of times, whatever their directions.
    // Their results hold one contour for each outline and each hole of the region, none touching
    // itself (outlines run the library's way, holes the other): parts that meet at a point have
    // an outline each, and an outline that touches itself is an outline and a hole.
    //
    // The union of the objects: holes only where no object covers.
    QList<QPolygonF> unitePolygons(const QList<QList<QPolygonF>> &objects) const;
    // The outlines of what the union covers, every gap it encloses filled (also one that meets
    // the outside only at points): one for each piece, pieces that meet at a point apart.
    QList<QPolygonF> outerBoundary(const QList<QList<QPolygonF>> &objects) const;
    // Closed-polygon offset by delta millimetres; joinType is a ClipperLib::JoinType (0 square,
    // 1 round, 2 miter); limit is the arc tolerance in units for round joins, else the miter limit.
    QList<QPolygonF> offsetPolygons(const QList<QPolygonF> &polygons, float delta, int joinType,
                                    double limit) const;
    // The closed polygons united (strict: nonzero union into strictly simple polygons, else an
    // even-odd simplification) into contours as the boolean operations give them, followed by the
    // open ones unchanged; points with non-finite or unworkable coordinates are dropped from all
    // of them.
    QList<QPolygonF> unionClosedPolygons(const QList<QPolygonF> &polygons, bool strict) const;

    // The subject minus the union of the cutters.
    QList<QPolygonF> subtractPolygons(const QList<QPolygonF> &subject, const QList<QList<QPolygonF>> &cutters) const;
    // What every object covers; each object intersects the result so far in turn.
    QList<QPolygonF> intersectPolygons(const QList<QList<QPolygonF>> &objects) const;
    // What an odd number of the objects covers.
    QList<QPolygonF> excludePolygons(const QList<QList<QPolygonF>> &objects) const;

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

    // Why an operation was refused.
    enum Refusal {
        Coordinates, // beyond what the library can hold
        OutOfMemory, // an allocation failed
        OverBudget,  // the calling thread's ClipControl stopped it: more than its memory budget
        Cancelled,   // the calling thread's ClipControl stopped it: cancelled
        Failed       // any other exception
    };
    // Runs work; whatever it throws (a coordinate the library refuses, memory that cannot be
    // had, any other exception) ends it with a warning naming the operation and is counted as
    // a refusal. Returns false then, and the caller uses an empty result.
    static bool runGuarded(const char *operation, const std::function<void()> &work);
    // Why the latest refusal of the calling thread happened.
    static Refusal lastRefusal();
    // What a refusal tells the user, to follow "could not be made: ": "there is not enough
    // memory for it", ...
    static QString refusalText(Refusal refusal);
    // How many operations were refused in the calling thread so far: whatever they threw, their
    // coordinates, or stopped by the thread's ClipControl.
    static int refusals();

    // Qt's fuzzy point equality of the first and last point of a non-empty polygon.
    static bool isClosed(const QPolygonF &polygon);
    // The closed polygons of the list, then the open ones, each group in list order.
    static void splitClosedAndOpen(const QList<QPolygonF> &polygons, QList<QPolygonF> &closed,
                                   QList<QPolygonF> &open);

private:
    // The region a run fills of one object: what its polygons cover an odd number of times.
    ClipperLib::Paths regionOf(const QList<QPolygonF> &polygons, const char *operation) const;
    // The regions of the objects one after the other: filled nonzero, they give their union.
    ClipperLib::Paths regionsOf(const QList<QList<QPolygonF>> &objects, const char *operation) const;
    // The paths as polygons, once the calling thread's control (see clipped()) allows the memory
    // they take; else a warning, a refusal and nothing.
    QList<QPolygonF> resultOf(const ClipperLib::Paths &paths, const char *operation) const;
    // The union of the objects' regions, one contour for each outline and hole.
    ClipperLib::Paths unionOf(const QList<QList<QPolygonF>> &objects, const char *operation) const;
    // One operation of the library worked out by snapRoundedClip, its result as one contour for
    // each outline and each hole; with gapsFilled, the outlines of the result with every gap it
    // encloses filled. Coordinates beyond its range, or work that the calling thread's
    // ClipControl stopped (cancelled, or over its memory budget): a warning that says which, a
    // refusal and an empty result. Once the control has stopped, the composite operations run
    // no further pass and give nothing.
    // With crowding: given up, without a word, where the work finds too many crossings (see
    // snapRoundedClip).
    static ClipperLib::Paths clipped(ClipperLib::ClipType type, const ClipperLib::Paths &subject,
                                     ClipperLib::PolyFillType subjectFill, const ClipperLib::Paths &clip,
                                     ClipperLib::PolyFillType clipFill, const char *operation,
                                     bool gapsFilled = false, Crowding *crowding = nullptr);
    // The outlines of what the rings fill (even-odd: one object's rings; nonzero: the outlines
    // of objects), every gap they enclose filled, as clipped() with gapsFilled gives them. Where
    // the rings cross one another many times over, the outlines of halves of them are joined
    // instead, which finds only the crossings near the outlines. `halvedFrom`: for a half, or the
    // halves' outlines joined, the number of rings of the call that made them (0: none); they
    // are halved again only while they are fewer, so that every halving ends.
    static ClipperLib::Paths filledOutlines(const ClipperLib::Paths &rings, ClipperLib::PolyFillType fill,
                                            const char *operation, size_t halvedFrom = 0);
};
