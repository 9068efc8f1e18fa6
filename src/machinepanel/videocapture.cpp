/*
 * Receives an MJPEG stream over HTTP, emits its decoded frames and compares a captured frame with
 * a reference picture. Each readyRead appends to streamBuffer, from which takePictures removes the
 * finished pictures for newFrame. captureFrame passes its frame to compareWithReference, which
 * needs a referenceImage set beforehand by captureReferenceImage or loadReferenceImage. The
 * outcome leaves through materialDetected.
 */
#include "machinepanel/videocapture.h"

#include "geometry/greypicture.h"
#include "machinepanel/mjpegcutter.h"

#include <QDebug>
#include <QDir>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QImage decodeJpeg(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes, "JPEG");
}

} // namespace

VideoCapture::VideoCapture(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
{
}

void VideoCapture::startStream(QUrl url)
{
    streamReply = networkManager->get(QNetworkRequest(url));
    connect(streamReply, &QNetworkReply::readyRead, this, &VideoCapture::onDataReceived);
    connect(streamReply, &QNetworkReply::errorOccurred, this, [](QNetworkReply::NetworkError error) {
        qDebug() << "Network error:" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    });
}

void VideoCapture::onDataReceived()
{
    if (streamReply)
        streamBuffer += streamReply->readAll();
    for (const QByteArray &picture : mjpeg::takePictures(streamBuffer)) {
        const QImage frame = decodeJpeg(picture);
        // A picture that does not decode is skipped, and the stream goes on with the next.
        if (!frame.isNull())
            emit newFrame(frame);
    }
    // Capping comes after the complete pictures are taken, so only unfinished data can be dropped.
    if (mjpeg::capBuffer(streamBuffer))
        qDebug() << "VideoCapture: the stream holds no complete picture; dropped what came before";
}

void VideoCapture::captureFrame(QString filePath)
{
    const QImage frame = decodeJpeg(mjpeg::firstPicture(streamBuffer));
    if (frame.isNull())
        return;
    if (!frame.save(filePath))
        qDebug() << "VideoCapture: could not save" << filePath;
    // The comparison runs even when the file could not be written.
    compareWithReference(frame);
}

void VideoCapture::captureReferenceImage(QString dirPath)
{
    const QImage frame = decodeJpeg(mjpeg::firstPicture(streamBuffer));
    if (frame.isNull())
        return;
    QDir().mkpath(dirPath);
    const QString path = QDir(dirPath).filePath(QStringLiteral("reference.jpg"));
    frame.save(path);
    // The decoded frame itself becomes the reference, not the saved file, whose renewed JPEG
    // compression may alter pixels.
    referenceImage = frame;
    qDebug() << "Reference image saved at:" << path;
}

void VideoCapture::loadReferenceImage(QString filePath)
{
    if (referenceImage.load(filePath)) {
        // Compared pixel by pixel: every index of an indexed picture names a colour.
        greypicture::makeColourTableWhole(referenceImage);
        qDebug() << "Reference image loaded from:" << filePath;
    } else {
        qDebug() << "Failed to load reference image from:" << filePath;
    }
}

void VideoCapture::compareWithReference(QImage currentFrame)
{
    // Without a reference no signal is emitted, neither true nor false; the same holds for
    // differing sizes.
    if (referenceImage.isNull())
        return;
    if (referenceImage.size() != currentFrame.size()) {
        qDebug() << "Image size mismatch, cannot compare";
        return;
    }
    // Format_RGB32 stores each pixel as one 32-bit QRgb, which the row casts below rely on.
    const QImage a = referenceImage.convertToFormat(QImage::Format_RGB32);
    const QImage b = currentFrame.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // One channel is enough: red 100 against 130 still counts as equal, 100 against 131 as
            // differing.
            if (qAbs(qRed(rowA[x]) - qRed(rowB[x])) > 30 || qAbs(qGreen(rowA[x]) - qGreen(rowB[x])) > 30
                || qAbs(qBlue(rowA[x]) - qBlue(rowB[x])) > 30)
                ++differing;
        }
    }
    // The factors are doubles, so the division keeps its fraction. At 640 by 480, 15360 differing
    // pixels are exactly 5 per cent and report no material; it takes more.
    const double percent = double(differing) / (double(a.width()) * a.height()) * 100.0;
    if (percent > 5) {
        qDebug() << "Material detected, differing pixels:" << percent;
        emit materialDetected(true);
    } else {
        qDebug() << "No material detected, differing pixels:" << percent;
        emit materialDetected(false);
    }
}
