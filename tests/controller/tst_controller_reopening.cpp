// What a document brings back is usable as if it had been made here: every kind of object,
// saved and brought back by each way a file comes in (File > Open, a library item, paste after
// copy, undo of a delete after the open), is painted as it was, moves, undoes and saves again,
// and takes the edits of the property panel and the vector tools, in a shown window with the
// default canvas, after the threads that read it have ended.
#include "app/mainmenu.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/documentloader.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "libraryfill.h"
#include "openlanding.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "tabclosebutton.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "tools/vectortoolstopframe.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <QRadioButton>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtMath>
#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// contents proves something only when one of them is known to hold data.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The position goes into the path itself. drawing() adds an identity transform, so these numbers
// are scene coordinates as well.
QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

MV_DrawingItem *drawing(const QPainterPath &path, const QString &name, int mode = PlotOutline)
{
    auto *item = new MV_DrawingItem(path, name, QTransform(), 0);
    item->setPlotMode(mode);
    return item;
}

// Several fonts, sizes, bold, italic and letter spacing (in percent, as the text page sets it, and
// absolute); the last paragraph is in one format, as a new text is.
const char *const RichHtml =
    "<p style=\"margin:0\"><span style=\"font-family:'Inter'; font-size:20pt; font-weight:700;\">Bold </span>"
    "<span style=\"font-family:'Montserrat'; font-size:12pt; letter-spacing:0.5em;\">spaced out</span></p>"
    "<p style=\"margin:0\"><span style=\"font-family:'Liberation Serif'; font-size:28pt; font-style:italic;\">Serif</span>"
    "<span style=\"font-family:'Liberation Mono'; font-size:9pt; letter-spacing:3px;\"> mono 0123</span></p>"
    "<p style=\"margin:0\"><span style=\"font-size:16pt;\">A line in one format</span></p>";

// The item starts with an empty string and the HTML is set on its inner text item, so the mixed
// formats come from RichHtml alone.
MV_TextItem *richText(const QString &name, const QTransform &place)
{
    auto *text = new MV_TextItem(QString(), name, place);
    text->textItem->setHtml(QString::fromLatin1(RichHtml));
    return text;
}

// The grey value changes along both axes, so a shifted, mirrored or turned picture would look
// different. It wraps at 256: x = 40, y = 0 gives 280 % 256 = 24.
QImage pictureOf(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 3) % 256);
    return image;
}

// Every field of a record differs from the default one.
PlotPropertiesPtr everySettingChanged()
{
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    record->name = QStringLiteral("Custom");
    // References into the record, so the assignments change it in place.
    InfillProperties &f = record->infill;
    f.EngravingSpeed = 411;
    f.TravelSpeed = 222;
    f.MaxLaserPower = 7.5;
    f.Frequency = 12345;
    f.PulsePerPixel = 77;
    f.DPI = 300;
    f.EndToEnd = 0;
    f.DrawPatternIndex = 1;
    f.RevOffset = 0.45;
    f.BandSelection = 0;
    OutlineProperties &o = record->outline;
    o.CuttingSpeed = 12;
    o.TravelSpeed = 250;
    o.MaxLaserPower = 9;
    o.MinLaserPower = 2;
    o.Frequency = 5000;
    o.NoOfPass = 3;
    o.ZDistance = 1.5;
    return record;
}

// Builds one kind of object in a scene: what the row is about.
using Builder = std::function<void(MV_QGraphicsScene *)>;

