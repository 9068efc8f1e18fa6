/*
 * Builds the complete main window once and checks how its parts are connected: tabs, scenes, undo
 * stacks, side panels, tool buttons, menus and the theme file. The tests share that one window and
 * run in the order they are declared, so those that change it generally put it back before they
 * end. User actions are imitated by clicking buttons, triggering actions or emitting widget
 * signals. The working directory is a scratch folder, because the theme choice is kept in a file
 * there.
 */
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/machinewidget.h"
#include "settings/settingsscrollarea.h"
#include <QUndoView>
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/themeitemcolor.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "widgets/bannerwidget.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/windowbuttonswidget.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <memory>

// One whole application, built as the splash screen builds it, in a scratch working directory.
class TestMainWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // Working directory to return to before the scratch folder is removed along with this object.
    QString oldDir;
    // Lives from initTestCase() to cleanupTestCase(). A tab, panel or checked button left behind
    // by one test is seen by the next.
    std::unique_ptr<MainWindow> window;

    CentralWindow *centralWindow() const { return window->centralWidget->centralWindow; }

    // Opening with WriteOnly empties an existing file, so nothing of an earlier row's content
    // remains. The file is closed on return, before the controller reads it by the same name.
    void writeThemeFile(const QByteArray &content)
    {
        QFile f(QDir(workDir.path()).filePath("theme_selection.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    // The directory is changed before the window is built, so that the window can't pick up or
    // overwrite a theme file in the folder the tests were started from.
    void initTestCase()
    {
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
    }

    // The window is destroyed while the scratch folder is still the working directory, so anything
    // it might write on its way out stays there.
    void cleanupTestCase()
    {
        window.reset();
        QDir::setCurrent(oldDir);
    }

    // The test doesn't call show(): being visible and maximised is the work of the constructor.
    // The values here are those of a window nobody has used yet.
    void windowStartsMaximised()
    {
        QCOMPARE(window->windowTitle(), QString("Vantrel 5.10"));
        QVERIFY(window->isVisible());
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        QCOMPARE(window->minimumSize(), QSize(500, 500));
        QVERIFY(!window->windowIcon().isNull());
        // Neither menu has a QObject parent to delete it, so the window has to do so itself;
        // menusGoWithTheWindow() checks that it does.
        QVERIFY(!window->mainMenu->parent());
        QVERIFY(!window->contextMenu->parent());
        QCOMPARE(window->undoGroup->parent(), window.get());
        QCOMPARE(window->controller->parent(), window.get());
        QVERIFY(!window->fileTransferView);
        QCOMPARE(window->machine->machineModel, 1);
    }

    // A document spans several widgets, and all of them must agree on which one is current: the
    // tab shows its view, the undo group uses its stack, and the left panel shows its layer tree
    // and history. Undo would otherwise act on a different document from the one on screen.
    void oneUntitledDocument()
    {
        QCOMPARE(centralWindow()->count(), 1);
        QCOMPARE(centralWindow()->tabText(0), QString("Untitled"));
        CentralWindowController *central = window->controller->centralWindowController;
        QCOMPARE(central->documents.size(), 1);
        QVERIFY(central->currentScene);
        // QCOMPARE needs the same type on both sides, hence the cast of the view to QWidget.
        QCOMPARE(static_cast<QWidget *>(central->currentView), centralWindow()->currentWidget());
        QCOMPARE(window->undoGroup->activeStack(), central->currentScene->undoStack);
        StackedLeftPanelWidget *left = window->centralWidget->leftPanel->stackedWidget;
        QCOMPARE(left->layersStack->currentWidget(), static_cast<QWidget *>(central->currentScene->layersTree.data()));
        QCOMPARE(left->historyStack->currentWidget(), static_cast<QWidget *>(central->currentScene->historyView));
    }

    void laserSliderReadsZero()
    {
        MachineWidget *machine = centralWindow()->settingsAndMachineWidget->machineWidget;
        MV_QSlider *slider = machine->machineControlGroupBox->laserControlGroupBox->laserSlider;
        QCOMPARE(slider->objectName(), QString("laserSlider"));
        QCOMPARE(slider->value(), 0);
        QCOMPARE(slider->maximum(), 100);
    }

    // Looks at how the button is set up and doesn't press it, because an opened menu would hold up
    // the test.
    void mainMenuButtonOpensTheMenu()
    {
        MV_QToolButton *btn = window->centralWidget->topPanel->bannerWidget->mainMenuBtn;
        QCOMPARE(btn->objectName(), QString("mainMenuBtn"));
        QCOMPARE(btn->menu(), window->mainMenu);
        // With InstantPopup a press opens the menu at once and the button triggers no action of
        // its own.
        QCOMPARE(btn->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(btn->toolTip(), QString("Main Menu"));
        QCOMPARE(btn->size(), QSize(40, 40));
    }

    void layoutOfTheCentralWidget()
    {
        MainCentralWidget *c = window->centralWidget;
        // The top bar is capped at 72 pixels, so a taller window gives its extra height to the
        // part below.
        QCOMPARE(c->topFrame->maximumHeight(), 72);
        QVERIFY(c->topFrame->height() <= 72);
        auto *row = qobject_cast<QBoxLayout *>(c->bottomFrame->layout());
        QVERIFY(row);
        QCOMPARE(row->indexOf(c->leftPanel), 0);
        QCOMPARE(row->indexOf(c->centralWindow), 1);
        // The stretch factors are 5 and 95. Out of 1000 pixels the left panel would get 50 and the
        // canvas 950, as far as the size limits of both allow.
        QCOMPARE(row->stretch(0), 5);
        QCOMPARE(row->stretch(1), 95);
        QCOMPARE(c->topPanel->parentWidget(), c->topFrame);
        QCOMPARE(c->leftPanel->parentWidget(), c->bottomFrame);
        // isHidden() asks whether the widget itself was hidden, and so does not depend on whether
        // its parents are on screen.
        QVERIFY(c->topPanel->windowButtonsWidget->isHidden());
        QCOMPARE(c->topPanel->windowButtonsWidget->maximumWidth(), 80);
    }

    void toolButtonsRunTheirMenuActions()
    {
        MainToolsTopFrame *frame = window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
        QCOMPARE(frame->addDXFBtn->toolTip(), QString("Load DXF files"));
        QVERIFY(frame->drawPenBtn->isHidden());
        QCOMPARE(frame->addSortBtn->toolTip(), QString("Sort Items"));
        // setChecked() emits toggled() but not triggered(), so the button's state is tested
        // without a click on the action. It is switched off again for the tests that follow.
        window->mainMenu->drawLineAction->setChecked(true);
        QVERIFY(frame->drawLineBtn->isChecked());
        window->mainMenu->drawLineAction->setChecked(false);
        QVERIFY(!frame->drawLineBtn->isChecked());
    }

    // Follows a second document through its life: the plus button creates it and makes it current,
    // changing the tab switches the controller's view, and closing it leaves the first document
    // alone.
    void plusButtonOpensANewDocument()
    {
        MV_QToolButton *plus = centralWindow()->addDocBtn;
        QCOMPARE(plus->text(), QString("+"));
        QVERIFY(plus->icon().isNull());
        QCOMPARE(plus->toolTip(), QString("Create a new document"));
        plus->click();
        QCOMPARE(centralWindow()->count(), 2);
        QCOMPARE(centralWindow()->tabText(1), QString("Untitled"));
        QCOMPARE(centralWindow()->currentIndex(), 1);
        CentralWindowController *central = window->controller->centralWindowController;
        QCOMPARE(static_cast<QWidget *>(central->currentView), centralWindow()->widget(1));
        QCOMPARE(window->undoGroup->activeStack(), central->currentScene->undoStack);
        // Going back to the first tab before closing the second also means that a tab in the
        // background is the one closed.
        centralWindow()->setCurrentIndex(0);
        QCOMPARE(static_cast<QWidget *>(central->currentView), centralWindow()->widget(0));
        // Emits what a click on the tab's close button would. The new document has no changes, so
        // it can be closed without a question.
        emit centralWindow()->tabCloseRequested(1);
        QCOMPARE(centralWindow()->count(), 1);
        QCOMPARE(central->documents.size(), 1);
    }

    void contextMenuOnlyWithASelection()
    {
        int shown = 0;
        QStringList entries;
        // The window passes its menu to this function, so the test can count and read it without a
        // real popup that would wait for input.
        window->contextMenuExecutor = [&](QMenu *menu, const QPoint &) {
            ++shown;
            for (QAction *a : menu->actions())
                entries << a->text();
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
        // sendEvent() delivers the event before it returns, so the counter can be checked right
        // after it. Nothing is selected yet, and no menu may appear.
        QCoreApplication::sendEvent(window.get(), &event);
        QCOMPARE(shown, 0);

        MV_QGraphicsScene *scene = window->controller->centralWindowController->currentScene;
        QPainterPath path;
        path.addRect(0, 0, 20, 10);
        MV_DrawingItem *item = scene->addDrawingItem(path, "box");
        QVERIFY(item);
        // Starts from an empty selection whatever adding the item did to it, so that the new item
        // is the one selected.
        scene->clearSelection();
        item->setSelected(true);
        QVERIFY(!scene->selectionList.isEmpty());
        QCoreApplication::sendEvent(window.get(), &event);
        QCOMPARE(shown, 1);
        QCOMPARE(entries, (QStringList{"&Un-Group", "&Group"}));
        scene->clearSelection();
        // The function refers to local variables by reference, so it has to be removed before they
        // go out of scope.
        window->contextMenuExecutor = nullptr;

        for (MV_QAction *a : {window->contextMenu->unGroupAction, window->contextMenu->groupAction}) {
            QVERIFY(a->isCheckable());
            QVERIFY(!a->icon().isNull());
            // Passes if the tool tip is the same as the label, or else if no status tip was set.
            QVERIFY(a->toolTip() == a->text() || a->statusTip().isEmpty());
        }
    }

    // The settings and machine panels share one place: opening one closes the other, and a second
    // click on the open one closes it, so both can be closed. The view buttons fold away and come
    // back through a single toggle.
    void overlaysAtStart()
    {
        CentralWindow *cw = centralWindow();
        QVERIFY(cw->progressBarWidget->isHidden());
        QVERIFY(!cw->machineRunWidget->machineConnected);
        QVERIFY(cw->machineRunWidget->resumeBtn->isHidden());
        Graphics_SettingsAndMachineWidget *sm = cw->settingsAndMachineWidget;
        QVERIFY(!sm->settingsBtn->isChecked() && !sm->machineBtn->isChecked());
        QVERIFY(sm->settingsScrollArea->isHidden() && sm->machineWidget->isHidden());
        sm->settingsBtn->click();
        QVERIFY(!sm->settingsScrollArea->isHidden());
        // Settings is still open at this point, so this click has to close it, uncheck its button
        // and show the machine panel.
        sm->machineBtn->click();
        QVERIFY(!sm->settingsBtn->isChecked());
        QVERIFY(sm->settingsScrollArea->isHidden());
        QVERIFY(!sm->machineWidget->isHidden());
        sm->machineBtn->click();
        QVERIFY(sm->machineWidget->isHidden());
        QVERIFY(!sm->settingsBtn->isChecked() && !sm->machineBtn->isChecked());

        Graphics_ViewUtilitiesWidget *vu = cw->viewUtilitiesWidget;
        QVERIFY(vu->showAllBtn->isChecked());
        vu->showAllBtn->click();
        QVERIFY(vu->zoomToFitBtn->isHidden() && vu->zoomToAreaBtn->isHidden());
        // The second click unfolds the buttons again, which leaves the shared window as it was
        // found.
        vu->showAllBtn->click();
        QVERIFY(!vu->zoomToFitBtn->isHidden());
    }

    void leftPanelTabs()
    {
        LeftPanel *left = window->centralWidget->leftPanel;
        HeaderWidget *header = left->headerWidget;
        QVERIFY(header->layersTabBtn->isChecked());
        QVERIFY(!header->historyTabBtn->isChecked() && !header->utilitiesTabBtn->isChecked());
        QCOMPARE(left->stackedWidget->currentIndex(), 0);
        // The library page has index 2 in the stack. Choosing it must uncheck the layers button,
        // and the click on layers further down brings page 0 back for later tests.
        header->libraryTabBtn->click();
        QCOMPARE(left->stackedWidget->currentIndex(), 2);
        QVERIFY(!header->layersTabBtn->isChecked());
        header->layersTabBtn->click();
        QCOMPARE(left->stackedWidget->currentIndex(), 0);
    }

    void windowButtons()
    {
        WindowButtonsWidget *w = window->centralWidget->topPanel->windowButtonsWidget;
        for (MV_QPushButton *b : {w->minimizeBtn, w->maximizeBtn, w->closeBtn}) {
            QCOMPARE(b->size(), QSize(16, 16));
            QCOMPARE(b->hoverBlurRadius, 10);
            auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(b->graphicsEffect());
            QVERIFY(shadow);
            // At rest the shadow's blur radius is 1; hoverBlurRadius holds the separate value of
            // 10.
            QCOMPARE(shadow->blurRadius(), 1.0);
        }
        QCOMPARE(w->closeBtn->toolTip(), QString("Close this window"));
    }

    // The theme word comes from the file's first word; other words are kept but apply nothing.
    void themeWordFromFile_data()
    {
        // Each row gives the raw bytes of the file and the word expected from it. Surrounding
        // blanks are dropped, a second word is ignored and letter case is kept, so "BLACK" is not
        // turned into "Black".
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("word");
        QTest::newRow("dark") << QByteArray("Black") << "Black";
        QTest::newRow("spaces and line end") << QByteArray("  Black\n") << "Black";
        QTest::newRow("two words") << QByteArray("Black White") << "Black";
        QTest::newRow("other case") << QByteArray("BLACK") << "BLACK";
        QTest::newRow("empty") << QByteArray() << "";
    }

    void themeWordFromFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, word);
        writeThemeFile(content);
        MainWindowController *c = window->controller;
        // Set to a word that no row expects, so a read that changed nothing can't pass unnoticed.
        c->themeSelection = "White";
        // The signal must come exactly once for each read, even for a word that names no theme.
        QSignalSpy read(c, &MainWindowController::mainThemeStateChanged);
        c->readThemeSelection();
        QCOMPARE(c->themeSelection, word);
        QCOMPARE(read.count(), 1);
    }

    void themeActionStoresTheWord()
    {
        QFile::remove(QDir(workDir.path()).filePath("theme_selection.txt"));
        MainWindowController *c = window->controller;
        c->themeSelection = "White";
        c->readThemeSelection(); // no file: the word stays
        QCOMPARE(c->themeSelection, QString("White"));

        // One trigger has to do three things before it returns: write the bare word to the file
        // without a line end, update themeSelection, and change the shared colour themeItemColor.
        window->mainMenu->BlackThemeAction->trigger();
        QFile f(QDir(workDir.path()).filePath("theme_selection.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Black"));
        QCOMPARE(c->themeSelection, QString("Black"));
        QCOMPARE(themeItemColor, QColor(13, 12, 12));
        // Also puts the light colour back, since themeItemColor lies outside the window object.
        window->mainMenu->whiteThemeAction->trigger();
        QCOMPARE(themeItemColor, QColor(255, 255, 255));
        QCOMPARE(c->themeSelection, QString("White"));
    }

    // The menus are top-level widgets of their own; a closed main window must not leave them behind.
    void menusGoWithTheWindow()
    {
        // A second window created on the heap, so that it can be deleted in the middle of the test
        // while the shared one stays.
        auto *other = new MainWindow();
        // A QPointer turns null when its object is destroyed, so it can be tested after the
        // delete, where a plain pointer would dangle.
        QPointer<MainMenu> menu = other->mainMenu;
        QPointer<CustomContextMenu> context = other->contextMenu;
        // Stands for the menu's contents: the action must go together with the menu that owns it.
        QPointer<QAction> action = other->mainMenu->saveAction;
        delete other;
        QVERIFY(!menu);
        QVERIFY(!context);
        QVERIFY(!action);
    }
};

VT_REGISTER_TEST(TestMainWindow);
#include "tst_mainwindow.moc"
