#include "machinepanel/machinepanelcontroller.h"

#include "canvas/centralwindow.h"
#include "job/centralwindowcontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"

#include <QDebug>
#include <QProgressBar>
#include <QTimer>

MachinePanelController::MachinePanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , centralWindow(parent->centralWindow)
{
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
