// Opening a document in a shown window with another document open and edited, under a memory
// budget the test sets: a document the program saved opens again wherever it fits, whatever its
// file's size alone said; where what its records hold says it may not fit, the user is asked
// (No by default), and Yes reads it under the budget's checks, which stop a document that really
// does not fit while it is read. Nothing of a refused document stays, the other document stays
// as it was, and the program goes on.
#include "app/mainmenu.h"
#include "model/documentloader.h"
#include "model/documentpictures.h"
#include "model/itemstream.h"
#include "openlanding.h"
#include "peakmemory.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// A document of `count` drawings of 300 elements made in the window, saved there as `name`
// with File > Save (its dialog answered) and closed; its path, empty where that failed. Such
// drawings take about 2.5 times their file's size once read, far less than the 7 times that
// size alone was taken for.
QString savedZigzags(ControllerFixture &app, const QString &name, int count)
{
    app.menu()->newPlotAction->trigger();
    MV_QGraphicsScene *scene = app.central()->currentScene;
    QList<MV_PlotObject *> objects;
    for (int i = 0; i < count; ++i) {
        QPainterPath zigzag(QPointF(0, 0));
        for (int e = 1; e < 300; ++e)
            zigzag.lineTo(e * 0.1, (e % 2) * 2.0);
        objects << new MV_DrawingItem(zigzag, QStringLiteral("Z%1").arg(i),
                                      QTransform::fromTranslate((i % 40) * 31.0, (i / 40) * 3.0));
    }
    scene->appendPlotObjects(objects);
    scene->markChanged();
    const QString path = app.dir() + QLatin1Char('/') + name;
    PromptRecorder prompts;
    prompts.fileAnswers << QStringList{path};
    app.menu()->saveAction->trigger();
    if (!QFileInfo::exists(path) || !prompts.messages.isEmpty())
        return QString();
    emit app.tabs()->tabCloseRequested(app.tabs()->currentIndex());
    for (Document *document : app.central()->documents) {
        if (document->filePath == path)
            return QString();
    }
    return path;
}

QString refusal(const QString &path)
{
    return QStringLiteral("The document \"%1\" could not be opened: it needs more memory than the program allows "
                          "itself. Nothing was opened.")
        .arg(QFileInfo(path).fileName());
}

} // namespace

