// The machine configuration's speeds are caps: lowered on its page, they bound what new objects
// start with (the default settings, a preset picked) so that these run, while the objects made
// before keep their settings and are refused at Run, naming them; the jog speed comes down to the
// new Machine Speed. A stored configuration whose cap is no number, zero or negative, or a file
// that cannot be read, gives the built-in cap, and says so once.
#include "../machinepanel/machinepanelfixture.h"

#include "app/mainmenu.h"
#include "canvas/mv_qgraphicsview.h"
#include "model/laserranges.h"
#include "model/mv_drawingitem.h"
#include "settings/configpanel.h"
#include "settings/configrecords.h"
#include "settings/presets.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "streamdecoder.h"
#include "toolgesture.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"

#include <QDataStream>
#include <QLineEdit>
#include <QSignalSpy>
#include <cmath>
#include <limits>

namespace {

// Typed as a person types, and left with Tab.
void typeAndLeave(QComboBox *combo, const QString &text)
{
    combo->setFocus(Qt::TabFocusReason);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo, Qt::Key_Tab);
}

const char *const OutOfRange = "Settings out of range";
const char *const BroughtIntoRange = "Settings brought into range";

} // namespace

class TestLoweredCaps : public QObject
{
    Q_OBJECT
    std::unique_ptr<PanelApp> app;
    PlotPropertiesPtr builtInDefault;
    PlotProperties builtInValues;

    MainToolsTopFrame *frame() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
    }
    ConfigGroupBox *configPage() const { return frame()->configGroupBox; }
    SettingsPanelController *settings() const { return app->central()->settingsPanelController; }
    MV_QGraphicsScene *scene() const { return app->central()->currentScene; }

    static bool activate(QWidget *window)
    {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QApplication::setActiveWindow(window);
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
    }

    // The three speeds typed into the configuration page and applied, the page then closed.
    void lowerCaps(const QString &machine, const QString &engraving, const QString &cutting)
    {
        app->window->mainMenu->settingsMenu->configPanelAction->trigger();
        QVERIFY(activate(configPage()));
        typeAndLeave(configPage()->machineSpeedComboBox, machine);
        typeAndLeave(configPage()->engravingSpeedComboBox, engraving);
        typeAndLeave(configPage()->cuttingSpeedComboBox, cutting);
        QTest::mouseClick(configPage()->updateConfigBtn, Qt::LeftButton);
        QTest::mouseClick(configPage()->cancelConfigBtn, Qt::LeftButton);
        QVERIFY(!configPage()->isVisible());
        QVERIFY(activate(app->window.get()));
    }

    // A shape drawn with a tool of the main menu; the drawing it made.
    MV_DrawingItem *draw(QAction *tool, const QPointF &from, const QPointF &to)
    {
        const QList<QGraphicsItem *> before = scene()->items();
        drawWithTool(app->central()->currentView, tool, from, to);
        for (QGraphicsItem *item : scene()->items()) {
            if (!before.contains(item) && item->type() == ItemType::Drawing)
                return static_cast<MV_DrawingItem *>(item);
        }
        return nullptr;
    }

    // Run from the run overlay; the job the machine received, decoded, or why there is none.
    streamdecoder::Result runAndDecode(PromptRecorder &prompts)
    {
        const int first = app->sim->messageCount();
        QSignalSpy handed(app->central(), &CentralWindowController::runProcessSignal);
        const int told = prompts.messages.size();
        QTest::mouseClick(app->runWidget()->runBtn, Qt::LeftButton);
        streamdecoder::Result result;
        if (!QTest::qWaitFor([&] { return !handed.isEmpty() || prompts.messages.size() > told; }, 30000)
            || handed.isEmpty()) {
            result.error = prompts.messages.size() > told ? prompts.messages.last().text : QStringLiteral("no job");
            return result;
        }
        const QByteArray stream = handed.first().first().toString().toLatin1();
        // The job as the machine received it: its header, then its chunks.
        QByteArray header;
        QByteArray job;
        const auto received = [&] {
            header.clear();
            job.clear();
            const QList<SimulatedMachine::Message> messages = app->sim->messages();
            for (int i = first; i < messages.size(); ++i) {
                if (messages.at(i).kind == SimulatedMachine::Kind::JobHeader)
                    header = messages.at(i).bytes;
                else if (messages.at(i).kind == SimulatedMachine::Kind::JobChunk)
                    job += messages.at(i).bytes;
            }
            return job.size() >= stream.size();
        };
        if (!QTest::qWaitFor(received, 10000) || header != "M" + QByteArray::number(stream.size()) + "e") {
            result.error = QStringLiteral("the machine received %1 of the job, header %2")
                               .arg(job.size())
                               .arg(QString::fromLatin1(header));
            return result;
        }
        if (job != stream) {
            result.error = QStringLiteral("the machine received another job: %1 bytes of %2")
                               .arg(job.size())
                               .arg(stream.size());
            return result;
        }
        // Outline blocks hold NUL characters: the whole array, not up to the first of them.
        return streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
    }

    static int countTitled(const PromptRecorder &prompts, const char *title)
    {
        return int(std::count_if(prompts.messages.cbegin(), prompts.messages.cend(),
                                 [title](const Prompt::Message &m) { return m.title == QLatin1String(title); }));
    }

    // The window shown and connected to the simulated machine from its machine panel.
    void showConnected()
    {
        app->window->show();
        QVERIFY(activate(app->window.get()));
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->machineBtn, Qt::LeftButton);
        QVERIFY(app->connectFromPanel());
    }

