#pragma once
#include <QFrame>
#include <QTimer>
#include <functional>

class MV_QLabel;
class QLabel;
class QProgressBar;

// Borderless start-up window: a 5 ms tick changes its glow, shows three status texts and on the
// 201st tick builds and shows the main window, then closes itself. The splash lasts about a
// second however long each repaint takes: a late tick advances the counter by the ticks that have
// fallen due meanwhile, stopping at each tick that changes the text and at the last one.
class SplashScreen : public QFrame
{
    Q_OBJECT
public:
    SplashScreen();

    // Builds the window shown on the last tick; by default the application's main window.
    using MainWindowFactory = std::function<QWidget *()>;
    static void setMainWindowFactory(MainWindowFactory factory);

    // A monotonic time in milliseconds from which the splash measures how many ticks have fallen
    // due; an empty function restores the system's steady clock.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    static constexpr int TickInterval = 5;  // ms
    static constexpr int LastTick = 201;    // builds the main window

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
    static Clock &clock();
    // The counter value after a tick that starts at `current` when `due` ticks have fallen due.
    static int nextTick(int current, qint64 due);

    qint64 startedAt = 0;
};
