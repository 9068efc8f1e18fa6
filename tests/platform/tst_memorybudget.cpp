#include "platform/memorybudget.h"
#include "peakmemory.h"
#include "platform/physicalmemory.h"
#include "platform/threadstart.h"
#include "testregistry.h"
#include "geometry/clipcontrol.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TestMemoryBudget : public QObject
{
    Q_OBJECT
private slots:
    // The budget is half of the machine's memory, and no more than half of the address space the
    // process may have (a machine with little memory, or a process held to less).
    void budgetIsHalfOfMemoryAndOfTheAddressSpaceAllowed_data()
    {
        QTest::addColumn<bool>("capped");
        QTest::newRow("memory only") << false;
        QTest::newRow("address space capped") << true;
    }
    void budgetIsHalfOfMemoryAndOfTheAddressSpaceAllowed()
    {
        QFETCH(bool, capped);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        // A cap the process does not reach now, whatever it has mapped (a sanitizer maps terabytes).
        const qint64 mapped = qint64(sysconf(_SC_PAGESIZE)) * [] {
            QFile statm(QStringLiteral("/proc/self/statm"));
            return statm.open(QIODevice::ReadOnly) ? statm.readLine().split(' ').value(0).toLongLong() : 0;
        }();
        const qint64 cap = mapped + (qint64(6) << 30);
        if (capped && before.rlim_max != RLIM_INFINITY && quint64(cap) > before.rlim_max)
            QSKIP("the system holds the process to less address space than the test needs");
        const qint64 installed = capped ? 4 * cap : (qint64(16) << 30);
        const platform::PhysicalMemoryForTests memory(installed);
        qint64 budget = 0;
        if (capped) {
            rlimit limit = before;
            limit.rlim_cur = rlim_t(cap);
            QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
            budget = platform::memoryBudget();
            QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
        } else {
            if (before.rlim_cur != RLIM_INFINITY)
                QSKIP("the process runs with its address space capped");
            budget = platform::memoryBudget();
        }
        QCOMPARE(budget, capped ? cap / 2 : installed / 2);
    }

    // Under a budget set small, a step may grow by what is left and not by more; memory the
    // program takes meanwhile counts against it, and the budget before comes back after.
    void aStepMayGrowByWhatIsLeft()
    {
        const qint64 outside = platform::memoryBudget();
        const qint64 mb = qint64(1) << 20;
        {
            const platform::MemoryBudgetForTests small(64 * mb);
            QVERIFY(platform::memoryBudget() < outside);
            QVERIFY(platform::memoryBudgetAllows(32 * mb));
            QVERIFY(!platform::memoryBudgetAllows(96 * mb));
            {
                const platform::MemoryBudgetForTests smaller(4 * mb);
                QVERIFY(!platform::memoryBudgetAllows(32 * mb));
            }
            QVERIFY(platform::memoryBudgetAllows(32 * mb));
            // 48 MB taken and touched: 32 MB more no longer fits.
            std::unique_ptr<char[]> held(new char[48 * mb]);
            std::memset(held.get(), 1, 48 * mb);
            QVERIFY(!platform::memoryBudgetAllows(32 * mb));
            QVERIFY(platform::memoryBudgetLeft() < 17 * mb);
        }
        QCOMPARE(platform::memoryBudget(), outside);
    }

    // Memory the program gives back under a small budget (earlier work's, freed meanwhile) does
    // not widen it: a step allowed 8 MB is still refused 24 MB.
    void memoryGivenBackDoesNotWidenTheBudget()
    {
        const qint64 mb = qint64(1) << 20;
        std::unique_ptr<char[]> earlier(new char[64 * mb]);
        std::memset(earlier.get(), 1, 64 * mb);
        const platform::MemoryBudgetForTests small(8 * mb);
        earlier.reset();
        QVERIFY(!platform::memoryBudgetAllows(24 * mb));
        QVERIFY(platform::memoryBudgetLeft() <= 8 * mb);
        const platform::MemoryReservation other(0);
        QVERIFY(!other.allows(24 * mb));
    }

    // Where the address space is capped, the budget counts what the program holds of it (far
    // more than it holds resident: stacks, heaps made ready, what is reserved and never
    // touched), so that it says no before an allocation fails: memory taken 16 MB at a time,
    // each asked for first, is refused before the address space runs out, and not long before
    // (within its headroom). Counting only resident memory, the budget said yes until an
    // allocation failed.
    void theBudgetSaysNoBeforeTheAddressSpaceRunsOut()
    {
        if (libtest::SanitizerFactor > 1)
            QSKIP("a sanitizer maps terabytes of shadow memory and takes more address space per allocation");
        const qint64 mb = qint64(1) << 20;
        // Address space held and never touched, as the program holds a few gigabytes of it.
        const size_t untouched = size_t(2048 * mb);
        void *reserved = mmap(nullptr, untouched, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(reserved != MAP_FAILED);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        const qint64 cap = platform::addressSpaceInUse() + 768 * mb;
        if (before.rlim_max != RLIM_INFINITY && quint64(cap) > before.rlim_max) {
            munmap(reserved, untouched);
            QSKIP("the system holds the process to less address space than the test needs");
        }
        const platform::PhysicalMemoryForTests installed(64 * 1024 * mb);
        std::vector<std::unique_ptr<char[]>> held;
        bool failed = false;
        qint64 reached = 0;
        {
            rlimit limit = before;
            limit.rlim_cur = rlim_t(cap);
            QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
            // Half of the cap is resident budget to spare: the address space is what runs out.
            const bool addressSpaceFirst = platform::memoryBudget() - platform::memoryInUse() > 768 * mb;
            while (held.size() < 256 && platform::memoryBudgetAllows(16 * mb)) {
                char *block = new (std::nothrow) char[size_t(16 * mb)];
                if (!block) {
                    failed = true;
                    break;
                }
                std::memset(block, 1, size_t(16 * mb));
                held.emplace_back(block);
            }
            reached = platform::addressSpaceInUse();
            QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
            QVERIFY(addressSpaceFirst);
        }
        held.clear();
        munmap(reserved, untouched);
        QVERIFY(!failed);
        QVERIFY2(reached > cap - platform::addressSpaceHeadroom(cap) - 64 * mb,
                 qPrintable(QStringLiteral("%1 MB of a cap of %2 MB").arg(reached / mb).arg(cap / mb)));
    }

    // The address space the program has spent counts the blocks workers hold, and not those they
    // have freed: the C library's heaps keep what was freed (and what a worker's heap reserved)
    // for their next blocks, so it is room again where the address space is capped.
    void blocksFreedByWorkersAreRoomAgain()
    {
        if (libtest::SanitizerFactor > 1)
            QSKIP("a sanitizer's allocator takes the place of the C library's heaps");
        const qint64 mb = qint64(1) << 20;
        const qint64 held = 40 * mb;
        const int workers = 4;
        QTest::qWait(100);
        const qint64 before = platform::addressSpaceSpent();
        std::atomic<int> filled{0};
        std::atomic<bool> letGo{false};
        // The program's own threads (a thread's stack stays mapped a while after it ended).
        std::vector<std::unique_ptr<QThread>> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back(QThread::create([&] {
                std::vector<std::unique_ptr<char[]>> blocks;
                for (qint64 taken = 0; taken < held; taken += 1024) {
                    blocks.emplace_back(new char[1024]);
                    std::memset(blocks.back().get(), 1, 1024);
                }
                ++filled;
                while (!letGo.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }));
            QVERIFY(platform::startThread(threads.back().get()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(filled.load(), workers, 30000);
        QTest::qWait(100);
        const qint64 holding = platform::addressSpaceSpent();
        letGo = true;
        for (const std::unique_ptr<QThread> &thread : threads)
            thread->wait();
        QVERIFY2(holding - before > workers * held * 9 / 10,
                 qPrintable(QStringLiteral("%1 MB more spent while %2 MB were held").arg((holding - before) / mb).arg(workers * held / mb)));
        QTRY_VERIFY2_WITH_TIMEOUT(platform::addressSpaceSpent() - before < 16 * mb,
                                  qPrintable(QStringLiteral("%1 MB more spent after all was freed")
                                                 .arg((platform::addressSpaceSpent() - before) / mb)),
                                  5000);
    }

    // Two steps asking at once for the last of the budget: one gets it, never both.
    void aReservationTakesWhatIsLeftInOneStep()
    {
        const qint64 mb = qint64(1) << 20;
        const platform::MemoryBudgetForTests small(64 * mb);
        for (int round = 0; round < 200; ++round) {
            platform::MemoryReservation a, b;
            std::atomic<int> ready{0};
            bool gotA = false, gotB = false;
            auto ask = [&ready](platform::MemoryReservation &r, bool &got) {
                ++ready;
                while (ready.load() < 2) {
                }
                got = r.reserve(40 * mb);
            };
            std::thread first(ask, std::ref(a), std::ref(gotA));
            std::thread second(ask, std::ref(b), std::ref(gotB));
            first.join();
            second.join();
            QVERIFY(gotA != gotB);
            QCOMPARE(platform::memoryReserved(), 40 * mb);
        }
        QCOMPARE(platform::memoryReserved(), qint64(0));
    }

    // A clipping step made under a small budget holds to it.
    void clippingHoldsToTheSharedBudget()
    {
        const qint64 mb = qint64(1) << 20;
        const platform::MemoryBudgetForTests small(8 * mb);
        const ClipControl control;
        QVERIFY(control.budget() <= size_t(8 * mb));
        QVERIFY(ClipControl::machineBudget() <= size_t(8 * mb));
        QVERIFY(!ClipControl::withinBudget(size_t(16 * mb)));
    }
};

VT_REGISTER_TEST(TestMemoryBudget);
#include "tst_memorybudget.moc"
