/*
 * Keeps fetching the system's interfaces apart from choosing among them, so the choice depends
 * only on the list given.
 */
#include "platform/localaddress.h"

#include <QHostAddress>

namespace platform {

QString firstIPv4Address(const QList<QNetworkInterface> &interfaces)
{
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        // An interface can be up yet not running, as with its cable unplugged.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // An interface with only IPv6 entries returns nothing here, and the search goes on to
            // the next.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return QString();
}

QString localIPv4Address()
{
    return firstIPv4Address(QNetworkInterface::allInterfaces());
}

} // namespace platform
