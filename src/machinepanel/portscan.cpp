/*
 * Lists serial ports, picks out those that belong to the machine and describes them as text.
 * Entries come from the installed provider or, without one, from the system plus the extra device
 * paths. isMachinePort is the shared test: scanMachinePorts reaches it through machinePortNames,
 * and deviceOverviewText uses it to mark lines. The provider is shared state without a lock, so
 * set it before scanning and not from another thread.
 */
#include "machinepanel/portscan.h"

#include "machine/extraports.h"

#include <QDebug>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

SerialPortProvider &providerSlot()
{
    static SerialPortProvider provider;
    return provider;
}

bool mayOpen(const QString &path)
{
#ifdef Q_OS_UNIX
    // On Unix this asks for the real user's read and write permission without opening the device.
    // Elsewhere the answer is always true.
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

QString hex4(quint16 value)
{
    // Pads to four digits, so 0x403 gives "0403".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QList<SerialPortEntry> systemSerialPorts()
{
    QList<SerialPortEntry> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortEntry entry;
        entry.portName = info.portName();
        entry.systemLocation = info.systemLocation();
        entry.hasVendorId = info.hasVendorIdentifier();
        entry.hasProductId = info.hasProductIdentifier();
        entry.vendorId = info.vendorIdentifier();
        entry.productId = info.productIdentifier();
        entry.busy = info.isBusy();
        entry.accessible = mayOpen(entry.systemLocation);
        ports.append(entry);
    }
    for (const QString &path : extraMachinePorts()) {
        if (!QFileInfo::exists(path))
            continue;
        // The USB fields and busy keep their false and zero defaults; extra alone makes
        // isMachinePort accept this entry.
        SerialPortEntry entry;
        entry.portName = path;
        entry.systemLocation = path;
        entry.accessible = mayOpen(path);
        entry.extra = true;
        ports.append(entry);
    }
    return ports;
}

void setSerialPortProvider(SerialPortProvider provider)
{
    providerSlot() = std::move(provider);
}

QList<SerialPortEntry> availableSerialPorts()
{
    const SerialPortProvider &provider = providerSlot();
    // An empty std::function tests false, which selects the system's list.
    return provider ? provider() : systemSerialPorts();
}

bool isMachineBridge(quint16 vendorId, quint16 productId)
{
    // The ids count only as pairs: 0x1A86 with 0x6001 is no match.
    return (vendorId == 0x1A86 && productId == 0x7523) || (vendorId == 0x0403 && productId == 0x6001)
        || (vendorId == 0x0483 && productId == 0x5740);
}

bool isMachinePort(const SerialPortEntry &entry)
{
    return entry.extra
        || (entry.hasVendorId && entry.hasProductId && isMachineBridge(entry.vendorId, entry.productId));
}

QStringList machinePortNames(const QList<SerialPortEntry> &ports)
{
    QStringList names;
    for (const SerialPortEntry &entry : ports) {
        // Accessibility is not tested here, so a port that the user may not open is still offered.
        if (isMachinePort(entry) && !entry.busy)
            names.append(entry.portName);
        qDebug() << "Port Info:" << entry.vendorId << entry.productId << entry.portName;
    }
    qDebug() << "availablePortsList ::" << names;
    return names;
}

QStringList scanMachinePorts()
{
    return machinePortNames(availableSerialPorts());
}

bool currentUserInGroup(const char *groupName)
{
#ifdef Q_OS_UNIX
    const struct group *entry = ::getgrnam(groupName);
    if (!entry)
        return false;
    const gid_t wanted = entry->gr_gid;
    // The process's own group ids are compared first, because getgroups need not include the
    // effective one.
    if (::getegid() == wanted || ::getgid() == wanted)
        return true;
    // A size of 0 only asks for the number of supplementary groups, which sizes the vector for the
    // second call.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    // If the second call fails, got is -1, the loop does not run and the result is false.
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == wanted)
            return true;
    return false;
#else
    Q_UNUSED(groupName);
    return true;
#endif
}

QString deviceOverviewText(const QList<SerialPortEntry> &ports, bool userInDialout)
{
    if (ports.isEmpty())
        return QStringLiteral("No serial ports were found.");
    QStringList lines;
    bool refused = false;
    for (const SerialPortEntry &entry : ports) {
        QString line = entry.portName;
        // Extra ports use their path as name and location, so the path is not shown twice.
        if (entry.systemLocation != entry.portName && !entry.systemLocation.isEmpty())
            line += QStringLiteral(" (%1)").arg(entry.systemLocation);
        if (entry.hasVendorId && entry.hasProductId)
            line += QStringLiteral("  USB %1:%2").arg(hex4(entry.vendorId), hex4(entry.productId));
        else if (!entry.extra)
            line += QStringLiteral("  no USB ids");
        if (isMachinePort(entry))
            line += QStringLiteral("  - the machine");
        if (entry.busy)
            line += QStringLiteral(", in use by another program");
        if (!entry.accessible) {
            line += QStringLiteral(", you may not open it");
            refused = true;
        }
        lines.append(line);
    }
    QString text = lines.join(QLatin1Char('\n'));
    // The advice needs both conditions: a group member who is refused access has some other
    // obstacle that joining would not remove.
    if (refused && !userInDialout)
        text += QStringLiteral("\n\nYour user is not in the dialout group, which may open serial devices. "
                               "Ask your administrator to add you to it, then log in again.");
    return text;
}
