#pragma once
#include "machine/machinestatus.h"

#include <QObject>

class CentralWindow;
class CentralWindowController;

// Controller of the machine panel and the run overlay.
class MachinePanelController : public QObject
{
    Q_OBJECT
public:
    explicit MachinePanelController(CentralWindowController *parent);

    CentralWindowController *centralWindowController = nullptr;
    CentralWindow *centralWindow = nullptr;

    // Applies machine model 0, 1 or 2 to the panel: the travel speed default and the widgets of
    // the model with WiFi, the machine's card and the state switches (model 2 only).
    void updateMachineModel(int model);

public slots:
    void onMachineConnected(MachineModel model);
    void onMachineDisconnected();
    void progressDataReceived(int value);
};
