#include "model/documentpictures.h"

#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/picturesize.h"

#include <QColorSpace>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <functional>

namespace {

QString number(qint64 value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value);
}

qint64 sizeKey(const QSize &size)
{
    return qint64(size.width()) << 32 | quint32(size.height());
}

// A hash of the picture's pixels (whole bytes of each row), kept for its cache key: a picture
// changed in place gets a new key.
uint pixelHash(const QImage &picture)
{
    static QMutex mutex;
    static QHash<qint64, uint> known;
    const qint64 key = picture.cacheKey();
    {
        QMutexLocker locker(&mutex);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return *it;
    }
    const size_t rowBytes = size_t(picture.width()) * size_t(picture.depth()) / 8;
    uint hash = 0;
    for (int y = 0; y < picture.height(); ++y)
        hash = qHashBits(picture.constScanLine(y), rowBytes, hash);
    QMutexLocker locker(&mutex);
    // The keys of pictures long gone pile up; a few thousand hashes cost nothing to make again.
    if (known.size() >= 4096)
        known.clear();
    known.insert(key, hash);
    return hash;
}

bool sameTexts(const QImage &a, const QImage &b)
{
    const QStringList keys = a.textKeys();
    if (keys != b.textKeys())
        return false;
    for (const QString &key : keys) {
        if (a.text(key) != b.text(key))
            return false;
    }
    return true;
}

// Whether the file would store the two pictures as the same bytes: the same pixels, in the same
// format, with the same particulars that a PNG file keeps.
bool alike(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.offset() == b.offset()
        && a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY()
        && a.colorSpace() == b.colorSpace() && sameTexts(a, b) && pixelHash(a) == pixelHash(b) && a == b;
}

// Calls `visit` for each image object among `objects` and their members, as the file stores them.
void forEachImage(const QList<MV_PlotObject *> &objects, const std::function<void(MV_ImageItem *)> &visit)
{
    for (MV_PlotObject *object : objects) {
        if (object->type() == ItemType::Image)
            visit(static_cast<MV_ImageItem *>(object));
        else if (object->type() == ItemType::Group)
            forEachImage(storedMembers(static_cast<MV_GroupItem *>(object)), visit);
    }
}

} // namespace

DocumentPictures::DocumentPictures(MV_QGraphicsScene *scene, const QHash<const MV_ImageItem *, QImage> &shownInstead)
{
    if (!scene)
        return;
    forEachImage(storedObjects(scene), [&](MV_ImageItem *image) {
        add(image->sourceImage);
        const auto instead = shownInstead.constFind(image);
        add(instead != shownInstead.constEnd() ? *instead : image->currentImage);
    });
}

QImage DocumentPictures::add(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    const auto known = m_byKey.constFind(picture.cacheKey());
    if (known != m_byKey.constEnd())
        return m_pictures.at(*known);
    const qint64 size = sizeKey(picture.size());
    for (auto it = m_bySize.constFind(size); it != m_bySize.constEnd() && it.key() == size; ++it) {
        if (alike(m_pictures.at(*it), picture)) {
            m_byKey.insert(picture.cacheKey(), *it);
            return m_pictures.at(*it);
        }
    }
    m_pictures.append(picture);
    m_byKey.insert(picture.cacheKey(), m_pictures.size() - 1);
    m_bySize.insert(size, m_pictures.size() - 1);
    m_pixels += picturesize::pixelsOf(picture.size());
    return picture;
}

bool DocumentPictures::holdsSize(const QSize &size) const
{
    return m_bySize.contains(sizeKey(size));
}

QString DocumentPictures::admit(const QList<MV_PlotObject *> &coming, const QString &outcome)
{
    DocumentPictures trial = *this;
    struct Shared {
        MV_ImageItem *image;
        QImage source, shown;
    };
    QList<Shared> shared;
    forEachImage(coming, [&](MV_ImageItem *image) {
        shared.append({image, trial.add(image->sourceImage), trial.add(image->currentImage)});
    });
    const QString refusal = picturesStepRefusal(m_pixels, trial.m_pixels, outcome);
    if (!refusal.isEmpty())
        return refusal;
    *this = trial;
    for (const Shared &each : qAsConst(shared)) {
        each.image->sourceImage = each.source;
        if (each.shown.cacheKey() != each.image->currentImage.cacheKey()) {
            each.image->currentImage = each.shown;
            each.image->showImage(each.shown);
        }
    }
    return QString();
}

QString picturesStepRefusal(qint64 before, qint64 after, const QString &outcome)
{
    const qint64 limit = picturesize::maxPixelsTogether();
    if (after <= limit || after <= before)
        return QString();
    return QStringLiteral("The pictures of this document would come to %1 pixels together, more than the limit "
                          "of %2 megapixels (%3 pixels) for one document. %4")
        .arg(number(after), number(limit / 1000000), number(limit), outcome);
}

QString admitPictures(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &coming, const QString &outcome)
{
    bool pictures = false;
    forEachImage(coming, [&](MV_ImageItem *) { pictures = true; });
    return pictures ? DocumentPictures(scene).admit(coming, outcome) : QString();
}

QString memoryText(qint64 bytes)
{
    static const QLocale english(QLocale::English);
    if (bytes >= 1000000000)
        return QStringLiteral("%1 GB").arg(english.toString(bytes / 1e9, 'f', 1));
    return QStringLiteral("%1 MB").arg(english.toString(qMax<qint64>(1, (bytes + 999999) / 1000000)));
}
