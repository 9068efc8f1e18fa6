#pragma once
// The arithmetic of the linear and circular patterns: the cell transforms of a grid of copies,
// the angle positions and placements of copies on a circle, the step and end texts that keep
// the circular inputs consistent, and the caps on the counts.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

// The linear inputs as numbers.
struct LinearPatternSettings
{
    double xColumns = 0;
    double xSpacing = 0;  // mm between neighbouring copies of the pattern rectangle
    double yRows = 0;
    double ySpacing = 0;
    bool reverseX = false;
    bool mirrorColumnsX = false;
    bool mirrorColumnsY = false;
    bool reverseY = false;
    bool mirrorRowsX = false;
    bool mirrorRowsY = false;
    // Offset of each further row along x and of each further column along y, in mm (the
    // canvas overlay's "Shift"; the utilities page has none).
    double xShift = 0;
    double yShift = 0;
};

// The circular inputs as numbers.
struct CircularPatternSettings
{
    double startAngle = 0;  // degrees
    double endAngle = 0;
    double stepAngle = 0;
    double copies = 0;
    double centreX = 0;  // mm
    double centreY = 0;
    bool equalSpacing = false;
    bool rotateCopies = false;
};

namespace pattern {

constexpr double MaxColumns = 100;
constexpr double MaxRows = 100;
constexpr double MaxCopies = 360;

// A typed text as a number; 0 for a text that is no finite number.
double numberOf(const QString &text);
// The value, or the maximum when the value is above it (logged "Value for", field,
// "capped at", maximum).
double capped(double value, double maximum, const QString &field);
// The number of cells or copies a count gives: truncated toward zero, none for 0 or less.
int countOf(double value);

// The cell transforms of a linear pattern over the pattern rectangle (scene coordinates), row by
// row and within a row column by column. Cell (0, 0) leaves the sources where they are; the
// spacing is the gap between neighbouring copies of the rectangle. A mirrored cell flips its copy
// within its own copy of the rectangle.
QList<QTransform> linearCells(const LinearPatternSettings &settings, const QRectF &patternRect);

// Degrees between neighbouring copies: 360 / copies with equal spacing, else (end - start) / copies.
double circularIncrement(const CircularPatternSettings &settings);
// The angle of every copy position: start + k * increment for k = 0, 1, ... while k < copies.
QList<double> circularAngles(const CircularPatternSettings &settings);
// The largest distance from the pattern centre to the centre of a source rectangle; 0 for none.
double circularRadius(const QPointF &centre, const QList<QRectF> &sourceRects);
// The scene transform that takes the sources to the copy at `angle`: their centre `anchor` (scene
// coordinates) goes to the point at `angle` on the circle of `radius` around the pattern centre,
// and the copy turns by the angle about that point when copies are rotated.
QTransform circularPlacement(const CircularPatternSettings &settings, double radius, double angle,
                             const QPointF &anchor);

// The step text that matches end, start and copies: "%.2f" of (end - start) / copies, "0.00"
// for no copies.
QString stepTextFor(const CircularPatternSettings &settings);
// The end text that matches start, copies and step: start + copies * step truncated toward
// zero, "360" for no copies.
QString endTextFor(const CircularPatternSettings &settings);

} // namespace pattern
