#include "leftpanel/updatefeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

namespace updatefeed {

const char *const BoardKey = "v14";
const char *const InstalledVersion = "1.0.2";
const char *const FeedFileName = "updates.json";

namespace {

// The version number of a text made only of dotted numbers; null for anything else.
QVersionNumber strictVersion(const QString &text)
{
    int suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    return suffix == text.size() ? version : QVersionNumber();
}

} // namespace

bool isNewerVersion(const QString &published, const QString &installed)
{
    const QVersionNumber newer = strictVersion(published);
    const QVersionNumber current = strictVersion(installed);
    return !newer.isNull() && !current.isNull() && QVersionNumber::compare(newer.normalized(), current.normalized()) > 0;
}

Reading readFeed(const QByteArray &json)
{
    Reading reading;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull() || !document.isObject())
        return reading;
    const QJsonObject boards = document.object().value(QStringLiteral("boards")).toObject();
    const QString board = QString::fromLatin1(BoardKey);
    if (!boards.contains(board)) {
        reading.outcome = Reading::BoardMissing;
        return reading;
    }
    const QJsonObject entry = boards.value(board).toObject();
    reading.version = entry.value(QStringLiteral("version")).toString();
    reading.firmwareUrl = entry.value(QStringLiteral("firmwareUrl")).toString();
    reading.outcome = isNewerVersion(reading.version, QString::fromLatin1(InstalledVersion))
                          ? Reading::UpdateAvailable
                          : Reading::UpToDate;
    return reading;
}

} // namespace updatefeed
