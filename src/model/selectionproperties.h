#pragma once
#include "model/plotproperties.h"

// The scene's summary of its selection, read by the central controller to pick
// the tool page and fill the laser settings panel.
struct SelectionProperties
{
    int selectedCount = 0;
    int imageCount = 0;
    int drawingOrGroupCount = 0;
    int textCount = 0;
    int commonPlotMode = 0;   // 0 when the selected drawings and groups differ, or none
    int infillCount = 0;      // infill records merged
    int outlineCount = 0;     // outline records merged
    PlotPropertiesPtr mergedProperties; // null when nothing is selected
};
