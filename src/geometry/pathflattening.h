#pragma once
// Turning a QPainterPath (scene millimetres, y down) into the polygons a job cuts:
// flattening of curves, chaining of contour fragments, closing and thinning.
// Free functions without state: re-entrant, callable from any thread.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>

#include <new>

// While one lives in a thread, flattening and joining in that thread ask the program's memory
// budget (platform::memoryBudgetAllows) before they grow, and when it refuses throw
// FlatteningOverBudget: the step stops before it holds more than the program allows itself.
// Without one they grow unasked. They nest.
class FlatteningBudgetScope
{
public:
    FlatteningBudgetScope();
    ~FlatteningBudgetScope();
    FlatteningBudgetScope(const FlatteningBudgetScope &) = delete;
    FlatteningBudgetScope &operator=(const FlatteningBudgetScope &) = delete;

private:
    bool previous;
};

// Thrown where a FlatteningBudgetScope is installed and the memory budget refuses to let the
// flattening grow; a std::bad_alloc, so that whoever handles running out of memory handles it.
class FlatteningOverBudget : public std::bad_alloc
{
public:
    const char *what() const noexcept override;
};

// Where a FlatteningBudgetScope is installed in the calling thread, asks the memory budget
// whether `bytes` more may be held, and throws FlatteningOverBudget when not: for what is made
// of the polygons after they are flattened (a fill's rows).
void mayHoldMore(qint64 bytes);

// Euclidean distance as every geometry routine of the job builder measures it.
double pointDistance(const QPointF &a, const QPointF &b);

// Flattens, joins fragments, closes nearly closed contours and thins every polygon.
// The integer is accepted for callers that pass a flattening flag; it is not read.
QList<QPolygonF> getPolygonsFromPath(const QPainterPath &path, int unusedFlag = 0);

// Flattens only: one polygon per subpath in path order, every flattened point kept.
QList<QPolygonF> getPolygonsFromPathUnrefined(const QPainterPath &path, int unusedFlag = 0);

// Chains fragments whose ends lie within 0.1 mm, closes chains whose ends lie within
// 0.5 mm, drops two-point pieces shorter than 0.5 mm; closed polygons first, then open
// ones, each thinned with simplifyPolygon.
QList<QPolygonF> joinPathFragments(const QList<QPolygonF> &fragments);

// Ramer-Douglas-Peucker thinning with a tolerance of 0.008 mm, in place.
void simplifyPolygon(QPolygonF &polygon);
// The same with another tolerance.
void simplifyPolygon(QPolygonF &polygon, double tolerance);

// Distance of p to the infinite line through a and b (to a when a and b coincide).
double pointToLineDistance(const QPointF &p, const QPointF &a, const QPointF &b);

// The points of the polygon with NaN or infinite coordinates removed.
QPolygonF withoutNonFinitePoints(const QPolygonF &polygon);
