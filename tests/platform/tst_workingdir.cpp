/*
 * Moves the process into a temporary folder and checks that platform::settingsFilePath places a
 * bare file name there.
 */
#include "platform/workingdir.h"
#include "testregistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestWorkingDir : public QObject
{
    Q_OBJECT
private slots:
    void resolvesAgainstCurrentDirectory()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QCOMPARE(platform::settingsFilePath("theme_selection.txt"),
                 QDir(dir.path()).absoluteFilePath("theme_selection.txt"));
        // The current directory belongs to the whole process, so it is put back.
        QDir::setCurrent(old);
    }
};
VT_REGISTER_TEST(TestWorkingDir);
#include "tst_workingdir.moc"
