#pragma once
#include <QGroupBox>

class QLabel;
class QPushButton;

// A small camera dialog: the picture and a "Capture Frame" button.
class CameraGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CameraGroupBox(QWidget *parent = nullptr);
    void buildUi();

    QLabel *videoLabel = nullptr;
    QPushButton *captureFrameBtn = nullptr;

signals:
    void closeCameraWidget();

protected:
    void closeEvent(QCloseEvent *event) override;
};
