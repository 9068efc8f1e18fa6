/*
 * Drives one real main window against a simulated serial machine by clicking the run overlay's
 * buttons, then decodes the bytes that arrive. initTestCase() connects the two and fills the first
 * document with an image and an ellipse, and the first three tests work on that shared content.
 * Tests that need other objects open a document of their own and close it at the end, so the
 * shared one comes back. The machine's record of received bytes runs on from test to test, so the
 * checks look for a job's header or compare sizes before and after.
 */
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "controller/rundispatch.h"
#include "leftpanel/graphicstreewidget.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "settings/settingsscrollarea.h"
#include "widgets/mv_qcombobox.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "widgets/mv_qtoolbutton.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

// The whole application: the run overlay's buttons drive a run to the simulated machine.
class TestRunApplication : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // The directory to return to in cleanupTestCase(). In between, relative paths used by the
    // application resolve inside workDir.
    QString oldDir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatedMachine> sim;

    // Goes through window at each call, so it may be used only between initTestCase() and
    // cleanupTestCase().
    CentralWindowController *central() const { return window->controller->centralWindowController; }
    Graphics_MachineRunWidget *runWidget() const
    {
        return window->centralWidget->centralWindow->machineRunWidget;
    }

    // A new document holding an outlined rectangle of 150 x 90 mm at (10, 20).
    MV_DrawingItem *newDocumentWithRectangle()
    {
        // Comes before currentScene is read, so the rectangle lands in the new document and not in
        // the shared one.
        central()->addNewDocument();
        QPainterPath path;
        path.addRect(10, 20, 150, 90);
        MV_DrawingItem *rect = central()->currentScene->addDrawingItem(path, "rect");
        // Outline alone keeps the rectangle to one block per pass, which the block counts in the
        // tests rely on.
        rect->setPlotMode(PlotOutline);
        return rect;
    }

    // The Discard answer is queued before the signal goes out, because closing a changed document
    // may ask while the emit is still running.
    void closeCurrentDocument(PromptRecorder &prompts)
    {
        prompts.answers << QMessageBox::Discard;
        CentralWindow *tabs = window->centralWidget->centralWindow;
        emit tabs->tabCloseRequested(tabs->currentIndex());
    }

    // Waits until the machine received the job header and the whole stream after it.
    QByteArray receivedJob(const QByteArray &header, int streamSize)
    {
        // A timeout gives an empty array, which callers see as a wrong size or an empty job.
        if (!QTest::qWaitFor([&] { return sim->received().contains(header); }, 20000))
            return QByteArray();
        // Jobs of equal length have equal headers, so the last match is taken as the newest job.
        const int at = sim->received().lastIndexOf(header);
        // The wait is for a total count, not for new bytes. With a 5 byte header "M120e" found at
        // 300, the stream fills 305 to 424 and 425 bytes must have arrived.
        if (!sim->waitForBytes(at + header.size() + streamSize, 30000))
            return QByteArray();
        return sim->received().mid(at + header.size(), streamSize);
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        // Done before the window is built, so relative paths used while it starts up already point
        // into workDir.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        sim.reset(new SimulatedMachine);
        QVERIFY(sim->isValid());
        window->controller->machineController->serialPortConnect(sim->portName());
        // The connection completes after serialPortConnect() has returned, so the status is
        // polled. Without this wait the first click could come before the machine is ready.
        QTRY_COMPARE_WITH_TIMEOUT(window->machine->machineStatus.load(), int(Ready), 5000);

        QImage image(200, 100, QImage::Format_Grayscale8);
        // A wrapping gradient gives each row both dark and light pixels: x = 60, y = 10 gives 310
        // % 256 = 54. The image therefore has something to engrave over its whole height.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                image.scanLine(y)[x] = uchar((x * 5 + y) % 256);
        MV_QGraphicsScene *scene = central()->currentScene;
        scene->addImageItem(image, "image", QTransform::fromTranslate(20, 30));
        QPainterPath path;
        path.addEllipse(QPointF(100, 100), 30, 20);
        // Fill and outline give two blocks, a hatch and an outline. With the image's raster that
        // makes the three blocks the first test counts.
        scene->addDrawingItem(path, "ellipse")->setPlotMode(PlotFillAndOutline);
        QCOMPARE(visibleTopLevelObjects(scene->layersTree).size(), 2);
    }

    void cleanupTestCase()
    {
        // The window goes first, so the application lets go of the port while the simulated
        // machine still exists. Left to the members' own destruction, sim would go before window.
        window.reset();
        sim.reset();
        // The process leaves workDir before that directory is removed with the test object; some
        // platforms refuse to delete a current directory.
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    void runButtonSendsTheJob_data()
    {
        QTest::addColumn<bool>("toCard");
        QTest::newRow("Run") << false;
        QTest::newRow("send to the card") << true;
    }
    // Follows one job all the way: the click prepares it, a signal carries the stream, and the
    // simulated machine receives it. The stream taken from the signal is the reference for what
    // arrived.
    void runButtonSendsTheJob()
    {
        QFETCH(bool, toCard);
        PromptRecorder prompts;
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        QSignalSpy card(central(), &CentralWindowController::sendToHWSignal);
        MV_QToolButton *button = toCard ? runWidget()->sendToHW : runWidget()->runBtn;
        button->click();
        QSignalSpy &spy = toCard ? card : run;
        // The click returns before the job is built, so the signal has to be awaited.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
        // The awaited signal already counts one, so a sum of one proves that the other destination
        // stayed silent.
        QCOMPARE(run.count() + card.count(), 1);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(runWidget()->runBtn->isEnabled());
        QVERIFY(!central()->runDocument);

        // The card signal carries a rectangle and then the stream, the run signal only the stream.
        // The last argument is the stream in both cases.
        const QString stream = spy.first().last().toString();
        const streamdecoder::Result sent = streamdecoder::decode(stream);
        QVERIFY2(sent.ok, qPrintable(sent.describe()));
        QCOMPARE(sent.blocks.size(), 3);  // raster, hatch, outline

        const QRectF rect = toCard ? card.first().first().toRectF() : QRectF();
        // The header announces the stream's length, and for the card the frame too, with two
        // decimals. A stream of 1234 characters gives "M1234e" for a run; with a frame of 3 x 4 at
        // (1, 2) the card gets "N1234x1.00y2.00w3.00h4.00e".
        const QString header = toCard ? QStringLiteral("N%1x%2y%3w%4h%5e")
                                            .arg(stream.size())
                                            .arg(rect.x(), 0, 'f', 2)
                                            .arg(rect.y(), 0, 'f', 2)
                                            .arg(rect.width(), 0, 'f', 2)
                                            .arg(rect.height(), 0, 'f', 2)
                                      : QStringLiteral("M%1e").arg(stream.size());
        const QByteArray job = receivedJob(header.toLatin1(), stream.size());
        QCOMPARE(job.size(), stream.size());
        // The size is passed along so that a zero byte in the payload does not end the string
        // early. Latin-1 keeps one character per byte.
        const streamdecoder::Result onMachine =
            streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        QCOMPARE(onMachine.blocks.size(), sent.blocks.size());
        QCOMPARE(onMachine.blocks[0].fill.rows.size(), sent.blocks[0].fill.rows.size());
        QCOMPARE(onMachine.blocks[1].fill.rows.size(), sent.blocks[1].fill.rows.size());
        QCOMPARE(onMachine.blocks[2].outline.polygons, sent.blocks[2].outline.polygons);
        // The click checked this toggle for the card job. Were it still checked, the next Run
        // would go to the card as well.
        QVERIFY(!runWidget()->sendToHW->isChecked());
    }

    void boxButtonFramesTheDesign()
    {
        // The expected frame is worked out from the same tree the button uses. The match stops at
        // the "s", so the values that follow it do not matter here.
        const QRectF rect = designRect(central()->currentScene->layersTree);
        const QByteArray frame = QStringLiteral("B%1y%2w%3h%4s")
                                     .arg(rect.x(), 0, 'f', 2)
                                     .arg(rect.y(), 0, 'f', 2)
                                     .arg(rect.width(), 0, 'f', 2)
                                     .arg(rect.height(), 0, 'f', 2)
                                     .toLatin1();
        runWidget()->boxBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return sim->received().contains(frame); }, 10000));
        QVERIFY(runWidget()->boxBtn->isEnabled());
    }

    void runModeErrorSendsNothingAndReleasesTheDocument()
    {
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        // An outline object without any path cannot be turned into a job, which is found only
        // while the job is being prepared.
        MV_DrawingItem *empty = scene->addDrawingItem(QPainterPath(), "empty");
        empty->setPlotMode(PlotOutline);
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        // Earlier tests have already sent jobs, so "nothing sent" means that this size does not
        // grow.
        const qint64 before = sim->received().size();
        runWidget()->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 30000);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Run Mode Error"));
        QTRY_VERIFY(runWidget()->runBtn->isEnabled());
        QVERIFY(!central()->runDocument);
        // Leaves time for a late signal or late bytes to show up before both are checked to be
        // absent.
        QTest::qWait(100);
        QCOMPARE(run.count(), 0);
        QCOMPARE(sim->received().size(), before);
        // Takes the empty object out again; left in the shared document, it would make later runs
        // there fail too.
        scene->undoStack->undo();
    }

    // "No. of Passes" typed into the laser settings: the machine receives the rectangle's outline
    // block three times in a row.
    void passesReachTheMachine()
    {
        PromptRecorder prompts;
        MV_DrawingItem *rect = newDocumentWithRectangle();
        // The settings panel edits the selected object, so without the selection the typed number
        // would not reach this rectangle.
        rect->setSelected(true);
        QComboBox *passes = window->centralWidget->centralWindow->settingsAndMachineWidget->settingsScrollArea
                                ->propertiesGroupBox->outlinePropertiesGroupBox->noOfPassCombo;
        // Typed, and counted once the field is left.
        passes->lineEdit()->selectAll();
        // The old text is selected, so the 3 replaces it. Typed behind an existing 1 it would read
        // 13.
        QTest::keyClicks(passes->lineEdit(), "3");
        QTest::keyClick(passes->lineEdit(), Qt::Key_Return);
        // Checked before the run, so a failure here points at the settings panel and not at the
        // job.
        QCOMPARE(rect->plotProperties->outline.NoOfPass, 3);

        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        runWidget()->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        const QString stream = run.first().first().toString();
        const QByteArray job = receivedJob(QStringLiteral("M%1e").arg(stream.size()).toLatin1(), stream.size());
        const streamdecoder::Result onMachine = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        // Passes are whole repeated blocks with the same header and one polygon each, not three
        // polygons within one block.
        QCOMPARE(onMachine.blocks.size(), 3);
        for (const streamdecoder::Block &block : onMachine.blocks) {
            QCOMPARE(block.kind, streamdecoder::Block::Outline);
            QCOMPARE(block.outline.header, onMachine.blocks.first().outline.header);
            QCOMPARE(block.outline.polygons.size(), 1);
            QCOMPARE(block.outline.polygons.first().boundingRect(), QRectF(10, 20, 150, 90));
        }
        QVERIFY(prompts.messages.isEmpty());
        closeCurrentDocument(prompts);
    }

    // A text alone: the run says why nothing goes out, and the machine receives nothing.
    void textAloneSendsNothing()
    {
        PromptRecorder prompts;
        central()->addNewDocument();
        central()->currentScene->addTextItem("Hello", "Text", QTransform::fromTranslate(20, 20));
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        const qint64 before = sim->received().size();
        runWidget()->runBtn->click();
        // No waiting here: a text alone is refused during the click itself, unlike the run mode
        // error, which comes up only during preparation.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Nothing to cut"));
        QVERIFY(prompts.messages.first().text.contains("nothing was sent"));
        QVERIFY(prompts.messages.first().text.contains("Text \u201cHello\u201d"));
        QVERIFY(runWidget()->runBtn->isEnabled());
        QVERIFY(!central()->runDocument);
        QTest::qWait(300);
        QCOMPARE(run.count(), 0);
        QCOMPARE(sim->received().size(), before);
        QVERIFY(!window->centralWidget->centralWindow->progressBarWidget->isVisible());
        closeCurrentDocument(prompts);
    }

    // A rectangle and a text: Box asks about the text and frames the rectangle only; Run sends
    // the rectangle alone.
    void rectangleAndTextFrameAndRunTheRectangle()
    {
        PromptRecorder prompts;
        newDocumentWithRectangle();
        MV_QGraphicsScene *scene = central()->currentScene;
        MV_TextItem *text = scene->addTextItem("Hello", "Text", QTransform::fromTranslate(0, 150));
        // The large font makes a frame that includes the text differ clearly from the rectangle's
        // own 90 mm height.
        text->textItem->setFont(QFont(text->textItem->font().family(), 120));
        QVERIFY(designRect(scene->layersTree).height() > 150);  // the text reaches far below

        prompts.answers << QMessageBox::Ok;
        runWidget()->boxBtn->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Text left out"));
        QVERIFY(prompts.messages.first().text.startsWith("The frame leaves out 1 text object"));
        // These are the rectangle's own numbers. Had the text been counted, the height would be
        // over 150.
        QVERIFY(QTest::qWaitFor([&] { return sim->received().contains("B10.00y20.00w150.00h90.00s"); }, 10000));

        prompts.answers << QMessageBox::Ok;
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        runWidget()->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        // Run asks again: the Ok given to Box does not carry over, so each prompt needs its own
        // queued answer.
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.messages.last().text.startsWith("The run leaves out 1 text object"));
        const QString stream = run.first().first().toString();
        const QByteArray job = receivedJob(QStringLiteral("M%1e").arg(stream.size()).toLatin1(), stream.size());
        const streamdecoder::Result onMachine = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        QCOMPARE(onMachine.blocks.size(), 1);
        QCOMPARE(onMachine.blocks.first().outline.polygons.first().boundingRect(), QRectF(10, 20, 150, 90));
        closeCurrentDocument(prompts);
    }

    // A child hidden inside a group is not cut; the group's other children are.
    void hiddenChildOfAGroupIsLeftOut_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("child of the group") << false;
        QTest::newRow("child of a group inside") << true;
    }
    void hiddenChildOfAGroupIsLeftOut()
    {
        QFETCH(bool, nested);
        PromptRecorder prompts;
        central()->addNewDocument();
        MV_QGraphicsScene *scene = central()->currentScene;
        auto square = [](qreal x) {
            QPainterPath path;
            path.addRect(x, 10, 10, 10);
            return new MV_DrawingItem(path, QStringLiteral("square"), QTransform());
        };
        MV_DrawingItem *hidden = square(60);
        MV_PlotObject *middle = hidden;
        // The hidden square is either a direct child of the outer group or sits one level deeper,
        // beside a visible square at 30.
        if (nested)
            middle = new MV_GroupItem({square(30), hidden}, QStringLiteral("inner"), QTransform());
        auto *group = new MV_GroupItem({square(10), middle, square(nested ? 20 : 30)}, QStringLiteral("group"),
                                       QTransform::fromTranslate(5, 0));
        group->setPlotMode(PlotOutline);
        scene->addPlotObject(group);
        hidden->setVisible(false);

        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        runWidget()->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        const QString stream = run.first().first().toString();
        const streamdecoder::Result sent = streamdecoder::decode(stream);
        QVERIFY2(sent.ok, qPrintable(sent.describe()));
        QCOMPARE(sent.blocks.size(), 1);
        const QList<QPolygonF> &polygons = sent.blocks.first().outline.polygons;
        QCOMPARE(polygons.size(), nested ? 3 : 2);
        // A null rectangle adds nothing to a union, so the first polygon alone sets the starting
        // bounds.
        QRectF cut;
        for (const QPolygonF &polygon : polygons)
            cut |= polygon.boundingRect();
        // The group is shifted by 5, so the visible squares reach from 10 + 5 = 15 to 30 + 10 + 5
        // = 45 in both rows. The hidden square at 60 would push the right edge to 75.
        QVERIFY2(qAbs(cut.left() - 15) < 0.05 && qAbs(cut.right() - 45) < 0.05,
                 qPrintable(QStringLiteral("cut from %1 to %2").arg(cut.left()).arg(cut.right())));
        // Waits for the whole job to arrive, so that its bytes do not run into the next test's
        // size comparison.
        QVERIFY(!receivedJob(QStringLiteral("M%1e").arg(stream.size()).toLatin1(), stream.size()).isEmpty());

        prompts.answers << QMessageBox::Discard;
        emit window->centralWidget->centralWindow->tabCloseRequested(
            window->centralWidget->centralWindow->currentIndex());
    }
};

VT_REGISTER_TEST(TestRunApplication);
#include "tst_run_application.moc"