// Maps a kind's name to the function that builds it. The names are plain strings shared with the
// rows of everyKindComesBackUsable_data(), so the two must be changed together.
Builder kindOfObject(const QString &kind)
{
    if (kind == "drawing")
        return [](MV_QGraphicsScene *s) { s->addPlotObject(drawing(rectPath(30, 30, 60, 35), "drawing", PlotFillAndOutline)); };
    if (kind == "image")
        return [](MV_QGraphicsScene *s) { s->addImageItem(pictureOf(240, 160), "image", QTransform::fromTranslate(30, 30)); };
    if (kind == "rich text")
        return [](MV_QGraphicsScene *s) { s->addPlotObject(richText("text", QTransform::fromTranslate(30, 30))); };
    // A group's plot mode is its members' (as the Group tool and the file reader make it).
    if (kind == "text in a group")
        return [](MV_QGraphicsScene *s) {
            // The bar ends at y = 40 and the text starts at 45, so the two members do not cover
            // each other at the start.
            auto *group = new MV_GroupItem({drawing(rectPath(30, 30, 50, 10), "bar"),
                                            richText("text", QTransform::fromTranslate(30, 45))},
                                           "group", QTransform());
            group->setPlotMode(PlotOutline);
            s->addPlotObject(group);
        };
    if (kind == "group in a group")
        return [](MV_QGraphicsScene *s) {
            // Two levels: a and b sit in inner, while c sits beside inner in outer, so nesting has
            // to survive and not just the list of shapes.
            auto *inner = new MV_GroupItem({drawing(rectPath(30, 30, 20, 20), "a"), drawing(rectPath(60, 30, 20, 20), "b")},
                                           "inner", QTransform());
            auto *outer = new MV_GroupItem({inner, drawing(rectPath(30, 60, 50, 15), "c")}, "outer", QTransform());
            outer->setPlotMode(PlotFillAndOutline);
            s->addPlotObject(outer);
        };
    if (kind == "hidden member")
        return [](MV_QGraphicsScene *s) {
            MV_DrawingItem *hidden = drawing(rectPath(60, 30, 30, 30), "hidden");
            // Hidden before it joins the group. Should it come back visible, its 30 by 30 square
            // would span about 90 by 90 pixels at the scale grabView() uses, far more than
            // looksTheSame() forgives.
            hidden->setVisible(false);
            auto *group = new MV_GroupItem({drawing(rectPath(30, 30, 20, 20), "shown"), hidden}, "group", QTransform());
            group->setPlotMode(PlotFill);
            s->addPlotObject(group);
        };
    if (kind == "every laser setting")
        return [](MV_QGraphicsScene *s) {
            MV_DrawingItem *item = drawing(rectPath(30, 30, 40, 40), "settings", PlotFillAndOutline);
            item->plotProperties = everySettingChanged();
            s->addPlotObject(item);
        };
    // An unknown name gives an empty function, and calling that throws std::bad_function_call, so
    // a new row in the data needs a branch here.
    return {};
}

// Equal, or different only where anti-aliasing puts edges: a pixel counts as different when a
// channel differs by more than a third of its range, and a handful of such pixels is allowed.
bool looksTheSame(const QImage &a, const QImage &b, QString &why)
{
    if (a.size() != b.size()) {
        why = QStringLiteral("sizes differ");
        return false;
    }
    // Both go to the same 32-bit format, which is what makes it valid to read the rows as QRgb
    // below.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // The channel that differs most decides. 255 against 170 is a difference of 85 and
            // still passes; 255 against 169 is 86 and counts.
            const int d = qMax(qAbs(qRed(p[col]) - qRed(q[col])),
                               qMax(qAbs(qGreen(p[col]) - qGreen(q[col])), qAbs(qBlue(p[col]) - qBlue(q[col]))));
            if (d > 85)
                ++differing;
        }
    }
    // Filled in on success as well, so callers can hand it to QVERIFY2 without asking first.
    why = QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(x.width() * x.height());
    // The limit is a fixed number of pixels and does not grow with the size of the image.
    return differing <= 20;
}

// Here the slightest difference counts, unlike in looksTheSame(). It shows that an object left
// marks on the canvas at all; without that, two empty canvases would pass as equal. The second
// image must be at least as large as the first.
int inkPixels(const QImage &a, const QImage &background)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = background.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            count += x.pixel(col, row) != y.pixel(col, row);
    return count;
}

} // namespace

