// Opening a document in the background and closing one: the window stays usable meanwhile, and
// whatever the user does with a document that is still opening (closing it, opening it again,
// saving or running it, switching away, quitting) is safe.
#include "app/mainmenu.h"
#include "canvas/mv_selectionbox.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/mv_treeitem.h"
#include "model/scenepicture.h"
#include "openlanding.h"
#include "promptrecorder.h"
#include "tabclosebutton.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/viewportfactory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsRectItem>
#include <QLoggingCategory>
#include <QOpenGLWidget>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>
#include <functional>
#include <utility>

namespace {

QPainterPath square(double size)
{
    QPainterPath path;
    path.addRect(0, 0, size, size);
    return path;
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

// How often a scene rebuilt its selection state, as each of its listeners hears it: the
// selection summary (the controller's panel update), the layers tree's mirror and the
// selection box's fit or hide. -1 when they disagree.
class SelectionChanges
{
public:
    explicit SelectionChanges(MV_QGraphicsScene *scene)
        : m_summaries(scene, &MV_QGraphicsScene::selectionPropertiesChanged),
          m_mirrors(scene, &MV_QGraphicsScene::selectionRebuilt),
          m_fits(scene, &MV_QGraphicsScene::frameFitRequested),
          m_hides(scene, &MV_QGraphicsScene::frameHideRequested)
    {
    }
    int count() const
    {
        const int summaries = m_summaries.count();
        return summaries == m_mirrors.count() && summaries == m_fits.count() + m_hides.count() ? summaries : -1;
    }

private:
    QSignalSpy m_summaries;
    QSignalSpy m_mirrors;
    QSignalSpy m_fits;
    QSignalSpy m_hides;
};

// Counts the runs of the central controller's panel update (the tool pages and the laser
// settings follow the selection of the current document) by the line each run logs.
class PanelUpdates
{
public:
    PanelUpdates()
    {
        s_count = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        s_previous = qInstallMessageHandler(&PanelUpdates::heard);
    }
    ~PanelUpdates()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }
    int takeCount() { return std::exchange(s_count, 0); }

private:
    static void heard(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg)
            s_previous(type, context, message);
        else if (message.startsWith(QLatin1String("MV_QGraphicsScene::update From SelectionProperties")))
            ++s_count;
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

// Counts the paint events a widget is sent.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The selection state as a plain rebuild from the scene's selected items leaves it.
struct SelectionState {
    QSet<QGraphicsItem *> items;
    int selectedCount = 0;
    int drawingOrGroupCount = 0;
    int commonPlotMode = 0;
    int outlineCount = 0;
    int treeRows = 0;
    bool boxShown = false;
    QRectF box;

    static SelectionState of(MV_QGraphicsScene *scene)
    {
        SelectionState state;
        const QList<QGraphicsItem *> list = scene->selectionList;
        state.items = QSet<QGraphicsItem *>(list.cbegin(), list.cend());
        const SelectionProperties &p = scene->selectionProperties;
        state.selectedCount = p.selectedCount;
        state.drawingOrGroupCount = p.drawingOrGroupCount;
        state.commonPlotMode = p.commonPlotMode;
        state.outlineCount = p.outlineCount;
        state.treeRows = scene->layersTree->selectedItems().size();
        state.boxShown = scene->selectionBox->isVisible();
        state.box = state.boxShown ? scene->selectionBox->sceneBoundingRect() : QRectF();
        return state;
    }
    bool operator==(const SelectionState &o) const
    {
        return items == o.items && selectedCount == o.selectedCount && drawingOrGroupCount == o.drawingOrGroupCount
               && commonPlotMode == o.commonPlotMode && outlineCount == o.outlineCount && treeRows == o.treeRows
               && boxShown == o.boxShown && box == o.box;
    }
};

} // namespace

class TestControllerOpening : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    // When the user acts on a document being opened: before any of it is in, after the first
    // of it is, or while what came is being selected.
    enum When { AtOnce, HalfWay, WhileSelecting };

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

