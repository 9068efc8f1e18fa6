/*
 * Exercises RunDispatch without the application around it: plain widgets stand in for the overlay,
 * and init() builds the scene, layers tree and dispatcher anew for each test. A test fills the
 * tree, sets the toggles, starts a run or a box, and judges the outcome by signals, prompts and
 * the WiFi job file. Preparation is asynchronous: its data comes back through runDataArrived,
 * which init() feeds to runProcessCallBack(), and runToTheEnd() waits for that path. Refusals that
 * need no built job make initiateRunProcess() return false at once. One test adds a machine
 * controller and a simulated machine to follow the bytes further.
 */
#include "controller/rundispatch.h"
#include "job/performer.h"
#include "leftpanel/graphicstreewidget.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/wifitransfer.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// The button has no parent yet. init() puts it under the window, which then deletes it.
QPushButton *checkable()
{
    auto *b = new QPushButton;
    b->setCheckable(true);
    return b;
}

} // namespace

// Machine stays unconnected except in the last test, so elsewhere a job counts as sent once its
// signal is emitted or its file is written.
class TestRunDispatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<GraphicsTreeWidget> tree;
    std::unique_ptr<Machine> machine;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RunDispatch> dispatch;
    std::unique_ptr<QTemporaryDir> dir;

    // The item needs both places: the scene holds it, while the run and the box find their objects
    // through the tree's rows. Without the row the text would be missing from the job and from the
    // prompts.
    MV_TextItem *addText(const QPointF &at)
    {
        auto *text = new MV_TextItem("Hello", "Text", QTransform::fromTranslate(at.x(), at.y()));
        scene->addItem(text);
        tree->addTopLevelItem(new MV_TreeItem(text));
        return text;
    }

    // The transform is the identity, so r is also the rectangle expected in the stream and in the
    // frame. The default mode yields a single outline block.
    MV_DrawingItem *addDrawing(const QRectF &r, int plotMode = PlotOutline)
    {
        auto *d = new MV_DrawingItem(rectPath(r), "rect", QTransform());
        d->setPlotMode(plotMode);
        scene->addItem(d);
        tree->addTopLevelItem(new MV_TreeItem(d));
        return d;
    }

    // The WiFi job file byte for byte (every byte is one character); empty when there is none.
    QString wifiFileText() const
    {
        QFile file(dispatch->wifiFilePath);
        // Opened without the Text flag, which would drop the CR of each CR LF pair and so damage
        // image payloads.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        return QString::fromLatin1(bytes.constData(), bytes.size());
    }

    // A run from the Run button to the dispatch of its stream.
    void runToTheEnd()
    {
        // The spy exists before the run starts, so even an early completion is recorded.
        QSignalSpy completed(dispatch.get(), &RunDispatch::runProcessCompleted);
        dispatch->initiateRunProcess(tree.get(), scene.get());
        // Stands in for the ignored return value: a run that was refused at once leaves the button
        // enabled and fails here. A failed check leaves only this helper, so the calling test goes
        // on with its own checks.
        QVERIFY(!dispatch->runBtn->isEnabled());
        // wait() reports only a signal that arrives while it is waiting; the second condition
        // accepts one that came before.
        QVERIFY(completed.wait(20000) || !completed.isEmpty());
        // The button comes back once the run is over, prompts included, so callers can check the
        // final state right away.
        QTRY_VERIFY(dispatch->runBtn->isEnabled());
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void init()
    {
        // The scene rectangle is the work area that designs are measured against, 610 wide and 458
        // high.
        scene.reset(new MV_QGraphicsScene(QRectF(0, 0, 610, 458)));
        tree.reset(new GraphicsTreeWidget(scene.get()));
        machine.reset(new Machine);
        window.reset(new QWidget);
        dir.reset(new QTemporaryDir);
        // The dispatcher gets its widgets through plain pointers set one by one below. They all
        // have to be in place before a run or a box starts.
        dispatch.reset(new RunDispatch(window.get()));
        dispatch->runBtn = new QPushButton(window.get());
        dispatch->boxBtn = new QPushButton(window.get());
        dispatch->sendToHW = checkable();
        dispatch->sendToHW->setParent(window.get());
        dispatch->wifiBtn = checkable();
        dispatch->wifiBtn->setParent(window.get());
        dispatch->laserSlider = new QSlider(window.get());
        dispatch->laserSlider->setRange(0, 100);
        dispatch->travelSpeedCombo = new QComboBox(window.get());
        // The box test picks "150" by its text, which works on a combo box that is not editable
        // only if the entry is in this list.
        dispatch->travelSpeedCombo->addItems(QString("10,20,30,50,100,150,300").split(','));
        dispatch->dialogParent = window.get();
        dispatch->machine = machine.get();
        // The file does not exist at first, so finding it after a run means that this run wrote
        // it.
        dispatch->wifiFilePath = dir->filePath("wifiFile.txt");
        // The controller forwards the stream with the current layers tree.
        connect(dispatch.get(), &RunDispatch::runDataArrived, dispatch.get(),
                [this](const QString &data) { dispatch->runProcessCallBack(data); });
    }
    void cleanup()
    {
        // The dispatcher goes first because it points to the widgets and the machine. The tree was
        // built on the scene and goes before it.
        dispatch.reset();
        window.reset();
        tree.reset();
        scene.reset();
        machine.reset();
        dir.reset();
    }

    void workAreaChecks_data()
    {
        QTest::addColumn<QRectF>("design");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("inside") << QRectF(0, 0, 100, 100) << "";
        // The origin may fall slightly below zero, as rounding can cause: -0.005 passes, while
        // -0.02 two rows further down is refused.
        QTest::newRow("origin just below zero passes") << QRectF(-0.005, 5, 10, 10) << "";
        QTest::newRow("negative origin") << QRectF(-0.02, 5, 10, 10) << "Negative Origin Detected!";
        QTest::newRow("negative y") << QRectF(5, -1, 10, 10) << "Negative Origin Detected!";
        QTest::newRow("wider than the area") << QRectF(0, 0, 611, 10) << "Workspace exceeded!";
        QTest::newRow("taller than the area") << QRectF(0, 0, 10, 459) << "Workspace exceeded!";
        // Width and height would fit on their own, but 400 + 300 = 700 lies beyond 610. Position
        // and size have to be checked together.
        QTest::newRow("reaching beyond the area") << QRectF(400, 0, 300, 200) << "Workspace exceeded!";
        // The far corner is (310 + 300, 258 + 200) = (610, 458), exactly the work area's corner,
        // so the limit itself still belongs to the area.
        QTest::newRow("ending on the edge") << QRectF(310, 258, 300, 200) << "";
    }
    void workAreaChecks()
    {
        QFETCH(QRectF, design);
        QFETCH(QString, refusal);
        PromptRecorder prompts;
        addDrawing(design);
        QSignalSpy sent(dispatch.get(), &RunDispatch::runProcessSignal);
        runToTheEnd();
        if (refusal.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(sent.count(), 1);
            QVERIFY(streamdecoder::decode(sent.first().first().toString()).ok);
        } else {
            // A refusal is a single prompt with no signal. The run still completes, as
            // runToTheEnd() has already checked.
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, refusal);
            QCOMPARE(sent.count(), 0);
        }
        // Accepted or refused, the box button must be usable again afterwards.
        QVERIFY(dispatch->boxBtn->isEnabled());
    }

    // Where a prepared job goes: the WiFi job file first, the card second, else the serial run;
    // every refusal unchecks both toggles.
    void routing_data()
    {
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QRectF>("design");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("wifiAfter");
        QTest::addColumn<bool>("cardAfter");
        // The first design fits. The second starts left of the origin, and the third ends at 600 +
        // 20 = 620, beyond the 610 wide area.
        const QRectF inside(0, 0, 10, 10), negative(-5, 0, 10, 10), beyond(600, 0, 20, 10);
        QTest::newRow("serial run") << false << false << inside << "serial" << false << false;
        QTest::newRow("card") << false << true << inside << "card" << false << false;
        // After a successful job the WiFi toggle stays checked, while the card toggle in the row
        // above is released.
        QTest::newRow("wifi") << true << false << inside << "wifi" << true << false;
        // The card toggle stays checked too, because the job went by WiFi and the card route was
        // not used.
        QTest::newRow("wifi before card") << true << true << inside << "wifi" << true << true;
        QTest::newRow("serial refused") << false << false << negative << "" << false << false;
        QTest::newRow("card refused: negative origin") << false << true << negative << "" << false << false;
        QTest::newRow("wifi refused: workspace") << true << false << beyond << "" << false << false;
        QTest::newRow("both refused") << true << true << negative << "" << false << false;
    }
    // All four signals are watched in every row, so a job that takes the wrong way, two ways, or
    // the right way twice is noticed.
    void routing()
    {
        QFETCH(bool, wifi);
        QFETCH(bool, card);
        QFETCH(QRectF, design);
        QFETCH(QString, destination);
        QFETCH(bool, wifiAfter);
        QFETCH(bool, cardAfter);
        PromptRecorder prompts;
        addDrawing(design);
        dispatch->wifiBtn->setChecked(wifi);
        dispatch->sendToHW->setChecked(card);
        QSignalSpy serial(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy toCard(dispatch.get(), &RunDispatch::sendToHWSignal);
        QSignalSpy written(dispatch.get(), &RunDispatch::wifiJobWritten);
        QSignalSpy wifiRefused(dispatch.get(), &RunDispatch::wifiJobRefused);
        runToTheEnd();
        // The comparison turns into 1 for the row's own destination and 0 for the others; a
        // refused row expects 0 from all three.
        QCOMPARE(serial.count(), int(destination == "serial"));
        QCOMPARE(toCard.count(), int(destination == "card"));
        QCOMPARE(written.count(), int(destination == "wifi"));
        QCOMPARE(QFile::exists(dispatch->wifiFilePath), destination == "wifi");
        // A written file must also count as a fresh job for the WiFi transfer, and a missing one
        // must not.
        QCOMPARE(wifi::isFreshJobFile(dispatch->wifiFilePath), destination == "wifi");
        // The refusal is announced only if WiFi was chosen; a refused serial or card job does not
        // emit it.
        QCOMPARE(wifiRefused.count(), int(wifi && destination.isEmpty()));
        QCOMPARE(prompts.messages.size(), int(destination.isEmpty()));
        QCOMPARE(dispatch->wifiBtn->isChecked(), wifiAfter);
        QCOMPARE(dispatch->sendToHW->isChecked(), cardAfter);
        QVERIFY(!dispatch->isPreparing());
    }

    // While a run is prepared nothing can start a second one or change where it goes.
    void secondClickStartsNothing()
    {
        addDrawing(QRectF(0, 0, 10, 10));
        QSignalSpy serial(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy completed(dispatch.get(), &RunDispatch::runProcessCompleted);
        QVERIFY(dispatch->initiateRunProcess(tree.get(), scene.get()));
        // The guarded pointer turns null if the Performer is deleted, so it cannot match a
        // replacement by way of a reused address.
        const QPointer<Performer> first = dispatch->performer;
        for (QAbstractButton *b : {dispatch->runBtn, dispatch->boxBtn, dispatch->sendToHW, dispatch->wifiBtn})
            QVERIFY2(!b->isEnabled(), "a button that starts or routes a run stays enabled");
        QVERIFY(dispatch->isPreparing());
        // The guard sits in the call itself and not only in the disabled buttons, so a start from
        // code is refused as well.
        QVERIFY(!dispatch->initiateRunProcess(tree.get(), scene.get()));
        QSignalSpy box(dispatch.get(), &RunDispatch::boxProcessSignal);
        dispatch->initiateBoxProcess(tree.get());
        QCOMPARE(box.count(), 0);
        // Still the same Performer: the refused second start did not replace the one at work.
        QCOMPARE(dispatch->performer, first);
        QVERIFY(completed.wait(20000) || !completed.isEmpty());
        QTRY_COMPARE(serial.count(), 1);
        for (QAbstractButton *b : {dispatch->runBtn, dispatch->boxBtn, dispatch->sendToHW, dispatch->wifiBtn})
            QVERIFY(b->isEnabled());
        // The guard is lifted once the first run is over, so a new start is accepted.
        QVERIFY(dispatch->initiateRunProcess(tree.get(), scene.get()));
        // Two signals for three starts: the first and the last run were sent, the one in between
        // left nothing behind. Waiting for it also lets the run finish before cleanup() deletes
        // the dispatcher.
        QTRY_COMPARE(serial.count(), 2);
    }

    void hiddenObjectsAreNotCounted()
    {
        PromptRecorder prompts;
        addDrawing(QRectF(10, 10, 20, 20));
        // This rectangle would break both limits, with an origin at -50 and a size of 2000. No
        // prompt therefore means that hidden objects are not measured, and the single block below
        // that they are not cut.
        addDrawing(QRectF(-50, -50, 2000, 2000))->setVisible(false);
        QSignalSpy sent(dispatch.get(), &RunDispatch::runProcessSignal);
        runToTheEnd();
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(sent.count(), 1);
        QCOMPARE(streamdecoder::decode(sent.first().first().toString()).blocks.size(), 1);
    }

    // A job with nothing to engrave or cut says so, sends nothing and writes no job file,
    // whichever way it was to go.
    void jobHoldingNothingSendsNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("expectedText");
        // Each kind of document is tried on each route, nine rows in all, since refusing early
        // must not depend on where the job would have gone.
        for (const char *route : {"serial", "card", "wifi"}) {
            const QString r = QLatin1String(route);
            QTest::newRow(qPrintable("empty document, " + r)) << "" << r << "The document shows no object.";
            QTest::newRow(qPrintable("text alone, " + r)) << "text" << r << "Text \u201cHello\u201d";
            QTest::newRow(qPrintable("white image, " + r)) << "white image" << r << "no dark pixel";
        }
    }
    void jobHoldingNothingSendsNothing()
    {
        QFETCH(QString, document);
        QFETCH(QString, route);
        QFETCH(QString, expectedText);
        PromptRecorder prompts;
        if (document == "text") {
            addText(QPointF(20, 20));
        } else if (document == "white image") {
            QImage white(40, 40, QImage::Format_Grayscale8);
            white.fill(255);
            auto *item = new MV_ImageItem(white, "white", QTransform::fromTranslate(10, 10));
            scene->addItem(item);
            tree->addTopLevelItem(new MV_TreeItem(item));
        }
        dispatch->wifiBtn->setChecked(route == "wifi");
        dispatch->sendToHW->setChecked(route == "card");
        QSignalSpy serial(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy toCard(dispatch.get(), &RunDispatch::sendToHWSignal);
        QSignalSpy written(dispatch.get(), &RunDispatch::wifiJobWritten);
        QSignalSpy wifiRefused(dispatch.get(), &RunDispatch::wifiJobRefused);
        // An empty document or a lone text is recognised from the objects themselves. The call
        // then returns false and no completion follows, so runToTheEnd() would wait in vain.
        if (document == "white image")
            runToTheEnd();  // only the built job shows it holds nothing
        else
            QVERIFY(!dispatch->initiateRunProcess(tree.get(), scene.get()));
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Nothing to cut"));
        QVERIFY2(prompts.messages.first().text.contains(expectedText), qPrintable(prompts.messages.first().text));
        // The prompt quotes text that comes from the document. As plain text, something like "<b>"
        // in it is shown as typed and not read as markup.
        QCOMPARE(prompts.messages.first().textFormat, Qt::PlainText);
        if (document == "text")
            QVERIFY(prompts.messages.first().text.contains("Text to Outline or Text to Image"));
        QCOMPARE(serial.count() + toCard.count() + written.count(), 0);
        QVERIFY(!QFile::exists(dispatch->wifiFilePath));
        // The WiFi side hears of the refusal even when no preparation was started.
        QCOMPARE(wifiRefused.count(), int(route == "wifi"));
        // Both toggles are released, so the next job does not go to a route left over from this
        // one.
        QVERIFY(!dispatch->wifiBtn->isChecked() && !dispatch->sendToHW->isChecked());
        QVERIFY(!dispatch->isPreparing());
        QVERIFY(dispatch->runBtn->isEnabled() && dispatch->boxBtn->isEnabled());
    }

    // Text is not engraved as text: the job names the texts it leaves out (beside the design or
    // inside a group) and the user goes on or cancels. Going on sends the rectangle alone, and
    // the text, lying left of the origin, does not refuse the job.
    void leftOutTextIsNamedAndTheUserChooses_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("noun");
        QTest::newRow("run, go on") << "serial" << false << true << "The run";
        QTest::newRow("run, cancel") << "serial" << false << false << "The run";
        QTest::newRow("card, go on") << "card" << false << true << "The job for the machine's card";
        QTest::newRow("card, cancel") << "card" << false << false << "The job for the machine's card";
        QTest::newRow("wifi, go on") << "wifi" << false << true << "The WiFi job";
        QTest::newRow("wifi, cancel") << "wifi" << false << false << "The WiFi job";
        QTest::newRow("text inside a group, go on") << "serial" << true << true << "The run";
    }
    // One prompt is expected in each row, and its answer decides between a job that holds the
    // rectangle alone and no job at all. The noun at the start of the message tells the user which
    // route is meant.
    void leftOutTextIsNamedAndTheUserChooses()
    {
        QFETCH(QString, route);
        QFETCH(bool, inGroup);
        QFETCH(bool, goOn);
        QFETCH(QString, noun);
        PromptRecorder prompts;
        // Queued before the start, because the question is asked inside initiateRunProcess().
        prompts.answers << (goOn ? QMessageBox::Ok : QMessageBox::Cancel);
        // Here the tree has a single row, the group. The text is named only if the search goes
        // down into the group's children.
        if (inGroup) {
            auto *text = new MV_TextItem("Hello", "Text", QTransform::fromTranslate(-40, -30));
            auto *group = new MV_GroupItem({new MV_DrawingItem(rectPath(QRectF(10, 20, 150, 90)), "rect", QTransform()),
                                            text},
                                           "group", QTransform());
            group->setPlotMode(PlotOutline);
            scene->addItem(group);
            tree->addTopLevelItem(new MV_TreeItem(group));
        } else {
            addDrawing(QRectF(10, 20, 150, 90));
            addText(QPointF(-40, -30));
        }
        dispatch->wifiBtn->setChecked(route == "wifi");
        dispatch->sendToHW->setChecked(route == "card");
        QSignalSpy serial(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy toCard(dispatch.get(), &RunDispatch::sendToHWSignal);
        QSignalSpy written(dispatch.get(), &RunDispatch::wifiJobWritten);
        // After Ok the run goes its normal asynchronous way. After Cancel the call returns false,
        // with nothing to wait for.
        if (goOn)
            runToTheEnd();
        else
            QVERIFY(!dispatch->initiateRunProcess(tree.get(), scene.get()));

        QCOMPARE(prompts.messages.size(), 1);
        const Prompt::Message &asked = prompts.messages.first();
        QCOMPARE(asked.title, QStringLiteral("Text left out"));
        QVERIFY2(asked.text.startsWith(noun + " leaves out 1 text object"), qPrintable(asked.text));
        QVERIFY(asked.text.contains("Text \u201cHello\u201d"));
        QVERIFY(asked.text.contains("Text to Outline or Text to Image"));
        QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // Cancel is the default, so a hasty Enter sends nothing.
        QCOMPARE(asked.defaultButton, QMessageBox::Cancel);

        QCOMPARE(serial.count(), int(goOn && route == "serial"));
        QCOMPARE(toCard.count(), int(goOn && route == "card"));
        QCOMPARE(written.count(), int(goOn && route == "wifi"));
        QVERIFY(!dispatch->isPreparing());
        QVERIFY(dispatch->runBtn->isEnabled());
        if (!goOn) {
            // Cancelling resets the toggles just as a refusal does.
            QVERIFY(!dispatch->wifiBtn->isChecked() && !dispatch->sendToHW->isChecked());
            QVERIFY(!QFile::exists(dispatch->wifiFilePath));
            return;
        }
        QString stream;
        QRectF frame;
        // The frame travels differently on each route: a serial run has none, the card signal
        // carries it as its first argument, and the WiFi file has it in the line before the
        // stream.
        if (route == "serial") {
            stream = serial.first().first().toString();
        } else if (route == "card") {
            frame = toCard.first().at(0).toRectF();
            stream = toCard.first().at(1).toString();
        } else {
            const QString text = wifiFileText();
            const streamdecoder::FrameLine line = streamdecoder::decodeFrameLine(text);
            QVERIFY(line.ok);
            frame = QRectF(line.x, line.y, line.width, line.height);
            // The decoder reports the length of the frame line, so the stream is everything behind
            // it.
            stream = text.mid(line.length);
        }
        const streamdecoder::Result r = streamdecoder::decode(stream);
        QVERIFY2(r.ok, qPrintable(r.describe()));
        QCOMPARE(r.blocks.size(), 1);
        QCOMPARE(r.blocks.first().outline.polygons.size(), 1);
        // The rectangle is unchanged and is the only polygon. With the text included, the bounds
        // would begin left of and above the origin.
        QCOMPARE(r.blocks.first().outline.polygons.first().boundingRect(), QRectF(10, 20, 150, 90));
        if (route != "serial")
            QCOMPARE(frame, QRectF(10, 20, 150, 90));
    }

    // This error turns up only while the job is being built, so the run starts, completes and then
    // has to restore everything: toggle, error flag, wait box and buttons.
    void runModeErrorRefusesAndResets()
    {
        PromptRecorder prompts;
        auto *d = addDrawing(QRectF(0, 0, 10, 10));
        d->setPath(QPainterPath());  // an outline without polygon
        dispatch->sendToHW->setChecked(true);
        QSignalSpy sent(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy hw(dispatch.get(), &RunDispatch::sendToHWSignal);
        runToTheEnd();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Run Mode Error"));
        QCOMPARE(prompts.messages.first().text, QStringLiteral("Change the mode and run again."));
        QCOMPARE(sent.count() + hw.count(), 0);
        QVERIFY(!dispatch->sendToHW->isChecked());
        QVERIFY(!dispatch->runModeError);
        QVERIFY(dispatch->waitBox == nullptr);

        // The next run starts with the flag cleared.
        d->setPath(rectPath(QRectF(0, 0, 10, 10)));
        runToTheEnd();
        // The card toggle was released by the failed run, so this one leaves as a serial run.
        QCOMPARE(sent.count(), 1);
        // Still the one message from the first run; the second raised none.
        QCOMPARE(prompts.messages.size(), 1);
    }

    void sendToHardwareCarriesTheDesignRect()
    {
        addDrawing(QRectF(1, 2, 3, 4));
        dispatch->sendToHW->setChecked(true);
        QSignalSpy hw(dispatch.get(), &RunDispatch::sendToHWSignal);
        runToTheEnd();
        QCOMPARE(hw.count(), 1);
        // The rectangle goes out as numbers, not yet rounded to the two decimals of the header
        // text.
        QCOMPARE(hw.first().at(0).toRectF(), QRectF(1, 2, 3, 4));
        QVERIFY(streamdecoder::decode(hw.first().at(1).toString()).ok);
        QVERIFY(!dispatch->sendToHW->isChecked());
    }

    // Compares the written file with the item's own commands, so a byte that is changed, added or
    // lost on the way to the disk shows up.
    void wifiFileHoldsFrameLineAndStream()
    {
        // An image whose payload holds the codes of CR and LF: they must survive as they are.
        QImage image(16, 4, QImage::Format_Grayscale8);
        image.fill(20);  // code 10
        image.scanLine(1)[3] = 26;  // code 13
        auto *item = new MV_ImageItem(image, "img", QTransform::fromTranslate(12.5, 7));
        scene->addItem(item);
        tree->addTopLevelItem(new MV_TreeItem(item));
        dispatch->wifiBtn->setChecked(true);
        // Both toggles are set on purpose: WiFi takes the job, and the card toggle must come
        // through untouched.
        dispatch->sendToHW->setChecked(true);
        QSignalSpy sent(dispatch.get(), &RunDispatch::runProcessSignal);
        QSignalSpy hw(dispatch.get(), &RunDispatch::sendToHWSignal);
        runToTheEnd();
        QCOMPARE(sent.count() + hw.count(), 0);
        QVERIFY(dispatch->sendToHW->isChecked());
        QVERIFY(dispatch->wifiBtn->isChecked());

        const QString text = wifiFileText();
        const streamdecoder::FrameLine frame = streamdecoder::decodeFrameLine(text);
        QVERIFY(frame.ok);
        // The 16 x 4 pixel image at (12.5, 7) gives a 16 x 4 frame, one unit per pixel, with each
        // number written to two decimals.
        QVERIFY(text.startsWith("B12.50y7.00w16.00h4.00s100.00l0.00e"));
        const QString stream = text.mid(frame.length);
        // A file written in text mode would gain a CR before each LF on Windows and fail this
        // comparison.
        QCOMPARE(stream, "H" + item->infillCommands.join(QString()) + "x0y0s20e");
        const streamdecoder::Result r = streamdecoder::decode(stream);
        QVERIFY2(r.ok, qPrintable(r.describe()));
        QVERIFY(text.contains('\r') && text.contains('\n'));
    }

    // A job file from an earlier run must not survive a refusal, or it could be taken for the job
    // that was just refused.
    void refusedWifiRunLeavesNoStaleFile()
    {
        PromptRecorder prompts;
        QFile stale(dispatch->wifiFilePath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("Bold job");
        // Closing writes the buffered bytes out and lets go of the file, which must not be open if
        // it is to be deleted on each platform.
        stale.close();
        addDrawing(QRectF(-5, 0, 10, 10));
        dispatch->wifiBtn->setChecked(true);
        runToTheEnd();
        QVERIFY(prompts.sawText("Negative Origin Detected!"));
        QVERIFY(!QFile::exists(dispatch->wifiFilePath));
    }

    void wifiWriteFailureIsReported()
    {
        PromptRecorder prompts;
        // Opening a file for writing does not create the folders above it, so the write is bound
        // to fail.
        dispatch->wifiFilePath = dir->filePath("missing/folder/wifiFile.txt");
        addDrawing(QRectF(0, 0, 10, 10));
        dispatch->wifiBtn->setChecked(true);
        runToTheEnd();
        // The run still completes after the failed write. The user gets a single message, and it
        // names the file.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Critical);
        QVERIFY(prompts.messages.first().text.contains("wifiFile.txt"));
    }

    void waitBoxIsShownDuringPreparation()
    {
        addDrawing(QRectF(0, 0, 10, 10));
        bool shown = false;
        // Connected after the slot from init(), so it is called second. The wait box must
        // therefore still be visible when runProcessCallBack() has returned.
        connect(dispatch.get(), &RunDispatch::runDataArrived, dispatch.get(),
                [&] { shown = dispatch->waitBox && dispatch->waitBox->isVisible(); });
        runToTheEnd();
        QVERIFY(shown);
        // Gone once the run is over; the member is reset too, so nothing keeps pointing to a
        // closed box.
        QVERIFY(dispatch->waitBox == nullptr);
    }

    void boxEmitsTheFrameRectangle()
    {
        PromptRecorder prompts;
        QSignalSpy box(dispatch.get(), &RunDispatch::boxProcessSignal);
        // An empty document has nothing to frame.
        dispatch->initiateBoxProcess(tree.get());
        QCOMPARE(box.count(), 0);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Nothing to frame"));

        addDrawing(QRectF(5, 6, 10, 20));
        addDrawing(QRectF(20, 30, 5, 5));
        // Counted in, this hidden rectangle would move the frame's corner to (-100, -100).
        addDrawing(QRectF(-100, -100, 5, 5))->setVisible(false);
        dispatch->laserSlider->setValue(37);
        dispatch->travelSpeedCombo->setCurrentText("150");
        dispatch->initiateBoxProcess(tree.get());
        QCOMPARE(box.count(), 1);
        // The two visible rectangles span x from 5 to 25 and y from 6 to 35, which makes a frame
        // of 20 x 29 at (5, 6).
        QCOMPARE(box.last().at(0).toRectF(), QRectF(5, 6, 20, 29));
        // The laser value comes second and the travel speed third. Different numbers are set so
        // that a swap would be noticed.
        QCOMPARE(box.last().at(1).toInt(), 37);
        QCOMPARE(box.last().at(2).toInt(), 150);
        // A box leaves no run in progress, so both buttons are usable as soon as the call returns.
        QVERIFY(dispatch->runBtn->isEnabled() && dispatch->boxBtn->isEnabled());
        QCOMPARE(prompts.messages.size(), 1);
    }

    // Box frames what the job holds: a text beside the design is named, and left out of the
    // frame when the user goes on; a text alone leaves nothing to frame.
    void boxFramesWhatTheJobHolds_data()
    {
        QTest::addColumn<bool>("withRectangle");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("title");
        QTest::newRow("rectangle and text, go on") << true << true << "Text left out";
        QTest::newRow("rectangle and text, cancel") << true << false << "Text left out";
        QTest::newRow("text alone") << false << true << "Nothing to frame";
    }
    // The box is handled within the call, so prompt and signal are checked without waiting.
    void boxFramesWhatTheJobHolds()
    {
        QFETCH(bool, withRectangle);
        QFETCH(bool, goOn);
        QFETCH(QString, title);
        PromptRecorder prompts;
        prompts.answers << (goOn ? QMessageBox::Ok : QMessageBox::Cancel);
        if (withRectangle)
            addDrawing(QRectF(10, 20, 150, 90));
        // The text starts at y = 150, below the rectangle's lower edge at 110, so a frame that
        // took it in would be larger than 150 x 90.
        addText(QPointF(30, 150));
        QSignalSpy box(dispatch.get(), &RunDispatch::boxProcessSignal);
        dispatch->initiateBoxProcess(tree.get());
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, title);
        QVERIFY(prompts.messages.first().text.contains("Text \u201cHello\u201d"));
        // Of the three rows only the first emits: cancelling stops the box, and a text alone has
        // nothing to frame whatever the answer.
        QCOMPARE(box.count(), int(withRectangle && goOn));
        if (!box.isEmpty())
            QCOMPARE(box.first().first().toRectF(), QRectF(10, 20, 150, 90));
        QVERIFY(dispatch->runBtn->isEnabled() && dispatch->boxBtn->isEnabled());
    }

    // Rows are ordered by rising plot mode, and rows of the same mode keep their order. The modes
    // 3, 1, 2, 1 put items 1 and 3 first, then item 2, then item 0.
    void sortingGroupsRowsByPlotMode()
    {
        const QList<int> modes{3, 1, 2, 1};
        QList<MV_DrawingItem *> items;
        for (int i = 0; i < modes.size(); ++i)
            items << addDrawing(QRectF(i, i, 1, 1), modes[i]);
        sortTreeByPlotMode(tree.get());
        QList<MV_PlotObject *> order = visibleTopLevelObjects(tree.get());
        QCOMPARE(order, (QList<MV_PlotObject *>{items[1], items[3], items[2], items[0]}));
        // The stacking order is renumbered from 0 to match the rows, so scene and tree agree after
        // sorting.
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(order[i]->zValue(), qreal(i));
    }

    void runAndCardJobReachTheSimulatedMachine_data()
    {
        QTest::addColumn<bool>("toCard");
        QTest::newRow("run") << false;
        QTest::newRow("send to the card") << true;
    }
    void runAndCardJobReachTheSimulatedMachine()
    {
        QFETCH(bool, toCard);
        PromptRecorder prompts;
        SimulatedMachine sim;
        QVERIFY(sim.isValid());
        // Declared after sim and so destroyed before it, which means the controller is gone before
        // the port it uses.
        MachineController controller(machine.get(), nullptr, nullptr);
        // The queued connection starts the serial run from the event loop, after the dispatcher's
        // emit has returned. The card connection leaves the type to Qt.
        connect(dispatch.get(), &RunDispatch::runProcessSignal, &controller,
                &MachineController::runProcess, Qt::QueuedConnection);
        connect(dispatch.get(), &RunDispatch::sendToHWSignal, &controller,
                &MachineController::sendFileViaSerialPort);
        controller.serialPortConnect(sim.portName());
        QTRY_COMPARE_WITH_TIMEOUT(machine->machineStatus.load(), int(Ready), 5000);

        QImage image(300, 200, QImage::Format_Grayscale8);
        // The gradient changes from pixel to pixel, which keeps the raster data long enough to be
        // sent in several pieces.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                image.scanLine(y)[x] = uchar((x + 3 * y) % 256);
        // Scaled by 0.2, the 300 x 200 pixels cover 60 x 40, the size that stands in the card
        // header below.
        auto *item = new MV_ImageItem(image, "img", QTransform::fromScale(0.2, 0.2));
        scene->addItem(item);
        tree->addTopLevelItem(new MV_TreeItem(item));
        // The rectangle ends at (40, 30), inside the image's 60 x 40, so it adds a hatch and an
        // outline block without changing the frame.
        addDrawing(QRectF(10, 10, 30, 20), PlotFillAndOutline);
        dispatch->sendToHW->setChecked(toCard);
        // The two signals have different argument lists, so their member pointers have no common
        // type to choose from here. The string form does.
        QSignalSpy sent(dispatch.get(), toCard ? SIGNAL(sendToHWSignal(QRectF, QString))
                                               : SIGNAL(runProcessSignal(QString)));
        runToTheEnd();
        QCOMPARE(sent.count(), 1);
        const QString stream = sent.first().last().toString();
        QVERIFY(stream.size() > 51200);  // more than one chunk

        const QByteArray header = toCard ? QStringLiteral("N%1x0.00y0.00w60.00h40.00e").arg(stream.size()).toLatin1()
                                         : QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(sim.waitForBytes(header.size(), 20000));
        const int at = sim.received().indexOf(header);
        QVERIFY(at >= 0);
        // Bytes from connecting may come before the header, so its position counts towards the
        // total to wait for.
        QVERIFY(sim.waitForBytes(at + header.size() + stream.size(), 20000));
        const QByteArray received = sim.received();
        const QByteArray job = received.mid(at + header.size(), stream.size());
        // Byte for byte equality shows that sending in pieces neither lost, doubled nor reordered
        // anything.
        QCOMPARE(job, stream.toLatin1());
        const streamdecoder::Result onMachine = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        const streamdecoder::Result sentJob = streamdecoder::decode(stream);
        QVERIFY2(onMachine.ok, qPrintable(onMachine.describe()));
        // One raster block for the image, then the rectangle's hatch and its outline.
        QCOMPARE(onMachine.blocks.size(), 3);
        QCOMPARE(onMachine.blocks.size(), sentJob.blocks.size());
        QCOMPARE(onMachine.blocks[0].fill.rows.size(), sentJob.blocks[0].fill.rows.size());
        QCOMPARE(onMachine.blocks[2].outline.polygons, sentJob.blocks[2].outline.polygons);
        QVERIFY(prompts.messages.isEmpty());
    }
};

VT_REGISTER_TEST(TestRunDispatch);
#include "tst_run_dispatch.moc"
