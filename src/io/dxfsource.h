#ifndef DXFSOURCE_H
#define DXFSOURCE_H

#include <QByteArray>
#include <QString>

#include <vector>

class DxfReceiver;

// Reads a DXF text file with dxflib and feeds a DxfReceiver with plain records:
// angles in radians, polylines and splines assembled from their vertex, knot and
// control-point callbacks, MTEXT chunks joined, the header delivered once before
// the first non-header callback, object coordinates (extrusion) mapped to world
// x/y, strings decoded to UTF-8. Entities in paper space, of kinds that are not drawn
// (the library passes some over without a word) and with a number of their shape given
// as NaN or infinite (which the library reads as 0) reach the receiver as left out.
// Numbers are parsed in the C locale of the reading thread whatever the locale
// of the process; the thread's locale is restored afterwards.
class DxfLibSource {
public:
    // True when the data was read up to its end-of-file marker. On false,
    // *error (when given) holds a message for the user; whatever was read before
    // the failure has been delivered to the receiver.
    //
    // A large file's entities are read in parts side by side, each on a thread of
    // its own, and handed to the receiver in file order, as one read would hand
    // them. `partBytes` is the least size of such a part; 0 chooses it from the
    // file's size and the number of processors, and leaves a small file whole.
    static bool readFile(const QString &fileName, DxfReceiver *receiver, QString *error = nullptr, qint64 partBytes = 0);
    static bool readData(const QByteArray &data, DxfReceiver *receiver, QString *error = nullptr, qint64 partBytes = 0);
};

// Where a DXF text holds what its read in parts needs, with lines split as the
// library splits them. Offsets are bytes from the start of the text.
struct DxfTextLayout {
    bool countsFit = true; // as dxfDeclaredCountsFit
    // The HEADER section, from its "0 SECTION" up to the line after its "0 ENDSEC";
    // -1 when there is none, or more than one before the entities.
    qint64 headerBegin = -1;
    qint64 headerEnd = 0;
    // The entities of the first ENTITIES section: from the line after its name up
    // to its "0 ENDSEC"; -1 when the section does not end as it should.
    qint64 entitiesBegin = -1;
    qint64 entitiesEnd = -1;
    // The starts of entities where a part may begin, none inside a POLYLINE's vertices or
    // an INSERT's attributes. Each part is at least partBytes long; when firstPartBytes is
    // given, the first at least that long instead and each next one at least twice as long
    // as the one before it, up to partBytes.
    std::vector<qint64> cuts;
};
DxfTextLayout dxfTextLayout(const char *data, qint64 size, qint64 partBytes, qint64 firstPartBytes = 0);

// Whether every array size that an entity of the DXF text declares (LWPOLYLINE
// vertices, SPLINE knots, control and fit points, LEADER vertices) stays within the
// number of group pairs in the whole text, with lines split as the library splits
// them. dxflib sizes these arrays before it reads an item; a larger count is damage.
bool dxfDeclaredCountsFit(const char *data, qint64 size);

#endif // DXFSOURCE_H
