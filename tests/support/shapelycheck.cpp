/*
 * Hands cases to a Python checker through a JSON file and sorts its answer into passes, failures,
 * a reason to skip or an error. A missing interpreter or library ends as a skip, other trouble as
 * an error, so the caller has to look at both texts before the counts.
 */
#include "shapelycheck.h"

#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace vt {

QJsonArray ringsJson(const QList<QPolygonF> &rings)
{
    QJsonArray out;
    for (const QPolygonF &ring : rings) {
        QJsonArray points;
        for (const QPointF &p : ring)
            points.append(QJsonArray{p.x(), p.y()});
        out.append(points);
    }
    return out;
}

ScriptCheck runScriptCheck(const QString &script, const QJsonArray &cases, const QString &fileName)
{
    ScriptCheck check;
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python)) {
        check.skipReason = QStringLiteral("Debian's python3 is not installed; run scripts/install-deps");
        return check;
    }
    QDir().mkpath(testOutputDir());
    const QString path = QDir(testOutputDir()).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        check.error = QStringLiteral("cannot write ") + path;
        return check;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("cases"), cases}}).toJson());
    // Closed before the checker starts, so that nothing it has to read is still in the buffer.
    file.close();

    QProcess process;
    process.start(python, {QDir(testDataDir()).filePath(script), path});
    // Also true when the process could not be started. The wait is limited to five minutes.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        check.error = QStringLiteral("the checker did not finish: ") + QString::fromUtf8(process.readAllStandardError());
        return check;
    }
    if (process.exitCode() == 77) {
        check.skipReason = QStringLiteral("python3-shapely is not installed; run scripts/install-deps");
        return check;
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("PASS ")))
            ++check.passed;
        else if (line.startsWith(QLatin1String("FAIL ")))
            check.failures << line;
    }
    // Every case must get exactly one line, so a script that ends normally but loses a case is
    // still an error: 7 passed and 2 failed of 10 cases give "answered 9 of 10". Other output
    // lines are not counted.
    if (check.passed + check.failures.size() != cases.size())
        check.error = QStringLiteral("the checker answered %1 of %2 cases: %3")
                          .arg(check.passed + check.failures.size())
                          .arg(cases.size())
                          .arg(QString::fromUtf8(process.readAllStandardError()));
    return check;
}

} // namespace vt
