#include "model/picturefile.h"

#include "geometry/greypicture.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>
#include <zlib.h>

namespace picturefile {

namespace {

// Reads a device byte by byte from a position on, a block at a time, whatever it stood at before.
class Bytes
{
public:
    Bytes(QIODevice *device, qint64 at) : m_device(device), m_next(at) {}
    bool byte(uchar &value)
    {
        if (m_at == m_block.size() && !fill())
            return false;
        value = uchar(m_block.at(m_at++));
        return true;
    }
    bool skip(qint64 count)
    {
        const qint64 buffered = m_block.size() - m_at;
        if (count <= buffered) {
            m_at += int(count);
            return true;
        }
        m_next += count - buffered;
        m_block.clear();
        m_at = 0;
        return m_next <= m_device->size();
    }
    bool bytes(char *into, int count)
    {
        for (int i = 0; i < count; ++i) {
            uchar value = 0;
            if (!byte(value))
                return false;
            into[i] = char(value);
        }
        return true;
    }

private:
    bool fill()
    {
        if (!m_device->seek(m_next))
            return false;
        m_block = m_device->read(1 << 16);
        m_at = 0;
        m_next += m_block.size();
        return !m_block.isEmpty();
    }
    QIODevice *m_device;
    qint64 m_next;
    QByteArray m_block;
    int m_at = 0;
};

// Reads `length` bytes at `at`; fewer at the end of the data.
QByteArray bytesAt(QIODevice *device, qint64 at, qint64 length)
{
    return device->seek(at) ? device->read(length) : QByteArray();
}

quint16 little16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

qint32 little32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// ---- GIF -------------------------------------------------------------------------------------

// The first frame's place and size, and where its colours end (its code size byte follows).
struct GifFrame {
    QSize screen;
    QRect frame;
    // The colour of the pixels the frame leaves uncovered: the screen's background colour, from
    // the global colour table; transparent where the frame has a transparent colour, or where
    // the file names no colour of its table.
    QRgb background = 0;
    // The frame has colours: its own table, or the screen's.
    bool coloured = false;
    bool found = false;
    Fault fault = Fault::None;
};

// Walks from the start of a GIF to its first frame's descriptor; `bytes` then stands at the
// frame's code size.
GifFrame gifFirstFrame(Bytes &bytes)
{
    GifFrame found;
    char head[13];
    if (!bytes.bytes(head, 13)) {
        found.fault = Fault::Header;
        return found;
    }
    found.screen = QSize(qFromLittleEndian<quint16>(head + 6), qFromLittleEndian<quint16>(head + 8));
    const uchar flags = uchar(head[10]);
    const int backgroundIndex = uchar(head[11]);
    QRgb background = 0;
    if (flags & 0x80) {
        const int colours = 2 << (flags & 7);
        char table[3 * 256];
        if (!bytes.bytes(table, 3 * colours)) {
            found.fault = Fault::Truncated;
            return found;
        }
        if (backgroundIndex < colours) {
            const char *colour = table + 3 * backgroundIndex;
            background = qRgb(uchar(colour[0]), uchar(colour[1]), uchar(colour[2]));
        }
    }
    // The last graphic control block before the frame says whether it has a transparent colour.
    bool transparent = false;
    for (;;) {
        uchar introducer = 0;
        if (!bytes.byte(introducer)) {
            found.fault = Fault::Truncated;
            return found;
        }
        if (introducer == ',') {
            char descriptor[9];
            if (!bytes.bytes(descriptor, 9)) {
                found.fault = Fault::Truncated;
                return found;
            }
            found.frame = QRect(qFromLittleEndian<quint16>(descriptor), qFromLittleEndian<quint16>(descriptor + 2),
                                qFromLittleEndian<quint16>(descriptor + 4), qFromLittleEndian<quint16>(descriptor + 6));
            const uchar frameFlags = uchar(descriptor[8]);
            if ((frameFlags & 0x80) && !bytes.skip(3 * (2 << (frameFlags & 7)))) {
                found.fault = Fault::Truncated;
                return found;
            }
            found.background = transparent ? 0 : background;
            found.coloured = (flags & 0x80) || (frameFlags & 0x80);
            found.found = true;
            return found;
        }
        if (introducer != '!') {
            // The trailer before any frame, or a block of no kind: no picture.
            found.fault = Fault::Header;
            return found;
        }
        uchar label = 0;
        if (!bytes.byte(label)) {
            found.fault = Fault::Truncated;
            return found;
        }
        for (bool first = true;; first = false) {
            uchar length = 0;
            if (!bytes.byte(length)) {
                found.fault = Fault::Truncated;
                return found;
            }
            if (length == 0)
                break;
            char block[255];
            if (!bytes.bytes(block, length)) {
                found.fault = Fault::Truncated;
                return found;
            }
            if (label == 0xf9 && first && length >= 4)
                transparent = (block[0] & 1) != 0;
        }
    }
}

// The picture's size as the decoder makes it: each side of the screen, unless it is 0 (or
// unbelievably larger than the frame), when the first frame's extent takes its place.
QSize gifSize(const GifFrame &gif)
{
    const auto side = [](int screen, int frameStart, int frameSide) {
        if (screen / 10 > qMax(frameSide, 16384))
            screen = -1;
        return screen <= 0 ? frameStart + frameSide : screen;
    };
    return QSize(side(gif.screen.width(), gif.frame.x(), gif.frame.width()),
                 side(gif.screen.height(), gif.frame.y(), gif.frame.height()));
}

// Gives the pixels that a GIF's first frame leaves uncovered the colour the file states for
// them: its reader fills them from a colour table it has not read yet, or leaves them as the
// memory was.
void fillUncovered(QImage &image, const GifFrame &gif)
{
    const QRect covered = gif.frame & image.rect();
    if (covered == image.rect())
        return;
    const bool opaque = qAlpha(gif.background) == 255;
    if (image.format() != QImage::Format_ARGB32 && !(opaque && image.format() == QImage::Format_RGB32))
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (covered.isEmpty() || y < covered.top() || y > covered.bottom()) {
            std::fill(row, row + width, gif.background);
            continue;
        }
        std::fill(row, row + covered.left(), gif.background);
        std::fill(row + covered.right() + 1, row + width, gif.background);
    }
}

// Follows the first frame's code stream, as the decoder does, counting the pixels it gives:
// the frame is whole when they are as many as its pixels before the stream ends.
Fault gifWalk(QIODevice *device, qint64 start)
{
    Bytes bytes(device, start);
    const GifFrame gif = gifFirstFrame(bytes);
    if (!gif.found)
        return gif.fault;
    // A frame with no colour table names colours the file never gives: its reader takes black
    // for some of them.
    if (!gif.coloured)
        return Fault::Pixels;
    uchar codeSizeByte = 0;
    if (!bytes.byte(codeSizeByte))
        return Fault::Truncated;
    const int lzwSize = codeSizeByte;
    if (lzwSize < 1 || lzwSize > 11)
        return Fault::Compressed;
    const qint64 wanted = qint64(gif.frame.width()) * gif.frame.height();
    const int clear = 1 << lzwSize;
    const int end = clear + 1;
    int codeSize = lzwSize + 1;
    int nextCode = clear + 2;
    int growAt = 2 * clear;
    bool needFirst = true;
    int previous = 0;
    // The length of the string of each code.
    QVector<int> lengths(4096, 1);
    qint64 given = 0;
    quint32 bits = 0;
    int bitCount = 0;
    for (;;) {
        if (given >= wanted)
            return Fault::None;
        uchar length = 0;
        if (!bytes.byte(length))
            return Fault::Truncated;
        if (length == 0)
            return Fault::Truncated;
        for (int i = 0; i < length; ++i) {
            uchar value = 0;
            if (!bytes.byte(value))
                return Fault::Truncated;
            bits |= quint32(value) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    if (!needFirst) {
                        codeSize = lzwSize + 1;
                        growAt = 2 * clear;
                        nextCode = clear + 2;
                    }
                    needFirst = true;
                    continue;
                }
                if (code == end)
                    return given >= wanted ? Fault::None : Fault::Truncated;
                if (needFirst) {
                    if (code >= clear)
                        return Fault::Compressed;
                    previous = code;
                    needFirst = false;
                    ++given;
                } else {
                    if (code > nextCode)
                        return Fault::Compressed;
                    const int previousLength = previous < clear ? 1 : lengths.at(previous);
                    const int codeLength =
                        code == nextCode ? previousLength + 1 : code < clear ? 1 : lengths.at(code);
                    if (nextCode < 4096) {
                        lengths[nextCode] = previousLength + 1;
                        ++nextCode;
                        if (nextCode >= growAt && growAt < 4096) {
                            growAt *= 2;
                            ++codeSize;
                        }
                    }
                    previous = code;
                    given += codeLength;
                }
                if (given >= wanted)
                    return Fault::None;
            }
        }
    }
}

