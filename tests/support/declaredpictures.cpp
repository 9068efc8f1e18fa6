#include "declaredpictures.h"

#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/mv_imageitem.h"

#include <QBuffer>
#include <QDataStream>
#include <QList>
#include <QtEndian>

#include <zlib.h>

namespace picturetest {

namespace {

// Appends `v` in big-endian or little-endian byte order.
template <typename T>
void putBig(QByteArray &out, T v)
{
    char b[sizeof(T)];
    qToBigEndian(v, b);
    out.append(b, int(sizeof(T)));
}

template <typename T>
void putLittle(QByteArray &out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, int(sizeof(T)));
}

void putBig32(QByteArray &out, quint32 v)
{
    putBig(out, v);
}

void putBig16(QByteArray &out, quint16 v)
{
    putBig(out, v);
}

void putLittle16(QByteArray &out, quint16 v)
{
    putLittle(out, v);
}

void putLittle32(QByteArray &out, quint32 v)
{
    putLittle(out, v);
}

// A raw deflate stream of `bytes` compressed by a fresh compressor, ended with `flush`.
QByteArray deflateRaw(const QByteArray &bytes, int flush)
{
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.truncate(out.size() - int(z.avail_out));
    deflateEnd(&z);
    return out;
}

// A zlib stream of `before` zero bytes, `middle` and `after` zero bytes: a mebibyte of zeros
// deflated with a full flush is a piece of its own (the compressor forgets what came before it),
// repeated; the rest are pieces of their own too.
QByteArray zlibAround(quint64 before, const QByteArray &middle, quint64 after)
{
    const int piece = 1 << 20;
    static const QByteArray flushed = deflateRaw(QByteArray(piece, '\0'), Z_FULL_FLUSH);
    QByteArray out("\x78\xda", 2);
    out.reserve(int((before + after) / piece * quint64(flushed.size())) + middle.size() + 1024);
    const auto zeros = [&](quint64 count) {
        for (quint64 i = 0; i < count / piece; ++i)
            out += flushed;
        out += deflateRaw(QByteArray(int(count % piece), '\0'), Z_FULL_FLUSH);
    };
    zeros(before);
    out += deflateRaw(middle, Z_FULL_FLUSH);
    zeros(after);
    out += deflateRaw(QByteArray(), Z_FINISH);
    // Adler-32 of zeros: the first sum stays 1, the second grows by 1 for each byte.
    const auto zerosSum = [](quint64 count) { return uLong((count % 65521) << 16 | 1); };
    uLong sum = adler32_combine64(zerosSum(before),
                                  adler32(1, reinterpret_cast<const Bytef *>(middle.constData()), uInt(middle.size())),
                                  z_off64_t(middle.size()));
    sum = adler32_combine64(sum, zerosSum(after), z_off64_t(after));
    putBig32(out, quint32(sum));
    return out;
}

void pngChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    putBig32(out, quint32(data.size()));
    const int start = out.size();
    out.append(type, 4);
    out += data;
    putBig32(out, quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start), uInt(out.size() - start))));
}

QByteArray baselineGreyJpeg(const QSize &size)
{
    QByteArray out("\xff\xd8", 2);
    // Quantisation table 0: all ones.
    out += QByteArray("\xff\xdb", 2);
    putBig16(out, 67);
    out += char(0);
    out += QByteArray(64, char(1));
    // Baseline frame: 8-bit, one component.
    out += QByteArray("\xff\xc0", 2);
    putBig16(out, 11);
    out += char(8);
    putBig16(out, quint16(size.height()));
    putBig16(out, quint16(size.width()));
    out += char(1);
    out += QByteArray("\x01\x11\x00", 3);
    // Huffman tables of one one-bit code each: DC difference 0, and the end of the block.
    for (const char tableClass : {char(0x00), char(0x10)}) {
        out += QByteArray("\xff\xc4", 2);
        putBig16(out, 2 + 1 + 16 + 1);
        out += tableClass;
        out += char(1);
        out += QByteArray(15, '\0');
        out += char(0);
    }
    out += QByteArray("\xff\xda", 2);
    putBig16(out, 8);
    out += QByteArray("\x01\x01\x00\x00\x3f\x00", 6);
    // Zero bits are blocks of flat grey; the decoder fills the rest of the scan the same way.
    out += QByteArray(4, '\0');
    out += QByteArray("\xff\xd9", 2);
    return out;
}

