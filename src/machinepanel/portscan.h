#pragma once
// The serial ports the machine panel offers: the system's ports whose USB bridge is one of the
// machine's, plus the device paths of VANTREL_EXTRA_PORTS (a simulated machine on a
// pseudo-terminal has no USB ids). The list comes from a provider that tests replace.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct SerialPortEntry
{
    // The name the port list shows and the link opens ("ttyUSB0", or a full device path).
    QString portName;
    QString systemLocation;
    bool hasVendorId = false;
    bool hasProductId = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    // Held by another program (as far as the system can tell).
    bool busy = false;
    // The user may open the device for reading and writing.
    bool accessible = true;
    // Named in VANTREL_EXTRA_PORTS.
    bool extra = false;
};

using SerialPortProvider = std::function<QList<SerialPortEntry>()>;

// The system's serial ports followed by the existing extra device paths.
QList<SerialPortEntry> systemSerialPorts();
// Replaces the source of the port list; an empty provider restores the system's.
void setSerialPortProvider(SerialPortProvider provider);
QList<SerialPortEntry> availableSerialPorts();

// Whether the USB vendor and product ids are those of one of the machine's serial bridges.
bool isMachineBridge(quint16 vendorId, quint16 productId);
bool isMachinePort(const SerialPortEntry &entry);
// The names of the machine's ports that no other program holds, in the order given; writes one
// "Port Info:" debug line per port.
QStringList machinePortNames(const QList<SerialPortEntry> &ports);
// The port scan: machinePortNames of the available ports.
QStringList scanMachinePorts();

// Whether the user running the program belongs to the named group.
bool currentUserInGroup(const char *groupName);
// The text of the device overview box: each port with its USB ids, the machine's marked, and
// a note where the user may not open a device.
QString deviceOverviewText(const QList<SerialPortEntry> &ports, bool userInDialout);