// ---- BMP -------------------------------------------------------------------------------------

struct BmpHeader {
    bool sound = false;
    qint32 offset = 0;
    int infoSize = 0;
    int width = 0;
    qint64 height = 0; // negative: stored top-down
    int bits = 0;
    int compression = 0;
    int colours = 0;
};

// The header as the reader takes it (sizes of 40, 64, 108 and 124 bytes; any other is the old
// form of 16-bit sides).
BmpHeader bmpHeader(QIODevice *device, qint64 start)
{
    BmpHeader bmp;
    const QByteArray head = bytesAt(device, start, 14 + 40);
    if (head.size() < 14 + 12 || !head.startsWith("BM"))
        return bmp;
    bmp.offset = little32(head, 10);
    bmp.infoSize = little32(head, 14);
    int planes = 0;
    if (bmp.infoSize == 40 || bmp.infoSize == 64 || bmp.infoSize == 108 || bmp.infoSize == 124) {
        if (head.size() < 14 + 40)
            return bmp;
        bmp.width = little32(head, 18);
        bmp.height = little32(head, 22);
        planes = little16(head, 26);
        bmp.bits = little16(head, 28);
        bmp.compression = little32(head, 30);
        bmp.colours = little32(head, 46);
    } else {
        bmp.width = qint16(little16(head, 18));
        bmp.height = qint16(little16(head, 20));
        planes = little16(head, 22);
        bmp.bits = little16(head, 24);
    }
    const int b = bmp.bits;
    const int c = bmp.compression;
    if (!(b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) || planes != 1 || c < 0 || c > 3)
        return bmp;
    if (!(c == 0 || (b == 4 && c == 2) || (b == 8 && c == 1) || ((b == 16 || b == 32) && c == 3)))
        return bmp;
    if (bmp.height == INT_MIN || bmp.width <= 0 || bmp.height == 0
        || quint64(bmp.width) * quint64(qAbs(bmp.height)) > quint64(16384) * 16384)
        return bmp;
    bmp.sound = true;
    return bmp;
}

