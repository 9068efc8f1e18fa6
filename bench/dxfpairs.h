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

// A HEADER section in millimetres with the drawing's extents from the origin.
inline void dxfHeaderSection(QByteArray &out, double width, double height)
{
    pair(out, 0, "SECTION");
    pair(out, 2, "HEADER");
    pair(out, 9, "$INSUNITS");
    pair(out, 70, "4");
    pair(out, 9, "$EXTMIN");
    pair(out, 10, 0.0);
    pair(out, 20, 0.0);
    pair(out, 9, "$EXTMAX");
    pair(out, 10, width);
    pair(out, 20, height);
    pair(out, 0, "ENDSEC");
}
