/*
 * Turns a displayed image into the text commands that engrave it row by row. The block builder
 * first fixes the image to sample, then spreads the planned scan rows evenly over its height and
 * lets the row builder add a header and a payload for each row with dark pixels. Progress marks
 * are gathered in pixel rows and become millimetres at the end.
 */
#include "job/rasterblock.h"

#include "geometry/greypicture.h"
#include "job/hatchlines.h"
#include "job/machinestream.h"

#include <QDebug>
#include <QVector>

namespace job {

namespace {

constexpr double RasterResampleScale = 300.0 / 25.4;

// Grey sums of one pixel row; a greyscale pixel of level g sums to 32 g.
void readGreySums(const QImage &image, int row, QVector<int> &sums)
{
    const int w = image.width();
    sums.resize(w);
    if (image.format() == QImage::Format_Grayscale8) {
        const uchar *line = image.constScanLine(row);
        // The weights 11 + 16 + 5 add up to 32, so this shortcut gives a grey pixel the same sum
        // as the general branch below.
        for (int x = 0; x < w; ++x)
            sums[x] = 32 * line[x];
        return;
    }
    for (int x = 0; x < w; ++x) {
        const QRgb p = image.pixel(x, row);
        sums[x] = 11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p);
    }
}

// Both ends are inclusive. The shift brings a sum into 7 bits: white, 32 * 255 = 8160, gives 127,
// and the darkness limit 7679 gives 119.
QString payload(const QVector<int> &sums, int first, int last)
{
    QString text(last - first + 1, Qt::Uninitialized);
    QChar *out = text.data();
    for (int x = first; x <= last; ++x)
        *out++ = QChar(ushort(sums[x] >> 6));
    return text;
}

} // namespace

QImage rasterWorkImage(const QImage &displayed, const QTransform &t)
{
    // Every pixel read names a colour its picture gives.
    const QImage whole = greypicture::withWholeColourTable(displayed);
    // A mirroring can also be of type TxScale, hence the separate test of both signs.
    const bool plain = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
    if (plain)
        return whole;
    QTransform r = t;
    r.scale(RasterResampleScale, RasterResampleScale);
    // Through an alpha format, so that what the turned picture leaves uncovered stays white
    // (a mirrored greyscale image would otherwise gain a black edge column).
    const QImage turned = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .transformed(r, Qt::FastTransformation);
    return greypicture::onWhite(turned);
}

uint plannedRasterRows(int dpi, double heightMm)
{
    const double rows = dpi * heightMm / 25.4;
    // Written as a negation so that NaN is refused too. Anything below the limit rounds to at most
    // MaxScanRows.
    if (!(rows < MaxScanRows + 0.5)) {
        qWarning() << "plannedRasterRows:: too many rows:" << rows;
        return 0u;
    }
    const int rounded = qRound(rows);
    return rounded > 0 ? uint(rounded) : 0u;
}

void buildRasterRow(const QImage &work, double y, bool endToEnd, qint64 speed,
                    QStringList &commands, QList<double> &progressMarks)
{
    const int row = int(y);
    const int w = work.width();
    if (row < 0 || row >= work.height() || w <= 0)
        return;
    QVector<int> sums;
    readGreySums(work, row, sums);
    int first = -1;
    int last = -1;
    for (int x = 0; x < w; ++x) {
        if (sums[x] <= DarkGreySumLimit) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    if (first < 0)
        return;
    QString header;
    QString text;
    if (endToEnd) {
        text = payload(sums, 0, w - 1);
        header = stream::rowHeader(stream::fixed4(y), QStringLiteral("0"), QString::number(w),
                                   speed, w);
    } else {
        if (first == last)
            return;
        const int span = last - first + 1;
        // The speed shrinks with the share of the width that is engraved: speed 6000, width 300
        // and span 150 give 150 * 20 + 10 = 3010.
        const qint64 rowSpeed = qint64(span * (double(speed) / w) + 10.0);
        text = payload(sums, first, last);
        header = stream::rowHeader(stream::fixed4(y), QString::number(first),
                                   QString::number(last + 1), rowSpeed, span);
    }
    // The mark and both texts are appended together, after the last early return, so marks and
    // command pairs stay in step.
    progressMarks.append(y);
    commands.append(header);
    commands.append(text);
}

FillBlock buildRasterBlock(const QImage &displayed, const QTransform &sceneTransform,
                           const QRectF &sceneRect, const InfillProperties &s)
{
    const QImage work = rasterWorkImage(displayed, sceneTransform);
    const int w = work.width();
    const int h = work.height();
    const uint rows = plannedRasterRows(s.DPI, sceneRect.height());

    FillBlock block;
    block.commands.append(stream::imageFillHeader(sceneRect, s, w, h, rows));
    const bool bottomUp = uint(s.DrawPatternIndex) > 2u;
    const bool endToEnd = s.EndToEnd != 0;
    const qint64 speed = stream::engravingSpeedNumber(s.EngravingSpeed);
    for (uint i = 0; i < rows; ++i) {
        const uint n = bottomUp ? rows - 1 - i : i;
        // The product is taken in 64 bits to avoid overflow. As n stays below rows, y stays below
        // h: 4 rows over 10 pixel rows give 0, 2.5, 5 and 7.5, which read pixel rows 0, 2, 5 and
        // 7.
        const double y = double(qint64(n) * h) / rows;
        buildRasterRow(work, y, endToEnd, speed, block.commands, block.progressMarks);
    }
    block.commands.append(QStringLiteral("Q"));
    if (h > 0) {
        const double toMm = sceneRect.height() / h;
        for (double &mark : block.progressMarks)
            mark *= toMm;
    }
    return block;
}

} // namespace job
