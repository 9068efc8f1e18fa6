/*
 * Packs an image into a 1-bit bitmap, runs potrace over it and rebuilds the resulting curves as
 * painter paths. traceImageToShapes drives the steps: fillBitmap writes the ink bits,
 * potrace_trace reads them, and curveToPainterPath copies each curve while the potrace state that
 * owns it is still alive. A null image or a failed trace leaves the list empty.
 */
#include "io/bitmaptrace.h"

#include <QPainterPath>
#include <potracelib.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr int WordBits = int(sizeof(potrace_word) * CHAR_BIT);
constexpr potrace_word LeftmostBit = potrace_word(1) << (WordBits - 1);

// potrace's bitmap record with the storage of its words: row y starts at word y * dy and the
// leftmost pixel of a word is its most significant bit.
struct PotraceBitmap
{
    potrace_bitmap_t bitmap{};
    std::vector<potrace_word> words;

    PotraceBitmap(int w, int h)
    {
        bitmap.w = w;
        bitmap.h = h;
        // Rounded up to whole words: with 64-bit words, a width of 70 gives (70 + 63) / 64 = 2
        // words per row.
        bitmap.dy = (w + WordBits - 1) / WordBits;
        words.assign(size_t(bitmap.dy) * size_t(h), 0);
        // Points into this object's own storage, so words must not be resized afterwards, and a
        // copy of the object would still point at the original's pixels.
        bitmap.map = words.data();
    }
    potrace_word *line(int y) { return words.data() + size_t(y) * size_t(bitmap.dy); }
    static void setInk(potrace_word *line, int x) { line[x / WordBits] |= LeftmostBit >> (x % WordBits); }
};

inline int greyOf(QRgb p)
{
    return (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5;
}

// Needs bm to have the image's size and to start all zero, since setInk only sets bits. Rows keep
// the image's order, which is why traced y runs downward.
void fillBitmap(const QImage &image, int threshold, PotraceBitmap &bm)
{
    const int w = image.width();
    const int h = image.height();
    const QImage::Format format = image.format();
    for (int y = 0; y < h; ++y) {
        potrace_word *line = bm.line(y);
        if (format == QImage::Format_Grayscale8) {
            // A grey pixel of level g weighs (11 + 16 + 5) g / 32 = g. Whole words at a time,
            // the leftmost pixel ending up in the most significant bit.
            const uchar *row = image.constScanLine(y);
            for (int x0 = 0; x0 < w; x0 += WordBits) {
                const int n = qMin(WordBits, w - x0);
                potrace_word word = 0;
                for (int k = 0; k < n; ++k)
                    word = (word << 1) | potrace_word(row[x0 + k] < threshold);
                // A partial last word is moved up so its first pixel sits in the top bit: at width
                // 70 with 64-bit words, the 6 leftover pixels shift left by 58.
                line[x0 / WordBits] = n == WordBits ? word : word << (WordBits - n);
            }
        } else if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (greyOf(row[x]) < threshold)
                    PotraceBitmap::setInk(line, x);
        } else {
            for (int x = 0; x < w; ++x)
                if (greyOf(image.pixel(x, y)) < threshold)
                    PotraceBitmap::setInk(line, x);
        }
    }
}

QPointF point(const potrace_dpoint_t &p)
{
    return QPointF(p.x, p.y);
}

// The closed curve as a path that starts and ends at the end point of its last segment.
QPainterPath curveToPainterPath(const potrace_curve_t &curve)
{
    QPainterPath path;
    const int n = curve.n;
    if (n <= 0)
        return path;
    // One move, then at most three elements per segment: a curve adds three, a corner two.
    path.reserve(1 + 3 * n);
    path.moveTo(point(curve.c[n - 1][2]));
    for (int i = 0; i < n; ++i) {
        const potrace_dpoint_t *c = curve.c[i];
        if (curve.tag[i] == POTRACE_CURVETO) {
            path.cubicTo(point(c[0]), point(c[1]), point(c[2]));
        } else if (curve.tag[i] == POTRACE_CORNER) {
            // For a corner potrace fills only c[1], the vertex, and c[2], the end point.
            path.lineTo(point(c[1]));
            path.lineTo(point(c[2]));
        }
    }
    return path;
}

struct ParamDeleter
{
    void operator()(potrace_param_t *p) const { potrace_param_free(p); }
};
struct StateDeleter
{
    void operator()(potrace_state_t *s) const { potrace_state_free(s); }
};

} // namespace

QList<TracedShape> traceImageToShapes(QImage image, double threshold, double alphamax, double opttolerance,
                                      double turdsize)
{
    QList<TracedShape> shapes;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return shapes;

    PotraceBitmap bm(image.width(), image.height());
    fillBitmap(image, int(threshold), bm);

    std::unique_ptr<potrace_param_t, ParamDeleter> param(potrace_param_default());
    if (!param)
        return shapes;
    param->turdsize = int(turdsize);
    param->alphamax = alphamax;
    param->opttolerance = opttolerance;

    std::unique_ptr<potrace_state_t, StateDeleter> state(potrace_trace(param.get(), &bm.bitmap));
    // potrace can return a state for a trace it did not complete, so a non-null pointer alone does
    // not prove success.
    if (!state || state->status != POTRACE_STATUS_OK)
        return shapes;

    for (const potrace_path_t *p = state->plist; p; p = p->next) {
        if (p->sign != '+')
            continue;
        TracedShape shape;
        shape.outline = curveToPainterPath(p->curve);
        // In a ring with a dot in its middle, the dot is a child of the hole and is not reached
        // here; plist also lists it with a '+' sign, so it becomes a shape of its own.
        for (const potrace_path_t *child = p->childlist; child; child = child->sibling)
            if (child->sign == '-')
                shape.holes.append(curveToPainterPath(child->curve));
        shapes.append(shape);
    }
    return shapes;
}
