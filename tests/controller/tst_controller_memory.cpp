// Opening a document that needs more memory than the program allows itself, in a shown window
// with another document open and edited: the open is refused with the not-enough-memory message,
// nothing of it stays, the other document stays as it was, and the program goes on.
#include "app/mainmenu.h"
#include "model/documentloader.h"
#include "model/itemstream.h"
#include "openlanding.h"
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

    // A saved document of `count` small drawings.
    QString documentFile(const QString &name, int count) const
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        QPainterPath square;
        square.addRect(0, 0, 2, 2);
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < count; ++i) {
            const QTransform place = QTransform::fromTranslate((i % 100) * 3.0, (i / 100) * 3.0);
            objects << new MV_DrawingItem(square, QStringLiteral("S%1").arg(i), place);
        }
        scene.appendPlotObjects(objects);
        const QString path = app->dir() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_5_6);
        out << &scene;
        return path;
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

    // Each way an open passes the budget: the file's size says so before anything is read; a
    // second document is opened while the first is still read (the first counts on its memory);
    // the memory runs short while it is read (taken by something else meanwhile), and the
    // reading passes the budget, or an allocation fails in a reading thread. The message comes,
    // the refused document gets no tab, the edited document stays as it was, and with the memory
    // back the same file opens whole.
    void aDocumentOverTheBudgetIsRefusedAndTheOthersStay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("allocationFails");
        QTest::newRow("refused before it is read") << QStringLiteral("before") << false;
        QTest::newRow("a second one while the first is read") << QStringLiteral("second") << false;
        QTest::newRow("passes the budget while it is read") << QStringLiteral("while") << false;
        QTest::newRow("an allocation fails while it is read") << QStringLiteral("while") << true;
    }
    void aDocumentOverTheBudgetIsRefusedAndTheOthersStay()
    {
        QFETCH(QString, way);
        QFETCH(bool, allocationFails);
        PromptRecorder prompts;
        // The other document: new, with an edit not saved.
        app->menu()->newPlotAction->trigger();
        Document *edited = central()->currentDocument;
        QVERIFY(edited);
        app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("kept"));
        const int editedObjects = edited->scene->items().size();
        const int editedSteps = edited->scene->undoStack->index();
        QVERIFY(!edited->scene->undoStack->isClean());

        const QString path = documentFile(QStringLiteral("large.vtd"), 20000);
        const QString first = way == QLatin1String("second") ? documentFile(QStringLiteral("first.vtd"), 20000) : QString();
        const qint64 need = documentMemoryNeeded(QFileInfo(path).size());
        const int tabs = app->tabs()->count();
        {
            // Before: half of what it needs. A second one: what both need, less half of one.
            std::unique_ptr<platform::MemoryBudgetForTests> small;
            if (way != QLatin1String("while"))
                small.reset(new platform::MemoryBudgetForTests(way == QLatin1String("before") ? need / 2 : need * 3 / 2));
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
            // Refused before it is read: not even a tab came and went.
            if (way == QLatin1String("before"))
                QVERIFY(!tabShown);
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(prompts.messages.first().text, refusal(path));
        QVERIFY(!documentOf(path));
        QCOMPARE(app->tabs()->count(), tabs + (first.isEmpty() ? 0 : 1));
        QVERIFY(app->tabsConsistent());
        QVERIFY(central()->documents.contains(edited));
        QCOMPARE(edited->scene->items().size(), editedObjects);
        QCOMPARE(edited->scene->undoStack->index(), editedSteps);
        QVERIFY(!edited->scene->undoStack->isClean());
        if (!first.isEmpty()) {
            Document *opened = documentOf(first);
            QVERIFY(opened);
            QCOMPARE(storedObjects(opened->scene).size(), 20000);
        }

        // The program goes on: with the memory it needs, the same file opens whole.
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        QVERIFY(openlanding::waitForOpenDocuments(central(), 60000));
        QCOMPARE(prompts.messages.size(), 1);
        Document *opened = documentOf(path);
        QVERIFY(opened);
        QCOMPARE(central()->currentDocument, opened);
        QCOMPARE(storedObjects(opened->scene).size(), 20000);
        QVERIFY(app->window->isVisible());
    }
};

VT_REGISTER_TEST(TestOpeningWithinMemory);
#include "tst_controller_memory.moc"
