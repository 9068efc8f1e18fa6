#pragma once
// The maker's update feed (updates.json): the firmware version published for this
// application's controller board, compared with the version the application was made for.
#include <QByteArray>
#include <QString>

namespace updatefeed {

// The board this application serves and the firmware version it was made for.
extern const char *const BoardKey;
extern const char *const InstalledVersion;
// The feed's file name on the server and in the data folder.
extern const char *const FeedFileName;

struct Reading
{
    enum Outcome { InvalidJson, BoardMissing, UpdateAvailable, UpToDate };
    Outcome outcome = InvalidJson;
    QString version;      // "boards" -> board -> "version"
    QString firmwareUrl;  // "boards" -> board -> "firmwareUrl"
};

// Reads the feed's entry of the board and compares its version with the installed one.
Reading readFeed(const QByteArray &json);

// Whether `published` is a newer version than `installed`, comparing the numbers of the dotted
// parts (1.0.10 is newer than 1.0.2, 1.0.2.0 is the same as 1.0.2). A version that is empty or not made of numbers alone is
// never newer.
bool isNewerVersion(const QString &published, const QString &installed);

} // namespace updatefeed
