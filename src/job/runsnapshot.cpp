#include "job/runsnapshot.h"

#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"

namespace job {

namespace {

// Whether a drawing or group inside the group, at any depth, is hidden.
bool hidesVectorParts(const MV_GroupItem *group)
{
    for (const MV_PlotObject *child : group->allChildren) {
        if (child->type() != DrawingType && child->type() != GroupType)
            continue;
        if (!child->isVisibleTo(group))
            return true;
        if (child->type() == GroupType && hidesVectorParts(static_cast<const MV_GroupItem *>(child)))
            return true;
    }
    return false;
}

// The group's combined path without the parts hidden inside it, in the group's coordinates.
QPainterPath visiblePath(const MV_GroupItem *group)
{
    if (!hidesVectorParts(group))
        return group->unitedPath();
    QPainterPath path;
    for (const MV_PlotObject *child : group->allChildren) {
        if (!child->isVisibleTo(group))
            continue;
        if (child->type() == DrawingType)
            path.addPath(child->mapToParent(child->path()));
        else if (child->type() == GroupType)
            path.addPath(child->mapToParent(visiblePath(static_cast<const MV_GroupItem *>(child))));
    }
    return path;
}

} // namespace

RunObjectSnapshot takeRunSnapshot(const MV_PlotObject *object)
{
    RunObjectSnapshot s;
    s.type = object->type();
    s.plotMode = object->plotMode;
    s.sceneRect = object->mapRectToScene(object->boundingRect());
    s.sceneTransform = object->sceneTransform();
    if (s.type == ImageType)
        s.displayedImage = static_cast<const MV_ImageItem *>(object)->currentImage;
    else if (s.type == DrawingType || s.type == GroupType) {
        // What is hidden inside a group is not part of the job.
        s.scenePath = object->mapToScene(s.type == GroupType
                                              ? visiblePath(static_cast<const MV_GroupItem *>(object))
                                              : object->path());
        // An untransformed object's scene path shares its data with the object's own path, and
        // QPainterPath computes its bounds into that shared data on first use: computed here,
        // the run thread only reads them.
        s.scenePath.boundingRect();
    }
    const PlotPropertiesPtr props = object->plotProperties ? object->plotProperties
                                                           : defaultPlotProperties;
    if (props) {
        s.infill = props->infill;
        s.outline = props->outline;
    }
    return s;
}

void storeRunResult(MV_PlotObject *object, const RunObjectResult &result)
{
    if (result.infillRebuilt) {
        object->infillCommands = result.lists.infillCommands;
        object->infillProgressMarks = result.lists.infillProgressMarks;
    }
    if (result.outlineRebuilt) {
        object->outlineCommands = result.lists.outlineCommands;
        object->outlinePoints = result.lists.outlinePoints;
    }
}

} // namespace job
