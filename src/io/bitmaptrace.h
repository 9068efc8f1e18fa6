#pragma once
// Tracing of a raster image into closed outlines with potrace: the image is cut at a grey
// threshold into a 1-bit bitmap (dark pixels are ink), potrace traces it, and its tree of curves
// comes back as one outline per region with the holes directly inside it. Coordinates are the
// image's pixels, y downward, pixel corners at whole numbers. Runs in the calling thread.
#include "model/itemfactory.h"

#include <QImage>
#include <QList>

// threshold and turdsize are truncated to whole numbers. A pixel is ink when its grey
// (11 R + 16 G + 5 B) / 32, rounded down, is below the threshold; alpha is ignored. An image
// without ink, or a trace that fails, gives an empty list.
QList<TracedShape> traceImageToShapes(QImage image, double threshold, double alphamax, double opttolerance,
                                      double turdsize);
