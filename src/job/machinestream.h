#pragma once
// The machine command stream: number formats, packed numbers, block headers and the assembly
// of a whole run. Every number is written in the C locale, whatever the user's locale.
#include "job/runobject.h"

#include <QList>
#include <QLoggingCategory>
#include <QRectF>
#include <QString>

namespace job {

// Qt's "default" logging category, usable with qCDebug so that disabled debug output costs
// nothing on the hot paths of a run.
const QLoggingCategory &jobLog();

namespace stream {

// Packed outline text is stored in entries of at most this many characters.
constexpr int OutlineChunkSize = 18000;
// Largest value a packed number can carry (21 bits); larger values keep their low 21 bits.
constexpr quint32 PackedNumberMask = (1u << 21) - 1;

QString fixed4(double value);          // 12.3400
QString fixed3(double value);          // 0.300
QString general(double value);         // 500, 0.3, 1.5e+06
QString zeroPadded8x3(double value);   // 0012.500

// Three characters of 7 bits each, most significant first.
void appendPackedNumber(QString &out, quint32 value);
// A scene coordinate in mm packs as trunc((c + 10) * 100); out-of-range values keep their low
// 21 bits and non-finite values pack as 0.
quint32 packedCoordinate(double mm);
void appendPackedCoordinate(QString &out, double mm);

// The engraving speed as a fill block carries it, in its header (G6) and in every row that goes
// at that speed (INT): the whole part of the setting, in 64 bits, never wrapped to 32 (a job is
// built only from speeds within their range, which both formats write alike; a value that is no
// number gives 0).
qint64 engravingSpeedNumber(double engravingSpeed);

// Header of an image fill block ("I...e"): width and height are those of the sampled image.
QString imageFillHeader(const QRectF &sceneRect, const InfillProperties &s, int imageWidth,
                        int imageHeight, uint plannedRows);
// Header of a vector fill block: the rectangle's size in mm stands in both size fields.
QString vectorFillHeader(const QRectF &sceneRect, const InfillProperties &s);
// Header of a raster or hatch row: "y%1x%2x%3s%4l%5e".
QString rowHeader(const QString &y, const QString &firstX, const QString &lastX, qint64 speed,
                  int payloadLength);
// Header of an outline block ("O...e").
QString outlineHeader(const QRectF &sceneRect, const OutlineProperties &s, uint packedLength);

QString terminator();  // "x0y0s20e"

struct RunEntry {
    int plotMode = 0;
    const RunCommandLists *lists = nullptr;
    // The outline block goes out this many times in a row.
    int outlinePasses = 1;
};
// "H", then per object its fill entries (plot mode bit 0) and its outline entries (bit 1, once
// per pass), then the terminator.
QString assembleRunData(const QList<RunEntry> &entries);

} // namespace stream
} // namespace job
