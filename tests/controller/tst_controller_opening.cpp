// Opening a document in the background and closing one: the window stays usable meanwhile, and
// whatever the user does with a document that is still opening (closing it, opening it again,
// saving or running it, switching away, quitting) is safe.
#include "app/mainmenu.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/mv_treeitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsRectItem>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

QPainterPath square(double size)
{
    QPainterPath path;
    path.addRect(0, 0, size, size);
    return path;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the window activation events an item is sent.
class ActivationWatcher : public QGraphicsRectItem
{
public:
    int heard = 0;

protected:
    bool sceneEventFilter(QGraphicsItem *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
            ++heard;
        return false;
    }
};

} // namespace

class TestControllerOpening : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    CentralWindowController *central() const { return app->central(); }
    CentralWindow *tabs() const { return app->tabs(); }
    QStackedWidget *layersPages() const
    {
        return app->window->centralWidget->leftPanel->stackedWidget->layersStack;
    }
    bool showsOpeningPage() const
    {
        return layersPages()->currentWidget()
               && layersPages()->currentWidget()->objectName() == QLatin1String("openingLayersLabel");
    }
    QStringList rowNames(MV_QGraphicsScene *scene) const
    {
        QStringList names;
        QTreeWidget *tree = scene->layersTree.data();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject->name;
        return names;
    }

    // A document file of `count` small squares, the second one hidden, written by the program.
    QString documentFile(const QString &name, int count)
    {
        MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < count; ++i)
            objects << new MV_DrawingItem(square(2), QStringLiteral("S%1").arg(i),
                                          QTransform::fromTranslate((i % 100) * 3.0, (i / 100) * 3.0));
        scene.appendPlotObjects(objects);
        if (count > 1)
            objects.at(1)->setVisible(false);
        const QString path = app->dir() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_5_6);
        out << &scene;
        return path;
    }

    void open(PromptRecorder &prompts, const QString &path)
    {
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
    }

