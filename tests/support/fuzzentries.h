#pragma once
// The readers of outside data, each as one entry that takes an input as the reader
// meets it. Used by the libFuzzer targets (fuzz/, `make fuzz`) and by the test that
// runs their seed corpora and the inputs of past findings (tests/fuzz).
#include "model/picturefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fuzzentry {

// Reads one input; nothing it does may crash, hang or be undefined.
void documentReader(const QByteArray &data); // the document file (item records)
void svgPathData(const QByteArray &data);    // the d attribute of an SVG path
void svgFile(const QByteArray &data);        // a whole SVG file
void dxfFile(const QByteArray &data);        // a whole DXF file, read and finished
void machineReplies(const QByteArray &data); // bytes from the machine's serial port
void presetFile(const QByteArray &data);     // a laser settings preset file (.vtp)
void configFile(const QByteArray &data);     // the stored machine configuration
void advanceConfigFile(const QByteArray &data); // the stored advance configuration
// An XML document read by the plain XML reader and by QXmlStreamReader, as it is and
// with the plain reader's chunk border moved into it: where the plain reader reads it
// to the end QXmlStreamReader reads the same, and where it gives up QXmlStreamReader
// reads at least what it handed on before, or the program aborts.
void plainXmlReader(const QByteArray &data);
// A picture file read as Add Images reads it (its size checked, then decoded whole or refused),
// twice, into memory filled beforehand with other bytes each time, and brought in by Add Images
// twice so, to the grey picture its image object keeps: the program aborts where the decoder
// makes a picture larger than the size checked, or where a picture read, or the grey picture
// kept, has pixels that differ between the two (pixels it did not write, or took from past a
// colour table), or where it is read once and refused once.
void pictureFile(const QByteArray &data);
// The picture in `data` read as Add Images reads it, into fresh memory filled beforehand with
// the byte `fill`.
picturefile::Decoded readPictureInto(int fill, const QByteArray &data);
// What Add Images keeps of the picture file `data` (importImageFile), brought in with fresh
// memory filled beforehand with the byte `fill`: the grey picture of its image object, or why
// it was refused (for the memory the process holds, with `outOfMemory`).
struct KeptPicture {
    QImage grey;
    QString refusal;
    bool outOfMemory = false;
};
KeptPicture importPictureInto(int fill, const QByteArray &data);

// The settings pages that the entries of the settings files fill are built once and kept from
// now on, not built for each input. Only for a caller whose application outlives them: a
// fuzz target, whose application is made before them and goes after them.
void keepPages();

// The names of the targets, as folders under fuzz/corpus and fuzz/regressions.
QStringList targetNames();
// The entry of a target by name; null for an unknown name.
using Entry = void (*)(const QByteArray &);
Entry entryOf(const QString &name);

} // namespace fuzzentry
