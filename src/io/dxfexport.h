#ifndef DXFEXPORT_H
#define DXFEXPORT_H

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QTextStream;

// DXF text export (AC1014, one layer, LINE entities) of outlines in scene
// millimetres. Other CAD programs have y pointing up, so every y is written as
// the drawing's height minus y: the design shows upright there, and the
// importer turns it back.

// The paths of the given plot objects mapped into the scene, in list order,
// without what is hidden inside them (as combinedScenePath gives them), and
// moved so that their bounding rectangle starts at (0, 0).
QPainterPath dxfExportPathOfItems(const QList<QGraphicsItem *> &items);

// Writes the file; false when it could not be written.
bool exportPathToDXF(const QPainterPath &path, const QString &fileName, const QString &layerName, int colour);

void writeDxfHeader(QTextStream &out, const QRectF &extents);
void writeDxfTables(QTextStream &out, const QString &layerName, int colour);
void writeDxfEntities(QTextStream &out, const QPainterPath &path, double height, const QString &layerName,
                      int colour);
void writeDxfLine(QTextStream &out, const QPointF &start, const QPointF &end, const QString &layerName, int colour);
void writeDxfCubic(QTextStream &out, const QPointF &start, const QPointF &c1, const QPointF &c2, const QPointF &end,
                   const QString &layerName, int colour, int segments);
void writeDxfPolyline(QTextStream &out, const QPointF &start, const QPointF &c1, const QPointF &c2,
                      const QPointF &end, const QString &layerName, int colour, int pointCount);
void writeDxfEof(QTextStream &out);

#endif // DXFEXPORT_H