    // File > Open, until the tab is there.
    void open(PromptRecorder &prompts, const QString &path)
    {
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        QVERIFY(openlanding::waitForOpenToLand(central()));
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
        // The tree takes the stand-in's place in a turn of its own.
        QTRY_COMPARE(layersPages()->currentWidget(), scene->layersTree.data());
        QCOMPARE(rowNames(scene), QStringList({"S0", "S1", "S2", "S3"}));
        QCOMPARE(scene->selectionList.size(), 3); // the hidden one cannot be selected
        QCOMPARE(scene->undoStack->count(), 0);
        QVERIFY(scene->undoStack->isClean());
        QCOMPARE(scene->bedRect, MV_QGraphicsScene::machineWorkArea(app->window->machine->machineModel));
        QTRY_VERIFY(!central()->currentView->transform().isIdentity());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(app->tabsConsistent());
    }

    // The objects are added without the scene noting each for a repaint (the view repaints
    // whole at the end); once opened, what comes or changes is repainted as in any document.
    void anOpenedDocumentRepaintsWhatChanges()
    {
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        PromptRecorder prompts;
        open(prompts, documentFile(QStringLiteral("repainted.vtd"), 40));
        QTRY_VERIFY(!central()->isOpening());
        MV_QGraphicsView *view = central()->currentView;
        QTRY_VERIFY(!view->sceneRepaintsHeld());
        PaintCounter counter(view->viewport());
        QTest::qWait(100);
        counter.paints = 0;
        QTest::qWait(100);
        QCOMPARE(counter.paints, 0);
        // An item Qt alone repaints (the drawings tell the view themselves).
        std::unique_ptr<QGraphicsRectItem> mark(central()->currentScene->addRect(QRectF(0, 0, 10, 10)));
        QTRY_VERIFY(counter.paints > 0);
        counter.paints = 0;
        mark->moveBy(5, 0);
        QTRY_VERIFY(counter.paints > 0);
    }

