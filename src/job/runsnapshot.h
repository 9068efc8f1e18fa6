#pragma once
// Copies between a plot object and the value snapshot a run works on. GUI thread only.
#include "job/runobject.h"

class MV_PlotObject;

namespace job {

RunObjectSnapshot takeRunSnapshot(const MV_PlotObject *object);
// Stores the lists the run rebuilt; the others keep their content.
void storeRunResult(MV_PlotObject *object, const RunObjectResult &result);

} // namespace job
