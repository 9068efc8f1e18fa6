#include "machinepanel/machinewidget.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

namespace {
const QString darkFolder = QStringLiteral(":graphicsWidgets_dark/");
const QSize jogSize(44, 38);

MV_ToggleButton *jogToggle(QWidget *parent, const QString &name, const QString &icon)
{
    return new MV_ToggleButton(QString(), name, darkFolder + icon, QString(), jogSize, jogSize, parent,
                               false, true, true, QString(), QString());
}

MV_QPushButton *jogButton(QWidget *parent, const QString &name, const QString &icon)
{
    return new MV_QPushButton(QString(), name, darkFolder + icon, jogSize, jogSize, parent, true, true,
                              QString());
}
} // namespace

MachineConnectGroupBox::MachineConnectGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void MachineConnectGroupBox::buildUi()
{
    const QSize size(56, 57);
    serialConnectBtn = new MV_QToolButton("Connect Machine", "serialConnectBtn",
                                          darkFolder + "machineConnectIcon.png", size, size, this, true, true);
    serialRefreshBtn = new MV_QToolButton("Reload Serialports", "serialRefreshBtn",
                                          darkFolder + "machineRefreshIcon.png", size, size, this, true, true);
    serialDeviceManagerBtn = new MV_QToolButton("Device Manager", "serialDeviceManagerBtn",
                                                darkFolder + "machineDeviceManagerIcon.png", size, size,
                                                this, true, true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(serialConnectBtn);
    layout->addWidget(serialRefreshBtn);
    layout->addWidget(serialDeviceManagerBtn);
}

MachineDisconnectGroupBox::MachineDisconnectGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void MachineDisconnectGroupBox::buildUi()
{
    serialDisconnectBtn = new MV_QToolButton("Disconnect Machine", "serialDisconnectBtn",
                                             darkFolder + "machineDisconnectIcon.png", QSize(114, 26),
                                             QSize(114, 26), this, true, true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(serialDisconnectBtn);
}

MotorControlGroupBox::MotorControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

MotorControlGroupBox::~MotorControlGroupBox()
{
    delete leftIcon;
    delete rightIcon;
    delete upIcon;
    delete downIcon;
}

void MotorControlGroupBox::buildUi()
{
    leftIcon = new QIcon(darkFolder + "machineLeftIcon.png");
    rightIcon = new QIcon(darkFolder + "machineRightIcon.png");
    upIcon = new QIcon(darkFolder + "machineUpIcon.png");
    downIcon = new QIcon(darkFolder + "machineDownIcon.png");

    setSpeedBtn = new MV_QPushButton("Set Speed", "setSpeedBtn", darkFolder + "machineKeypadSpeedIcon.png",
                                     QSize(168, 25), QSize(168, 25), this, true, true, QString());
    xBtn = jogToggle(this, "xBtn", "machineXBtnIcon.png");
    yBtn = jogToggle(this, "yBtn", "machineYBtnIcon.png");
    zBtn = jogToggle(this, "zBtn", "machineZBtnIcon.png");
    plusBtn = jogButton(this, "plusBtn", "machineUpIcon.png");
    home = jogButton(this, "home", "machineHomeIcon.png");
    minusBtn = jogButton(this, "minusBtn", "machineDownIcon.png");
    oneBtn = jogToggle(this, "oneBtn", "machine1mmIcon.png");
    tenBtn = jogToggle(this, "tenBtn", "machine10mmIcon.png");
    hunBtn = jogToggle(this, "hunBtn", "machine100mmIcon.png");

    auto *grid = new QGridLayout(this);
    grid->addWidget(setSpeedBtn, 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(xBtn, 1, 0);
    grid->addWidget(yBtn, 1, 1);
    grid->addWidget(zBtn, 1, 2);
    grid->addWidget(plusBtn, 2, 0);
    grid->addWidget(home, 2, 1);
    grid->addWidget(minusBtn, 2, 2);
    grid->addWidget(oneBtn, 3, 0);
    grid->addWidget(tenBtn, 3, 1);
    grid->addWidget(hunBtn, 3, 2);
}

RotaryGroupBox::RotaryGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void RotaryGroupBox::buildUi()
{
    rotarySwitchCB = new MV_QCheckBox("Rotary Attachment", "rotarySwitchCB", QSize(40, 20), this, 0, true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(rotarySwitchCB, 0, Qt::AlignRight);
}

LaserControlGroupBox::LaserControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void LaserControlGroupBox::buildUi()
{
    laserSlider = new MV_QSlider("Laser Power", "laserSlider", SliderRange{0, 100, 1, 50}, 12, 10, 150,
                                 this, Qt::Horizontal, true);
    laserSwitchCB = new MV_QCheckBox("Laser", "laserSwitchCB", QSize(40, 20), this, 0, true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(laserSlider);
    layout->addWidget(laserSwitchCB);
}

StateButtonGB::StateButtonGB(QWidget *parent)
    : QGroupBox(parent)
{
}

void StateButtonGB::createStateButtons()
{
    // The dark theme shows one picture on all four; the light theme gives each its own.
    bulbBtn = jogButton(this, "bulbBtn", "machineZBtnIcon.png");
    compressorBtn = jogButton(this, "compressorBtn", "machineZBtnIcon.png");
    exhaustBtn = jogButton(this, "exhaustBtn", "machineZBtnIcon.png");
    zAxisBtn = jogButton(this, "zAxisBtn", "machineZBtnIcon.png");
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(bulbBtn);
    layout->addWidget(compressorBtn);
    layout->addWidget(exhaustBtn);
    layout->addWidget(zAxisBtn);
}

MachineControlGroupBox::MachineControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void MachineControlGroupBox::buildUi()
{
    machineDisconnectGroupBox = new MachineDisconnectGroupBox(this);
    machineDisconnectGroupBox->buildUi();
    motorControlGroupBox = new MotorControlGroupBox(this);
    motorControlGroupBox->buildUi();
    rotaryGroupBox = new RotaryGroupBox(this);
    rotaryGroupBox->buildUi();
    laserControlGroupBox = new LaserControlGroupBox(this);
    laserControlGroupBox->buildUi();
    stateButtonGB = new StateButtonGB(this);
    stateButtonGB->createStateButtons();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(machineDisconnectGroupBox);
    layout->addWidget(motorControlGroupBox);
    layout->addWidget(rotaryGroupBox);
    layout->addWidget(laserControlGroupBox);
    layout->addWidget(stateButtonGB);
}

MachineDisplayGroupBox::MachineDisplayGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

MachineWidget::MachineWidget(QWidget *parent)
    : QFrame(parent)
{
    buildUi();
    machineControlGroupBox->hide();
    machineDisplayGroupBox->hide();
    applyDropShadow(this, 10, QColor(63, 63, 63, 180), QPoint(0, 0));
    setFrameShape(QFrame::NoFrame);
    setStyleSheet("QGroupBox{background:rgb(109,109,109); border:0px solid black;border-radius:10px;}");
}

void MachineWidget::buildUi()
{
    machineConnectGroupBox = new MachineConnectGroupBox(this);
    machineConnectGroupBox->buildUi();
    machineConnectGroupBox->setFixedWidth(252);
    machineControlGroupBox = new MachineControlGroupBox(this);
    machineControlGroupBox->buildUi();
    machineControlGroupBox->setFixedWidth(265);
    machineControlGroupBox->setStyleSheet(
        "MachineControlGroupBox{background: #6D6D6D;border:none;border-radius:10px;}");
    machineDisplayGroupBox = new MachineDisplayGroupBox(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(machineConnectGroupBox);
    layout->addWidget(machineControlGroupBox);
    layout->addWidget(machineDisplayGroupBox);
}