// Follows run-length data: each row is to be written whole, left to right, up to the last.
Fault bmpRunsWalk(Bytes &bytes, int width, qint64 height, bool fourBits)
{
    qint64 x = 0;
    qint64 y = 0;
    for (;;) {
        if (y >= height)
            return Fault::None;
        uchar count = 0;
        uchar value = 0;
        if (!bytes.byte(count) || !bytes.byte(value))
            return Fault::Truncated;
        if (count > 0) {
            if (x + count > width)
                return Fault::Compressed;
            x += count;
            continue;
        }
        switch (value) {
        case 0: // the end of a row
            if (x != width)
                return Fault::Gaps;
            x = 0;
            ++y;
            break;
        case 1: // the end of the picture
            return y == height - 1 && x == width ? Fault::None : Fault::Truncated;
        case 2: { // a jump, over pixels that are not written
            uchar dx = 0;
            uchar dy = 0;
            if (!bytes.byte(dx) || !bytes.byte(dy))
                return Fault::Truncated;
            if (dx != 0 || dy != 0)
                return Fault::Gaps;
            break;
        }
        default: { // pixels as they are
            if (x + value > width)
                return Fault::Compressed;
            const int stored = fourBits ? (value + 1) / 2 : value;
            if (!bytes.skip(stored + (stored & 1)))
                return Fault::Truncated;
            x += value;
            break;
        }
        }
    }
}

Fault bmpWalk(QIODevice *device, qint64 start)
{
    const BmpHeader bmp = bmpHeader(device, start);
    if (!bmp.sound)
        return Fault::Header;
    const qint64 size = device->size() - start;
    qint64 at = 14 + qint64(quint32(bmp.infoSize));
    if (bmp.infoSize < 108 && bmp.compression == 3)
        at += 12;
    if (bmp.bits <= 8) {
        const qint64 colours = bmp.colours ? bmp.colours : 1 << bmp.bits;
        if (colours < 1 || colours > 256)
            return Fault::Header;
        at += colours * (bmp.infoSize == 12 ? 3 : 4);
    }
    // The reader takes a colour table that ends the file as a file cut short.
    if (at >= size)
        return Fault::Truncated;
    if (bmp.offset >= 0 && bmp.offset > at)
        at = bmp.offset;
    const qint64 rows = qAbs(bmp.height);
    if (bmp.compression == 1 || bmp.compression == 2) {
        Bytes bytes(device, start + at);
        return bmpRunsWalk(bytes, bmp.width, rows, bmp.compression == 2);
    }
    const qint64 rowBytes = ((qint64(bmp.width) * bmp.bits + 31) / 32) * 4;
    return at + rowBytes * rows <= size ? Fault::None : Fault::Truncated;
}

// ---- PNG's chunks ----------------------------------------------------------------------------

const char pngSignature[] = "\x89PNG\r\n\x1a\n";

// A PNG's size, from its header chunk, and its chunks followed by their lengths to the end
// chunk, reading only the length and type of each: a chunk whose length passes the end of the
// data (`end`) is a file cut short or a length damaged, and its reader would first make room for
// all the length declares.
struct PngChunks {
    QSize size;
    Fault fault = Fault::None;
};

PngChunks pngChunks(QIODevice *device, qint64 start, qint64 end)
{
    PngChunks png;
    Bytes bytes(device, start);
    // The signature, then the header chunk: its length and type, 13 bytes of data, its checksum.
    char head[8 + 8 + 13 + 4];
    if (end - start < qint64(sizeof(head)) || !bytes.bytes(head, int(sizeof(head))) || memcmp(head, pngSignature, 8) != 0
        || qFromBigEndian<quint32>(head + 8) != 13 || memcmp(head + 12, "IHDR", 4) != 0) {
        png.fault = Fault::Header;
        return png;
    }
    const quint32 width = qFromBigEndian<quint32>(head + 16);
    const quint32 height = qFromBigEndian<quint32>(head + 20);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) {
        png.fault = Fault::Header;
        return png;
    }
    png.size = QSize(int(width), int(height));
    // Data that end between two chunks, or in a chunk's length or type, are left to the reader:
    // it makes nothing of them.
    for (qint64 at = start + qint64(sizeof(head)); at + 8 <= end;) {
        char chunk[8];
        if (!bytes.bytes(chunk, 8))
            break;
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (length > quint32(INT_MAX)) {
            png.fault = Fault::Header;
            break;
        }
        if (at + 12 + qint64(length) > end) {
            png.fault = Fault::Truncated;
            break;
        }
        if (memcmp(chunk + 4, "IEND", 4) == 0 || !bytes.skip(qint64(length) + 4))
            break;
        at += 12 + qint64(length);
    }
    return png;
}

// ---- Icon files ------------------------------------------------------------------------------

// The first picture of an icon file, the one its reader decodes: where its data lie, and its
// size as decoded; `fault` where its entry's length passes the end of the file, or the PNG it
// holds is damaged so.
struct IconEntry {
    bool found = false;
    bool png = false;
    qint64 offset = 0;
    qint64 length = 0;
    QSize size;
    QByteArray dib; // the start of a bitmap's header
    Fault fault = Fault::None;
};

IconEntry firstIcon(QIODevice *device, qint64 start)
{
    IconEntry icon;
    const QByteArray head = bytesAt(device, start, 6 + 16);
    if (head.size() < 6 + 16 || little16(head, 4) < 1)
        return icon;
    const int dirWidth = uchar(head.at(6));
    const int dirHeight = uchar(head.at(7));
    icon.length = quint32(little32(head, 6 + 8));
    icon.offset = quint32(little32(head, 6 + 12));
    // Its reader reads as many bytes as the entry says it has.
    if (start + icon.offset + icon.length > device->size()) {
        icon.fault = Fault::Truncated;
        return icon;
    }
    const QByteArray picture = bytesAt(device, start + icon.offset, 40);
    if (picture.startsWith(pngSignature)) {
        icon.png = true;
        const PngChunks png = pngChunks(device, start + icon.offset, start + icon.offset + icon.length);
        icon.fault = png.fault;
        icon.size = png.size;
        icon.found = png.fault == Fault::None;
        return icon;
    }
    if (picture.size() < 40)
        return icon;
    icon.dib = picture;
    icon.size = QSize(dirWidth ? dirWidth : little32(picture, 4), dirHeight ? dirHeight : little32(picture, 8) / 2);
    icon.found = true;
    return icon;
}

// ---- XBM -------------------------------------------------------------------------------------

