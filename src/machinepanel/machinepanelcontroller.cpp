#include "machinepanel/machinepanelcontroller.h"

#include "canvas/centralwindow.h"
#include "job/centralwindowcontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinewidget.h"
#include "widgets/mv_qtoolbutton.h"

#include <QComboBox>

#include <QDebug>
#include <QProgressBar>
#include <QTimer>

MachinePanelController::MachinePanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , centralWindow(parent->centralWindow)
{
}

void MachinePanelController::updateMachineModel(int model)
{
    auto *travelSpeedCombo = centralWindow->findChild<QComboBox *>(QStringLiteral("travelSpeedCombo"));
    if (model == 2 || model == 1) {
        qDebug() << "MachinePanelController::updateMachineModel" << model;
        if (travelSpeedCombo)
            travelSpeedCombo->setCurrentText(model == 2 ? QStringLiteral("100") : QStringLiteral("50"));
    }
    const bool fullModel = model == 2;
    if (QWidget *wifiBtn = centralWindow->pathPlanningWidget ? centralWindow->pathPlanningWidget->wifiBtn : nullptr)
        wifiBtn->setVisible(fullModel);
    if (QWidget *sendToHW = centralWindow->machineRunWidget ? centralWindow->machineRunWidget->sendToHW : nullptr)
        sendToHW->setVisible(fullModel);
    if (auto *stateButtons = centralWindow->findChild<StateButtonGB *>())
        stateButtons->setVisible(fullModel);
}

void MachinePanelController::onMachineConnected(MachineModel model)
{
    qDebug() << "MachinePanelController::onMachineConnected" << model;
    centralWindow->machineRunWidget->machineConnected = true;
    centralWindow->machineRunWidget->show();
}

void MachinePanelController::onMachineDisconnected()
{
    qDebug() << "MachinePanelController::onMachineDisconnected";
    centralWindow->machineRunWidget->machineConnected = false;
    centralWindow->machineRunWidget->hide();
}

void MachinePanelController::progressDataReceived(int value)
{
    centralWindow->machineRunWidget->hide();
    if (value <= 100) {
        centralWindow->progressBarWidget->show();
        centralWindow->progressBarWidget->progressBar->setValue(value);
    } else if (value == 150) {
        QTimer::singleShot(1000, this, [this] {
            centralWindow->progressBarWidget->hide();
            centralWindow->progressBarWidget->progressBar->setValue(0);
            const bool runOfCurrent = !centralWindowController->runDocument
                || centralWindowController->runDocument == centralWindowController->currentDocument;
            centralWindow->machineRunWidget->setVisible(
                centralWindow->machineRunWidget->machineConnected && runOfCurrent);
        });
    }
}
