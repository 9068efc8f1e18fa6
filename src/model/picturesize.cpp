#include "model/picturesize.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QLocale>
#include <QMutexLocker>
#include <QtEndian>
#include <atomic>
#include <cstring>

namespace picturesize {

namespace {

QString number(qint64 value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value);
}

// Reads `length` bytes at `at`, leaving the device where it stood; fewer at the end of the data.
QByteArray bytesAt(QIODevice *device, qint64 at, qint64 length)
{
    const qint64 back = device->pos();
    QByteArray bytes;
    if (device->seek(at))
        bytes = device->read(length);
    device->seek(back);
    return bytes;
}

// A GIF is decoded onto a picture the size of its screen, whatever the size of its frames (a
// screen without pixels takes its first frame's size, which its reader says).
QSize gifScreen(QIODevice *device, qint64 start)
{
    const QByteArray header = bytesAt(device, start, 10);
    if (header.size() < 10)
        return QSize();
    const QSize screen(qFromLittleEndian<quint16>(header.constData() + 6),
                       qFromLittleEndian<quint16>(header.constData() + 8));
    return screen.isEmpty() ? QSize() : screen;
}

// An icon file's reader says the size its directory gives for the first picture, and decodes
// the picture stored for it, a PNG or a bitmap of a size of its own: the largest of them all.
QSize largestIcon(QIODevice *device, qint64 start)
{
    const QByteArray head = bytesAt(device, start, 6);
    if (head.size() < 6)
        return QSize();
    const int count = qFromLittleEndian<quint16>(head.constData() + 4);
    const QByteArray entries = bytesAt(device, start + 6, qint64(count) * 16);
    QSize largest;
    for (int i = 0; i < entries.size() / 16; ++i) {
        const char *entry = entries.constData() + i * 16;
        // A side of 0 in the directory is 256.
        largest = largest.expandedTo(QSize(uchar(entry[0]) ? uchar(entry[0]) : 256, uchar(entry[1]) ? uchar(entry[1]) : 256));
        const QByteArray picture = bytesAt(device, start + qFromLittleEndian<quint32>(entry + 12), 24);
        if (picture.startsWith("\x89PNG\r\n\x1a\n") && picture.size() >= 24) {
            const quint32 w = qFromBigEndian<quint32>(picture.constData() + 16);
            const quint32 h = qFromBigEndian<quint32>(picture.constData() + 20);
            largest = largest.expandedTo(QSize(int(qMin<quint32>(w, INT_MAX)), int(qMin<quint32>(h, INT_MAX))));
        } else if (picture.size() >= 12) {
            // A bitmap's height counts its mask too.
            const qint64 w = qAbs(qint64(qFromLittleEndian<qint32>(picture.constData() + 4)));
            const qint64 h = qAbs(qint64(qFromLittleEndian<qint32>(picture.constData() + 8))) / 2;
            largest = largest.expandedTo(QSize(int(qMin<qint64>(w, INT_MAX)), int(qMin<qint64>(h, INT_MAX))));
        }
    }
    return largest;
}

// The memory the picture stored as `bytes` (a PNG file) of `size` takes once decoded, in the
// format its reader decodes it to (4 bytes a pixel where the reader does not say).
qint64 decodedBytesOf(const StoredBytes &bytes, const QSize &size)
{
    QByteArray png = QByteArray::fromRawData(bytes.begin(), bytes.length);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage::Format format = reader.imageFormat();
    const qint64 depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // Each row takes whole 32-bit words.
    return (qint64(qMax(size.width(), 0)) * depth + 31) / 32 * 4 * qMax(size.height(), 0);
}

std::atomic<qint64> togetherLimit{MaxPixelsTogether};

} // namespace

qint64 maxPixelsTogether()
{
    return togetherLimit;
}

TogetherLimitForTests::TogetherLimitForTests(qint64 pixels)
{
    togetherLimit = pixels;
}

TogetherLimitForTests::~TogetherLimitForTests()
{
    togetherLimit = MaxPixelsTogether;
}

Excess excessOf(const QSize &size)
{
    if (size.width() > MaxSide || size.height() > MaxSide)
        return Excess::Side;
    if (pixelsOf(size) > MaxPixels)
        return Excess::Pixels;
    return Excess::None;
}

