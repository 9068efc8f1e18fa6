// Applying the light and dark themes: the whole window and every open document at once, the
// same look however often a theme is applied, the stored word across a restart, and
// screenshots of both looks kept as artefacts.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/themeitemcolor.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <memory>

namespace {

// Writes a brush as its style number, its colour with alpha and, for a gradient, each stop's
// position and colour. A solid opaque white brush becomes "1#ffffffff". The stops are needed
// because the colour alone doesn't describe a gradient.
QString brushText(const QBrush &brush)
{
    QString text = QString::number(brush.style()) + brush.color().name(QColor::HexArgb);
    // gradient() is null for a brush of any other kind, which then ends after its colour.
    if (const QGradient *g = brush.gradient())
        for (const QGradientStop &stop : g->stops())
            text += QString::number(stop.first) + stop.second.name(QColor::HexArgb);
    return text;
}

// Everything a theme sets, as text: sheets and the colours and fonts they give each widget,
// button shadows and pictures, switch brushes, panel brushes, canvas colours and the item colour.
QStringList lookOf(MainWindow *window)
{
    // Holds one entry per widget, then the entries of each document, then the item colour. Entries
    // are compared by position, so two looks match only if the same widgets and documents exist,
    // in the same order, at both calls.
    QStringList look;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren returns descendants only, so the window itself has to be put in.
    widgets.prepend(window);
    // Added by name so that the menu is covered whatever its parent is.
    widgets.append(window->mainMenu);
    for (QWidget *w : qAsConst(widgets)) {
        // Class and object name come first, so a failed comparison shows which widget differs.
        QString line = QString::fromLatin1(w->metaObject()->className()) + '/' + w->objectName() + ':'
                       + w->styleSheet();
        // What the sheets above it made of it.
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                         QPalette::Button, QPalette::ButtonText})
            line += ' ' + w->palette().color(role).name(QColor::HexArgb);
        line += ' ' + w->font().toString();
        // The icon pointer may be null, which gives an empty text. Otherwise the picture enters as
        // its name and the colour of the pixel at (8, 8), which keeps the entry short.
        if (auto *b = qobject_cast<MV_QToolButton *>(w))
            line += QString(" blur %1/%2 %3 %4 icon %5").arg(b->normalBlurRadius).arg(b->hoverBlurRadius)
                        .arg(b->normalShadowColor.name(QColor::HexArgb), b->hoverShadowColor.name(QColor::HexArgb))
                        .arg(b->normalIcon ? b->normalIcon->name() + QString::number(b->normalIcon->pixmap(16).toImage().pixel(8, 8)) : QString());
        if (auto *b = qobject_cast<MV_QPushButton *>(w))
            line += QString(" icon %1").arg(b->normalIcon ? QString::number(b->normalIcon->pixmap(16).toImage().pixel(8, 8)) : QString());
        if (auto *s = qobject_cast<MV_QCheckBox *>(w))
            line += brushText(s->checkedTrackBrush) + brushText(s->checkedKnobBrush)
                    + brushText(s->uncheckedTrackBrush) + brushText(s->uncheckedKnobBrush) + brushText(s->spareBrush);
        if (auto *p = qobject_cast<MV_SelectionPropertyWidget *>(w))
            line += brushText(p->normalBrush) + brushText(p->hoverBrush);
        if (auto *v = qobject_cast<MV_QGraphicsView *>(w))
            line += brushText(v->backgroundBrush()) + v->rulerColor.name();
        look << line;
    }
    // Scenes and row delegates aren't widgets, so the loop above doesn't reach their colours.
    for (Document *d : window->controller->centralWindowController->documents) {
        look << d->scene->bedFillColor.name() + d->scene->bedBorderColor.name();
        // A tree without a delegate adds no row entry, and the document then has its bed colours
        // only.
        if (TreeItemDelegate *rows = d->scene->layersTree->delegate)
            look << brushText(rows->selectedBrush) + brushText(rows->hoverBrush) + brushText(rows->progressBrush)
                        + rows->textColor.name();
    }
    look << themeItemColor.name();
    return look;
}

} // namespace

