// The road from the window to the machine: the port list offers the simulated machine, Connect
// reaches the control page, a drawn rectangle is run from the run overlay and arrives byte for
// byte, the machine's progress moves the panel, and Disconnect or a lost line end the link.
#include "../canvas/canvasevents.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "machinepanelfixture.h"
#include "model/mv_drawingitem.h"
#include "tools/toppanel.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>

class TestPanelRoad : public QObject
{
    Q_OBJECT

    // Draws a rectangle with the top panel's tool: two clicks on the canvas.
    static MV_DrawingItem *drawRectangle(PanelApp &app, const QPointF &from, const QPointF &to)
    {
        auto *tool = app.window->centralWidget->topPanel->findChild<MV_QToolButton *>(QStringLiteral("drawRectBtn"));
        if (!tool)
            return nullptr;
        QTest::mouseClick(tool, Qt::LeftButton);
        MV_QGraphicsView *view = app.central()->currentView;
        view->setTransform(QTransform::fromScale(3, 3));
        view->centerOn((from + to) / 2);
        for (const QPointF &p : {from, to}) {
            const QPoint at = view->mapFromScene(p);
            canvastest::sendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            canvastest::sendMouse(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            canvastest::sendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        }
        MV_DrawingItem *drawn = nullptr;
        for (QGraphicsItem *item : app.central()->currentScene->items())
            if (item->type() == ItemType::Drawing)
                drawn = static_cast<MV_DrawingItem *>(item);
        return drawn;
    }

    // Connected from the machine panel, with a 40 x 30 mm square in the document.
    static MV_DrawingItem *connectWithASquare(PanelApp &app)
    {
        QTest::mouseClick(app.tabs()->settingsAndMachineWidget->machineBtn, Qt::LeftButton);
        if (!app.connectFromPanel())
            return nullptr;
        QPainterPath square;
        square.addRect(20, 20, 40, 30);
        return app.central()->currentScene->addDrawingItem(square, QStringLiteral("square"));
    }

private slots:
    void wholeRoadAgainstTheSimulatedMachine()
    {
        PanelApp app;
        PromptRecorder prompts;
        QVERIFY(app.sim->isValid());
        QTest::mouseClick(app.tabs()->settingsAndMachineWidget->machineBtn, Qt::LeftButton);

        // Disconnected page: the model's picture and the port list with the machine's port.
        QVERIFY(app.onDisconnectedPage());
        QVERIFY(!app.connectBox()->pictureLabel->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(app.connectBox()->serialCombo->currentText(), app.sim->portName());
        QVERIFY(app.connectBox()->serialConnectBtn->isEnabled());
        QVERIFY(!app.runWidget()->isVisible());
        for (const char *theme : {"Black", "White"}) {
            app.window->controller->themeSelectionChanged(QLatin1String(theme));
            app.saveShot(QStringLiteral("machine-panel-disconnected-%1.png").arg(QLatin1String(theme)));
        }

        // Connect sends "*"; the machine's "A" brings the control page and the run overlay.
        QVERIFY(app.connectFromPanel());
        QCOMPARE(app.sim->messages().first().bytes, QByteArray("*"));
        QVERIFY(app.runWidget()->isVisible());
        QVERIFY(app.runWidget()->machineConnected);
        // No configuration is stored: the built-in model 1.
        QCOMPARE(app.panel()->machineDisconnectGroupBox->connectionLabel->text(),
                 QStringLiteral("<strong>Vantrel Plus</strong> in %1").arg(app.sim->portName()));

        // A rectangle drawn on the canvas and run from the run overlay.
        MV_DrawingItem *rect = drawRectangle(app, QPointF(60, 60), QPointF(90, 80));
        QVERIFY(rect);
        QCOMPARE(rect->shapeKind, int(MV_DrawingItem::RectangleShape));
        for (const char *theme : {"Black", "White"}) {
            app.window->controller->themeSelectionChanged(QLatin1String(theme));
            app.saveShot(QStringLiteral("machine-panel-connected-%1.png").arg(QLatin1String(theme)));
        }
        QSignalSpy run(app.central(), &CentralWindowController::runProcessSignal);
        QTest::mouseClick(app.runWidget()->runBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        const QByteArray stream = run.first().first().toString().toLatin1();
        const QByteArray job = "M" + QByteArray::number(stream.size()) + "e" + stream;
        QVERIFY(app.sim->waitForBytes(1 + job.size(), 10000));
        QCOMPARE(app.sim->received(), "*" + job);
        QVERIFY(prompts.messages.isEmpty());

        // The machine's progress reports: the progress overlay and the run times of the panel.
        QProgressBar *bar = app.tabs()->progressBarWidget->progressBar;
        MachineDisplayGroupBox *times = app.panel()->machineDisplayGroupBox;
        app.sim->send("p000e");
        QTRY_VERIFY(app.tabs()->progressBarWidget->isVisible());
        QCOMPARE(bar->value(), 0);
        QVERIFY(!app.runWidget()->isVisible());
        QVERIFY(times->isVisible());
        QCOMPARE(times->totalRemainingLabel->text(), QStringLiteral("--:--:--"));
        QTest::qWait(400);
        app.sim->send("p025e");
        QTRY_COMPARE(bar->value(), 25);
        // A quarter done after at least 0.4 s leaves at least 1.2 s.
        QVERIFY(times->totalRemainingLabel->text() >= QStringLiteral("00:00:01"));
        for (const char *theme : {"Black", "White"}) {
            app.window->controller->themeSelectionChanged(QLatin1String(theme));
            app.saveShot(QStringLiteral("machine-panel-running-%1.png").arg(QLatin1String(theme)));
        }
        app.sim->send("p100e");
        QTRY_COMPARE(bar->value(), 100);
        QCOMPARE(times->totalRemainingLabel->text(), QStringLiteral("00:00:00"));
        QTRY_VERIFY_WITH_TIMEOUT(!app.tabs()->progressBarWidget->isVisible(), 3000);
        QVERIFY(app.runWidget()->isVisible());
        QTRY_COMPARE(app.status(), int(Ready));

        // Disconnect: "#", the disconnected page at once, the port closed on the machine's "A".
        QTest::mouseClick(app.panel()->machineDisconnectGroupBox->serialDisconnectBtn, Qt::LeftButton);
        QVERIFY(app.onDisconnectedPage());
        QVERIFY(!app.runWidget()->isVisible());
        QTRY_VERIFY(!app.window->machine->serialPort->isPortOpen());
        QVERIFY(app.sim->received().endsWith("#"));
        QCOMPARE(app.status(), int(NotConnected));
        QVERIFY(prompts.messages.isEmpty());
    }

    // Starting a run moves none of the controls on the right: a click aimed at Disconnect, or at
    // any other button there, lands on it whatever the run shows meanwhile.
    void runStartMovesNoControl()
    {
        PanelApp app;
        PromptRecorder prompts;
        MV_DrawingItem *square = connectWithASquare(app);
        QVERIFY(square);
        square->setSelected(true);
        QTRY_VERIFY(app.tabs()->selectionPropertyWidget->isVisible());

        QWidget *disconnect = app.panel()->machineDisconnectGroupBox->serialDisconnectBtn;
        auto buttons = [&app] {
            QList<QRect> places;
            QList<QAbstractButton *> all = app.tabs()->settingsAndMachineWidget->findChildren<QAbstractButton *>();
            for (QAbstractButton *b : qAsConst(all))
                if (b->isVisible())
                    places << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            return places;
        };
        const QPoint disconnectAt = disconnect->mapToGlobal(QPoint(0, 0));
        const QList<QRect> before = buttons();
        QVERIFY(before.size() > 10);
        auto unchanged = [&](const char *when) {
            QApplication::processEvents();
            QVERIFY2(disconnect->isVisible(), when);
            QVERIFY2(disconnect->mapToGlobal(QPoint(0, 0)) == disconnectAt,
                     qPrintable(QStringLiteral("%1: Disconnect moved by %2 px")
                                    .arg(QLatin1String(when))
                                    .arg(disconnect->mapToGlobal(QPoint(0, 0)).y() - disconnectAt.y())));
            QVERIFY2(buttons() == before, when);
        };

        QSignalSpy run(app.central(), &CentralWindowController::runProcessSignal);
        QTest::mouseClick(app.runWidget()->runBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        unchanged("job sent");
        app.sim->send("p000e");
        QTRY_VERIFY(app.tabs()->progressBarWidget->isVisible());
        unchanged("first report");
        app.sim->send("p050e");
        QTRY_COMPARE(app.tabs()->progressBarWidget->progressBar->value(), 50);
        unchanged("half way");
        app.saveShot(QStringLiteral("machine-panel-run-started.png"));
        app.sim->send("p100e");
        QTRY_VERIFY_WITH_TIMEOUT(!app.tabs()->progressBarWidget->isVisible(), 3000);
        unchanged("run ended");
        QVERIFY(prompts.messages.isEmpty());
    }

    // A disconnection during a run stops its progress where it was and marks it as not finished;
    // reports still on their way from the machine move nothing. A new connection clears it.
    void disconnectDuringARunStopsItsProgress()
    {
        PanelApp app;
        PromptRecorder prompts;
        QVERIFY(connectWithASquare(app));
        QSignalSpy run(app.central(), &CentralWindowController::runProcessSignal);
        QTest::mouseClick(app.runWidget()->runBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        const QByteArray job = "M" + QByteArray::number(run.first().first().toString().size()) + "e";
        QVERIFY(app.sim->waitForBytes(1 + job.size() + run.first().first().toString().size(), 10000));
        ProgressBarWidget *progress = app.tabs()->progressBarWidget;
        app.sim->send("p000e");
        app.sim->send("p040e");
        QTRY_COMPARE(progress->progressBar->value(), 40);

        // The machine goes on reporting before it answers the "#".
        app.sim->setWithholdAcks(true);
        QTest::mouseClick(app.panel()->machineDisconnectGroupBox->serialDisconnectBtn, Qt::LeftButton);
        QVERIFY(app.onDisconnectedPage());
        QTRY_VERIFY(app.sim->received().endsWith("#"));
        app.sim->send("p070e");
        app.sim->send("p100e");
        QTest::qWait(300);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->progressBar->value(), 40);
        QCOMPARE(progress->progressLabel->text(), QStringLiteral("Not finished"));
        app.saveShot(QStringLiteral("machine-panel-run-cut-short.png"));
        app.sim->releaseAcks();
        QTRY_VERIFY(!app.window->machine->serialPort->isPortOpen());
        QTest::qWait(1200);  // longer than the end of a finished run takes
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->progressBar->value(), 40);
        QCOMPARE(progress->progressLabel->text(), QStringLiteral("Not finished"));
        QVERIFY(!app.runWidget()->isVisible());

        // Connected again: the cut-short run is gone and the run overlay is back.
        app.sim->setWithholdAcks(false);
        QVERIFY(app.connectFromPanel());
        QVERIFY(!progress->isVisible());
        QCOMPARE(progress->progressBar->value(), 0);
        QCOMPARE(progress->progressLabel->text(), QStringLiteral("Progress"));
        QVERIFY(app.runWidget()->isVisible());
        QVERIFY(prompts.messages.isEmpty());
    }

    void lineLostMidJobIsReportedOnce()
    {
        PanelApp app;
        PromptRecorder prompts;
        QVERIFY(app.connectFromPanel());
        QPainterPath square;
        square.addRect(10, 10, 40, 40);
        app.central()->currentScene->addDrawingItem(square, "square");
        // The job's header goes; its chunk waits for an acknowledgement that never comes.
        app.sim->setWithholdAcks(true);
        QTest::mouseClick(app.runWidget()->runBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return app.sim->received().contains("M"); }, 30000));
        app.sim->closeLine();

        QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 5000);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Error"));
        QTRY_VERIFY(app.onDisconnectedPage());
        QVERIFY(!app.runWidget()->isVisible());
        QVERIFY(!app.window->machine->serialPort->isPortOpen());
        QTest::qWait(300);
        QCOMPARE(prompts.messages.size(), 1);

        // The panel is not stuck: a machine plugged in later is found and connects.
        app.offerNewMachine();
        QTest::mouseClick(app.connectBox()->serialRefreshBtn, Qt::LeftButton);
        QCOMPARE(app.connectBox()->serialCombo->currentText(), app.sim->portName());
        QVERIFY(app.connectFromPanel());
        QCOMPARE(prompts.messages.size(), 1);
    }
};

VT_REGISTER_TEST(TestPanelRoad);
#include "tst_panelroad.moc"
