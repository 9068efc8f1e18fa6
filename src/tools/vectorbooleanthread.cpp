#include "tools/vectorbooleanthread.h"

#include "job/pathflattening.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/itemtypes.h"
#include "tools/polygonclipper.h"

#include <QDebug>

#include <exception>
#include <new>

VectorBooleanThread::VectorBooleanThread(Operation op, QList<QPainterPath> paths)
    : operation(op)
    , sourcePaths(std::move(paths))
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
    }
    return QString();
}

void VectorBooleanThread::run()
{
    const PolygonClipper clipper{};
    const int refusedBefore = PolygonClipper::refusals();
    try {
        QList<QList<QPolygonF>> objects;
        objects.reserve(sourcePaths.size());
        for (const QPainterPath &path : sourcePaths)
            objects.append(getPolygonsFromPathUnrefined(path));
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
        }
        if (PolygonClipper::refusals() != refusedBefore) {
            failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
            return;
        }
        if (operation == Unite && result.isEmpty())
            return;
        // A result of many contours comes into the document in slices, as an import does.
        landsInSlices = result.size() >= MV_GroupItem::MembersJoiningInSlices;
        group.reset(createGroupFromPolygons(result, groupName(operation), QTransform(), landsInSlices));
        if (operation == Boundary)
            group->setPlotMode(PlotOutline);
        if (landsInSlices)
            group->unitedPath(); // the canvas needs it as soon as the group shows
        moveToGuiThread({group.get()});
    } catch (const std::bad_alloc &) {
        group.reset();
        failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
    } catch (const std::exception &e) {
        group.reset();
        qWarning() << "VectorBooleanThread:" << groupName(operation) << "failed:" << e.what();
        failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    } catch (...) {
        group.reset();
        failure = PolygonClipper::refusalText(PolygonClipper::Failed);
    }
}
