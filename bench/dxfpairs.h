#pragma once

#include <QByteArray>

// Writes DXF group-code/value pairs for the generated drawings of the benchmarks.
inline void pair(QByteArray &out, int code, const QByteArray &value)
{
    out += QByteArray::number(code) + '\n' + value + '\n';
}

inline void pair(QByteArray &out, int code, double value)
{
    pair(out, code, QByteArray::number(value, 'g', 12));
}
