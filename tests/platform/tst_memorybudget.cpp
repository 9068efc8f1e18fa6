#include "platform/memorybudget.h"
#include "platform/physicalmemory.h"
#include "testregistry.h"
#include "tools/clipcontrol.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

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
