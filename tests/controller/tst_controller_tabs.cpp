// Document tabs of the central controller: new documents, switching, closing in any order,
// the overlays and panels that follow the current document, and saving before closing.
#include "canvas/mv_selectionbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/mv_imageitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

// Drives the central controller as its window does, by triggering actions, clicking buttons and
// emitting the tab widget's signals, then reads the outcome back from the controller, the tabs and
// the panels. Test functions start from a fresh fixture that comes up with one untitled document,
// so documents and selections do not carry over between them. A close can raise a question, so a
// test that expects one creates a PromptRecorder and queues the answers before it emits the close
// request. After opening or closing tabs, several tests also ask the fixture whether tabs and
// documents still agree.
class TestControllerTabs : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    CentralWindowController *central() const { return app->central(); }
    CentralWindow *tabs() const { return app->tabs(); }
    StackedLeftPanelWidget *leftStack() const
    {
        return app->window->centralWidget->leftPanel->stackedWidget;
    }
    StackedToolsWidget *toolPages() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget;
    }
    // Finds the document through its view, the widget the tab holds, so the result does not depend
    // on documents and tabs being in the same order. Gives null when no open document owns the
    // widget at that position.
    Document *documentAt(int tab) const
    {
        for (Document *document : central()->documents) {
            if (document->view == tabs()->widget(tab))
                return document;
        }
        return nullptr;
    }
    // Opens documents until there are n, the last one current.
    void openDocuments(int n)
    {
        // The fixture already has one document, so asking for four adds three and asking for one
        // adds none. The loop relies on addNewDocument growing the list before it returns.
        while (central()->documents.size() < n)
            central()->addNewDocument();
    }