private slots:
    void init()
    {
        builtInDefault = defaultPlotProperties;
        builtInValues = *defaultPlotProperties;
        app.reset(new PanelApp);
    }
    void cleanup()
    {
        app.reset();
        laserranges::clearSpeedLimits();
        defaultPlotProperties = builtInDefault;
        *builtInDefault = builtInValues;
    }

    // Machine, Engraving and Cutting Speed lowered to 100: a rectangle and an ellipse drawn
    // next run, sending no speed above 100; a rectangle drawn before keeps its settings and is
    // refused, naming it.
    void shapesDrawnAfterTheCapsAreLoweredRun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("Fill") << int(PlotFill);
        QTest::newRow("Outline") << int(PlotOutline);
    }
    void shapesDrawnAfterTheCapsAreLoweredRun()
    {
        QFETCH(int, mode);
        showConnected();
        if (QTest::currentTestFailed())
            return;
        PromptRecorder prompts;
        MainMenu *menu = app->window->mainMenu;
        MV_DrawingItem *before = draw(menu->drawRectAction, QPointF(20, 20), QPointF(50, 40));
        QVERIFY(before);
        before->setPlotMode(mode);
        const PlotProperties kept = *before->plotProperties;

        lowerCaps("100", "100", "100");
        const laserranges::Limits limits = laserranges::currentLimits();
        QCOMPARE(limits.machineSpeed, 100.0);
        QCOMPARE(limits.engravingSpeed, 100.0);
        QCOMPARE(limits.cuttingSpeed, 100.0);
        QCOMPARE(*before->plotProperties, kept);

        // Refused, naming the object made before and its setting past the cap.
        streamdecoder::Result refused = runAndDecode(prompts);
        QVERIFY(!refused.ok);
        QCOMPARE(countTitled(prompts, OutOfRange), 1);
        const QString setting = mode == PlotFill
                                    ? QStringLiteral("Engraving Speed 500, where the machine takes 1 to 100")
                                    : QStringLiteral("Outline Travel Speed 300, where the machine takes 1 to 100");
        QVERIFY2(prompts.messages.last().text.contains(QStringLiteral("\"%1\": %2").arg(before->name, setting)),
                 qPrintable(prompts.messages.last().text));
        before->setVisible(false);

        MV_DrawingItem *rect = draw(menu->drawRectAction, QPointF(60, 60), QPointF(90, 80));
        // The ellipse tool takes its centre first.
        MV_DrawingItem *ellipse = draw(menu->drawEllipseAction, QPointF(150, 80), QPointF(170, 100));
        QVERIFY(rect && ellipse);
        QVERIFY(rect->shapeKind != ellipse->shapeKind);
        for (MV_DrawingItem *shape : {rect, ellipse}) {
            shape->setPlotMode(mode);
            QCOMPARE(shape->plotProperties->name, QStringLiteral("Default"));
        }
        // The panel shows what they got.
        scene()->clearSelection();
        scene()->selectItems({rect});
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->settingsBtn, Qt::LeftButton);
        if (mode == PlotFill)
            QCOMPARE(settings()->infillPropertiesGroupBox->engravingSpeedCombo->currentText(), QStringLiteral("100"));
        else
            QCOMPARE(settings()->outlinePropertiesGroupBox->travelSpeedCombo->currentText(), QStringLiteral("100"));
        QTest::qWait(200);
        app->saveShot(QStringLiteral("lowered-caps-%1.png").arg(QTest::currentDataTag()));

        const streamdecoder::Result job = runAndDecode(prompts);
        QVERIFY2(job.ok, qPrintable(job.error + job.describe()));
        QCOMPARE(countTitled(prompts, OutOfRange), 1);
        QCOMPARE(job.blocks.size(), 2);
        for (const streamdecoder::Block &block : job.blocks) {
            if (mode == PlotFill) {
                QCOMPARE(block.kind, streamdecoder::Block::Fill);
                QVERIFY(block.fill.engravingSpeed >= 1 && block.fill.engravingSpeed <= 100);
                QVERIFY(block.fill.travelSpeed >= 1 && block.fill.travelSpeed <= 100);
                QVERIFY(!block.fill.rows.isEmpty());
                for (const streamdecoder::Row &row : block.fill.rows)
                    QVERIFY(row.speed >= 1 && row.speed <= 100);
            } else {
                QCOMPARE(block.kind, streamdecoder::Block::Outline);
                QVERIFY(block.outline.cuttingSpeed >= 1 && block.outline.cuttingSpeed <= 100);
                QVERIFY(block.outline.travelSpeed >= 1 && block.outline.travelSpeed <= 100);
            }
        }
    }

    // A preset saved faster than the caps: picked for an object, the list says which settings of
    // it the object gets lowered, and the preset keeps its own.
    void aPresetPastTheCapsIsGivenWithinThem()
    {
        showConnected();
        if (QTest::currentTestFailed())
            return;
        PromptRecorder prompts;
        MV_DrawingItem *rect = draw(app->window->mainMenu->drawRectAction, QPointF(20, 20), QPointF(50, 40));
        QVERIFY(rect);
        scene()->clearSelection();
        scene()->selectItems({rect});
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->settingsBtn, Qt::LeftButton);
        typeAndLeave(settings()->infillPropertiesGroupBox->engravingSpeedCombo, QStringLiteral("400"));
        QComboBox *presets = settings()->propertiesFileGroupBox->propertiesFileCombo;
        typeAndLeave(presets, QStringLiteral("Fast"));
        QTest::mouseClick(settings()->propertiesFileGroupBox->savePlotPropertiesBtn, Qt::LeftButton);
        QCOMPARE(rect->plotProperties->infill.EngravingSpeed, 400.0);

        lowerCaps("100", "100", "100");
        MV_DrawingItem *later = draw(app->window->mainMenu->drawRectAction, QPointF(60, 20), QPointF(90, 40));
        QVERIFY(later);
        scene()->clearSelection();
        scene()->selectItems({later});
        QCOMPARE(countTitled(prompts, BroughtIntoRange), 0);
        presets->setCurrentIndex(presets->findText(QStringLiteral("Fast")));
        emit presets->activated(presets->currentIndex());

        QCOMPARE(countTitled(prompts, BroughtIntoRange), 1);
        const QString told = prompts.messages.last().text;
        for (const char *part : {"the preset \"Fast\"", "Engraving Speed 400 is now 100",
                                 "Infill Travel Speed 300 is now 100", "Outline Travel Speed 300 is now 100"})
            QVERIFY2(told.contains(QLatin1String(part)), qPrintable(told));
        QCOMPARE(later->plotProperties->name, QStringLiteral("Fast"));
        QCOMPARE(later->plotProperties->infill.EngravingSpeed, 100.0);
        QCOMPARE(later->plotProperties->outline.TravelSpeed, 100.0);
        QCOMPARE(settings()->infillPropertiesGroupBox->engravingSpeedCombo->currentText(), QStringLiteral("100"));
        QCOMPARE(app->central()->settingsPanelController->propertiesFileGroupBox->presetNamed("Fast")
                     ->infill.EngravingSpeed,
                 400.0);
        // The object that had it keeps it, and its file too.
        QCOMPARE(rect->plotProperties->infill.EngravingSpeed, 400.0);
        PlotPropertiesPtr stored = readPlotPropertiesFile(QDir(presets::folderPath()).filePath("Fast.vtp"));
        QVERIFY(stored);
        QCOMPARE(stored->infill.EngravingSpeed, 400.0);
    }

    // The jog speed set by hand stays when the configuration page opens, and comes down to a
    // lowered Machine Speed, shown in its field.
    void jogSpeedComesDownToALoweredMachineSpeed()
    {
        showConnected();
        if (QTest::currentTestFailed())
            return;
        PromptRecorder prompts;
        QComboBox *jogSpeed = app->panel()->motorControlGroupBox->travelSpeedCombo;
        typeAndLeave(jogSpeed, QStringLiteral("800"));
        QCOMPARE(jogSpeed->currentText(), QStringLiteral("800"));
        app->window->mainMenu->settingsMenu->configPanelAction->trigger();
        QVERIFY(activate(configPage()));
        QCOMPARE(jogSpeed->currentText(), QStringLiteral("800"));
        typeAndLeave(configPage()->machineSpeedComboBox, QStringLiteral("100"));
        QCOMPARE(jogSpeed->currentText(), QStringLiteral("800"));
        QTest::mouseClick(configPage()->updateConfigBtn, Qt::LeftButton);
        QCOMPARE(jogSpeed->currentText(), QStringLiteral("100"));
        QVERIFY(prompts.messages.isEmpty());
        QTest::mouseClick(configPage()->cancelConfigBtn, Qt::LeftButton);
        QVERIFY(activate(app->window.get()));
        const int first = app->sim->messageCount();
        QTest::mouseClick(app->panel()->motorControlGroupBox->setSpeedBtn, Qt::LeftButton);
        QVERIFY(app->sim->waitForMessages(first + 1));
        QCOMPARE(app->sim->messages().at(first).bytes, QByteArray("S100e"));
    }
};

