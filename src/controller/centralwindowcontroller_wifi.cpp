// The WiFi box of the path planning overlay: the WiFi toggle prepares the job into the WiFi job
// file and opens the box; the box's fields and buttons drive the transfer session, whose answers
// appear in the box's status panels.
#include "controller/centralwindowcontroller.h"

#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "controller/rundispatch.h"
#include "machine/wifitransfer.h"
#include "machine/wifitransfersession.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/wifigroupbox.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/localaddress.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QTimer>

namespace {

// The two styles are swapped by setWifiSendEnabled, so the button's look follows its enabled
// state. They are read through QLatin1String and so must stay Latin-1 text.
const char SendDisabledStyle[] = "QToolButton{background: #464849; color: #BEB6B6; border-radius: 8px;}";
const char SendEnabledStyle[] =
    "QToolButton{background:#f2f2f2; color:#121212; border-radius:8px; padding:3px; padding-top:1px; "
    "font:normal 8pt 'Inter';}QToolButton:hover{background:#2CA9F6; color:#f2f2f2; font-family:'Inter'; "
    "font-weight:600; padding-left:5px; padding-right:5px;}";

} // namespace

// Looks the box up afresh through the central window on each call. Nothing is checked for null, so
// the window and its path planning widget must exist before any method here runs.
WifiGroupBox *CentralWindowController::wifiGroupBox() const
{
    return centralWindow->pathPlanningWidget->wifiGroupBox;
}

// Creates the session and wires it to the box. It must run once, before the other methods use
// wifiSession, and needs the box and runDispatch to exist already; a second run would connect
// every signal twice and replace the session pointer.
void CentralWindowController::setupWifiTransfer()
{
    WifiGroupBox *box = wifiGroupBox();
    wifiSession = new WifiTransferSession(this);
    wifiSession->dialogParent = box;

    connect(centralWindow->pathPlanningWidget->wifiBtn, &QAbstractButton::clicked, this,
            &CentralWindowController::onWifiToggleClicked);
    // editingFinished comes on Enter or loss of focus, not on each key and not on setText, so a
    // half-typed address starts no key check.
    connect(box->ipAddressEdit, &QLineEdit::editingFinished, this, &CentralWindowController::setNewHostKey);
    connect(box->portEdit, &QLineEdit::editingFinished, this, &CentralWindowController::writePortNoToFile);
    connect(box->sendBtn, &QAbstractButton::clicked, this, &CentralWindowController::scpFileTransfer);
    connect(box->frameBtn, &QAbstractButton::clicked, this, &CentralWindowController::wifiFrameProcess);
    connect(box->runBtn, &QAbstractButton::clicked, this, &CentralWindowController::wifiRunProcess);
    connect(box->cancelBtn, &QAbstractButton::clicked, this, &CentralWindowController::closeWifiWidget);
    connect(box, &WifiGroupBox::closeRequested, this, &CentralWindowController::closeWifiWidget);

    connect(wifiSession, &WifiTransferSession::refused, this, &CentralWindowController::showWifiError);
    connect(wifiSession, &WifiTransferSession::hostKeyAccepted, this, &CentralWindowController::hostKeyReadOuput);
    connect(wifiSession, &WifiTransferSession::hostKeyFailed, this, &CentralWindowController::hostKeyReadError);
    connect(wifiSession, &WifiTransferSession::processFailed, this, &CentralWindowController::handleHostKeyError);
    connect(wifiSession, &WifiTransferSession::portFetched, this, &CentralWindowController::readPortNoFromFile);
    // The rejected port is cleared before the message shows. Clearing from code emits no
    // editingFinished, so writePortNoToFile does not run because of it.
    connect(wifiSession, &WifiTransferSession::portInvalid, this, [this, box](const QString &message) {
        box->portEdit->clear();
        showWifiError(message);
    });
    connect(wifiSession, &WifiTransferSession::uploadOutput, this, &CentralWindowController::readFileSendOutput);
    connect(wifiSession, &WifiTransferSession::uploadError, this, &CentralWindowController::readFileSendError);
    connect(wifiSession, &WifiTransferSession::commandOutput, this, &CentralWindowController::wifiCommandOutput);
    connect(wifiSession, &WifiTransferSession::commandError, this, &CentralWindowController::wifiCommandError);

    // Send waits for the job file of this preparation; a refused preparation closes the box.
    connect(runDispatch, &RunDispatch::wifiJobWritten, this, [this] { setWifiSendEnabled(true); });
    connect(runDispatch, &RunDispatch::wifiJobRefused, this, &CentralWindowController::closeWifiWidget);
}

