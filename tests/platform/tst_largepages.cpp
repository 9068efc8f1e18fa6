#include "platform/largepages.h"
#include "testregistry.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <thread>

// Under AddressSanitizer the blocks come from the sanitizer's own allocator, not the C library's.
#if defined(__SANITIZE_ADDRESS__)
#define VT_LIBRARY_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_LIBRARY_ALLOCATOR 0
#endif
#endif
#ifndef VT_LIBRARY_ALLOCATOR
#define VT_LIBRARY_ALLOCATOR 1
#endif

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
#include "tst_largepages.moc"
