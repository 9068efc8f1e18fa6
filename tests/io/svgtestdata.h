#pragma once
// Where the SVG tests find the real files that scripts/install-deps unpacks.
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace svgtest {

// The fixtures folder of the unpacked librsvg2-tests package, or empty.
inline QString rsvgFixturesDir()
{
    const QString suffix = QStringLiteral("/librsvg2-tests/usr/libexec/installed-tests/RSVG/fixtures");
    QStringList roots;
    if (qEnvironmentVariableIsSet("VANTREL_TESTDATA_DIR"))
        roots << qEnvironmentVariable("VANTREL_TESTDATA_DIR");
    roots << QDir::homePath() + QStringLiteral("/.cache/vantrel-testdata")
          << QStringLiteral("/var/cache/vantrel-testdata");
    for (const QString &root : roots) {
        if (QFileInfo(root + suffix).isDir())
            return root + suffix;
    }
    return {};
}

} // namespace svgtest
