#pragma once
// The largest pictures the program reads or makes, and the size a picture declares before it
// is decoded.
//
// A picture file of a few hundred kilobytes can declare a picture of billions of pixels, and
// its decoder fills that much memory. Every picture that comes in (Add Images, the pictures of
// a document or of a library item) has its declared size checked first, and is read only
// within these limits; the dithering tool makes nothing larger either.
#include "geometry/picturelimits.h"

#include <QByteArray>
#include <QImage>
#include <QMultiHash>
#include <QMutex>
#include <QVector>
#include <QWaitCondition>
#include <QSize>
#include <QString>

class QIODevice;

namespace picturesize {

using picturelimits::MaxPixels;
using picturelimits::MaxSide;
// The most that the pictures of one document or library item may declare together.
constexpr qint64 MaxPixelsTogether = 500000000;
// The limit in force for pictures together: MaxPixelsTogether, unless a test has lowered it to
// reach it with small pictures (every check then runs as it does at the real limit).
qint64 maxPixelsTogether();
class TogetherLimitForTests
{
public:
    explicit TogetherLimitForTests(qint64 pixels);
    ~TogetherLimitForTests();
    TogetherLimitForTests(const TogetherLimitForTests &) = delete;
    TogetherLimitForTests &operator=(const TogetherLimitForTests &) = delete;
};

// The limit a picture passes.
enum class Excess { None, Side, Pixels, Together };

using picturelimits::pixelsOf;
// Which limit of a single picture a picture of `size` passes; None within them.
Excess excessOf(const QSize &size);
using picturelimits::withinLimits;

// The message that refuses the picture(s) of `name` (a file's name), with the size declared and
// the limit passed; `together` is the pixels counted together, for Excess::Together.
QString refusal(const QString &name, Excess excess, const QSize &declared, qint64 together = 0);
// The message that refuses the picture of `name` that cannot be read whole, saying `what` is
// wrong ("the picture ends before its last row"); `among` when it is one of the pictures of a
// library item or document file of which nothing is then read.
QString damageRefusal(const QString &name, const QString &what, bool among = false);

// The size the header of the picture in `device` declares, read without decoding it (the
// device is open, stands at the picture's start, and is left there): the size its reader makes
// (see picturefile::readHeader). Invalid when no reader knows the data (`known` false) or its
// header does not say (`known` true).
QSize declaredSize(QIODevice *device, bool *known = nullptr);

// The bytes a picture is stored as (a PNG file's), as the data holds them: a part of that data
// where it lies in memory (nothing copied), else a copy of them.
struct StoredBytes {
    QByteArray data;
    int offset = 0;
    int length = 0;
    const char *begin() const { return data.constData() + offset; }
};

// The pictures of one document or library item, counted as they are met (from any thread).
// Pictures stored as the same bytes (an image object's source and the picture it shows before
// any edit, copies of one image) are one picture: counted once, decoded once, and damaged alike.
// The first picture that passes a limit, alone or with those counted before it (more than
// `together` pixels), is kept. A picture that cannot be read whole is damage where it is met,
// told to the reader that meets it, as damage of the data is.
class Tally
{
public:
    explicit Tally(qint64 together = maxPixelsTogether()) : m_limit(together) {}
    // Counts a picture of `declared` size stored as `bytes` (told apart by their length and hash,
    // then byte by byte). Returns which of the distinct pictures it is, or -1 when it passes a
    // limit (it is not counted). A reader that decodes pictures passes `toDecode`: it is told
    // whether the picture is its to decode (no reader met it before), and then hands the picture
    // over with setDecoded; else it takes the picture from decoded().
    int take(const QSize &declared, const StoredBytes &bytes, bool *toDecode = nullptr);
    // Hands over the decoded picture of the distinct picture `index`; where it could not be read
    // whole, a null picture and `damage`, what is wrong with it ("the picture ends before its
    // last row").
    void setDecoded(int index, const QImage &picture, const QString &damage = QString());
    // The decoded picture of the distinct picture `index`, once whoever met it first has handed
    // it over (it waits for that); `damage`, when given, gets what is wrong with a null one.
    QImage decoded(int index, QString *damage = nullptr) const;
    // Keeps `declared` as passing `excess`, unless a picture was refused before.
    void refuse(Excess excess, const QSize &declared);
    bool refused() const;
    // The pixels of the distinct pictures counted.
    qint64 pixels() const;
    // The memory they take once decoded.
    qint64 decodedBytes() const;
    // How many distinct pictures were counted.
    int distinctPictures() const;
    // The refusal of the first picture that passed a limit, naming `name`; empty when none was
    // refused.
    QString refusal(const QString &name) const;

private:
    struct Picture {
        StoredBytes bytes;
        uint hash = 0;
        QImage decoded;
        QString damage;
        // A reader decodes it; it has handed it over.
        bool decoding = false;
        bool handedOver = false;
    };
    mutable QMutex m_mutex;
    mutable QWaitCondition m_handedOver;
    const qint64 m_limit;
    qint64 m_pixels = 0;
    qint64 m_decodedBytes = 0;
    Excess m_excess = Excess::None;
    QSize m_declared;
    qint64 m_together = 0;
    QVector<Picture> m_pictures;
    // The pictures by the hash of their bytes.
    QMultiHash<uint, int> m_byHash;
};

} // namespace picturesize
