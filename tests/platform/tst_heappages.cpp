/*
 * Checks that the program gets its heap onto large pages by way of a glibc tunable, which the C
 * library reads from the environment only when a process starts. One test feeds a table of
 * tunables and system settings to the function that works out the new value. The other starts the
 * real program and watches through /proc until the value appears in its environment.
 */
#include "platform/heappages.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHeapPages : public QObject
{
    Q_OBJECT
private slots:
    // The tunables asked for: the user's own kept, a choice already made left alone (which
    // also ends the program's start over), nothing asked where the system would not lay
    // large pages on request.
    void tunablesAskForLargePagesOnlyWhereThatChangesSomething_data()
    {
        QTest::addColumn<QByteArray>("tunables");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("expected");
        // The kernel lists all modes and puts the one in force in brackets, so the brackets
        // decide, not the word.
        const QByteArray onRequest = "always [madvise] never";
        QTest::newRow("none set") << QByteArray() << onRequest << QByteArray("glibc.malloc.hugetlb=1");
        QTest::newRow("others kept") << QByteArray("glibc.malloc.arena_max=2") << onRequest
                                     << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
        QTest::newRow("already on") << QByteArray("glibc.malloc.hugetlb=1") << onRequest << QByteArray();
        QTest::newRow("user said no") << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0") << onRequest
                                      << QByteArray();
        // The name has to match as a whole: a search for its beginning would take hugetlbx for a
        // choice already made and ask for nothing.
        QTest::newRow("a longer name is another tunable")
            << QByteArray("glibc.malloc.hugetlbx=0") << onRequest
            << QByteArray("glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1");
        QTest::newRow("system gives them always") << QByteArray() << QByteArray("[always] madvise never")
                                                  << QByteArray();
        QTest::newRow("system never gives them") << QByteArray() << QByteArray("always madvise [never]")
                                                 << QByteArray();
        QTest::newRow("no such setting") << QByteArray() << QByteArray() << QByteArray();
    }
    void tunablesAskForLargePagesOnlyWhereThatChangesSomething()
    {
        QFETCH(QByteArray, tunables);
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, expected);
        const QByteArray got = platform::tunablesForLargeHeapPages(tunables, system);
        QCOMPARE(got, expected);
        // QCOMPARE takes a null and an empty QByteArray as equal, so null, the answer for nothing
        // to ask, is compared separately.
        QCOMPARE(got.isNull(), expected.isNull());
    }

    // The program, started as a user starts it, runs with its heap on large pages.
    void theProgramRunsWithItsHeapOnLargePages()
    {
        QFile system(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        if (!system.open(QIODevice::ReadOnly) || !system.readAll().contains("[madvise]"))
            QSKIP("this system lays no large pages on request");
        QTemporaryDir home;
        QProcess program;
        program.setWorkingDirectory(home.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited value could already hold the choice, or add other tunables and break the
        // exact comparison at the end.
        environment.remove(QString::fromLatin1(platform::HeapTunablesVariable));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VT_APP_PATH), QStringList());
        QVERIFY(program.waitForStarted());
        // Its environment as the system sees it, once it has started over.
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        // This /proc file shows the environment a process was started with, so the value appears
        // only after the start over. The same process id is read throughout, so the program has to
        // replace itself in place. After ten seconds the loop gives up and leaves the failure to
        // the last check.
        do {
            QTest::qWait(20);
            QFile environ(QStringLiteral("/proc/%1/environ").arg(program.processId()));
            if (environ.open(QIODevice::ReadOnly))
                seen = environ.readAll();
        } while (!seen.contains("glibc.malloc.hugetlb=1") && clock.elapsed() < 10000);
        // Started over, it still goes by its own name in the system's lists of processes.
        QFile name(QStringLiteral("/proc/%1/comm").arg(program.processId()));
        QVERIFY(name.open(QIODevice::ReadOnly));
        // Linux keeps at most 15 bytes of a process name, so a name of 20 letters is compared by
        // its first 15.
        QCOMPARE(name.readAll().trimmed(), QFileInfo(QStringLiteral(VT_APP_PATH)).fileName().left(15).toUtf8());
        // Ended before the last check, because a failing QVERIFY2 returns from the slot at once.
        program.kill();
        program.waitForFinished();
        QVERIFY2(seen.split('\0').contains("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"),
                 "the program runs without the setting that lays its heap on large pages");
    }
};

VT_REGISTER_TEST(TestHeapPages);
#include "tst_heappages.moc"