class TestOpeningWithinMemory : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    CentralWindowController *central() const { return app->central(); }

    QString savedDocument(const QString &name, int count) { return savedZigzags(*app, name, count); }

    Document *documentOf(const QString &path) const
    {
        for (Document *document : central()->documents) {
            if (document->filePath == path)
                return document;
        }
        return nullptr;
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
    void cleanup() { app.reset(); }

    // Each way an open meets the budget, with the answer to the question where one comes:
    //  - "fits": the budget left passes what the records say reading takes, but not 7 times the
    //    file's size (what opening once counted on, and refused by): opened, nothing asked;
    //  - "asked": less is left than the records say (a step holds it), and the step gives it
    //    back while the question is open: Yes opens it whole, No opens nothing;
    //  - "too large": a quarter of what it takes is left: asked, and Yes reads it under the
    //    budget's checks, which stop it with the message;
    //  - "second": a small document is read first, and less is left for this one than it takes:
    //    asked, Yes, stopped while read; the small one opens whole;
    //  - "while": nothing is left from the moment its tab shows, its reading under way, and the
    //    reading passes the budget, or an allocation fails in a reading thread.
    // The refused document gets no tab, the edited document stays as it was, and with the memory
    // back the same file opens whole.
    void aDocumentOpensWhereItFitsAndIsAskedAboutOtherwise_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer"); // to the question; NoButton: none is asked
        QTest::addColumn<bool>("allocationFails");
        QTest::addColumn<bool>("opened");
        QTest::newRow("fits, though 7 times its size does not") << "fits" << int(QMessageBox::NoButton) << false << true;
        QTest::newRow("asked: Yes opens it") << "asked" << int(QMessageBox::Yes) << false << true;
        QTest::newRow("asked: No opens nothing") << "asked" << int(QMessageBox::No) << false << false;
        QTest::newRow("too large: asked, Yes, stopped while read") << "too large" << int(QMessageBox::Yes) << false << false;
        QTest::newRow("a second one while the first is read") << "second" << int(QMessageBox::Yes) << false << false;
        QTest::newRow("passes the budget while it is read") << "while" << int(QMessageBox::NoButton) << false << false;
        QTest::newRow("an allocation fails while it is read") << "while" << int(QMessageBox::NoButton) << true << false;
    }
    void aDocumentOpensWhereItFitsAndIsAskedAboutOtherwise()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(bool, allocationFails);
        QFETCH(bool, opened);
        const QString path = savedDocument(QStringLiteral("large.vtd"), 2000);
        QVERIFY(!path.isEmpty());
        const QString first = way == QLatin1String("second") ? savedDocument(QStringLiteral("first.vtd"), 100) : QString();
        QVERIFY(way != QLatin1String("second") || !first.isEmpty());
        const qint64 needed = checkDocumentFile(path).memoryNeeded;
        const qint64 bySize = documentMemoryNeeded(QFileInfo(path).size());
        QVERIFY2(needed > 0 && needed < bySize / 2, qPrintable(QStringLiteral("%1 of %2").arg(needed).arg(bySize)));

        PromptRecorder prompts;
        // What a step holds meanwhile, given back while the question is open; the questions.
        platform::MemoryReservation held;
        QStringList questions;
        Prompt::setMessageHandler([&](const Prompt::Message &message) {
            prompts.messages << message;
            if (message.icon != QMessageBox::Question)
                return QMessageBox::Ok;
            questions << message.text;
            held.set(0);
            return QMessageBox::StandardButton(answer);
        });
        // The other document: new, with an edit not saved.
        app->menu()->newPlotAction->trigger();
        Document *edited = central()->currentDocument;
        QVERIFY(edited);
        app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("kept"));
        const int editedObjects = edited->scene->items().size();
        const int editedSteps = edited->scene->undoStack->index();
        QVERIFY(!edited->scene->undoStack->isClean());
        const int tabs = app->tabs()->count();
        {
            std::unique_ptr<platform::MemoryBudgetForTests> small;
            if (way == QLatin1String("fits") || way == QLatin1String("asked")) {
                // A sanitizer holds back what is freed, and the process grows by it meanwhile.
                const qint64 left = bySize * 9 / 10 + qint64(libtest::SanitizerHeldBackMb) * (1 << 20);
                small.reset(new platform::MemoryBudgetForTests(left));
                if (way == QLatin1String("asked"))
                    held.set(left - needed / 2);
            } else if (way == QLatin1String("too large")) {
                small.reset(new platform::MemoryBudgetForTests(needed / 4));
            } else if (way == QLatin1String("second")) {
                small.reset(new platform::MemoryBudgetForTests(checkDocumentFile(first).memoryNeeded + needed / 4));
            }
            // While it is read: none left from the moment its tab shows, its reading under way.
            bool tabShown = false;
            const QMetaObject::Connection shown =
                connect(app->tabs(), &QTabWidget::currentChanged, this, [&small, &tabShown, way] {
                    tabShown = true;
                    if (way == QLatin1String("while") && !small)
                        small.reset(new platform::MemoryBudgetForTests(0));
                });
            std::unique_ptr<ReadingMemory::AllocationFailsForTests> fails;
            if (allocationFails)
                fails.reset(new ReadingMemory::AllocationFailsForTests);
            if (!first.isEmpty())
                prompts.fileAnswers << QStringList{first};
            prompts.fileAnswers << QStringList{path};
            if (!first.isEmpty())
                app->menu()->openAction->trigger();
            app->menu()->openAction->trigger();
            QVERIFY(openlanding::waitForOpenDocuments(central(), 60000));
            disconnect(shown);
            // The question names the file and what it needs; No adds not even a tab.
            if (answer == QMessageBox::NoButton) {
                QVERIFY(questions.isEmpty());
            } else {
                QCOMPARE(questions.size(), 1);
                QVERIFY2(questions.first().startsWith(QStringLiteral("The document \"large.vtd\" may not fit in the "
                                                                     "memory the program allows itself: "))
                             && questions.first().contains(QStringLiteral(". Opened, it needs about %1 of memory (this "
                                                                          "computer has ")
                                                               .arg(memoryText(needed)))
                             && questions.first().endsWith(QStringLiteral("). Open it all the same?")),
                         qPrintable(questions.first()));
            }
            if (answer == QMessageBox::No)
                QVERIFY(!tabShown);
        }
        QStringList told;
        for (const Prompt::Message &message : qAsConst(prompts.messages)) {
            if (message.icon != QMessageBox::Question)
                told << message.text;
        }
        const bool refused = !opened && answer != QMessageBox::No;
        QCOMPARE(told, refused ? QStringList{refusal(path)} : QStringList());
        if (refused)
            QCOMPARE(prompts.messages.last().icon, QMessageBox::Critical);
        QCOMPARE(bool(documentOf(path)), opened);
        if (opened)
            QCOMPARE(storedObjects(documentOf(path)->scene).size(), 2000);
        QCOMPARE(app->tabs()->count(), tabs + (opened ? 1 : 0) + (first.isEmpty() ? 0 : 1));
        QVERIFY(app->tabsConsistent());
        QVERIFY(central()->documents.contains(edited));
        QCOMPARE(edited->scene->items().size(), editedObjects);
        QCOMPARE(edited->scene->undoStack->index(), editedSteps);
        QVERIFY(!edited->scene->undoStack->isClean());
        if (!first.isEmpty()) {
            Document *small = documentOf(first);
            QVERIFY(small);
            QCOMPARE(storedObjects(small->scene).size(), 100);
        }
        if (opened)
            return;

        // The program goes on: with the memory it needs, the same file opens whole, unasked.
        const int messages = prompts.messages.size();
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        QVERIFY(openlanding::waitForOpenDocuments(central(), 60000));
        QCOMPARE(prompts.messages.size(), messages);
        Document *reopened = documentOf(path);
        QVERIFY(reopened);
        QCOMPARE(central()->currentDocument, reopened);
        QCOMPARE(storedObjects(reopened->scene).size(), 2000);
        QVERIFY(app->window->isVisible());
    }
};

