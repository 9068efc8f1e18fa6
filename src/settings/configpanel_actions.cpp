// Showing the configuration pages and reading the stored machine configuration.
#include "settings/configpanel.h"

#include "app/mainmenu.h"
#include "app/mainwindowcontroller.h"
#include "platform/workingdir.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "app/mainwindow.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>

QDataStream &operator<<(QDataStream &stream, const ConfigProperties &config)
{
    return stream << config.machineModel << config.machineSpeed << config.laserPower << config.engravingSpeed
                  << config.cuttingSpeed << config.reverseOffset;
}

QDataStream &operator>>(QDataStream &stream, ConfigProperties &config)
{
    return stream >> config.machineModel >> config.machineSpeed >> config.laserPower >> config.engravingSpeed >>
           config.cuttingSpeed >> config.reverseOffset;
}

int machineModelIndexOfName(const QString &name)
{
    if (name == QLatin1String("Vantrel Plus"))
        return 1;
    if (name == QLatin1String("Vantrel Pro"))
        return 2;
    return 0;
}

void ConfigPanelController::performConfigPanelAction()
{
    qDebug() << "ConfigPanelController::performConfigPanelAction()" << sender();
    QAction *action = topPanelController->mainWindow->mainMenu->settingsMenu->configPanelAction;
    if (sender() != action || !mainToolsTopFrame || !mainToolsTopFrame->configGroupBox)
        return;
    ConfigGroupBox *page = mainToolsTopFrame->configGroupBox;
    page->blockSignals(!action->isChecked());
    page->setVisible(action->isChecked());
    if (action->isChecked())
        readConfigPropertiesFromFile();
}

ConfigProperties ConfigPanelController::readConfigPropertiesFromFile()
{
    ConfigProperties config;
    QFile file(platform::settingsFilePath(QStringLiteral("configProperties.txt")));
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        ConfigProperties read;
        in >> read;
        if (in.status() == QDataStream::Ok)
            config = read;
        qDebug() << config.machineModel;
        qDebug() << config.machineSpeed;
        qDebug() << config.laserPower;
        qDebug() << config.engravingSpeed;
        qDebug() << config.cuttingSpeed;
        qDebug() << config.reverseOffset;
        file.close();
    }
    emit machineModelStored(config.machineModel);
    return config;
}

void AdvanceConfigPanelController::performAdvanceConfigPanelAction()
{
    QAction *action = topPanelController->mainWindow->mainMenu->settingsMenu->advanceConfigPanelAction;
    if (sender() != action || !mainToolsTopFrame || !mainToolsTopFrame->advanceConfigScrollArea)
        return;
    mainToolsTopFrame->advanceConfigScrollArea->setVisible(action->isChecked());
}
