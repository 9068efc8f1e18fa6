#pragma once
// Pixel work of the image tools on 8-bit grey images (QImage::Format_Grayscale8): the
// adjustments, trim, crop and erase rectangles, the dithering tool's input levels, halftone
// and error diffusion, and its size limits. No widgets; safe in any thread.
#include "geometry/picturelimits.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>

namespace imageops {

using GreyTable = std::array<uchar, 256>;

// The four sliders of the adjustment box.
enum class Adjustment { Threshold, Brightness, Contrast, Gain };

// What each grey value becomes under the adjustment with slider value v: threshold 255 above v
// else 0; brightness p + v; contrast (p - 128) F + 128 with F = 259 (v + 255) / (255 (259 - v)),
// truncated; gain p v; each clamped to 0..255.
GreyTable adjustmentTable(Adjustment adjustment, int v);
// A new Grayscale8 image of the same size and offset with every pixel mapped through the table.
QImage mapGrey(const QImage &image, const GreyTable &table);

// Smallest rectangle holding every content pixel (11 R + 16 G + 5 B below 7680: for grey,
// below 240); a null rectangle when the image has none.
QRect contentRect(const QImage &image);

// Whole-pixel rectangle of r: left and top rounded, right and bottom one less than the rounded
// far edges (halves away from zero).
QRect pixelRect(const QRectF &r);
// Pixels of an image of the given size under a frame (in the image's pixel coordinates); an
// empty rectangle when they do not meet.
QRect framedPixels(const QRectF &frame, const QSize &imageSize);
// Paints the rectangle white (255) in a grey image.
void eraseRect(QImage &grey, const QRect &r);

// Input levels: every grey c becomes trunc(pow(c k / 255, gamma) 255 + offset), clamped.
GreyTable levelsTable(double k, double gamma, double offset);
QImage applyLevels(const QImage &grey, double k, double gamma, double offset);

// 4 x 4 ordered halftone: Format_Mono with index 0 black and 1 white; a pixel is white when its
// grey is at least 16 M[x mod 4][y mod 4] + 8.
QImage halftone(const QImage &grey);
// 1-bit error diffusion of a grey image with kernel 0..8; a Grayscale8 image of 0 and 255.
QImage errorDiffusion(const QImage &grey, int kernel);

// Pixel size of width x height mm at dpi dots per inch, each side rounded.
QSize ditherTargetSize(double widthMm, double heightMm, int dpi);
// The largest image the dithering tool makes: the largest picture the program reads.
constexpr int MaxDitherSide = picturelimits::MaxSide;
constexpr qint64 MaxDitherPixels = picturelimits::MaxPixels;
bool ditherTargetAllowed(const QSize &size);

} // namespace imageops
