// Every menu and context-menu action reaches its handler, and documents survive a save
// and reopen.
#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/sketcher.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "openlanding.h"
#include "promptrecorder.h"
#include "settings/configpanel.h"
#include "testregistry.h"
#include "tools/imagemenu.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "tools/vectorpanelcontroller.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>
#include <memory>

namespace {
QPainterPath square(qreal size)
{
    QPainterPath p;
    p.addRect(0, 0, size, size);
    return p;
}

// The names of the top-level rows, from the top down; rows nested under another are not listed.
// The cast is unchecked, so each top-level row has to be an MV_TreeItem with a plotObject.
QStringList rowNames(MV_QGraphicsScene *scene)
{
    QStringList names;
    for (int i = 0; i < scene->layersTree->topLevelItemCount(); ++i)
        names << static_cast<MV_TreeItem *>(scene->layersTree->topLevelItem(i))->plotObject->name;
    return names;
}
} // namespace

// One window serves all the tests, which Qt Test runs in the order they are declared. Documents
// are not closed between them, so they pile up; a test compares counts with those it took at its
// own start. The test that closes the window has to stay last.
class TestActionWiring : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // The directory the tests were started from, gone back to at the end so that the temporary one
    // is not in use when it is removed.
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    MainMenu *menu() const { return window->mainMenu; }
    CentralWindowController *central() const { return window->controller->centralWindowController; }
    // Looked up at every call, because adding, opening or closing a document changes which scene
    // is current. A pointer kept across such a step may belong to another tab.
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    ImagePanelController *imageController() const
    {
        return window->controller->topPanelController->imagePanelController;
    }

    // Adds a 10 by 10 square at (x, 10) to the current scene as an undoable step. All squares
    // share one height, so those made 20 or 30 apart in x do not overlap.
    MV_DrawingItem *addSquare(const QString &name, qreal x)
    {
        auto *item = new MV_DrawingItem(square(10), name, QTransform::fromTranslate(x, 10));
        scene()->addPlotObject(item);
        return item;
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        // Done before the window is made, so that files it reads or writes under a relative name,
        // such as the theme selection, land in the temporary directory and not where the tests
        // were started.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        QVERIFY(scene());
    }

    void cleanupTestCase()
    {
        // The window goes first, while the temporary directory is still the current one.
        window.reset();
        QDir::setCurrent(oldDir);
    }

    // Runs before every test and every data row, so each starts with a newly added document whose
    // undo stack and selection owe nothing to the test before.
    void init() { central()->addNewDocument(QString()); }
    // Tools may leave a fetch in the thread pool; its log lines must not reach the next test.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void sortModes()
    {
        menu()->sortPolygonsMenu->sortByChainsAction->trigger();
        QVERIFY(!central()->runPolygonModeDistance);
        menu()->sortPolygonsMenu->sortByDistanceAction->trigger();
        QVERIFY(central()->runPolygonModeDistance);
        // A second choice unchecks the action but keeps Distance.
        menu()->sortPolygonsMenu->sortByDistanceAction->trigger();
        QVERIFY(central()->runPolygonModeDistance);
    }

    void drawingModes()
    {
        // Unchecked first so that the trigger below is known to check the action: trigger() flips
        // a checkable action, and setChecked does not emit triggered.
        menu()->drawLineAction->setChecked(false);
        menu()->drawRectAction->setChecked(false);
        menu()->drawLineAction->trigger();
        QCOMPARE(scene()->sketcher->mode, int(SketchLine));
        menu()->drawRectAction->trigger();
        QCOMPARE(scene()->sketcher->mode, int(SketchRectangle));
        // Choosing Rectangle ended Line, so Rectangle alone stays chosen; a second click ends it.
        QVERIFY(!menu()->drawLineAction->isChecked());
        menu()->drawRectAction->trigger();
        QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        QVERIFY(!menu()->drawRectAction->isChecked());
        // The first pair names its type in full; the compiler takes the list's type from it and
        // converts the two shorter pairs. For each, the first click enters the mode and the second
        // goes back to selecting.
        for (auto [action, mode] : {std::pair<QAction *, int>{menu()->drawEllipseAction, SketchEllipse},
                                    {menu()->drawPolygonAction, SketchPolygon},
                                    {menu()->addTextAction, SketchText}}) {
            action->setChecked(false);
            action->trigger();
            QCOMPARE(scene()->sketcher->mode, mode);
            action->trigger();
            QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        }
    }

    void newUndoRedoDelete()
    {
        const int before = central()->documents.size();
        menu()->newPlotAction->trigger();
        QCOMPARE(central()->documents.size(), before + 1);
        QCOMPARE(central()->currentDocument->fileName, QStringLiteral("Untitled"));

        MV_DrawingItem *item = addSquare("A", 0);
        menu()->undoAction->trigger();
        // Undoing the add takes the item out of the scene without freeing it, so the pointer can
        // still be asked here and after the redo.
        QVERIFY(!item->scene());
        menu()->redoAction->trigger();
        QCOMPARE(item->scene(), scene());
        scene()->clearSelection();
        item->setSelected(true);
        scene()->updateSelectedItems();
        menu()->deleteAction->trigger();
        // Either outcome counts as deleted: the item taken out of the scene, or kept in it hidden.
        QVERIFY(!item->scene() || !item->isVisible());
    }

    void copyAndPaste()
    {
        MV_DrawingItem *a = addSquare("A", 0);
        MV_DrawingItem *b = addSquare("B", 30);
        scene()->clearSelection();
        // Copying with nothing selected must leave nothing to paste; the undo count taken next
        // shows whether the paste added a step.
        menu()->copyAction->trigger();
        const int steps = scene()->undoStack->count();
        menu()->pasteAction->trigger();
        QCOMPARE(scene()->undoStack->count(), steps); // nothing copied, nothing pasted

        scene()->selectItems({a, b});
        menu()->copyAction->trigger();
        menu()->pasteAction->trigger();
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        // Steps are numbered from 0, so the count before the paste is the index of the step it
        // pushed: with 2 steps before, the new one is number 2. Both copies are in that one step.
        QCOMPARE(scene()->undoStack->text(steps), QStringLiteral("Add Multiple"));
        const QStringList names = rowNames(scene());
        QVERIFY(names.contains("A-Copy") && names.contains("B-Copy"));
        // The paste leaves the copies selected in place of the originals.
        for (QGraphicsItem *item : scene()->selectionList)
            QVERIFY(static_cast<MV_PlotObject *>(item)->name.endsWith("-Copy"));
        // A copied object that no longer exists is skipped.
        delete b;
        menu()->pasteAction->trigger();
        // A was pasted twice, B once before it was deleted: the second paste still adds the copy
        // of A although B is gone.
        QCOMPARE(rowNames(scene()).count("A-Copy"), 2);
        QCOMPARE(rowNames(scene()).count("B-Copy"), 1);
    }

    void groupAndUngroup()
    {
        MV_DrawingItem *a = addSquare("A", 0);
        MV_DrawingItem *b = addSquare("B", 20);
        MV_DrawingItem *c = addSquare("C", 40);
        scene()->clearSelection();
        scene()->selectItems({a, b, c});
        const int steps = scene()->undoStack->count();
        window->contextMenu->groupAction->trigger();
        // The group arrives later, through the event loop, so the test keeps processing events
        // until its row appears. The originals are hidden by then, not removed, which is why their
        // pointers stay usable below.
        QTRY_VERIFY(rowNames(scene()).contains("Grouped Object"));
        QVERIFY(!a->isVisible() && !b->isVisible() && !c->isVisible());
        // One step: its undo shows the objects again without the group, its redo groups again.
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        QCOMPARE(scene()->undoStack->text(steps), QStringLiteral("Group"));
        menu()->undoAction->trigger();
        QVERIFY(a->isVisible() && b->isVisible() && c->isVisible());
        QVERIFY(!rowNames(scene()).contains("Grouped Object"));
        menu()->redoAction->trigger();
        QVERIFY(!a->isVisible() && !b->isVisible() && !c->isVisible());
        QVERIFY(rowNames(scene()).contains("Grouped Object"));
        MV_GroupItem *group = nullptr;
        // The group is made inside the program and not handed back, so it is found by its type
        // among the scene's items.
        for (QGraphicsItem *item : scene()->items())
            if (item->type() == ItemType::Group)
                group = static_cast<MV_GroupItem *>(item);
        QVERIFY(group);
        QCOMPARE(group->allChildren.size(), 3);
        QCOMPARE(group->allChildren.at(1)->name, QStringLiteral("Grouped Path: Path 2 of 3"));
        // The squares start at x 0, 20 and 40 on one line, so B lies between the other two and the
        // union of A and C already covers all three.
        QCOMPARE(group->sceneBoundingRect(), a->sceneBoundingRect().united(c->sceneBoundingRect()));

        scene()->clearSelection();
        scene()->selectItems({group});
        window->contextMenu->unGroupAction->trigger();
        // Until the copies arrive the user can change nothing: the copying thread reads the parts.
        QVERIFY(imageController()->processingMessage);
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(imageController()->processingMessage));
        // Each part comes back as a copy named after its place in the group, as in "Grouped Path:
        // Path 2 of 3-Copy". The anchors keep the pattern from matching a longer name.
        QTRY_COMPARE(rowNames(scene()).filter(QRegularExpression("^Grouped Path: Path \\d of 3-Copy$")).size(), 3);
        QVERIFY(!group->isVisible());
        // The box goes after the rows appear, perhaps some turns of the event loop later, so both
        // its pointer and the modal state are waited for.
        QTRY_VERIFY(!imageController()->processingMessage);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // Hands the result straight to the handler, without the copying thread, to check that many
    // copies become one undo step and keep their order.
    void ungroupAddsItsCopiesAsOneStep()
    {
        QList<MV_PlotObject *> copies;
        for (int i = 0; i < 120; ++i)
            copies << new MV_DrawingItem(square(1), QStringLiteral("P%1").arg(i), QTransform());
        const int before = scene()->undoStack->count();
        imageController()->handleUnGroupResult(copies);
        QCOMPARE(scene()->undoStack->count(), before + 1);
        // The copies are the last 120 rows. The first two of those being P0 and P1 shows that they
        // were appended at the end in the order given, after any row already there.
        QCOMPARE(rowNames(scene()).mid(rowNames(scene()).size() - 120, 2), (QStringList{"P0", "P1"}));
        menu()->undoAction->trigger();
        // The single undo takes out the first and the last copy alike, and leaves them allocated,
        // as they are still asked for their scene.
        QVERIFY(!copies.first()->scene() && !copies.last()->scene());
    }

    void ungroupWithAnImageDoesNothing()
    {
        auto *image = new MV_ImageItem(QImage(4, 4, QImage::Format_RGB32), "I", QTransform());
        scene()->addPlotObject(image);
        scene()->selectItems({image});
        const int before = scene()->undoStack->count();
        // An image cannot be ungrouped: no step is pushed, and the image is not hidden as a group
        // would be.
        window->contextMenu->unGroupAction->trigger();
        QCOMPARE(scene()->undoStack->count(), before);
        QVERIFY(image->isVisible());
    }

    void imageInvertAndRestore()
    {
        QImage picture(2, 1, QImage::Format_Grayscale8);
        picture.setPixel(0, 0, qRgb(10, 10, 10));
        picture.setPixel(1, 0, qRgb(200, 200, 200));
        auto *image = new MV_ImageItem(picture, "I", QTransform());
        scene()->addPlotObject(image);
        scene()->selectItems({image});
        menu()->imageMenu->imageInvertAction->trigger();
        // Inverting takes the grey value from 255: 255 - 10 = 245. qGray of three equal parts
        // gives that same part, so the numbers compare directly.
        QCOMPARE(qGray(image->currentImage.pixel(0, 0)), 245);
        menu()->imageMenu->imageRestoreAction->trigger();
        // Restoring brings back the first picture's value, 10, not the inverted one.
        QCOMPARE(qGray(image->currentImage.pixel(0, 0)), 10);
    }

    void toolActionsReachTheirSlots()
    {
        // The handlers are recognised by their debug lines, which the rules set in initTestCase
        // hold back. Without this, the expected lines would not come and the test would fail.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        ImageMenu *image = menu()->imageMenu;
        VectorMenu *vector = menu()->vectorMenu;
        for (QAction *action : {static_cast<QAction *>(image->imageAdjustmentsAction), static_cast<QAction *>(image->imageTrimAction),
                                static_cast<QAction *>(image->imageCropAction), static_cast<QAction *>(image->imageEraseAction)}) {
            // Checkable ones twice, so that they end unchecked.
            for (int i = action->isCheckable() ? 2 : 1; i > 0; --i) {
                // Announced before the trigger, since the line is written during it. An announced
                // line that does not come fails the test, and each announcement covers one line,
                // so it is repeated for every click.
                QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ImagePanelController::performImageAction"));
                action->trigger();
            }
        }
        {
            PromptRecorder prompts;
            image->imageDitheringAction->trigger();
            QVERIFY(prompts.sawText(QStringLiteral("This function is under development, and the results may not be accurate.")));
            image->imageDitheringAction->trigger();
        }
        // Tracing nothing still pushes its (empty) add and hide steps.
        const int steps = scene()->undoStack->count();
        image->imageTraceAction->trigger();
        // Counted from before the click: one step for the add and one for the hide. They come from
        // work that ends later, hence the wait.
        QTRY_COMPARE(scene()->undoStack->count(), steps + 2);
        PromptRecorder prompts; // Nesting first shows that it is under development
        for (QAction *action : vector->actions()) {
            // Passed over before a line is announced for them, because an announced line that
            // stays away would fail the test.
            if (action == vector->sketchFillAndStrokeAction || action->isSeparator())
                continue;
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VectorPanelController::performVectorAction"));
            action->trigger();
        }
        // The booleans end in workers; a box they show comes while the answers are still given.
        QTRY_COMPARE_WITH_TIMEOUT(window->controller->topPanelController->vectorPanelController->runningBooleans, 0,
                                  60000);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void importAndExportActionsAskForFiles()
    {
        PromptRecorder rec;
        for (QAction *action : {static_cast<QAction *>(menu()->addImageAction), static_cast<QAction *>(menu()->addSVGAction),
                                static_cast<QAction *>(menu()->addDXFAction), static_cast<QAction *>(menu()->openAction)}) {
            const int asked = rec.fileRequests.size();
            action->trigger();
            // Exactly one more request for each action: an import that asked twice, or not at all,
            // fails here.
            QCOMPARE(rec.fileRequests.size(), asked + 1);
        }
        addSquare("S", 0);
        scene()->selectAllItems();
        for (QAction *action : {static_cast<QAction *>(menu()->saveAsSVGAction), static_cast<QAction *>(menu()->saveAsDXFAction),
                                static_cast<QAction *>(menu()->saveAsAction)}) {
            // An export may ask for a file or show a message, so both are counted together and the
            // sum has to grow. Importing, above, has to ask for a file.
            const int asked = rec.fileRequests.size() + rec.messages.size();
            action->trigger();
            QVERIFY(rec.fileRequests.size() + rec.messages.size() > asked);
        }
    }

    void configurationActions()
    {
        MainToolsTopFrame *frame = window->controller->topPanelController->topPanel->stackedToolsWidget->mainToolsTopFrame;
        QAction *config = menu()->settingsMenu->configPanelAction;
        config->setChecked(false);
        config->trigger();
        // Asks whether the box would show if the frame did, so the check holds even while the
        // window itself is not shown. isVisible() would be false then.
        QVERIFY(frame->configGroupBox->isVisibleTo(frame));
        config->trigger();
        QVERIFY(!frame->configGroupBox->isVisibleTo(frame));
        QAction *advance = menu()->settingsMenu->advanceConfigPanelAction;
        advance->setChecked(false);
        advance->trigger();
        QVERIFY(frame->advanceConfigScrollArea->isVisibleTo(frame));
        advance->trigger();
        QVERIFY(!frame->advanceConfigScrollArea->isVisibleTo(frame));
    }

    void storedConfigurationReads()
    {
        ConfigProperties stored{QStringLiteral("Vantrel Pro"), 1, 2, 3, 4, 0.3};
        QFile file(QStringLiteral("configProperties.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            QDataStream out(&file);
            out << stored;
        }
        // The text takes 4 bytes for its length and 2 for each of its 11 characters, 26 in all;
        // the five numbers take 8 bytes each, 40 together. A change of this size means that files
        // already stored no longer read back.
        QCOMPARE(file.size(), qint64(66));
        file.close();
        const ConfigProperties read = window->controller->topPanelController->configPanelController->readConfigPropertiesFromFile();
        QCOMPARE(read.machineModel, stored.machineModel);
        // Written last, so it reads back right only if everything before it was read with the
        // right size.
        QCOMPARE(read.reverseOffset, 0.3);
        // Removed so that the later tests do not find a stored configuration in the shared
        // directory.
        QFile::remove(QStringLiteral("configProperties.txt"));
    }

    void themeActions()
    {
        menu()->BlackThemeAction->trigger();
        QCOMPARE(window->controller->themeSelection, QStringLiteral("Black"));
        menu()->whiteThemeAction->trigger();
        QCOMPARE(window->controller->themeSelection, QStringLiteral("White"));
        QFile theme(QStringLiteral("theme_selection.txt"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        // The file holds just the last choice: White has replaced Black rather than being added
        // after it. It also leaves the light theme on for the tests that follow.
        QCOMPARE(theme.readAll(), QByteArray("White"));
    }

    void saveCloseAndReopen()
    {
        PromptRecorder rec;
        MV_DrawingItem *a = addSquare("First", 0);
        addSquare("Second", 30);
        a->setVisible(false);
        const QString path = workDir.filePath("plate");
        // Queued before the action, since the request for a file is answered while the action
        // runs. The name has no extension; the save adds ".vtd".
        rec.fileAnswers << QStringList{path};
        menu()->saveAction->trigger(); // an untitled document asks for a name
        QVERIFY(QFile::exists(path + ".vtd"));
        QCOMPARE(central()->currentDocument->fileName, QStringLiteral("plate.vtd"));
        QCOMPARE(central()->centralWindow->tabText(central()->centralWindow->currentIndex()), QStringLiteral("plate.vtd"));

        // Open the same file again, under another spelling: its tab comes forward.
        const int tabs = central()->centralWindow->count();
        menu()->newPlotAction->trigger();
        rec.fileAnswers << QStringList{workDir.path() + "/./plate.vtd"};
        menu()->openAction->trigger();
        // The new document adds one tab and opening the saved file adds none: with 5 tabs before,
        // 6 after. A comparison of the paths as plain text would take "/./plate.vtd" for another
        // file and make it 7.
        QCOMPARE(central()->centralWindow->count(), tabs + 1);
        QCOMPARE(central()->currentDocument->fileName, QStringLiteral("plate.vtd"));

        // Closed and reopened, the document comes back selected, with nothing to undo.
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        rec.fileAnswers << QStringList{path + ".vtd"};
        menu()->openAction->trigger();
        // Opening goes on after the action returns; the rows and the selection are complete once
        // it is over.
        QTRY_VERIFY(!central()->isOpening());
        QCOMPARE(central()->currentDocument->fileName, QStringLiteral("plate.vtd"));
        // The hidden object is saved as well: it has its row again, in the old order, though it is
        // not selected.
        QCOMPARE(rowNames(scene()), QStringList({"First", "Second"}));
        QCOMPARE(scene()->undoStack->count(), 0);
        QCOMPARE(scene()->selectionList.size(), 1); // the hidden one is not selectable by the box
    }

    void saveAsRules()
    {
        PromptRecorder rec;
        addSquare("X", 0);
        rec.fileAnswers << QStringList{workDir.filePath("one.VTD")};
        menu()->saveAsAction->trigger();
        // The extension is compared with its case: ".VTD" does not count as ".vtd", so "one.VTD"
        // becomes "one.VTD.vtd".
        QVERIFY(QFile::exists(workDir.filePath("one.VTD.vtd")));

        menu()->newPlotAction->trigger();
        addSquare("Y", 0);
        rec.fileAnswers << QStringList{workDir.filePath("one.VTD.vtd")};
        // The bytes on disk before the attempt. The first document is still open in its tab, so
        // saving the second one over its file must be refused and leave these bytes as they are.
        const QByteArray before = [&] { QFile f(workDir.filePath("one.VTD.vtd")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        menu()->saveAsAction->trigger();
        QVERIFY(rec.sawText("Can't Save:: Mentioned file is already open!"));
        QFile f(workDir.filePath("one.VTD.vtd"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The refused document keeps its old name too.
        QCOMPARE(central()->currentDocument->fileName, QStringLiteral("Untitled"));
    }

    void failedSaveKeepsTitle()
    {
        PromptRecorder rec;
        addSquare("Z", 0);
        // An ordinary file stands where the path below needs a directory, so opening
        // "notadir/doc.vtd" for writing fails on every platform and for every user.
        QFile blocker(workDir.filePath("notadir"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        rec.fileAnswers << QStringList{workDir.filePath("notadir/doc.vtd")};
        const QString title = central()->centralWindow->tabText(central()->centralWindow->currentIndex());
        menu()->saveAsAction->trigger();
        QVERIFY(rec.sawText("Unable to open file to save!"));
        // The tab may take the new name only after the file was written.
        QCOMPARE(central()->centralWindow->tabText(central()->centralWindow->currentIndex()), title);
    }

    void unreadableAndDamagedFiles()
    {
        PromptRecorder rec;
        const int tabs = central()->centralWindow->count();
        rec.fileAnswers << QStringList{workDir.filePath("missing.vtd")};
        menu()->openAction->trigger();
        QVERIFY(openlanding::waitForOpenToLand(central()));
        QVERIFY(rec.sawText("Unable to open file"));
        QCOMPARE(central()->centralWindow->count(), tabs);
        // The tab count alone would miss a document left in the list without a tab.
        for (Document *document : central()->documents)
            QVERIFY(!document->filePath.endsWith("missing.vtd"));

        // Damaged inside its first object: nothing could be read, so no tab opens.
        QFile damaged(workDir.filePath("damaged.vtd"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Unlike the missing file above, this one can be opened, so the failure comes while
        // reading its content and has a message of its own.
        damaged.write(QByteArray::fromHex("00010006000000"));
        damaged.close();
        rec.fileAnswers << QStringList{damaged.fileName()};
        menu()->openAction->trigger();
        QTRY_VERIFY(!central()->isOpening());
        QVERIFY(rec.sawText("is not a Vantrel document"));
        QCOMPARE(central()->centralWindow->count(), tabs);
    }

    // About names the program as the window title does; no tutorial comes with the program,
    // so its entry cannot be chosen rather than doing nothing.
    void helpActions()
    {
        QVERIFY(!menu()->tutorialAction->isEnabled());
        PromptRecorder rec;
        menu()->aboutAction->trigger();
        QCOMPARE(rec.messages.size(), 1);
        const Prompt::Message &about = rec.messages.first();
        QCOMPARE(about.icon, QMessageBox::Information);
        QCOMPARE(about.title, QStringLiteral("About"));
        QCOMPARE(about.text, QStringLiteral("Vantrel 5.10"));
        QCOMPARE(about.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // The menus' own colours must not hide that an entry cannot be chosen.
    void disabledMenuEntryIsDrawnGrey_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void disabledMenuEntryIsDrawnGrey()
    {
        QFETCH(bool, dark);
        (dark ? menu()->BlackThemeAction : menu()->whiteThemeAction)->trigger();
        QMenu *help = menu()->helpMenu;
        // Polished before it is measured, so that the size hint counts the theme's fonts and
        // padding.
        help->ensurePolished();
        help->resize(help->sizeHint());
        const QImage shot = help->grab().toImage();
        // Set back before the checks, which leave the function when they fail: the light theme is
        // on again for the next test either way.
        menu()->whiteThemeAction->trigger();
        shot.save(QDir(vt::testOutputDir())
                      .filePath(QStringLiteral("help-menu-%1.png").arg(dark ? "dark" : "light")));
        // The strongest difference in lightness between a row's text and its background.
        auto contrast = [&](QAction *action) {
            // Cut to the picture, because asking for a pixel outside it gives no valid colour. The
            // row's top left corner, clear of the text, then serves as its background.
            const QRect row = help->actionGeometry(action) & shot.rect();
            const int background = qGray(shot.pixel(row.topLeft()));
            int most = 0;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x)
                    most = qMax(most, qAbs(qGray(shot.pixel(x, y)) - background));
            }
            return most;
        };
        const int tutorial = contrast(menu()->tutorialAction);
        const int about = contrast(menu()->aboutAction);
        // The greyed entry must have less than three quarters of the contrast of the one that can
        // be chosen: with 200 for About, 149 passes and 150 does not. Multiplying avoids rounding
        // in whole numbers. On failure both values are printed.
        QVERIFY2(tutorial * 4 < about * 3, qPrintable(QStringLiteral("%1 / %2").arg(tutorial).arg(about)));
    }

    void exitClosesTheWindow()
    {
        // The documents of the earlier tests hold unsaved changes: each is dropped.
        PromptRecorder rec;
        // One answer for each open document, as closing may ask about every one of them. Queued
        // before the exit, because the questions are answered while it runs.
        for (int i = 0; i < central()->documents.size(); ++i)
            rec.answers << QMessageBox::Discard;
        // Shown first, as otherwise the window would already count as not visible and the check
        // after the exit would prove nothing.
        window->show();
        QVERIFY(window->isVisible());
        menu()->exitAction->trigger();
        QVERIFY(!window->isVisible());
        // At least one question was asked, so the unsaved documents were not dropped silently.
        QVERIFY(!rec.messages.isEmpty());
    }
};
VT_REGISTER_TEST(TestActionWiring);
#include "tst_actionwiring.moc"
