// The left column in the main window: its four tabs, one layers tree and one history view
// per document that follow the document tabs and leave with their document, and its look
// in both themes.
#include "../controller/tst_controllerfixture.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanelfixture.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "machine/machinecontroller.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "widgets/mv_qpushbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUndoStack>
#include <QUndoView>

class TestLeftPanel : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    LeftPanel *panel() const { return app->window->centralWidget->leftPanel; }
    StackedLeftPanelWidget *pages() const { return panel()->stackedWidget; }
    CentralWindowController *central() const { return app->central(); }
    QList<MV_ToggleButton *> tabButtons() const
    {
        HeaderWidget *h = panel()->headerWidget;
        return {h->layersTabBtn, h->historyTabBtn, h->libraryTabBtn, h->utilitiesTabBtn};
    }

private slots:
    void init() { app.reset(new ControllerFixture); }
    void cleanup() { app.reset(); }

    // Each tab shows its page and is the only one checked, also when clicked again.
    void tabsShowTheirPages()
    {
        const QStringList words{"Layers", "History", "Library", "Utilities"};
        const QList<MV_ToggleButton *> tabs = tabButtons();
        QCOMPARE(pages()->currentIndex(), 0);
        QCOMPARE(pages()->currentWidget(), static_cast<QWidget *>(pages()->layersStack));
        for (int page : {2, 1, 3, 3, 0}) {
            tabs.at(page)->click();
            QCOMPARE(pages()->currentIndex(), page);
            for (int i = 0; i < tabs.size(); ++i) {
                QCOMPARE(tabs.at(i)->text(), words.at(i));
                QCOMPARE(tabs.at(i)->isChecked(), i == page);
            }
        }
        QCOMPARE(pages()->widget(1), static_cast<QWidget *>(pages()->historyStack));
        QCOMPARE(pages()->widget(2), static_cast<QWidget *>(pages()->libraryPage));
        QCOMPARE(pages()->widget(3), static_cast<QWidget *>(pages()->utilitiesPage));
    }

    // A checked tab's bold text fits inside its button, and the four tabs fit in the column,
    // in both themes.
    void checkedTabsShowTheirWholeText()
    {
        app->window->resize(1600, 900);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        for (const QString theme : {"Black", "White"}) {
            app->window->controller->themeSelectionChanged(theme);
            for (MV_ToggleButton *tab : tabButtons()) {
                tab->click();
                QApplication::processEvents();
                QFont bold = tab->font();
                bold.setPointSize(9);
                bold.setBold(true);
                const int padding = 2 * 3;
                QVERIFY2(QFontMetrics(bold).horizontalAdvance(tab->text()) + padding <= tab->width(),
                         qPrintable(tab->text() + " in " + theme));
                QVERIFY(tab->geometry().right() < panel()->headerWidget->width());
            }
        }
    }

    // Switching documents changes the inner pages only; Layers then shows the current tree.
    void documentsSwitchTheirTreesAndHistories()
    {
        Document *first = central()->currentDocument;
        app->addRect(QRectF(0, 0, 10, 10));
        central()->addNewDocument();
        Document *second = central()->currentDocument;
        QVERIFY(first->scene->layersTree != second->scene->layersTree);
        QCOMPARE(first->scene->layersTree->topLevelItemCount(), 1);
        QCOMPARE(second->scene->layersTree->topLevelItemCount(), 0);
        QCOMPARE(first->scene->historyView->stack(), first->scene->undoStack);
        QCOMPARE(first->scene->historyView->emptyLabel(), QStringLiteral("Start"));

        tabButtons().at(2)->click();
        app->tabs()->setCurrentWidget(first->view);
        QCOMPARE(pages()->currentIndex(), 2);
        QCOMPARE(pages()->layersStack->currentWidget(), first->scene->layersTree.data());
        QCOMPARE(pages()->historyStack->currentWidget(), first->scene->historyView);
        tabButtons().at(0)->click();
        QCOMPARE(pages()->currentWidget(), static_cast<QWidget *>(pages()->layersStack));
        QCOMPARE(pages()->layersStack->currentWidget(), first->scene->layersTree.data());
    }

    // A closed document's tree and history leave the stacks and are freed; with the last
    // document gone both stacks are empty pages.
    void closedDocumentsLeaveNoPages()
    {
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard << QMessageBox::Discard;
        app->addRect(QRectF(0, 0, 10, 10));
        QPointer<GraphicsTreeWidget> firstTree = central()->currentScene->layersTree.data();
        QPointer<QUndoView> firstHistory = central()->currentScene->historyView;
        central()->addNewDocument();
        app->addRect(QRectF(0, 0, 10, 10));
        QPointer<GraphicsTreeWidget> secondTree = central()->currentScene->layersTree.data();
        QCOMPARE(pages()->layersStack->count(), 2);

        emit app->tabs()->tabCloseRequested(0);
        // The history page goes at once; the tree with the rest of the document a moment later.
        QVERIFY(!firstHistory);
        QTRY_VERIFY(!firstTree);
        QCOMPARE(pages()->layersStack->count(), 1);
        QCOMPARE(pages()->historyStack->count(), 1);
        QCOMPARE(pages()->layersStack->currentWidget(), secondTree.data());

        emit app->tabs()->tabCloseRequested(0);
        QTRY_VERIFY(!secondTree);
        QCOMPARE(pages()->layersStack->count(), 0);
        QCOMPARE(pages()->historyStack->count(), 0);
        QVERIFY(!pages()->layersStack->currentWidget());

        central()->addNewDocument();
        QCOMPARE(pages()->layersStack->currentWidget(), central()->currentScene->layersTree.data());
        QCOMPARE(pages()->historyStack->currentWidget(), central()->currentScene->historyView);
    }

    // The machine's position reports, as they arrive on the link, reach the utilities page's
    // read-outs: a position report the current position, a last-run report the last run's; each
    // leaves the other read-out as it was.
    void positionReportsReachTheReadOuts_data()
    {
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<bool>("lastRun");
        QTest::addColumn<QString>("shown");
        QTest::newRow("position") << "X12.5Y7.25e" << false << "x :12.5    , y :7.25";
        QTest::newRow("negative position") << "X-3.5Y-0.25e" << false << "x :-3.5    , y :-0.25";
        QTest::newRow("last run") << "x3y4e" << true << "X :3    , Y : 4";
    }
    void positionReportsReachTheReadOuts()
    {
        QFETCH(QString, arrival);
        QFETCH(bool, lastRun);
        QFETCH(QString, shown);
        UtilitiesHeaderWidget *page = pages()->utilitiesPage;
        QLineEdit *changed = lastRun ? page->lastRunPositionEdit : page->currentPositionEdit;
        QLineEdit *kept = lastRun ? page->currentPositionEdit : page->lastRunPositionEdit;
        const QString keptText = kept->text();
        QVERIFY(QMetaObject::invokeMethod(app->window->controller->machineController, "readDataFromSerial",
                                          Q_ARG(QString, arrival)));
        QCOMPARE(changed->text(), shown);
        QCOMPARE(kept->text(), keptText);
    }

    // Keeps pictures of the left column in both themes, with every kind of row: selected,
    // hidden, locked, an open group, an image, and a run in progress.
    void screenshotsInBothThemes()
    {
        app->window->resize(1600, 900);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        MV_QGraphicsScene *scene = central()->currentScene;
        MV_DrawingItem *frame = app->addRect(QRectF(10, 10, 120, 80), QStringLiteral("Frame"));
        QPainterPath ring;
        ring.addEllipse(QPointF(60, 200), 40, 40);
        ring.addEllipse(QPointF(60, 200), 20, 20);
        MV_DrawingItem *circle = scene->addDrawingItem(ring, QStringLiteral("Ring"));
        QImage photo(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 2, y * 3, 128));
        MV_ImageItem *image = scene->addImageItem(photo, QStringLiteral("Photo"), QTransform::fromTranslate(200, 20));
        QPainterPath star;
        star.addPolygon(QPolygonF({{300, 20}, {320, 80}, {270, 40}, {330, 40}, {280, 80}, {300, 20}}));
        auto *hiddenOne = new MV_DrawingItem(star, QStringLiteral("Hidden star"), QTransform());
        scene->addPlotObject(hiddenOne);
        hiddenOne->setVisible(false);
        MV_DrawingItem *locked = app->addRect(QRectF(400, 20, 60, 60), QStringLiteral("Locked square"));
        locked->setFlag(QGraphicsItem::ItemIsSelectable, false);
        QPainterPath small;
        small.addEllipse(QPointF(0, 0), 10, 10);
        auto *group = new MV_GroupItem({new MV_DrawingItem(small, QStringLiteral("Dot one"), QTransform::fromTranslate(500, 50)),
                                        new MV_DrawingItem(small, QStringLiteral("Dot two"), QTransform::fromTranslate(530, 50))},
                                       QStringLiteral("Group of dots"), QTransform());
        scene->addPlotObject(group);
        GraphicsTreeWidget *tree = scene->layersTree;
        tree->expandItem(group->treeItem);
        frame->onOutlineProgress(0, 60);
        scene->selectItems({circle, image});
        QCOMPARE(tree->selectedItems().size(), 2);
        // The pointer rests on the hidden star's row, where the X server lets it be moved.
        lefttest::XPointer pointer;
        if (pointer.ready())
            pointer.moveTo(tree->viewport()->mapToGlobal(tree->visualItemRect(hiddenOne->treeItem).center()));

        for (const QString theme : {"Black", "White"}) {
            app->window->controller->themeSelectionChanged(theme);
            for (int page : {0, 1}) {
                tabButtons().at(page)->click();
                QTest::qWait(100);
                const QString path = vt::testOutputDir()
                                     + QStringLiteral("/leftpanel_%1_%2.png").arg(page ? "history" : "layers", theme);
                QVERIFY(panel()->grab().save(path));
            }
        }
        QCOMPARE(central()->currentScene->historyView->model()->rowCount(), scene->undoStack->count() + 1);
    }
};

VT_REGISTER_TEST(TestLeftPanel);
#include "tst_leftpanel.moc"
