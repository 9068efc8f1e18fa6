#pragma once
// The camera's saved frames ("frame<n>.png" in the data folder) and the stitching script they are
// handed to.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace camera {

// The stream of the camera at the host: "http://<host>:8080/stream.mjpg"; the host is used only
// when it is a valid address.
QUrl streamUrl(const QString &host);
// The path of frame number `index`.
QString framePath(int index);
// The number in a name "frame<n>.png"; 0 for any other name.
int frameNumber(const QString &fileName);
// The paths of the saved frames, smaller numbers first.
QStringList savedFrames();
// Removes every saved frame.
void removeSavedFrames();
// The stitching script's path followed by the frames, for the python interpreter.
QStringList stitchArguments(const QStringList &frames);

} // namespace camera
