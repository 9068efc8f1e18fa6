// The top panel: its page at start, the tool buttons bound to the menu actions (tips, checked
// and enabled state, own pictures), the buttons without an action, the configuration dialog,
// and pictures of every page in both themes.
#include "toolsfixture.h"
#include "app/maincentralwidget.h"
#include "canvas/sketcher.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "settings/configpanel.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/bannerwidget.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QTest>
#include <QToolButton>

namespace {

// Whether the picture has opaque strokes darker (or lighter) than mid grey.
bool hasStrokes(const QIcon &icon, const QSize &size, bool dark)
{
    // Format_ARGB32 keeps colour separate from alpha, so the grey test below judges the stroke's
    // own colour and not one dimmed by transparency.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // One matching pixel is enough. Alpha must exceed 160, which drops faint antialiased
            // edges. Opaque grey 90 counts as dark and 200 as light, while 130 counts as neither.
            if (qAlpha(p) > 160 && (dark ? qGray(p) < 100 : qGray(p) > 160))
                return true;
        }
    // A null icon also ends here: its image has no rows, so the loops never run.
    return false;
}

} // namespace

// The tests share one fixture, so the window, panel and actions outlive each test. A test that
// changes an action's state affects those after it unless it puts the state back.
class TestTopPanel : public QObject
{
    Q_OBJECT
    std::unique_ptr<ToolsFixture> app;

    TopPanel *panel() const { return app->window->centralWidget->topPanel; }
    StackedToolsWidget *pages() const { return panel()->stackedToolsWidget; }
    TopPanelController *controller() const { return app->window->controller->topPanelController; }
    MV_QGraphicsScene *scene() const { return app->scene(); }
    TopPanelController::ToolBinding binding(const QString &name) const
    {
        // Matches the button name by its text and returns a copy, so the result does not depend on
        // the list being iterated.
        for (const TopPanelController::ToolBinding &b : controller()->toolBindings())
            if (name == QLatin1String(b.buttonName))
                return b;
        // An unknown name gives null pointers, which the caller must check before using the
        // binding.
        return {nullptr, nullptr, nullptr};
    }

private slots:
    void initTestCase() { app.reset(new ToolsFixture); }
    void cleanupTestCase() { app.reset(); }
    // Qt Test calls this before each test function and also before each data row.
    void init() { app->resetDocument(); }

    void mainToolsAtStart()
    {
        // Index and widget are both checked because the page order matters:
        // picturesOfEveryPageInBothThemes compares page indexes with its list of selections.
        QCOMPARE(pages()->count(), 4);
        QCOMPARE(pages()->currentIndex(), 0);
        QCOMPARE(pages()->currentWidget(), pages()->mainToolsTopFrame);
    }

