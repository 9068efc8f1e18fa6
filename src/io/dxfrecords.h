#ifndef DXFRECORDS_H
#define DXFRECORDS_H

// Plain records of the DXF entities the reader understands, and the receiver
// interface a DXF source feeds; the entities it hands on as no record are told of by
// kind. Coordinates are world coordinates (x, y), angles are radians, strings are
// UTF-8 decoded. A source (DxfLibSource) or a test fills these records and calls the
// receiver; the receiver never sees the parser.

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>

// Parameters of an ellipse this close to a full turn (2 pi) make a full ellipse.
constexpr double dxfFullTurnTolerance = 1e-9;

// Header variables, delivered once before the first table, block or entity.
struct DxfHeaderRecord {
    // Variable name -> value. Coordinates carry x and y, integers their value.
    QMap<QString, QPointF> coordinates;
    QMap<QString, int> integers;
    QMap<QString, QString> strings;

    bool hasCoordinate(const QString &name) const { return coordinates.contains(name); }
    bool hasInteger(const QString &name) const { return integers.contains(name); }
};

struct DxfNamedRecord {
    QString name;
};

struct DxfBlockRecord {
    QString name;
    QPointF basePoint;
};

struct DxfPointRecord {
    QPointF point;
};

struct DxfLineRecord {
    QPointF start;
    QPointF end;
};

struct DxfArcRecord {
    QPointF center;
    double radius = 0.0;
    double startAngle = 0.0; // radians, counter-clockwise
    double endAngle = 0.0;   // radians
};

struct DxfCircleRecord {
    QPointF center;
    double radius = 0.0;
};

struct DxfEllipseRecord {
    QPointF center;
    QPointF majorAxis;       // end of the major axis relative to the centre
    double ratio = 1.0;      // minor / major
    double startParam = 0.0; // radians
    double endParam = 0.0;   // radians
};

struct DxfVertexRecord {
    QPointF point;
    double bulge = 0.0;
};

// LWPOLYLINE and POLYLINE alike.
struct DxfPolylineRecord {
    int flags = 0;              // bit 0: closed
    double extrusionZ = 1.0;    // z of the extrusion as stored in the file
    QVector<DxfVertexRecord> vertices;
    int declaredVertices = -1;  // LWPOLYLINE: the vertex count it declares (90); -1 for a POLYLINE
};

struct DxfSplineRecord {
    int degree = 3;
    int flags = 0;
    QVector<double> knots;
    QVector<double> weights;
    QVector<QPointF> controlPoints;
    QVector<QPointF> fitPoints;
};

struct DxfKnotRecord {
    double value = 0.0;
};

struct DxfInsertRecord {
    QString name;
    QPointF insertionPoint;
    double xScale = 1.0;
    double yScale = 1.0;
    double rotation = 0.0; // radians, counter-clockwise
    // MINSERT: a grid of copies, columns along the rotated block x axis, rows along its y axis
    int columns = 1;
    int rows = 1;
    double columnSpacing = 0.0;
    double rowSpacing = 0.0;
};

// SOLID, TRACE and 3DFACE: four corners in file order.
struct DxfSolidRecord {
    QPointF corners[4];
};

struct DxfTextRecord {
    QPointF insertionPoint;
    double height = 0.0;
    QString text;
    QString style;
};

struct DxfMTextRecord {
    QPointF insertionPoint;
    double height = 0.0;
    QString text;               // all chunks joined
    int attachmentPoint = 1;
    double lineSpacingFactor = 1.0;
};

// An entity that the source hands on as no record of its own, and why: it is of a kind
// that is not drawn (HATCH, DIMENSION, VIEWPORT, a kind the source does not know), it lies
// in paper space, or a number that makes its shape is NaN or infinite in the file.
struct DxfLeftOutRecord {
    enum Reason { NotDrawn, PaperSpace, NotFinite };
    QString kind; // as the file names it, cut to dxfKindNameLength characters
    Reason reason = NotDrawn;
    double value = 0.0; // NotFinite: the number, NaN or infinite
};
constexpr int dxfKindNameLength = 40;

// A text style as the reader keeps it.
struct DxfTextStyle {
    QString fontName;
    double height = 0.0;
    double widthFactor = 1.0;
    double obliqueAngle = 0.0; // radians
    bool backward = false;
    bool upsideDown = false;
};

struct DxfTextStyleRecord : DxfTextStyle {
    QString name;
};

// The callbacks of a DXF read, in the order a file delivers them: the header,
// the table entries, the blocks (framed by addBlock/endBlock), then the entities.
class DxfReceiver {
public:
    virtual ~DxfReceiver() = default;

    virtual void addHeader(const DxfHeaderRecord &header) = 0;
    virtual void addLType(const DxfNamedRecord &data) = 0;
    virtual void addLayer(const DxfNamedRecord &data) = 0;
    virtual void addDimStyle(const DxfNamedRecord &data) = 0;
    virtual void addVport(const DxfNamedRecord &data) = 0;
    virtual void addTextStyle(const DxfTextStyleRecord &data) = 0;
    virtual void addAppId(const DxfNamedRecord &data) = 0;
    virtual void addBlock(const DxfBlockRecord &data) = 0;
    virtual void setBlock(const DxfNamedRecord &data) = 0;
    virtual void endBlock() = 0;
    virtual void addPoint(const DxfPointRecord &data) = 0;
    virtual void addLine(const DxfLineRecord &data) = 0;
    virtual void addRay(const DxfLineRecord &data) = 0;
    virtual void addXline(const DxfLineRecord &data) = 0;
    virtual void addArc(const DxfArcRecord &data) = 0;
    virtual void addCircle(const DxfCircleRecord &data) = 0;
    virtual void addEllipse(const DxfEllipseRecord &data) = 0;
    virtual void addLWPolyline(const DxfPolylineRecord &data) = 0;
    virtual void addPolyline(const DxfPolylineRecord &data) = 0;
    virtual void addSpline(const DxfSplineRecord &data) = 0;
    virtual void addKnot(const DxfKnotRecord &data) = 0;
    virtual void addInsert(const DxfInsertRecord &data) = 0;
    virtual void addTrace(const DxfSolidRecord &data) = 0;
    virtual void add3dFace(const DxfSolidRecord &data) = 0;
    virtual void addSolid(const DxfSolidRecord &data) = 0;
    virtual void addMText(const DxfMTextRecord &data) = 0;
    virtual void addText(const DxfTextRecord &data) = 0;
    virtual void addLeftOut(const DxfLeftOutRecord &data) = 0;
};

#endif // DXFRECORDS_H
