#pragma once
#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace platform {

// The PC's own IPv4 address: the first IPv4 address of the first interface that is up, running
// and not a loopback interface; empty when there is none.
QString localIPv4Address();
// The same choice over a given list of interfaces (in the system's order).
QString firstIPv4Address(const QList<QNetworkInterface> &interfaces);

} // namespace platform
