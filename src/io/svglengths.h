#pragma once
// Attribute readers of the SVG import: lengths with units, the document size of
// an svg element and transform lists.
#include <QString>
#include <QTransform>
#include <QXmlStreamAttributes>

struct SvgSize
{
    double width = 0.0;         // millimetres once read
    double height = 0.0;        // millimetres once read
    double viewBoxWidth = 0.0;  // 0 without a usable viewBox
    double viewBoxHeight = 0.0; // 0 without a usable viewBox
    QString unit = QStringLiteral("mm");
};

// The value in millimetres; unknown units and no unit leave it unchanged.
double svgLengthToMm(double value, const QString &unit);

SvgSize parseSvgSize(const QXmlStreamAttributes &attributes);

// The affine matrix of a transform attribute; an empty text gives the identity.
QTransform parseSvgTransform(const QString &text);