QByteArray rleBmp(const QSize &size)
{
    const QByteArray bits("\x00\x01", 2); // the end of the bitmap
    const quint32 headers = 14 + 40 + 2 * 4;
    QByteArray out("BM", 2);
    putLittle32(out, headers + quint32(bits.size()));
    putLittle32(out, 0);
    putLittle32(out, headers);
    putLittle32(out, 40);
    putLittle32(out, quint32(size.width()));
    putLittle32(out, quint32(size.height()));
    putLittle16(out, 1);
    putLittle16(out, 8);
    putLittle32(out, 1); // run-length, 8 bits
    putLittle32(out, quint32(bits.size()));
    putLittle32(out, 2835);
    putLittle32(out, 2835);
    putLittle32(out, 2);
    putLittle32(out, 0);
    out += QByteArray("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
    out += bits;
    return out;
}

QByteArray emptyFrameGif(const QSize &size)
{
    QByteArray out("GIF89a", 6);
    putLittle16(out, quint16(size.width()));
    putLittle16(out, quint16(size.height()));
    out += QByteArray("\x80\x00\x00", 3); // two colours
    out += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    out += char(0x2c);
    putLittle16(out, 0);
    putLittle16(out, 0);
    putLittle16(out, quint16(size.width()));
    putLittle16(out, quint16(size.height()));
    out += char(0);
    // Codes of 3 bits: clear (4), then end of information (5).
    out += QByteArray("\x02\x01\x2c\x00", 4);
    out += char(0x3b);
    return out;
}

} // namespace

QList<Kind> allKinds()
{
    return {Kind::PngOneBit, Kind::PngGrey, Kind::PngRgb, Kind::Jpeg, Kind::BmpRle, Kind::Gif};
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::PngOneBit:
        return QStringLiteral("PNG one-bit");
    case Kind::PngGrey:
        return QStringLiteral("PNG grey");
    case Kind::PngRgb:
        return QStringLiteral("PNG RGB");
    case Kind::Jpeg:
        return QStringLiteral("JPEG");
    case Kind::BmpRle:
        return QStringLiteral("BMP run-length");
    case Kind::Gif:
        return QStringLiteral("GIF");
    }
    return QString();
}

QString suffix(Kind kind)
{
    switch (kind) {
    case Kind::PngOneBit:
    case Kind::PngGrey:
    case Kind::PngRgb:
        return QStringLiteral("png");
    case Kind::Jpeg:
        return QStringLiteral("jpg");
    case Kind::BmpRle:
        return QStringLiteral("bmp");
    case Kind::Gif:
        return QStringLiteral("gif");
    }
    return QString();
}

namespace {

// A PNG of rows of zeros but the row at `row` (when there is one), whose bytes are `value`.
QByteArray pngOfRows(const QSize &size, int colourType, int bitDepth, int row, char value)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBig32(header, quint32(size.width()));
    putBig32(header, quint32(size.height()));
    header += char(bitDepth);
    header += char(colourType);
    header += QByteArray(3, '\0');
    pngChunk(out, "IHDR", header);
    const int channels = colourType == 2 ? 3 : 1;
    const quint64 rowBytes = (quint64(size.width()) * channels * bitDepth + 7) / 8;
    // Each row is a filter byte (0: none) and its bytes.
    const quint64 allBytes = quint64(size.height()) * (1 + rowBytes);
    if (row < 0 || row >= size.height()) {
        pngChunk(out, "IDAT", zlibAround(allBytes, QByteArray(), 0));
    } else {
        const quint64 before = quint64(row) * (1 + rowBytes) + 1;
        pngChunk(out, "IDAT", zlibAround(before, QByteArray(int(rowBytes), value), allBytes - before - rowBytes));
    }
    pngChunk(out, "IEND", QByteArray());
    return out;
}

} // namespace

QByteArray zeroPng(const QSize &size, int colourType, int bitDepth)
{
    return pngOfRows(size, colourType, bitDepth, -1, 0);
}

QByteArray greyPngWithRow(const QSize &size, int row, uchar grey)
{
    return pngOfRows(size, 0, 8, row, char(grey));
}

QByteArray declaredPicture(Kind kind, const QSize &size)
{
    switch (kind) {
    case Kind::PngOneBit:
        return zeroPng(size, 0, 1);
    case Kind::PngGrey:
        return zeroPng(size, 0, 8);
    case Kind::PngRgb:
        return zeroPng(size, 2, 8);
    case Kind::Jpeg:
        return baselineGreyJpeg(size);
    case Kind::BmpRle:
        return rleBmp(size);
    case Kind::Gif:
        return emptyFrameGif(size);
    }
    return QByteArray();
}

namespace {

// An image object's record whose two pictures are `picture`, as the program stores pictures:
// a marker (1: a picture follows) and the picture's bytes.
void writeImageRecord(QDataStream &out, const QByteArray &source, const QByteArray &shown, const QString &name)
{
    MV_ImageItem item(QImage(1, 1, QImage::Format_Grayscale8), name, QTransform());
    out << qint32(ItemType::Image) << static_cast<MV_PlotObject *>(&item);
    for (const QByteArray &picture : {source, shown}) {
        out << qint32(1);
        out.writeRawData(picture.constData(), picture.size());
    }
}

} // namespace

QByteArray documentOfPictures(const QList<QByteArray> &pictures, const QStringList &names, const QList<QByteArray> &shown)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    for (int i = 0; i < pictures.size(); ++i)
        writeImageRecord(out, pictures.at(i), i < shown.size() ? shown.at(i) : pictures.at(i),
                         names.value(i, QStringLiteral("picture %1").arg(i)));
    return bytes;
}

QByteArray libraryItemOfPicture(const QByteArray &picture, const QString &name)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeImageRecord(out, picture, picture, name);
    return bytes;
}

} // namespace picturetest