    // Every bound button shows its action's tip and follows its checkability, checked and
    // enabled state, and keeps its own picture whatever the action does.
    void boundButtonsFollowTheirActions_data()
    {
        // Column names and types must match the QFETCH calls in the test, and each row must give
        // its values in this order.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("addConfigBtn") << "addConfigBtn" << "Machine Configuration" << true;
        QTest::newRow("advanceConfigTabBtn") << "advanceConfigTabBtn" << "Advance Configuration" << true;
        QTest::newRow("newPlotBtn") << "newPlotBtn" << "Create a new document" << false;
        QTest::newRow("openVtdBtn") << "openVtdBtn" << "Open a document" << false;
        QTest::newRow("addImagesBtn") << "addImagesBtn" << "Add multiple images from a folder" << false;
        QTest::newRow("addSVGBtn") << "addSVGBtn" << "Load SVG files" << false;
        QTest::newRow("addDXFBtn") << "addDXFBtn" << "Load DXF files" << false;
        QTest::newRow("drawLineBtn") << "drawLineBtn" << "Draw Line" << true;
        QTest::newRow("drawRectBtn") << "drawRectBtn" << "Draw Rectangle" << true;
        QTest::newRow("drawEllipseBtn") << "drawEllipseBtn" << "Draw Ellipse" << true;
        QTest::newRow("drawPolygonBtn") << "drawPolygonBtn" << "Draw Polygon" << true;
        QTest::newRow("drawPenBtn") << "drawPenBtn" << "Draw Curves" << false;
        QTest::newRow("addTextBtn") << "addTextBtn" << "Add Empty Text" << true;
        // The tips are compared exactly, so the space after the dots belongs to the expected text.
        QTest::newRow("imageAdjustmentsBtn") << "imageAdjustmentsBtn" << "Adjust Brightness, Contrast ... " << true;
        QTest::newRow("imageInvertBtn") << "imageInvertBtn" << "Invert black and white pixels" << false;
        QTest::newRow("imageTrimBtn") << "imageTrimBtn" << "Remove white pixels near the border" << false;
        QTest::newRow("imageCropBtn") << "imageCropBtn" << "Crop part of image" << true;
        QTest::newRow("imageEraseBtn") << "imageEraseBtn" << "Erase part of image" << true;
        QTest::newRow("imageDitheringBtn") << "imageDitheringBtn" << "Dither Image" << true;
        QTest::newRow("imageVectorBtn") << "imageVectorBtn" << "Create vector / trace of the images" << false;
        QTest::newRow("imageRestoreBtn") << "imageRestoreBtn" << "Restore the selected images" << false;
        QTest::newRow("vectorUniteBtn") << "vectorUniteBtn" << "Unite selected shapes" << false;
        QTest::newRow("vectorSubtractBtn") << "vectorSubtractBtn" << "Subtract selected shapes" << false;
        QTest::newRow("vectorIntersectBtn") << "vectorIntersectBtn" << "Intersect selected shapes" << false;
        QTest::newRow("vectorExcludeBtn") << "vectorExcludeBtn" << "Exclude the overlap of the selected shapes" << false;
        QTest::newRow("vectorBoundaryBtn") << "vectorBoundaryBtn" << "Create boundary of the selected shapes" << false;
        QTest::newRow("vectorSimplifyBtn") << "vectorSimplifyBtn" << "Simplify the selected shape" << false;
        QTest::newRow("vectorOffsetBtn") << "vectorOffsetBtn" << "Create an offsetted shape" << true;
        QTest::newRow("vectorNestingBtn") << "vectorNestingBtn" << "Create an Nesting Box" << true;
        QTest::newRow("vectorRestoreBtn") << "vectorRestoreBtn" << "Restore the selected shapes to its original states" << false;
    }
    void boundButtonsFollowTheirActions()
    {
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(bool, checkable);
        const TopPanelController::ToolBinding bound = binding(button);
        // A failed check returns from the test at once, so a missing binding is reported here and
        // the null pointers are never followed.
        QVERIFY2(bound.action, "no binding for this button");
        MV_QToolButton *b = bound.button;
        QVERIFY(b);
        QCOMPARE(b->defaultAction(), bound.action);
        QCOMPARE(b->toolTip(), tip);
        QCOMPARE(b->statusTip(), bound.action->statusTip());
        QCOMPARE(b->isCheckable(), checkable);
        QVERIFY(b->normalIcon);
        // The cache key identifies the icon itself. A button with a default action normally takes
        // over that action's icon, both when it is set and whenever the action changes, so equal
        // keys show that the button kept its own.
        const qint64 ownPicture = b->normalIcon->cacheKey();
        QCOMPARE(b->icon().cacheKey(), ownPicture);

        if (checkable) {
            const bool was = bound.action->isChecked();
            // Blocks the action's signals so that toggling it does not run the connected commands.
            // The button still follows, because QAction informs its widgets through events, which
            // a signal blocker does not stop.
            const QSignalBlocker quiet(bound.action);
            bound.action->setChecked(true);
            QVERIFY(b->isChecked());
            bound.action->setChecked(false);
            QVERIFY(!b->isChecked());
            // Restores the state found at the start while signals are still blocked; the blocker
            // ends with this block.
            bound.action->setChecked(was);
        }
        bound.action->setEnabled(false);
        QVERIFY(!b->isEnabled());
        bound.action->setEnabled(true);
        QVERIFY(b->isEnabled());
        // A changed action leaves the button its own picture.
        QCOMPARE(b->icon().cacheKey(), ownPicture);
    }

