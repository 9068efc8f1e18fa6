#pragma once
// Everything about the machine that outlives a single message: the link status word, the
// machine model with its work area, and the serial port with the thread it lives in.
#include "machine/machinestatus.h"

#include <QObject>
#include <atomic>

class MV_QSerialPort;
class SerialThread;

class Machine : public QObject
{
    Q_OBJECT
public:
    Machine();
    ~Machine() override;

    // Sets the model index; 0, 1 and 2 also set the work area, any other value keeps it.
    void setModel(int model);

    // One of the MachineStatus values; read and written from the GUI and the serial thread.
    std::atomic<int> machineStatus{NotConnected};
    MV_QSerialPort *serialPort = nullptr;
    SerialThread *serialThread = nullptr;
    int machineModel = 1;
    double workAreaWidth = 610;
    double workAreaHeight = 458;
};
