#include "damagedpictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

namespace picturetest {

namespace {

QByteArray seed(const QString &name)
{
    QFile file(QStringLiteral(VT_TEST_DATA_DIR "/../../fuzz/corpus/picture/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes from `at` on overwritten with `with`.
QByteArray overwritten(QByteArray bytes, int at, const QByteArray &with)
{
    if (at >= 0 && at + with.size() <= bytes.size())
        bytes.replace(at, with.size(), with);
    return bytes;
}

// A PNG whose first row data chunk has a byte changed (its check sum no longer fits).
QByteArray pngDamaged(const QByteArray &png)
{
    const int data = png.indexOf("IDAT") + 4;
    QByteArray damaged = png;
    damaged[data + 10] = char(damaged.at(data + 10) ^ 0x55);
    return damaged;
}

// A JPEG whose scan has a run of one bits where its blocks begin: no Huffman code is all ones.
QByteArray jpegDamaged(const QByteArray &jpeg)
{
    const int scan = jpeg.indexOf("\xff\xda");
    const int length = qFromBigEndian<quint16>(jpeg.constData() + scan + 2);
    return overwritten(jpeg, scan + 2 + length + 4, QByteArray("\xff\x00\xff\x00\xff\x00\xff\x00", 8));
}

// A GIF whose first frame's codes begin with the largest code, which no table holds yet.
QByteArray gifDamaged(const QByteArray &gif)
{
    const int flags = uchar(gif.at(10));
    const int frame = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
    int at = frame;
    while (gif.at(at) == '!') {
        at += 2;
        while (uchar(gif.at(at)) != 0)
            at += 1 + uchar(gif.at(at));
        ++at;
    }
    // The descriptor (10 bytes), the code size, the block's length, then codes.
    return overwritten(gif, at + 12, QByteArray(4, '\xff'));
}

// A run-length BMP whose first run is longer than a row.
QByteArray bmpRunDamaged(const QByteArray &bmp)
{
    const int data = qFromLittleEndian<qint32>(bmp.constData() + 10);
    return overwritten(bmp, data, QByteArray("\xff", 1));
}

// A TIFF whose strips begin right after its 8-byte header, there overwritten.
QByteArray tiffStripDamaged(const QByteArray &tiff)
{
    return overwritten(tiff, 8 + 4, QByteArray(8, '\xff'));
}

// An XPM whose first row names a colour that its table does not define.
QByteArray xpmUndefinedColour(const QByteArray &xpm)
{
    int at = 0;
    // The header's string, then the table's (one each), then the first row's.
    int colours = 0;
    {
        const int start = xpm.indexOf('"') + 1;
        const QList<QByteArray> header = xpm.mid(start, xpm.indexOf('"', start) - start).split(' ');
        colours = header.value(2).toInt();
        at = xpm.indexOf('"', start) + 1;
    }
    for (int i = 0; i < colours; ++i)
        at = xpm.indexOf('"', xpm.indexOf('"', at) + 1) + 1;
    const int row = xpm.indexOf('"', at) + 1;
    return overwritten(xpm, row, QByteArray("\x7f", 1));
}

// A picture of 64 x 48 in colours, as Qt writes it: most of a JPEG of it is its scan.
QByteArray qtWritten(const char *format)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

void pngChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    out.append(length, 4);
    const int start = out.size();
    out.append(type, 4);
    out += data;
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + start), uInt(out.size() - start))),
                 crc);
    out.append(crc, 4);
}

// A PNG whose row data hold only the first half of its rows, in whole chunks.
QByteArray pngRowsCut(const QByteArray &png)
{
    QByteArray out = png.left(8 + 25);
    QByteArray compressed;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == "IDAT")
            compressed += png.mid(at + 8, length);
        at += 12 + length;
    }
    QByteArray rows(1 << 20, '\0');
    uLongf rowsLength = uLongf(rows.size());
    uncompress(reinterpret_cast<Bytef *>(rows.data()), &rowsLength, reinterpret_cast<const Bytef *>(compressed.constData()),
               uLong(compressed.size()));
    QByteArray half(int(compressBound(uLong(rowsLength / 2))), '\0');
    uLongf halfLength = uLongf(half.size());
    compress(reinterpret_cast<Bytef *>(half.data()), &halfLength, reinterpret_cast<const Bytef *>(rows.constData()),
             uLong(rowsLength / 2));
    pngChunk(out, "IDAT", half.left(int(halfLength)));
    pngChunk(out, "IEND", QByteArray());
    return out;
}

