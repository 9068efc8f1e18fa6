#include "platform/freedmemory.h"
#include "platform/libraryallocator.h"
#include "testregistry.h"

#include <QFile>
#include <QTest>

#include <thread>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif


class TestFreedMemory : public QObject
{
    Q_OBJECT
private slots:
    // While one lives (also when two are nested and the inner one has gone), small blocks
    // freed are not kept aside unmerged; after the last one the library keeps them aside
    // again, as it did before.
    void smallFreedBlocksMergeAtOnceWhileOneLives()
    {
#if defined(__GLIBC__) && VT_LIBRARY_ALLOCATOR
        // More blocks of one size than the thread's own cache of freed blocks holds.
        auto freeSmallBlocks = [] {
            std::vector<void *> blocks(2000);
            for (void *&block : blocks)
                block = std::malloc(40);
            for (void *block : blocks)
                std::free(block);
        };
        auto keptAside = [] { return mallinfo2().fsmblks; };

        {
            platform::FreedBlocksMergedAtOnce outer;
            {
                platform::FreedBlocksMergedAtOnce inner;
                const size_t before = keptAside();
                freeSmallBlocks();
                QCOMPARE(keptAside(), before);
            }
            const size_t before = keptAside();
            freeSmallBlocks();
            QCOMPARE(keptAside(), before);
        }
        const size_t before = keptAside();
        freeSmallBlocks();
        QVERIFY(keptAside() > before);
#else
        QSKIP("the blocks do not come from a C library that keeps freed blocks aside");
#endif
    }

    // A worker thread's heap is usable for the whole room at once from its first block on,
    // not a page at a time.
    void aThreadsHeapMakesItsRoomAtOnce()
    {
#if defined(__GLIBC__) && VT_LIBRARY_ALLOCATOR
        quintptr block = 0;
        std::thread worker([&block] {
            void *p = std::malloc(64);
            block = quintptr(p);
            std::free(p);
        });
        worker.join();
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        qint64 usable = -1;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const QList<QByteArray> range = fields.value(0).split('-');
            if (range.size() != 2)
                continue;
            const quintptr first = quintptr(range.at(0).toULongLong(nullptr, 16));
            const quintptr end = quintptr(range.at(1).toULongLong(nullptr, 16));
            if (block >= first && block < end && fields.value(1).startsWith("rw"))
                usable = qint64(end - first);
        }
        QVERIFY2(usable >= platform::HeapRoomBytes, qPrintable(QString::number(usable)));
#else
        QSKIP("the blocks do not come from the C library's heaps");
#endif
    }
};
VT_REGISTER_TEST(TestFreedMemory);
#include "tst_freedmemory.moc"
