/*
 * Reads the published firmware version of one board from JSON and decides whether it is newer than
 * the built-in one. readFeed finds the board's entry and passes its version to isNewerVersion,
 * which compares the two texts number by number after versionParts has split them.
 */
#include "leftpanel/updatefeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace updatefeed {

const char *const BoardKey = "v14";
const char *const InstalledVersion = "1.0.2";
const char *const FeedFileName = "updates.json";

namespace {

// The numbers of a text made only of dotted numbers, trailing zeros dropped; false for anything
// else. (QVersionNumber is not used: this compiler's optimiser breaks its inline storage.)
bool versionParts(const QString &text, QList<qulonglong> &parts)
{
    parts.clear();
    for (const QString &part : text.split(QLatin1Char('.'))) {
        // Eighteen digits always fit a qulonglong, so the conversion below cannot overflow. An
        // empty part, as in "1..2" or an empty text, is refused.
        if (part.isEmpty() || part.size() > 18)
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        parts.append(part.toULongLong());
    }
    while (!parts.isEmpty() && parts.last() == 0)
        parts.removeLast();
    return true;
}

} // namespace

bool isNewerVersion(const QString &published, const QString &installed)
{
    QList<qulonglong> newer;
    QList<qulonglong> current;
    if (!versionParts(published, newer) || !versionParts(installed, current))
        return false;
    // The shorter list is filled up with zeros, and the first difference decides: 1.1 beats 1.0.9
    // at the second number.
    for (int i = 0; i < qMax(newer.size(), current.size()); ++i) {
        const qulonglong a = newer.value(i, 0);
        const qulonglong b = current.value(i, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

Reading readFeed(const QByteArray &json)
{
    Reading reading;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // The outcome is still InvalidJson here, its default.
    if (document.isNull() || !document.isObject())
        return reading;
    const QJsonObject boards = document.object().value(QStringLiteral("boards")).toObject();
    const QString board = QString::fromLatin1(BoardKey);
    if (!boards.contains(board)) {
        reading.outcome = Reading::BoardMissing;
        return reading;
    }
    // An entry of another type becomes an empty object, so its version is empty, never newer, and
    // the outcome is UpToDate.
    const QJsonObject entry = boards.value(board).toObject();
    reading.version = entry.value(QStringLiteral("version")).toString();
    reading.firmwareUrl = entry.value(QStringLiteral("firmwareUrl")).toString();
    reading.outcome = isNewerVersion(reading.version, QString::fromLatin1(InstalledVersion))
                          ? Reading::UpdateAvailable
                          : Reading::UpToDate;
    return reading;
}

} // namespace updatefeed
