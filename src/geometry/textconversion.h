#pragma once
// Turning rich text into shapes the machine runs without fonts: the glyph outlines of a text
// document where painting it puts them, the filled outline of glyph contours, and the
// greyscale picture of a document. Free of widgets. The functions that read a document run in
// the thread the document lives in; the polygon functions are re-entrant.
#include "geometry/picturelimits.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QSize>
#include <QVector>

class QTextDocument;

namespace textconversion {

// Pixels per document unit of a text picture.
constexpr int ImageScale = 30;
// Largest text picture made, in pixels: the largest picture the program reads.
constexpr qint64 MaxImagePixels = picturelimits::MaxPixels;

// True when every vertex of a lies inside b by the odd-even rule; true for an a without vertices.
bool polygonInsidePolygon(const QPolygonF &a, const QPolygonF &b);
// True when the polygon's edge sum  (x[i+1] - x[i]) * (y[i+1] + y[i])  is below 0; false when empty.
bool polygonOrientation(const QPolygonF &polygon);
// True when a's bounding rectangle is larger in area than b's (sorts largest first).
bool compareBoundingRectArea(const QPolygonF &a, const QPolygonF &b);

// Glyph outlines of the document in its own units, exactly where painting the document puts
// them (its margin, lines, alignment, wrapping, tabs and spacing as its layout has them): one
// path per run of text, and one per underline, overline or strike-out line.
QList<QPainterPath> documentGlyphPaths(const QTextDocument *document);

// For polygons sorted largest bounding rectangle first: the index of each one's innermost
// container, an earlier polygon holding all its vertices; -1 when none holds it.
QVector<int> innermostContainers(const QList<QPolygonF> &sorted);

// The area that glyph contours enclose: each contour belongs to its innermost container, and a
// contour at an even containment depth is solid while one at an odd depth is a hole in it, so a
// letter inside a hole inside a ring stays a letter. Overlapping shapes unite; equal contours
// count once. The result holds non-overlapping contours, computed in millimetres at the clipping
// helper's 1/1000 mm (points within that of the line through their neighbours are dropped); a
// coordinate the clipping library refuses gives an empty outline.
QPainterPath filledOutline(QList<QPolygonF> contours);

// Pixel size of the picture of a document `size` units large: each side rounded to whole units,
// then ImageScale pixels per unit.
QSize imageSize(const QSizeF &size);
// The document painted on white at ImageScale pixels per unit into a picture of
// imageSize(size), device pixel ratio 1; a null image when that size has no pixels or more than
// MaxImagePixels.
QImage renderDocumentImage(QTextDocument *document, const QSizeF &size);
// Paints the document into rows [fromRow, toRow) of `picture` (of imageSize(size), on white
// already) as renderDocumentImage paints the whole of it; rows at whole units (multiples of
// ImageScale) from each other give the very pixels painted in one go. The picture's device
// pixel ratio is 1 afterwards.
void paintDocumentRows(QTextDocument *document, QImage &picture, int fromRow, int toRow);

} // namespace textconversion
