/*
 * Joins the outlines of plot objects into one scene path, fits a path to a canvas and writes SVG
 * files. Fitting moves and scales the path and derives a matching size, which the caller passes on
 * to the writing functions. Path export supplies its pen, brush and path as a paint callback to
 * the general writer, which commits the file only after the painter has ended.
 */
#include "io/svgexport.h"

#include "model/mv_plotobject.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTransform>

#include <cmath>

QPainterPath combinedScenePath(const QList<QGraphicsItem *> &items)
{
    QPainterPath combined;
    for (QGraphicsItem *item : items) {
        auto *object = dynamic_cast<MV_PlotObject *>(item);
        if (!object)
            continue;
        // What is hidden inside a group is not written, as a run does not cut it.
        const QPainterPath path = object->visiblePath();
        if (!path.isEmpty())
            combined.addPath(object->mapToScene(path));
    }
    return combined;
}

SvgExportDrawing svgExportDrawing(const QPainterPath &combined, double penWidth)
{
    const QRectF r = combined.boundingRect();
    // The move applies before the scaling. With bounds from x = 10, 20 wide, and a pen of 1, the
    // path moves by -9.5 and starts at 0.5 mm, or 1.89 units; the canvas is ceil(21 * 3.78) = 80
    // units wide.
    const QTransform placement = QTransform::fromTranslate(-(r.x() - penWidth / 2), -(r.y() - penWidth / 2))
        * QTransform::fromScale(svgExportUnitsPerMm, svgExportUnitsPerMm);
    SvgExportDrawing result;
    result.drawing = placement.map(combined);
    // Infinite or NaN bounds (a damaged document) give no size rather than an undefined int.
    const auto units = [](double mm) {
        const double u = std::ceil(mm * svgExportUnitsPerMm);
        // The upper limit keeps the cast within the range of int.
        return u > 0 && u < 1e9 ? int(u) : 0;
    };
    result.size = QSize(units(r.width() + penWidth), units(r.height() + penWidth));
    return result;
}

QPen svgExportPen()
{
    return QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

bool exportPathToSVG(const QPainterPath &path, const QString &fileName, const QSize &size, const QPen &pen,
                     const QBrush &brush, int resolution, const QString &title, const QString &description)
{
    // Capturing by reference holds because writeSvg calls the function before it returns.
    return writeSvg(
        [&](QPainter *painter) {
            painter->setPen(pen);
            painter->setBrush(brush);
            painter->drawPath(path);
        },
        fileName, size, resolution, title, description);
}

bool writeSvg(const std::function<void(QPainter *)> &paint, const QString &fileName, const QSize &size,
              int resolution, const QString &title, const QString &description)
{
    // Written to a temporary file that replaces the target only when complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(size);
    // The view box equals the size, so one painter unit is one user unit of the file.
    generator.setViewBox(QRectF(0, 0, size.width(), size.height()));
    generator.setTitle(title.isEmpty() ? QFileInfo(fileName).fileName() : title);
    generator.setDescription(description);
    generator.setResolution(resolution);

    QPainter painter;
    if (!painter.begin(&generator)) {
        file.cancelWriting();
        return false;
    }
    paint(&painter);
    // The generator writes the document out when painting ends, so this must come before the
    // commit.
    painter.end();
    if (!platform::commitCompletely(file))
        return false;
    return QFile::exists(fileName);
}
