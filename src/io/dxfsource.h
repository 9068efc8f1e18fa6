#ifndef DXFSOURCE_H
#define DXFSOURCE_H

#include <QByteArray>
#include <QString>

class DxfReceiver;

// Reads a DXF text file with dxflib and feeds a DxfReceiver with plain records:
// angles in radians, polylines and splines assembled from their vertex, knot and
// control-point callbacks, MTEXT chunks joined, the header delivered once before
// the first non-header callback, object coordinates (extrusion) mapped to world
// x/y, strings decoded to UTF-8, and paper-space entities left out.
// Numbers are parsed in the C locale of the reading thread whatever the locale
// of the process; the thread's locale is restored afterwards.
class DxfLibSource {
public:
    // True when the data was read up to its end-of-file marker. On false,
    // *error (when given) holds a message for the user; whatever was read before
    // the failure has been delivered to the receiver.
    static bool readFile(const QString &fileName, DxfReceiver *receiver, QString *error = nullptr);
    static bool readData(const QByteArray &data, DxfReceiver *receiver, QString *error = nullptr);
};

// Whether every array size that an entity of the DXF text declares (LWPOLYLINE
// vertices, SPLINE knots, control and fit points, LEADER vertices) stays within the
// number of group pairs in the whole text, with lines split as the library splits
// them. dxflib sizes these arrays before it reads an item; a larger count is damage.
bool dxfDeclaredCountsFit(const char *data, qint64 size);

#endif // DXFSOURCE_H