// Puts this computer's own IPv4 address into the address field. setText emits no editingFinished,
// so this alone starts no host key check; without an address the field keeps its text.
void CentralWindowController::wifi_oldIpAddress()
{
    const QString address = platform::localIPv4Address();
    if (address.isEmpty()) {
        qDebug() << "No IPv4 address found.";
        return;
    }
    qDebug() << "Current IP address:" << address;
    wifiGroupBox()->ipAddressEdit->setText(address);
}

void CentralWindowController::onWifiWidgetClosed()
{
    qDebug() << "wifi close called";
}

// Sets state and style together; change Send through here, or a disabled button could keep the
// enabled look.
void CentralWindowController::setWifiSendEnabled(bool enabled)
{
    MV_QToolButton *send = wifiGroupBox()->sendBtn;
    send->setEnabled(enabled);
    send->setStyleSheet(QLatin1String(enabled ? SendEnabledStyle : SendDisabledStyle));
}

// Runs on the user's clicks only: setChecked emits toggled but not clicked, so unchecking the
// button from code does not come back here.
void CentralWindowController::onWifiToggleClicked(bool checked)
{
    WifiGroupBox *box = wifiGroupBox();
    if (checked) {
        if (refusedWhileIncomplete(currentDocument)) {
            // The click has already checked the button, so each refusal must uncheck it, or it
            // would stay checked with no box open.
            centralWindow->pathPlanningWidget->wifiBtn->setChecked(false);
            return;
        }
        if (!currentScene || currentScene->selectionList.isEmpty()) {
            centralWindow->pathPlanningWidget->wifiBtn->setChecked(false);
            Prompt::information(centralWindow, tr("No Selection"), tr("Please select one or more objects to send."));
            return;
        }
        qDebug() << "WiFi button is checked";
        // Send is disabled before the preparation starts, because wifiJobWritten enables it. In
        // the other order, a job written during the call would leave Send disabled.
        setWifiSendEnabled(false);
        initiateRunProcess();
        // A preparation refused or cancelled at once has unchecked the toggle: no box.
        if (!runDispatch->isPreparing())
            return;
        box->show();
        // Checks the address already in the field, since opening the box emits no editingFinished
        // for it.
        setNewHostKey();
        return;
    }
    qDebug() << "WiFi button is not checked";
    box->hide();
    box->frameBtn->hide();
    box->runBtn->hide();
    box->fileNameEdit->setFixedSize(230, 32);
    box->fileNameEdit->clear();
}

// Starts the host key check for the address typed. An empty address, or one the session turns
// down, returns before the busy sign starts. Otherwise the sign runs until hostKeyReadOuput,
// showWifiError or another handler stops it.
void CentralWindowController::setNewHostKey()
{
    WifiGroupBox *box = wifiGroupBox();
    const QString address = box->ipAddressEdit->text().trimmed();
    if (address.isEmpty())
        return;
    if (!wifiSession->setHostKey(address, wifiSession->loginFor(address)))
        return;
    box->busyMovie->start();
    box->busyIndicator->show();
    box->showStatusPanel(nullptr);
}

// Common end for refusals, key failures and invalid ports: it stops the busy sign first, so the
// error does not appear beside a running animation.
void CentralWindowController::showWifiError(const QString &text)
{
    WifiGroupBox *box = wifiGroupBox();
    box->busyMovie->stop();
    box->busyIndicator->hide();
    box->errorLabel->setText(text);
    box->showStatusPanel(box->errorPanel);
}

void CentralWindowController::hostKeyReadOuput()
{
    WifiGroupBox *box = wifiGroupBox();
    box->busyMovie->stop();
    box->busyIndicator->hide();
    box->successLabel->setText(QStringLiteral("Process::ReadKeySuccessfully"));
    box->showStatusPanel(box->successPanel);
}

void CentralWindowController::hostKeyReadError(QString text)
{
    showWifiError(QStringLiteral("Error: ") + text);
}

void CentralWindowController::handleHostKeyError(QString message)
{
    showWifiError(message);
}

// Filling the field from code emits no editingFinished, so a fetched port is not stored straight
// back.
void CentralWindowController::readPortNoFromFile(QString port)
{
    wifiGroupBox()->portEdit->setText(port);
}

void CentralWindowController::writePortNoToFile()
{
    const QString port = wifiGroupBox()->portEdit->text();
    if (!port.isEmpty())
        wifiSession->storePort(port);
}

