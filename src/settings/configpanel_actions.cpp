// Controllers of the configuration pages: showing them, capping typed values, and reading and
// storing their files.
#include "settings/configpanel.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "controller/jobprompts.h"
#include "machine/machine.h"
#include "machinepanel/machinewidget.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/rangefield.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Tells which values of a configuration file were brought into range, once for what the file
// holds (the page reads it each time it opens), and once the window runs: the machine
// configuration is read while the window is being built.
void tellBroughtIntoRange(QObject *controller, QString &told, const laserranges::RangeReport &report,
                          const QString &what, const QString &afterwards)
{
    // An empty report gives an empty message. When nothing was told before, the comparison below
    // ends the call. After an earlier warning it differs, so `told` is emptied and the same values
    // would be told again if they came back.
    const QString message = report.isEmpty() ? QString() : report.message(what);
    if (message == told)
        return;
    // Remembered before the box is shown, so a second read before the timer fires queues no second
    // box.
    told = message;
    if (report.isEmpty())
        return;
    // The timer fires once control is back in the event loop, after the caller's locals are gone,
    // so the lambda holds copies. With the controller as context, nothing runs if the controller
    // is destroyed first.
    QTimer::singleShot(0, controller, [report, what, afterwards] {
        jobprompts::reportBroughtIntoRange(QApplication::activeWindow(), report, what, afterwards);
    });
}

// A file that is there and cannot be read whole (damaged, cut short, not a configuration) is
// told once too: the built-in values are in force meanwhile.
void tellUnreadable(QObject *controller, QString &told, const QString &what, const QString &inForce)
{
    // Both arguments go into one arg() call, which fills the places in a single pass, so a "%2"
    // inside a file name is not taken for a place. `told` is the same string tellBroughtIntoRange
    // uses, so a file that goes from out of range to unreadable is told anew.
    const QString message =
        QStringLiteral("%1 could not be read: it is damaged or is no configuration file. %2").arg(what, inForce);
    if (message == told)
        return;
    told = message;
    QTimer::singleShot(0, controller, [message] {
        Prompt::warning(QApplication::activeWindow(), QStringLiteral("Configuration not read"), message);
    });
}