    // "Draw &Line" checked in the menu checks the button and the other way round; both set the tool.
    void lineButtonAndMenuAreOneCommand()
    {
        MainToolsTopFrame *main = pages()->mainToolsTopFrame;
        QAction *line = app->menu()->drawLineAction;
        // trigger() acts like a click in the menu: it flips the checkable action and emits its
        // signals, unlike setChecked() under the blocker in the test above.
        line->trigger();
        QVERIFY(main->drawLineBtn->isChecked());
        QCOMPARE(scene()->sketcher->mode, int(SketchLine));
        // A click on a tool button with a default action triggers that action, so this second
        // activation switches the tool off again.
        main->drawLineBtn->click();
        QVERIFY(!line->isChecked());
        // Unchecking the tool does not leave the sketcher without a mode; it falls back to
        // SketchSelect.
        QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
        main->drawLineBtn->click();
        QVERIFY(line->isChecked());
        QCOMPARE(scene()->sketcher->mode, int(SketchLine));
        // Its glow follows the checked state.
        auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(main->drawLineBtn->graphicsEffect());
        QVERIFY(glow);
        QCOMPARE(glow->color(), main->drawLineBtn->hoverShadowColor);
        line->trigger();
        // The effect is fetched again because a widget deletes its old effect when given a new
        // one, so the earlier pointer may no longer be valid.
        glow = qobject_cast<QGraphicsDropShadowEffect *>(main->drawLineBtn->graphicsEffect());
        QCOMPARE(glow->color(), main->drawLineBtn->normalShadowColor);
    }

    void buttonsWithoutAnAction()
    {
        app->window->show();
        // isVisible() is true only when all parents are shown too. Without an exposed window the
        // drawPenBtn check would pass for the wrong reason and the addSortBtn check would fail.
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        MainToolsTopFrame *main = pages()->mainToolsTopFrame;
        QVERIFY(!main->drawPenBtn->isVisible());
        QVERIFY(main->addSortBtn->isVisible());
        QVERIFY(!main->addSortBtn->defaultAction());
        QCOMPARE(main->addSortBtn->toolTip(), QStringLiteral("Sort Items"));
        // The configuration page is a dialog of its own, not part of the bar.
        ConfigGroupBox *config = main->configGroupBox;
        // A widget can have a parent and still be a window, so this tests the window flag and not
        // the parentage.
        QVERIFY(config->isWindow());
        QVERIFY(config->isHidden());
        QCOMPARE(config->size(), QSize(500, 440));
        QCOMPARE(config->windowTitle(), QStringLiteral("Machine Configurations"));
    }

    // In a group given the second-click rule, clicking the checked button unchecks it.
    void secondClickUnchecks()
    {
        // Declared before the buttons so that it is destroyed after them. In the other order it
        // would try to delete its children, which live on the stack.
        QWidget holder;
        QButtonGroup group;
        QToolButton a(&holder), b(&holder);
        for (QToolButton *button : {&a, &b}) {
            button->setCheckable(true);
            group.addButton(button);
        }
        // Starts null because no button is checked yet. The rule receives the address of this
        // pointer, so it must stay alive while the group's buttons are clicked.
        QAbstractButton *remembered = nullptr;
        StackedToolsWidget::uncheckOnSecondClick(&group, &remembered);
        a.click();
        QVERIFY(a.isChecked());
        b.click();
        // Clicking a different button is an ordinary exclusive switch: b goes on and a goes off.
        QVERIFY(b.isChecked() && !a.isChecked());
        // An exclusive group would normally keep b checked on this click; with the rule, both
        // buttons end up unchecked.
        b.click();
        QVERIFY(!b.isChecked() && !a.isChecked());
        QVERIFY(group.exclusive());
    }

