#include "platform/downloadserver.h"

#include "platform/workingdir.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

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

namespace {

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

QNetworkRequest downloadRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed by the download itself, each checked like the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QUrl redirectTarget(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status / 100 != 3 || target.isEmpty())
        return QUrl();
    return reply->url().resolved(target);
}

QString checkRedirect(QStringList *visited, const QUrl &target)
{
    QString why;
    if (!isAllowedDownloadUrl(target, &why))
        return QStringLiteral("redirected to a refused address: ") + why;
    const QString next = target.toString();
    if (visited->contains(next))
        return QStringLiteral("redirect loop: %1 leads back to an address already visited").arg(next);
    if (visited->size() > MaxDownloadRedirects)
        return QStringLiteral("redirect loop: more than %1 redirects").arg(MaxDownloadRedirects);
    visited->append(next);
    return QString();
}

QString downloadSizeProblem(const QNetworkReply *reply, qint64 received, qint64 cap)
{
    if (received > cap)
        return QStringLiteral("the download grew to more than the %1 allowed").arg(sizeText(cap));
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (received == 0 && known && announced > cap)
        return QStringLiteral("the server announces %1 bytes, more than the %2 allowed").arg(announced).arg(sizeText(cap));
    return QString();
}

QString downloadFailure(const QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299)
        return QString();
    // No final reply came (Qt then leaves the status at 100 or unset).
    if (status < 200)
        return QStringLiteral("the server sent no reply");
    return QStringLiteral("the server replied %1 %2")
        .arg(status)
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
        .trimmed();
}

} // namespace platform