// Does nothing without a file name. When startUpload returns false the panels stay untouched, so a
// message shown by the refused signal remains visible.
void CentralWindowController::scpFileTransfer()
{
    WifiGroupBox *box = wifiGroupBox();
    if (box->fileNameEdit->text().isEmpty())
        return;
    if (!wifiSession->startUpload(box->fileNameEdit->text(), wifiSession->accessID))
        return;
    box->busyMovie->stop();
    box->busyIndicator->hide();
    box->showStatusPanel(nullptr);
}

// Empty output counts as a failed upload, whatever the progress says. Otherwise the bar and label
// follow the values: text "45" with value 45 shows 45 and starts no timer.
void CentralWindowController::readFileSendOutput(QString output, QString progressText, int progressValue)
{
    WifiGroupBox *box = wifiGroupBox();
    if (output.isEmpty()) {
        box->errorLabel->setText(QStringLiteral("ERROR : File Failed To Send"));
        box->showStatusPanel(box->errorPanel);
        return;
    }
    box->showStatusPanel(box->uploadProgressPanel);
    box->uploadProgressBar->setValue(0);
    box->percentLabel->clear();
    box->uploadProgressBar->setValue(progressValue);
    box->percentLabel->setText(progressText);
    // The end is recognised by the text, not the value: it must be exactly "100". The one second
    // delay lets the full bar be seen before the panel changes.
    if (progressText == QLatin1String("100"))
        QTimer::singleShot(1000, this, &CentralWindowController::endOfUpload);
}

void CentralWindowController::endOfUpload()
{
    WifiGroupBox *box = wifiGroupBox();
    box->showStatusPanel(box->uploadDonePanel);
    qDebug() << "emitted EndProcess";
    box->frameBtn->show();
    box->runBtn->show();
    // The name field shrinks from 230 to 180 pixels while Frame and Run are shown; hiding them
    // restores 230.
    box->fileNameEdit->setFixedSize(180, 32);
    setWifiSendEnabled(false);
    // The session's finishUpload thus runs about four seconds after progress reached "100": one
    // second before this method and three here.
    QTimer::singleShot(3000, this, [this, box] {
        callFrameRunProcess();
        box->uploadDonePanel->hide();
    });
}

// The error panel appears only if confirmUploadError returns true; the progress panel goes either
// way.
void CentralWindowController::readFileSendError(QString text)
{
    WifiGroupBox *box = wifiGroupBox();
    box->uploadProgressPanel->hide();
    if (wifi::confirmUploadError(nullptr, text)) {
        box->errorLabel->setText(text);
        box->showStatusPanel(box->errorPanel);
    }
}

void CentralWindowController::callFrameRunProcess()
{
    wifiSession->finishUpload();
}

// Differs from wifiRunProcess only in the letter passed, 'F' against 'R'. The address is trimmed,
// the port passed as typed.
void CentralWindowController::wifiFrameProcess()
{
    WifiGroupBox *box = wifiGroupBox();
    wifiSession->startMachineCommand(QLatin1Char('F'), box->ipAddressEdit->text().trimmed(), box->portEdit->text());
}

void CentralWindowController::wifiRunProcess()
{
    WifiGroupBox *box = wifiGroupBox();
    wifiSession->startMachineCommand(QLatin1Char('R'), box->ipAddressEdit->text().trimmed(), box->portEdit->text());
}

void CentralWindowController::flashWifiPanel(QWidget *panel, QLabel *label, const QString &text)
{
    label->setText(text);
    wifiGroupBox()->showStatusPanel(panel);
    // The panel is the timer's context object, so the pending hide is dropped if the panel is
    // destroyed within the 3.5 seconds.
    QTimer::singleShot(3500, panel, &QWidget::hide);
}

void CentralWindowController::wifiCommandOutput(QString text)
{
    flashWifiPanel(wifiGroupBox()->infoPanel, wifiGroupBox()->infoLabel, text);
}

void CentralWindowController::wifiCommandError(QString text)
{
    flashWifiPanel(wifiGroupBox()->errorPanel, wifiGroupBox()->errorLabel, text);
}

// Reached from Cancel, the box's close request and a refused preparation. It repeats the resetting
// done in onWifiToggleClicked, because setChecked(false) does not emit clicked.
void CentralWindowController::closeWifiWidget()
{
    WifiGroupBox *box = wifiGroupBox();
    box->hide();
    centralWindow->pathPlanningWidget->wifiBtn->setChecked(false);
    box->fileNameEdit->clear();
    box->errorPanel->hide();
    box->uploadProgressPanel->hide();
    box->successPanel->hide();
    box->frameBtn->hide();
    box->runBtn->hide();
    box->fileNameEdit->setFixedSize(230, 32);
    // Undoes the disabling by endOfUpload or an unfinished preparation; the next opening disables
    // Send again until its job is written.
    setWifiSendEnabled(true);
}
