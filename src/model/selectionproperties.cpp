/*
 * Gathers counts, bounds, plot modes, preset names and laser settings item by item, then turns
 * them into one summary. Tallies of parts of a selection can be added together before summary() is
 * called, which leaves the tally unchanged.
 */
#include "model/selectionproperties.h"

#include "model/mv_plotobject.h"

void SelectionTally::add(QGraphicsItem *item)
{
    ++itemCount;
    // A null rectangle united with another gives the other, so the empty start does not pull in
    // the origin.
    bounds = bounds | item->sceneBoundingRect();
    const int type = item->type();
    // Other item types still count in itemCount and bounds, but have no record to read.
    if (type != ItemType::Image && type != ItemType::Drawing && type != ItemType::Text && type != ItemType::Group)
        return;
    const auto *object = static_cast<const MV_PlotObject *>(item->toGraphicsObject());
    const PlotProperties &record = object->plotProperties ? *object->plotProperties : *defaultPlotProperties;
    switch (type) {
    case ItemType::Image:
        ++imageCount;
        infill.add(record.infill);
        presetNames.insert(record.name);
        break;
    case ItemType::Drawing:
    case ItemType::Group:
        ++drawingOrGroupCount;
        plotModes.insert(object->plotMode);
        // A mode outside this range is still counted and noted in plotModes, but adds no settings
        // or preset name.
        if (object->plotMode < PlotFill || object->plotMode > PlotFillAndOutline)
            break;
        if (object->plotMode & PlotFill)
            infill.add(record.infill);
        if (object->plotMode & PlotOutline)
            outline.add(record.outline);
        presetNames.insert(record.name);
        break;
    default:
        ++textCount;
        break;
    }
}

void SelectionTally::add(const SelectionTally &other)
{
    itemCount += other.itemCount;
    imageCount += other.imageCount;
    drawingOrGroupCount += other.drawingOrGroupCount;
    textCount += other.textCount;
    plotModes += other.plotModes;
    presetNames += other.presetNames;
    infill.add(other.infill);
    outline.add(other.outline);
    bounds = bounds | other.bounds;
}

SelectionProperties SelectionTally::summary() const
{
    SelectionProperties summary;
    summary.selectedCount = itemCount;
    summary.imageCount = imageCount;
    summary.drawingOrGroupCount = drawingOrGroupCount;
    summary.textCount = textCount;
    // Modes {2} give 2, while {1, 2} or no modes give 0.
    summary.commonPlotMode = plotModes.size() == 1 ? *plotModes.cbegin() : 0;
    // Works on a copy, so the shared defaults stay as they are where nothing was gathered.
    PlotPropertiesPtr merged = copyOfDefaultPlotProperties();
    if (presetNames.size() == 1)
        merged->name = *presetNames.cbegin();
    if (infill.count > 0)
        merged->infill = infill.result();
    if (outline.count > 0)
        merged->outline = outline.result();
    summary.infillCount = infill.count;
    summary.outlineCount = outline.count;
    summary.mergedProperties = merged;
    return summary;
}