// Before the program closes, a configuration page with values not stored asks what becomes of
// them: Save stores them as the page's own button does, Discard drops them, Cancel stays.
QMessageBox::StandardButton askToStore(QWidget *parent, const QString &title, const QString &what,
                                       const QString &button)
{
    // With "The machine configuration" and "Apply" the question reads: "The machine configuration
    // has changes that were not stored with Apply. Do you want to save them?"
    return Prompt::question(parent, title,
                            QStringLiteral("%1 has changes that were not stored with %2. Do you want to save them?")
                                .arg(what, button),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

// Whether the program may close as the user answered; `store` stores the page's values.
bool closeAsAnswered(QMessageBox::StandardButton answer, const std::function<bool()> &store)
{
    // Discard closes without calling `store`. Save closes only when `store` returns true, so a
    // failed write keeps the program open. Any other answer, Cancel included, gives false without
    // storing.
    if (answer == QMessageBox::Discard)
        return true;
    return answer == QMessageBox::Save && store();
}

} // namespace

ConfigPanelController::ConfigPanelController(TopPanelController *parent, MainWindow *mainWindow,
                                             MainToolsTopFrame *frame)
    : QObject(parent)
    , topPanelController(parent)
    , mainWindow(mainWindow)
    , mainToolsTopFrame(frame)
{
}

// Call it once, after the page has built its fields: the widget pointers start as null, and a
// second call would connect each button twice, so that one click on Cancel would trigger the menu
// action two times.
void ConfigPanelController::setupConnections()
{
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    // Each number takes only values within its range, brought there as the field is left.
    using laserranges::Field;
    const QList<QPair<MV_QComboBox *, Field>> numbers{{page->machineSpeedComboBox, Field::ConfigMachineSpeed},
                                                      {page->machinePowerComboBox, Field::ConfigLaserPower},
                                                      {page->engravingSpeedComboBox, Field::ConfigEngravingSpeed},
                                                      {page->cuttingSpeedComboBox, Field::ConfigCuttingSpeed}};
    for (const auto &entry : numbers) {
        // Copied out of the loop entry, because the lambda below is kept after the loop has ended.
        const Field field = entry.second;
        // The range is handed over as a function and not as a finished value, so it can be asked
        // for when it is needed.
        RangeField::attach(entry.first, EditField::Configuration, [field] { return laserranges::rangeOf(field); });
    }
    RangeField::attach(page->reverseOffsetEdit, EditField::Configuration,
                       [] { return laserranges::rangeOf(Field::ConfigReverseOffset); });
    QComboBox *model = page->machineModelComboBox;
    // This passes on a change made by the user as well as the one readConfigPropertiesFromFile
    // makes with setCurrentIndex. A combo whose signals are blocked, as in showModelInForce, does
    // not get here.
    connect(model, QOverload<int>::of(&QComboBox::currentIndexChanged), model,
            [this](int index) { emit machineModelIndexChanged(index); }, Qt::DirectConnection);
    connect(page->updateConfigBtn, &QToolButton::clicked, this, &ConfigPanelController::updateConfig);
    connect(page->cancelConfigBtn, &QToolButton::clicked, this, &ConfigPanelController::discardConfigPanel);
    connect(page, &ConfigGroupBox::closeConfigPage, this, &ConfigPanelController::discardConfigPanel);
}

// Shows or hides the page to match the checked state of its menu action. Cancel and closing the
// window come here too, by way of discardConfigPanel, which triggers that action.
void ConfigPanelController::performConfigPanelAction()
{
    qDebug() << "ConfigPanelController::performConfigPanelAction()" << sender();
    QAction *action = mainWindow->mainMenu->settingsMenu->configPanelAction;
    // sender() is null in a plain function call, so this slot acts only when the menu action's
    // signal calls it.
    if (sender() != action)
        return;
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    // A hidden page must not emit closeConfigPage: that would trigger the action once more and
    // turn it back on. Blocking covers the page object alone; its child widgets, such as the model
    // combo, still send their signals.
    page->blockSignals(!action->isChecked());
    page->setVisible(action->isChecked());
    // The file is read at each opening, so values left on the page by an earlier Cancel are
    // replaced.
    if (action->isChecked())
        readConfigPropertiesFromFile();
}

void ConfigPanelController::updateMachineModel(MachineModel currentMachineModel)
{
    topPanelController->mainWindowController->centralWindowController->updateMachineModel(currentMachineModel);
}

// Ends in one of three ways: no readable record (start values and built-in limits), a record with
// an unknown model (its numbers apply, the model in force stays), or a full record. In the first
// case the returned record is a default one; otherwise it holds the values as brought into range.
// The scope guard runs at each return, after the page has received its last value, so mayClose
// compares with what the page really shows.
ConfigProperties ConfigPanelController::readConfigPropertiesFromFile()
{
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    // What the page shows now is what is stored (or in force): nothing of it is to apply.
    const auto shown = qScopeGuard([this, page] { shownConfig = page->getCurrentConfigProperties(); });
    ConfigProperties config;
    // Without a stored model the model already in force stays: the page and the machine panel
    // show it.
    const auto showModelInForce = [this, page] {
        {
            // Showing the model in force is no change of model, so the combo must not send
            // machineModelIndexChanged for it. The block ends with the inner braces, before the
            // machine panel is told.
            const QSignalBlocker quiet(page->machineModelComboBox);
            // The machine's model number serves directly as the combo's index, so the entries must
            // stay in the order of the model numbers.
            page->machineModelComboBox->setCurrentIndex(mainWindow->machine->machineModel);
        }
        topPanelController->mainWindowController->centralWindowController->updateMachinePanelController_model(
            page->machineModelComboBox->currentText());
    };
    const QString path = configfiles::configFilePath();
    if (!configfiles::readConfig(path, config)) {
        // Limits set by a configuration read earlier must not outlive it.
        laserranges::clearSpeedLimits();
        page->showStartValues();
        showModelInForce();
        // A missing file is a normal state and is not told. Emptying the memory lets a damaged
        // file that turns up later be told, even if the same message was given before.
        if (!QFileInfo::exists(path)) {
            toldBroughtIntoRange.clear();
            return config;
        }
        // A default-made Limits holds the built-in caps, so the message names the speeds that are
        // in force now.
        const laserranges::Limits caps;
        tellUnreadable(this, toldBroughtIntoRange,
                       QStringLiteral("The machine configuration \"%1\"").arg(QFileInfo(path).fileName()),
                       QStringLiteral("Until the page is applied, the built-in values are in force: Machine Speed "
                                      "%1, Engraving Speed %2 and Cutting Speed %3.")
                           .arg(caps.machineSpeed)
                           .arg(caps.engravingSpeed)
                           .arg(caps.cuttingSpeed));
        return config;
    }
    laserranges::RangeReport report;
    // Corrected before anything uses the record, so the limits, the page and the returned value
    // agree. Only the copy in memory changes.
    report.add(QString(), bringIntoRange(config));
    tellBroughtIntoRange(this, toldBroughtIntoRange, report,
                         QStringLiteral("the machine configuration \"%1\"")
                             .arg(QFileInfo(configfiles::configFilePath()).fileName()),
                         QStringLiteral("The file keeps its values until the page is applied."));
    // Done before the model is looked up, so the stored speeds count even when the model's name is
    // unknown.
    applySpeedLimits(config);
    qDebug() << config.machineModel;
    qDebug() << config.machineSpeed;
    qDebug() << config.laserPower;
    qDebug() << config.engravingSpeed;
    qDebug() << config.cuttingSpeed;
    qDebug() << config.reverseOffset;

    const int model = page->showStoredConfig(config);
    if (model < 0) {
        qWarning() << "ConfigPanelController::readConfigPropertiesFromFile: unknown model" << config.machineModel;
        showModelInForce();
        return config;
    }
    // A change of the page's model combo applies the model (machineModelIndexChanged).
    page->machineModelComboBox->setCurrentIndex(model);
    // setCurrentIndex sends no signal when the combo already stands at that index. If the combo
    // shows 1 while the machine still has 0, nothing would have applied the model, so it is
    // applied directly here.
    if (mainWindow->machine->machineModel != model)
        updateMachineModel(model);
    // The machine panel's own model combo follows (its handling applies the same model again).
    MachineWidget *machinePanel = mainWindow->centralWidget->centralWindow->settingsAndMachineWidget->machineWidget;
    machinePanel->machineConnectGroupBox->machineModelCombo->setCurrentText(config.machineModel);
    emit machineModelStored(config.machineModel);
    topPanelController->mainWindowController->centralWindowController->updateMachinePanelController_model(
        config.machineModel);
    return config;
}

void ConfigPanelController::validateComboBoxInput(QComboBox *senderComboBox, QString inputText, int maxValue)
{
    capComboText(senderComboBox, inputText, maxValue, 0);
}

// Goes through the menu action so that its check mark and the page stay in step: trigger()
// unchecks it, and performConfigPanelAction then hides the page. This expects the action to be
// checked; triggering it unchecked would open the page. The typed values are not reset here.
void ConfigPanelController::discardConfigPanel()
{
    mainWindow->mainMenu->settingsMenu->configPanelAction->trigger();
}

void ConfigPanelController::applySpeedLimits(const ConfigProperties &config)
{
    // Must come before the jog speed's range is asked for below, since that range follows these
    // limits.
    laserranges::setSpeedLimits(config.machineSpeed, config.engravingSpeed, config.cuttingSpeed);
    // The jog speed shows a speed the machine takes.
    MachineWidget *machinePanel = mainWindow->centralWidget->centralWindow->settingsAndMachineWidget->machineWidget;
    QComboBox *jogSpeed = machinePanel->machineControlGroupBox->motorControlGroupBox->travelSpeedCombo;
    double speed = 0;
    const laserranges::Range range = laserranges::rangeOf(laserranges::Field::JogSpeed);
    // Text that does not read as a number is left as it is, and so is a speed already within the
    // range; only a number outside it is rewritten.
    if (laserranges::readNumber(jogSpeed->currentText(), speed) && !range.holds(speed))
        jogSpeed->setEditText(range.text(range.bring(speed)));
}

// The result can be dropped, because applyConfig has already told the user of a failure.
void ConfigPanelController::updateConfig()
{
    qDebug() << "update btn clicked";
    applyConfig();
}

bool ConfigPanelController::applyConfig()
{
    // A value still being typed counts as the field shows it once left.
    EditField::settleAll(EditField::Configuration);
    const ConfigProperties config = mainToolsTopFrame->configGroupBox->getCurrentConfigProperties();
    qDebug() << config.machineModel << config.machineSpeed << config.laserPower << config.engravingSpeed
             << config.cuttingSpeed << config.reverseOffset;
    // Written before anything else changes. On failure the limits in force and shownConfig stay as
    // they were, so the page still counts as changed and mayClose asks again.
    if (!configfiles::writeConfig(configfiles::configFilePath(), config)) {
        Prompt::critical(mainWindow, "Error", "The machine configuration could not be saved to configProperties.txt.");
        return false;
    }
    // The file now holds the page's values, so a warning about its former contents no longer
    // counts.
    toldBroughtIntoRange.clear();
    shownConfig = config;
    applySpeedLimits(config);
    return true;
}

bool ConfigPanelController::mayClose()
{
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    // A hidden page has nothing to store. shownConfig was taken with the same getter, not from the
    // file's record, so a number that the field shows in rounded form does not look like an edit.
    if (!page->isVisible() || page->getCurrentConfigProperties() == shownConfig)
        return true;
    return closeAsAnswered(askToStore(mainWindow, QStringLiteral("Machine Configuration"),
                                      QStringLiteral("The machine configuration"), QStringLiteral("Apply")),
                           [this] { return applyConfig(); });
}

AdvanceConfigPanelController::AdvanceConfigPanelController(TopPanelController *parent, MainWindow *mainWindow,
                                                           MainToolsTopFrame *frame,
                                                           AdvanceConfigGroupBox *groupBox)
    : QObject(parent)
    , topPanelController(parent)
    , mainWindow(mainWindow)
    , mainToolsTopFrame(frame)
    , advanceConfigGroupBox(groupBox)
{
}

// Pairs each widget with its range by position: the lists of fields must have the order and at
// least the length of the widget lists. The 13 combos (rows 1 and 3 to 14) and 9 line edits (rows
// 15 to 23) make 22 numbers; row 2 is the colour and has no range.
void AdvanceConfigPanelController::setupConnections()
{
    AdvanceConfigGroupBox *page = advanceConfigGroupBox;
    // Each number takes only values within its range, brought there as the field is left.
    const QList<laserranges::Field> comboFields = AdvanceConfigGroupBox::comboFields();
    for (int i = 0; i < page->comboBoxes.size(); ++i) {
        const laserranges::Field field = comboFields.at(i);
        RangeField::attach(page->comboBoxes.at(i), EditField::Configuration,
                           [field] { return laserranges::rangeOf(field); });
    }
    const QList<laserranges::Field> editFields = AdvanceConfigGroupBox::lineEditFields();
    for (int i = 0; i < page->lineEdits.size(); ++i) {
        const laserranges::Field field = editFields.at(i);
        RangeField::attach(page->lineEdits.at(i), EditField::Configuration,
                           [field] { return laserranges::rangeOf(field); });
    }
    connect(page->updateConfigBtn, &QToolButton::clicked, this, &AdvanceConfigPanelController::updateAdvanceConfig);
    connect(page->cancelConfigBtn, &QToolButton::clicked, this,
            &AdvanceConfigPanelController::discardAdvanceConfigPanel);
    // The close signal is taken from the window that holds the page, and leads to the same slot as
    // Cancel.
    connect(mainToolsTopFrame->advanceConfigScrollArea, &AdvanceConfigScrollArea::closeAdvanceConfigPage, this,
            &AdvanceConfigPanelController::discardAdvanceConfigPanel);
}

void AdvanceConfigPanelController::performAdvanceConfigPanelAction()
{
    QAction *action = mainWindow->mainMenu->settingsMenu->advanceConfigPanelAction;
    if (sender() != action)
        return;
    AdvanceConfigScrollArea *window = mainToolsTopFrame->advanceConfigScrollArea;
    // As on the machine configuration page, a hidden window must not send its close signal, which
    // would toggle the action again.
    window->blockSignals(!action->isChecked());
    window->setVisible(action->isChecked());
    if (!action->isChecked())
        return;
    qDebug() << "readAdvConfigFile";
    // Set up only after the return for hiding, so closing the window leaves shownConfig alone. On
    // opening it runs at both ways out, after the fields are filled.
    const auto shown = qScopeGuard([this] { shownConfig = advanceConfigGroupBox->getAdvConfigProps(); });
    AdvanceConfigProperties config;
    if (!configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), config)) {
        advanceConfigGroupBox->showStartValues();
        return;
    }
    laserranges::RangeReport report;
    report.add(QString(), bringIntoRange(config));
    advanceConfigGroupBox->setAdvConfigProps(config);
    tellBroughtIntoRange(this, toldBroughtIntoRange, report,
                         QStringLiteral("the advance configuration \"%1\"")
                             .arg(QFileInfo(configfiles::advanceConfigFilePath()).fileName()),
                         QStringLiteral("The file keeps its values until the page is updated."));
}

