// Every step whose memory grows with its input, run from the shown main window under a memory
// budget with nothing left: it stops and says so for what it was doing, adds nothing (no object,
// no undo step, no tab, nothing drawn on the canvas), and the program goes on as before. The same
// for every step that starts a worker where the system has no room for another thread.
#include "app/maincentralwidget.h"
#include "model/itemstream.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "peakmemory.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/imagedithercontroller.h"
#include "tools/imagemenu.h"
#include "tools/imagepanelcontroller.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanel.h"
#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectortoolstopframe.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/waitbox.h"

#include <QFutureWatcherBase>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>

#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

namespace {

// What the user can see was added: the document's objects, its history and tabs, and the
// scene's items (also what a tool draws there without an undo step).
struct Outcome
{
    int topLevelObjects = 0;
    int sceneItems = 0;
    int undoSteps = 0;
    int tabs = 0;
    bool operator==(const Outcome &o) const
    {
        return topLevelObjects == o.topLevelObjects && sceneItems == o.sceneItems && undoSteps == o.undoSteps
               && tabs == o.tabs;
    }
};

char *toString(const Outcome &o)
{
    return QTest::toString(QStringLiteral("%1 objects, %2 items, %3 steps, %4 tabs")
                               .arg(o.topLevelObjects)
                               .arg(o.sceneItems)
                               .arg(o.undoSteps)
                               .arg(o.tabs));
}

// The texts of the warnings and errors shown.
QStringList warningsOf(const PromptRecorder &prompts)
{
    QStringList warnings;
    for (const Prompt::Message &shown : qAsConst(prompts.messages)) {
        if (shown.icon == QMessageBox::Warning || shown.icon == QMessageBox::Critical)
            warnings << shown.text;
    }
    return warnings;
}

} // namespace

class TestNotEnoughMemory : public QObject, VectorWindowFixture
{
    Q_OBJECT

    ImageToolsTopFrame *imageFrame() const
    {
        return window->centralWidget->topPanel->stackedToolsWidget->imageToolsTopFrame;
    }
    ImagePanelController *images() const { return window->controller->topPanelController->imagePanelController; }
    ImageDitherPanelController *dither() const
    {
        return window->controller->topPanelController->imageDitherPanelController;
    }

    Outcome outcome() const
    {
        Outcome o;
        for (QGraphicsItem *item : scene()->items()) {
            // The offset preview comes and goes with the offset box.
            if (item == controller()->offsetPreviewItem)
                continue;
            ++o.sceneItems;
            if (!item->parentItem() && qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
                ++o.topLevelObjects;
        }
        o.undoSteps = scene()->undoStack->count();
        o.tabs = central()->documents.size();
        return o;
    }

    // A drawing of many circles: enough for any step to need more than nothing.
    MV_DrawingItem *addCircles(const QString &name) const
    {
        QPainterPath path;
        for (int i = 0; i < 400; ++i)
            path.addEllipse(QPointF((i % 20) * 5, (i / 20) * 5), 3, 3);
        auto *item = new MV_DrawingItem(path, name, QTransform());
        scene()->addPlotObject(item);
        return item;
    }

    // A picture of stripes, `side` pixels square.
    MV_ImageItem *addPicture(int side, const QString &name) const
    {
        QImage stripes(side, side, QImage::Format_ARGB32);
        stripes.fill(Qt::white);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; x += 8)
                stripes.setPixel(x, y, qRgb(0, 0, 0));
        auto *item = new MV_ImageItem(stripes, name, QTransform());
        scene()->addPlotObject(item);
        return item;
    }

