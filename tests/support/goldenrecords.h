#pragma once
// Exact bytes of stored records that several test areas compare with.
#include <QByteArray>

namespace golden {

// The built-in default laser settings record as the document file and "Default.vtp" hold it:
// name, infill part, outline part; 122 bytes.
inline QByteArray defaultPlotPropertiesBytes()
{
    return QByteArray::fromHex(
        "0000000e00440065006600610075006c0074"                                       // "Default"
        "407f400000000000" "4072c00000000000" "4010000000000000"                     // 500, 300, 4
        "00004e20" "00000064" "00000108" "00000002" "00000002"                       // 20000, 100, 264, 2, 2
        "3fd3333333333333" "00000002"                                                // 0.3, 2
        "403e000000000000" "4072c00000000000" "4010000000000000" "4010000000000000"  // 30, 300, 4, 4
        "00004e20" "00000001" "0000000000000000");                                   // 20000, 1, 0
}

} // namespace golden
