#include "geometry/greypicture.h"

#include <QPainter>
#include <QVector>

#include <algorithm>

namespace greypicture {

namespace {

// Whether a row of a 1-bit picture, `width` pixels, has a pixel of index 1; the bits past the
// width, which pad the row, are not pixels.
bool rowHasOne(const uchar *row, int width, bool leastBitFirst)
{
    const int whole = width / 8;
    for (int i = 0; i < whole; ++i)
        if (row[i])
            return true;
    const int rest = width % 8;
    if (rest == 0)
        return false;
    const uchar mask = leastBitFirst ? uchar((1u << rest) - 1) : uchar(0xff00u >> rest);
    return (row[whole] & mask) != 0;
}

} // namespace

bool isIndexed(const QImage &image)
{
    const QImage::Format format = image.format();
    return format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

int largestIndex(const QImage &image)
{
    if (!isIndexed(image) || image.isNull())
        return -1;
    const int width = image.width();
    if (image.format() != QImage::Format_Indexed8) {
        const bool leastBitFirst = image.format() == QImage::Format_MonoLSB;
        for (int y = 0; y < image.height(); ++y)
            if (rowHasOne(image.constScanLine(y), width, leastBitFirst))
                return 1;
        return 0;
    }
    uchar largest = 0;
    for (int y = 0; y < image.height() && largest < 255; ++y) {
        const uchar *row = image.constScanLine(y);
        largest = std::max(largest, *std::max_element(row, row + width));
    }
    return largest;
}

void makeColourTableWhole(QImage &image)
{
    if (!isIndexed(image) || image.isNull())
        return;
    const int count = image.colorCount();
    // Every index a pixel of this depth can have has its entry.
    if (count >= (image.format() == QImage::Format_Indexed8 ? 256 : 2))
        return;
    const int largest = largestIndex(image);
    if (largest < count)
        return;
    QVector<QRgb> table = image.colorTable();
    table.resize(largest + 1);
    std::fill(table.begin() + count, table.end(), MissingColour);
    image.setColorTable(table);
}

QImage withWholeColourTable(QImage image)
{
    makeColourTableWhole(image);
    return image;
}

QImage onWhite(const QImage &image)
{
    if (image.isNull())
        return QImage();
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Drawn only once every index it has names a colour of its table.
    const QImage source = withWholeColourTable(image);
    QImage grey(source.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return QImage();
    grey.fill(Qt::white);
    QPainter painter(&grey);
    painter.drawImage(0, 0, source);
    painter.end();
    grey.setOffset(image.offset());
    grey.setDotsPerMeterX(image.dotsPerMeterX());
    grey.setDotsPerMeterY(image.dotsPerMeterY());
    return grey;
}

} // namespace greypicture