// Reads the values of an XBM file as its reader does: lines of at most 299 bytes, in which
// "0x" starts a value. The rows are whole when the values are enough before the file ends.
Fault xbmWalk(QIODevice *device, qint64 start, const QSize &size)
{
    if (!device->seek(start))
        return Fault::Header;
    const int lineLength = 300;
    char line[lineLength + 1];
    qint64 read = 0;
    line[0] = '\0';
    qint64 total = 0;
    while (line[0] != '#') {
        read = device->readLine(line, lineLength);
        if (read <= 0 || read >= lineLength - 1)
            return Fault::Header;
        total += read;
        if (total >= 4096)
            return Fault::Header;
    }
    if (device->readLine(line, lineLength) <= 0)
        return Fault::Header;
    const char *p = nullptr;
    do {
        read = device->readLine(line, lineLength);
        if (read <= 0)
            return Fault::Truncated;
        line[read] = '\0';
        p = strstr(line, "0x");
    } while (!p);
    const qint64 wanted = qint64((size.width() + 7) / 8) * size.height();
    for (qint64 values = 0; values < wanted;) {
        if (p && p < line + read - 3) {
            if (!isxdigit(uchar(p[2])) || !isxdigit(uchar(p[3])))
                return Fault::Pixels;
            ++values;
            p = strstr(p + 2, "0x");
        } else {
            read = device->readLine(line, lineLength);
            if (read <= 0)
                return Fault::Truncated;
            line[read] = '\0';
            p = strstr(line, "0x");
        }
    }
    return Fault::None;
}

// ---- XPM -------------------------------------------------------------------------------------

// The quoted strings of an XPM file, one after the other, as its reader finds them.
class XpmStrings
{
public:
    XpmStrings(QIODevice *device, qint64 start) : m_bytes(device, start) {}
    bool next(QByteArray &text)
    {
        text.clear();
        uchar c = 0;
        do {
            if (!m_bytes.byte(c))
                return false;
        } while (c != '"');
        for (;;) {
            if (!m_bytes.byte(c))
                return false;
            if (c == '"')
                return true;
            text += char(c);
        }
    }

private:
    Bytes m_bytes;
};

// The reader's keys of colours: the colour table's and the rows' characters are keyed alike
// only where they are plain ASCII.
quint64 xpmKeyOfTable(const QByteArray &key)
{
    unsigned int hash = 0;
    for (const char c : QByteArray(key.constData()))
        hash = (hash << 8) + uchar(c);
    return hash;
}

quint64 xpmKeyOfRow(const char *key)
{
    unsigned int hash = 0;
    for (; *key; ++key)
        hash = (hash << 8) + (unsigned int)*key;
    return hash;
}

// Every row as long as the picture is wide, in colours its table defines.
Fault xpmWalk(QIODevice *device, qint64 start)
{
    XpmStrings strings(device, start);
    QByteArray text;
    if (!strings.next(text))
        return Fault::Header;
    int w = 0, h = 0, colours = 0, perPixel = 0;
    if (sscanf(text.constData(), "%d %d %d %d", &w, &h, &colours, &perPixel) < 4 || w <= 0 || h <= 0 || colours <= 0
        || perPixel <= 0 || perPixel > 15)
        return Fault::Header;
    std::set<quint64> defined;
    for (int i = 0; i < colours; ++i) {
        if (!strings.next(text))
            return Fault::Truncated;
        defined.insert(xpmKeyOfTable(text.left(perPixel)));
    }
    char key[16];
    for (int y = 0; y < h; ++y) {
        if (!strings.next(text))
            return Fault::Truncated;
        const char *d = text.constData();
        const char *end = d + text.size();
        int x = 0;
        for (; x < w && d + perPixel <= end; ++x, d += perPixel) {
            memcpy(key, d, size_t(perPixel));
            key[perPixel] = '\0';
            if (defined.count(xpmKeyOfRow(key)) == 0)
                return Fault::Pixels;
        }
        if (x < w)
            return Fault::Gaps;
    }
    return Fault::None;
}

// ---- JPEG ------------------------------------------------------------------------------------

struct JpegSource {
    jpeg_source_mgr manager;
    QIODevice *device = nullptr;
    JOCTET buffer[1 << 16];
    bool ranDry = false;
};

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated = false;
    bool damaged = false;
};

void jpegInit(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<JpegSource *>(info->src);
    const qint64 read = source->device->read(reinterpret_cast<char *>(source->buffer), sizeof(source->buffer));
    if (read <= 0) {
        // The data end before their end marker: one is made up, the way the reader does.
        source->ranDry = true;
        source->buffer[0] = 0xff;
        source->buffer[1] = JPEG_EOI;
        source->manager.bytes_in_buffer = 2;
    } else {
        source->manager.bytes_in_buffer = size_t(read);
    }
    source->manager.next_input_byte = source->buffer;
    return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count)
{
    auto *source = reinterpret_cast<JpegSource *>(info->src);
    while (count > long(source->manager.bytes_in_buffer)) {
        count -= long(source->manager.bytes_in_buffer);
        jpegFill(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= size_t(count);
    }
}

void jpegTerm(j_decompress_ptr) {}

[[noreturn]] void jpegError(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Warnings that say pixels are missing or wrong; the others (extra bytes after the last block,
// unknown markers) leave the picture whole.
void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
        errors->truncated = true;
        break;
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        errors->damaged = true;
        break;
    default:
        break;
    }
}

// Decodes the file at an eighth of its size (every block's data read all the same), to learn
// whether the reader would find all of them. Kept apart from C++ objects: the error handler
// leaves it by a long jump.
Fault jpegDecodeWalk(j_decompress_ptr info, JpegErrors &errors, JpegSource &source, JSAMPLE *row, size_t rowSize)
{
    if (setjmp(errors.jump))
        return errors.truncated || source.ranDry ? Fault::Truncated : Fault::Compressed;
    jpeg_create_decompress(info);
    info->src = &source.manager;
    jpeg_read_header(info, TRUE);
    // A file of several scans whose data end between two is a picture with parts missing,
    // though no scan ends early.
    const bool severalScans = jpeg_has_multiple_scans(info);
    info->scale_num = 1;
    info->scale_denom = 8;
    info->dct_method = JDCT_IFAST;
    info->do_fancy_upsampling = FALSE;
    info->do_block_smoothing = FALSE;
    jpeg_start_decompress(info);
    if (size_t(info->output_width) * size_t(info->output_components) > rowSize)
        return Fault::Header;
    while (info->output_scanline < info->output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(info, rows, 1) != 1)
            return Fault::Truncated;
    }
    jpeg_finish_decompress(info);
    if (errors.truncated || (source.ranDry && severalScans))
        return Fault::Truncated;
    return errors.damaged ? Fault::Compressed : Fault::None;
}

