#include "platform/downloadserver.h"

#include "platform/workingdir.h"

#include <QFile>

namespace platform {

const char *const DefaultDownloadServer = "https://downloads.vantrel.invalid/library";
const char *const DownloadServerFile = "downloadServer.txt";

QUrl downloadServerUrl()
{
    QString address = QString::fromLatin1(DefaultDownloadServer);
    QFile file(settingsFilePath(QString::fromLatin1(DownloadServerFile)));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            address = line;
    }
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return QUrl(address, QUrl::StrictMode);
}

bool isAllowedDownloadUrl(const QUrl &url, QString *reason)
{
    QString why;
    if (!url.isValid() || url.host().isEmpty())
        why = QStringLiteral("invalid download address \"%1\"").arg(url.toString());
    else if (url.scheme() == QLatin1String("http") && url.host() != QLatin1String("127.0.0.1"))
        why = QStringLiteral("plain http is refused for %1").arg(url.host());
    else if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        why = QStringLiteral("unsupported download address \"%1\"").arg(url.toString());
    if (reason)
        *reason = why;
    return why.isEmpty();
}

} // namespace platform
