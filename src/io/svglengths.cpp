/*
 * Turns SVG attribute text into numbers the import can use. The document size is read from width
 * and height, filled in from the viewBox where they give nothing, and only then converted to
 * millimetres. Transform lists are read one function at a time and multiplied into a single
 * matrix.
 */
#include "io/svglengths.h"

#include "io/svgpathdata.h"

#include <QRegularExpression>
#include <QtMath>

#include <cmath>

// The factors follow from 25.4 mm to the inch: a point is 1/72 inch, a pica 12 points and a pixel
// 1/96 inch, so 96 px give about 25.4 mm.
double svgLengthToMm(double value, const QString &unit)
{
    if (unit == QLatin1String("mm"))
        return value;
    if (unit == QLatin1String("cm"))
        return value * 10.0;
    if (unit == QLatin1String("in"))
        return value * 25.4;
    if (unit == QLatin1String("pt"))
        return value * 0.352778;
    if (unit == QLatin1String("pc"))
        return value * 4.23333;
    if (unit == QLatin1String("px"))
        return value * 0.264583;
    return value;
}

namespace {

// Reads "<digits>[.<digits>]<lower-case letters>" into value and unit.
void readSizeAttribute(const QXmlStreamAttributes &attributes, const QString &name, double &value,
                       QString &unit)
{
    // The whole text must match, so "100%" or "-5mm" leaves value and unit as they were. "12.5cm"
    // gives 12.5 from group 1 and cm from group 3.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d+(\\.\\d+)?)([a-z]*)")));
    if (!attributes.hasAttribute(name))
        return;
    const QRegularExpressionMatch m = re.match(attributes.value(name));
    if (!m.hasMatch())
        return;
    value = svgToDouble(m.capturedView(1));
    if (!m.capturedView(3).isEmpty())
        unit = m.captured(3);
}

} // namespace

SvgSize parseSvgSize(const QXmlStreamAttributes &attributes)
{
    SvgSize size;
    readSizeAttribute(attributes, QStringLiteral("width"), size.width, size.unit);
    readSizeAttribute(attributes, QStringLiteral("height"), size.height, size.unit);

    if (attributes.hasAttribute(QLatin1String("viewBox"))) {
        const QStringList parts = attributes.value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '));
        if (parts.size() == 4) {
            size.viewBoxWidth = svgToDouble(parts.at(2));
            size.viewBoxHeight = svgToDouble(parts.at(3));
            // A missing or unreadable width or height is still 0 here; a viewBox of "0 0 100 50"
            // then gives 22 by 11.
            if (size.width == 0.0)
                size.width = 0.22 * size.viewBoxWidth;
            if (size.height == 0.0)
                size.height = 0.22 * size.viewBoxHeight;
        }
    }
    size.width = svgLengthToMm(size.width, size.unit);
    size.height = svgLengthToMm(size.height, size.unit);
    return size;
}

QTransform parseSvgTransform(const QString &text)
{
    static const QRegularExpression functionRe(QStringLiteral("([a-zA-Z]+)\\(([^)]+)\\)"));

    // Stays the identity when no known function is found. For "translate(10,0) scale(2)" the
    // result takes x = 1 to 2 and then to 12.
    QTransform matrix;
    QRegularExpressionMatchIterator it = functionRe.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        // Numbers as in path data: a sign starts a new number, as in scale(1-1).
        const QList<double> args = svgNumbers(m.capturedView(2));
        // Missing numbers take the fallback, so translate(5) moves x only and rotate(30) turns
        // about the origin.
        auto arg = [&args](int i, double fallback) { return i < args.size() ? args.at(i) : fallback; };

        QTransform step;
        if (name == QLatin1String("translate")) {
            step = QTransform::fromTranslate(arg(0, 0.0), arg(1, 0.0));
        } else if (name == QLatin1String("rotate")) {
            const double cx = arg(1, 0.0), cy = arg(2, 0.0);
            // Each call here acts on a point before the earlier ones: rotate(90 10 10) takes (20,
            // 10) to (10, 0), then (0, 10), then (10, 20).
            step.translate(cx, cy);
            step.rotate(arg(0, 0.0));
            step.translate(-cx, -cy);
        } else if (name == QLatin1String("scale")) {
            const double sx = arg(0, 0.0);
            step = QTransform::fromScale(sx, arg(1, sx));
        } else if (name == QLatin1String("skewx")) {
            // The third value adds tan(angle) * y to x: at 45 degrees (0, 10) goes to (10, 10).
            step = QTransform(1.0, 0.0, std::tan(qDegreesToRadians(arg(0, 0.0))), 1.0, 0.0, 0.0);
        } else if (name == QLatin1String("skewy")) {
            step = QTransform(1.0, std::tan(qDegreesToRadians(arg(0, 0.0))), 0.0, 1.0, 0.0, 0.0);
        } else if (name == QLatin1String("matrix")) {
            step = QTransform(arg(0, 0.0), arg(1, 0.0), arg(2, 0.0), arg(3, 0.0), arg(4, 0.0), arg(5, 0.0));
        } else {
            continue;
        }
        // The last function of the list applies to a point first.
        matrix = step * matrix;
    }
    return matrix;
}
