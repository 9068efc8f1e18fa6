// The machine configuration page and the advance configuration window: caps, their files, the
// stored machine model, and how they look in both themes.
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "machine/machine.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinewidget.h"
#include "promptrecorder.h"
#include "settings/configpanel.h"
#include "settingsfixture.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/titlegroupbox.h"

#include <QApplication>
#include <QDataStream>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

namespace {

// What applyStoresThePage must find in the file. It is spelled out as bytes, so that a change of
// layout made alike in the reader and the writer still shows up.
const QByteArray proConfigBytes = QByteArray::fromHex(
    "00000016" "00560061006e007400720065006c002000500072006f"   // "Vantrel Pro"
    "4072c00000000000" "4059000000000000" "4059000000000000"  // 300, 100, 100
    "4059000000000000" "3fd3333333333333");                   // 100, 0.3

// The advance configuration page as built, with "Blue".
const QByteArray startAdvanceBytes = QByteArray::fromHex(
    "3fe999999999999a" "00"                                                      // 0.80, Blue
    "4024b851eb851eb8" "4083100000000000" "407ca00000000000" "4024000000000000"  // 10.36, 610, 458, 10
    "4059000000000000" "4034000000000000" "407f400000000000" "4069000000000000"  // 100, 20, 500, 200
    "4069000000000000" "4049000000000000" "401c000000000000" "4000000000000000"  // 200, 50, 7, 2
    "4054000000000000" "4044000000000000" "4014000000000000" "40b3880000000000"  // 80, 40, 5, 5000
    "40b3880000000000" "40b3880000000000" "4089000000000000" "4089000000000000"  // 5000, 5000, 800, 800
    "4054000000000000");                                                        // 80

// Replaces whatever the file held. The file closes on return, so a window started afterwards reads
// all of it. A failed QVERIFY marks the test as failed but leaves only this helper, not its
// caller.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The content of a configuration file for a model name of choice. The numbers are the same for
// each name, so only the name can make two rows differ.
QByteArray configBytes(const QString &model)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ConfigProperties{model, 300, 100, 100, 100, 0.3};
    return bytes;
}

} // namespace

// Each test drives the real main window of a SettingsFixture: menu actions open the pages,
// keystrokes and clicks edit them, and the results are read from the widgets, the machine and the
// files in the scratch folder.
class TestConfigPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

    // Looked up from the window at each call, because restart() replaces the window and a pointer
    // kept from before would dangle.
    MainToolsTopFrame *frame() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
    }
    ConfigGroupBox *page() const { return frame()->configGroupBox; }
    AdvanceConfigGroupBox *advancePage() const { return frame()->advanceConfigScrollArea->advanceConfigGroupBox; }
    MV_QAction *configAction() const { return app->menu()->settingsMenu->configPanelAction; }
    MV_QAction *advanceAction() const { return app->menu()->settingsMenu->advanceConfigPanelAction; }
    int machineModel() const { return app->window->machine->machineModel; }
    // The order is machine speed, laser power, engraving speed, cutting speed, reverse offset, and
    // expected lists must follow it. These are the shown texts, so "130" and "130.0" would differ.
    QStringList pageNumbers() const
    {
        return {page()->machineSpeedComboBox->currentText(), page()->machinePowerComboBox->currentText(),
                page()->engravingSpeedComboBox->currentText(), page()->cuttingSpeedComboBox->currentText(),
                page()->reverseOffsetEdit->text()};
    }
    // Sends no Return, so the field is still being edited afterwards and a test can look at the
    // raw text before it is brought into range.
    static void type(QComboBox *combo, const QString &text)
    {
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), text);
    }
    // The picture is saved and not compared with another; only a failed save fails the test.
    static void saveShot(QWidget *widget, const QString &name)
    {
        QTest::qWait(100);  // layouts settle over several event-loop turns
        QDir().mkpath(vt::testOutputDir());
        QVERIFY(widget->grab().save(QDir(vt::testOutputDir()).filePath(name)));
    }

