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

public slots:
    void onMachineConnected(MachineModel model);
    void onMachineDisconnected();
    void progressDataReceived(int value);
};
