// A large SVG or DXF drawing lands in the document in slices after its wait box has closed.
// Until it has landed, everything that saves or sends the document (Save, Save As, Run, the
// machine's card, the WiFi job, Box, Preview) is refused with a message naming the file still
// coming in, and writes or sends nothing; once it has landed the same actions hold it.
#include "app/mainmenu.h"
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "controller/rundispatch.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/wifitransfer.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "model/importfeed.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/sceneimport.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

namespace {

// Squares 1 mm a side, 2 mm apart, in rows of 100.
constexpr int Shapes = 20000;

// The viewBox of 300 by 450 equals the size in millimetres, so one user unit is 1 mm and the path
// numbers can be read as millimetres.
QByteArray svgOfSquares(int count)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"450mm\" "
                     "viewBox=\"0 0 300 450\">\n";
    // Column is i % 100, row is i / 100. With 20000 squares the last one, i = 19999, starts at x =
    // 50 + 99 * 2 = 248 and y = 40 + 199 * 2 = 438, so the whole drawing stays inside the 300 by
    // 450 page.
    for (int i = 0; i < count; ++i)
        svg += "<path d=\"M" + QByteArray::number(50 + i % 100 * 2) + " " + QByteArray::number(40 + i / 100 * 2)
               + " h1 v1 h-1 z\"/>\n";
    return svg + "</svg>\n";
}

// Closed squares as polylines, 2 units apart, in a drawing in millimetres.
QByteArray dxfOfSquares(int count)
{
    // DXF is read as pairs of lines, a group code and then its value, so one line too many or too
    // few shifts everything after it. $INSUNITS 4 declares millimetres, which gives the squares
    // the same size as in the SVG.
    QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n10\n300\n20\n450\n30\n0\n"
                     "9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(50 + i % 100 * 2), y = QByteArray::number(40 + i / 100 * 2);
        const QByteArray x1 = QByteArray::number(51 + i % 100 * 2), y1 = QByteArray::number(41 + i / 100 * 2);
        // Code 90 gives four vertices and code 70 with 1 closes the polyline, so the fourth side
        // is implied and the first corner is not repeated.
        dxf += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n" + x + "\n20\n" + y + "\n10\n" + x1 + "\n20\n" + y + "\n10\n"
               + x1 + "\n20\n" + y1 + "\n10\n" + x + "\n20\n" + y1 + "\n";
    }
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

class TestControllerImporting : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    std::unique_ptr<SimulatedMachine> sim;

    CentralWindowController *central() const { return app->central(); }
    Graphics_MachineRunWidget *runWidget() const { return app->tabs()->machineRunWidget; }
    Graphics_PathPlanningWidget *planning() const { return app->tabs()->pathPlanningWidget; }

    // Every action that saves or sends the document, pressed as the user presses it.
    void pressEveryAction()
    {
        // Seven presses, each expected to give one refusal; the test compares the number of
        // messages with 7, so an action added here changes that count too.
        app->menu()->saveAction->trigger();
        app->menu()->saveAsAction->trigger();
        runWidget()->runBtn->click();
        runWidget()->sendToHW->click();
        planning()->wifiBtn->click();
        runWidget()->boxBtn->click();
        planning()->prepareBtn->click();
    }

    // The outline polygons of every block of a stream.
    static int outlinePolygons(const streamdecoder::Result &stream)
    {
        // Blocks of other kinds are skipped, so the result depends only on the shapes that are cut
        // as outlines.
        int polygons = 0;
        for (const streamdecoder::Block &block : stream.blocks)
            if (block.kind == streamdecoder::Block::Outline)
                polygons += block.outline.polygons.size();
        return polygons;
    }

