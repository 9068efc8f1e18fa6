#include "machine/machine.h"

#include "machine/mv_qserialport.h"
#include "model/laserranges.h"
#include "machine/serialthread.h"
#include "platform/threadstart.h"


Machine::Machine()
    : QObject(nullptr)
{
    qRegisterMetaType<QSerialPort::SerialPortError>("QSerialPort::SerialPortError");
    qRegisterMetaType<MachineModel>("MachineModel");
    serialPort = new MV_QSerialPort(this, nullptr);
    serialThread = new SerialThread(this);
    serialPort->moveToThread(serialThread);
    platform::giveWorkerStack(serialThread);
    serialThread->start(QThread::InheritPriority);
    laserranges::setWorkArea(workAreaWidth, workAreaHeight);
}

Machine::~Machine()
{
    // The port is closed and deleted in its own thread, then the thread is asked to quit.
    if (serialThread->isRunning()) {
        serialPort->closeAndDelete();
        serialThread->quit();
        serialThread->wait();
    } else {
        delete serialPort;
    }
    serialPort = nullptr;
}

void Machine::setModel(int model)
{
    machineModel = model;
    switch (model) {
    case 0:
        workAreaWidth = 210;
        workAreaHeight = 297;
        break;
    case 1:
        workAreaWidth = 610;
        workAreaHeight = 458;
        break;
    case 2:
        workAreaWidth = 1300;
        workAreaHeight = 920;
        break;
    default:
        break;
    }
    // A jog goes no farther than the work area.
    laserranges::setWorkArea(workAreaWidth, workAreaHeight);
}
