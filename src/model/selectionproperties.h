#pragma once
#include "model/plotproperties.h"

#include <QRectF>
#include <QSet>
#include <QString>

class QGraphicsItem;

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

// What the summary and the frame of a selection are made of, gathered an item at a time (or
// a whole tally at a time, in the order of the items), so that a very large selection can be
// gathered over several event-loop turns.
struct SelectionTally
{
    int itemCount = 0;
    int imageCount = 0;
    int drawingOrGroupCount = 0;
    int textCount = 0;
    QSet<int> plotModes;
    QSet<QString> presetNames;
    InfillMerge infill;
    OutlineMerge outline;
    // The united scene bounding rectangles of the items.
    QRectF bounds;

    void add(QGraphicsItem *item);
    void add(const SelectionTally &other);
    SelectionProperties summary() const;
};
