/*
 * Decides which addresses a download may use and judges its replies. The base address comes from
 * downloadServerUrl, and startDownload begins a transfer with a bounded buffer. When
 * redirectTarget finds a redirect, checkRedirect tests the address itself and
 * checkRedirectAddresses the network behind it, before the next request. downloadSizeProblem
 * watches the transfer and downloadFailure judges its end. The redirect, size and result checks
 * answer with a text that is empty when nothing stands in the way.
 */
#include "platform/downloadserver.h"

#include "platform/workingdir.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

const char *const DefaultDownloadServer = "https://downloads.vantrel.invalid/library";
const char *const DownloadServerFile = "downloadServer.txt";

// The setting file is read at each call, so an edit counts from the next call on. A missing file
// or a blank first line leaves the built-in address.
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
    // Strict parsing turns a malformed address into an invalid QUrl instead of repairing it, and
    // isAllowedDownloadUrl then refuses it.
    return QUrl(address, QUrl::StrictMode);
}

// The plain http test comes before the general scheme test, so that such an address gets its own
// reason. The host is compared as text: the name localhost does not count as 127.0.0.1.
bool isAllowedDownloadUrl(const QUrl &url, QString *reason)
{
    QString why;
    if (!url.isValid() || url.host().isEmpty())
        why = QStringLiteral("invalid download address \"%1\"").arg(url.toString());
    else if (url.scheme() == QLatin1String("http") && url.host() != QLatin1String("127.0.0.1"))
        why = QStringLiteral("plain http is refused for %1").arg(url.host());
    else if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        why = QStringLiteral("unsupported download address \"%1\"").arg(url.toString());
    // Also written on success, as an empty text, so no reason from an earlier call remains.
    if (reason)
        *reason = why;
    return why.isEmpty();
}

namespace {

// Whole megabytes are shown without decimals: 2097152 gives "2 MB", 1572864 gives "1.5 MB" and
// 1000 gives "1000 bytes".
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

QNetworkReply *startDownload(QNetworkAccessManager &network, const QNetworkRequest &request)
{
    QNetworkReply *reply = network.get(request);
    // Set before the transfer starts (it starts once the event loop runs again).
    reply->setReadBufferSize(DownloadReadBufferBytes);
    return reply;
}

QUrl redirectTarget(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Both are needed: a 304 is a 3xx status but names no target. Without any reply the status is
    // 0.
    if (status / 100 != 3 || target.isEmpty())
        return QUrl();
    // The target may be relative, such as "/files/a", and then takes scheme and host from the
    // reply's own address.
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
    // visited also holds the first address, so after ten redirects it has 11 entries and the
    // eleventh redirect is refused.
    if (visited->size() > MaxDownloadRedirects)
        return QStringLiteral("redirect loop: more than %1 redirects").arg(MaxDownloadRedirects);
    visited->append(next);
    return QString();
}

AddressKind addressKind(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) {
        const quint32 first = v4 >> 24;
        if (first == 127 || first == 0)
            return AddressKind::Loopback;
        if (first == 10 || (v4 >> 20) == 0xac1 || (v4 >> 16) == 0xc0a8)
            return AddressKind::Private;
        if ((v4 >> 16) == 0xa9fe)
            return AddressKind::LinkLocal;
        return AddressKind::Public;
    }
    // An address that is neither IPv4 nor IPv6, such as a null one, ends here.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return AddressKind::Public;
    if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6))
        return AddressKind::Loopback;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // The mask 0xfe accepts both fc and fd. After fe the top two bits of the second byte decide:
    // 11 is fec0::/10, and 10 is the link-local range tested next.
    if ((bytes[0] & 0xfe) == 0xfc || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0xc0))
        return AddressKind::Private;
    if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80)
        return AddressKind::LinkLocal;
    return AddressKind::Public;
}

// One unfit address in `to` is enough to refuse, whatever the others are. An empty `to` raises no
// objection, so checkRedirectAddresses handles that case before it calls this.
QString inwardRedirectProblem(const QList<QHostAddress> &from, const QList<QHostAddress> &to)
{
    // One bit per kind of the origin's addresses.
    unsigned originKinds = 0;
    for (const QHostAddress &address : from)
        originKinds |= 1u << unsigned(addressKind(address));
    for (const QHostAddress &address : to) {
        const AddressKind kind = addressKind(address);
        // Kinds must match exactly: a private origin may lead to a private address but not to a
        // loopback one.
        if (kind == AddressKind::Public || (originKinds & (1u << unsigned(kind))) != 0)
            continue;
        const char *name = kind == AddressKind::Private     ? "a private"
                           : kind == AddressKind::LinkLocal ? "a link-local"
                                                            : "a loopback";
        return QStringLiteral("redirected to %1 address (%2)").arg(QLatin1String(name), address.toString());
    }
    return QString();
}

// The lookups run one after the other and answer later, so the next request has to wait for
// `done`. Host names and addresses are captured by value because this call has returned by then.
// An origin that cannot be resolved yields an empty list and so permits public targets only.
void checkRedirectAddresses(const QUrl &from, const QUrl &to, QObject *context,
                            std::function<void(const QString &refusal)> done)
{
    const QString target = to.host();
    QHostInfo::lookupHost(from.host(), context, [target, context, done](const QHostInfo &origin) {
        const QList<QHostAddress> originAddresses = origin.addresses();
        QHostInfo::lookupHost(target, context, [target, originAddresses, done](const QHostInfo &destination) {
            if (destination.addresses().isEmpty())
                done(QStringLiteral("redirected to %1, whose address cannot be found").arg(target));
            else
                done(inwardRedirectProblem(originAddresses, destination.addresses()));
        });
    });
}

QString downloadSizeProblem(const QNetworkReply *reply, qint64 received, qint64 cap)
{
    // Catches a body whose length was not announced or was announced too low. Exactly `cap` bytes
    // are still allowed.
    if (received > cap)
        return QStringLiteral("the download grew to more than the %1 allowed").arg(sizeText(cap));
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (received == 0 && known && announced > cap)
        return QStringLiteral("the server announces %1 bytes, more than the %2 allowed").arg(announced).arg(sizeText(cap));
    return QString();
}

// With redirects left to the caller, a 3xx reply counts as a failure here, so redirectTarget has
// to be asked first.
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
    // The reason phrase may be empty, and trimmed() then removes the space left after the status.
    return QStringLiteral("the server replied %1 %2")
        .arg(status)
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
        .trimmed();
}

} // namespace platform