Fault jpegWalk(QIODevice *device, qint64 start, const QSize &size)
{
    if (!device->seek(start))
        return Fault::Header;
    jpeg_decompress_struct info;
    JpegErrors errors;
    std::unique_ptr<JpegSource> source(new JpegSource);
    source->device = device;
    source->manager.init_source = jpegInit;
    source->manager.fill_input_buffer = jpegFill;
    source->manager.skip_input_data = jpegSkip;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = jpegTerm;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.emit_message = jpegMessage;
    // An eighth of the width, rounded up, of at most four components.
    const size_t rowSize = (size_t(qMax(size.width(), 1)) / 8 + 1) * 4 + 64;
    QByteArray row(int(rowSize), '\0');
    const Fault fault = jpegDecodeWalk(&info, errors, *source, reinterpret_cast<JSAMPLE *>(row.data()), rowSize);
    jpeg_destroy_decompress(&info);
    device->seek(start);
    return fault;
}

// ---- TIFF ------------------------------------------------------------------------------------

struct TiffSource {
    QIODevice *device = nullptr;
    qint64 start = 0;
    bool failed = false;
    bool truncated = false;
};

tmsize_t tiffRead(thandle_t handle, void *into, tmsize_t size)
{
    auto *source = static_cast<TiffSource *>(handle);
    return tmsize_t(source->device->read(static_cast<char *>(into), qint64(size)));
}

tmsize_t tiffWrite(thandle_t, void *, tmsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *source = static_cast<TiffSource *>(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += source->device->pos() - source->start;
    else if (whence == SEEK_END)
        to += source->device->size() - source->start;
    if (offset > toff_t(INT64_MAX) || to < 0 || !source->device->seek(source->start + to))
        return toff_t(-1);
    return toff_t(to);
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    auto *source = static_cast<TiffSource *>(handle);
    return toff_t(source->device->size() - source->start);
}

int tiffMap(thandle_t, void **, toff_t *)
{
    return 0;
}

void tiffUnmap(thandle_t, void *, toff_t) {}

int tiffErrorHandler(TIFF *, void *data, const char *, const char *format, va_list arguments)
{
    auto *source = static_cast<TiffSource *>(data);
    char text[512];
    vsnprintf(text, sizeof(text), format, arguments);
    const QByteArray said(text);
    source->failed = true;
    if (said.contains("Read error") || said.contains("Not enough data") || said.contains("premature")
        || said.contains("end of file") || said.contains("EOF"))
        source->truncated = true;
    return 1;
}

int tiffWarningHandler(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// Decodes every strip or tile of the first picture, to learn whether the reader would find all
// of them whole.
Fault tiffWalk(QIODevice *device, qint64 start)
{
    TiffSource source;
    source.device = device;
    source.start = start;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, &source);
    device->seek(start);
    TIFF *tiff = TIFFClientOpenExt("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                   tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        device->seek(start);
        return source.truncated ? Fault::Truncated : Fault::Header;
    }
    // Its samples as its reader takes them: the colour samples its photometric kind has, beside
    // any extra ones, in a layout libtiff's own colour reader knows. The reader fills no pixels
    // of a layout it takes for another (a picture of RGB said to have one sample a pixel).
    uint16_t samples = 0, extraCount = 0, photometric = 0;
    uint16_t *extra = nullptr;
    char message[1024] = {};
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool knownLayout = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1
                             && TIFFRGBAImageOK(tiff, message) == 1;
    const int colourSamples = int(samples) - int(extraCount);
    const bool consistent =
        knownLayout
        && (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ? colourSamples == 3
            : photometric == PHOTOMETRIC_SEPARATED                              ? colourSamples == 4
            : photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK
                    || photometric == PHOTOMETRIC_PALETTE
                ? colourSamples == 1
                : false);
    if (!consistent) {
        TIFFClose(tiff);
        device->seek(start);
        return Fault::Pixels;
    }
    const bool tiled = TIFFIsTiled(tiff);
    const tmsize_t pieceSize = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const quint32 pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    Fault fault = Fault::None;
    if (pieceSize <= 0 || pieces == 0 || source.failed) {
        fault = Fault::Header;
    } else {
        QByteArray piece;
        piece.resize(int(qMin<tmsize_t>(pieceSize, INT_MAX)));
        for (quint32 i = 0; i < pieces && fault == Fault::None; ++i) {
            const tmsize_t read = tiled ? TIFFReadEncodedTile(tiff, i, piece.data(), piece.size())
                                        : TIFFReadEncodedStrip(tiff, i, piece.data(), piece.size());
            if (read < 0 || source.failed)
                fault = source.truncated ? Fault::Truncated : Fault::Compressed;
        }
    }
    TIFFClose(tiff);
    device->seek(start);
    return fault;
}

// ---- PNG, and the kinds whose reader refuses damage itself -----------------------------------

// The rows of a palette PNG as they are inflated, unfiltered to learn the colours they name:
// its reader takes a colour past the palette for the first one, and says so only as a warning.
class PaletteRows
{
public:
    PaletteRows(qint64 width, qint64 height, int depth, bool interlaced) : m_depth(depth)
    {
        const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
        const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
            const qint64 w = interlaced ? (width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0) : width;
            const qint64 h = interlaced ? (height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0) : height;
            if (w > 0 && h > 0)
                m_passes.append({w, h});
        }
        startPass();
    }
    void setColours(int colours) { m_colours = colours; }
    // False once a row names a colour past the palette.
    bool take(const uchar *data, qint64 length)
    {
        for (qint64 i = 0; i < length && m_pass < m_passes.size(); ++i) {
            m_row[size_t(m_at++)] = data[i];
            if (m_at < qint64(m_row.size()))
                continue;
            if (!rowDone())
                return false;
        }
        return true;
    }

private:
    struct Pass {
        qint64 width;
        qint64 rows;
    };
    void startPass()
    {
        m_rowsDone = 0;
        m_at = 0;
        if (m_pass >= m_passes.size())
            return;
        const qint64 bytes = (m_passes.at(m_pass).width * m_depth + 7) / 8;
        m_row.assign(size_t(bytes + 1), 0);
        m_previous.assign(size_t(bytes + 1), 0);
    }
    bool rowDone()
    {
        unfilter();
        const qint64 width = m_passes.at(m_pass).width;
        for (qint64 x = 0; x < width; ++x) {
            const qint64 bit = x * m_depth;
            const int index = (m_row[size_t(1 + bit / 8)] >> (8 - m_depth - bit % 8)) & ((1 << m_depth) - 1);
            if (index >= m_colours)
                return false;
        }
        std::swap(m_row, m_previous);
        m_at = 0;
        if (++m_rowsDone == m_passes.at(m_pass).rows) {
            ++m_pass;
            startPass();
        }
        return true;
    }
    void unfilter()
    {
        uchar *row = m_row.data() + 1;
        const uchar *up = m_previous.data() + 1;
        const size_t bytes = m_row.size() - 1;
        for (size_t i = 0; i < bytes; ++i) {
            const int left = i > 0 ? row[i - 1] : 0;
            const int above = up[i];
            const int corner = i > 0 ? up[i - 1] : 0;
            switch (m_row[0]) {
            case 1:
                row[i] = uchar(row[i] + left);
                break;
            case 2:
                row[i] = uchar(row[i] + above);
                break;
            case 3:
                row[i] = uchar(row[i] + (left + above) / 2);
                break;
            case 4: {
                const int p = left + above - corner;
                const int pa = qAbs(p - left), pb = qAbs(p - above), pc = qAbs(p - corner);
                row[i] = uchar(row[i] + (pa <= pb && pa <= pc ? left : pb <= pc ? above : corner));
                break;
            }
            default:
                break;
            }
        }
    }
    int m_depth;
    int m_colours = 0;
    QVector<Pass> m_passes;
    int m_pass = 0;
    qint64 m_rowsDone = 0;
    std::vector<uchar> m_row, m_previous;
    qint64 m_at = 0;
};

