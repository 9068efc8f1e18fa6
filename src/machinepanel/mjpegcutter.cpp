/*
 * Cuts whole JPEG pictures out of a byte buffer that the caller fills. takePictures removes what
 * is finished and keeps an unfinished tail, to which the caller appends more bytes. capBuffer then
 * bounds that tail.
 */
#include "machinepanel/mjpegcutter.h"

namespace mjpeg {

namespace {

const QByteArray StartMarker("\xFF\xD8", 2);
const QByteArray EndMarker("\xFF\xD9", 2);

} // namespace

QList<QByteArray> takePictures(QByteArray &buffer)
{
    QList<QByteArray> pictures;
    int from = 0;
    for (;;) {
        const int start = buffer.indexOf(StartMarker, from);
        if (start < 0) {
            // Nothing here can become part of a picture, except the first half of a marker.
            const bool halfMarker = buffer.size() > from && buffer.endsWith('\xFF');
            from = halfMarker ? buffer.size() - 1 : buffer.size();
            break;
        }
        const int end = buffer.indexOf(EndMarker, start + 2);
        if (end < 0) {
            // The unfinished picture stays from its start marker on, so a later call finds it
            // again.
            from = start;
            break;
        }
        // With start 3 and end 10 this takes 9 bytes, both markers included.
        pictures << buffer.mid(start, end + 2 - start);
        from = end + 2;
    }
    buffer.remove(0, from);
    return pictures;
}

QByteArray firstPicture(const QByteArray &buffer)
{
    const int start = buffer.indexOf(StartMarker);
    if (start < 0)
        return QByteArray();
    const int end = buffer.indexOf(EndMarker, start + 2);
    return end < 0 ? QByteArray() : buffer.mid(start, end + 2 - start);
}

bool capBuffer(QByteArray &buffer)
{
    if (buffer.size() <= MaxBufferBytes)
        return false;
    const int last = buffer.lastIndexOf(StartMarker);
    // At 0 nothing precedes the marker, so only clearing can shrink the buffer.
    if (last > 0 && buffer.size() - last <= MaxBufferBytes)
        buffer.remove(0, last);
    else
        buffer.clear();
    return true;
}

} // namespace mjpeg
