/*
 * Turns pictures into grey tables, rectangles and dithered copies for the image tools. The pixel
 * functions first pass their input through greypicture, so the loops can index plain 8-bit rows or
 * look up colours in a whole table. Adjustments and input levels are both worked out once for the
 * 256 greys and then applied by mapGrey. The rectangle helpers use QRect's inclusive right and
 * bottom, so a far edge is always one less than left plus width. Nothing is shared between calls,
 * and results come back as new values except in eraseRect, which paints the caller's image.
 */
#include "geometry/imageops.h"

#include "geometry/ditherengine.h"
#include "geometry/greypicture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace imageops {

namespace {

uchar clampGrey(double v)
{
    if (!(v > 0)) // also NaN
        return 0;
    // The test must come before the cast: converting a double outside uchar's range is undefined.
    if (v >= 255)
        return 255;
    return uchar(v);
}

uchar clampGrey(int v)
{
    return uchar(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

GreyTable adjustmentTable(Adjustment adjustment, int v)
{
    GreyTable table{};
    // With v = 0 the factor is 259 * 255 / (255 * 259) = 1 and contrast changes nothing; with v =
    // -255 it is 0 and every grey becomes 128. Callers must keep v below 259, where the divisor
    // reaches zero.
    const double contrastFactor = 259.0 * (v + 255) / (255.0 * (259 - v));
    for (int p = 0; p < 256; ++p) {
        switch (adjustment) {
        case Adjustment::Threshold:
            table[size_t(p)] = p > v ? 255 : 0;
            break;
        case Adjustment::Brightness:
            table[size_t(p)] = clampGrey(p + v);
            break;
        case Adjustment::Contrast:
            table[size_t(p)] = clampGrey(int(std::trunc((p - 128) * contrastFactor + 128)));
            break;
        case Adjustment::Gain:
            table[size_t(p)] = clampGrey(p * v);
            break;
        }
    }
    return table;
}

QImage mapGrey(const QImage &image, const GreyTable &table)
{
    const QImage grey = greypicture::onWhite(image);
    QImage out(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *to = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            to[x] = table[in[x]];
    }
    out.setOffset(grey.offset());
    return out;
}

QRect contentRect(const QImage &picture)
{
    const QImage image = greypicture::withWholeColourTable(picture);
    const int w = image.width();
    const int h = image.height();
    // The near edges start past the image and the far edges at 0, so the first content pixel sets
    // all four.
    int left = w, top = h, right = 0, bottom = 0;
    bool found = false;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey ? image.constScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            bool content;
            if (grey) {
                content = row[x] < 240;
            } else {
                const QRgb p = image.pixel(x, y);
                // The weights add up to 32 and 7680 is 32 * 240, so an equal-channel pixel gets
                // the same answer as in the grey branch. Pure yellow gives 27 * 255 = 6885 and
                // counts as content.
                content = 11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p) < 7680;
            }
            if (!content)
                continue;
            found = true;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    return found ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

QRect pixelRect(const QRectF &r)
{
    const int left = int(std::lround(r.x()));
    const int top = int(std::lround(r.y()));
    // The far edge is rounded, not the width, so frames that touch neither overlap nor leave a
    // gap: x 0.4 and width 1.2 give pixels 0 to 1, and a neighbour starting at 1.6 begins at pixel
    // 2.
    const int right = int(std::lround(r.x() + r.width())) - 1;
    const int bottom = int(std::lround(r.y() + r.height())) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect framedPixels(const QRectF &frame, const QSize &imageSize)
{
    const QRect image = pixelRect(QRectF(QPointF(0, 0), QSizeF(imageSize)));
    // Normalising lets a frame drawn backwards, with negative width or height, still select
    // pixels.
    const QRect hit = pixelRect(frame).normalized().intersected(image.normalized());
    return hit.isValid() ? hit : QRect();
}

void eraseRect(QImage &grey, const QRect &r)
{
    // Clipping to the image keeps the memset below inside each row.
    const QRect area = r.intersected(grey.rect());
    if (area.isEmpty() || grey.format() != QImage::Format_Grayscale8)
        return;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(grey.scanLine(y) + area.left(), 255, size_t(area.width()));
}

GreyTable levelsTable(double k, double gamma, double offset)
{
    GreyTable table{};
    // With k 1, gamma 2 and offset 0, grey 128 becomes 128 * 128 / 255 = 64.25, so 64. A negative
    // k with a fractional gamma makes pow return NaN, which clampGrey turns into 0.
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = clampGrey(std::trunc(std::pow(c * k / 255.0, gamma) * 255.0 + offset));
    return table;
}

QImage applyLevels(const QImage &grey, double k, double gamma, double offset)
{
    if (grey.isNull())
        return QImage();
    return mapGrey(grey, levelsTable(k, gamma, offset));
}

QImage halftone(const QImage &image)
{
    // Holds 0 to 15 once each, so the thresholds run from 8 to 248: grey 0 is never white, 255
    // always is, and 128 whitens the eight cells holding 0 to 7.
    static const int M[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
    if (image.isNull())
        return QImage();
    const QImage grey = greypicture::onWhite(image);
    QImage out(grey.size(), QImage::Format_Mono);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // New image memory is uninitialised, and the loop only sets white bits.
    out.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *bits = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (in[x] >= 16 * M[x % 4][y % 4] + 8)
                bits[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return out;
}

QImage errorDiffusion(const QImage &image, int kernel)
{
    // The engine does not accept a kernel outside 0..8, so the index is checked before it gets
    // there.
    if (image.isNull() || kernel < 0 || kernel >= DitherEngine::KernelCount
        || image.width() > MaxDitherSide || image.height() > MaxDitherSide)
        return QImage();
    const QImage grey = greypicture::onWhite(image);
    const int w = grey.width();
    const int h = grey.height();
    std::vector<uint8_t> buffer(size_t(w) * size_t(h));
    // QImage pads rows to four bytes while the engine wants them packed, so a picture 5 wide has
    // 8-byte lines and must be copied row by row, here and on the way back.
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer.data() + size_t(y) * size_t(w), grey.constScanLine(y), size_t(w));
    DitherEngine engine;
    engine.init(uint16_t(w), uint16_t(h), 0);
    engine.errorDiffuse(buffer.data(), 1, uint8_t(kernel));
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), buffer.data() + size_t(y) * size_t(w), size_t(w));
    return out;
}

QSize ditherTargetSize(double widthMm, double heightMm, int dpi)
{
    auto side = [dpi](double mm) {
        // 50.8 mm at 300 dpi is 2 inches, so 600 pixels.
        const double px = std::round(mm / 25.4 * dpi);
        // Sizes far beyond any allowed one (or not numbers) become one that is refused.
        if (!(std::fabs(px) < 1e9))
            return 1000000000;
        return int(px);
    };
    return QSize(side(widthMm), side(heightMm));
}

bool ditherTargetAllowed(const QSize &size)
{
    return picturelimits::withinLimits(size);
}

} // namespace imageops
