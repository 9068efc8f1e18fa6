#pragma once
// Small picture files that declare large pictures, made byte by byte, for the tests of what
// the program refuses before it decodes: each decodes to the whole picture it declares (a
// reader that trusted the header would fill that much memory), from a file of at most a few
// hundred kilobytes.
//  - PNG: rows of zeros (one-bit grey, 8-bit grey, 8-bit RGB), a complete zlib stream of
//    fixed-Huffman repeats, about 13 bits for each 258 bytes of rows.
//  - JPEG: a baseline grey picture whose scan ends after its first blocks; the decoder fills
//    the rest (grey) and hands over the whole picture.
//  - BMP: 8-bit run-length data that ends the bitmap at once; the rest is the first colour.
//  - GIF: one frame the size of its screen whose code stream ends at once.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

namespace picturetest {

enum class Kind { PngOneBit, PngGrey, PngRgb, Jpeg, BmpRle, Gif };

// Every kind, with its name ("PNG one-bit", ...) and the file suffix ("png", "jpg", "bmp", "gif").
QList<Kind> allKinds();
QString kindName(Kind kind);
QString suffix(Kind kind);

// The file's bytes. Sides are 1 to 65,535 (the formats' own limit for JPEG and GIF is 65,535;
// BMP and PNG take more).
QByteArray declaredPicture(Kind kind, const QSize &size);
// A PNG whose rows are all zeros, of the given colour type (0 grey, 2 RGB) and bit depth.
QByteArray zeroPng(const QSize &size, int colourType, int bitDepth);
// An 8-bit grey PNG, black but the row `row`, which is `grey`: pictures of the same size that
// differ (by the row or its grey) from a file of a few hundred kilobytes.
QByteArray greyPngWithRow(const QSize &size, int row, uchar grey);

// A document file (".vtd") of image objects, as the program writes one, each of whose two
// pictures is the bytes given (one file per object, stored after the image record's marker as
// the program stores a picture), as an image not edited since it came in stores them; or, where
// `shown` gives one for the object, that is the picture it shows (an edited image). `names`
// name the objects.
QByteArray documentOfPictures(const QList<QByteArray> &pictures, const QStringList &names,
                              const QList<QByteArray> &shown = {});
// The record of one image object whose two pictures are `picture`, for a library file:
// a type id and the record, at the stream version library files use.
QByteArray libraryItemOfPicture(const QByteArray &picture, const QString &name);

} // namespace picturetest
