/*
 * Names, lists, deletes and hands over the camera's pictures, which lie as numbered PNG files in
 * the data folder. The folder is the only record: frameFileNames reads it afresh on each call, and
 * both listing and removal start from it. savedFrames returns the paths in numeric order, a form
 * stitchArguments can take as it is.
 */
#include "machinepanel/cameraframes.h"

#include "machine/wifitransfer.h"
#include "platform/datadir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace camera {

namespace {

QStringList frameFileNames()
{
    return QDir(platform::dataDir()).entryList({QStringLiteral("frame*.png")}, QDir::Files, QDir::Unsorted);
}

} // namespace

QUrl streamUrl(const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    if (wifi::isValidAddress(host))
        url.setHost(host);
    url.setPort(8080);
    url.setPath(QStringLiteral("/stream.mjpg"));
    return url;
}

QString framePath(int index)
{
    return QDir(platform::dataDir()).filePath(QStringLiteral("frame%1.png").arg(index));
}

int frameNumber(const QString &fileName)
{
    static const QRegularExpression re(QStringLiteral("frame(\\d+)\\.png"));
    const QRegularExpressionMatch m = re.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QStringList savedFrames()
{
    QStringList names = frameFileNames();
    // Numeric order puts frame2.png before frame10.png, which a sort by name would not. A name
    // such as frameA.png passes the wildcard and sorts as number 0.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return frameNumber(a) < frameNumber(b); });
    QStringList paths;
    const QDir dir(platform::dataDir());
    for (const QString &name : names)
        paths << dir.filePath(name);
    return paths;
}

void removeSavedFrames()
{
    const QDir dir(platform::dataDir());
    for (const QString &name : frameFileNames()) {
        const QString path = dir.filePath(name);
        if (QFile::remove(path))
            qDebug() << "Removed file:" << path;
        else
            qDebug() << "Failed to remove file:" << path;
    }
}

QStringList stitchArguments(const QStringList &frames)
{
    return QStringList{QDir(platform::scriptDir()).filePath(QStringLiteral("stitchImage.py"))} + frames;
}

} // namespace camera
