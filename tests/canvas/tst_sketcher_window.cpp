// The drawing tools in the whole window: the top panel's tool buttons draw with two clicks and
// switch themselves off; Add Text places a text that a double click edits, and while it is
// edited Del, Ctrl+C and Ctrl+V act on the text rather than on the objects.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "canvas/sketcher.h"
#include "canvasevents.h"
#include "controller/centralwindowcontroller.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QUndoStack>
#include <memory>

namespace {

using canvastest::sendMouse;

// The cast is unchecked, so T has to be the class that belongs to the given type value. Items come
// from bottom to top, and the tests below rely on this when they take last() as the shape just
// drawn.
template <typename T>
QList<T *> objectsOfType(QGraphicsScene *scene, int type)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder))
        if (item->type() == type)
            found << static_cast<T *>(item);
    return found;
}

} // namespace

class TestSketcherInWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    QString oldDir;
    // One window serves all the tests, so shapes drawn in one are still there in the next. A test
    // either counts from what it finds or, like the text test, relies on being the only one to add
    // its kind of object.
    std::unique_ptr<MainWindow> window;

    // Looked up on each call instead of being stored, so the helpers act on whichever scene and
    // view are current at that moment.
    CentralWindowController *central() const { return window->controller->centralWindowController; }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    MV_QGraphicsView *view() const { return central()->currentView; }
    // Searches by object name and gives null when nothing matches. The data rows hold these names
    // as strings, so renaming a button in the panel means changing them as well.
    MV_QToolButton *toolButton(const char *name) const
    {
        return window->centralWidget->topPanel->findChild<MV_QToolButton *>(QLatin1String(name));
    }
    // The scene point is rounded to a whole pixel, a third of a scene unit at the scale set in
    // initTestCase. Compare exact positions only with a point that has been mapped to the viewport
    // and back.
    void click(const QPointF &scenePos)
    {
        const QPoint p = view()->mapFromScene(scenePos);
        sendMouse(view()->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view()->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }

private slots:
    void initTestCase()
    {
        // Resources are set up and the working directory is moved before the window is built, so
        // relative paths used from then on resolve inside the temporary folder.
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->resize(1600, 900);
        // Keyboard focus needs an active window; the text test later checks that the edited text
        // really has the focus.
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
        QVERIFY(scene() && view());
        view()->setTransform(QTransform::fromScale(3, 3));
        view()->centerOn(100, 80);
    }

    void cleanupTestCase()
    {
        // The window goes while the temporary folder is still the working directory. The old
        // directory is restored next, because some platforms refuse to remove a folder that is in
        // use as the current one, and workDir removes its folder when the test object is
        // destroyed.
        window.reset();
        QDir::setCurrent(oldDir);
    }

    void toolButtonsDrawAndSwitchOff_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shapeKind");
        QTest::newRow("line") << "drawLineBtn" << 1;
        QTest::newRow("rectangle") << "drawRectBtn" << 3;
        QTest::newRow("circle") << "drawEllipseBtn" << 2;
        QTest::newRow("hexagon") << "drawPolygonBtn" << 4;
    }

    void toolButtonsDrawAndSwitchOff()
    {
        QFETCH(QString, button);
        QFETCH(int, shapeKind);
        MV_QToolButton *tool = toolButton(qPrintable(button));
        QVERIFY(tool);
        // Shapes from earlier rows are still in the scene, so the result is compared with this
        // count and not with 1.
        const int before = objectsOfType<MV_DrawingItem>(scene(), ItemType::Drawing).size();
        QTest::mouseClick(tool, Qt::LeftButton);
        QVERIFY(tool->isChecked());
        QVERIFY(scene()->sketcher->mode != SketchSelect);

        click(QPointF(60, 60));
        sendMouse(view()->viewport(), QEvent::MouseMove, view()->mapFromScene(QPointF(90, 80)), Qt::NoButton,
                  Qt::NoButton);
        click(QPointF(90, 80));

        const QList<MV_DrawingItem *> drawings = objectsOfType<MV_DrawingItem>(scene(), ItemType::Drawing);
        QCOMPARE(drawings.size(), before + 1);
        QCOMPARE(drawings.last()->shapeKind, shapeKind);
        // The clicks are 30 apart across, so even the line is far wider than 10. A shape left at
        // its tiny size from the first click would fail here.
        QVERIFY(drawings.last()->sceneBoundingRect().width() > 10);
        // On the bare canvas the mode stays on after a finished shape; in the window it has to
        // return to SketchSelect and take the button's checked state with it.
        QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        QVERIFY(!tool->isChecked());
    }

    // A shape takes its size after its Add step, at the second click: saved in between, the
    // document is changed again by that click. Drawn without a save, undo brings it back to where
    // it was saved.
    void shapeFinishedAfterASaveIsAChange_data() { toolButtonsDrawAndSwitchOff_data(); }
    void shapeFinishedAfterASaveIsAChange()
    {
        QFETCH(QString, button);
        PromptRecorder prompts;
        prompts.fileAnswers << QStringList{QDir(workDir.path()).filePath(QStringLiteral("drawn.vtd"))};
        MV_QToolButton *tool = toolButton(qPrintable(button));
        QVERIFY(tool);
        // Draws one shape from the button to the second click. With saveBetween the save falls
        // after the first click, when the Add step is already on the stack but the shape has not
        // got its size.
        const auto draw = [&](bool saveBetween) {
            QTest::mouseClick(tool, Qt::LeftButton);
            click(QPointF(60, 60));
            if (saveBetween)
                window->mainMenu->saveAction->trigger();
            sendMouse(view()->viewport(), QEvent::MouseMove, view()->mapFromScene(QPointF(90, 80)), Qt::NoButton,
                      Qt::NoButton);
            click(QPointF(90, 80));
            QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        };
        // Saving first gives a known clean position, whatever earlier rows left on the stack.
        window->mainMenu->saveAction->trigger();
        QVERIFY(scene()->undoStack->isClean());
        draw(false);
        QVERIFY(!scene()->undoStack->isClean());
        // A single undo is enough, because both clicks share one step, and it returns the stack to
        // the saved position.
        window->mainMenu->undoAction->trigger();
        QVERIFY(scene()->undoStack->isClean());

        // The save now marks the position after the Add step as clean. The second click adds no
        // step of its own, so the position alone would still count as clean; the change has to be
        // reported in spite of that.
        draw(true);
        QVERIFY(!scene()->undoStack->isClean());
    }

    // Right after a shape is drawn, the property panel and the shape combos show the shape as it
    // is, the same as when it is selected again.
    void drawnShapeShowsItsSizeAndValues_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("value");
        // The angle is read with y growing downwards, so a line from (40, 20) to (40, 50) shows 90
        // and not -90 or 270.
        QTest::newRow("line straight down") << "drawLineBtn" << QPointF(40, 20) << QPointF(40, 50) << "lineAngleCombo"
                                            << "90";
        QTest::newRow("rectangle, no listed radius") << "drawRectBtn" << QPointF(50, 20) << QPointF(80, 40)
                                                     << "rectRadiusCombo" << "";
        // An empty combo name means there is no combo to check for this shape, only the size
        // fields.
        QTest::newRow("circle") << "drawEllipseBtn" << QPointF(110, 30) << QPointF(120, 30) << "" << "";
        QTest::newRow("hexagon") << "drawPolygonBtn" << QPointF(150, 30) << QPointF(140, 40) << "polyCountCombo"
                                 << "6";
    }
    void drawnShapeShowsItsSizeAndValues()
    {
        QFETCH(QString, button);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QString, combo);
        QFETCH(QString, value);
        TransformToolsGroupBox *fields = window->centralWidget->centralWindow->selectionPropertyWidget->transformTools;
        VectorToolsTopFrame *vectorTools = window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
        QComboBox *shapeCombo = combo.isEmpty() ? nullptr : vectorTools->findChild<QComboBox *>(combo);
        QVERIFY(combo.isEmpty() || shapeCombo);
        // The expected text must never be the last entry of its combo, or the later comparison
        // could pass without the drawing having updated anything.
        if (shapeCombo)
            shapeCombo->setCurrentIndex(shapeCombo->count() - 1);  // not the value looked for

        QTest::mouseClick(toolButton(qPrintable(button)), Qt::LeftButton);
        click(from);
        sendMouse(view()->viewport(), QEvent::MouseMove, view()->mapFromScene(to), Qt::NoButton, Qt::NoButton);
        click(to);
        const QList<MV_DrawingItem *> drawings = objectsOfType<MV_DrawingItem>(scene(), ItemType::Drawing);
        MV_DrawingItem *shape = drawings.last();
        // Drawing leaves the new shape as the only selected object, which is what makes the panel
        // show its values.
        QCOMPARE(scene()->selectionList, QList<QGraphicsItem *>{shape});
        QVERIFY(window->centralWidget->centralWindow->selectionPropertyWidget->isVisible());
        // Read before the selection is touched, so these are the texts that drawing itself left in
        // the fields.
        const QStringList drawn{fields->xEdit->text(), fields->yEdit->text(), fields->widthEdit->text(),
                                fields->heightEdit->text()};
        if (shapeCombo)
            QCOMPARE(shapeCombo->currentText(), value);
        // A picture for looking at afterwards; whether it could be written does not affect the
        // test.
        window->grab().save(QDir(vt::testOutputDir()).filePath(QStringLiteral("drawn_%1.png").arg(button)));

        scene()->clearSelectedItems();
        // The shape was selected already, so the selection is emptied first to make the panel fill
        // its fields anew.
        scene()->selectItems({shape});
        const QStringList selected{fields->xEdit->text(), fields->yEdit->text(), fields->widthEdit->text(),
                                   fields->heightEdit->text()};
        QCOMPARE(drawn, selected);
        // Equal texts alone would also pass if both readings showed a shape of almost no size. One
        // side is enough, as the vertical line has its length in the height only.
        QVERIFY(fields->widthEdit->text().toDouble() > 5 || fields->heightEdit->text().toDouble() > 5);
    }

    void addTextPlacesTextThatDoubleClickEdits()
    {
        MV_QToolButton *tool = toolButton("addTextBtn");
        QVERIFY(tool);
        QTest::mouseClick(tool, Qt::LeftButton);
        QCOMPARE(scene()->sketcher->mode, int(SketchText));
        // Mapped to a pixel and back, so the text can be compared with the exact point the click
        // delivers.
        const QPointF at = view()->mapToScene(view()->mapFromScene(QPointF(40, 120)));
        click(at);
        QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        QVERIFY(!tool->isChecked());
        const QList<MV_TextItem *> texts = objectsOfType<MV_TextItem>(scene(), ItemType::Text);
        QCOMPARE(texts.size(), 1);
        MV_TextItem *text = texts.first();
        QCOMPARE(text->textItem->toPlainText(), QString("Edit"));
        QVERIFY(canvastest::near(text->sceneTransform().map(QPointF()), at, 1e-9));

        scene()->clearSelectedItems();
        const QRectF r = text->sceneBoundingRect();
        const QPoint inside = view()->mapFromScene(QPointF(r.left() + r.width() / 4, r.center().y()));
        // click() maps to the viewport itself, so the pixel is turned into a scene point first and
        // comes back as the same pixel the double click uses.
        click(view()->mapToScene(inside));
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(text->textItem->textInteractionFlags(), Qt::TextEditorInteraction);

        // Keys go to the text while it is edited.
        view()->setFocus();
        QVERIFY(text->textItem->hasFocus());
        // Taken before any key is sent. The count must be the same after copy, delete and paste,
        // since editing the text may not push steps on the scene's own stack.
        const int objects = scene()->undoStack->count();
        QTextCursor all(text->textItem->document());
        all.select(QTextCursor::Document);
        // The cursor is a separate object working on the document; its selection reaches the text
        // item only when it is set there.
        text->textItem->setTextCursor(all);
        QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Edit"));
        // The text went to the clipboard and no object was copied, so the shortcut did not also
        // reach the object commands.
        QVERIFY(central()->copiedItems.isEmpty());
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(text->textItem->toPlainText(), QString());
        // Del emptied the text, but the item itself is still in the scene.
        QVERIFY(text->scene() == scene());
        // The clipboard still holds the word copied above, so pasting restores the content.
        // Pasting objects instead would show up in the count of text items below.
        QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text->textItem->toPlainText(), QString("Edit"));
        QCOMPARE(scene()->undoStack->count(), objects);
        QCOMPARE(objectsOfType<MV_TextItem>(scene(), ItemType::Text).size(), 1);

        // Once editing ends, Del acts on the selected objects again.
        scene()->clearSelectedItems();
        QCOMPARE(text->textItem->textInteractionFlags(), Qt::NoTextInteraction);
        // Clearing the selection ended the editing, so the item is selected again; this time Del
        // has an object to remove.
        scene()->selectItems({text});
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key_Delete);
        QVERIFY(objectsOfType<MV_TextItem>(scene(), ItemType::Text).isEmpty());
    }
};

VT_REGISTER_TEST(TestSketcherInWindow);
#include "tst_sketcher_window.moc"
