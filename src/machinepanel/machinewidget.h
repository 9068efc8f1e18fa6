#pragma once
// The machine panel over the bottom-right corner of the canvas: the connect page (model and
// port), the connected page (disconnect, jog, rotary, laser and the machine's switches) and the
// run times. The widgets only build and hold their controls; the controllers give them their
// behaviour.
#include <QFrame>
#include <QGroupBox>
#include <QPixmap>
#include <QString>

class MV_QCheckBox;
class MV_QComboBox;
class MV_QLabel;
class MV_QPushButton;
class MV_QSlider;
class MV_QToolButton;
class MV_ToggleButton;
class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QIcon;
class QLineEdit;

namespace machinepanel {
// The panel's sizes follow the height of the primary screen: a tall screen is over 800 pixels.
int primaryScreenHeight();
bool isTallScreen(int screenHeight);
// Height of the jog and state buttons (and their icons): 38 on a tall screen, else 36.
int jogButtonHeight(int screenHeight);
// Spacing between the stacked boxes and the state buttons: 20 on a tall screen, else 10.
int wideSpacing(int screenHeight);
// Vertical spacing of the jog and speed grids: 10 on a tall screen, else 6.
int gridSpacing(int screenHeight);
// The run times: hours (not wrapped), minutes and seconds of a duration in milliseconds.
QString formatRunTime(long milliseconds);
// What is left of a run that has taken elapsed milliseconds for progress per cent; "--:--:--"
// while nothing is done yet.
QString remainingRunTime(long elapsedMilliseconds, double progress);
} // namespace machinepanel

// Disconnected page: model and serial port with the connect, reload and device buttons.
class MachineConnectGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineConnectGroupBox(QWidget *parent = nullptr);
    void buildUi();
    // Shows the model in the combo (its signals blocked) and its picture; other values keep
    // the picture.
    void setMachineModel(int model);

    MV_QLabel *pictureLabel = nullptr;
    MV_QLabel *modelLabel = nullptr;
    MV_QLabel *portLabel = nullptr;
    MV_QComboBox *machineModelCombo = nullptr;
    MV_QComboBox *serialCombo = nullptr;
    MV_QToolButton *serialConnectBtn = nullptr;
    MV_QToolButton *serialRefreshBtn = nullptr;
    MV_QToolButton *serialDeviceManagerBtn = nullptr;
    QPixmap basicPicture;
    QPixmap plusPicture;
    QPixmap proPicture;
};

// Top of the connected page: the model's picture, "<model> in <port>" and the disconnect button.
class MachineDisconnectGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineDisconnectGroupBox(QWidget *parent = nullptr);
    void buildUi();
    // Model 0 Basic, 1 Plus, any other value Pro: picture and name, then the label.
    void setMachineModel(int model);
    void updateConnectionLabel();

    MV_QLabel *pictureLabel = nullptr;
    MV_QLabel *connectionLabel = nullptr;
    MV_QToolButton *serialDisconnectBtn = nullptr;
    QString modelName;
    QString portName;
    QPixmap basicPicture;
    QPixmap plusPicture;
    QPixmap proPicture;
};

// Jogging: travel speed, axis, direction, distance and the typed distances.
class MotorControlGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MotorControlGroupBox(QWidget *parent = nullptr);
    ~MotorControlGroupBox() override;
    void buildUi();

    MV_QLabel *speedLabel = nullptr;
    MV_QComboBox *travelSpeedCombo = nullptr;
    MV_QPushButton *setSpeedBtn = nullptr;
    MV_ToggleButton *xBtn = nullptr;
    MV_ToggleButton *yBtn = nullptr;
    MV_ToggleButton *zBtn = nullptr;
    MV_QPushButton *plusBtn = nullptr;
    MV_QPushButton *home = nullptr;
    MV_QPushButton *minusBtn = nullptr;
    MV_ToggleButton *oneBtn = nullptr;
    MV_ToggleButton *tenBtn = nullptr;
    MV_ToggleButton *hunBtn = nullptr;
    QLineEdit *xValueEdit = nullptr;
    QLineEdit *yValueEdit = nullptr;
    QLineEdit *zValueEdit = nullptr;
    QGridLayout *speedLayout = nullptr;
    QGridLayout *jogLayout = nullptr;
    QButtonGroup *axisGroup = nullptr;
    // Arrows of the move buttons for the X axis (left, right) and for Y and Z (up, down); the
    // theme replaces them.
    QIcon *leftIcon = nullptr;
    QIcon *rightIcon = nullptr;
    QIcon *upIcon = nullptr;
    QIcon *downIcon = nullptr;
    int buttonHeight = 38;
};

class RotaryGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit RotaryGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QLabel *rotaryLabel = nullptr;
    MV_QCheckBox *rotarySwitchCB = nullptr;
};

class LaserControlGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit LaserControlGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QSlider *laserSlider = nullptr;
    MV_QLabel *iconLabel = nullptr;
    MV_QLabel *laserLabel = nullptr;
    MV_QCheckBox *laserSwitchCB = nullptr;
    QLineEdit *powerValueEdit = nullptr;
    QHBoxLayout *topRowLayout = nullptr;
    QHBoxLayout *bottomRowLayout = nullptr;
};

// The machine's four switches: bulb, compressor, exhaust and Z axis.
class StateButtonGB : public QGroupBox
{
    Q_OBJECT
public:
    explicit StateButtonGB(QWidget *parent = nullptr);

    MV_ToggleButton *bulbBtn = nullptr;
    MV_ToggleButton *compressorBtn = nullptr;
    MV_ToggleButton *exhaustBtn = nullptr;
    MV_ToggleButton *zAxisBtn = nullptr;
    int buttonHeight = 38;

public slots:
    void createStateButtons();
};

// Connected page of the machine panel.
class MachineControlGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineControlGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MachineDisconnectGroupBox *machineDisconnectGroupBox = nullptr;
    MotorControlGroupBox *motorControlGroupBox = nullptr;
    RotaryGroupBox *rotaryGroupBox = nullptr;
    LaserControlGroupBox *laserControlGroupBox = nullptr;
    StateButtonGB *stateButtonGB = nullptr;
};

// Elapsed and remaining times of a run, in total and of the item being made.
class MachineDisplayGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineDisplayGroupBox(QWidget *parent = nullptr);

    MV_QLabel *totalElapsedLabel = nullptr;
    MV_QLabel *totalRemainingLabel = nullptr;
    MV_QLabel *itemElapsedLabel = nullptr;
    MV_QLabel *itemRemainingLabel = nullptr;

public slots:
    // Progresses in per cent, elapsed times in milliseconds.
    void updateRunProgress(double overallProgress, double itemProgress, long totalRunTimeElapsed,
                           long itemRunTimeElapsed);
};

// The machine panel: the three boxes stacked; the connected page and the run times start hidden.
class MachineWidget : public QFrame
{
    Q_OBJECT
public:
    explicit MachineWidget(QWidget *parent = nullptr);
    void buildUi();

    MachineConnectGroupBox *machineConnectGroupBox = nullptr;
    MachineControlGroupBox *machineControlGroupBox = nullptr;
    MachineDisplayGroupBox *machineDisplayGroupBox = nullptr;
};
