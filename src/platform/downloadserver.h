#pragma once
#include <QString>
#include <QUrl>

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

} // namespace platform
