// The fields that start work as they are typed into, and the wait box that shows the work, as a
// person uses them in the shown window: Return after Return, the pointer and the focus going to
// the wait box and back. The program stays alive, the last value's result is what shows, and no
// box is left behind.
#include "app/maincentralwidget.h"
#include "canvas/centralwindow.h"
#include "heldwork.h"
#include "model/document.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/imagedithercontroller.h"
#include "tools/imagemenu.h"
#include "tools/imagetoolstopframe.h"
#include "tools/polygonthread.h"
#include "tools/toppanel.h"
#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectortoolstopframe.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/waitbox.h"

#include <QApplication>
#include <QFutureWatcherBase>
#include <QGraphicsPolygonItem>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>

#include <optional>

namespace {

// The visible top-level message boxes: a wait box left behind shows here.
QList<QMessageBox *> shownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Until the window is active (or gone), for up to a second.
void waitUntilActive(const QPointer<QWidget> &window)
{
    for (int waited = 0; window && !window->isActiveWindow() && waited < 1000; waited += 5)
        QTest::qWait(5);
}

// Types over the field's text as a person does: a click into it (its window becomes the
// active one), Ctrl+A, the value, Return.
void typeWithReturn(QLineEdit *field, const QString &value)
{
    field->window()->activateWindow();
    waitUntilActive(field->window());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, value);
    QTest::keyClick(field, Qt::Key_Return);
}

// The pointer goes to the box and the box takes the focus, as when a person clicks on it.
void visit(QWidget *shown)
{
    const QPointer<QWidget> box(shown);
    if (!box || !box->isVisible())
        return;
    QTest::mouseMove(box);
    if (box)
        box->activateWindow();
    waitUntilActive(box);
    if (box)
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

} // namespace

class TestWaitBoxes : public QObject, VectorWindowFixture
{
    Q_OBJECT

    VectorOffsetGroupBox *offsetBox() const { return frame()->vectorOffsetGroupBox; }
    TextToolsTopFrame *textFrame() const { return window->centralWidget->topPanel->stackedToolsWidget->textToolsTopFrame; }
    ImageDitherGroupBox *ditherBox() const
    {
        return window->centralWidget->topPanel->stackedToolsWidget->imageToolsTopFrame->imageDitherGroupBox;
    }
    ImageDitherPanelController *ditherController() const
    {
        return window->controller->topPanelController->imageDitherPanelController;
    }

    MV_DrawingItem *preview() const
    {
        for (QGraphicsItem *item : scene()->items()) {
            if (item->type() == ItemType::Drawing && static_cast<MV_DrawingItem *>(item)->name == "OffsetTest")
                return static_cast<MV_DrawingItem *>(item);
        }
        return nullptr;
    }

    // Whether the preview shows the 10 mm square grown by `distance` (its round corners keep
    // the square's bounds grown by the distance on every side).
    bool previewShows(double distance) const
    {
        const MV_DrawingItem *shown = preview();
        if (!shown)
            return false;
        const QRectF bounds = shown->path().boundingRect();
        const QRectF expected = QRectF(0, 0, 10, 10).adjusted(-distance, -distance, distance, distance);
        return std::abs(bounds.left() - expected.left()) < 0.01 && std::abs(bounds.right() - expected.right()) < 0.01
               && std::abs(bounds.top() - expected.top()) < 0.01 && std::abs(bounds.bottom() - expected.bottom()) < 0.01;
    }

private slots:
    void initTestCase() { open(); }
    void cleanupTestCase() { close(); }

    void init() { newDocument(); }

    void cleanup()
    {
        closeOffsetBox();
        QTRY_VERIFY(!controller()->processingBox);
    }

