#pragma once
// Pictures made grey, and the colour tables of indexed pictures made whole.
//
// An indexed picture (QImage::Format_Indexed8, Format_Mono, Format_MonoLSB) names each pixel's
// colour by its place in the picture's colour table. A file's table may be shorter than the
// places its pixels name (a BMP whose colour count is 1 and whose pixels use 16 colours), and
// Qt's painter looks the place up without a bound: the pixels past the table would take
// whatever the memory after it holds, another each time the file is read.
//
// The rule: every indexed picture has a colour table as long as its largest index before any of
// its pixels is drawn, converted or engraved. The entries it lacks are white: a laser burns
// black, and white burns nothing, so a pixel whose colour the file never gave is left as it is.
// Files whose own walk finds such pixels damaged (a PNG naming colours past its palette, a GIF
// frame with no colour table) are refused before they get this far.
#include <QImage>
#include <QRgb>

namespace greypicture {

// The colour that the entries an indexed picture's table lacks take.
constexpr QRgb MissingColour = 0xffffffff;

bool isIndexed(const QImage &image);

// The largest colour index the pixels of an indexed picture use (-1 for an empty picture or
// one that is not indexed).
int largestIndex(const QImage &image);

// Lengthens the colour table of an indexed picture to its largest index with MissingColour;
// other pictures, and indexed ones whose table is whole, are left as they are (not copied).
void makeColourTableWhole(QImage &image);
QImage withWholeColourTable(QImage image);

// The one way a picture becomes grey (Format_Grayscale8): on white, so that what is transparent
// burns nothing, its colour table made whole first. A grey picture is itself. The picture's
// offset and resolution are kept. Null where the grey picture could not be had.
QImage onWhite(const QImage &image);

} // namespace greypicture
