#pragma once
// The real link (Machine, its serial thread and MachineController) wired to a simulated
// machine, with every message box answered by a recorder.
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/mv_qserialport.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"

#include <QSignalSpy>
#include <QTest>

struct LinkFixture
{
    PromptRecorder prompts;
    SimulatedMachine sim;
    Machine machine;
    MachineController controller {&machine, nullptr, nullptr};
    QSignalSpy connected {&controller, &MachineController::machineConnectedSignal};
    QSignalSpy disconnected {&controller, &MachineController::machineDisconnectedSignal};

    int status() const { return machine.machineStatus.load(); }
    MV_QSerialPort *port() const { return machine.serialPort; }

    // Connects and waits for the machine's acknowledgement of "*".
    bool connectLink()
    {
        const int before = connected.count();
        controller.serialPortConnect(sim.portName());
        return QTest::qWaitFor([&] { return connected.count() > before && status() == Ready; }, 5000);
    }

    bool waitStatus(int value, int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return status() == value; }, timeoutMs);
    }

    static QString jobStream(int length, quint32 seed = 7) { return SimulatedMachine::jobStream(length, seed); }
};
