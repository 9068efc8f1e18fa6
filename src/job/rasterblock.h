#pragma once
// The fill block of an image object: one header and one raster row per scan line that has
// something to engrave.
#include "job/runobject.h"

#include <QImage>
#include <QList>
#include <QStringList>

namespace job {

struct FillBlock {
    QStringList commands;       // header, then row header / payload pairs, then "Q"
    QList<double> progressMarks;  // one per emitted row, mm below the top of the scene rectangle
};

// A pixel is engraved when its grey sum (11 R + 16 G + 5 B) is at most this value.
constexpr int DarkGreySumLimit = 7679;

// The image whose pixels are sampled: the displayed image itself for a plain translation or a
// positive scaling; otherwise (rotation, shear, projection, mirroring) the displayed image
// resampled at 300 dpi through the scene transform, on white.
QImage rasterWorkImage(const QImage &displayed, const QTransform &sceneTransform);

// Number of scan rows planned over a rectangle of the given height (mm); none when that is
// more than MaxScanRows.
uint plannedRasterRows(int dpi, double heightMm);

FillBlock buildRasterBlock(const QImage &displayed, const QTransform &sceneTransform,
                           const QRectF &sceneRect, const InfillProperties &settings);

// Appends zero or one row (header and payload as two entries) for the pixel row at position y.
void buildRasterRow(const QImage &work, double y, bool endToEnd, qint64 speed,
                    QStringList &commands, QList<double> &progressMarks);

} // namespace job
