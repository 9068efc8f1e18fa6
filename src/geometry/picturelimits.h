#pragma once
// The largest picture the program reads or makes: a side of at most MaxSide pixels and at most
// MaxPixels pixels in all. Every picture that comes in is checked against them before it is
// decoded (model/picturesize.h); the image tools make nothing larger.
#include <QSize>
#include <QtGlobal>

namespace picturelimits {

constexpr int MaxSide = 65535;
constexpr qint64 MaxPixels = 200000000;

inline qint64 pixelsOf(const QSize &size)
{
    return qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
}
inline bool withinLimits(const QSize &size)
{
    return size.width() <= MaxSide && size.height() <= MaxSide && pixelsOf(size) <= MaxPixels;
}

} // namespace picturelimits
