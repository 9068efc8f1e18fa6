#pragma once
#include <QFrame>
#include <QTimer>
#include <functional>

class MV_QLabel;
class QLabel;
class QProgressBar;

// Borderless start-up window: a 5 ms tick changes its glow, shows three status texts and on the
// 201st tick builds and shows the main window, then closes itself.
class SplashScreen : public QFrame
{
    Q_OBJECT
public:
    SplashScreen();

    // Builds the window shown on the last tick; by default the application's main window.
    using MainWindowFactory = std::function<QWidget *()>;
    static void setMainWindowFactory(MainWindowFactory factory);

    // One counter for all splash instances; 0 at program start.
    static int tickCount;

    QLabel *logoLabel = nullptr;
    QLabel *makerLogoLabel = nullptr;
    MV_QLabel *statusLabel = nullptr;
    QLabel *backgroundLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QTimer timer;
    QFrame *splashFrame = nullptr;

private slots:
    void updateProgressBar();

private:
    void buildUi();
    static MainWindowFactory &mainWindowFactory();
};
