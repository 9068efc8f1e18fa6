#pragma once
#include <QGroupBox>
#include <QWidget>

class MV_QGraphicsView;
class QLineEdit;
class MV_QToolButton;

// The tool-path preview window; the canvas engineer's view shows the preview scene in it.
class PreviewGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PreviewGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QGraphicsView *previewView = nullptr;
    double estimatedTime = 0;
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
