#pragma once
#include <QImage>
#include <QObject>

class QAbstractButton;
class VideoCapture;

// Controller of the utilities page of the left panel.
class UtilitiesPanelController : public QObject
{
    Q_OBJECT
public:
    explicit UtilitiesPanelController(QObject *parent = nullptr);

    // The camera (utilitiespanelcontroller_camera.cpp): the stream reader, made by the first
    // showCameraPopup; the newest picture; the number of the next saved frame.
    VideoCapture *videoCapture = nullptr;
    QImage lastFrame;
    static int capturedFrameIndex;
    // The utilities page's "Camera" button opens the camera, its "Remove" button stitches the
    // saved frames.
    void connectCameraButtons(QAbstractButton *cameraBtn, QAbstractButton *removeOverlay);

public slots:
    // Removes the saved frames, restarts their numbering and opens the camera's stream of the
    // machine in hostID.txt (once).
    void showCameraPopup();
    void updateVideoLabel(QImage frame);
    // Saves the newest picture as the next numbered frame.
    void captureFrame();
    // Hands the saved frames, in frame-number order, to the stitching script.
    void processCapturedFrames();
    void discardCameraWidget();
};
