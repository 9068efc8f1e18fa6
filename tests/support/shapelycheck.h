#pragma once
// Runs a checker script of tests/data with Debian's python3 on cases written as JSON, and reads
// its "PASS name" / "FAIL name: reason" lines.
#include <QJsonArray>
#include <QList>
#include <QPolygonF>
#include <QString>
#include <QStringList>

namespace vt {

struct ScriptCheck
{
    // Set when the check could not run (python3 or python3-shapely missing).
    QString skipReason;
    // Set when the script itself failed to run to the end.
    QString error;
    QStringList failures;
    int passed = 0;
};

// Rings as JSON: a list of [x, y] lists.
QJsonArray ringsJson(const QList<QPolygonF> &rings);

// script: relative to tests/data; fileName: the JSON file written to the test artefacts folder.
ScriptCheck runScriptCheck(const QString &script, const QJsonArray &cases, const QString &fileName);

} // namespace vt
