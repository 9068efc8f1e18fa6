#pragma once
#include <QGroupBox>

class MV_QToolButton;

// Run overlay at the bottom centre of the canvas: Frame, Run and send-to-hardware buttons.
class Graphics_MachineRunWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit Graphics_MachineRunWidget(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *boxBtn = nullptr;
    MV_QToolButton *runBtn = nullptr;
    MV_QToolButton *sendToHW = nullptr;
    MV_QToolButton *resumeBtn = nullptr;
    MV_QToolButton *pauseBtn = nullptr;
    MV_QToolButton *stopBtn = nullptr;
    bool machineConnected = false;
};
