#pragma once
#include <QHostAddress>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace platform {

// Built-in address of the maker's download folder.
extern const char *const DefaultDownloadServer;
// Setting file in the working directory whose first line replaces the built-in address.
extern const char *const DownloadServerFile;

// The address of the maker's download folder (without a trailing "/").
QUrl downloadServerUrl();

// Whether a download may be fetched from `url`: https to any host, plain http only to
// 127.0.0.1. `reason` receives why an address is refused.
bool isAllowedDownloadUrl(const QUrl &url, QString *reason = nullptr);

// Redirects a download follows in a row at most.
constexpr int MaxDownloadRedirects = 10;

// A request for a download from `url`. Qt does not follow its redirects: the download checks
// each one (checkRedirect) and asks the next address itself.
QNetworkRequest downloadRequest(const QUrl &url);

// Body bytes a download's reply holds unread at most: the transfer waits for the reader, so what
// arrives faster than it is stored waits outside the program, and a download that stops at its
// cap reads no further.
constexpr qint64 DownloadReadBufferBytes = 256 * 1024;

// Starts the transfer of `request` with the read buffer of a download.
QNetworkReply *startDownload(QNetworkAccessManager &network, const QNetworkRequest &request);

// Where a reply redirects to, resolved against its address; empty when it is no redirect.
QUrl redirectTarget(const QNetworkReply *reply);

// Whether a download may follow a redirect to `target`, or why not: the address must be
// allowed, new to the download (else it is a loop) and at most `MaxDownloadRedirects` redirects
// may follow each other. `visited` holds the addresses so far, the first one included, and
// receives `target` when it may be followed.
QString checkRedirect(QStringList *visited, const QUrl &target);

// The kind of network an address belongs to. IPv4 addresses within IPv6 count as IPv4.
enum class AddressKind {
    Public,
    Private,   // 10/8, 172.16/12, 192.168/16, fc00::/7 and the old fec0::/10
    LinkLocal, // 169.254/16, fe80::/10
    Loopback,  // this machine: 127/8, 0/8, ::1, ::
};
AddressKind addressKind(const QHostAddress &address);

// Why a redirect from a host with the addresses `from` may not lead to a host with the addresses
// `to`, or empty when it may: a redirect leads into a private, link-local or loopback network
// only from an address of that same kind. A host without addresses counts as public.
QString inwardRedirectProblem(const QList<QHostAddress> &from, const QList<QHostAddress> &to);

// Looks up the addresses of the hosts of `from`, where a redirect came from, and of `to`, where
// it leads, and then calls `done` in `context`'s thread with why the redirect may not be followed
// (inwardRedirectProblem, or a target without an address), or an empty text. `done` is not
// called once `context` is gone.
void checkRedirectAddresses(const QUrl &from, const QUrl &to, QObject *context,
                            std::function<void(const QString &refusal)> done);

// Why a download must stop because of its size, or empty while it may go on. `received` counts
// the body bytes including those about to be stored; while it is 0, before the body, a length
// the server announces (Content-Length) above `cap` is refused.
QString downloadSizeProblem(const QNetworkReply *reply, qint64 received, qint64 cap);

// Why a finished download failed, or empty when it arrived: the network error, no reply at all,
// or a status other than 2xx.
QString downloadFailure(const QNetworkReply *reply);

} // namespace platform
