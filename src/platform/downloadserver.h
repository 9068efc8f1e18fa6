#pragma once
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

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

// Where a reply redirects to, resolved against its address; empty when it is no redirect.
QUrl redirectTarget(const QNetworkReply *reply);

// Whether a download may follow a redirect to `target`, or why not: the address must be
// allowed, new to the download (else it is a loop) and at most `MaxDownloadRedirects` redirects
// may follow each other. `visited` holds the addresses so far, the first one included, and
// receives `target` when it may be followed.
QString checkRedirect(QStringList *visited, const QUrl &target);

// Why a download must stop because of its size, or empty while it may go on. `received` counts
// the body bytes including those about to be stored; while it is 0, before the body, a length
// the server announces (Content-Length) above `cap` is refused.
QString downloadSizeProblem(const QNetworkReply *reply, qint64 received, qint64 cap);

// Why a finished download failed, or empty when it arrived: the network error, no reply at all,
// or a status other than 2xx.
QString downloadFailure(const QNetworkReply *reply);

} // namespace platform
