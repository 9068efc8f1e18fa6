#pragma once
// The connect and disconnect boxes of the machine panel: the model combo, the port list with
// its reload and device-overview buttons, and the connect and disconnect requests that the
// machine link turns into serial commands.
#include "machine/machinestatus.h"

#include <QObject>
#include <QString>

class MachineConnectGroupBox;
class MachineDisconnectGroupBox;
class MachinePanelController;

class MachineConnectController : public QObject
{
    Q_OBJECT
public:
    MachineConnectController(MachinePanelController *panel, MachineConnectGroupBox *box,
                             QObject *parent = nullptr);

    MachinePanelController *machinePanelController = nullptr;
    MachineConnectGroupBox *machineConnectGroupBox = nullptr;

signals:
    void machineModelChanged(MachineModel currentMachineModelIndex);
    void machineConnect(QString portName);

private slots:
    void connectToMachine();
    // Shows the serial ports with their USB ids in a box of the program's own.
    void openDeviceManager();
    void serialRefreshBtnFn();

private:
    // The port the connected page names: the current one of the port list.
    void showPortName(const QString &portName);
};

class MachineDisconnectController : public QObject
{
    Q_OBJECT
public:
    MachineDisconnectController(MachinePanelController *panel, MachineDisconnectGroupBox *box,
                                QObject *parent = nullptr);

    MachinePanelController *machinePanelController = nullptr;
    MachineDisconnectGroupBox *machineDisconnectGroupBox = nullptr;

signals:
    void machineDisconnect();

private slots:
    void disconnectMachine();
};