// Why a PNG's reader refused it: its chunks and its compressed rows followed to their end.
Fault pngWalk(QIODevice *device, qint64 start)
{
    Bytes bytes(device, start);
    char signature[8];
    char chunk[8];
    if (!bytes.bytes(signature, 8) || memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0 || !bytes.bytes(chunk, 8))
        return Fault::Header;
    char header[13];
    if (qFromBigEndian<quint32>(chunk) != 13 || memcmp(chunk + 4, "IHDR", 4) != 0 || !bytes.bytes(header, 13)
        || !bytes.skip(4))
        return Fault::Header;
    const qint64 width = qFromBigEndian<quint32>(header);
    const qint64 height = qFromBigEndian<quint32>(header + 4);
    const int depth = uchar(header[8]);
    const int colourType = uchar(header[9]);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 w) { return w == 0 ? 0 : 1 + (w * channels * depth + 7) / 8; };
    qint64 wanted = 0;
    if (header[12] == 0) {
        wanted = height * rowBytes(width);
    } else {
        // The seven passes of an interlaced picture.
        const int x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
        const int y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            const qint64 w = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
            const qint64 h = height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
            wanted += h * rowBytes(w);
        }
    }
    std::unique_ptr<PaletteRows> palette;
    if (colourType == 3 && depth >= 1 && depth <= 8 && (depth & (depth - 1)) == 0 && width > 0 && height > 0)
        palette.reset(new PaletteRows(width, height, depth, header[12] != 0));
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return Fault::Undecodable;
    QByteArray in, out(1 << 16, '\0');
    qint64 given = 0;
    bool inData = false;
    Fault fault = Fault::Truncated;
    for (;;) {
        if (!bytes.bytes(chunk, 8))
            break;
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (memcmp(chunk + 4, "IDAT", 4) != 0) {
            if (palette && memcmp(chunk + 4, "PLTE", 4) == 0)
                palette->setColours(int(qMin<quint32>(length / 3, 256)));
            if (inData || memcmp(chunk + 4, "IEND", 4) == 0 || length > (1u << 31) || !bytes.skip(qint64(length) + 4))
                break;
            continue;
        }
        inData = true;
        if (qint64(length) > device->size())
            break;
        in.resize(int(length) + 4);
        if (!bytes.bytes(in.data(), in.size()))
            break;
        const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef *>(chunk + 4), 4),
                                reinterpret_cast<const Bytef *>(in.constData()), uInt(length));
        if (crc != qFromBigEndian<quint32>(in.constData() + length)) {
            fault = Fault::Compressed;
            break;
        }
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(length);
        int result = Z_OK;
        // On while the data last given fill the output: more may wait inside the inflater.
        while ((z.avail_in > 0 || z.avail_out == 0) && result == Z_OK) {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            result = inflate(&z, Z_NO_FLUSH);
            const qint64 inflated = out.size() - qint64(z.avail_out);
            given += inflated;
            if (palette && !palette->take(reinterpret_cast<const uchar *>(out.constData()), inflated)) {
                inflateEnd(&z);
                return Fault::Pixels;
            }
        }
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            fault = Fault::Compressed;
            break;
        }
        if (given >= wanted || result == Z_STREAM_END) {
            fault = given >= wanted ? Fault::None : Fault::Truncated;
            break;
        }
    }
    inflateEnd(&z);
    return fault;
}

