#pragma once
// Colours of the motion test drawings.
#include <QColor>

// Hue 355 at rest down to hue 100 at the speed limit; beyond 355/255 of the limit the hue
// stays at 0 instead of leaving the colour wheel.
QColor motionSpeedColour(double speed, double limit);