    // Each page as the selection chooses it, in both themes, with every picture loaded.
    void picturesOfEveryPageInBothThemes()
    {
        app->window->resize(1600, 900);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        QImage image(20, 10, QImage::Format_Grayscale8);
        image.fill(90);
        MV_ImageItem *picture = scene()->addImageItem(image, "image", QTransform::fromTranslate(200, 0));
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 20, 20));
        MV_TextItem *text = scene()->addTextItem("Text", "Text", QTransform::fromTranslate(0, 100));
        // The position in this list is the expected page index: nothing selected gives 0, an image
        // 1, a shape 2 and a text 3. The names only go into the file names.
        const QList<QPair<QString, QList<MV_PlotObject *>>> selections{
            {"main", {}}, {"image", {picture}}, {"vector", {rect}}, {"text", {text}}};
        for (const QString &theme : {QStringLiteral("White"), QStringLiteral("Black")}) {
            app->window->controller->themeSelectionChanged(theme);
            // The small format buttons are white in the light theme and near black in the dark one.
            TextToolsTopFrame *text = pages()->textToolsTopFrame;
            // The icons are read directly from the buttons, so the text page need not be current.
            // White asks for dark strokes and Black for light ones, the opposite of the button
            // colour.
            for (MV_QToolButton *b : {text->boldBtn, text->italicBtn, text->underlineBtn, text->strikeOutBtn,
                                      text->overlineBtn, text->superScriptBtn, text->subScriptBtn,
                                      text->allUpperCaseBtn, text->allLowerCaseBtn, text->smallCapsBtn,
                                      text->capitalizeEachWordBtn, text->mixedCaseBtn, text->leftAlignBtn,
                                      text->centerAlignBtn, text->rightAlignBtn, text->justifyAlignBtn})
                QVERIFY2(hasStrokes(b->icon(), b->iconSize(), theme == QLatin1String("White")),
                         qPrintable(b->objectName() + " in " + theme));
            for (int page = 0; page < selections.size(); ++page) {
                // Clearing first leaves only this page's items selected. For the first entry,
                // whose list is empty, this call alone brings back the main page.
                scene()->clearSelection();
                scene()->selectItems(selections[page].second);
                QCOMPARE(pages()->currentIndex(), page);
                QWidget *shown = pages()->currentWidget();
                // The search is recursive and also finds buttons in nested boxes, hence the filter
                // below.
                for (MV_QToolButton *b : shown->findChildren<MV_QToolButton *>()) {
                    // Buttons of the bar; the pages' floating boxes are windows of their own.
                    if (!b->isVisibleTo(shown) || b->window() != app->window.get())
                        continue;
                    // Both checks are needed: an icon made from a file name can be non-null even
                    // if the file cannot be loaded, and only asking for a pixmap shows that.
                    QVERIFY2(!b->icon().isNull() && !b->icon().pixmap(b->iconSize()).isNull(),
                             qPrintable(b->objectName()));
                }
                // Lets pending layout and paint events run before the panel is grabbed.
                QApplication::processEvents();
                // Gives one file for each page and theme, for example toppanel_image_white.png,
                // eight in all.
                const QString file = QString("toppanel_%1_%2.png").arg(selections[page].first, theme.toLower());
                // save() returns false if the file cannot be written, so an unusable output
                // directory fails the test.
                QVERIFY(panel()->grab().save(QDir(vt::testOutputDir()).filePath(file)));
            }
        }
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
VT_REGISTER_TEST(TestTopPanel);
#include "tst_toppanel.moc"
