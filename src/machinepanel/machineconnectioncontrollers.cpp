/*
 * Passes clicks and choices in the two connection boxes on as signals, and opens no port itself.
 * The port list is the source of the port name: a change of its current text is copied into the
 * disconnect box, so the connected page names the same port that a connect request carries. Both
 * boxes must be built, and the panel controller's box pointers set, before these controllers are
 * constructed.
 */
#include "machinepanel/machineconnectioncontrollers.h"

#include "app/prompt.h"
#include "machinepanel/machinepanelcontroller.h"
#include "machinepanel/machinewidget.h"
#include "machinepanel/portscan.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>

MachineConnectController::MachineConnectController(MachinePanelController *panel, MachineConnectGroupBox *box,
                                                   QObject *parent)
    : QObject(parent)
    , machinePanelController(panel)
    , machineConnectGroupBox(box)
{
    // MachineConnectGroupBox::setMachineModel() blocks this signal while it sets the combo, so a
    // model applied by the program does not come back as a user's choice.
    connect(box->machineModelCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), box->machineModelCombo,
            [this](int index) { emit machineModelChanged(index); });
    connect(box->serialConnectBtn, &QAbstractButton::clicked, this, &MachineConnectController::connectToMachine);
    connect(box->serialRefreshBtn, &QAbstractButton::clicked, this, &MachineConnectController::serialRefreshBtnFn);
    connect(box->serialDeviceManagerBtn, &QAbstractButton::clicked, this,
            &MachineConnectController::openDeviceManager);
    connect(box->serialCombo, &QComboBox::currentTextChanged, box->serialCombo,
            [this](const QString &text) { showPortName(text); });
    // The list was filled before this controller existed: the connected page names its port too.
    showPortName(box->serialCombo->currentText());
}

void MachineConnectController::showPortName(const QString &portName)
{
    MachineDisconnectGroupBox *disconnectBox = machinePanelController->machineDisconnectGroupBox;
    disconnectBox->portName = portName;
    disconnectBox->updateConnectionLabel();
}

// The text is read at the click, so the request names whichever port is current then.
void MachineConnectController::connectToMachine()
{
    emit machineConnect(machineConnectGroupBox->serialCombo->currentText());
}

void MachineConnectController::openDeviceManager()
{
    const QString text = deviceOverviewText(availableSerialPorts(), currentUserInGroup("dialout"));
    Prompt::information(machineConnectGroupBox->window(), QStringLiteral("Serial Ports"), text);
}

void MachineConnectController::serialRefreshBtnFn()
{
    MV_QComboBox *combo = machineConnectGroupBox->serialCombo;
    // Clearing drops the earlier choice and blanks the port name through currentTextChanged;
    // addItems() then makes the first port found current, which sets the name again.
    combo->clear();
    const QStringList ports = scanMachinePorts();
    qDebug() << "serialPortsStrList ::" << ports;
    combo->addItems(ports);
    qDebug() << "Items in combobox:";
    for (int i = 0; i < combo->count(); ++i)
        qDebug() << combo->itemText(i);
    // With an empty list there is no port name to send, so connecting stays disabled until a
    // reload finds one.
    machineConnectGroupBox->serialConnectBtn->setEnabled(!ports.isEmpty());
}

MachineDisconnectController::MachineDisconnectController(MachinePanelController *panel,
                                                         MachineDisconnectGroupBox *box, QObject *parent)
    : QObject(parent)
    , machinePanelController(panel)
    , machineDisconnectGroupBox(box)
{
    connect(box->serialDisconnectBtn, &QAbstractButton::clicked, this, &MachineDisconnectController::disconnectMachine);
}

// Only asks for the disconnection; the pages are switched in
// MachinePanelController::onMachineDisconnected().
void MachineDisconnectController::disconnectMachine()
{
    emit machineDisconnect();
}