private slots:
    void init() { app.reset(new ControllerFixture); }
    void cleanup() { app.reset(); }

    // While the file is read the tab is there, named after the file, and the layers panel says
    // the document is opening; at the end everything is in, as saved: rows in order, all that
    // can be selected selected, nothing to undo or save, the work area of the machine shown and
    // the view fitted to it all.
    void openedDocumentEndsAsSaved()
    {
        PromptRecorder prompts;
        const QString path = documentFile(QStringLiteral("plate.vtd"), 4);
        const int tabsBefore = tabs()->count();
        open(prompts, path);
        QCOMPARE(tabs()->count(), tabsBefore + 1);
        QCOMPARE(tabs()->tabText(tabs()->currentIndex()), QStringLiteral("plate.vtd"));
        QVERIFY(central()->isOpening(central()->currentDocument));
        QVERIFY(showsOpeningPage());
        QCOMPARE(app->window->undoGroup->activeStack(), central()->currentScene->undoStack);

        QTRY_VERIFY(!central()->isOpening());
        MV_QGraphicsScene *scene = central()->currentScene;
        QCOMPARE(layersPages()->currentWidget(), scene->layersTree.data());
        QCOMPARE(rowNames(scene), QStringList({"S0", "S1", "S2", "S3"}));
        QCOMPARE(scene->selectionList.size(), 3); // the hidden one cannot be selected
        QCOMPARE(scene->undoStack->count(), 0);
        QVERIFY(scene->undoStack->isClean());
        QCOMPARE(scene->bedRect, MV_QGraphicsScene::machineWorkArea(app->window->machine->machineModel));
        QTRY_VERIFY(!central()->currentView->transform().isIdentity());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(app->tabsConsistent());
    }

    void whatTheUserDoesWhileADocumentOpens_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("halfWay");
        for (bool halfWay : {false, true}) {
            const char *when = halfWay ? ", half-way" : ", at once";
            for (const char *action : {"close its tab", "close it from another tab", "open it again", "save it",
                                       "run it", "switch away and back", "quit"})
                QTest::newRow(qPrintable(QString::fromLatin1(action) + QLatin1String(when))) << QString::fromLatin1(action)
                                                                                              << halfWay;
        }
    }
    void whatTheUserDoesWhileADocumentOpens()
    {
        QFETCH(QString, action);
        QFETCH(bool, halfWay);
        const int total = 20000;
        const QString path = documentFile(QStringLiteral("large.vtd"), total);
        const QByteArray saved = contentOf(path);
        PromptRecorder prompts;
        open(prompts, path);
        Document *opening = central()->currentDocument;
        QPointer<MV_QGraphicsScene> scene = opening->scene;
        if (halfWay) {
            // One turn of the event loop at a time, up to the first that adds objects: the
            // selection and the end each take turns of their own after it.
            QElapsedTimer waited;
            waited.start();
            while (scene->layersTree->topLevelItemCount() == 0 && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QVERIFY(scene->layersTree->topLevelItemCount() > 0);
            QVERIFY(central()->isOpening(opening));
        }

        bool closed = false;
        if (action == QLatin1String("close its tab")) {
            emit tabs()->tabCloseRequested(tabs()->currentIndex());
            closed = true;
        } else if (action == QLatin1String("close it from another tab")) {
            app->menu()->newPlotAction->trigger();
            Document *other = central()->currentDocument;
            emit tabs()->tabCloseRequested(tabs()->indexOf(opening->view));
            QCOMPARE(central()->currentDocument, other);
            closed = true;
        } else if (action == QLatin1String("open it again")) {
            app->menu()->newPlotAction->trigger();
            const int tabsBefore = tabs()->count();
            open(prompts, path);
            QCOMPARE(tabs()->count(), tabsBefore);
            QCOMPARE(central()->currentDocument, opening);
        } else if (action == QLatin1String("save it")) {
            app->menu()->saveAction->trigger();
            app->menu()->saveAsAction->trigger();
            QCOMPARE(prompts.messages.size(), 2);
            QVERIFY(prompts.sawText(QStringLiteral("still being opened")));
            QVERIFY(prompts.fileRequests.size() == 1); // only the Open dialog was shown
        } else if (action == QLatin1String("run it")) {
            central()->initiateRunProcess();
            central()->initiateBoxProcess();
            QCOMPARE(prompts.messages.size(), 2);
            QVERIFY(prompts.sawText(QStringLiteral("still being opened")));
            QVERIFY(!central()->runDocument);
        } else if (action == QLatin1String("switch away and back")) {
            app->menu()->newPlotAction->trigger();
            QVERIFY(!showsOpeningPage());
            tabs()->setCurrentWidget(opening->view);
            QVERIFY(showsOpeningPage());
        } else if (action == QLatin1String("quit")) {
            app->window.reset();
            QVERIFY(!scene);
            return;
        }

        if (closed) {
            QVERIFY(!central()->documents.contains(opening));
            QVERIFY(app->tabsConsistent());
            QVERIFY(prompts.messages.isEmpty()); // nothing changed, nothing to ask
            QTRY_VERIFY_WITH_TIMEOUT(!scene, 20000);
            QVERIFY(!central()->isOpening());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        QCOMPARE(scene->layersTree->topLevelItemCount(), total);
        QCOMPARE(scene->undoStack->count(), 0);
        QVERIFY(app->tabsConsistent());
        if (central()->currentDocument == opening)
            QCOMPARE(layersPages()->currentWidget(), scene->layersTree.data());
        // Once open, the document saves to the very bytes it was read from.
        tabs()->setCurrentWidget(opening->view);
        app->menu()->saveAction->trigger();
        QCOMPARE(contentOf(path), saved);
    }

    // Switching tabs and closing one tell no object of the documents that their window went
    // inactive or active (Qt would sort all of a scene's objects to tell each one).
    void switchingAndClosingTellNoObject()
    {
        // Only the views of an active window pass activation on.
        app->window->show();
        app->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app->window.get()));
        auto *object = new MV_DrawingItem(square(1), QStringLiteral("watched"), QTransform());
        central()->currentScene->appendPlotObjects({object});
        auto *watcher = new ActivationWatcher;
        central()->currentScene->addItem(watcher);
        object->installSceneEventFilter(watcher);
        QWidget *watchedTab = tabs()->currentWidget();
        app->menu()->newPlotAction->trigger();
        tabs()->setCurrentWidget(watchedTab);
        app->menu()->newPlotAction->trigger();
        emit tabs()->tabCloseRequested(tabs()->indexOf(watchedTab));
        QCOMPARE(watcher->heard, 0);
    }

    // Closing a document whose objects are selected does not deselect them one by one, nor
    // tell the panels about it: the document just goes.
    void closingADocumentWithManySelectedSaysNothingOfIt()
    {
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < 2000; ++i)
            objects << new MV_DrawingItem(square(1), QStringLiteral("R%1").arg(i), QTransform::fromTranslate(i, 0));
        central()->currentScene->appendPlotObjects(objects);
        central()->currentScene->selectItems(objects);
        QSignalSpy said(central()->currentScene, &MV_QGraphicsScene::selectionPropertiesChanged);
        QPointer<MV_PlotObject> first = objects.first();
        emit tabs()->tabCloseRequested(tabs()->currentIndex());
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(app->tabsConsistent());
        QTRY_VERIFY(!first);
        QCOMPARE(said.count(), 0);
    }
};

VT_REGISTER_TEST(TestControllerOpening);
#include "tst_controller_opening.moc"
