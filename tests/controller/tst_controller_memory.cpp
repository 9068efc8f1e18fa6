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
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUndoStack>
#include <memory>

class TestOpeningWithinMemory : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    CentralWindowController *central() const { return app->central(); }

    // A document of `count` drawings of 300 elements made in the window, saved there as `name`
    // with File > Save (its dialog answered) and closed; its path. Such drawings take about 2.5
    // times their file's size once read, far less than the 7 times that size alone was taken for.
    QString savedDocument(const QString &name, int count)
    {
        app->menu()->newPlotAction->trigger();
        MV_QGraphicsScene *scene = central()->currentScene;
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
        const QString path = app->dir() + QLatin1Char('/') + name;
        PromptRecorder prompts;
        prompts.fileAnswers << QStringList{path};
        app->menu()->saveAction->trigger();
        if (!QFileInfo::exists(path) || !prompts.messages.isEmpty())
            return QString();
        emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
        return documentOf(path) ? QString() : path;
    }

    static QString refusal(const QString &path)
    {
        return QStringLiteral("The document \"%1\" could not be opened: it needs more memory than the program allows "
                              "itself. Nothing was opened.")
            .arg(QFileInfo(path).fileName());
    }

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
#include "tst_controller_memory.moc"
