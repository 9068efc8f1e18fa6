#pragma once
// Reads the machine camera's MJPEG stream over HTTP, keeps cutting it into pictures, saves a
// picture on request and compares pictures with a reference picture to tell whether material
// lies on the bed.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class VideoCapture : public QObject
{
    Q_OBJECT
public:
    explicit VideoCapture(QObject *parent = nullptr);

    QNetworkAccessManager *networkManager = nullptr;
    QPointer<QNetworkReply> streamReply;
    QByteArray streamBuffer;
    QImage referenceImage;

signals:
    void newFrame(QImage frame);
    void materialDetected(bool detected);

public slots:
    void startStream(QUrl url);
    // Saves the first complete picture of the buffer (format from the file suffix) and compares
    // it with the reference picture; the buffer stays as it is.
    void captureFrame(QString filePath);
    void onDataReceived();
    void captureReferenceImage(QString dirPath);
    void loadReferenceImage(QString filePath);
    // Material lies on the bed when more than 5 % of the pixels differ from the reference picture
    // by more than 30 in red, green or blue.
    void compareWithReference(QImage currentFrame);
};
