#pragma once
// Cutting the JPEG pictures out of an MJPEG stream: only the JPEG start (FF D8) and end (FF D9)
// markers are looked for; multipart boundaries and part headers between pictures are dropped.
#include <QByteArray>
#include <QList>

namespace mjpeg {

// The most bytes kept while waiting for the rest of a picture; a camera picture is far smaller.
constexpr int MaxBufferBytes = 8 * 1024 * 1024;

// Takes every complete picture out of the buffer, in stream order, each exactly once: the end
// marker is searched behind the start marker, and what lies before a start marker is dropped.
// The buffer keeps the beginning of an unfinished picture (or a lone trailing FF).
QList<QByteArray> takePictures(QByteArray &buffer);

// The first complete picture of the buffer, which stays unchanged; empty when there is none.
QByteArray firstPicture(const QByteArray &buffer);

// Keeps the buffer within MaxBufferBytes: drops what lies before its last start marker, or all
// of it when that is still too much. True when something was dropped.
bool capBuffer(QByteArray &buffer);

} // namespace mjpeg
