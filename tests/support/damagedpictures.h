#pragma once
// Picture files of every kind the program reads, whole and damaged, for the tests of what comes
// in whole or not at all. The whole files are the seeds of the picture fuzz target
// (fuzz/corpus/picture: 16 x 12 pictures written by ImageMagick, in each variant of each kind,
// and a few made by hand); the damaged ones are made of them: cut at their half, cut in their
// header, and with their compressed data damaged where they have some.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace picturetest {

// A whole picture file: its name (its suffix says its kind) and its bytes.
struct PictureFile {
    QString name;
    QByteArray bytes;
};
QList<PictureFile> wholePictures();

// A damaged picture file and the fault its refusal is to name ("the picture ends before its
// last row"); empty where no reader knows what is left of it (the message for a file that is no
// picture is to be given).
struct DamagedPicture {
    QString name; // "<kind>, <damage>"
    QString fileName;
    QByteArray bytes;
    QString fault;
};
QList<DamagedPicture> damagedPictures();
// Among them, files with a length that passes their end: a PNG's chunk declaring 2^31 - 1 bytes
// (before its rows, after them, of its rows), an icon or cursor file's entry declaring 2 GB or
// placed past the end, a PNG in an icon file whose chunk passes the end of its entry.
QList<DamagedPicture> lengthsPastTheEnd();
// Damaged PNG files whose chunks are whole (as a document or library item stores a picture,
// each is found where it ends): the data of their rows end early, are damaged, or name colours
// past the palette.
QList<DamagedPicture> damagedStoredPictures();

// `file`, a document or library file as the program writes it, with `picture` stored as `png`
// (the bytes of a PNG file) wherever the file stores it: an image object's source and the
// picture it shows both, where the two are one picture (unedited, of a grey picture).
QByteArray withPictureStoredAs(QByteArray file, const QImage &picture, const QByteArray &png);

} // namespace picturetest