    void whatTheUserDoesWhileADocumentOpens_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("when");
        for (int when : {AtOnce, HalfWay}) {
            const char *name = when == HalfWay ? ", half-way" : ", at once";
            for (const char *action : {"close its tab", "close it from another tab", "open it again", "save it",
                                       "run it", "switch away and back", "select one of its objects", "quit"})
                QTest::newRow(qPrintable(QString::fromLatin1(action) + QLatin1String(name))) << QString::fromLatin1(action)
                                                                                              << when;
        }
        // Once everything is in, while what came is being selected and before the selection is
        // made the state: what the user does then must not leave part of it out.
        for (const char *action : {"close its tab", "switch away and back", "select one of its objects"})
            QTest::newRow(qPrintable(QString::fromLatin1(action) + QLatin1String(", while it selects")))
                << QString::fromLatin1(action) << int(WhileSelecting);
    }
    void whatTheUserDoesWhileADocumentOpens()
    {
        QFETCH(QString, action);
        QFETCH(int, when);
        const int total = 20000;
        const QString path = documentFile(QStringLiteral("large.vtd"), total);
        const QByteArray saved = ControllerFixture::contentOf(path);
        PromptRecorder prompts;
        open(prompts, path);
        Document *opening = central()->currentDocument;
        QPointer<MV_QGraphicsScene> scene = opening->scene;
        if (when != AtOnce) {
            // One turn of the event loop at a time, up to the first that adds objects (the
            // selection and the end each take turns of their own after it), or up to the first
            // that selects them (their rows are selected as they are; the selection state is
            // made in a later turn).
            auto reached = [&] {
                return when == HalfWay ? scene->layersTree->topLevelItemCount() > 0
                                       : scene->layersTree->selectionModel()->hasSelection();
            };
            QElapsedTimer waited;
            waited.start();
            while (!reached() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QVERIFY(reached());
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
        } else if (action == QLatin1String("select one of its objects")) {
            // The selection is rebuilt while objects are still coming.
            if (scene->layersTree->topLevelItemCount() > 0) {
                auto *row = static_cast<MV_TreeItem *>(scene->layersTree->topLevelItem(0));
                scene->selectItems({row->plotObject});
                QCOMPARE(scene->selectionList.size(), scene->selectedItems().size());
            }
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
        // All of it ends selected (but the hidden one), each object counted once.
        QCOMPARE(scene->selectionList.size(), total - 1);
        QCOMPARE(scene->selectionProperties.selectedCount, total - 1);
        QCOMPARE(scene->undoStack->count(), 0);
        QVERIFY(app->tabsConsistent());
        if (central()->currentDocument == opening)
            QTRY_COMPARE(layersPages()->currentWidget(), scene->layersTree.data());
        // Once open, the document saves to the very bytes it was read from.
        tabs()->setCurrentWidget(opening->view);
        app->menu()->saveAction->trigger();
        QCOMPARE(ControllerFixture::contentOf(path), saved);
    }

    // Before its tab is made (the file is still being looked at), opening the file again makes
    // no second tab, and quitting leaves nothing behind.
    void whatTheUserDoesBeforeTheTab_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("open it again") << "open it again";
        QTest::newRow("quit") << "quit";
    }
    void whatTheUserDoesBeforeTheTab()
    {
        QFETCH(QString, action);
        const QString path = documentFile(QStringLiteral("checked.vtd"), 20000);
        PromptRecorder prompts;
        const int tabsBefore = tabs()->count();
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        QVERIFY(central()->isCheckingFiles());
        QCOMPARE(tabs()->count(), tabsBefore);
        if (action == QLatin1String("quit")) {
            app->window.reset();
            return;
        }
        prompts.fileAnswers << QStringList{path};
        app->menu()->openAction->trigger();
        QVERIFY(openlanding::waitForOpenToLand(central()));
        QCOMPARE(tabs()->count(), tabsBefore + 1);
        QCOMPARE(central()->currentDocument->filePath, path);
        QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        QCOMPARE(central()->currentScene->layersTree->topLevelItemCount(), 20000);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(app->tabsConsistent());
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

    // Whole changes of the selection on documents of 20,000 objects, one after the other:
    // opening two documents through the Open action (each selects all it read; the second
    // one's tab ends the first one's selection), switching back to the first tab, select all
    // and deselect all (in the scene and in the layers tree), and closing the first through its
    // tab's close button (it goes with its selection, nobody hears of it). Each change rebuilds
    // the selection state once (the layers tree and the selection box each hear of it once), the
    // panels follow each change once, and the state is the one a plain rebuild from the selected
    // items gives. How long the window stands still in these steps, the benchmark reports.
    void wholeSelectionChangesOfLargeDocuments()
    {
        const int total = 20000;
        const QString firstPath = documentFile(QStringLiteral("first.vtd"), total);
        const QString secondPath = documentFile(QStringLiteral("second.vtd"), total);
        // No frame of the canvas is needed for what is checked here.
        app->window->hide();
        PromptRecorder prompts;
        QPointer<MV_QGraphicsScene> first;
        QPointer<MV_QGraphicsScene> second;
        // The changes of a document opened by the step, heard from its start.
        std::unique_ptr<SelectionChanges> opened;
        auto openAndWait = [&](const QString &path, QPointer<MV_QGraphicsScene> &scene) {
            open(prompts, path);
            scene = central()->currentScene;
            opened.reset(new SelectionChanges(scene));
            QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        };
        auto documentOf = [](MV_QGraphicsScene *scene) { return qobject_cast<Document *>(scene->parent()); };
        struct Step {
            const char *name;
            std::function<void()> action;
            int firstChanges;  // selection rebuilds of the first document
            int secondChanges; // and of the second
            int firstSelected; // what ends selected; -1: no such document (yet or any more)
            int secondSelected;
            // Runs of the panel update, one per change: opening a document makes it current,
            // then selects what it read (two changes); a switch or a close makes another one current.
            int panelUpdates;
            // The layers tree made the change: its rows are what the user picked there, also
            // those of objects that refuse selection.
            bool treeLeads;
        };
        const int selectable = total - 1; // the hidden one refuses
        const QList<Step> steps = {
            {"open the first", [&] { openAndWait(firstPath, first); }, 1, 0, selectable, -1, 2, false},
            {"open the second", [&] { openAndWait(secondPath, second); }, 1, 1, 0, selectable, 2, false},
            {"switch to the first", [&] { tabs()->setCurrentWidget(documentOf(first)->view); }, 0, 1, 0, 0, 1, false},
            {"select all", [&] { first->selectAllItems(); }, 1, 0, selectable, 0, 1, false},
            {"deselect all", [&] { first->clearSelectedItems(); }, 1, 0, 0, 0, 1, false},
            {"select all in the layers tree", [&] { first->layersTree->selectAll(); }, 1, 0, selectable, 0, 1, true},
            {"deselect all in the layers tree", [&] { first->layersTree->clearSelection(); }, 1, 0, 0, 0, 1, true},
            {"select all again", [&] { first->selectAllItems(); }, 1, 0, selectable, 0, 1, false},
            {"close the first", [&] {
                 tabCloseButton(tabs(), tabs()->indexOf(documentOf(first)->view))->click();
                 QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
             }, 0, 0, -1, 0, 1, false},
        };
        PanelUpdates panelUpdates;
        for (const Step &step : steps) {
            std::unique_ptr<SelectionChanges> firstChanges, secondChanges;
            if (first)
                firstChanges.reset(new SelectionChanges(first));
            if (second)
                secondChanges.reset(new SelectionChanges(second));
            step.action();
            if (!firstChanges && first)
                firstChanges = std::move(opened);
            if (!secondChanges && second)
                secondChanges = std::move(opened);
            // What the step leaves to the next turns of the event loop belongs to it.
            QTest::qWait(50);
            QVERIFY2(panelUpdates.takeCount() == step.panelUpdates, step.name);
            if (firstChanges)
                QVERIFY2(firstChanges->count() == step.firstChanges, step.name);
            else
                QVERIFY2(!step.firstChanges, step.name);
            if (secondChanges)
                QVERIFY2(secondChanges->count() == step.secondChanges, step.name);
            else
                QVERIFY2(!step.secondChanges, step.name);
            QCOMPARE(first ? first->selectionList.size() : -1, step.firstSelected);
            QCOMPARE(second ? second->selectionList.size() : -1, step.secondSelected);
            for (MV_QGraphicsScene *scene : {first.data(), second.data()}) {
                if (!scene)
                    continue;
                SelectionState state = SelectionState::of(scene);
                scene->updateSelectedItems();
                SelectionState rebuilt = SelectionState::of(scene);
                if (step.treeLeads && scene == first) {
                    QCOMPARE(state.treeRows, step.firstSelected > 0 ? total : 0);
                    state.treeRows = rebuilt.treeRows;
                }
                QVERIFY2(state == rebuilt, step.name);
            }
            QVERIFY(app->tabsConsistent());
            panelUpdates.takeCount();
        }
        QCOMPARE(central()->currentScene, second.data());
        QVERIFY(prompts.messages.isEmpty());
    }

    // An opened document's OpenGL canvas shows a few turns after its tab, while the file is
    // read. Once the document is in, the view shows the current picture of its drawings: what
    // it asked for while its canvas was hidden does not keep it from repainting.
    void anOpenedDocumentShowsTheCurrentPictureOfItsDrawings()
    {
        PromptRecorder prompts;
        viewport::setOpenGLCanvasInSoftware(true);
        open(prompts, documentFile(QStringLiteral("pictured.vtd"), 20000));
        viewport::setOpenGLCanvasInSoftware(false);
        auto *canvas = qobject_cast<QOpenGLWidget *>(central()->currentView->viewport());
        if (!canvas)
            QSKIP("no OpenGL canvas here");
        QVERIFY(!canvas->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        QTRY_VERIFY(canvas->isVisible());
        const ScenePicture *picture = central()->currentScene->drawingsPicture();
        QVERIFY(picture);
        QTRY_VERIFY_WITH_TIMEOUT(picture->drewPicture(), 10000);
    }

    // A document sent to the background lets go of a large selection in later turns of the
    // event loop. Brought back to the front before that is done, it ends it at once, before
    // the panels hear of it (they follow each switch once, with nothing selected); closed
    // meanwhile, it just goes.
    void aDocumentInTheBackgroundLetsGoOfItsSelectionInParts_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("left to its turns") << "";
        QTest::newRow("brought back") << "back";
        QTest::newRow("closed") << "close";
    }
    void aDocumentInTheBackgroundLetsGoOfItsSelectionInParts()
    {
        QFETCH(QString, then);
        constexpr int Count = 500;
        struct InPartsFrom {
            int before = MV_QGraphicsScene::deselectedInPartsFrom();
            InPartsFrom() { MV_QGraphicsScene::setDeselectedInPartsFrom(100); }
            ~InPartsFrom() { MV_QGraphicsScene::setDeselectedInPartsFrom(before); }
        } inParts;
        PromptRecorder prompts;
        open(prompts, documentFile(QStringLiteral("parts-a.vtd"), Count));
        QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        QPointer<MV_QGraphicsScene> first = central()->currentScene;
        open(prompts, documentFile(QStringLiteral("parts-b.vtd"), Count));
        QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 20000);
        QPointer<MV_QGraphicsScene> second = central()->currentScene;
        QCOMPARE(second->selectionList.size(), Count - 1); // the hidden one refuses
        QTRY_VERIFY(!first->isDeselectingInParts());
        QVERIFY(first->selectionList.isEmpty());
        auto documentOf = [](MV_QGraphicsScene *scene) { return qobject_cast<Document *>(scene->parent()); };

        PanelUpdates panelUpdates;
        tabs()->setCurrentWidget(documentOf(first)->view);
        // In the background its objects are still selected: they go in later turns.
        QVERIFY(second->isDeselectingInParts());
        QCOMPARE(second->selectionList.size(), Count - 1);
        if (then == "back") {
            tabs()->setCurrentWidget(documentOf(second)->view);
            QVERIFY(!second->isDeselectingInParts());
            QVERIFY(second->selectionList.isEmpty());
            QVERIFY(second->selectedItems().isEmpty());
            QVERIFY(second->layersTree->selectedItems().isEmpty());
            QCOMPARE(panelUpdates.takeCount(), 2);
        } else if (then == "close") {
            const QPointer<QGraphicsObject> object = second->selectionList.first()->toGraphicsObject();
            QVERIFY(object);
            tabCloseButton(tabs(), tabs()->indexOf(documentOf(second)->view))->click();
            // Its objects are freed a slice at a time from the next turns on: none is
            // deselected any more.
            QVERIFY(second);
            QVERIFY(!second->isDeselectingInParts());
            QTRY_VERIFY(!second);
            QVERIFY(!object);
            QCOMPARE(central()->currentScene, first.data());
            QCOMPARE(panelUpdates.takeCount(), 1);
        } else {
            QTRY_VERIFY(!second->isDeselectingInParts());
            QVERIFY(second->selectionList.isEmpty());
            QVERIFY(second->layersTree->selectedItems().isEmpty());
            QCOMPARE(panelUpdates.takeCount(), 1);
        }
        QVERIFY(app->tabsConsistent());
        QVERIFY(prompts.messages.isEmpty());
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
