#pragma once
// Export of outlines to SVG through QSvgGenerator, at 96 dots per inch.
#include <QBrush>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSize>
#include <QString>

#include <functional>

class QGraphicsItem;
class QPainter;

// Drawing units per millimetre at 96 dots per inch.
constexpr double svgExportUnitsPerMm = 3.78;

// The scene paths of the given plot objects, united in list order, without what is
// hidden inside them (MV_PlotObject::visiblePath); objects without a path (images,
// texts) add nothing.
QPainterPath combinedScenePath(const QList<QGraphicsItem *> &items);

// A combined scene path made ready for the file: moved so that the drawing,
// with half the pen on every side, starts at the top-left corner, and scaled to
// drawing units; size is the canvas that covers it.
struct SvgExportDrawing
{
    QPainterPath drawing;
    QSize size;
};
SvgExportDrawing svgExportDrawing(const QPainterPath &combined, double penWidth);

// The pen of exported outlines: black, 1.0 wide, square caps, bevel joins.
QPen svgExportPen();

bool exportPathToSVG(const QPainterPath &path, const QString &fileName, const QSize &size, const QPen &pen,
                     const QBrush &brush, int resolution, const QString &title, const QString &description);

// Paints through `paint` into an SVG file; true when the file exists afterwards.
bool writeSvg(const std::function<void(QPainter *)> &paint, const QString &fileName, const QSize &size,
              int resolution, const QString &title, const QString &description);
