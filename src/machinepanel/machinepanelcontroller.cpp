#include "machinepanel/machinepanelcontroller.h"

#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/joglasercontrollers.h"
#include "machinepanel/machineconnectioncontrollers.h"
#include "machinepanel/machinewidget.h"
#include "model/laserranges.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QProgressBar>
#include <QTimer>

MachinePanelController::MachinePanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , centralWindow(parent->centralWindow)
{
    machineWidget = centralWindow->settingsAndMachineWidget->machineWidget;
    machineConnectGroupBox = machineWidget->machineConnectGroupBox;
    machineControlGroupBox = machineWidget->machineControlGroupBox;
    machineDisplayGroupBox = machineWidget->machineDisplayGroupBox;
    machineDisconnectGroupBox = machineControlGroupBox->machineDisconnectGroupBox;
    motorControlGroupBox = machineControlGroupBox->motorControlGroupBox;
    laserControlGroupBox = machineControlGroupBox->laserControlGroupBox;
    rotaryGroupBox = machineControlGroupBox->rotaryGroupBox;

    // The box controllers live as long as this controller.
    machineConnectController = new MachineConnectController(this, machineConnectGroupBox, this);
    machineDisconnectController = new MachineDisconnectController(this, machineDisconnectGroupBox, this);
    motorControlController = new MotorControlController(this, motorControlGroupBox, this);
    laserControlController = new LaserControlController(this, laserControlGroupBox, this);

    connect(machineConnectController, &MachineConnectController::machineModelChanged, centralWindowController,
            &CentralWindowController::updateMachineModel);

    // The machine reports the progress of the whole run only: the item times would repeat it.
    machineDisplayGroupBox->itemElapsedLabel->hide();
    machineDisplayGroupBox->itemRemainingLabel->hide();

    // A click on a switch asks the machine to switch; a report from the machine only sets the look.
    StateButtonGB *states = stateButtonGB();
    connect(states->bulbBtn, &QAbstractButton::clicked, this, &MachinePanelController::bulbStateBtnPressed);
    connect(states->compressorBtn, &QAbstractButton::clicked, this, &MachinePanelController::compressorStateBtnPressed);
    connect(states->exhaustBtn, &QAbstractButton::clicked, this, &MachinePanelController::exhaustStateBtnPressed);
    connect(states->zAxisBtn, &QAbstractButton::clicked, this, &MachinePanelController::zAxisStateBtnPressed);
}

StateButtonGB *MachinePanelController::stateButtonGB() const
{
    return machineControlGroupBox->stateButtonGB;
}

void MachinePanelController::updateMachineModel(int model)
{
    machineConnectGroupBox->setMachineModel(model);
    machineDisconnectGroupBox->setMachineModel(model);
    motorControlGroupBox->zBtn->setEnabled(model != 0);

    MV_QComboBox *travelSpeedCombo = motorControlGroupBox->travelSpeedCombo;
    // The model's jog speed, never above the configuration's Machine Speed, when the model
    // changes: the configuration page applies the stored model again each time it opens.
    const bool modelChanged = model != appliedModel;
    appliedModel = model;
    const laserranges::Range jogSpeed = laserranges::rangeOf(laserranges::Field::JogSpeed);
    auto showSpeed = [&](double speed) {
        if (modelChanged)
            travelSpeedCombo->setEditText(jogSpeed.text(jogSpeed.bring(speed)));
    };
    QWidget *wifiBtn = centralWindow->pathPlanningWidget->wifiBtn;
    QWidget *sendToHW = centralWindow->machineRunWidget->sendToHW;
    switch (model) {
    case 2:
        qDebug() << "MachinePanelController::updateMachineModel" << 2;
        showSpeed(100);
        wifiBtn->show();
        sendToHW->show();
        stateButtonGB()->show();
        break;
    case 1:
        qDebug() << "MachinePanelController::updateMachineModel" << 1;
        showSpeed(50);
        Q_FALLTHROUGH();
    case 0:
        wifiBtn->hide();
        sendToHW->hide();
        stateButtonGB()->hide();
        break;
    default:
        break;
    }
}

void MachinePanelController::onMachineConnected(MachineModel)
{
    machineConnectGroupBox->hide();
    machineControlGroupBox->show();
    // The run times belong to the connected page from the start: a run that begins must not
    // push the controls above them away from under the pointer.
    machineDisplayGroupBox->show();
    centralWindow->machineRunWidget->machineConnected = true;
    centralWindow->machineRunWidget->show();
    // A run cut short by an earlier disconnection is history now.
    resetProgressOverlay();
}

