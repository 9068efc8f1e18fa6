#pragma once
// The stream's fixed-point numbers written straight into a Latin-1 buffer. A fill block holds
// one row header and one pair text per scan row, each made of several numbers: writing them
// here and turning each finished text into a QString once keeps a large fill from spending its
// time in temporary strings. The digits are those of QString::arg in the C locale.
#include <QString>
#include <QtGlobal>

#include <string>

namespace job {
namespace stream {

using Latin1Text = std::string;

// Fixed notation with `decimals` (0 to 4) digits after the point, as QString::arg(value, 0, 'f',
// decimals): 12.3400, -3.5000.
void appendFixed(Latin1Text &out, double value, int decimals);
// Fixed notation with 3 decimals right-aligned in 8 characters and filled with the digit 0, as
// QString::arg(value, 8, 'f', 3, '0'): 0012.500, 1300.000.
void appendZeroPadded8x3(Latin1Text &out, double value);
// Decimal integer: 500, -3.
void appendInteger(Latin1Text &out, qint64 value);

// Row header "y%1x%2x%3s%4l%5e" with the three positions in F4.
void appendRowHeader(Latin1Text &out, double y, double firstX, double lastX, qint64 speed,
                     int payloadLength);

inline QString toQString(const Latin1Text &text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace stream
} // namespace job
