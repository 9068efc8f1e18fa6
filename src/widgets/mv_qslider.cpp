/*
 * Sets up a slider from its arguments; empty texts and sizes of 0 leave Qt's defaults.
 */
#include "widgets/mv_qslider.h"

MV_QSlider::MV_QSlider(const QString &toolTip, const QString &objectName, const SliderRange &range,
                       int fixedHeight, int minimumWidth, int maximumWidth, QWidget *parent,
                       Qt::Orientation orientation, bool enabled)
    : QSlider(orientation, parent)
{
    if (!toolTip.isEmpty()) {
        setToolTip(toolTip);
        setStatusTip(toolTip);
    }
    if (!objectName.isEmpty())
        setObjectName(objectName);
    if (fixedHeight != 0)
        setFixedHeight(fixedHeight);
    if (minimumWidth != 0)
        setMinimumWidth(minimumWidth);
    if (maximumWidth != 0)
        setMaximumWidth(maximumWidth);
    // The range must come before the value, which is clamped to it: under Qt's default of 0 to 99,
    // a start value of 150 would become 99.
    setRange(range.minimum, range.maximum);
    setSingleStep(range.singleStep);
    setValue(range.value);
    setEnabled(enabled);
}
