#include "tools/vectorbooleanthread.h"

#include "geometry/pathflattening.h"
#include "geometry/pathjoining.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/itemtypes.h"
#include "model/visiblepathgathering.h"
#include "geometry/polygonclipper.h"

#include "platform/memorybudget.h"

#include <QDebug>

#include <exception>
#include <new>

namespace {

// What making the result's group holds: each contour's points as a path, and a drawing item
// with its own records for each contour.
qint64 resultBytes(const QList<QPolygonF> &result)
{
    constexpr qint64 PathElementBytes = 24, DrawingBytes = 2048;
    qint64 points = 0;
    for (const QPolygonF &contour : result)
        points += contour.size();
    return points * PathElementBytes + result.size() * DrawingBytes;
}

} // namespace

VectorBooleanThread::VectorBooleanThread(Operation op, Sources taken, size_t budgetBytes)
    : operation(op)
    , sources(std::move(taken))
{
    if (budgetBytes)
        control.setBudget(budgetBytes);
}

namespace {

VectorBooleanThread::Sources pathsTaken(const QList<QPainterPath> &paths, const QList<QTransform> &toScene)
{
    VectorBooleanThread::Sources sources;
    for (int i = 0; i < paths.size(); ++i)
        sources.push_back(std::make_shared<const VisiblePathGathering>(paths.at(i), toScene.value(i)));
    return sources;
}

} // namespace

VectorBooleanThread::VectorBooleanThread(Operation op, const QList<QPainterPath> &sourcePaths,
                                         const QList<QTransform> &toScene, size_t budgetBytes)
    : VectorBooleanThread(op, pathsTaken(sourcePaths, toScene), budgetBytes)
{
}

VectorBooleanThread::~VectorBooleanThread() = default;

QString VectorBooleanThread::groupName(Operation operation)
{
    switch (operation) {
    case Unite:
        return QStringLiteral("United Object");
    case Subtract:
        return QStringLiteral("Subtracted Object");
    case Intersect:
        return QStringLiteral("Intersected Object");
    case Exclude:
        return QStringLiteral("Excluded Object");
    case Boundary:
        return QStringLiteral("Boundary Object");
    case Simplify:
        return QStringLiteral("Simplified Object");
    }
    return QString();
}

void VectorBooleanThread::run()
{
    const ClipControl::Scope scope(control);
    // Simplify's flattening joins and thins, which grows with the drawing: it asks first.
    const FlatteningBudgetScope flatteningAsks;
    try {
        work();
    } catch (const FlatteningOverBudget &) {
        failure = PolygonClipper::refusalText(PolygonClipper::OverBudget);
    } catch (const std::bad_alloc &) {
        failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
    } catch (const std::exception &e) {
        qWarning() << "VectorBooleanThread:" << groupName(operation) << "failed:" << e.what();
        failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    } catch (...) {
        failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    }
}

void VectorBooleanThread::work()
{
    const PolygonClipper clipper{};
    const int refusedBefore = PolygonClipper::refusals();
    QList<QList<QPolygonF>> objects;
    objects.reserve(int(sources.size()));
    const auto stop = [this] { return control.cancelled(); };
    for (const std::shared_ptr<const VisiblePathGathering> &source : sources) {
        const QPainterPath path = source->scenePath(stop);
        // Simplify takes the outlines as a run does, fragments joined and thinned out.
        objects.append(operation == Simplify ? getPolygonsFromPath(path) : getPolygonsFromPathUnrefined(path));
        if (control.cancelled())
            return;
    }
    // Reserved from here on: a boolean started beside this one does not count on it.
    qint64 points = 0;
    for (const QList<QPolygonF> &object : qAsConst(objects))
        for (const QPolygonF &outline : object)
            points += outline.size();
    control.expect(size_t(points * ClipControl::BytesPerOutlinePoint));
    QList<QPolygonF> result;
    switch (operation) {
    case Unite:
        result = clipper.unitePolygons(objects);
        break;
    case Subtract: {
        // The object clicked last is cut by all the others.
        const QList<QPolygonF> subject = objects.takeLast();
        result = clipper.subtractPolygons(subject, objects);
        break;
    }
    case Intersect:
        result = clipper.intersectPolygons(objects);
        break;
    case Exclude:
        result = clipper.excludePolygons(objects);
        break;
    case Boundary:
        result = clipper.outerBoundary(objects);
        break;
    case Simplify: {
        // One even-odd union of the closed outlines of all objects; open ones follow unchanged.
        QList<QPolygonF> outlines;
        for (const QList<QPolygonF> &object : qAsConst(objects))
            outlines.append(object);
        result = clipper.unionClosedPolygons(outlines, false);
        break;
    }
    }
    if (control.cancelled())
        return;
    if (PolygonClipper::refusals() != refusedBefore) {
        failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
        return;
    }
    // Nothing came of it: no group, and the user is told so.
    if (result.isEmpty())
        return;
    // The result's drawings hold about as much again as its contours, and a path and an item
    // each: asked of the program's budget and of the work's own.
    if (!platform::memoryBudgetAllows(resultBytes(result)) || !control.proceed(0, size_t(resultBytes(result)))) {
        failure = PolygonClipper::refusalText(PolygonClipper::OverBudget);
        return;
    }
    // A result of many contours comes into the document in slices, as an import does.
    landsInSlices = result.size() >= MV_GroupItem::MembersJoiningInSlices;
    // Making tens of thousands of drawings takes a while too: a cancel stops it.
    group.reset(createGroupFromPolygons(result, groupName(operation), QTransform(), landsInSlices,
                                        [this] { return control.cancelled(); }));
    if (!group)
        return;
    if (operation == Boundary)
        group->setPlotMode(PlotOutline);
    // The canvas needs its combined path as soon as the group shows.
    if (landsInSlices)
        makeUnitedPath(*group);
    // Cancelled once the group was made, its drawings go here, not in the window.
    if (control.cancelled()) {
        group.reset();
        return;
    }
    moveToGuiThread({group.get()});
}

// The group's combined path, made here a part at a time with a look between the parts whether
// to stop: the drawings' paths mapped into the group, then joined into one path (each took 30-150
// ms for a result of 65,000 contours), the same path as the group makes from its drawings.
void VectorBooleanThread::makeUnitedPath(MV_GroupItem &group)
{
    constexpr int PartDrawings = 1024;
    QList<QPainterPath> parts;
    parts.reserve(group.allChildren.size());
    int elements = 0;
    for (MV_PlotObject *child : qAsConst(group.allChildren)) {
        const QPainterPath part = child->mapToParent(child->path());
        if (part.isEmpty())
            continue;
        parts.append(part);
        elements += part.elementCount();
        if (parts.size() % PartDrawings == 0 && !control.proceed(0))
            return;
    }
    QPainterPath united;
    for (int first = 0; first < parts.size(); first += PartDrawings) {
        pathjoining::joinPaths(united, parts.mid(first, PartDrawings), elements + 1);
        if (!control.proceed(0))
            return;
    }
    parts.clear();
    // Taken as it is, one run.
    group.offerUnitedPath({{united, united.controlPointRect()}}, group.pathsVersion());
    group.unitedPath();
}
