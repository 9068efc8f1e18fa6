#pragma once
// Controller of the machine panel: creates the controllers of its boxes, applies the machine
// model to the panel and the run overlays, switches between the disconnected and the connected
// page, mirrors the machine's switches and shows the progress of a run.
#include "machine/machinestatus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class CentralWindow;
class CentralWindowController;
class LaserControlController;
class LaserControlGroupBox;
class MachineConnectController;
class MachineConnectGroupBox;
class MachineControlGroupBox;
class MachineDisconnectController;
class MachineDisconnectGroupBox;
class MachineDisplayGroupBox;
class MachineWidget;
class MotorControlController;
class MotorControlGroupBox;
class QAbstractButton;
class RotaryGroupBox;
class StateButtonGB;

class MachinePanelController : public QObject
{
    Q_OBJECT
public:
    explicit MachinePanelController(CentralWindowController *parent);

    CentralWindowController *centralWindowController = nullptr;
    MachineConnectController *machineConnectController = nullptr;
    MachineDisconnectController *machineDisconnectController = nullptr;
    MotorControlController *motorControlController = nullptr;
    LaserControlController *laserControlController = nullptr;
    CentralWindow *centralWindow = nullptr;
    MachineWidget *machineWidget = nullptr;
    MachineConnectGroupBox *machineConnectGroupBox = nullptr;
    MachineControlGroupBox *machineControlGroupBox = nullptr;
    MachineDisplayGroupBox *machineDisplayGroupBox = nullptr;
    MachineDisconnectGroupBox *machineDisconnectGroupBox = nullptr;
    MotorControlGroupBox *motorControlGroupBox = nullptr;
    LaserControlGroupBox *laserControlGroupBox = nullptr;
    RotaryGroupBox *rotaryGroupBox = nullptr;

    StateButtonGB *stateButtonGB() const;

    // Applies machine model 0, 1 or 2 to the panel: pictures and names, the Z axis, the travel
    // speed default and the widgets of the model with WiFi, the card and the switches (model 2).
    // The same model applied again keeps the travel speed the user set.
    void updateMachineModel(int model);

signals:
    // A switch command 1..8 for the machine.
    void stateButtonChanged(int);

public slots:
    void onMachineConnected(MachineModel machineModel);
    void onMachineDisconnected();
    void onButtonStateReceived(QString text);
    // A progress report of a run (per cent; 150 also ends a run).
    void progressDataReceived(int value);
    void bulbStateBtnPressed(bool checked);
    void exhaustStateBtnPressed(bool checked);
    void compressorStateBtnPressed(bool checked);
    void zAxisStateBtnPressed(bool checked);

private:
    void pressStateButton(QAbstractButton *button, bool checked, int onCode);
    void endOfRun();
    // Hides the progress overlay and returns it to its starting state.
    void resetProgressOverlay();
    void setRunOverlayVisibleForCurrentDocument();

    // Time since the first progress report of the run being made.
    QElapsedTimer runClock;
    // The link went down while a run was reported: its progress shows as not finished.
    bool runCutShort = false;
    // The model last applied to the panel, -1 before the first.
    int appliedModel = -1;
};