VT_REGISTER_TEST(TestLoweredCaps);

// Each stored record gives a cap from 1 to its built-in one: a number past it its end; one that
// is no number, zero or negative, or a file that cannot be read, the built-in cap; what was not
// taken is told in one message.
class TestStoredCaps : public QObject
{
    Q_OBJECT
    std::unique_ptr<PanelApp> app;

private slots:
    void cleanup()
    {
        app.reset();
        laserranges::clearSpeedLimits();
    }

    void storedRecordsGiveCapsWithinTheBuiltInOnes_data()
    {
        QTest::addColumn<int>("field");  // 0 Machine, 1 Engraving, 2 Cutting Speed; -1 the whole file
        QTest::addColumn<double>("stored");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("cap");
        QTest::addColumn<QString>("told");
        const char *names[] = {"Machine Speed", "Engraving Speed", "Cutting Speed"};
        const double builtIn[] = {1000, 500, 500};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (int f = 0; f < 3; ++f) {
            const QString name = QLatin1String(names[f]);
            const double top = builtIn[f];
            const QString topText = QString::number(top);
            const struct {
                const char *row;
                double stored;
                double cap;
                QString told;
            } rows[] = {
                {"0", 0, top, QStringLiteral("%1 0 is now %2").arg(name, topText)},
                {"-5", -5, top, QStringLiteral("%1 -5 is now %2").arg(name, topText)},
                {"no number", nan, top, QStringLiteral("%1 nan is now %2").arg(name, topText)},
                {"1e11", 1e11, top, QStringLiteral("%1 1e+11 is now %2").arg(name, topText)},
                {"0.5", 0.5, 1, QStringLiteral("%1 0.5 is now 1").arg(name)},
                {"1", 1, 1, QString()},
                {"its built-in cap", top, top, QString()},
                {"one past it", top + 1, top, QStringLiteral("%1 %2 is now %3").arg(name).arg(top + 1).arg(topText)},
            };
            for (const auto &row : rows)
                QTest::addRow("%s %s", names[f], row.row) << f << row.stored << QByteArray() << row.cap << row.told;
        }
        const QString unreadable =
            QStringLiteral("The machine configuration \"configProperties.txt\" could not be read");
        QTest::newRow("the file holding abc") << -1 << 0.0 << QByteArray("abc") << 0.0 << unreadable;
        QTest::newRow("an empty file") << -1 << 0.0 << QByteArray("") << 0.0 << unreadable;
    }
    void storedRecordsGiveCapsWithinTheBuiltInOnes()
    {
        QFETCH(int, field);
        QFETCH(double, stored);
        QFETCH(QByteArray, file);
        QFETCH(double, cap);
        QFETCH(QString, told);
        QByteArray bytes = file;
        double caps[] = {1000, 500, 500};
        if (field >= 0) {
            ConfigProperties config{QStringLiteral("Vantrel Pro"), 1000, 130, 500, 500, 0.3};
            double *speeds[] = {&config.machineSpeed, &config.engravingSpeed, &config.cuttingSpeed};
            *speeds[field] = stored;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << config;
            caps[field] = cap;
        }
        // The program started with the file stored; what it tells, it tells once it runs.
        PromptRecorder prompts;
        bool written = false;
        app.reset(new PanelApp(false, [&bytes, &written] {
            QFile config(configfiles::configFilePath());
            written = config.open(QIODevice::WriteOnly) && config.write(bytes) == bytes.size();
        }));
        QVERIFY(written);
        QTest::qWait(20);
        if (!told.isEmpty())
            QTRY_COMPARE(prompts.messages.size(), 1);

        const laserranges::Limits limits = laserranges::currentLimits();
        QCOMPARE(limits.machineSpeed, caps[0]);
        QCOMPARE(limits.engravingSpeed, caps[1]);
        QCOMPARE(limits.cuttingSpeed, caps[2]);
        QCOMPARE(prompts.messages.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(prompts.messages.first().text.contains(told), qPrintable(prompts.messages.first().text));
        // The page shows the caps in force; opening it again tells nothing new.
        app->window->mainMenu->settingsMenu->configPanelAction->trigger();
        ConfigGroupBox *page =
            app->window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame->configGroupBox;
        QComboBox *fields[] = {page->machineSpeedComboBox, page->engravingSpeedComboBox, page->cuttingSpeedComboBox};
        for (int f = 0; f < 3; ++f)
            QCOMPARE(fields[f]->currentText(), QString::number(caps[f]));
        QTest::qWait(20);
        QCOMPARE(prompts.messages.size(), told.isEmpty() ? 0 : 1);
        // A new object starts within them.
        QPainterPath square;
        square.addRect(20, 20, 30, 20);
        MV_DrawingItem *rect = app->central()->currentScene->addDrawingItem(square, QStringLiteral("rect"));
        QVERIFY(rect->plotProperties->infill.EngravingSpeed <= caps[1]);
        QVERIFY(rect->plotProperties->outline.CuttingSpeed <= caps[2]);
        QVERIFY(rect->plotProperties->outline.TravelSpeed <= caps[0]);
    }
};

VT_REGISTER_TEST(TestStoredCaps);
#include "tst_loweredcaps.moc"