    void waitForWork()
    {
        QTRY_COMPARE_WITH_TIMEOUT(controller()->runningBooleans, 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->offsetThread, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(controller()->findChildren<QFutureWatcherBase *>().isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!images()->isTracing() && !dither()->isBusy(), 60000);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        open();
        controller()->nestingSeed = 5;
    }
    void cleanupTestCase() { close(); }

    void init() { central()->addNewDocument(QString()); }

    void cleanup()
    {
        for (QAction *action : {static_cast<QAction *>(menu()->vectorOffsetAction),
                                static_cast<QAction *>(menu()->vectorNestingAction),
                                static_cast<QAction *>(window->mainMenu->imageMenu->imageDitheringAction)}) {
            if (action->isChecked())
                action->trigger();
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // Two booleans started together on large drawings under a small budget stay within it
    // together: each asks the budget as its work grows, with what the other holds and reserves
    // then, where each once counted on all that was left as it started. Alone, each of them
    // grows to about the whole budget. Each makes its result or says it could not, and nothing
    // else happens.
    void twoBooleansStartedTogetherStayWithinTheBudget()
    {
        auto circles = [this](double x, const QString &name) {
            QPainterPath path;
            for (int i = 0; i < 2000; ++i)
                path.addEllipse(QPointF(x + (i % 100) * 2.0, (i / 100) * 2.0), 3, 3);
            auto *item = new MV_DrawingItem(path, name, QTransform());
            scene()->addPlotObject(item);
            return item;
        };
        MV_DrawingItem *left = circles(0, "left"), *right = circles(300, "right");
        const int objects = outcome().topLevelObjects;
        PromptRecorder prompts;
        constexpr qint64 BudgetMb = 128;
        const libtest::PeakMemory peak;
        {
            const platform::MemoryBudgetForTests small(BudgetMb << 20);
            click({left});
            menu()->vectorUniteAction->trigger();
            click({right});
            menu()->vectorExcludeAction->trigger();
            QCOMPARE(controller()->runningBooleans, 2);
            waitForWork();
        }
        const double grownMb = peak.grownKb() / 1024.0;
        const double allowedMb = BudgetMb + 64 * libtest::SanitizerFactor + libtest::SanitizerHeldBackMb;
        if (peak.resettable)
            QVERIFY2(grownMb <= allowedMb, qPrintable(QStringLiteral("%1 MB, %2 allowed").arg(grownMb).arg(allowedMb)));
        const QString over = QStringLiteral(" could not be made: it needs more memory than the program allows itself. "
                                            "Nothing was added.");
        int refused = 0;
        for (const Prompt::Message &shown : qAsConst(prompts.messages)) {
            QVERIFY2(shown.text == "The United Object" + over || shown.text == "The Excluded Object" + over,
                     qPrintable(shown.text));
            ++refused;
        }
        QCOMPARE(outcome().topLevelObjects, objects + 2 - refused);
    }

    // Each clipping step on a bundle of edges (thin triangles 100 mm long, their tips 0.2 mm
    // apart, their far ends 20 um wide and 40 um apart in shuffled order, so that their long
    // edges cross one another all along; a copy moved 10 um aside) under a budget of 64 MB: it
    // stops and says so, adds nothing, and the process's resident memory never grows past the
    // budget by more than a fixed margin: the work asks for what it is about to take before it
    // takes it. Boundary works such a bundle out in halves, which may fit the budget: it stops
    // and says so, or makes its outline within the budget. The nesting's work grows with the
    // points of a part, which each position it tries clips against the sheet and the parts
    // placed near it, and with the placements it keeps: it runs on four rings of 2,500 curves
    // each (a quarter of a million points flattened).
    void aClippingStepOnABundleStaysWithinANarrowBudget_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        const QString over = QStringLiteral(": it needs more memory than the program allows itself. ");
        const QString added = over + QStringLiteral("Nothing was added.");
        QTest::newRow("unite") << "vectorUniteAction" << "The United Object could not be made" + added;
        QTest::newRow("subtract") << "vectorSubtractAction" << "The Subtracted Object could not be made" + added;
        QTest::newRow("intersect") << "vectorIntersectAction" << "The Intersected Object could not be made" + added;
        QTest::newRow("exclude") << "vectorExcludeAction" << "The Excluded Object could not be made" + added;
        QTest::newRow("boundary") << "vectorBoundaryAction" << "The Boundary Object could not be made" + added;
        QTest::newRow("simplify") << "vectorSimplifyAction" << "The Simplified Object could not be made" + added;
        QTest::newRow("offset") << "offset preview" << "The offset preview could not be made" + over.trimmed();
        QTest::newRow("nesting") << "nesting" << "The nesting could not be made" + over + "Nothing was drawn.";
    }
    void aClippingStepOnABundleStaysWithinANarrowBudget()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        PromptRecorder prompts;
        const auto bundle = [this](double shift, const QString &name) {
            constexpr int triangles = 3000;
            QRandomGenerator random(85);
            QVector<int> order(triangles);
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            QPainterPath path;
            for (int i = 0; i < triangles; ++i) {
                path.moveTo(10 + shift, 10 + shift + i * 0.2);
                path.lineTo(110 + shift, 10 + shift + order[i] * 0.04);
                path.lineTo(110 + shift, 10 + shift + order[i] * 0.04 + 0.02);
                path.closeSubpath();
            }
            auto *item = new MV_DrawingItem(path, name, QTransform());
            scene()->addPlotObject(item);
            // Drawn as outlines: the canvas's fill of thousands of edges crossing one another
            // takes seconds each time the window paints it, which these rows are not about.
            item->setPlotMode(PlotOutline);
            return item;
        };
        const auto ring = [this](double x, const QString &name) {
            constexpr int curves = 2500;
            constexpr double r = 20;
            QPainterPath path(QPointF(x + r, 50));
            for (int i = 0; i < curves; ++i) {
                const double a = 2 * M_PI * i / curves, b = 2 * M_PI * (i + 1) / curves;
                const double handle = 4.0 / 3.0 * std::tan((b - a) / 4) * r;
                path.cubicTo(x + r * std::cos(a) - handle * std::sin(a), 50 + r * std::sin(a) + handle * std::cos(a),
                             x + r * std::cos(b) + handle * std::sin(b), 50 + r * std::sin(b) - handle * std::cos(b),
                             x + r * std::cos(b), 50 + r * std::sin(b));
            }
            path.closeSubpath();
            auto *item = new MV_DrawingItem(path, name, QTransform());
            scene()->addPlotObject(item);
            return item;
        };
        if (step == "nesting") {
            QList<MV_PlotObject *> rings;
            for (int i = 0; i < 4; ++i)
                rings << ring(30 + 50 * i, QStringLiteral("ring %1").arg(i + 1));
            click(rings);
            menu()->vectorNestingAction->trigger();
            QVERIFY(frame()->vectorNestingGroupBox->isVisible());
        } else {
            MV_DrawingItem *drawn = bundle(0, "bundle"), *copy = bundle(0.01, "bundle moved");
            if (step == "offset preview")
                click({drawn});
            else
                click({drawn, copy});
        }
        QTest::qWait(50);
        QCoreApplication::processEvents();
        prompts.messages.clear();
        const Outcome before = outcome();

        constexpr qint64 BudgetMb = 64;
        const libtest::PeakMemory peak;
        {
            const platform::MemoryBudgetForTests narrow(BudgetMb << 20);
            if (step == "offset preview")
                QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
            else if (step == "nesting")
                QTest::mouseClick(frame()->vectorNestingGroupBox->okBtn, Qt::LeftButton);
            else
                menu()->findChild<QAction *>(step)->trigger();
            waitForWork();
            if (step != "vectorBoundaryAction")
                QTRY_VERIFY_WITH_TIMEOUT(!warningsOf(prompts).isEmpty(), 60000);
        }
        const double grownMb = peak.grownKb() / 1024.0;
        const double allowedMb = BudgetMb + 64 * libtest::SanitizerFactor + libtest::SanitizerHeldBackMb;
        if (peak.resettable)
            QVERIFY2(grownMb <= allowedMb, qPrintable(QStringLiteral("%1 MB, %2 allowed").arg(grownMb).arg(allowedMb)));

        const QStringList warnings = warningsOf(prompts);
        if (step == "vectorBoundaryAction" && warnings.isEmpty()) {
            QTRY_COMPARE(outcome().topLevelObjects, before.topLevelObjects + 1);
        } else {
            QCOMPARE(warnings, QStringList{message});
            QCOMPARE(outcome(), before);
        }
        QVERIFY(!controller()->offsetPreviewItem);
        QVERIFY(WaitBox::shown().isEmpty());
    }

    void aStepOverTheMemoryBudgetSaysSoAndAddsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("megabytesLeft"); // of the budget while the step runs
        const QString over = QStringLiteral(": it needs more memory than the program allows itself. ");
        const QString added = over + QStringLiteral("Nothing was added.");
        QTest::newRow("unite") << "vectorUniteAction" << "The United Object could not be made" + added << 0;
        QTest::newRow("subtract") << "vectorSubtractAction" << "The Subtracted Object could not be made" + added << 0;
        QTest::newRow("intersect") << "vectorIntersectAction" << "The Intersected Object could not be made" + added << 0;
        QTest::newRow("exclude") << "vectorExcludeAction" << "The Excluded Object could not be made" + added << 0;
        QTest::newRow("boundary") << "vectorBoundaryAction" << "The Boundary Object could not be made" + added << 0;
        QTest::newRow("simplify") << "vectorSimplifyAction" << "The Simplified Object could not be made" + added << 0;
        QTest::newRow("offset") << "offset" << "The circles Offset could not be made" + added << 0;
        QTest::newRow("nesting") << "nesting" << "The nesting could not be made" + over + "Nothing was drawn." << 0;
        QTest::newRow("tracing") << "tracing" << "The traced outlines could not be made" + added << 0;
        QTest::newRow("dithering") << "dithering" << "The dithered image could not be made" + added << 0;
        // A small picture, but a drawing of 1.5 million elements to draw into it.
        QTest::newRow("dithering a dense drawing") << "dithering dense" << "The dithered image could not be made" + added
                                                   << 32;
        QTest::newRow("text to image") << "text to image"
                                       << "The picture of the text could not be made" + added << 0;
        QTest::newRow("document reading") << "reading"
                                          << "The document \"saved.vtd\" could not be opened" + over + "Nothing was opened." << 0;
    }
    void aStepOverTheMemoryBudgetSaysSoAndAddsNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        QFETCH(int, megabytesLeft);
        refusedStepAddsNothing(step, message, false, megabytesLeft);
    }

    // Where the system has no room for another thread, each step that starts a worker says so;
    // its wait box goes.
    void aStepWhoseWorkerCannotStartSaysSoAndAddsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");
        const QString noThread = QStringLiteral(" could not be started: the system has no room for another thread. ");
        const QString added = noThread + QStringLiteral("Nothing was added.");
        QTest::newRow("unite") << "vectorUniteAction" << "The United Object" + added;
        QTest::newRow("subtract") << "vectorSubtractAction" << "The Subtracted Object" + added;
        QTest::newRow("intersect") << "vectorIntersectAction" << "The Intersected Object" + added;
        QTest::newRow("exclude") << "vectorExcludeAction" << "The Excluded Object" + added;
        QTest::newRow("boundary") << "vectorBoundaryAction" << "The Boundary Object" + added;
        QTest::newRow("simplify") << "vectorSimplifyAction" << "The Simplified Object" + added;
        QTest::newRow("offset") << "offset" << "The offset" + added;
        QTest::newRow("offset preview") << "offset preview" << "The offset preview" + added;
        QTest::newRow("nesting") << "nesting" << "The nesting" + noThread + "Nothing was drawn.";
        QTest::newRow("tracing") << "tracing" << "The traced outlines" + added;
        QTest::newRow("dithering") << "dithering" << "The dithered image" + added;
    }
    void aStepWhoseWorkerCannotStartSaysSoAndAddsNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        refusedStepAddsNothing(step, message, true, 0);
    }