private slots:
    // Qt Test calls this before each data row too, so the rows of a table do not share a window.
    void init() { app.reset(new ControllerFixture); }
    void cleanup() { app.reset(); }

    // The current document is reachable by several routes: the controller's three pointers, the
    // active undo stack and the two stacks of the left panel. They have to lead to the same
    // document from the start, since a switch must move them together.
    void startsWithOneUntitledDocument()
    {
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("Untitled"));
        QCOMPARE(central()->documents.size(), 1);
        Document *document = central()->documents.first();
        QCOMPARE(central()->currentDocument, document);
        QCOMPARE(central()->currentScene, document->scene);
        QCOMPARE(central()->currentView, document->view);
        QCOMPARE(app->window->undoGroup->activeStack(), document->scene->undoStack);
        QCOMPARE(leftStack()->layersStack->currentWidget(), document->scene->layersTree.data());
        QCOMPARE(leftStack()->historyStack->currentWidget(), document->scene->historyView);
        QCOMPARE(document->scene->bedRect.size(), QSizeF(610, 458));
        QVERIFY(app->tabsConsistent());
    }

    void newAndPlusOpenUntitledTabs()
    {
        app->menu()->newPlotAction->trigger();
        QCOMPARE(tabs()->count(), 2);
        tabs()->addDocBtn->click();
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(tabs()->addDocBtn->text(), QStringLiteral("+"));
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(tabs()->tabText(tab), QStringLiteral("Untitled"));
        // A new document is appended and made current, so with three open the current tab is index
        // 2.
        QCOMPARE(central()->currentDocument, central()->documents.last());
        QCOMPARE(tabs()->currentIndex(), 2);
        QVERIFY(app->tabsConsistent());
    }

    // Keeps a picture of the window with three documents for a look by eye.
    void screenshotOfThreeTabs()
    {
        app->window->resize(1600, 900);
        app->addRect(QRectF(20, 20, 120, 80));
        QTest::qWait(50);
        central()->addNewDocument();
        QTest::qWait(50);
        QPainterPath circle;
        circle.addEllipse(QPointF(200, 150), 90, 90);
        MV_DrawingItem *round = central()->currentScene->addDrawingItem(circle, QStringLiteral("circle"));
        round->setSelected(true);
        // Opening the third document switches away from the second and drops the selection of
        // round. That is why it is found unselected below and is selected again before the picture
        // is taken.
        central()->addNewDocument();
        QTest::qWait(50);
        app->addRect(QRectF(100, 100, 300, 200))->setSelected(true);
        tabs()->setCurrentIndex(1);
        QVERIFY(!round->isSelected());
        round->setSelected(true);
        QTest::qWait(100);
        const QString path = vt::testOutputDir() + QStringLiteral("/controller_three_tabs.png");
        // The screen's copy of the window also holds what an OpenGL canvas drew.
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        const QPixmap shot = app->window->screen()->grabWindow(app->window->winId());
        QVERIFY(shot.save(path));
        QCOMPARE(tabs()->count(), 3);
        // The selected circle brings up page 2; page 0 is what the other tests find when nothing
        // is selected.
        QCOMPARE(toolPages()->currentIndex(), 2);
        QVERIFY(!tabs()->selectionPropertyWidget->isHidden());
    }

    void switchingDeselectsThePreviousDocument()
    {
        MV_DrawingItem *first = app->addRect(QRectF(0, 0, 20, 20));
        first->setSelected(true);
        QVERIFY(first->isSelected());
        // Adding a document is itself a switch, so the old selection goes without any call on the
        // tabs.
        central()->addNewDocument();
        QVERIFY(!first->isSelected());
        MV_DrawingItem *second = app->addRect(QRectF(5, 5, 20, 20));
        second->setSelected(true);
        // Going back clears the second document's selection but does not bring back the first
        // one's, so both items end up unselected.
        tabs()->setCurrentIndex(0);
        QVERIFY(!first->isSelected());
        QVERIFY(!second->isSelected());
        QCOMPARE(central()->currentScene, first->scene());
        QCOMPARE(app->window->undoGroup->activeStack(), central()->currentScene->undoStack);
        QCOMPARE(leftStack()->layersStack->currentWidget(), central()->currentScene->layersTree.data());
        QCOMPARE(leftStack()->historyStack->currentWidget(), central()->currentScene->historyView);
    }

    // Each switch moves the three zoom buttons to the view of the current tab.
    void zoomButtonsActOnTheCurrentViewOnly()
    {
        openDocuments(3);
        QList<QTransform> fitted;
        for (Document *document : central()->documents) {
            tabs()->setCurrentWidget(document->view);
            // The list serves as a counter: its size is 0, 1, 2 on the three passes, which makes
            // the rectangles 50, 150 and 250 wide.
            app->addRect(QRectF(0, 0, 50 + 100 * fitted.size(), 30));
            document->view->resetTransform();
            fitted << QTransform();
        }
        // Tab 2 is current before the loop, so each step is a real change of tab. Tab 1 comes up
        // twice to show that returning to a view connects the buttons to it again and to no other.
        for (int tab : {1, 0, 2, 1}) {
            tabs()->setCurrentIndex(tab);
            // With all the views back at identity, a changed transform can only come from the
            // press that follows.
            for (Document *document : central()->documents)
                document->view->resetTransform();
            emit tabs()->viewUtilitiesWidget->zoomToFitBtn->pressed();
            for (int other = 0; other < tabs()->count(); ++other) {
                auto *view = static_cast<MV_QGraphicsView *>(tabs()->widget(other));
                // Exactly one view may differ from identity, the one in the current tab. A
                // connection left over from an earlier tab would zoom a second view and fail here.
                QCOMPARE(view->transform().isIdentity(), other != tab);
            }
        }
    }

    // Only the current scene's selection reaches the tool pages; the property panel follows the
    // current document's selection box.
    void selectionSignalsComeFromTheCurrentDocument()
    {
        MV_DrawingItem *background = app->addRect(QRectF(0, 0, 20, 20));
        MV_QGraphicsScene *first = central()->currentScene;
        central()->addNewDocument();
        MV_QGraphicsScene *second = central()->currentScene;
        MV_SelectionPropertyWidget *panel = tabs()->selectionPropertyWidget;
        // The link runs both ways, from panel to box and from box to panel, and a switch has to
        // set both ends.
        QCOMPARE(panel->selectionBox.data(), second->selectionBox);
        QCOMPARE(second->selectionBox->propertyWidget, panel);

        // Page 0 is the baseline: a selection signal leaking from the background scene would show
        // as a change of page.
        toolPages()->setCurrentIndex(0);
        background->setSelected(true);
        QCOMPARE(first->selectionList.size(), 1);  // the background scene keeps its own list
        QCOMPARE(toolPages()->currentIndex(), 0);
        // isHidden looks at the panel's own hidden state, whereas isVisible would also be false
        // while a parent is not shown.
        QVERIFY(panel->isHidden());

        MV_DrawingItem *current = app->addRect(QRectF(0, 0, 20, 20));
        current->setSelected(true);
        QCOMPARE(toolPages()->currentIndex(), 2);
        QVERIFY(!panel->isHidden());
        current->setSelected(false);
        QCOMPARE(toolPages()->currentIndex(), 0);
        QVERIFY(panel->isHidden());

        tabs()->setCurrentIndex(0);
        QCOMPARE(panel->selectionBox.data(), first->selectionBox);
        // Only the document that was current loses its selection; the tool pages show the
        // selection of the document that is current now, made while it was in the background.
        QVERIFY(background->isSelected());
        QVERIFY(!current->isSelected());
        QCOMPARE(toolPages()->currentIndex(), 2);
        // The previous document no longer reaches the panels.
        toolPages()->setCurrentIndex(0);
        current->setSelected(true);
        QCOMPARE(toolPages()->currentIndex(), 0);
    }

    // Checks the overlay after tab switches. Without a machine it stays hidden; with one and a run
    // in progress it shows on the tab of the running document alone; with a machine and no run it
    // shows on whichever tab is current.
    void runOverlayFollowsTheDocumentBeingRun()
    {
        openDocuments(2);
        Graphics_MachineRunWidget *run = tabs()->machineRunWidget;
        Document *a = documentAt(0);
        tabs()->setCurrentIndex(1);
        tabs()->setCurrentIndex(0);
        QVERIFY(run->isHidden());  // no machine connected

        // The connection is faked through the flag, so no machine is needed; the flag is put back
        // at the end.
        run->machineConnected = true;
        central()->runDocument = a;
        tabs()->setCurrentIndex(1);
        QVERIFY(run->isHidden());
        tabs()->setCurrentIndex(0);
        QVERIFY(!run->isHidden());
        central()->runDocument = nullptr;
        tabs()->setCurrentIndex(1);
        QVERIFY(!run->isHidden());
        run->machineConnected = false;
    }

    // Close orders over four tabs, as tab positions at the time of each close; -1 is the
    // current tab.
    void closingTabsInAnyOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("current each time") << QList<int>{-1, -1, -1, -1};
        QTest::newRow("first each time") << QList<int>{0, 0, 0, 0};
        // With tabs A B C D this closes B, then C, which has moved to position 1, then A and D.
        // Each position must be below the number of tabs still open.
        QTest::newRow("from the middle") << QList<int>{1, 1, 0, 0};
        // From A B C D with B current, this closes C in the background, then B as the current tab,
        // then A and D.
        QTest::newRow("mixed") << QList<int>{2, -1, 0, 0};
    }
    void closingTabsInAnyOrder()
    {
        QFETCH(QList<int>, order);
        openDocuments(4);
        // Starting on tab 1 leaves tabs on both sides. Closing tab 0 then moves the current
        // document from index 1 to index 0, yet it must stay current.
        tabs()->setCurrentIndex(1);
        PromptRecorder prompts;
        for (int tab : order) {
            const int closing = tab < 0 ? tabs()->currentIndex() : tab;
            Document *current = central()->currentDocument;
            // Worked out before the close, because the document at that position may no longer
            // exist afterwards.
            const bool wasCurrent = documentAt(closing) == current;
            emit tabs()->tabCloseRequested(closing);
            QVERIFY(app->tabsConsistent());
            if (!wasCurrent)
                QCOMPARE(central()->currentDocument, current);
            // After the last close there is no current scene, so the undo stack is compared only
            // while one is left.
            if (central()->currentScene)
                QCOMPARE(app->window->undoGroup->activeStack(), central()->currentScene->undoStack);
        }
        QVERIFY(prompts.messages.isEmpty());  // nothing changed, nothing to save
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(tabs()->selectionPropertyWidget->isHidden());
        QVERIFY(!tabs()->selectionPropertyWidget->selectionBox);

        // With no document the document slots do nothing, and a new document works as at start.
        central()->pasteCopiedItems();
        central()->updateRectRadius();
        central()->addNewDocument();
        QCOMPARE(tabs()->count(), 1);
        QVERIFY(app->tabsConsistent());
        MV_DrawingItem *item = app->addRect(QRectF(0, 0, 10, 10));
        item->setSelected(true);
        QCOMPARE(toolPages()->currentIndex(), 2);
    }

    // Closing a document with objects selected, the tools come back to those of what is then
    // current: the main tools when nothing is selected there or no document is left.
    void closingASelectionShowsTheToolsOfWhatIsLeft_data()
    {
        QTest::addColumn<int>("documents");
        QTest::newRow("the last one") << 1;
        QTest::newRow("one of two") << 2;
    }
    void closingASelectionShowsTheToolsOfWhatIsLeft()
    {
        QFETCH(int, documents);
        openDocuments(documents);
        // Selects in the last document, which is the current one. In the row with two documents
        // the remaining one has nothing selected, so page 0 is expected in both rows.
        app->addRect(QRectF(0, 0, 20, 20))->setSelected(true);
        QCOMPARE(toolPages()->currentIndex(), 2);
        PromptRecorder prompts;
        // The added rectangle is an unsaved change, so the close asks and needs an answer.
        prompts.answers << QMessageBox::Discard;
        emit tabs()->tabCloseRequested(tabs()->currentIndex());
        QCOMPARE(tabs()->count(), documents - 1);
        QVERIFY(app->tabsConsistent());
        QCOMPARE(toolPages()->currentIndex(), 0);
    }

    void closingAChangedDocumentAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pickFile");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << true;
        QTest::newRow("save") << int(QMessageBox::Save) << true << true;
        // With no file answer queued the file dialog counts as cancelled. Save then has nowhere to
        // write, so the document must stay open.
        QTest::newRow("save, file dialog cancelled") << int(QMessageBox::Save) << false << false;
    }
    void closingAChangedDocumentAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, pickFile);
        QFETCH(bool, closed);
        Document *changed = central()->currentDocument;
        app->addRect(QRectF(0, 0, 10, 10));
        // The changed document moves to the background, so the request for tab 0 closes a tab that
        // is not current.
        central()->addNewDocument();
        Document *other = central()->currentDocument;

        PromptRecorder prompts;
        prompts.answers << QMessageBox::StandardButton(answer);
        const QString path = app->dir() + QStringLiteral("/closed.vtd");
        if (pickFile)
            prompts.fileAnswers << QStringList{path};
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.sawText(QStringLiteral("unsaved changes")));
        // Compares pointers only, so it works even when the close has deleted the document.
        QCOMPARE(central()->documents.contains(changed), !closed);
        QCOMPARE(tabs()->count(), closed ? 1 : 2);
        QCOMPARE(QFileInfo::exists(path), pickFile);
        QVERIFY(app->tabsConsistent());
        if (closed)
            QCOMPARE(central()->currentDocument, other);
    }

    // A saved document and a document read from its file close without a question, until
    // they are changed again.
    void savedAndOpenedDocumentsAreClean()
    {
        PromptRecorder prompts;
        app->addRect(QRectF(0, 0, 10, 10));
        const QString path = app->dir() + QStringLiteral("/clean.vtd");
        prompts.fileAnswers << QStringList{path};
        central()->saveAsCurrentDocumentToFile();
        QVERIFY(central()->currentScene->undoStack->isClean());
        // No answer is queued for this close; a question would show up in the message count at the
        // end.
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(tabs()->count(), 0);

        central()->addNewDocument(path);
        // Reading the file goes on after addNewDocument returns, so the checks below must wait
        // until opening has ended.
        QTRY_VERIFY(!central()->isOpening());
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("clean.vtd"));
        // The one object read from the file arrives selected.
        QCOMPARE(central()->currentScene->selectionList.size(), 1);
        QVERIFY(central()->currentScene->undoStack->isClean());
        app->addRect(QRectF(20, 0, 10, 10));
        prompts.answers << QMessageBox::Cancel;
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(tabs()->count(), 1);
        // Undo takes the stack back to the step at which the file was read, so the next close must
        // not ask.
        central()->currentScene->undoStack->undo();
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(tabs()->count(), 0);
        // Three closes were requested apart from the cancelled one or with it, and the single
        // question belongs to the changed document.
        QCOMPARE(prompts.messages.size(), 1);
    }

    // Copied objects of a closed document are gone; pasting skips them.
    void pasteSkipsObjectsOfAClosedDocument()
    {
        MV_DrawingItem *copied = app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("kept"));
        central()->copiedItems << copied;
        central()->addNewDocument();
        MV_DrawingItem *live = app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("live"));
        central()->copiedItems << live;
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard;
        emit tabs()->tabCloseRequested(0);
        QCOMPARE(tabs()->count(), 1);
        // The entry stays in the list but its pointer has become null, which is what pasting has
        // to skip.
        QVERIFY(!central()->copiedItems.first());
        // One undo step and one selected object show that a single copy was made from the two
        // entries.
        const int before = central()->currentScene->undoStack->count();
        central()->pasteCopiedItems();
        QCOMPARE(central()->currentScene->undoStack->count(), before + 1);
        QCOMPARE(central()->currentScene->selectionList.size(), 1);
        auto *copy = dynamic_cast<MV_PlotObject *>(central()->currentScene->selectionList.first());
        QVERIFY(copy);
        QCOMPARE(copy->name, QStringLiteral("live-Copy"));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
VT_REGISTER_TEST(TestControllerTabs);
#include "tst_controller_tabs.moc"