// Why a PBM, PGM or PPM file's reader refused it: its values, counted.
Fault pnmWalk(QIODevice *device, qint64 start, const QSize &size)
{
    Bytes bytes(device, start);
    char magic[2];
    if (!bytes.bytes(magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return Fault::Header;
    const int kind = magic[1] - '0';
    // The header's numbers: the sides, and the largest value but for bitmaps.
    const int numbers = kind == 1 || kind == 4 ? 2 : 3;
    qint64 maximum = 1;
    uchar c = 0;
    bool have = bytes.byte(c);
    for (int n = 0; n < numbers; ++n) {
        qint64 value = -1;
        while (have) {
            if (c == '#') {
                while ((have = bytes.byte(c)) && c != '\n' && c != '\r') {
                }
            } else if (isdigit(c)) {
                value = qMax<qint64>(value, 0) * 10 + (c - '0');
                if (value > INT_MAX)
                    return Fault::Header;
                have = bytes.byte(c);
                if (!have || !isdigit(c))
                    break;
                continue;
            } else if (!isspace(c) || value >= 0) {
                break;
            }
            have = bytes.byte(c);
        }
        if (value < 0)
            return Fault::Header;
        maximum = value;
    }
    const qint64 samples = qint64(size.width()) * size.height() * (kind == 3 || kind == 6 ? 3 : 1);
    if (kind >= 4) {
        const qint64 row = kind == 4 ? (qint64(size.width()) + 7) / 8 : qint64(size.width()) * (kind == 6 ? 3 : 1);
        const qint64 wanted = row * size.height() * (kind != 4 && maximum > 255 ? 2 : 1);
        return bytes.skip(wanted) && device->size() - start >= wanted ? Fault::Undecodable : Fault::Truncated;
    }
    qint64 values = 0;
    bool inValue = false;
    while (bytes.byte(c)) {
        if (isdigit(c)) {
            if (!inValue || kind == 1)
                ++values;
            inValue = true;
        } else {
            inValue = false;
        }
    }
    return values >= samples ? Fault::Undecodable : Fault::Truncated;
}

// A PNG's reader refuses damage itself, but for the colours the rows of a palette picture
// name: those are walked.
Fault pngPaletteWalk(QIODevice *device, qint64 start)
{
    const QByteArray head = bytesAt(device, start, 26);
    return head.size() == 26 && head.at(25) == 3 ? pngWalk(device, start) : Fault::None;
}

// Walks an icon file's first picture, the one its reader decodes: a bitmap's header, colours,
// rows and mask all there, of a depth its reader decodes; a PNG as a PNG file is walked
// (`whole`: followed to the end of its rows, to say why its reader refused it).
Fault iconWalk(QIODevice *device, qint64 start, bool whole)
{
    const IconEntry icon = firstIcon(device, start);
    if (!icon.found)
        return icon.fault != Fault::None ? icon.fault : Fault::Header;
    if (icon.png) {
        // Its length checked against the bytes there.
        QBuffer png;
        png.setData(bytesAt(device, start + icon.offset, icon.length));
        png.open(QIODevice::ReadOnly);
        return whole ? pngWalk(&png, 0) : pngPaletteWalk(&png, 0);
    }
    // The reader decodes the sides its directory gives, of at most 256 pixels.
    const qint64 infoSize = little32(icon.dib, 0);
    const qint64 w = icon.size.width();
    const qint64 h = icon.size.height();
    const int bits = little16(icon.dib, 14);
    const qint64 colours = bits <= 8 ? (little32(icon.dib, 32) ? little32(icon.dib, 32) : 1 << bits) : 0;
    const bool decodedDepth = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
    if (w <= 0 || h <= 0 || w > 256 || h > 256 || infoSize < 40 || infoSize > (1 << 20) || !decodedDepth
        || colours < 0 || colours > 256)
        return Fault::Header;
    const qint64 wanted = infoSize + colours * 4 + (w * bits + 31) / 32 * 4 * h + (w + 31) / 32 * 4 * h;
    return device->size() - start - icon.offset >= wanted ? Fault::None : Fault::Truncated;
}

const QList<QByteArray> &readFormats()
{
    static const QList<QByteArray> formats{"png", "jpeg", "gif", "bmp", "ico", "cur", "pbm",
                                           "pgm", "ppm", "xbm", "xpm", "tiff"};
    return formats;
}

// The formats whose reader refuses a file cut short or damaged on its own: walked only to say why
// (a PNG too, but for the colours its rows name; see walk()).
bool refusesDamage(const QByteArray &format)
{
    return format == "pbm" || format == "pgm" || format == "ppm";
}

// The formats whose header is read here, not by their reader: its reader reads more than the
// parts of fixed size to learn the size (a PNG's chunks up to its rows, whatever length they
// declare; every frame of a GIF), or takes it otherwise than it decodes.
bool sizedHere(const QByteArray &format)
{
    return format == "png" || format == "gif" || format == "bmp" || format == "ico" || format == "cur";
}

} // namespace

bool isReadFormat(const QByteArray &format)
{
    return readFormats().contains(format);
}

Header readHeader(QIODevice *device, const QByteArray &format)
{
    Header header;
    if (!device || !device->isOpen() || device->isSequential())
        return header;
    const qint64 start = device->pos();
    QSize said;
    {
        QImageReader reader(device, format);
        if (!format.isEmpty())
            reader.setAutoDetectImageFormat(false);
        if (reader.canRead()) {
            header.format = reader.format();
            if (!sizedHere(header.format))
                said = reader.size();
        }
    }
    device->seek(start);
    if (header.format == "png") {
        const PngChunks png = pngChunks(device, start, device->size());
        header.size = png.size;
        header.fault = png.fault;
    } else if (header.format == "gif") {
        Bytes bytes(device, start);
        const GifFrame gif = gifFirstFrame(bytes);
        if (gif.found)
            header.size = gifSize(gif);
        header.cut = gif.fault == Fault::Truncated;
    } else if (header.format == "bmp") {
        const BmpHeader bmp = bmpHeader(device, start);
        if (bmp.sound)
            header.size = QSize(bmp.width, int(qAbs(bmp.height)));
    } else if (header.format == "ico" || header.format == "cur") {
        const IconEntry icon = firstIcon(device, start);
        if (icon.found)
            header.size = icon.size;
        header.fault = icon.fault;
    } else if (said.width() > 0 && said.height() > 0) {
        header.size = said;
    }
    device->seek(start);
    return header;
}

Fault walk(QIODevice *device, const Header &header)
{
    if (!isReadFormat(header.format))
        return Fault::Unknown;
    if (header.fault != Fault::None)
        return header.fault;
    if (!header.size.isValid() || header.size.isEmpty())
        return Fault::Header;
    const qint64 start = device->pos();
    Fault fault = Fault::None;
    if (header.format == "png")
        fault = pngPaletteWalk(device, start);
    else if (header.format == "ico" || header.format == "cur")
        fault = iconWalk(device, start, false);
    else if (header.format == "gif")
        fault = gifWalk(device, start);
    else if (header.format == "bmp")
        fault = bmpWalk(device, start);
    else if (header.format == "xbm")
        fault = xbmWalk(device, start, header.size);
    else if (header.format == "xpm")
        fault = xpmWalk(device, start);
    else if (header.format == "jpeg")
        fault = jpegWalk(device, start, header.size);
    else if (header.format == "tiff")
        fault = tiffWalk(device, start);
    device->seek(start);
    return fault;
}

QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Unknown:
        return QStringLiteral("it is no picture of a kind this program reads");
    case Fault::Header:
        return QStringLiteral("its header is damaged");
    case Fault::Truncated:
        return QStringLiteral("the picture ends before its last row");
    case Fault::Compressed:
        return QStringLiteral("its compressed data are damaged");
    case Fault::Gaps:
        return QStringLiteral("its pixel data leave pixels out");
    case Fault::Pixels:
        return QStringLiteral("its pixel data are damaged");
    case Fault::Undecodable:
        return QStringLiteral("its reader finds it damaged");
    case Fault::Resized:
        return QStringLiteral("its reader makes it of another size than its header says");
    }
    return QString();
}