private:
    // Runs the step with `megabytesLeft` of the memory budget, or with no thread to be had.
    void refusedStepAddsNothing(const QString &step, const QString &message, bool noThread, int megabytesLeft)
    {
        PromptRecorder prompts;
        // Another document with an edit not saved.
        MV_DrawingItem *elsewhere = addCircles("in another document");
        MV_QGraphicsScene *other = scene();
        const int otherSteps = other->undoStack->count();
        central()->addNewDocument(QString());
        QVERIFY(scene() != other);
        MV_DrawingItem *circles = addCircles("circles");
        MV_DrawingItem *more = addCircles("more circles");
        MV_ImageItem *picture = addPicture(1500, "picture");

        // What the step needs open before it runs.
        if (step == "offset preview") {
            click({circles});
        } else if (step == "offset") {
            click({circles});
            QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
            QTRY_VERIFY(controller()->offsetPreviewItem);
            waitForWork();
        } else if (step == "nesting") {
            click({circles, more});
            menu()->vectorNestingAction->trigger();
            QVERIFY(frame()->vectorNestingGroupBox->isVisible());
        } else if (step == "tracing" || step == "dithering") {
            click({picture});
        } else if (step == "text to image") {
            click({scene()->addTextItem(QStringLiteral("A text to picture"), QStringLiteral("Text"), QTransform())});
        } else if (step == "dithering dense") {
            // 100 by 40 mm: a picture of 4,000 pixels.
            QPainterPath dense(QPointF(0, 0));
            for (int i = 1; i < 1500000; ++i)
                dense.lineTo((i % 1000) * 0.1, (i / 1000) * 0.026 + (i % 2) * 0.01);
            auto *drawing = new MV_DrawingItem(dense, QStringLiteral("dense"), QTransform());
            scene()->addPlotObject(drawing);
            click({drawing});
        } else if (step == "reading") {
            QFile file(workDir.filePath("saved.vtd"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream out(&file);
            out.setVersion(QDataStream::Qt_5_6);
            out << scene();
            file.close();
            prompts.fileAnswers << QStringList{file.fileName()};
            // Asked whether to open it though it may not fit: Yes reads it under the budget.
            prompts.answers << QMessageBox::Yes;
        } else {
            click({circles, more});
        }
        prompts.messages.clear();
        const Outcome before = outcome();

        {
            std::optional<platform::MemoryBudgetForTests> nothingLeft;
            std::optional<platform::ThreadStartFailureForTests> noThreadLeft;
            if (noThread)
                noThreadLeft.emplace();
            else
                nothingLeft.emplace(qint64(megabytesLeft) << 20);
            if (step == "offset preview") {
                QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
            } else if (step == "offset") {
                QTest::mouseClick(frame()->vectorOffsetGroupBox->okBtn, Qt::LeftButton);
            } else if (step == "nesting") {
                QTest::mouseClick(frame()->vectorNestingGroupBox->okBtn, Qt::LeftButton);
            } else if (step == "reading") {
                window->mainMenu->openAction->trigger();
            } else if (step == "tracing") {
                window->mainMenu->imageMenu->imageTraceAction->trigger();
            } else if (step == "text to image") {
                window->centralWidget->topPanel->stackedToolsWidget->textToolsTopFrame->textToImageBtn->click();
            } else if (step.startsWith("dithering")) {
                window->mainMenu->imageMenu->imageDitheringAction->trigger();
                QTRY_VERIFY(!dither()->isBusy());
                // Its Ok places what the stages made.
                QTest::mouseClick(imageFrame()->imageDitherGroupBox->okBtn, Qt::LeftButton);
            } else {
                menu()->findChild<QAction *>(step)->trigger();
            }
            waitForWork();
            // Until the step's warning: a question on the way (whether to open a document that
            // may not fit) comes first, and the reading it lets go on says no later.
            QTRY_VERIFY_WITH_TIMEOUT(!warningsOf(prompts).isEmpty(), 60000);
        }

        QCOMPARE(warningsOf(prompts), QStringList{message});
        QCOMPARE(outcome(), before);
        QVERIFY(!controller()->processingBox);
        QVERIFY(WaitBox::shown().isEmpty());
        QVERIFY(!controller()->offsetPreviewItem);
        QCOMPARE(other->undoStack->count(), otherSteps);
        QVERIFY(elsewhere->scene() == other);

        // The program goes on: the same budget as before, and a boolean makes its group.
        click({circles, more});
        menu()->vectorUniteAction->trigger();
        waitForWork();
        QCOMPARE(scene()->undoStack->count(), before.undoSteps + 1);
        QCOMPARE(outcome().topLevelObjects, before.topLevelObjects + 1);
    }
};

VT_REGISTER_TEST(TestNotEnoughMemory);
#include "tst_notenoughmemory.moc"
