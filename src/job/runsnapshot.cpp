#include "job/runsnapshot.h"

#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"

namespace job {

static InfillSettings infillSettings(const InfillProperties &p)
{
    InfillSettings s;
    s.engravingSpeed = p.EngravingSpeed;
    s.travelSpeed = p.TravelSpeed;
    s.maxLaserPower = p.MaxLaserPower;
    s.frequency = p.Frequency;
    s.pulsePerPixel = p.PulsePerPixel;
    s.dpi = p.DPI;
    s.endToEnd = p.EndToEnd;
    s.drawPatternIndex = p.DrawPatternIndex;
    s.revOffset = p.RevOffset;
    s.bandSelection = p.BandSelection;
    return s;
}

static OutlineSettings outlineSettings(const OutlineProperties &p)
{
    OutlineSettings s;
    s.cuttingSpeed = p.CuttingSpeed;
    s.travelSpeed = p.TravelSpeed;
    s.maxLaserPower = p.MaxLaserPower;
    s.minLaserPower = p.MinLaserPower;
    s.frequency = p.Frequency;
    s.noOfPass = p.NoOfPass;
    s.zDistance = p.ZDistance;
    return s;
}

RunObjectSnapshot takeRunSnapshot(const MV_PlotObject *object)
{
    RunObjectSnapshot s;
    s.type = object->type();
    s.plotMode = object->plotMode;
    s.sceneRect = object->mapRectToScene(object->boundingRect());
    s.sceneTransform = object->sceneTransform();
    if (s.type == ImageType)
        s.displayedImage = static_cast<const MV_ImageItem *>(object)->currentImage;
    else if (s.type == DrawingType || s.type == GroupType)
        s.scenePath = object->mapToScene(object->path());
    const PlotPropertiesPtr props = object->plotProperties ? object->plotProperties
                                                           : defaultPlotProperties;
    if (props) {
        s.infill = infillSettings(props->infill);
        s.outline = outlineSettings(props->outline);
    }
    s.lists.infillCommands = object->infillCommands;
    s.lists.infillProgressMarks = object->infillProgressMarks;
    s.lists.outlineCommands = object->outlineCommands;
    s.lists.outlinePoints = object->outlinePoints;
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
