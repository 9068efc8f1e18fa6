/*
 * Holds pictures to the size limits before they are decoded and words the messages that refuse
 * them. A size is tested alone by excessOf, and Tally tests it again together with the distinct
 * pictures it has counted so far. A reader calls take first; told to decode, it must hand the
 * result over with setDecoded, while readers of the same bytes wait in decoded. Tally's counts,
 * pictures and first refusal lie under one mutex, so its methods may be called from several
 * threads.
 */
#include "model/picturesize.h"

#include "model/picturefile.h"

#include <QBuffer>
#include <QIODevice>
#include <QLocale>
#include <QMutexLocker>
#include <QImageReader>
#include <atomic>
#include <cstring>

namespace picturesize {

namespace {

QString number(qint64 value)
{
    // English digit grouping whatever the system's locale is, to go with the English messages:
    // 1234567 becomes "1,234,567".
    static const QLocale english(QLocale::English);
    return english.toString(value);
}

// The memory the picture stored as `bytes` (a PNG file) of `size` takes once decoded, in the
// format its reader decodes it to (4 bytes a pixel where the reader does not say).
qint64 decodedBytesOf(const StoredBytes &bytes, const QSize &size)
{
    // Wraps the stored bytes without copying them, so they must stay alive until the reader is
    // done, as they do within this call.
    QByteArray png = QByteArray::fromRawData(bytes.begin(), bytes.length);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage::Format format = reader.imageFormat();
    // Bits are rounded up to whole words: a row of 10 pixels at 24 bits is 240 bits, (240 + 31) /
    // 32 = 8 words, 32 bytes. A negative side counts as 0.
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
    // Puts back the built-in limit, not the one in force before, so these objects are not to be
    // nested.
    togetherLimit = MaxPixelsTogether;
}

Excess excessOf(const QSize &size)
{
    // The side is tested first, so a picture that passes both limits is refused for its side. A
    // size exactly at a limit is within it.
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
        // The texts go in with one arg call, which fills all places at once: a file name that
        // itself contains "%2" stays as it is.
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

QString damageRefusal(const QString &name, const QString &what, bool among)
{
    if (among)
        return QStringLiteral("A picture in \"%1\" cannot be read: %2. Nothing was read.").arg(name, what);
    return QStringLiteral("The picture in \"%1\" cannot be read: %2. It was not read.").arg(name, what);
}

QSize declaredSize(QIODevice *device, bool *known)
{
    const picturefile::Header header = picturefile::readHeader(device);
    if (known)
        *known = !header.format.isEmpty();
    return header.size;
}

int Tally::take(const QSize &declared, const StoredBytes &bytes, bool *toDecode)
{
    // Hashed before the lock is taken, so that a large picture does not hold up the other threads.
    const uint hash = qHashBits(bytes.begin(), size_t(bytes.length));
    QMutexLocker locker(&m_mutex);
    if (toDecode)
        *toDecode = false;
    for (auto it = m_byHash.constFind(hash); it != m_byHash.constEnd() && it.key() == hash; ++it) {
        Picture &met = m_pictures[it.value()];
        // Equal hashes do not prove equal bytes. The lengths are compared first, which also keeps
        // memcmp inside both buffers.
        if (met.bytes.length != bytes.length || memcmp(met.bytes.begin(), bytes.begin(), size_t(bytes.length)) != 0)
            continue;
        // A picture first met by a caller that passed no `toDecode` is still nobody's to decode;
        // the first caller that can decode gets it here.
        if (toDecode && !met.decoding) {
            met.decoding = true;
            *toDecode = true;
        }
        return it.value();
    }
    const Excess alone = excessOf(declared);
    const qint64 together = m_pixels + pixelsOf(declared);
    // With 499,000,000 pixels counted, a picture of 2000 x 1000 makes 501,000,000 and passes a
    // limit of 500,000,000 together.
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
    // Pictures are appended and never removed, so an index given out stays valid for the Tally's
    // life.
    m_byHash.insert(hash, m_pictures.size() - 1);
    if (toDecode)
        *toDecode = true;
    return m_pictures.size() - 1;
}

void Tally::setDecoded(int index, const QImage &picture, const QString &damage)
{
    QMutexLocker locker(&m_mutex);
    Picture &met = m_pictures[index];
    met.decoded = picture;
    met.damage = damage;
    met.handedOver = true;
    // Readers waiting for different pictures share this condition, so all are woken and each looks
    // again at its own picture.
    m_handedOver.wakeAll();
}

QImage Tally::decoded(int index, QString *damage) const
{
    // The wait releases the mutex, without which setDecoded could not get in. The reader told to
    // decode must call setDecoded even when decoding fails, or the others wait here forever.
    QMutexLocker locker(&m_mutex);
    // Only a reader that was told it is not its to decode waits: another reader decodes it.
    while (!m_pictures.at(index).handedOver)
        m_handedOver.wait(&m_mutex);
    if (damage)
        *damage = m_pictures.at(index).damage;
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
