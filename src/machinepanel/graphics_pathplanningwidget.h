#pragma once
#include <QGroupBox>
#include <QTimer>
#include <QWidget>

class MV_QGraphicsView;
class MV_QLabel;
class MV_QSlider;
class MV_QToolButton;
class QLineEdit;

// The tool-path preview window: the view in which the central controller draws the preview,
// a slider and Play/Stop to reveal it, and the estimated time in minutes.
class PreviewGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PreviewGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *playStopBtn = nullptr;
    MV_QToolButton *closeBtn = nullptr;
    MV_QSlider *playProgressSlider = nullptr;
    // Drives playback, 5 ms per step while playing.
    QTimer playTimer;
    MV_QGraphicsView *previewView = nullptr;
    MV_QLabel *estimatedTimeTitle = nullptr;
    MV_QLabel *estimatedTimeLabel = nullptr;
    double estimatedTime = 0;
    // The next slider value of the playback; a Stop keeps it, a close of the preview resets it.
    int playCounter = 0;

signals:
    void closeRequested();

public slots:
    void setEstimatedTime(double newEstimatedTime);

private slots:
    // One step of the playback: the slider moves to the counter, which then counts on; past
    // 100 the playback stops and starts from 0 next time.
    void updatePlayProgressSlider();
};

// The WiFi upload box.
class WifiGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit WifiGroupBox(QWidget *parent = nullptr);

    // The PC's own address, filled in at start-up.
    QLineEdit *ipAddressEdit = nullptr;
};

// Path planning overlay at the bottom left of the canvas: Preview and the WiFi toggle.
class Graphics_PathPlanningWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Graphics_PathPlanningWidget(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *prepareBtn = nullptr;
    MV_QToolButton *wifiBtn = nullptr;
    PreviewGroupBox *previewGroupBox = nullptr;
    WifiGroupBox *wifiGroupBox = nullptr;
};
