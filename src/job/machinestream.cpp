/*
 * Writes the text of a run: the number formats feed the header builders, and assembleRunData joins
 * finished command lists between an opening H and the terminator. The same letters recur within a
 * header with different values, so the order of the appends is part of the format. Nothing here
 * keeps state between calls.
 */
#include "job/machinestream.h"

#include "job/streamtext.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <cmath>
#include <limits>

namespace job {

const QLoggingCategory &jobLog()
{
    return *QLoggingCategory::defaultCategory();
}

namespace stream {

// QString::arg with a plain %1 placeholder always formats in the C locale, and so does the
// Latin-1 writer.
QString fixed4(double value)
{
    Latin1Text text;
    appendFixed(text, value, 4);
    return toQString(text);
}

QString fixed3(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'f', 3);
}

// Precision -1 stands for six significant digits: 1234.5678 becomes 1234.57 and 1000000 becomes
// 1e+06.
QString general(double value)
{
    return QStringLiteral("%1").arg(value, 0, 'g', -1);
}

QString zeroPadded8x3(double value)
{
    Latin1Text text;
    appendZeroPadded8x3(text, value);
    return toQString(text);
}

// 300 is 2 * 128 + 44 and gives the codes 0, 2 and 44. Code 0 is a valid character here, so the
// text must be measured by its size and not by a terminating null.
void appendPackedNumber(QString &out, quint32 value)
{
    out.append(QChar(ushort((value >> 14) & 127)));
    out.append(QChar(ushort((value >> 7) & 127)));
    out.append(QChar(ushort(value & 127)));
}

// 2.5 gives 12.5 * 100 = 1250. Coordinates below -10 wrap through the mask: -11 gives -100, stored
// as 2097052.
quint32 packedCoordinate(double mm)
{
    // Checked before the cast, because converting a double outside the 64-bit range is undefined.
    const double scaled = (mm + 10.0) * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18)
        return 0;
    return quint32(qint64(scaled)) & PackedNumberMask;
}

void appendPackedCoordinate(QString &out, double mm)
{
    appendPackedNumber(out, packedCoordinate(mm));
}

qint64 engravingSpeedNumber(double engravingSpeed)
{
    if (!std::isfinite(engravingSpeed))
        return 0;
    // The bound lies below 2^53, so the whole number survives the way back to double in fillHeader
    // unchanged.
    return qint64(std::trunc(qBound(-9.0e15, engravingSpeed, 9.0e15)));
}

// Shared by both fill headers. The second pair of sizes arrives as text because it is a pixel
// count for images and a length with four decimals for vectors.
static QString fillHeader(const QRectF &r, const InfillProperties &s, const QString &widthField,
                          const QString &heightField, uint plannedRows)
{
    QString h;
    h.reserve(128);
    h += QLatin1Char('I') + fixed4(r.x());
    h += QLatin1Char('y') + fixed4(r.y());
    h += QLatin1Char('s') + general(s.TravelSpeed);
    h += QLatin1Char('x') + fixed4(r.width());
    h += QLatin1Char('y') + fixed4(r.height());
    // The rows' number, in the header's format (the same digits for every speed in range).
    h += QLatin1Char('s') + general(double(engravingSpeedNumber(s.EngravingSpeed)));
    h += QLatin1Char('x') + widthField;
    h += QLatin1Char('y') + heightField;
    h += QLatin1Char('p') + QString::number(uint(s.PulsePerPixel));
    h += QLatin1Char('P') + general(s.MaxLaserPower);
    h += QLatin1Char('i') + QString::number(plannedRows);
    h += QLatin1String("o0b") + QString::number(uint(s.BandSelection));
    // The remainder keeps this field at 0, 1 or 2; an index of 4 is written as 1.
    h += QLatin1Char('d') + QString::number(uint(s.DrawPatternIndex) % 3u);
    h += QLatin1Char('r') + fixed3(s.RevOffset);
    h += QLatin1Char('e');
    return h;
}

QString imageFillHeader(const QRectF &sceneRect, const InfillProperties &s, int imageWidth,
                        int imageHeight, uint plannedRows)
{
    return fillHeader(sceneRect, s, QString::number(imageWidth), QString::number(imageHeight),
                      plannedRows);
}

QString vectorFillHeader(const QRectF &sceneRect, const InfillProperties &s)
{
    return fillHeader(sceneRect, s, fixed4(sceneRect.width()), fixed4(sceneRect.height()), 0);
}

// The coordinates are inserted as given, so their format is up to the caller: "1", "2", "3", 500
// and 8 give y1x2x3s500l8e.
QString rowHeader(const QString &y, const QString &firstX, const QString &lastX, qint64 speed,
                  int payloadLength)
{
    QString h;
    h.reserve(48);
    h += QLatin1Char('y') + y;
    h += QLatin1Char('x') + firstX;
    h += QLatin1Char('x') + lastX;
    h += QLatin1Char('s') + QString::number(speed);
    h += QLatin1Char('l') + QString::number(payloadLength);
    h += QLatin1Char('e');
    return h;
}

QString outlineHeader(const QRectF &r, const OutlineProperties &s, uint packedLength)
{
    QString h;
    h.reserve(96);
    h += QLatin1Char('O') + fixed4(r.x());
    h += QLatin1Char('y') + fixed4(r.y());
    h += QLatin1Char('s') + general(s.TravelSpeed);
    h += QLatin1Char('x') + fixed4(r.width());
    h += QLatin1Char('y') + fixed4(r.height());
    h += QLatin1Char('s') + general(s.CuttingSpeed);
    h += QLatin1String("x100y100p") + general(s.MinLaserPower);
    h += QLatin1Char('P') + general(s.MaxLaserPower);
    // The o field carries the packed length, where a fill header has a constant 0.
    h += QLatin1String("i1o") + QString::number(packedLength);
    h += QLatin1String("b0d0r0e");
    return h;
}

QString terminator()
{
    // arg replaces the lowest-numbered placeholder present, so %3 receives the 20.
    return QStringLiteral("x0y0s%3e").arg(20);
}

static qint64 entriesLength(const QStringList &entries)
{
    qint64 n = 0;
    for (const QString &e : entries)
        n += e.size();
    return n;
}

// Measures first, then writes in the same order. An entry with either plot bit set must have
// lists; with neither bit they are not touched. A pass count below 1 is sent as one pass. Fill
// text of 100 characters and an outline of 40 in three passes need 1 + 100 + 120 + 8 = 229.
QString assembleRunData(const QList<RunEntry> &entries)
{
    const QString end = terminator();
    qint64 total = 1 + end.size();
    for (const RunEntry &e : entries) {
        if (e.plotMode & FillBit)
            total += entriesLength(e.lists->infillCommands);
        if (e.plotMode & OutlineBit)
            total += qMax(1, e.outlinePasses) * entriesLength(e.lists->outlineCommands);
    }
    QString data;
    // The total is kept in 64 bits and may exceed what reserve can take; the string then simply
    // grows as it is filled.
    if (total < std::numeric_limits<int>::max() / 2)
        data.reserve(int(total));
    data += QLatin1Char('H');
    for (const RunEntry &e : entries) {
        if (e.plotMode & FillBit)
            for (const QString &s : e.lists->infillCommands)
                data += s;
        if (e.plotMode & OutlineBit)
            for (int pass = 0; pass < qMax(1, e.outlinePasses); ++pass)
                for (const QString &s : e.lists->outlineCommands)
                    data += s;
    }
    data += end;
    return data;
}

} // namespace stream
} // namespace job