void AdvanceConfigPanelController::validateLineEditInput(QLineEdit *senderLineEdit, double maxValue)
{
    // Two decimals, where the machine page's check uses none: a value above a cap of 100 becomes
    // "100.00" here and "100" there.
    capLineEditText(senderLineEdit, maxValue, 2);
}

void AdvanceConfigPanelController::validateComboBoxInput(QComboBox *senderComboBox, QString inputText,
                                                         double maxValue)
{
    capComboText(senderComboBox, inputText, maxValue, 2);
}

void AdvanceConfigPanelController::discardAdvanceConfigPanel()
{
    qDebug() << "AdvanceConfigPanelController::discardAdvanceConfigPanel()";
    mainWindow->mainMenu->settingsMenu->advanceConfigPanelAction->trigger();
}

// Success is confirmed only here, on the button's path; when mayClose stores the page, the program
// closes without this message.
void AdvanceConfigPanelController::updateAdvanceConfig()
{
    qDebug() << "updateAdvanceConfig";
    if (storeAdvanceConfig())
        Prompt::information(mainWindow, "Update", "Updated in file successfully");
}

bool AdvanceConfigPanelController::storeAdvanceConfig()
{
    // The group is shared: the fields of the machine configuration page are attached under
    // EditField::Configuration too. It has to come before the page is read, or a value still being
    // typed would be stored unchecked.
    EditField::settleAll(EditField::Configuration);
    const AdvanceConfigProperties config = advanceConfigGroupBox->getAdvConfigProps();
    if (!configfiles::writeAdvanceConfig(configfiles::advanceConfigFilePath(), config)) {
        Prompt::critical(mainWindow, "Error", "The advance configuration could not be saved to advanceConfig.txt.");
        return false;
    }
    toldBroughtIntoRange.clear();
    // From here the page counts as stored, so mayClose asks nothing until a value changes again.
    shownConfig = config;
    return true;
}

bool AdvanceConfigPanelController::mayClose()
{
    // The window's visibility is checked first, so fields that were never filled from a file are
    // not compared.
    if (!mainToolsTopFrame->advanceConfigScrollArea->isVisible()
        || advanceConfigGroupBox->getAdvConfigProps() == shownConfig)
        return true;
    return closeAsAnswered(askToStore(mainWindow, QStringLiteral("Advance Configuration"),
                                      QStringLiteral("The advance configuration"), QStringLiteral("Update")),
                           [this] { return storeAdvanceConfig(); });
}