QString refusal(const QString &name, Excess excess, const QSize &declared, qint64 together)
{
    const QString size = QStringLiteral("%1 x %2").arg(number(declared.width()), number(declared.height()));
    switch (excess) {
    case Excess::Side:
        return QStringLiteral("The picture in \"%1\" declares %2 pixels, more than the limit of %3 pixels a side. "
                              "It was not read.")
            .arg(name, size, number(MaxSide));
    case Excess::Pixels:
        return QStringLiteral("The picture in \"%1\" declares %2 pixels, more than the limit of %3 megapixels "
                              "(%4 pixels). It was not read.")
            .arg(name, size, number(MaxPixels / 1000000), number(MaxPixels));
    case Excess::Together:
        return QStringLiteral("The pictures in \"%1\" declare %2 pixels together, more than the limit of %3 "
                              "megapixels (%4 pixels) for one document or library item. Nothing was read.")
            .arg(name, number(together), number(maxPixelsTogether() / 1000000), number(maxPixelsTogether()));
    case Excess::None:
        break;
    }
    return QString();
}

QString undeclaredRefusal(const QString &name)
{
    return QStringLiteral("The picture in \"%1\" does not declare its size before it is decoded. It was not read.")
        .arg(name);
}

QSize declaredSize(QIODevice *device, bool *known)
{
    if (known)
        *known = false;
    if (!device || !device->isOpen() || device->isSequential())
        return QSize();
    const qint64 start = device->pos();
    QSize size;
    QByteArray format;
    {
        QImageReader reader(device);
        if (reader.canRead()) {
            format = reader.format();
            size = reader.size();
        }
    }
    device->seek(start);
    if (format.isEmpty())
        return QSize();
    if (known)
        *known = true;
    // What the format's own header says besides (its reader may fail to say anything where it
    // would still decode, as for a GIF followed by other data).
    QSize own;
    if (format == "gif")
        own = gifScreen(device, start);
    else if (format == "ico" || format == "cur")
        own = largestIcon(device, start);
    if (!size.isValid())
        return own;
    return own.isValid() ? size.expandedTo(own) : size;
}

int Tally::take(const QSize &declared, const StoredBytes &bytes, bool *toDecode)
{
    const uint hash = qHashBits(bytes.begin(), size_t(bytes.length));
    QMutexLocker locker(&m_mutex);
    if (toDecode)
        *toDecode = false;
    for (auto it = m_byHash.constFind(hash); it != m_byHash.constEnd() && it.key() == hash; ++it) {
        Picture &met = m_pictures[it.value()];
        if (met.bytes.length != bytes.length || memcmp(met.bytes.begin(), bytes.begin(), size_t(bytes.length)) != 0)
            continue;
        if (toDecode && !met.decoding) {
            met.decoding = true;
            *toDecode = true;
        }
        return it.value();
    }
    const Excess alone = excessOf(declared);
    const qint64 together = m_pixels + pixelsOf(declared);
    const Excess excess = alone != Excess::None ? alone : together > m_limit ? Excess::Together : Excess::None;
    if (excess != Excess::None) {
        if (m_excess == Excess::None) {
            m_excess = excess;
            m_declared = declared;
            m_together = together;
        }
        return -1;
    }
    m_pixels = together;
    m_decodedBytes += decodedBytesOf(bytes, declared);
    Picture picture;
    picture.bytes = bytes;
    picture.hash = hash;
    picture.decoding = toDecode != nullptr;
    m_pictures.append(picture);
    m_byHash.insert(hash, m_pictures.size() - 1);
    if (toDecode)
        *toDecode = true;
    return m_pictures.size() - 1;
}

void Tally::setDecoded(int index, const QImage &picture)
{
    QMutexLocker locker(&m_mutex);
    Picture &met = m_pictures[index];
    met.decoded = picture;
    met.handedOver = true;
    m_handedOver.wakeAll();
}

QImage Tally::decoded(int index) const
{
    QMutexLocker locker(&m_mutex);
    // Only a reader that was told it is not its to decode waits: another reader decodes it.
    while (!m_pictures.at(index).handedOver)
        m_handedOver.wait(&m_mutex);
    return m_pictures.at(index).decoded;
}

int Tally::distinctPictures() const
{
    QMutexLocker locker(&m_mutex);
    return m_pictures.size();
}

void Tally::refuse(Excess excess, const QSize &declared)
{
    QMutexLocker locker(&m_mutex);
    if (m_excess != Excess::None || excess == Excess::None)
        return;
    m_excess = excess;
    m_declared = declared;
    m_together = m_pixels + pixelsOf(declared);
}

bool Tally::refused() const
{
    QMutexLocker locker(&m_mutex);
    return m_excess != Excess::None;
}

qint64 Tally::pixels() const
{
    QMutexLocker locker(&m_mutex);
    return m_pixels;
}

qint64 Tally::decodedBytes() const
{
    QMutexLocker locker(&m_mutex);
    return m_decodedBytes;
}

QString Tally::refusal(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    return picturesize::refusal(name, m_excess, m_declared, m_together);
}

} // namespace picturesize
