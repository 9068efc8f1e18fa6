#pragma once
#include <QFrame>
#include <QGroupBox>

class MV_QCheckBox;
class MV_QPushButton;
class MV_QSlider;
class MV_QToolButton;
class MV_ToggleButton;
class QIcon;

// Connect page of the machine panel: port buttons.
class MachineConnectGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineConnectGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *serialConnectBtn = nullptr;
    MV_QToolButton *serialRefreshBtn = nullptr;
    MV_QToolButton *serialDeviceManagerBtn = nullptr;
};

class MachineDisconnectGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineDisconnectGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *serialDisconnectBtn = nullptr;
};

// Jogging: axis, step and direction buttons.
class MotorControlGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MotorControlGroupBox(QWidget *parent = nullptr);
    ~MotorControlGroupBox() override;
    void buildUi();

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
    QIcon *leftIcon = nullptr;
    QIcon *rightIcon = nullptr;
    QIcon *upIcon = nullptr;
    QIcon *downIcon = nullptr;
};

class RotaryGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit RotaryGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QCheckBox *rotarySwitchCB = nullptr;
};

class LaserControlGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit LaserControlGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QSlider *laserSlider = nullptr;
    MV_QCheckBox *laserSwitchCB = nullptr;
};

// Bulb, compressor, exhaust and z-axis state buttons.
class StateButtonGB : public QGroupBox
{
    Q_OBJECT
public:
    explicit StateButtonGB(QWidget *parent = nullptr);

    MV_QPushButton *bulbBtn = nullptr;
    MV_QPushButton *compressorBtn = nullptr;
    MV_QPushButton *exhaustBtn = nullptr;
    MV_QPushButton *zAxisBtn = nullptr;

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

class MachineDisplayGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit MachineDisplayGroupBox(QWidget *parent = nullptr);
};

// The machine control panel over the bottom-right corner of the canvas.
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
