#include "platform/largepages.h"
#include "platform/libraryallocator.h"
#include "testregistry.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <thread>


namespace {

// The mappings of this process as /proc/self/smaps tells them: where each starts and ends,
// its permissions and whether it is to get large pages.
struct Mapping {
    quintptr first = 0, end = 0;
    QByteArray permissions;
    bool large = false;
};

QList<Mapping> mappings()
{
    QList<Mapping> all;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return all;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("VmFlags:") && !all.isEmpty()) {
            all.last().large = line.mid(8).split(' ').contains("hg");
            continue;
        }
        const QList<QByteArray> fields = line.split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (range.size() != 2 || fields.size() < 2)
            continue;
        bool firstOk = false, endOk = false;
        Mapping mapping;
        mapping.first = quintptr(range.at(0).toULongLong(&firstOk, 16));
        mapping.end = quintptr(range.at(1).toULongLong(&endOk, 16));
        mapping.permissions = fields.at(1);
        if (firstOk && endOk)
            all.append(mapping);
    }
    return all;
}

Mapping mappingOf(const QList<Mapping> &all, quintptr address)
{
    for (const Mapping &mapping : all) {
        if (address >= mapping.first && address < mapping.end)
            return mapping;
    }
    return Mapping();
}

} // namespace

class TestLargePages : public QObject
{
    Q_OBJECT
private slots:
    // A worker's heap gets large pages, also in the part of its span made usable later; the
    // main thread's heap is left as it is.
    void aWorkersHeapGetsLargePages()
    {
#if defined(__linux__) && defined(__GLIBC__) && VT_LIBRARY_ALLOCATOR
        if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("the system gives no large pages");
        quintptr block = 0;
        std::thread worker([&block] {
            // Twice: the second call finds the heap named already.
            platform::heapInLargePages();
            platform::heapInLargePages();
            void *p = std::malloc(64);
            block = quintptr(p);
            std::free(p);
        });
        worker.join();
        platform::heapInLargePages();
        void *mine = std::malloc(64);
        const QList<Mapping> all = mappings();
        const bool mainLarge = mappingOf(all, quintptr(mine)).large;
        std::free(mine);
        const Mapping usable = mappingOf(all, block);
        QVERIFY(usable.permissions.startsWith("rw"));
        QVERIFY(usable.large);
        // The rest of the heap's span, not usable yet.
        const quintptr span = quintptr(64) << 20;
        const Mapping rest = mappingOf(all, usable.end);
        QVERIFY(usable.end < (block & ~(span - 1)) + span);
        QVERIFY(rest.first == usable.end);
        QVERIFY(rest.large);
        QVERIFY(!mainLarge);
#else
        QSKIP("the blocks do not come from the C library's heaps");
#endif
    }
};
VT_REGISTER_TEST(TestLargePages);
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
        const QByteArray onRequest = "always [madvise] never";
        QTest::newRow("none set") << QByteArray() << onRequest << QByteArray("glibc.malloc.hugetlb=1");
        QTest::newRow("others kept") << QByteArray("glibc.malloc.arena_max=2") << onRequest
                                     << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
        QTest::newRow("already on") << QByteArray("glibc.malloc.hugetlb=1") << onRequest << QByteArray();
        QTest::newRow("user said no") << QByteArray("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0") << onRequest
                                      << QByteArray();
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
        environment.remove(QString::fromLatin1(platform::HeapTunablesVariable));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VT_APP_PATH), QStringList());
        QVERIFY(program.waitForStarted());
        // Its environment as the system sees it, once it has started over.
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        do {
            QTest::qWait(20);
            QFile environ(QStringLiteral("/proc/%1/environ").arg(program.processId()));
            if (environ.open(QIODevice::ReadOnly))
                seen = environ.readAll();
        } while (!seen.contains("glibc.malloc.hugetlb=1") && clock.elapsed() < 10000);
        // Started over, it still goes by its own name in the system's lists of processes.
        QFile name(QStringLiteral("/proc/%1/comm").arg(program.processId()));
        QVERIFY(name.open(QIODevice::ReadOnly));
        QCOMPARE(name.readAll().trimmed(), QFileInfo(QStringLiteral(VT_APP_PATH)).fileName().left(15).toUtf8());
        program.kill();
        program.waitForFinished();
        QVERIFY2(seen.split('\0').contains("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"),
                 "the program runs without the setting that lays its heap on large pages");
    }
};

VT_REGISTER_TEST(TestHeapPages);
#include "tst_largepages.moc"
