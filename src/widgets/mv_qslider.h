#pragma once
#include <QSlider>

// Minimum, maximum, single step and initial value of an MV_QSlider.
struct SliderRange {
    int minimum = 0;
    int maximum = 0;
    int singleStep = 0;
    int value = 0;
};

class MV_QSlider : public QSlider
{
    Q_OBJECT
public:
    MV_QSlider(const QString &toolTip, const QString &objectName, const SliderRange &range,
               int fixedHeight, int minimumWidth, int maximumWidth, QWidget *parent,
               Qt::Orientation orientation, bool enabled);
};