// The slots run in the order they are declared and share one window, so documents and the chosen
// theme carry over from one to the next. That is why each test sets the theme it needs first, and
// why those that add a drawing for a check undo it at the end.
class TestTheme : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    // Looked up through the window on each call, not stored, so that it stays right after
    // choiceReturnsAfterRestart replaces the window.
    MainWindowController *controller() const { return window->controller; }
    CentralWindowController *documents() const { return controller()->centralWindowController; }
    QByteArray themeFile() const
    {
        QFile f(QDir(workDir.path()).filePath("theme_selection.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void saveShot(const QString &name)
    {
        // Lets pending repaints happen first, or the picture could still show the previous theme.
        QApplication::processEvents();
        const QString path = QDir(vt::testOutputDir()).filePath(name);
        // From the screen, so that the canvas drawn by OpenGL is in the picture too.
        const QPixmap shot = window->screen()->grabWindow(0, window->x(), window->y(), window->width(),
                                                          window->height());
        // A failed check here leaves only this helper. The test is marked as failed, but its
        // caller goes on to the next picture.
        QVERIFY(shot.save(path));
    }

private slots:
    void initTestCase()
    {
        initApplicationResources();
        oldDir = QDir::currentPath();
        // Must come before the window is made, since the theme word is kept in the working folder
        // and a new window reads it. This way the test neither sees nor changes a user's own
        // choice.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->resize(1600, 900);
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    void cleanupTestCase()
    {
        // The window goes while the temporary folder is still current. Leaving the folder
        // afterwards lets QTemporaryDir delete it on platforms that refuse to remove a folder in
        // use.
        window.reset();
        QDir::setCurrent(oldDir);
    }

    // Goes to Black first, so that the first White is a real change whatever theme the window
    // started with. Applying a word again must add nothing, for instance no second copy of a style
    // sheet.
    void sameThemeTwiceSameLook()
    {
        controller()->themeSelectionChanged("Black");
        controller()->themeSelectionChanged("White");
        const QStringList once = lookOf(window.get());
        controller()->themeSelectionChanged("White");
        QCOMPARE(lookOf(window.get()), once);
        controller()->themeSelectionChanged("Black");
        const QStringList dark = lookOf(window.get());
        // Shows that lookOf does tell the themes apart. If it didn't, the equal comparisons around
        // it would prove nothing.
        QVERIFY(dark != once);
        controller()->themeSelectionChanged("Black");
        QCOMPARE(lookOf(window.get()), dark);
    }

    void otherWordsChangeNothing()
    {
        controller()->themeSelectionChanged("White");
        const QStringList light = lookOf(window.get());
        // The match is case-sensitive: "black" is kept as the selected word but applies neither
        // theme, so the light look stays.
        controller()->themeSelectionChanged("black");
        QCOMPARE(controller()->themeSelection, QString("black"));
        QCOMPARE(lookOf(window.get()), light);
    }

    void buttonShadowsFollowTheWord_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("hoverBlur");
        QTest::addColumn<QColor>("hoverColor");
        QTest::addColumn<QColor>("textHoverColor");
        QTest::addColumn<QColor>("knob");
        // In light the text buttons have a hover colour of their own. In dark they share that of
        // the tool buttons, as the next row shows.
        QTest::newRow("light") << "White" << 15 << QColor(0, 255, 128, 240) << QColor(71, 6, 255, 100)
                               << QColor(1, 50, 87);
        QTest::newRow("dark") << "Black" << 20 << QColor(250, 190, 100, 240) << QColor(250, 190, 100, 240)
                              << QColor(238, 179, 89);
    }

    void buttonShadowsFollowTheWord()
    {
        QFETCH(QString, theme);
        QFETCH(int, hoverBlur);
        QFETCH(QColor, hoverColor);
        QFETCH(QColor, textHoverColor);
        QFETCH(QColor, knob);
        controller()->themeSelectionChanged(theme);
        MV_QToolButton *tool = window->centralWidget->topPanel->findChild<MV_QToolButton *>("drawLineBtn");
        QVERIFY(tool);
        QCOMPARE(tool->normalBlurRadius, 5);
        QCOMPARE(tool->hoverBlurRadius, hoverBlur);
        QCOMPARE(tool->normalShadowColor, QColor(63, 63, 63, 80));
        QCOMPARE(tool->hoverShadowColor, hoverColor);
        QVERIFY(tool->normalIcon && !tool->normalIcon->isNull());

        // A button on the stack that isn't found through the window, so its values can come only
        // from its own set-up and the direct call below, which follows the theme applied above.
        MV_QToolButton text(QString(), "boldBtn", QString(), QSize(16, 16), QSize(16, 16), nullptr, true, true);
        controller()->setTextButtonShadow(&text);
        QCOMPARE(text.normalBlurRadius, 0);
        QCOMPARE(text.hoverBlurRadius, 8);
        QCOMPARE(text.hoverShadowColor, textHoverColor);

        MV_QCheckBox *laser = window->findChild<MV_QCheckBox *>("laserSwitchCB");
        QVERIFY(laser);
        QCOMPARE(laser->uncheckedKnobBrush.color(), knob);
        // The track has to be a gradient for this line to work, as its first stop is read straight
        // from it. The expected grey is the same in both rows, while the knob's colour changes
        // with the theme.
        QCOMPARE(laser->uncheckedTrackBrush.gradient()->stops().first().second, QColor("#757575"));
    }

    void themeActionThemesEveryDocumentAndIsStored()
    {
        // One document is open already, so this makes two. With a single one the test couldn't
        // tell whether a theme reaches every document or just the current one.
        documents()->addNewDocument(QString());
        QCOMPARE(documents()->documents.size(), 2);
        window->mainMenu->BlackThemeAction->trigger();
        // Read straight after the trigger, with no turn of the event loop between, so the word
        // must be on disk by the time the action returns.
        QCOMPARE(themeFile(), QByteArray("Black"));
        QCOMPARE(controller()->themeSelection, QString("Black"));
        QCOMPARE(themeItemColor, QColor(13, 12, 12));
        for (Document *d : documents()->documents) {
            QCOMPARE(d->view->backgroundBrush().color(), QColor(40, 43, 46));
            QCOMPARE(d->scene->layersTree->delegate->textColor, QColor(Qt::white));
        }
        // The window's own sheet follows in a turn after.
        QTRY_VERIFY(window->styleSheet().contains("transparent"));

        // The way back is checked too, so that values left over from the dark theme show up.
        window->mainMenu->whiteThemeAction->trigger();
        QCOMPARE(themeFile(), QByteArray("White"));
        QCOMPARE(themeItemColor, QColor(255, 255, 255));
        for (Document *d : documents()->documents) {
            QCOMPARE(d->view->backgroundBrush().color(), QColor(Qt::white));
            QCOMPARE(d->scene->layersTree->delegate->textColor, QColor(Qt::black));
        }
    }

    // A theme action applies the theme a part per turn: the window's menu and each document's own
    // widgets at once; the window's own sheet, the panels and the drawings of a large group in
    // the turns after. Once
    // done, the window looks exactly as the whole pass in one turn makes it, and every hole among
    // the drawings has the theme's colour. A theme chosen while another is being applied gives
    // way to it.
    void aThemeActionAppliesTheThemeOverTurns_data()
    {
        // The words are chosen in this order without a pause, and the last one is the theme that
        // must remain.
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("dark") << QStringList{"Black"};
        QTest::newRow("light") << QStringList{"White"};
        QTest::newRow("dark, then light at once") << QStringList{"Black", "White"};
        QTest::newRow("light, then dark at once") << QStringList{"White", "Black"};
    }
    void aThemeActionAppliesTheThemeOverTurns()
    {
        QFETCH(QStringList, chosen);
        const QString theme = chosen.last();
        // Starts from the opposite of the final theme, so that the last choice is a real change.
        // For "Black" then "White" the window starts in Black, and White is what must win.
        controller()->themeSelectionChanged(theme == "Black" ? "White" : "Black");
        // 30,000 contours in fill, every other one a hole (turning the other way).
        QList<QPolygonF> contours;
        for (int i = 0; i < 30000; ++i) {
            // Lays the squares out 200 to a row and 150 rows deep. The second division is meant to
            // be whole: contour 201 falls in column 1 of row 1, at (2, 2). A side of 1.5 in a step
            // of 2 leaves a gap, so no squares touch.
            const QRectF r((i % 200) * 2.0, (i / 200) * 2.0, 1.5, 1.5);
            QPolygonF square(r);
            // Odd contours have their points reversed, which turns them the other way and makes
            // 15,000 of the 30,000 holes.
            if (i % 2)
                std::reverse(square.begin(), square.end());
            contours << square;
        }
        MV_GroupItem *group = createGroupFromPolygons(contours, "United Object", QTransform());
        MV_QGraphicsScene *scene = documents()->currentScene;
        scene->addPlotObject(group);
        int holes = 0;
        for (MV_DrawingItem *drawing : group->drawingChildren)
            holes += drawing->isHole;
        // Checks the set-up before the theme is touched: without holes the colour loop further
        // down would pass without testing anything.
        QCOMPARE(holes, 15000);

        // Nothing lets the event loop run between the triggers, so the second choice arrives while
        // the first still has parts waiting.
        for (const QString &word : chosen)
            (word == "Black" ? window->mainMenu->BlackThemeAction : window->mainMenu->whiteThemeAction)->trigger();
        // At once: the word, the item colour and the documents' own widgets.
        const QColor colour = theme == "Black" ? QColor(13, 12, 12) : QColor(Qt::white);
        QCOMPARE(controller()->themeSelection, theme);
        QCOMPARE(themeFile(), theme.toLatin1());
        QCOMPARE(themeItemColor, colour);
        QCOMPARE(documents()->currentView->backgroundBrush().color(),
                 theme == "Black" ? QColor(40, 43, 46) : QColor(Qt::white));
        // Shows that work is left for later turns. The checks above therefore saw only what the
        // action does at once.
        QVERIFY(controller()->themeBeingApplied());
        // Runs the event loop until the waiting parts are done, for 30 seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->themeBeingApplied(), 30000);
        QCOMPARE(window->styleSheet().contains("transparent"), theme == "Black");

        // Must be taken before the direct call below, which applies the whole theme in one turn
        // and would hide anything the turns had missed.
        const QStringList inTurns = lookOf(window.get());
        // The brushes of single drawings aren't part of lookOf, so the holes are checked one by
        // one.
        for (MV_DrawingItem *drawing : group->drawingChildren) {
            if (drawing->isHole) {
                QCOMPARE(drawing->normalBrush.color(), colour);
                QCOMPARE(drawing->selectedBrush.color(), colour);
            }
        }
        controller()->themeSelectionChanged(theme);
        QCOMPARE(lookOf(window.get()), inTurns);
        // Takes the large group out of the scene again, so later tests don't have to theme and
        // draw it.
        scene->undoStack->undo();
    }

    void holesInsideGroupsTakeTheNewColourAtOnce()
    {
        controller()->themeSelectionChanged("Black");
        MV_QGraphicsScene *scene = documents()->currentScene;
        QPainterPath square;
        square.addRect(0, 0, 10, 10);
        auto *hole = new MV_DrawingItem(square, "hole", QTransform(), 1);
        auto *group = new MV_GroupItem({hole}, "group", QTransform());
        group->setPlotMode(1);
        scene->addPlotObject(group);
        // Already dark once added, because the theme was set before the item was made. The change
        // to white below therefore can't pass by chance.
        QCOMPARE(hole->normalBrush.color(), QColor(13, 12, 12));
        // The direct call, unlike a menu action, leaves nothing for later turns, so the hole is
        // checked without running the event loop.
        controller()->themeSelectionChanged("White");
        QCOMPARE(hole->normalBrush.color(), QColor(255, 255, 255));
        scene->undoStack->undo();
    }

    void choiceReturnsAfterRestart()
    {
        window->mainMenu->BlackThemeAction->trigger();
        // The new window is built before reset deletes the old one, so the word it reads must have
        // been stored by the action itself and not when the old window closes. The tests after
        // this one use the new window.
        window.reset(new MainWindow());
        window->resize(1600, 900);
        // No theme is set in between, so the new window can have the word only from the file.
        QCOMPARE(controller()->themeSelection, QString("Black"));
        QCOMPARE(documents()->documents.first()->view->backgroundBrush().color(), QColor(40, 43, 46));
    }

    // The three fill-mode radios take the theme's pictures alike, the one with an ampersand too.
    void fillModeRadiosAllThemed_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("folder");
        QTest::newRow("light") << "White" << "topPanel_light";
        QTest::newRow("dark") << "Black" << "topPanel_dark";
    }

    void fillModeRadiosAllThemed()
    {
        QFETCH(QString, theme);
        QFETCH(QString, folder);
        controller()->themeSelectionChanged(theme);
        VectorToolsTopFrame *frame = window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
        for (QRadioButton *radio : {frame->fillRadioBtn, frame->outlineRadioBtn, frame->fillOutlineRadioBtn}) {
            // The folder name in the sheet shows which theme's pictures are used, and a failure
            // names the radio by its text.
            QVERIFY2(radio->styleSheet().contains(folder), qPrintable(radio->text()));
            // Comparing whole sheets with the first radio's also catches a difference that the
            // folder name alone would miss.
            QCOMPARE(radio->styleSheet(), frame->fillRadioBtn->styleSheet());
        }
    }

    // The close cross of a document tab stands out from the tab in both looks.
    void tabCloseButtonShowsACross_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "White";
        QTest::newRow("dark") << "Black";
    }

    void tabCloseButtonShowsACross()
    {
        QFETCH(QString, theme);
        controller()->themeSelectionChanged(theme);
        QTabBar *bar = window->centralWidget->centralWindow->tabBar();
        QWidget *close = bar->tabButton(bar->currentIndex(), QTabBar::RightSide);
        // The platform's style decides on which side of the tab the button sits, so the left side
        // is tried when the right has none.
        if (!close)
            close = bar->tabButton(bar->currentIndex(), QTabBar::LeftSide);
        QVERIFY(close);
        // Lets waiting layout and repaint events finish, so that the button's geometry and the
        // picture belong to the theme just applied.
        QApplication::processEvents();
        // Grabs the bar, not the button, so that the tab's own background is behind the cross as
        // the user sees it.
        const QImage shot = bar->grab(close->geometry()).toImage();
        // Both start at the far end of the scale, so the first pixel sets them both. A button of
        // one flat grey ends with a contrast of 0, while a cross has to give more than 80 of 255.
        int darkest = 255, lightest = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int v = qGray(shot.pixel(x, y));
                darkest = qMin(darkest, v);
                lightest = qMax(lightest, v);
            }
        QVERIFY2(lightest - darkest > 80, qPrintable(QString("contrast %1").arg(lightest - darkest)));
    }

    // The view-options toggle shows the theme's picture of its state, checked or not, also
    // after a theme is applied while the toggle is in either state.
    void showAllButtonShowsThemePictures_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("folder");
        QTest::newRow("light") << "White" << ":/graphicsWidgets_light/";
        QTest::newRow("dark") << "Black" << ":/graphicsWidgets_dark/";
    }

    void showAllButtonShowsThemePictures()
    {
        QFETCH(QString, theme);
        QFETCH(QString, folder);
        MV_ToggleButton *toggle = window->centralWidget->centralWindow->viewUtilitiesWidget->showAllBtn;
        // QIcon has no comparison of its own, so icons are drawn at one size and compared as
        // images.
        auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(20, 20)).toImage(); };
        const QImage show = picture(QIcon(folder + "showViewOptionsIcon.png"));
        const QImage hide = picture(QIcon(folder + "hideViewOptionsIcon.png"));
        // If both pictures were alike, the checks in the loop couldn't tell the right one from the
        // wrong one.
        QVERIFY(show != hide);
        QVERIFY(toggle->isChecked());
        // Round 0 applies the theme while the toggle is checked and expects the hide picture, then
        // the click unchecks it and the show picture must appear. Round 1 applies the theme
        // unchecked, and its click checks the toggle again, which is the state the next row
        // requires at its start.
        for (int round = 0; round < 2; ++round) {
            controller()->themeSelectionChanged(theme);
            QCOMPARE(picture(toggle->icon()), toggle->isChecked() ? hide : show);
            toggle->click();
            QCOMPARE(picture(toggle->icon()), toggle->isChecked() ? hide : show);
        }
        QVERIFY(toggle->isChecked());
    }

    // The preset buttons show the theme's pictures: the dark set's pale trash on the light theme's
    // white button looked disabled while it worked.
    void presetButtonsShowThemePictures_data() { showAllButtonShowsThemePictures_data(); }
    void presetButtonsShowThemePictures()
    {
        QFETCH(QString, theme);
        QFETCH(QString, folder);
        controller()->themeSelectionChanged(theme);
        auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(18, 18)).toImage(); };
        // The first pair is written with its type so that the compiler can deduce the type of the
        // whole list, and the second can then be plain braces.
        for (auto [name, file] : {std::pair<const char *, const char *>{"savePlotPropertiesBtn", "propertiesSaveIcon.png"},
                                  {"deletePlotPropertiesBtn", "propertiesDeleteIcon.png"}}) {
            auto *button = window->findChild<MV_QPushButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            // Both sides are drawn at 18 by 18 from the icon and from the theme's file, so the
            // comparison is of what is seen and not of file names.
            QCOMPARE(picture(button->icon()), picture(QIcon(folder + file)));
        }
    }

    // The machine's four switch buttons each show a picture of their own device in either theme, so
    // a user can tell the lamp, the air, the exhaust and the Z axis apart.
    void stateButtonsShowTheirOwnPictures_data() { tabCloseButtonShowsACross_data(); }

    void stateButtonsShowTheirOwnPictures()
    {
        QFETCH(QString, theme);
        controller()->themeSelectionChanged(theme);
        // Filled afresh for each theme, so the pictures must differ within one theme but may be
        // the same in both.
        QList<QImage> pictures;
        for (const char *name : {"bulbBtn", "compressorBtn", "exhaustBtn", "zAxisBtn"}) {
            auto *button = window->findChild<MV_QPushButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            const QImage picture = button->icon().pixmap(QSize(44, 38)).toImage();
            QVERIFY2(!picture.isNull(), name);
            // Compares with the pictures of all the buttons before it, so every pair is covered by
            // the time the fourth is reached.
            QVERIFY2(!pictures.contains(picture), name);
            pictures.append(picture);
        }
    }

    // Both looks with a drawing selected, so the selection panel shows; kept for people to look at.
    void screenshotsOfBothThemes()
    {
        MV_QGraphicsScene *scene = documents()->currentScene;
        QPainterPath shape;
        shape.addRect(20, 20, 120, 60);
        auto *a = new MV_DrawingItem(shape, "A", QTransform());
        QPainterPath other;
        other.addEllipse(160, 40, 60, 60);
        auto *b = new MV_DrawingItem(other, "B", QTransform());
        a->setPlotMode(2);
        b->setPlotMode(2);
        scene->addPlotObject(a);
        scene->addPlotObject(b);
        scene->selectItems({a, b});
        // Brings both shapes into view before the pictures are taken, as they are placed in scene
        // coordinates.
        documents()->currentView->zoomToFit();
        for (const QString &theme : {QStringLiteral("White"), QStringLiteral("Black")}) {
            controller()->themeSelectionChanged(theme);
            MV_SelectionPropertyWidget *panel = window->centralWidget->centralWindow->selectionPropertyWidget;
            // The panel has to be visible only when the selection box uses this window's panel, so
            // the check depends on that.
            if (scene->selectionBox->propertyWidget == panel)
                QVERIFY(panel->isVisible());
            // The word in lower case gives theme_white.png and theme_black.png in the test output
            // folder.
            saveShot(QString("theme_%1.png").arg(theme.toLower()));
        }
    }
};

VT_REGISTER_TEST(TestTheme);
#include "tst_theme.moc"
