#pragma once
// SVG path data: the d attribute of a path element as a QPainterPath in the
// file's own user units (no transform, no scaling).
#include <QList>
#include <QPainterPath>
#include <QString>

// Every number of the text, in the order written: each match of
// [-+]?\d*\.?\d+(?:[eE][-+]?\d+)?, the text between matches ignored.
QList<double> svgNumbers(QStringView text);

// The numbers of an arc command: like svgNumbers, but the two flags of each
// arc may be written without separators ("a5 5 0 0110 0").
QList<double> svgArcNumbers(QStringView text);

// The whole path of a d attribute; unusable data gives fewer segments.
QPainterPath parseSvgPathData(const QString &d);
QPainterPath parseSvgPathData(QStringView d);

// Appends one elliptical arc per complete group of seven numbers
// (rx, ry, x-axis rotation, large-arc flag, sweep flag, x, y).
void addSvgArcs(const QList<double> &numbers, QPainterPath &path, bool absolute);

// Converts a number as written in SVG attributes, independent of the locale;
// text that is not a finite number gives 0.
double svgToDouble(const QString &text);
double svgToDouble(QStringView text);