// The 22 bytes that start an icon file (1) or a cursor file (2) of one picture of `size`
// (sides of up to 256) and `bits`, whose data are `length` bytes at `offset`.
QByteArray iconDirectory(int kind, const QSize &size, int bits, quint32 length, quint32 offset)
{
    QByteArray out(22, '\0');
    qToLittleEndian<quint16>(quint16(kind), out.data() + 2);
    qToLittleEndian<quint16>(1, out.data() + 4);
    out[6] = char(size.width() & 255);
    out[7] = char(size.height() & 255);
    qToLittleEndian<quint16>(1, out.data() + 10);
    qToLittleEndian<quint16>(quint16(bits), out.data() + 12);
    qToLittleEndian<quint32>(length, out.data() + 14);
    qToLittleEndian<quint32>(offset, out.data() + 18);
    return out;
}

} // namespace

QList<DamagedPicture> lengthsPastTheEnd()
{
    const QString truncated = QStringLiteral("the picture ends before its last row");
    const QByteArray png = seed("grey.png");
    const QByteArray cursor = seed("cursor.cur");
    // A chunk's length and type, declaring 2^31 - 1 bytes that are not there.
    const auto declared = [](const char *type) {
        QByteArray chunk(4, '\0');
        qToBigEndian<quint32>(0x7fffffff, chunk.data());
        return chunk + type;
    };
    QByteArray cursor2Gb = cursor;
    qToLittleEndian<quint32>(0x80000000u, cursor2Gb.data() + 14);
    QByteArray offsetPast = cursor;
    qToLittleEndian<quint32>(quint32(cursor.size()), offsetPast.data() + 18);
    return {
        {"PNG, a text chunk declaring 2 GB before its rows", "text.png", png.left(33) + declared("tEXt"), truncated},
        {"PNG, a text chunk declaring 2 GB after its rows", "text.png", png.left(png.size() - 12) + declared("tEXt"),
         truncated},
        {"PNG, a row data chunk declaring 2 GB", "rows.png", png.left(33) + declared("IDAT"), truncated},
        {"ICO, its directory declaring 2 GB of a PNG", "large.ico",
         iconDirectory(1, QSize(16, 12), 32, 0x80000000u, 22) + png, truncated},
        {"ICO, a PNG whose chunk passes the end of its entry", "short.ico",
         iconDirectory(1, QSize(16, 12), 32, quint32(png.size() - 20), 22) + png, truncated},
        {"CUR, its directory declaring 2 GB of a bitmap", "large.cur", cursor2Gb, truncated},
        {"CUR, its picture placed after its end", "after.cur", offsetPast, truncated},
    };
}

QList<PictureFile> wholePictures()
{
    QList<PictureFile> files;
    const QDir dir(QStringLiteral(VT_TEST_DATA_DIR "/../../fuzz/corpus/picture"));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (!name.startsWith(QLatin1String("damaged")))
            files.append({name, seed(name)});
    return files;
}