VT_REGISTER_TEST(TestOpeningWithinMemory);

// Opening documents with the process's address space really capped (the cap set on this test's
// own process, which runs no other test). The C library's heaps hold address space they can hand
// out again (what was freed, what a worker's heap reserved and has not used): a document whose
// reading fits in what is left of the cap, those counted in, opens without a question; one that
// does not fit is asked about, and after Yes its reading is stopped and gives back what it took,
// so that the next question shows the room the first showed.
class TestOpeningUnderAnAddressCap : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    rlimit before{};

    CentralWindowController *central() const { return app->central(); }

    Document *documentOf(const QString &path) const
    {
        for (Document *document : central()->documents) {
            if (document->filePath == path)
                return document;
        }
        return nullptr;
    }

    // The cap on the address space that leaves `room` to the budget, with what the program has
    // spent of it now.
    static qint64 capLeaving(qint64 room)
    {
        const qint64 spent = platform::addressSpaceSpent();
        // The headroom is an eighth of the cap, and at least 256 MB.
        const qint64 eighths = (room + spent) * 8 / 7;
        return eighths / 8 >= platform::addressSpaceHeadroom(0) ? eighths : room + spent + platform::addressSpaceHeadroom(0);
    }

    // Everything asked to be opened is in or refused, what a refused document read is freed, and
    // the heaps' free pages are back with the system.
    bool settled()
    {
        const bool opened = openlanding::waitForOpenDocuments(central(), 120000);
        const bool freed = QTest::qWaitFor([this] { return central()->findChildren<SceneTeardown *>().isEmpty(); }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        return opened && freed;
    }

private slots:
    void init()
    {
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
    void cleanup()
    {
        setrlimit(RLIMIT_AS, &before);
        app.reset();
    }

    void aDocumentThatFitsOpensAndARefusedOneGivesItsRoomBack()
    {
        if (libtest::SanitizerFactor > 1)
            QSKIP("a sanitizer maps terabytes of shadow memory and keeps the C library's heaps out");
        const qint64 mb = qint64(1) << 20;
        const QString fits = savedZigzags(*app, QStringLiteral("fits.vtd"), 6000);
        const QString large = savedZigzags(*app, QStringLiteral("large.vtd"), 18000);
        QVERIFY(!fits.isEmpty() && !large.isEmpty());
        const qint64 fitsNeeds = checkDocumentFile(fits).memoryNeeded;
        const qint64 largeNeeds = checkDocumentFile(large).memoryNeeded;
        QVERIFY(settled());
        // Address space held and never touched, as the program holds some of it (libraries,
        // stacks): under the cap set below, the half of it that the budget allows resident passes
        // what the address space leaves, and the cap's headroom passes what the heaps hold.
        const size_t untouched = size_t(8192 * mb);
        void *reserved = mmap(nullptr, untouched, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(reserved != MAP_FAILED);
        const std::unique_ptr<void, std::function<void(void *)>> unmapped(reserved, [untouched](void *at) {
            munmap(at, untouched);
        });
        // A worker fills its heap and frees what it took, as the program's steps do: the heap
        // keeps that address space for its next blocks.
        std::unique_ptr<QThread> worker(QThread::create([] {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 32 * 1024; ++i) {
                blocks.emplace_back(new char[1024]);
                std::memset(blocks.back().get(), 1, 1024);
            }
        }));
        QVERIFY(platform::startThread(worker.get()));
        worker->wait();
        QTest::qWait(100);
        // Room for the document that fits and half as much again; where the address space the
        // heaps hold counted as spent (as it did), a third of that room or less would be left.
        const qint64 room = fitsNeeds * 3 / 2;
        const qint64 reusable = platform::addressSpaceInUse() - platform::addressSpaceSpent();
        QVERIFY2(reusable > 2 * room / 3,
                 qPrintable(QStringLiteral("%1 MB reusable, %2 MB of room").arg(reusable / mb).arg(room / mb)));
        const qint64 cap = capLeaving(room);
        if (before.rlim_max != RLIM_INFINITY && quint64(cap) > before.rlim_max)
            QSKIP("the system holds the process to less address space than the test needs");
        rlimit limit = before;
        limit.rlim_cur = rlim_t(cap);
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
        // The address space is what binds, not the memory resident; a thread can still be made.
        QVERIFY2(platform::memoryBudget() - platform::memoryInUse() > 2 * room,
                 qPrintable(QStringLiteral("%1 MB of budget, %2 MB resident, %3 MB of room")
                                .arg(platform::memoryBudget() / mb)
                                .arg(platform::memoryInUse() / mb)
                                .arg(room / mb)));
        QVERIFY2(cap - platform::addressSpaceInUse() > 128 * mb,
                 qPrintable(QStringLiteral("%1 MB unmapped").arg((cap - platform::addressSpaceInUse()) / mb)));
        QVERIFY2(qAbs(platform::memoryBudgetLeft() - room) < room / 10,
                 qPrintable(QStringLiteral("%1 MB left, %2 MB meant").arg(platform::memoryBudgetLeft() / mb).arg(room / mb)));
        QVERIFY(largeNeeds > room * 3 / 2);

        PromptRecorder prompts;
        QList<qint64> shown;
        QMessageBox::StandardButton answer = QMessageBox::Yes;
        Prompt::setMessageHandler([&](const Prompt::Message &message) {
            prompts.messages << message;
            if (message.icon != QMessageBox::Question)
                return QMessageBox::Ok;
            // What the question says is left, as it was found for it.
            shown << platform::memoryBudgetLeft();
            return answer;
        });
        // The document that fits opens, unasked.
        prompts.fileAnswers << QStringList{fits};
        app->menu()->openAction->trigger();
        QVERIFY(settled());
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.value(0).text));
        QVERIFY(documentOf(fits));
        QCOMPARE(storedObjects(documentOf(fits)->scene).size(), 6000);
        emit app->tabs()->tabCloseRequested(app->tabs()->indexOf(documentOf(fits)->view));
        QVERIFY(settled());

        // The one that does not: asked, Yes, and stopped while it is read; asked again, No.
        for (QMessageBox::StandardButton each : {QMessageBox::Yes, QMessageBox::No}) {
            answer = each;
            prompts.fileAnswers << QStringList{large};
            app->menu()->openAction->trigger();
            QVERIFY(settled());
            QVERIFY(!documentOf(large));
        }
        QStringList told;
        for (const Prompt::Message &message : qAsConst(prompts.messages)) {
            if (message.icon != QMessageBox::Question)
                told << message.text;
        }
        QCOMPARE(told, QStringList{refusal(large)});
        QCOMPARE(shown.size(), 2);
        QVERIFY2(qAbs(shown.at(1) - shown.at(0)) <= shown.at(0) / 10,
                 qPrintable(QStringLiteral("%1 MB, then %2 MB").arg(shown.at(0) / mb).arg(shown.at(1) / mb)));
        QVERIFY(app->window->isVisible());
    }
};

VT_REGISTER_TEST(TestOpeningUnderAnAddressCap);
#include "tst_controller_memory.moc"
