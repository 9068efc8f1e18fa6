#pragma once
// The fill block of a drawing or group: horizontal hatch rows, each listing the x intervals
// that the laser engraves. The scan rows (crossing points sorted by x, read in pairs) come
// from the hatch-line geometry.
#include "job/hatchlines.h"
#include "job/rasterblock.h"

#include <QLineF>
#include <QList>
#include <QVector>

namespace job {

using ::HatchRow;
using ::HatchRows;
using HatchSegments = QVector<QLineF>;

// Row header / pair text entries for the hatch rows (reversed when bottomUp), with one progress
// mark per emitted row appended to progressMarks and every written segment to segments.
QStringList hatchRowStrings(const HatchRows &rows, const QRectF &sceneRect, bool endToEnd,
                            qint64 speed, bool bottomUp, QList<double> &progressMarks,
                            HatchSegments &segments);

// The whole block: header, rows, "Q".
FillBlock buildHatchBlock(const HatchRows &rows, const QRectF &sceneRect,
                          const InfillProperties &settings, HatchSegments &segments);

// The program-wide list of hatch segments of the latest run, kept for display. Cleared when a
// run starts, so it never grows from run to run.
void clearDisplayedHatchSegments();
void appendDisplayedHatchSegments(const HatchSegments &segments);
HatchSegments takeDisplayedHatchSegments();

} // namespace job
