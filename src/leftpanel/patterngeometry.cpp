/*
 * Turns the numbers of a pattern into transforms and angles for its copies, keeping no state
 * between calls. A linear pattern needs linearCells alone. A circular one is worked out in steps:
 * circularAngles gives the positions, circularRadius the size of the circle, and circularPlacement
 * joins one angle and the radius into the transform of one copy.
 */
#include "leftpanel/patterngeometry.h"

#include <QDebug>
#include <QtMath>
#include <cmath>

namespace pattern {

namespace {

// A whole number as text, truncated toward zero, without the undefined cast of a huge value.
QString truncatedText(double value)
{
    const double whole = std::trunc(value);
    // Below this bound a double's whole part is exact and fits qint64, so 1234567.9 gives 1234567;
    // a larger value gets six digits and an exponent, such as 2e+15.
    if (std::fabs(whole) < 1e15)
        return QString::number(qint64(whole));
    return QString::number(whole, 'g', 6);
}

} // namespace

double numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

double capped(double value, double maximum, const QString &field)
{
    if (!(value > maximum))
        return value;
    qDebug() << "Value for" << field << "capped at" << maximum;
    return maximum;
}

int countOf(double value)
{
    // The cap at 1e9 keeps the cast within int; 2.9 gives 2, while 0.9 and NaN give 0.
    return value >= 1 ? int(std::trunc(qMin(value, 1e9))) : 0;
}

QList<QTransform> linearCells(const LinearPatternSettings &s, const QRectF &rect)
{
    const int columns = countOf(qMin(s.xColumns, MaxColumns));
    const int rows = countOf(qMin(s.yRows, MaxRows));
    const double w = rect.width();
    const double h = rect.height();
    const QPointF centre = rect.center();
    QList<QTransform> cells;
    cells.reserve(columns * rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Column and row mirroring are joined by "or", so a cell that is odd in both
            // directions is flipped once, not turned back.
            const bool flipX = (s.mirrorColumnsX && c % 2 == 1) || (s.mirrorRowsX && r % 2 == 1);
            const bool flipY = (s.mirrorColumnsY && c % 2 == 1) || (s.mirrorRowsY && r % 2 == 1);
            const double sx = flipX ? -1 : 1;
            const double sy = flipY ? -1 : 1;
            // The flip about the rectangle's centre lines, then the shift to the cell.
            const QTransform flip(sx, 0, 0, sy, (1 - sx) * centre.x(), (1 - sy) * centre.y());
            // Qt applies the left factor first. With w 40, spacing 10 and xShift 5, the cell in
            // row 1, column 2 moves by 50 * 2 + 5 = 105 along x.
            cells.append(flip * QTransform::fromTranslate((w + s.xSpacing) * c + s.xShift * r,
                                                          (h + s.ySpacing) * r + s.yShift * c));
        }
    }
    return cells;
}

double circularIncrement(const CircularPatternSettings &s)
{
    if (s.copies == 0)
        return 0;
    return s.equalSpacing ? 360.0 / s.copies : (s.endAngle - s.startAngle) / s.copies;
}

QList<double> circularAngles(const CircularPatternSettings &s)
{
    const double increment = circularIncrement(s);
    QList<double> angles;
    // The end angle gets no copy of its own: 0 to 90 with 3 copies gives 0, 30 and 60.
    for (int k = 0; k < s.copies && k < MaxCopies; ++k)
        angles.append(s.startAngle + k * increment);
    return angles;
}

double circularRadius(const QPointF &centre, const QList<QRectF> &sourceRects)
{
    double radius = 0;
    for (const QRectF &rect : sourceRects)
        radius = qMax(radius, std::hypot(rect.center().x() - centre.x(), rect.center().y() - centre.y()));
    return radius;
}

QTransform circularPlacement(const CircularPatternSettings &s, double radius, double angle,
                             const QPointF &anchor)
{
    const double radians = angle * 0.017453292519943295;
    QTransform turn;
    if (s.rotateCopies)
        turn.rotate(angle);
    // Read from left to right: the anchor goes to the origin, the copy turns there, and then it
    // moves out to the circle. Turning after the last move would swing the copy around the scene
    // origin.
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * turn
           * QTransform::fromTranslate(s.centreX + radius * std::cos(radians),
                                       s.centreY + radius * std::sin(radians));
}

QString stepTextFor(const CircularPatternSettings &s)
{
    if (s.copies == 0)
        return QStringLiteral("0.00");
    return QString::number((s.endAngle - s.startAngle) / s.copies, 'f', 2);
}

QString endTextFor(const CircularPatternSettings &s)
{
    if (s.copies == 0)
        return QStringLiteral("360");
    return truncatedText(s.startAngle + s.copies * s.stepAngle);
}

} // namespace pattern
