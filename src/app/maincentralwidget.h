#pragma once
#include <QWidget>

class CentralWindow;
class LeftPanel;
class QFrame;
class TopPanel;

// The main window's central widget: the top tool panel over a row of the left panel and the
// document tab area.
class MainCentralWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainCentralWidget(QWidget *parent = nullptr);

    TopPanel *topPanel = nullptr;
    LeftPanel *leftPanel = nullptr;
    CentralWindow *centralWindow = nullptr;
    QFrame *topFrame = nullptr;
    QFrame *bottomFrame = nullptr;

private:
    void buildUi();
};