    // Twenty distances typed into the offset field, each with Return: every other one while the
    // preview before it is still being worked out (held there until the next value replaces it),
    // the others once their preview shows; now and then the pointer and the focus go to the wait
    // box and back to the field. A second Return once ended the program: the wait box was freed
    // while its activation was still to be delivered.
    void returnAfterReturnInTheOffsetField()
    {
        click({addRect(QRectF(0, 0, 10, 10), "square")});
        QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(offsetBox()));
        QTRY_VERIFY(previewShows(1));
        const QStringList values{"5", "6", "7", "-2", "3", "12", "20", "-4", "0.5", "8",
                                 "2", "9", "1.5", "4", "-1", "11", "6.5", "3", "15", "7"};
        QLineEdit *field = offsetBox()->valueEdit;
        std::optional<HeldWork> hold;
        for (int i = 0; i < values.size(); ++i) {
            const bool held = i % 2 == 0 && i + 1 < values.size();
            if (held && !hold)
                hold.emplace();
            workHeld = false;
            // A preview held before this value still runs as it is typed.
            typeWithReturn(field, values[i]);
            visit(controller()->processingBox);
            if (held) {
                // Held at its first check (where a preview cannot be held, it may have come).
                QTRY_VERIFY2(workHeld || previewShows(values[i].toDouble()), qPrintable(values[i]));
                visit(controller()->processingBox);
                continue;
            }
            hold.reset();
            QTRY_VERIFY2(previewShows(values[i].toDouble()), qPrintable(values[i]));
        }
        QTRY_VERIFY(previewShows(7));
        QTRY_VERIFY(!controller()->processingBox);
        QTRY_VERIFY(shownBoxes().isEmpty());
        QVERIFY(offsetBox()->isVisible());
    }

    // A 20 mm offset of a large drawing, its distance changed three times while it is worked
    // out, then the wait box's Cancel: one offset works at a time (each new distance stops the
    // one before), the box is gone as the click returns, nothing is added, and the program goes
    // on. The offset could not be stopped, and each new distance started another one beside it.
    void cancelOfTheOffsetOfALargeDrawing()
    {
        // 1,500 wandering bands, outlined as strokes are, crossing one another.
        QRandomGenerator random(7);
        QPainterPath bands;
        for (int b = 0; b < 1500; ++b) {
            QPointF p(random.bounded(200.0), random.bounded(200.0));
            double heading = random.bounded(2 * M_PI);
            QPolygonF left, right;
            for (int i = 0; i < 30; ++i) {
                heading += random.bounded(1.0) - 0.5;
                const QPointF normal(-std::sin(heading) * 0.6, std::cos(heading) * 0.6);
                left << p + normal;
                right.prepend(p - normal);
                p += QPointF(std::cos(heading), std::sin(heading)) * 1.5;
            }
            bands.addPolygon(left + right);
            bands.closeSubpath();
        }
        auto *drawing = new MV_DrawingItem(bands, QStringLiteral("bands"), QTransform());
        scene()->addPlotObject(drawing);
        click({drawing});
        const int steps = scene()->undoStack->index();
        const int objects = scene()->items().size();

        int mostAtOnce = 0;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] { mostAtOnce = std::max(mostAtOnce, PolygonThread::running()); });
        watch.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: cancelled$"));
        QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(offsetBox()));
        for (const char *value : {"20", "19", "18", "17"}) {
            typeWithReturn(offsetBox()->valueEdit, QString::fromLatin1(value));
            QTRY_VERIFY(PolygonThread::running() > 0);
            // Seen here too: the watch only looks when the event loop turns, which a busy
            // machine may not let it do while a thread runs.
            mostAtOnce = std::max(mostAtOnce, PolygonThread::running());
            QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
        }
        const QPointer<QMessageBox> box = controller()->processingBox;
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        QVERIFY(!box || !box->isVisible());
        QVERIFY(!controller()->processingBox);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->offsetThread && PolygonThread::running() == 0, 60000);
        QTest::qWait(20);
        watch.stop();
        QCOMPARE(mostAtOnce, 1);
        QCOMPARE(scene()->undoStack->index(), steps);
        QCOMPARE(scene()->items().size(), objects);
        QVERIFY(!preview());
        QVERIFY(shownBoxes().isEmpty());
        // The program goes on: the next distance is previewed.
        scene()->removeItem(drawing);
        delete drawing;
        click({addRect(QRectF(0, 0, 10, 10), "square")});
        typeWithReturn(offsetBox()->valueEdit, "2");
        QTRY_VERIFY(previewShows(2));
    }

    // The close question of a document whose boolean runs is covered by no wait box: the box is
    // hidden while the question is up, comes back when the document stays open, and goes with
    // the document. The wait box stayed on top of every window and hid the question's text.
    void noWaitBoxCoversTheCloseQuestion()
    {
        click({addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(5, 5, 10, 10), "B")});
        Document *document = central()->currentDocument;
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Cancel << QMessageBox::Discard;
        HeldWork held;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: cancelled$"));
        menu()->vectorUniteAction->trigger();
        QTRY_VERIFY(workHeld);
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());

        // Kept open: the box comes back while the boolean runs on.
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        QCOMPARE(prompts.messages.value(0).icon, QMessageBox::Question);
        QCOMPARE(prompts.waitBoxesUp.value(0), QStringList());
        QVERIFY(central()->documents.contains(document));
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());

        // Closed: the boolean stops and its box goes.
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        QCOMPARE(prompts.messages.value(1).icon, QMessageBox::Question);
        QCOMPARE(prompts.waitBoxesUp.value(1), QStringList());
        QVERIFY(!central()->documents.contains(document));
        QTRY_COMPARE(controller()->runningBooleans, 0);
        QVERIFY(!controller()->processingBox);
        QVERIFY(shownBoxes().isEmpty());
    }

    // The other fields that start work as they are typed into, each given 20 values with Return
    // as a person types them, the pointer and focus going to a wait box when one shows and back:
    // the text tools' size field (the selected text's size), the dithering box's gamma and width
    // fields (its stages, in a worker for a large picture), the nesting box's sheet width (with
    // its OK after each value: the search runs in a worker). The program stays alive, the last
    // value is what holds, and no box is left.
    void returnAfterReturnInTheFieldsThatStartWork_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("text size") << "text size";
        QTest::newRow("dithering gamma") << "dithering gamma";
        QTest::newRow("dithering width") << "dithering width";
        QTest::newRow("nesting width") << "nesting width";
    }
    void returnAfterReturnInTheFieldsThatStartWork()
    {
        QFETCH(QString, field);
        PromptRecorder prompts;
        QLineEdit *edit = nullptr;
        QStringList values;
        MV_TextItem *text = nullptr;
        if (field == "text size") {
            text = scene()->addTextItem(QStringLiteral("Laser"), QStringLiteral("Text"), QTransform());
            click({text});
            edit = textFrame()->fontSizeCombo->lineEdit();
            for (int i = 0; i < 20; ++i)
                values << QString::number(8 + (i * 7) % 33);
        } else if (field.startsWith("dithering")) {
            QImage stripes(1600, 1600, QImage::Format_ARGB32);
            stripes.fill(Qt::white);
            for (int y = 0; y < stripes.height(); y += 6)
                for (int x = 0; x < stripes.width(); ++x)
                    stripes.setPixel(x, y, qRgb(0, 0, 0));
            auto *picture = new MV_ImageItem(stripes, QStringLiteral("stripes"), QTransform());
            scene()->addPlotObject(picture);
            click({picture});
            window->mainMenu->imageMenu->imageDitheringAction->trigger();
            QTRY_VERIFY(!ditherController()->isBusy());
            edit = field == "dithering gamma" ? ditherBox()->gammaLevelLE : ditherBox()->widthLE;
            for (int i = 0; i < 20; ++i)
                values << (field == "dithering gamma" ? QString::number(0.5 + (i * 7 % 16) / 10.0, 'f', 2)
                                                      : QString::number(40 + (i * 13) % 90));
        } else {
            click({addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(20, 0, 8, 8), "B")});
            menu()->vectorNestingAction->trigger();
            QVERIFY(frame()->vectorNestingGroupBox->isVisible());
            edit = frame()->vectorNestingGroupBox->widthEdit;
            for (int i = 0; i < 20; ++i)
                values << QString::number(100 + (i * 37) % 200);
        }
        QVERIFY(edit && edit->isVisible());
        for (int i = 0; i < values.size(); ++i) {
            typeWithReturn(edit, values[i]);
            if (field == "nesting width")
                QTest::mouseClick(frame()->vectorNestingGroupBox->okBtn, Qt::LeftButton);
            for (QMessageBox *box : WaitBox::shown())
                visit(box);
            // Every third value once its work is done; the others while it runs.
            if (i % 3 == 2) {
                QTRY_VERIFY_WITH_TIMEOUT(!ditherController()->isBusy() && WaitBox::shown().isEmpty()
                                             && controller()->findChildren<QFutureWatcherBase *>().isEmpty(),
                                         60000);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ditherController()->isBusy() && controller()->findChildren<QFutureWatcherBase *>().isEmpty(),
                                 60000);
        QTRY_VERIFY(shownBoxes().isEmpty());
        QCOMPARE(edit->text(), values.last());
        if (text) {
            QTextCursor cursor(text->textItem->document());
            cursor.setPosition(1);
            QCOMPARE(cursor.charFormat().fontPointSize(), values.last().toDouble());
        } else if (field == "dithering gamma") {
            QCOMPARE(ditherBox()->gammaLevelSlider->value(), qRound(values.last().toDouble() * 10));
        } else if (field == "nesting width") {
            // The newest sheet (the first in stacking order from the top) is as wide as the last value.
            QGraphicsPolygonItem *sheet = nullptr;
            for (QGraphicsItem *item : scene()->items()) {
                auto *polygon = qgraphicsitem_cast<QGraphicsPolygonItem *>(item);
                if (!sheet && polygon && polygon->brush().style() == Qt::NoBrush)
                    sheet = polygon;
            }
            QVERIFY(sheet);
            QCOMPARE(sheet->polygon().boundingRect().width(), values.last().toDouble());
        }
        for (QAction *action : {static_cast<QAction *>(menu()->vectorNestingAction),
                                static_cast<QAction *>(window->mainMenu->imageMenu->imageDitheringAction)}) {
            if (action->isChecked())
                action->trigger();
        }
    }
};

VT_REGISTER_TEST(TestWaitBoxes);
#include "tst_waitboxes.moc"
