/*
 * Keeps the process-wide test list and supplies the test folders.
 */
#include "testregistry.h"

#include <QDir>

namespace vt {

std::vector<RegisteredTest> &registeredTests()
{
    // Created on first call, since registrars may run during static initialisation before this
    // file's own globals.
    static std::vector<RegisteredTest> tests;
    return tests;
}

QString testOutputDir()
{
    const QString dir = QString::fromUtf8(VT_TEST_OUTPUT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QString testDataDir()
{
    return QString::fromUtf8(VT_TEST_DATA_DIR);
}

} // namespace vt
