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
#include "machine/machine.h"
#include "machinepanel/machinewidget.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QLineEdit>
#include <QSignalBlocker>

ConfigPanelController::ConfigPanelController(TopPanelController *parent, MainWindow *mainWindow,
                                             MainToolsTopFrame *frame)
    : QObject(parent)
    , topPanelController(parent)
    , mainWindow(mainWindow)
    , mainToolsTopFrame(frame)
{
}

void ConfigPanelController::setupConnections()
{
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    const QList<QPair<MV_QComboBox *, int>> capped{{page->machineSpeedComboBox, 1000},
                                                   {page->machinePowerComboBox, 130},
                                                   {page->engravingSpeedComboBox, 500},
                                                   {page->cuttingSpeedComboBox, 500}};
    for (const auto &entry : capped) {
        MV_QComboBox *combo = entry.first;
        const int cap = entry.second;
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, combo, cap](int index) { validateComboBoxInput(combo, combo->itemText(index), cap); });
        connect(combo, &QComboBox::editTextChanged, this,
                [this, combo, cap](const QString &text) { validateComboBoxInput(combo, text, cap); });
    }
    QComboBox *model = page->machineModelComboBox;
    connect(model, QOverload<int>::of(&QComboBox::currentIndexChanged), model,
            [this](int index) { emit machineModelIndexChanged(index); }, Qt::DirectConnection);
    connect(page->updateConfigBtn, &QToolButton::clicked, this, &ConfigPanelController::updateConfig);
    connect(page->cancelConfigBtn, &QToolButton::clicked, this, &ConfigPanelController::discardConfigPanel);
    connect(page, &ConfigGroupBox::closeConfigPage, this, &ConfigPanelController::discardConfigPanel);
}

void ConfigPanelController::performConfigPanelAction()
{
    qDebug() << "ConfigPanelController::performConfigPanelAction()" << sender();
    QAction *action = mainWindow->mainMenu->settingsMenu->configPanelAction;
    if (sender() != action)
        return;
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    page->blockSignals(!action->isChecked());
    page->setVisible(action->isChecked());
    if (action->isChecked())
        readConfigPropertiesFromFile();
}

void ConfigPanelController::updateMachineModel(MachineModel currentMachineModel)
{
    topPanelController->mainWindowController->centralWindowController->updateMachineModel(currentMachineModel);
}

ConfigProperties ConfigPanelController::readConfigPropertiesFromFile()
{
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    ConfigProperties config;
    // Without a stored model the model already in force stays: the page and the machine panel
    // show it.
    const auto showModelInForce = [this, page] {
        {
            const QSignalBlocker quiet(page->machineModelComboBox);
            page->machineModelComboBox->setCurrentIndex(mainWindow->machine->machineModel);
        }
        topPanelController->mainWindowController->centralWindowController->updateMachinePanelController_model(
            page->machineModelComboBox->currentText());
    };
    if (!configfiles::readConfig(configfiles::configFilePath(), config)) {
        page->showStartValues();
        showModelInForce();
        return config;
    }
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

void ConfigPanelController::discardConfigPanel()
{
    mainWindow->mainMenu->settingsMenu->configPanelAction->trigger();
}

void ConfigPanelController::updateConfig()
{
    qDebug() << "update btn clicked";
    const ConfigProperties config = mainToolsTopFrame->configGroupBox->getCurrentConfigProperties();
    qDebug() << config.machineModel << config.machineSpeed << config.laserPower << config.engravingSpeed
             << config.cuttingSpeed << config.reverseOffset;
    if (!configfiles::writeConfig(configfiles::configFilePath(), config))
        Prompt::critical(mainWindow, "Error", "The machine configuration could not be saved to configProperties.txt.");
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

void AdvanceConfigPanelController::setupConnections()
{
    AdvanceConfigGroupBox *page = advanceConfigGroupBox;
    const QList<double> comboCaps = AdvanceConfigGroupBox::comboCaps();
    for (int i = 0; i < page->comboBoxes.size(); ++i) {
        MV_QComboBox *combo = page->comboBoxes.at(i);
        const double cap = comboCaps.at(i);
        if (i == 0)
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this, combo, cap](int index) { validateComboBoxInput(combo, combo->itemText(index), cap); });
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, combo, cap](const QString &text) { validateComboBoxInput(combo, text, cap); });
    }
    const QList<double> editCaps = AdvanceConfigGroupBox::lineEditCaps();
    for (int i = 0; i < page->lineEdits.size(); ++i) {
        QLineEdit *edit = page->lineEdits.at(i);
        const double cap = editCaps.at(i);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, cap] { validateLineEditInput(edit, cap); });
    }
    connect(page->updateConfigBtn, &QToolButton::clicked, this, &AdvanceConfigPanelController::updateAdvanceConfig);
    connect(page->cancelConfigBtn, &QToolButton::clicked, this,
            &AdvanceConfigPanelController::discardAdvanceConfigPanel);
    connect(mainToolsTopFrame->advanceConfigScrollArea, &AdvanceConfigScrollArea::closeAdvanceConfigPage, this,
            &AdvanceConfigPanelController::discardAdvanceConfigPanel);
}

void AdvanceConfigPanelController::performAdvanceConfigPanelAction()
{
    QAction *action = mainWindow->mainMenu->settingsMenu->advanceConfigPanelAction;
    if (sender() != action)
        return;
    AdvanceConfigScrollArea *window = mainToolsTopFrame->advanceConfigScrollArea;
    window->blockSignals(!action->isChecked());
    window->setVisible(action->isChecked());
    if (!action->isChecked())
        return;
    qDebug() << "readAdvConfigFile";
    AdvanceConfigProperties config;
    if (configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), config))
        advanceConfigGroupBox->setAdvConfigProps(config);
    else
        advanceConfigGroupBox->showStartValues();
}

void AdvanceConfigPanelController::validateLineEditInput(QLineEdit *senderLineEdit, double maxValue)
{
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

void AdvanceConfigPanelController::updateAdvanceConfig()
{
    qDebug() << "updateAdvanceConfig";
    const AdvanceConfigProperties config = advanceConfigGroupBox->getAdvConfigProps();
    if (configfiles::writeAdvanceConfig(configfiles::advanceConfigFilePath(), config))
        Prompt::information(mainWindow, "Update", "Updated in file successfully");
    else
        Prompt::critical(mainWindow, "Error", "The advance configuration could not be saved to advanceConfig.txt.");
}
