#pragma once
// A picture file read whole or not at all.
//
// Qt's readers fill in what a damaged file lacks, or leave it as the memory was: a BMP or an
// XBM cut short, a JPEG or GIF whose data end early, an XPM row too short come in as pictures
// with rows of black or of whatever the memory held, which would be engraved. Here each kind of
// file is first walked as its reader will read it, and a file whose pixels are not all there is
// refused before it is decoded; a decode that fails or comes out at another size than its
// header said is refused too. The size is the one the reader will make, each side as it takes
// it (a GIF's screen side by side, or its first frame's extent; a BMP stored top-down; an
// icon file's first picture, the one that is decoded). Where a GIF's first frame leaves part
// of its screen uncovered, those pixels take the screen's background colour (transparent where
// the frame has a transparent colour, or the file names none), not what the reader left there.
// An indexed picture read comes with its colour table made whole (see geometry/greypicture.h): pixels
// whose colour a BMP's short table does not give are white.
#include "model/picturesize.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace picturefile {

// What keeps a picture file from being read whole.
enum class Fault {
    None,
    Unknown,     // no reader here knows its data
    Header,      // its header is damaged, or says no size
    Truncated,   // its pixel data end before its last row
    Compressed,  // its compressed data are damaged
    Gaps,        // its pixel data leave pixels out
    Pixels,      // its pixel data are damaged (values that are none, colours it does not define)
    Undecodable, // its reader fails on it for a reason found no sooner
    Resized,     // its reader makes it of another size than its header says
};

// What a picture file's header says: the reader that reads it ("png", "jpeg", "gif", "bmp",
// "ico", "cur", "pbm", "pgm", "ppm", "xbm", "xpm", "tiff"), empty when none here knows its data;
// the size the reader makes, invalid when the header does not say.
struct Header {
    QByteArray format;
    QSize size;
    // The file ends inside the header.
    bool cut = false;
    // Damage found in the parts of fixed size read for the header: a length they give (a PNG
    // chunk's, an icon directory entry's) passing the end of the file. Nothing more is read.
    Fault fault = Fault::None;
};

// The formats read, whose files are walked before they are decoded.
bool isReadFormat(const QByteArray &format);

// Reads the header of the picture at the device's position (open, not sequential), leaving the
// device there. With `format`, the data are read as that format only. Only parts of a fixed
// size are read, and nothing is made of the size a length in them declares: a PNG's chunks are
// followed by their lengths, an icon file's first entry checked against the bytes there.
Header readHeader(QIODevice *device, const QByteArray &format = QByteArray());

// Walks the data of the picture at the device's position as its reader will read them,
// without making the picture; leaves the device there. Fault::None when every pixel is there
// (or when the reader refuses such damage itself, for the formats whose reader does).
Fault walk(QIODevice *device, const Header &header);

// The fault said in a message: "the picture ends before its last row".
QString faultText(Fault fault);

// A picture read whole, or why not: the header's size passes a limit (`excess`), or `fault`.
struct Decoded {
    QImage image;
    Header header;
    // The size the reader made, where it made a picture of another size than the header says.
    QSize resized;
    picturesize::Excess excess = picturesize::Excess::None;
    Fault fault = Fault::None;
    bool isNull() const { return image.isNull(); }
};

// Reads the picture at the device's position whole: its header, the size limits, a walk of its
// data, the decode and a look at the size decoded. Only the formats of isReadFormat are read.
Decoded read(QIODevice *device, const QByteArray &format = QByteArray());

// The message that refuses `decoded`, naming the file `name`; empty for a picture read.
QString refusal(const QString &name, const Decoded &decoded);
// What keeps `decoded`, a picture not read, from being read, as faultText says it.
QString faultTextOf(const Decoded &decoded);

} // namespace picturefile
