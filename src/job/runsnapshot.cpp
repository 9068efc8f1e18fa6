#include "job/runsnapshot.h"

#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"

namespace job {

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
        s.scenePath = object->mapToScene(object->visiblePath());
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
