#pragma once
// Plain transcription of the text outline: every contour tested against every earlier one for
// its innermost container, and the solid shapes united one after another. Tests compare the
// fast version with it and the text benchmark times them side by side.
#include <QList>
#include <QPainterPath>
#include <QPolygonF>

namespace textref {

QPainterPath filledOutline(QList<QPolygonF> contours);

} // namespace textref