// Each test, and each row of a data-driven one, runs in a window of its own with its own
// PromptRecorder, both made in init() and dropped in cleanup(). Dialogs are answered from queues
// in the recorder, so an answer is put in before the action that asks for it. Several helpers use
// QVERIFY, which on failure leaves the helper and not the test that called it.
class TestControllerReopening : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    // Holds separate queues for file names, typed texts and message box buttons, and keeps the
    // messages shown, so that a test can check that none came up.
    std::unique_ptr<PromptRecorder> prompts;

    // This and the next two look up the current document's objects on each call. Closing, opening
    // or adding a document changes the answer, so a scene or view pointer should not be kept
    // across such a step.
    CentralWindowController *central() const { return app->central(); }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    MV_QGraphicsView *view() const { return central()->currentView; }
    MainMenu *menu() const { return app->menu(); }
    QString path(const QString &name) const { return QDir(app->dir()).filePath(name); }
    LibraryHeaderWidget *library() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }

    // Until the file asked for is read and shown (Run refuses a document still being read), every
    // worker has ended and what they left is done.
    void settle()
    {
        QVERIFY(openlanding::waitForOpenDocuments(central()));
        QVERIFY(central()->currentDocument);
        // Blocks without running the event loop, so anything the workers posted to this thread is
        // still waiting and is delivered by the rounds below.
        QThreadPool::globalInstance()->waitForDone();
        // Handling one event may post another or schedule a further deletion, hence several rounds
        // with the event loop running in between.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
    }

    // What the screen shows of the current view, placed as every grab of this test places it,
    // without selection, once two grabs in a row agree (a box that just closed may still be
    // on the screen).
    QImage grabView()
    {
        scene()->clearSelectedItems();
        // Scale and centre are the same for each grab, since the images are compared pixel by
        // pixel.
        view()->resetTransform();
        view()->scale(3, 3);
        view()->centerOn(QPointF(85, 75));
        QWidget *canvas = view()->viewport();
        QImage last;
        for (int i = 0; i < 20; ++i) {
            // Paints at once instead of at the next turn of the event loop; the wait then gives
            // the window system time to bring it to the screen.
            canvas->repaint();
            QTest::qWait(50);
            const QPoint at = canvas->mapToGlobal(QPoint(0, 0));
            // Window id 0 means the screen itself, so the picture also contains whatever lies on
            // top of the canvas.
            const QImage shot =
                canvas->screen()->grabWindow(0, at.x(), at.y(), canvas->width(), canvas->height()).toImage();
            // On the first round last is still a null image, so at least two grabs are made. If no
            // two in a row agree within 20 rounds, about a second of waiting, the latest one is
            // returned.
            if (shot == last)
                break;
            last = shot;
        }
        return last;
    }

    void closeCurrentTab()
    {
        CentralWindow *tabs = app->tabs();
        // Closes through the tab's own button, so the usual path for closing a document runs, with
        // its questions.
        QAbstractButton *close = tabCloseButton(tabs, tabs->currentIndex());
        QVERIFY(close);
        close->click();
        QTest::qWait(50);
    }

    void openFile(const QString &file)
    {
        // Queued first because trigger() runs the connected slots at once, and the file dialog
        // asks for its answer from there.
        prompts->fileAnswers << QStringList{file};
        menu()->openAction->trigger();
        settle();
    }

    void saveAs(const QString &file)
    {
        // There is no settle() here: callers look at the file straight afterwards, so the save has
        // to be finished when trigger() returns.
        prompts->fileAnswers << QStringList{file};
        menu()->saveAsAction->trigger();
    }

    QList<MV_PlotObject *> topLevelObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (QGraphicsItem *item : scene()->items()) {
            // Members of a group have a parent and are left out. The check for visibility matters
            // because an object taken away by a command can remain as a hidden item, as the outer
            // group does after ungrouping. The cast drops scene items that are not plot objects.
            if (!item->parentItem() && item->isVisible() && dynamic_cast<MV_PlotObject *>(item))
                objects.append(static_cast<MV_PlotObject *>(item));
        }
        return objects;
    }

    MV_QToolButton *toolButton(const char *name) const
    {
        // Looked up by object name, so renaming a button in the panel makes this return null.
        return app->window->centralWidget->topPanel->findChild<MV_QToolButton *>(QLatin1String(name));
    }

    void clickCanvas(const QPointF &scenePos)
    {
        // The result is rounded to whole pixels: at scale 3 a click can land up to about a sixth
        // of a unit from the asked position. The point must lie in the visible part of the canvas.
        const QPoint at = view()->mapFromScene(scenePos);
        // The move comes first so that a tool that follows the pointer knows the place before the
        // button goes down.
        QTest::mouseMove(view()->viewport(), at);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
    }

    QTreeWidgetItem *customRowStartingWith(const QString &prefix) const
    {
        QTreeWidget *tree = library()->customTreeWidget;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            // Compares the start of the text, so a row may show more after the name. Only
            // top-level rows are searched.
            if (tree->topLevelItem(i)->text(0).startsWith(prefix))
                return tree->topLevelItem(i);
        }
        return nullptr;
    }

    VectorToolsTopFrame *vectorTools() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
    }
    TransformToolsGroupBox *fields() const { return app->tabs()->selectionPropertyWidget->transformTools; }

    // The one object of the current document.
    MV_PlotObject *theObject() const
    {
        // Gives null for no row and also for several. makeObject() uses this to wait for the new
        // object, and the edit test to make sure that exactly one came back.
        GraphicsTreeWidget *tree = scene()->layersTree;
        return tree->topLevelItemCount() == 1 ? static_cast<MV_TreeItem *>(tree->topLevelItem(0))->plotObject
                                              : nullptr;
    }

    // Selected by a click on its row of the layers tree, as a user picks it.
    void pick(MV_PlotObject *object)
    {
        // Starts from an empty selection, so that the click is a real change of selection even
        // when the object was already picked, and the fields are filled again from the object.
        scene()->clearSelection();
        GraphicsTreeWidget *tree = scene()->layersTree;
        const QRect row = tree->visualItemRect(object->treeItem);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 80, row.center().y()));
        QTRY_VERIFY(object->isSelected());
        // typeInto() needs a visible field, so the wait for the panel belongs here.
        QTRY_VERIFY(fields()->isVisible());
    }

    static void typeInto(QLineEdit *field, const QString &value)
    {
        QVERIFY(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        // Selects the old text so that the typed value replaces it instead of being added to it;
        // Return then hands the value over.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void makeObject(const QString &kind)
    {
        MV_QGraphicsView *view = central()->currentView;
        // Brings the area used below into view, since the drawing tools are worked with the mouse
        // and need their points on the canvas.
        view->setTransform(QTransform::fromScale(3, 3));
        view->centerOn(100, 80);
        if (kind == "line") {
            // 40 across and 30 down gives a length of 50 and an angle of atan(30 / 40) = 36.87
            // degrees.
            app->drawWithTool(menu()->drawLineAction, QPointF(70, 60), QPointF(110, 90));
        } else if (kind == "rectangle") {
            app->drawWithTool(menu()->drawRectAction, QPointF(70, 60), QPointF(110, 90));
        } else if (kind == "circle") {
            app->drawWithTool(menu()->drawEllipseAction, QPointF(90, 75), QPointF(105, 75));
        } else if (kind == "polygon") {
            app->drawWithTool(menu()->drawPolygonAction, QPointF(90, 75), QPointF(110, 75));
        } else if (kind == "plain drawing") {
            QPainterPath star;
            // The last point repeats the first, which closes the outline.
            star.addPolygon(QPolygonF({{80, 60}, {86, 74}, {100, 76}, {88, 84}, {92, 98}, {80, 90}, {68, 98},
                                       {72, 84}, {60, 76}, {74, 74}, {80, 60}}));
            scene()->addPlotObject(new MV_DrawingItem(star, QStringLiteral("star"), QTransform()));
        } else if (kind == "group") {
            QPainterPath a, b;
            a.addRect(70, 60, 20, 20);
            b.addEllipse(QRectF(95, 65, 20, 15));
            scene()->addPlotObject(new MV_GroupItem({new MV_DrawingItem(a, "a", QTransform()),
                                                     new MV_DrawingItem(b, "b", QTransform())},
                                                    QStringLiteral("group"), QTransform()));
        } else if (kind == "image") {
            QImage picture(60, 40, QImage::Format_Grayscale8);
            picture.fill(90);
            scene()->addImageItem(picture, QStringLiteral("image"), QTransform::fromTranslate(70, 60));
        } else if (kind == "text") {
            scene()->addTextItem(QStringLiteral("Label"), QStringLiteral("Text"), QTransform::fromTranslate(70, 60));
        }
        // The row in the layers tree may appear later than the object, so this waits for it.
        QTRY_VERIFY(theObject());
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        prompts.reset(new PromptRecorder);
        // A fixed size keeps the canvas, and with it the grabbed images, the same size throughout
        // a test.
        app->window->resize(1280, 860);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        // Parks the pointer in a corner of the screen, so that where an earlier test left it has
        // no influence on hover effects in the grabs.
        QCursor::setPos(0, 0);
    }

    void cleanup()
    {
        // Closing the window can ask about unsaved changes. Twenty answers are more than these
        // tests should need; leftover ones are dropped with the recorder.
        for (int i = 0; i < 20; ++i)
            prompts->answers << QMessageBox::Discard;
        // The window goes first, while the recorder is still there to answer its questions.
        app.reset();
        prompts.reset();
    }

    void everyKindComesBackUsable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        const QStringList kinds{"drawing", "image", "rich text", "text in a group", "group in a group",
                                "hidden member", "every laser setting"};
        const QStringList ways{"open", "library item", "paste after copy", "undo of a delete"};
        // 7 kinds by 4 ways make 28 rows.
        for (const QString &kind : kinds)
            for (const QString &way : ways)
                QTest::newRow(qPrintable(kind + ", " + way)) << kind << way;
    }
    void everyKindComesBackUsable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        // The canvas before anything is added, as the background that inkPixels() compares with.
        const QImage empty = grabView();

        // The object as made here, painted, then saved (and kept as a library item).
        kindOfObject(kind)(scene());
        const QImage before = grabView();
        QVERIFY2(inkPixels(before, empty) > 200, "the object paints nothing to compare");
        const QString file = path("object.vtd");
        saveAs(file);
        QVERIFY(QFileInfo(file).size() > 0);
        // The library item is made from the selected object, so this has to happen before the tab
        // is closed.
        if (way == "library item") {
            scene()->selectAllItems();
            prompts->textAnswers << QStringLiteral("kept");
            library()->customTitleGB->libraryBtn->click();
            QVERIFY(customRowStartingWith("kept"));
        }
        // With the document closed, what appears later has to come from the file or the library
        // and not from the objects made above.
        closeCurrentTab();

        // Brought back.
        if (way == "open") {
            openFile(file);
        } else if (way == "library item") {
            // A new document to receive the item, since the one it was made in is closed.
            menu()->newPlotAction->trigger();
            app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
            // The text and group kinds are looked for under vectors too; only the picture has a
            // box of its own.
            QCheckBox *kindBox = kind == "image" ? library()->imageCheckBox : library()->vectorCheckBox;
            // Clicks near the left edge, on the box itself. In a widget wider than its label, the
            // centre may lie outside the part that reacts.
            QTest::mouseClick(kindBox, Qt::LeftButton, {}, QPoint(5, kindBox->height() / 2));
            library()->customTitleGB->hideBtn->setChecked(true);
            // The lists are filled in the background, so a search for the row before this could
            // find nothing.
            QVERIFY(libraryfill::waitForLists(app->window->controller->leftPanelController->libraryPanelController));
            QTreeWidget *tree = library()->customTreeWidget;
            QTreeWidgetItem *row = customRowStartingWith("kept");
            QVERIFY(row);
            // The item is read by the library's own readers, which settle() does not wait for.
            QSignalSpy inserted(app->window->controller->leftPanelController->libraryPanelController,
                                &LibraryPanelController::insertionFinished);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
            // The spy was connected before the click, so the insertion may already have been
            // counted. Calling wait() alone would then wait for a second signal that never comes.
            QVERIFY(inserted.count() > 0 || inserted.wait(120000));
            settle();
        } else if (way == "paste after copy") {
            openFile(file);
            scene()->selectAllItems();
            menu()->copyAction->trigger();
            // The copy is pasted into another document than the one it came from, so scene() means
            // the new one from here on.
            menu()->newPlotAction->trigger();
            menu()->pasteAction->trigger();
            settle();
        } else if (way == "undo of a delete") {
            openFile(file);
            scene()->selectAllItems();
            menu()->deleteAction->trigger();
            // Shows that the delete took effect; otherwise the undo after it would prove nothing.
            QVERIFY(topLevelObjects().isEmpty());
            menu()->undoAction->trigger();
            settle();
        }
        QVERIFY(!topLevelObjects().isEmpty());

        // Painted as it was.
        QString why;
        QVERIFY2(looksTheSame(grabView(), before, why), qPrintable(why));

        // Moved, undone, and saved again as it was saved before the move.
        const QString first = path("first.vtd"), again = path("again.vtd");
        // Saved after the object came back and before the move, as the reference for the second
        // save below.
        saveAs(first);
        QVERIFY(QFileInfo(first).size() > 0);
        const QList<MV_PlotObject *> objects = topLevelObjects();
        // Keyed by pointer, so the move and its undo must work on these same objects and not
        // replace them.
        QHash<MV_PlotObject *, QPointF> places;
        for (MV_PlotObject *object : objects)
            places.insert(object, object->scenePos());
        scene()->selectAllItems();
        view()->setFocus();
        // One press of the arrow key moves the whole selection by one unit to the right.
        QTest::keyClick(view()->viewport(), Qt::Key_Right);
        for (MV_PlotObject *object : objects)
            QCOMPARE(object->scenePos(), places.value(object) + QPointF(1, 0));
        menu()->undoAction->trigger();
        for (MV_PlotObject *object : objects)
            QCOMPARE(object->scenePos(), places.value(object));
        QVERIFY2(looksTheSame(grabView(), before, why), qPrintable(why));
        saveAs(again);
        // Byte for byte, so move and undo must leave no trace in the file, not even a rounding in
        // a position. The size check on the first file keeps two unreadable files from passing as
        // equal.
        QCOMPARE(contentOf(again), contentOf(first));
        QVERIFY(prompts->messages.isEmpty());
    }

    // Every kind of object, saved and opened again, takes each edit that the property panel and
    // the vector tools offer for its kind, as when it was made: the object changes, the field
    // shows the new value, and the document is marked as changed.
    void everyKindTakesItsEditsWhenReopened_data()
    {
        QTest::addColumn<QString>("kind");
        // What the shape's own field shows when the reopened shape is picked ("" for nothing).
        QTest::addColumn<QString>("shownAtFirst");
        QTest::addColumn<QStringList>("edits");
        // The order counts, since edits add up on the same object. The width comes before the
        // rotation, so the box measured for W is that of an object not yet turned.
        const QStringList everyObject{"X", "W", "R"};
        const QStringList vector = everyObject + QStringList{"fill"};
        // At 36.87 degrees: no angle of the list.
        QTest::newRow("line") << "line" << "" << vector + QStringList{"line angle"};
        // Drawn with sharp corners: no radius of the list.
        QTest::newRow("rectangle") << "rectangle" << "" << vector + QStringList{"radius"};
        QTest::newRow("circle") << "circle" << "" << vector;
        // Unlike the line and the rectangle, the polygon comes back with a value its list knows,
        // so the field must show it.
        QTest::newRow("polygon") << "polygon" << "6" << vector + QStringList{"side count"};
        QTest::newRow("plain drawing") << "plain drawing" << "" << vector;
        QTest::newRow("group") << "group" << "" << vector;
        // Images and texts have no fill row, as those buttons are tried on vector objects here.
        QTest::newRow("image") << "image" << "" << everyObject;
        QTest::newRow("text") << "text" << "" << everyObject;
    }
    void everyKindTakesItsEditsWhenReopened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shownAtFirst);
        QFETCH(QStringList, edits);
        makeObject(kind);
        const QString file = path("object.vtd");
        saveAs(file);
        // Saving marks the undo stack as clean. The loop below relies on that to tell whether an
        // edit has changed the document.
        QVERIFY(scene()->undoStack->isClean());
        closeCurrentTab();
        openFile(file);
        MV_PlotObject *object = theObject();
        QVERIFY(object);
        pick(object);
        VectorToolsTopFrame *tools = vectorTools();
        // The cast on the first branch gives the whole expression the type QComboBox*. Kinds
        // without a field of their own get null and, by their edit lists, never reach the code
        // that uses it.
        QComboBox *shapeField = kind == "line"        ? static_cast<QComboBox *>(tools->lineAngleCombo)
                                : kind == "rectangle" ? tools->rectRadiusCombo
                                : kind == "polygon"   ? tools->polyCountCombo
                                                      : nullptr;
        if (shapeField) {
            QVERIFY(shapeField->isVisible());
            QCOMPARE(shapeField->currentText(), shownAtFirst);
        }

        // Each pass begins with a clean undo stack and ends with a save that makes it clean again,
        // so a change found in between belongs to this one edit.
        for (const QString &edit : qAsConst(edits)) {
            pick(object);
            QVERIFY(scene()->undoStack->isClean());
            const QRectF before = object->sceneBoundingRect();
            const QString context = kind + ", " + edit;
            if (edit == "X") {
                // The field shows two decimals, so adding to its value carries the rounding along.
                // With the left edge at 70.004 the field shows 70.00, 77.25 is typed, and the
                // object ends 0.004 short of 77.254. Hence the tolerance of 0.005, with a little
                // more for floating point.
                const double x = fields()->xEdit->text().toDouble() + 7.25;
                typeInto(fields()->xEdit, QString::number(x, 'f', 2));
                QVERIFY2(qAbs(object->sceneBoundingRect().left() - (before.left() + 7.25)) <= 0.005 + 1e-9,
                         qPrintable(context));
                // Y is taken from its field too, which shows two decimals.
                QVERIFY2(qAbs(object->sceneBoundingRect().top() - before.top()) <= 0.005 + 1e-9,
                         qPrintable(QString("%1: top %2, was %3").arg(context).arg(object->sceneBoundingRect().top(), 0, 'g', 12).arg(before.top(), 0, 'g', 12)));
                QCOMPARE(fields()->xEdit->text(), QString::number(x, 'f', 2));
            } else if (edit == "W") {
                const double w = fields()->widthEdit->text().toDouble();
                typeInto(fields()->widthEdit, QString::number(w + 10, 'f', 2));
                // Compares the growth and not the width, so the field and the bounding box need
                // not agree on the width itself. From 40 to 50 the ratio is 1.25.
                const double ratio = object->sceneBoundingRect().width() / before.width();
                QVERIFY2(qAbs(ratio - (w + 10) / w) < 1e-3, qPrintable(context));
                QCOMPARE(fields()->widthEdit->text(), QString::number(w + 10, 'f', 2));
            } else if (edit == "R") {
                typeInto(fields()->rotationEdit, QStringLiteral("30"));
                QTRY_VERIFY(object->isSelected());
                // The angle is read back from the object's transform, so the field cannot confirm
                // itself.
                QVERIFY2(qAbs(MV_SelectionPropertyWidget::rotationAngle(object->sceneTransform()) - 30) < 1e-6,
                         qPrintable(context));
                QCOMPARE(fields()->rotationEdit->text(), QStringLiteral("30.00"));
            } else if (edit == "fill") {
                // The ids of the button group are the plot mode values, so the mode finds its
                // button directly.
                QAbstractButton *both = tools->fillModeGroup->button(PlotFillAndOutline);
                QVERIFY(both->isVisible());
                QTest::mouseClick(both, Qt::LeftButton);
                // plotMode is an int, and QCOMPARE wants the same type on both sides, hence the
                // cast of the enum value.
                QCOMPARE(object->plotMode, int(PlotFillAndOutline));
                if (auto *group = dynamic_cast<MV_GroupItem *>(object)) {
                    for (MV_PlotObject *member : group->allChildren)
                        QCOMPARE(member->plotMode, int(PlotFillAndOutline));
                }
                // Selecting again makes the panel read the mode from the object, instead of
                // showing what the click left on the button.
                pick(object);
                QVERIFY(both->isChecked());
            } else {
                // A value of the shape's own list, typed and taken with Return, as choosing it does.
                const QString value = edit == "line angle" ? "90" : edit == "radius" ? "5" : "8";
                typeInto(shapeField->lineEdit(), value);
                // Read after the edit, so it is the new shape. The cast fits because the edits of
                // this branch belong to the line, the rectangle and the polygon, which are drawing
                // items.
                const QPainterPath shape = static_cast<MV_DrawingItem *>(object)->path();
                if (edit == "line angle") {
                    QCOMPARE(shape.elementCount(), 2);
                    const QLineF line(shape.elementAt(0), shape.elementAt(1));
                    // The line was drawn 40 across and 30 down. Had the edit only dropped the
                    // horizontal part, 30 would be left, so more than 39 shows that the line was
                    // turned.
                    QVERIFY2(qAbs(line.dx()) < 1e-9 && line.dy() > 39, qPrintable(context));
                } else if (edit == "radius") {
                    QPainterPath rounded;
                    // The expected shape is built around the path's own bounds, so the test does
                    // not depend on where the earlier edits have put the rectangle. The radius is
                    // 5 units, not a percentage.
                    rounded.addRoundedRect(shape.boundingRect(), 5, 5, Qt::AbsoluteSize);
                    QCOMPARE(shape, rounded);
                } else {
                    // One move to the start and eight lines make nine elements, the last line
                    // closing the shape.
                    QCOMPARE(shape.elementCount(), 9);
                    QVERIFY(object->sceneBoundingRect() != before);
                }
                // Picked again, the field shows the shape's value.
                pick(object);
                QCOMPARE(shapeField->currentText(), value);
            }
            QVERIFY2(!scene()->undoStack->isClean(), qPrintable(context + ": the document is not marked"));
            // The document already has a file, so this save asks for no name and no answer is
            // queued.
            menu()->saveAction->trigger();
            QVERIFY(scene()->undoStack->isClean());
        }
        QVERIFY(prompts->messages.isEmpty());
    }

    // Ungrouping copies the members in a thread of its own: a text in a member group paints as it
    // did once that thread has ended.
    void ungroupedTextPaints()
    {
        kindOfObject("text in a group")(scene());
        auto *inner = static_cast<MV_GroupItem *>(topLevelObjects().first());
        // Taken out of the scene so that it can become a member of the outer group. The object
        // stays alive and is used again in the next line.
        scene()->removePlotObject(inner);
        auto *outer = new MV_GroupItem({inner, drawing(rectPath(100, 30, 20, 20), "square")}, "outer", QTransform());
        outer->setPlotMode(PlotOutline);
        scene()->addPlotObject(outer);
        const QImage before = grabView();
        scene()->selectAllItems();
        app->window->contextMenu->unGroupAction->trigger();
        // Two top-level objects are expected: the inner group and the square. They may arrive late
        // because the copies are made in a thread, and the hidden outer group is not counted.
        QTRY_COMPARE_WITH_TIMEOUT(topLevelObjects().size(), 2, 20000);
        QVERIFY(!outer->isVisible());
        settle();
        QString why;
        QVERIFY2(looksTheSame(grabView(), before, why), qPrintable(why));
    }

    // New document, a rectangle and a text drawn with the tools, saved, closed, opened again and
    // run on the machine: the program stays up and the machine receives the rectangle.
    void mainRoadFromDrawingToTheMachine()
    {
        SimulatedMachine sim;
        QVERIFY(sim.isValid());
        // The controller connects to the simulated machine by port name, as it would to a device,
        // and the job goes through this connection.
        app->window->controller->machineController->serialPortConnect(sim.portName());
        // The connection is set up in the background, so the test waits until the machine reports
        // that it is ready.
        QTRY_COMPARE_WITH_TIMEOUT(app->window->machine->machineStatus.load(), int(Ready), 5000);

        menu()->newPlotAction->trigger();
        QTest::qWait(100);
        view()->resetTransform();
        view()->scale(3, 3);
        view()->centerOn(QPointF(80, 60));
        QTest::mouseClick(toolButton("drawRectBtn"), Qt::LeftButton);
        // The rectangle is made with two clicks at opposite corners and a move in between, not
        // with a drag.
        clickCanvas(QPointF(40, 30));
        QTest::mouseMove(view()->viewport(), view()->mapFromScene(QPointF(100, 70)));
        clickCanvas(QPointF(100, 70));
        QTest::mouseClick(toolButton("addTextBtn"), Qt::LeftButton);
        clickCanvas(QPointF(50, 90));
        QList<int> kinds;
        for (MV_PlotObject *object : topLevelObjects())
            kinds << object->type();
        // Sorted because the order of the scene's items is not part of this test. The comparison
        // needs the value of Drawing to be below that of Text.
        std::sort(kinds.begin(), kinds.end());
        QCOMPARE(kinds, (QList<int>{ItemType::Drawing, ItemType::Text}));
        // Used only in the failure message at the end; the check itself goes by the clicked
        // corners.
        QRectF rectangle;
        for (MV_PlotObject *object : topLevelObjects()) {
            if (object->type() == ItemType::Drawing)
                rectangle = object->sceneBoundingRect();
        }

        const QString file = path("road.vtd");
        prompts->fileAnswers << QStringList{file};
        // The document has no file yet, so a plain save asks for one, which is why a file answer
        // is queued.
        menu()->saveAction->trigger();
        QVERIFY(QFileInfo(file).size() > 0);
        closeCurrentTab();
        openFile(file);
        QCOMPARE(topLevelObjects().size(), 2);
        // The picture is thrown away. Taking it makes the window paint the reopened objects once.
        app->window->grab();

        prompts->answers << QMessageBox::Ok; // go on without the text
        // Connected before the click, so that a signal sent straight away is not missed.
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        app->tabs()->machineRunWidget->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        QVERIFY(prompts->sawText(QStringLiteral("Text left out")));
        // The job is the last argument of the signal, so an argument added after it would break
        // this.
        const QString stream = run.first().last().toString();
        // The job is announced by its length: 1500 characters give the header M1500e.
        const QByteArray header = QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return sim.received().contains(header); }, 20000));
        // Takes the last match, in case the same bytes also turned up earlier in the traffic.
        const int at = sim.received().lastIndexOf(header);
        // Counts from the first byte received: a header of 6 bytes at position 10, followed by
        // 1500 characters, needs 1516 bytes to be complete.
        QVERIFY(sim.waitForBytes(at + header.size() + stream.size(), 30000));
        const QByteArray job = sim.received().mid(at + header.size(), stream.size());
        const streamdecoder::Result sent = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(sent.ok, qPrintable(sent.describe()));
        // Starts as a null rectangle, which uniting ignores, and grows to enclose everything sent.
        // As the text was left out, that has to be the drawn rectangle.
        QRectF received;
        for (const streamdecoder::Block &block : sent.blocks) {
            if (block.kind == streamdecoder::Block::Outline) {
                for (const QPolygonF &polygon : block.outline.polygons)
                    received |= polygon.boundingRect();
            } else {
                received |= QRectF(block.fill.x, block.fill.y, block.fill.width, block.fill.height);
            }
        }
        // Compared with the corners asked for, 40,30 and 100,70. Part of the 0.6 is used up by the
        // clicks, which land on whole pixels, a third of a unit apart at scale 3.
        QVERIFY2(qAbs(received.left() - 40) < 0.6 && qAbs(received.top() - 30) < 0.6 &&
                     qAbs(received.right() - 100) < 0.6 && qAbs(received.bottom() - 70) < 0.6,
                 qPrintable(QStringLiteral("received %1,%2 %3x%4; drawn %5,%6 %7x%8")
                                .arg(received.x()).arg(received.y()).arg(received.width()).arg(received.height())
                                .arg(rectangle.x()).arg(rectangle.y()).arg(rectangle.width()).arg(rectangle.height())));

        closeCurrentTab();
        // Gives late events from the run and from the closed document time to arrive, so that a
        // crash caused by them falls within this test.
        QTest::qWait(200);
        QVERIFY(app->window->isVisible());
        app->window->grab();
    }
};

// Registered like the other test classes; the moc include must follow the class, since its
// generated code needs the full definition.
VT_REGISTER_TEST(TestControllerReopening);
#include "tst_controller_reopening.moc"