QList<DamagedPicture> damagedPictures()
{
    const QString truncated = QStringLiteral("the picture ends before its last row");
    const QString header = QStringLiteral("its header is damaged");
    const QString compressed = QStringLiteral("its compressed data are damaged");
    const QString pixels = QStringLiteral("its pixel data are damaged");
    const QString gaps = QStringLiteral("its pixel data leave pixels out");
    const QString unknown;
    // Where the file's half or its first bytes end in its header (a JPEG's tables, a TIFF's
    // directory at its end, a small picture's header), the fault is the header's.
    struct Kind {
        const char *name;
        const char *file;
        QString halfFault;
        int headerCut; // bytes kept of it, inside its header
        QString headerFault;
    };
    const QList<Kind> kinds{
        {"PNG", "rgb.png", truncated, 20, header},
        {"PNG interlaced", "interlaced.png", truncated, 30, header},
        {"JPEG", "baseline.jpg", header, 30, header},
        {"JPEG progressive", "progressive.jpg", truncated, 30, header},
        {"GIF", "plain.gif", truncated, 10, header},
        {"GIF interlaced", "interlaced.gif", truncated, 12, header},
        {"BMP", "rgb24.bmp", truncated, 30, header},
        {"BMP top-down", "topdown.bmp", header, 30, header},
        {"BMP one-bit", "mono.bmp", truncated, 30, header},
        {"BMP run-length 4", "rle4.bmp", truncated, 30, header},
        {"BMP run-length 8", "rle8.bmp", truncated, 30, header},
        {"BMP bit fields", "argb.bmp", truncated, 30, header},
        {"BMP core", "core.bmp", truncated, 20, header},
        {"ICO", "icon.ico", truncated, 10, unknown},
        {"CUR", "cursor.cur", truncated, 10, unknown},
        {"PBM", "raw.pbm", truncated, 4, header},
        {"PGM", "raw.pgm", truncated, 4, header},
        {"PPM", "raw.ppm", truncated, 4, header},
        {"PBM text", "ascii.pbm", truncated, 4, header},
        {"PGM text", "ascii.pgm", truncated, 4, header},
        {"PPM text", "ascii.ppm", truncated, 4, header},
        {"XBM", "bitmap.xbm", truncated, 20, unknown},
        {"XPM", "pixmap.xpm", truncated, 30, header},
        {"TIFF", "plain.tif", header, 10, header},
        {"TIFF deflate", "deflate.tif", header, 10, header},
        {"TIFF LZW", "lzw.tif", header, 10, header},
    };
    QList<DamagedPicture> cases;
    for (const Kind &kind : kinds) {
        const QByteArray whole = seed(QLatin1String(kind.file));
        const QString suffix = QFileInfo(QLatin1String(kind.file)).suffix();
        const QString name = QLatin1String(kind.name);
        cases.append({name + ", cut at its half", "half." + suffix, whole.left(whole.size() / 2), kind.halfFault});
        cases.append({name + ", cut in its header", "header." + suffix, whole.left(kind.headerCut), kind.headerFault});
    }
    const QByteArray jpeg = qtWritten("jpeg");
    cases.append({"JPEG of 64 x 48, cut at its half", "half.jpg", jpeg.left(jpeg.size() / 2), truncated});
    const QByteArray bmp = qtWritten("bmp");
    cases.append({"BMP of 64 x 48, cut at its half", "half.bmp", bmp.left(bmp.size() / 2), truncated});
    cases += damagedStoredPictures();
    cases.append({"JPEG, damaged compressed data", "damaged.jpg", jpegDamaged(seed("baseline.jpg")), compressed});
    cases.append({"JPEG progressive, damaged compressed data", "damaged.jpg", jpegDamaged(seed("progressive.jpg")),
                  compressed});
    cases.append({"GIF, damaged compressed data", "damaged.gif", gifDamaged(seed("plain.gif")), compressed});
    cases.append({"BMP run-length 8, damaged compressed data", "damaged.bmp", bmpRunDamaged(seed("rle8.bmp")),
                  compressed});
    cases.append({"BMP run-length 4, damaged compressed data", "damaged.bmp", bmpRunDamaged(seed("rle4.bmp")),
                  compressed});
    cases.append({"TIFF deflate, damaged compressed data", "damaged.tif", tiffStripDamaged(seed("deflate.tif")),
                  compressed});
    cases.append({"TIFF LZW, damaged compressed data", "damaged.tif", tiffStripDamaged(seed("lzw.tif")), compressed});
    cases.append({"XPM, a colour it does not define", "damaged.xpm", xpmUndefinedColour(seed("pixmap.xpm")), pixels});
    cases.append({"XPM, a row too short", "short-row.xpm", seed("damaged-short-row.xpm"), gaps});
    cases += lengthsPastTheEnd();
    return cases;
}

QList<DamagedPicture> damagedStoredPictures()
{
    const QString truncated = QStringLiteral("the picture ends before its last row");
    const QString compressed = QStringLiteral("its compressed data are damaged");
    return {
        {"PNG, rows cut at their half", "rows.png", pngRowsCut(seed("rgb.png")), truncated},
        {"PNG interlaced, rows cut at their half", "rows.png", pngRowsCut(seed("interlaced.png")), truncated},
        {"PNG grey, rows cut at their half", "rows.png", pngRowsCut(seed("grey.png")), truncated},
        {"PNG, damaged compressed data", "damaged.png", pngDamaged(seed("rgb.png")), compressed},
        {"PNG interlaced, damaged compressed data", "damaged.png", pngDamaged(seed("interlaced.png")), compressed},
        // Its reader takes the colours past its palette for the first one.
        {"PNG palette, colours past its palette", "palette.png", seed("damaged-palette-index.png"),
         QStringLiteral("its pixel data are damaged")},
    };
}

QByteArray withPictureStoredAs(QByteArray file, const QImage &picture, const QByteArray &png)
{
    // As the program stores a picture: a marker (1: a picture follows) and a PNG file of it.
    QByteArray stored, replacement;
    {
        QDataStream out(&stored, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_6);
        out << picture;
        QDataStream marker(&replacement, QIODevice::WriteOnly);
        marker << qint32(1);
    }
    replacement += png;
    return stored.size() > 4 && file.contains(stored) ? file.replace(stored, replacement) : QByteArray();
}

} // namespace picturetest