Decoded read(QIODevice *device, const QByteArray &format)
{
    Decoded decoded;
    decoded.header = readHeader(device, format);
    const Header &header = decoded.header;
    if (!isReadFormat(header.format)) {
        decoded.fault = Fault::Unknown;
        return decoded;
    }
    if (header.fault != Fault::None) {
        decoded.fault = header.fault;
        return decoded;
    }
    if (!header.size.isValid() || header.size.isEmpty()) {
        decoded.fault = header.cut ? Fault::Truncated : Fault::Header;
        return decoded;
    }
    // Checked before anything more of the file is read: the decoder fills as much memory as
    // the header declares.
    decoded.excess = picturesize::excessOf(header.size);
    if (decoded.excess != picturesize::Excess::None)
        return decoded;
    const qint64 start = device->pos();
    if (!refusesDamage(header.format)) {
        decoded.fault = walk(device, header);
        if (decoded.fault != Fault::None)
            return decoded;
    }
    {
        QImageReader reader(device, header.format);
        reader.setAutoDetectImageFormat(false);
        // As stored: turned by what a file says of its orientation, a picture would not have the
        // size checked.
        reader.setAutoTransform(false);
        decoded.image = reader.read();
    }
    device->seek(start);
    if (decoded.image.isNull()) {
        Fault why = Fault::Undecodable;
        if (header.format == "png")
            why = pngWalk(device, start);
        else if (header.format == "pbm" || header.format == "pgm" || header.format == "ppm")
            why = pnmWalk(device, start, header.size);
        else if (header.format == "ico" || header.format == "cur")
            why = iconWalk(device, start, true);
        device->seek(start);
        decoded.fault = why == Fault::None ? Fault::Undecodable : why;
        return decoded;
    }
    if (decoded.image.size() != header.size) {
        decoded.resized = decoded.image.size();
        decoded.image = QImage();
        decoded.fault = Fault::Resized;
        return decoded;
    }
    // A BMP's pixels may name colours past its table: those are white.
    greypicture::makeColourTableWhole(decoded.image);
    if (header.format == "gif") {
        Bytes bytes(device, start);
        fillUncovered(decoded.image, gifFirstFrame(bytes));
        device->seek(start);
    }
    return decoded;
}

QString faultTextOf(const Decoded &decoded)
{
    return faultText(decoded.fault == Fault::None ? Fault::Undecodable : decoded.fault);
}

QString refusal(const QString &name, const Decoded &decoded)
{
    if (decoded.excess != picturesize::Excess::None)
        return picturesize::refusal(name, decoded.excess, decoded.header.size);
    if (!decoded.image.isNull())
        return QString();
    return picturesize::damageRefusal(name, faultTextOf(decoded));
}

} // namespace picturefile
