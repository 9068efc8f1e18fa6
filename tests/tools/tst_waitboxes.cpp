// The fields that start work as they are typed into, and the wait box that shows the work, as a
// person uses them in the shown window: Return after Return, the pointer and the focus going to
// the wait box and back. The program stays alive, the last value's result is what shows, and no
// box is left behind.
#include "canvas/centralwindow.h"
#include "heldwork.h"
#include "model/document.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/polygonthread.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectortoolstopframe.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/waitbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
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
};

VT_REGISTER_TEST(TestWaitBoxes);
#include "tst_waitboxes.moc"
