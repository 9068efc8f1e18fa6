#include "job/streamtext.h"

#include <QLatin1Char>

#include <cmath>
#include <cstring>

namespace job {
namespace stream {

namespace {

constexpr quint64 PowersOfTen[] = {1, 10, 100, 1000, 10000};
constexpr int MaxDecimals = 4;
// Values from here on, and negative or non-finite ones, are left to QString::arg: they are rare
// in a job (a design left of the origin, a damaged file), and their sign and padding rules are
// Qt's own.
constexpr double ShortPathLimit = 1e12;

// value times 10^decimals, rounded the way the C-locale fixed conversion rounds: from the exact
// binary value, a half away from zero. False when the value is left to QString::arg.
bool scaledDecimal(double value, int decimals, quint64 &scaled)
{
    if (!(value >= 0.0) || !(value < ShortPathLimit) || std::signbit(value))
        return false;
    // value = mantissa / 2^shift exactly, with shift > 0 since value < 2^53.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biasedExponent = int(bits >> 52);
    quint64 mantissa = bits & ((quint64(1) << 52) - 1);
    int shift = 1074;
    if (biasedExponent != 0) {
        mantissa |= quint64(1) << 52;
        shift = 1075 - biasedExponent;
    }
    if (shift >= 100) {
        // Below 2^-47: far less than half a unit of the last decimal.
        scaled = 0;
        return true;
    }
    using Wide = unsigned __int128;
    const Wide product = Wide(mantissa) * PowersOfTen[decimals];  // below 2^67
    scaled = quint64(product >> shift);
    const Wide remainder = product - (Wide(scaled) << shift);
    if (remainder >= (Wide(1) << (shift - 1)))
        ++scaled;
    return true;
}

// The digits of scaled with a point before the last `decimals` of them, at least one digit
// before the point, zero-filled on the left to `width` characters (at most 24).
void appendScaled(Latin1Text &out, quint64 scaled, int decimals, int width)
{
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0);
    while (count <= decimals)
        reversed[count++] = '0';
    char text[48];
    int length = 0;
    const int pointed = count + (decimals > 0 ? 1 : 0);
    while (length < width - pointed)
        text[length++] = '0';
    for (int i = count - 1; i >= 0; --i) {
        text[length++] = reversed[i];
        if (i == decimals && decimals > 0)
            text[length++] = '.';
    }
    out.append(text, size_t(length));
}

void appendAscii(Latin1Text &out, const QString &text)
{
    for (const QChar c : text)
        out += char(c.unicode());
}

} // namespace

void appendFixed(Latin1Text &out, double value, int decimals)
{
    Q_ASSERT(decimals >= 0 && decimals <= MaxDecimals);
    quint64 scaled = 0;
    if (scaledDecimal(value, decimals, scaled))
        appendScaled(out, scaled, decimals, 0);
    else
        appendAscii(out, QStringLiteral("%1").arg(value, 0, 'f', decimals));
}

void appendZeroPadded8x3(Latin1Text &out, double value)
{
    quint64 scaled = 0;
    if (!scaledDecimal(value, 3, scaled)) {
        appendAscii(out, QStringLiteral("%1").arg(value, 8, 'f', 3, QLatin1Char('0')));
        return;
    }
    if (scaled >= 10000000) {
        appendScaled(out, scaled, 3, 8);
        return;
    }
    // Below 10000 mm, the common case: exactly eight characters, dddd.ddd.
    quint32 v = quint32(scaled);
    char text[8];
    for (int i = 7; i >= 0; --i) {
        if (i == 4) {
            text[i] = '.';
            continue;
        }
        text[i] = char('0' + v % 10);
        v /= 10;
    }
    out.append(text, sizeof text);
}

void appendInteger(Latin1Text &out, qint64 value)
{
    quint64 magnitude = quint64(value);
    if (value < 0) {
        out += '-';
        magnitude = 0 - magnitude;
    }
    appendScaled(out, magnitude, 0, 0);
}

void appendRowHeader(Latin1Text &out, double y, double firstX, double lastX, qint64 speed,
                     int payloadLength)
{
    out += 'y';
    appendFixed(out, y, 4);
    out += 'x';
    appendFixed(out, firstX, 4);
    out += 'x';
    appendFixed(out, lastX, 4);
    out += 's';
    appendInteger(out, speed);
    out += 'l';
    appendInteger(out, payloadLength);
    out += 'e';
}

} // namespace stream
} // namespace job
