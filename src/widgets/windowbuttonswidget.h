#pragma once
#include <QWidget>

class MV_QPushButton;

// The three round window buttons (minimise, maximise, close); the top panel keeps it hidden.
class WindowButtonsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WindowButtonsWidget(QWidget *parent = nullptr);
    void buildUi();

    MV_QPushButton *minimizeBtn = nullptr;
    MV_QPushButton *maximizeBtn = nullptr;
    MV_QPushButton *closeBtn = nullptr;
};