void MachinePanelController::onMachineDisconnected()
{
    machineConnectGroupBox->show();
    machineControlGroupBox->hide();
    centralWindow->machineRunWidget->machineConnected = false;
    centralWindow->machineRunWidget->hide();
    machineDisplayGroupBox->hide();
    // A run cut short stays where the machine last reported it, marked as not finished; reports
    // still on their way from the machine no longer move it.
    if (runClock.isValid()) {
        runClock.invalidate();
        runCutShort = true;
        centralWindow->progressBarWidget->progressLabel->setText(tr("Not finished"));
        centralWindow->progressBarWidget->show();
    } else if (!runCutShort) {
        resetProgressOverlay();
    }
}

void MachinePanelController::resetProgressOverlay()
{
    runCutShort = false;
    centralWindow->progressBarWidget->hide();
    centralWindow->progressBarWidget->progressBar->setValue(0);
    centralWindow->progressBarWidget->progressLabel->setText(tr("Progress"));
}

void MachinePanelController::onButtonStateReceived(QString text)
{
    qDebug() << "state Received" << text;
    StateButtonGB *states = stateButtonGB();
    const struct {
        QChar letter;
        QAbstractButton *button;
    } switches[] = {{QLatin1Char('b'), states->bulbBtn},
                    {QLatin1Char('c'), states->compressorBtn},
                    {QLatin1Char('e'), states->exhaustBtn},
                    {QLatin1Char('z'), states->zAxisBtn}};
    for (const auto &s : switches) {
        if (text == QString(s.letter))
            s.button->setChecked(false);
        else if (text == QString(s.letter.toUpper()))
            s.button->setChecked(true);
    }
}

void MachinePanelController::pressStateButton(QAbstractButton *button, bool checked, int onCode)
{
    button->setChecked(checked);
    // Each switch has its on code, and the next number switches it off.
    emit stateButtonChanged(checked ? onCode : onCode + 1);
}

void MachinePanelController::bulbStateBtnPressed(bool checked)
{
    pressStateButton(stateButtonGB()->bulbBtn, checked, 1);
}

void MachinePanelController::compressorStateBtnPressed(bool checked)
{
    pressStateButton(stateButtonGB()->compressorBtn, checked, 3);
}

void MachinePanelController::exhaustStateBtnPressed(bool checked)
{
    pressStateButton(stateButtonGB()->exhaustBtn, checked, 5);
}

void MachinePanelController::zAxisStateBtnPressed(bool checked)
{
    pressStateButton(stateButtonGB()->zAxisBtn, checked, 7);
}

void MachinePanelController::progressDataReceived(int value)
{
    qDebug() << "progress received";
    // After a disconnection the panel no longer follows the machine.
    if (!centralWindow->machineRunWidget->machineConnected) {
        qDebug() << "progress after the disconnection ignored:" << value;
        return;
    }
    centralWindow->machineRunWidget->hide();
    if (value <= 100) {
        centralWindow->progressBarWidget->show();
        centralWindow->progressBarWidget->progressBar->setValue(value);
        // The times of the run on the panel: the clock starts with the run's first report.
        if (!runClock.isValid())
            runClock.start();
        const long elapsed = long(runClock.elapsed());
        machineDisplayGroupBox->updateRunProgress(value, value, elapsed, elapsed);
        machineDisplayGroupBox->show();
    }
    // The machine ends a run with its report of 100; 150 ends one as well.
    if (value == 100 || value == 150) {
        runClock.invalidate();
        QTimer::singleShot(1000, this, &MachinePanelController::endOfRun);
    }
}

void MachinePanelController::endOfRun()
{
    // A new run may have started within the second.
    if (runClock.isValid() || !centralWindow->machineRunWidget->machineConnected)
        return;
    resetProgressOverlay();
    setRunOverlayVisibleForCurrentDocument();
}

void MachinePanelController::setRunOverlayVisibleForCurrentDocument()
{
    Graphics_MachineRunWidget *run = centralWindow->machineRunWidget;
    if (!run->machineConnected) {
        run->hide();
        return;
    }
    const Document *running = centralWindowController->runDocument;
    run->setVisible(!running || running == centralWindowController->currentDocument);
}