private slots:
    // Silences plain qWarning() output while this class runs; cleanupTestCase takes the rule away
    // again.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }
    // Runs before each test and each data row. The fixture notes the program-wide default record
    // when built and puts it back when destroyed, so cleanup has to destroy the old one before a
    // new one is built here.
    void init() { app.reset(new SettingsFixture); }
    void cleanup() { app.reset(); }

    // Nothing stored: the built-in model 1 everywhere, the page shows the speeds in force (the
    // caps) and the largest laser power, no file.
    void withoutAStoredConfigurationModelOneStays()
    {
        QCOMPARE(machineModel(), 1);
        QCOMPARE(app->window->machine->workAreaWidth, 610.0);
        configAction()->trigger();
        QVERIFY(page()->isVisible());
        QCOMPARE(page()->machineModelComboBox->currentText(), QStringLiteral("Vantrel Plus"));
        QCOMPARE(pageNumbers(), QStringList({"1000", "130", "500", "500", "0"}));
        // Asked again after opening, since filling the model combo must not switch the machine.
        QCOMPARE(machineModel(), 1);
        // Opening the page makes no file, although the folder for it exists.
        QVERIFY(!QFile::exists(configfiles::configFilePath()));
        QVERIFY(QDir(app->dir() + "/savedConfigProperties").exists());
        // Apply stores what the page shows.
        page()->updateConfigBtn->click();
        ConfigProperties stored;
        QVERIFY(configfiles::readConfig(configfiles::configFilePath(), stored));
        QCOMPARE(stored.laserPower, 130.0);
        QCOMPARE(stored.reverseOffset, 0.0);
    }

    // Model is both the machine's number and the combo's index. A bad file gives 1 as well, so it
    // is the Basic and Pro rows that show the file was really read.
    void storedModelIsAppliedAtStart_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("model");
        QTest::newRow("Basic") << configBytes("Vantrel Basic") << 0;
        QTest::newRow("Plus") << configBytes("Vantrel Plus") << 1;
        QTest::newRow("Pro, the page's own start entry") << configBytes("Vantrel Pro") << 2;
        QTest::newRow("a name of no model") << configBytes("Vantrel Max") << 1;
        // A QString is streamed as a 4-byte length and two bytes per character, so "Vantrel Basic"
        // takes 4 + 26 = 30 bytes. The cut at 40 leaves the name whole, then one 8-byte number and
        // 2 bytes of the next. A readable name alone must not be enough to choose model 0.
        QTest::newRow("short file") << configBytes("Vantrel Basic").left(40) << 1;
    }
    void storedModelIsAppliedAtStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, model);
        writeFile(configfiles::configFilePath(), file);
        // The fixture's first window started before the file was there; only a new window reads it
        // at start.
        app->restart();
        QCOMPARE(machineModel(), model);
        // The scene's bed has to follow the machine's width, or drawings would be laid out for
        // another model.
        QCOMPARE(app->scene()->bedRect.width(), app->window->machine->workAreaWidth);
        QCOMPARE(app->window->machine->workAreaWidth, model == 0 ? 210.0 : model == 1 ? 610.0 : 1300.0);
        QCOMPARE(page()->machineModelComboBox->currentIndex(), model);
        MachineWidget *machinePanel = app->tabs()->settingsAndMachineWidget->machineWidget;
        QCOMPARE(machinePanel->machineConnectGroupBox->machineModelCombo->currentIndex(), model);
        // The machine panel offers WiFi for the Pro only.
        Graphics_PathPlanningWidget *overlay = app->tabs()->pathPlanningWidget;
        // isVisibleTo asks whether the button would show if the overlay did, so the window need
        // not be on screen.
        QCOMPARE(overlay->wifiBtn->isVisibleTo(overlay), model == 2);
    }

    // A typed number goes to its range's nearer end as the field is left; a text that is no
    // number gives way to the value shown before.
    void typedNumbersGoToTheirRange_data()
    {
        // Holds the combo's object name, which findChild looks up; it need not match the member's
        // name, as "machineCuttingSpeed" shows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("speed 2000") << "machineSpeedComboBox" << "2000" << "1000";
        QTest::newRow("speed 0") << "machineSpeedComboBox" << "0" << "1";
        QTest::newRow("power 150") << "machinePowerComboBox" << "150" << "130";
        // Half above the limit of 130: a comparison that dropped the fraction would see 130 and
        // let it pass.
        QTest::newRow("power 130.5 compared as a number") << "machinePowerComboBox" << "130.5" << "130";
        QTest::newRow("power 99.5") << "machinePowerComboBox" << "99.5" << "99.5";
        QTest::newRow("cutting 700") << "machineCuttingSpeed" << "700" << "500";
        QTest::newRow("engraving text") << "engravingSpeed" << "fast" << "500";
    }
    void typedNumbersGoToTheirRange()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        configAction()->trigger();
        auto *combo = page()->findChild<QComboBox *>(field);
        // findChild gives null for a name no combo has, so a mistyped row stops here and not in a
        // crash.
        QVERIFY(combo);
        type(combo, typed);
        QCOMPARE(combo->currentText(), typed);  // brought into range only when the field is left
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), shown);
    }

    // Apply stores the page in the Part's layout; the stored values come back when the page
    // opens, and a model chosen but not applied stays in force until then.
    void applyStoresThePage()
    {
        configAction()->trigger();
        page()->machineModelComboBox->setCurrentIndex(2);
        // Choosing a model switches the machine at once, before Apply.
        QCOMPARE(machineModel(), 2);
        page()->machineSpeedComboBox->setCurrentText("300");
        // The first entry of the power list is 100, as the page shows when it is opened again
        // below.
        page()->machinePowerComboBox->setCurrentIndex(0);
        page()->engravingSpeedComboBox->setCurrentText("100");
        page()->cuttingSpeedComboBox->setCurrentText("100");
        page()->reverseOffsetEdit->setText("0.3");
        page()->updateConfigBtn->click();
        QCOMPARE(SettingsFixture::fileBytes(configfiles::configFilePath()), proConfigBytes);
        QVERIFY(page()->isVisible());

        // Changes that are never applied: cancelling closes the page and leaves the file alone,
        // yet model 0 stays in force until the page is opened again.
        page()->machineModelComboBox->setCurrentIndex(0);
        page()->machineSpeedComboBox->setCurrentText("500");
        page()->cancelConfigBtn->click();
        QVERIFY(!page()->isVisible());
        QVERIFY(!configAction()->isChecked());
        QCOMPARE(machineModel(), 0);
        QCOMPARE(SettingsFixture::fileBytes(configfiles::configFilePath()), proConfigBytes);

        configAction()->trigger();
        // Opening reads the file again, so the machine goes from 0 back to 2 and the speed from
        // 500 back to 300.
        QCOMPARE(machineModel(), 2);
        QCOMPARE(pageNumbers(), QStringList({"300", "100", "100", "100", "0.3"}));
        page()->close();  // the window's close button
        // The action is a toggle: left checked after the window closed, its next trigger would
        // uncheck it instead of opening the page.
        QVERIFY(!configAction()->isChecked());
        QVERIFY(!page()->isVisible());
    }

    void failedSavesAreShown()
    {
        PromptRecorder prompts;
        // A folder standing where the file belongs makes opening it for writing fail.
        QDir().mkpath(configfiles::configFilePath());
        QDir().mkpath(configfiles::advanceConfigFilePath());
        configAction()->trigger();
        page()->updateConfigBtn->click();
        advanceAction()->trigger();
        advancePage()->updateConfigBtn->click();
        // One message for each page's save, so opening a page over the unreadable path must not
        // add its own.
        QCOMPARE(prompts.messages.size(), 2);
        for (const Prompt::Message &message : qAsConst(prompts.messages))
            QCOMPARE(message.icon, QMessageBox::Critical);
    }

    void advanceValuesAreCapped()
    {
        advanceAction()->trigger();
        QComboBox *multiplier = advancePage()->comboBoxes.at(0);
        QCOMPARE(multiplier->currentText(), QStringLiteral("0.80"));
        type(multiplier, "0.9");
        QTest::keyClick(multiplier->lineEdit(), Qt::Key_Return);
        QCOMPARE(multiplier->currentText(), QStringLiteral("0.85"));
        // Picking from the list replaces the capped 0.85 with the entry's own text.
        multiplier->setCurrentIndex(1);
        QCOMPARE(multiplier->currentText(), QStringLiteral("0.80"));
        type(advancePage()->comboBoxes.at(2), "1400");  // Workspace X Size
        QTest::keyClick(advancePage()->comboBoxes.at(2)->lineEdit(), Qt::Key_Return);
        QCOMPARE(advancePage()->comboBoxes.at(2)->currentText(), QStringLiteral("1300"));

        QLineEdit *motorX = advancePage()->lineEdits.at(0);
        QCOMPARE(motorX->text(), QStringLiteral("80"));
        // Each pair is the typed text and the text after Return: 100 comes down to the limit of
        // 80, while 60 lies below it and stays.
        for (const auto &typed : {qMakePair(QString("100"), QString("80")), qMakePair(QString("60"), QString("60"))}) {
            motorX->clear();
            QTest::keyClicks(motorX, typed.first);
            QCOMPARE(motorX->text(), typed.first);  // capped only when editing finishes
            QTest::keyClick(motorX, Qt::Key_Return);
            QCOMPARE(motorX->text(), typed.second);
        }
    }

    // Update stores the page in the Part's layout; opening shows the stored values, brought into
    // their ranges, while the file keeps them.
    void updateStoresTheAdvancePage()
    {
        PromptRecorder prompts;
        advanceAction()->trigger();
        // Nothing stored: the page shows the colour that Update stores.
        QVERIFY(!advancePage()->redRadioButton->isChecked());
        QVERIFY(advancePage()->blueRadioButton->isChecked());
        advancePage()->updateConfigBtn->click();
        QCOMPARE(SettingsFixture::fileBytes(configfiles::advanceConfigFilePath()), startAdvanceBytes);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Update"));
        QCOMPARE(prompts.messages.first().text, QStringLiteral("Updated in file successfully"));

        AdvanceConfigProperties stored;
        QVERIFY(configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), stored));
        // Changes the file behind the page's back: another colour, and two numbers above their
        // limits of 1300 and 800.
        stored.defaultColorRed = true;
        stored.workspaceXSize = 1400;
        stored.keypadDefaultSpeed = 1e6;
        QVERIFY(configfiles::writeAdvanceConfig(configfiles::advanceConfigFilePath(), stored));
        // An edit that is not stored. It must be gone after closing and opening, when the field
        // shows the file's 80 again.
        advancePage()->lineEdits.at(0)->setText("12");
        frame()->advanceConfigScrollArea->close();
        QVERIFY(!advanceAction()->isChecked());
        advanceAction()->trigger();
        QVERIFY(advancePage()->redRadioButton->isChecked());
        QCOMPARE(advancePage()->comboBoxes.at(2)->currentText(), QStringLiteral("1300"));
        QCOMPARE(advancePage()->lineEdits.at(0)->text(), QStringLiteral("80"));
        QCOMPARE(advancePage()->lineEdits.at(7)->text(), QStringLiteral("800"));
        // Once, naming both values the file holds.
        QTRY_COMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Settings brought into range"));
        QVERIFY(prompts.messages.last().text.contains(QStringLiteral("Workspace X Size 1400 is now 1300")));
        QVERIFY(prompts.messages.last().text.contains(QStringLiteral("KEYPAD_DEFAULT_SPEED 1000000 is now 800")));
        // The limits apply to what is shown; opening must not write 1300 over the stored 1400.
        AdvanceConfigProperties onDisk;
        QVERIFY(configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), onDisk));
        QCOMPARE(onDisk.workspaceXSize, 1400.0);
    }

    // The two pages at the Parts' sizes and the laser settings panel over a selection, in both
    // themes; the pictures are kept with the test artefacts.
    void pagesInBothThemes()
    {
        // A fixed size, since the panel height checked below depends on the room the window gives
        // it.
        app->window->resize(1600, 900);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        MV_DrawingItem *rect = app->addRect(QRectF(20, 20, 80, 40));
        // Fill and outline together, so that both groups of the panel have something to show.
        rect->setPlotMode(PlotFillAndOutline);
        app->select({rect});
        app->tabs()->settingsAndMachineWidget->settingsBtn->setChecked(true);
        // Checked means open here, whatever the button's name suggests: the picture taken with
        // both unchecked is the collapsed one.
        app->box()->infillTitleGroupBox->hideBtn->setChecked(true);
        app->box()->outlineTitleGroupBox->hideBtn->setChecked(true);
        configAction()->trigger();
        advanceAction()->trigger();
        QCOMPARE(page()->size(), QSize(500, 440));
        QCOMPARE(page()->windowTitle(), QStringLiteral("Machine Configurations"));
        QCOMPARE(frame()->advanceConfigScrollArea->size(), QSize(610, 420));
        QCOMPARE(frame()->advanceConfigScrollArea->windowTitle(), QStringLiteral("Advance Configurations"));
        // Both pages are windows of their own and not embedded in the main window, so each can be
        // closed by its title bar.
        QVERIFY(page()->isWindow());
        QVERIFY(frame()->advanceConfigScrollArea->isWindow());
        QCOMPARE(app->tabs()->settingsAndMachineWidget->settingsScrollArea->height(), 340);

        // Black comes last, so the collapsed picture after the loop is a dark one without another
        // switch.
        for (const QString &theme : {QStringLiteral("White"), QStringLiteral("Black")}) {
            app->window->controller->themeSelectionChanged(theme);
            const QString look = theme == "White" ? "light" : "dark";
            saveShot(page(), "config-page-" + look + ".png");
            saveShot(frame()->advanceConfigScrollArea, "advance-config-" + look + ".png");
            saveShot(app->tabs()->settingsAndMachineWidget, "settings-panel-" + look + ".png");
        }
        app->box()->infillTitleGroupBox->hideBtn->setChecked(false);
        app->box()->outlineTitleGroupBox->hideBtn->setChecked(false);
        saveShot(app->tabs()->settingsAndMachineWidget, "settings-panel-collapsed-dark.png");
    }
};

VT_REGISTER_TEST(TestConfigPages);
#include "tst_configpages.moc"