private slots:
    // Each data row starts with a new window, connected to its own simulated machine.
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        sim.reset(new SimulatedMachine);
        QVERIFY(sim->isValid());
        app->window->controller->machineController->serialPortConnect(sim->portName());
        // Connecting does not make the machine ready at once, so the test waits for the status;
        // otherwise a later action could be held back for a reason other than the import.
        QTRY_COMPARE_WITH_TIMEOUT(app->window->machine->machineStatus.load(), int(Ready), 5000);
        // A job file left by an earlier run would make the check that nothing was written fail.
        QFile::remove(wifi::wifiJobFilePath());
    }
    // The window goes first, so that the program's side of the serial port is gone before the
    // simulated machine at its other end.
    void cleanup()
    {
        app.reset();
        sim.reset();
        QFile::remove(wifi::wifiJobFilePath());
    }

    void nothingIsSavedOrSentWhileAnImportComesIn_data()
    {
        // The value serves twice: it selects the menu action and dispatcher, and it is the suffix
        // of the drawing's file name, which the refusal text repeats.
        QTest::addColumn<QString>("kind");
        QTest::newRow("SVG") << QStringLiteral("svg");
        QTest::newRow("DXF") << QStringLiteral("dxf");
    }
    void nothingIsSavedOrSentWhileAnImportComesIn()
    {
        QFETCH(QString, kind);
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = central()->currentScene;
        // The plate is plotted as an outline so that it counts as one polygon in the decoded
        // streams, next to the imported squares.
        MV_DrawingItem *plate = app->addRect(QRectF(10, 10, 30, 20), QStringLiteral("plate"));
        plate->setPlotMode(PlotOutline);
        const QString documentPath = app->dir() + QStringLiteral("/plate.vtd");
        // The answer has to be queued before the action is triggered, because the file request is
        // answered from this list. Saving here gives the document its path and the name plate.vtd
        // that the refusals mention.
        prompts.fileAnswers << QStringList{documentPath};
        app->menu()->saveAsAction->trigger();
        const QByteArray savedBefore = ControllerFixture::contentOf(documentPath);
        QVERIFY(!savedBefore.isEmpty());
        scene->selectItems({plate});

        const QString drawing = app->dir() + QStringLiteral("/squares.") + kind;
        {
            // The inner scope closes the file, and so flushes it, before the import reads it.
            QFile file(drawing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kind == QLatin1String("svg") ? svgOfSquares(Shapes) : dxfOfSquares(Shapes));
        }
        QSignalSpy run(central(), &CentralWindowController::runProcessSignal);
        QSignalSpy card(central(), &CentralWindowController::sendToHWSignal);
        QSignalSpy box(central(), &CentralWindowController::boxProcessSignal);
        std::unique_ptr<QSignalSpy> landed;
        QObject *dispatch = nullptr;
        prompts.fileAnswers << QStringList{drawing};
        if (kind == QLatin1String("svg")) {
            dispatch = central()->svgImageImportDispatch;
            // The spy is made before the import starts, so the end of the import cannot be missed.
            // It is held by pointer because the two dispatchers are of different classes with
            // different signals.
            landed.reset(new QSignalSpy(central()->svgImageImportDispatch, &SvgImageImportDispatch::svgImportFinished));
            app->menu()->addSVGAction->trigger();
        } else {
            dispatch = central()->dxfImportDispatch;
            landed.reset(new QSignalSpy(central()->dxfImportDispatch, &DxfImportDispatch::dxfImportFinished));
            app->menu()->addDXFAction->trigger();
        }
        // The running import has to exist as a child of its dispatcher once the trigger returns;
        // the test hooks into it before its reading ends.
        auto *import = dispatch->findChild<StreamedImport *>();
        QVERIFY(import);

        // The moment the wait box closes: the user may press anything from now on.
        bool comingIn = false;
        bool boxClosed = false;
        // These baselines are taken after the import has asked for its file, so the differences
        // later come from the refused actions alone.
        const int messagesBefore = prompts.messages.size();
        const int fileRequestsBefore = prompts.fileRequests.size();
        const qint64 machineBefore = sim->received().size();
        // The handler only records what it finds, since a failing QVERIFY inside it would leave
        // the lambda and not the test. It captures locals by reference, so the signal has to come
        // before this function returns.
        connect(import, &StreamedImport::readingEnded, this, [&] {
            boxClosed = kind == QLatin1String("svg") ? !central()->svgImageImportDispatch->svgWaitBox
                                                     : !central()->dxfImportDispatch->dxfWaitBox;
            comingIn = SceneImport::stillComingInto(scene) != nullptr;
            pressEveryAction();
        });
        // The wait runs the event loop in which the reading ends, the handler presses the buttons
        // and the slices land.
        QVERIFY(landed->wait(60000));
        // Both flags start as false, so these checks also fail if readingEnded never came.
        QVERIFY(boxClosed);
        QVERIFY(comingIn);

        // Each action was refused, naming the file still coming in, and asked for nothing.
        const QList<Prompt::Message> refusals = prompts.messages.mid(messagesBefore);
        QCOMPARE(refusals.size(), 7);
        for (const Prompt::Message &refusal : refusals) {
            QCOMPARE(refusal.title, QStringLiteral("Still importing"));
            QCOMPARE(refusal.text, QStringLiteral("The file \"squares.%1\" is still being imported into \"plate.vtd\". "
                                                  "Try again once it is in.")
                                       .arg(kind));
        }
        // An unchanged count shows that Save As was refused before it asked for a file name.
        QCOMPARE(prompts.fileRequests.size(), fileRequestsBefore);
        // Nothing was written or sent.
        QCOMPARE(ControllerFixture::contentOf(documentPath), savedBefore);
        QVERIFY(!QFile::exists(wifi::wifiJobFilePath()));
        // Gives anything queued or delayed by the presses time to show up before the counts are
        // expected to be zero.
        QTest::qWait(200);
        QCOMPARE(run.count() + card.count() + box.count(), 0);
        QVERIFY(!central()->runDispatch->isPreparing());
        QCOMPARE(sim->received().size(), machineBefore);
        QVERIFY(!runWidget()->sendToHW->isChecked());
        QVERIFY(!planning()->wifiBtn->isChecked());
        QVERIFY(!planning()->previewGroupBox->isVisible());
        QVERIFY(runWidget()->runBtn->isEnabled() && runWidget()->boxBtn->isEnabled());

        // Landed, it is part of the document, and the same actions hold it.
        QVERIFY(!SceneImport::stillComingInto(scene));
        // The landed import leaves the document changed, so the clean stack after Save below is
        // the work of that save.
        QVERIFY(!scene->undoStack->isClean());
        prompts.messages.clear();

        app->menu()->saveAction->trigger();
        QVERIFY(scene->undoStack->isClean());
        MV_QGraphicsScene reopened(QRectF(-10000, -10000, 20000, 20000));
        {
            QFile file(documentPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QDataStream in(&file);
            // The layout of Qt types in a QDataStream depends on its version, so it is set before
            // anything is read.
            in.setVersion(QDataStream::Qt_5_6);
            in >> &reopened;
            QCOMPARE(in.status(), QDataStream::Ok);
        }
        // items() also returns children, so only parentless plot objects are kept. In ascending
        // order the plate comes first and the import last, as a single group holding all the
        // squares.
        QList<MV_PlotObject *> top;
        for (QGraphicsItem *item : reopened.items(Qt::AscendingOrder))
            if (!item->parentItem() && qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
                top << static_cast<MV_PlotObject *>(item->toGraphicsObject());
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.first()->name, QStringLiteral("plate"));
        QCOMPARE(top.last()->type(), int(ItemType::Group));
        QCOMPARE(static_cast<MV_GroupItem *>(top.last())->allChildren.size(), Shapes);

        // Run: the machine receives the plate and every square.
        runWidget()->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 60000);
        const QString stream = run.first().first().toString();
        // The header carries the length of the stream: a stream of 1234 characters is announced by
        // M1234e.
        const QByteArray header = QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return sim->received().contains(header); }, 20000));
        const int at = sim->received().lastIndexOf(header);
        // With the header at 100 and a stream of 1234 characters, the job is complete at 100 + 6 +
        // 1234 = 1340 bytes. Decoding sooner would see a cut stream.
        QVERIFY(sim->waitForBytes(at + header.size() + stream.size(), 60000));
        const QByteArray job = sim->received().mid(at + header.size(), stream.size());
        const streamdecoder::Result onMachine = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        // One polygon for the plate and one for each square: 20001.
        QCOMPARE(outlinePolygons(onMachine), 1 + Shapes);
        QTRY_VERIFY(runWidget()->runBtn->isEnabled());

        // The card, the WiFi job, Box and Preview start as well.
        runWidget()->sendToHW->click();
        QTRY_COMPARE_WITH_TIMEOUT(card.count(), 1, 60000);
        QCOMPARE(outlinePolygons(streamdecoder::decode(card.first().last().toString())), 1 + Shapes);
        // The next action is pressed only once the buttons are enabled again, since a click on a
        // disabled button does nothing.
        QTRY_VERIFY(runWidget()->runBtn->isEnabled());
        scene->selectAllItems();
        QSignalSpy wifiWritten(central()->runDispatch, &RunDispatch::wifiJobWritten);
        planning()->wifiBtn->click();
        // The second condition covers a job written during the click itself, before the wait
        // began.
        QVERIFY(wifiWritten.wait(60000) || !wifiWritten.isEmpty());
        QVERIFY(QFile::exists(wifi::wifiJobFilePath()));
        QTRY_VERIFY(runWidget()->boxBtn->isEnabled());
        runWidget()->boxBtn->click();
        QTRY_COMPARE(box.count(), 1);
        const QRectF framed = box.first().first().toRectF();
        // As drawn, the squares span x from 50 to 249 and the plate begins at 10, so a frame
        // around both is about 239 wide. The squares alone would give 199, so a width over 230
        // needs both.
        QVERIFY2(framed.contains(QRectF(10, 10, 30, 20)) && framed.width() > 230 && framed.height() > 390,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(framed.x()).arg(framed.y()).arg(framed.width()).arg(framed.height())));
        scene->selectAllItems();
        planning()->prepareBtn->click();
        QVERIFY(planning()->previewGroupBox->isVisible());
        // The messages were cleared after the landing, so a refusal found here would come from one
        // of the later actions.
        for (const Prompt::Message &message : qAsConst(prompts.messages))
            QVERIFY2(message.title != QLatin1String("Still importing"), qPrintable(message.text));
    }
};

VT_REGISTER_TEST(TestControllerImporting);
#include "tst_controller_importing.moc"
