#pragma once
// The largest pictures the program reads or makes, and the size a picture declares before it
// is decoded.
//
// A picture file of a few hundred kilobytes can declare a picture of billions of pixels, and
// its decoder fills that much memory. Every picture that comes in (Add Images, the pictures of
// a document or of a library item) has its declared size checked first, and is read only
// within these limits; the dithering tool makes nothing larger either.
#include <QByteArray>
#include <QMutex>
#include <QSize>
#include <QString>

class QIODevice;

namespace picturesize {

constexpr int MaxSide = 65535;
constexpr qint64 MaxPixels = 200000000;
// The most that the pictures of one document or library item may declare together.
constexpr qint64 MaxPixelsTogether = 500000000;

// The limit a picture passes.
enum class Excess { None, Side, Pixels, Together };

inline qint64 pixelsOf(const QSize &size)
{
    return qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
}
// Which limit of a single picture a picture of `size` passes; None within them.
Excess excessOf(const QSize &size);
inline bool withinLimits(const QSize &size)
{
    return excessOf(size) == Excess::None;
}

// The message that refuses the picture(s) of `name` (a file's name), with the size declared and
// the limit passed; `together` is the pixels counted together, for Excess::Together.
QString refusal(const QString &name, Excess excess, const QSize &declared, qint64 together = 0);
// The message that refuses the picture of `name` whose reader does not say how large it is.
QString undeclaredRefusal(const QString &name);

// The size the header of the picture in `device` declares, read without decoding it (the
// device is open, stands at the picture's start, and is left there): what its reader says,
// widened where the reader decodes more than that (a GIF's screen, the largest picture of an
// icon file). Invalid when no reader knows the data (`known` false) or its reader does not say
// (`known` true).
QSize declaredSize(QIODevice *device, bool *known = nullptr);

// The pictures of one document or library item, counted as they are met (from any thread).
// The first picture that passes a limit, alone or with those counted before it, is kept.
class Tally
{
public:
    // Counts a picture of `declared` size; false when it passes a limit (it is not counted).
    bool take(const QSize &declared);
    // Keeps `declared` as passing `excess`, unless a picture was refused before.
    void refuse(Excess excess, const QSize &declared);
    bool refused() const;
    qint64 pixels() const;
    // The refusal of the first picture that passed a limit, naming `name`; empty when none did.
    QString refusal(const QString &name) const;

private:
    mutable QMutex m_mutex;
    qint64 m_pixels = 0;
    Excess m_excess = Excess::None;
    QSize m_declared;
    qint64 m_together = 0;
};

} // namespace picturesize
