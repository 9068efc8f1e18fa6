// The camera slots of the utilities controller: the machine camera's stream, numbered frames
// saved from it, and the outside script that stitches them.
#include "leftpanel/utilitiespanelcontroller.h"

#include "machine/wifitransfer.h"
#include "machinepanel/cameraframes.h"
#include "machinepanel/videocapture.h"
#include "platform/datadir.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

// Number the next saved frame gets. It is static, so it outlives a controller; showCameraPopup
// sets it back to 1 and captureFrame moves it on.
int UtilitiesPanelController::capturedFrameIndex = 1;

void UtilitiesPanelController::connectCameraButtons(QAbstractButton *cameraBtn, QAbstractButton *removeOverlay)
{
    videoCapture = nullptr;
    connect(cameraBtn, &QAbstractButton::clicked, this, &UtilitiesPanelController::showCameraPopup);
    connect(removeOverlay, &QAbstractButton::clicked, this, &UtilitiesPanelController::processCapturedFrames);
}

// The cleanup and the reset to 1 come before the check for a running reader, so each click begins
// a fresh set of frames even while the stream goes on.
void UtilitiesPanelController::showCameraPopup()
{
    camera::removeSavedFrames();
    capturedFrameIndex = 1;
    QString host;
    if (QFileInfo::exists(wifi::hostIdFilePath()))
        host = wifi::readFirstLine(wifi::hostIdFilePath()).trimmed();
    else
        qDebug() << "Could not open hostID.txt. Using default IP.";
    // A running reader keeps the address it was started with; a changed host file takes effect
    // only after discardCameraWidget has cleared the pointer.
    if (videoCapture)
        return;
    videoCapture = new VideoCapture(this);
    const QUrl url = camera::streamUrl(host);
    qDebug() << "UtilitiesPanelController::showCameraPopup" << url;
    videoCapture->startStream(url);
    connect(videoCapture, &VideoCapture::newFrame, this, &UtilitiesPanelController::updateVideoLabel);
}

void UtilitiesPanelController::updateVideoLabel(QImage frame)
{
    lastFrame = frame;
}

void UtilitiesPanelController::captureFrame()
{
    // The image stays null until updateVideoLabel has received a first picture.
    if (lastFrame.isNull()) {
        qDebug() << "No frame available to capture.";
        return;
    }
    const QString dir = platform::dataDir();
    // mkpath also succeeds when the directory already exists, so only a real failure ends the
    // capture here.
    if (!QDir().mkpath(dir)) {
        qDebug() << "Failed to create directory at" << dir;
        return;
    }
    const QString path = camera::framePath(capturedFrameIndex);
    if (lastFrame.save(path))
        qDebug() << "Frame saved successfully at:" << path;
    else
        qDebug() << "Failed to save frame at:" << path;
    // The number moves on after a failed save too: if frame 2 cannot be written, the next picture
    // becomes frame 3.
    ++capturedFrameIndex;
}

void UtilitiesPanelController::processCapturedFrames()
{
    const QStringList frames = camera::savedFrames();
    if (frames.isEmpty()) {
        qDebug() << "No frames found in the directory.";
        return;
    }
    // The script runs asynchronously and each call gets its own process object, which has to
    // delete itself at the end.
    auto *process = new QProcess(this);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [process] { qDebug() << "Python Output:" << process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this,
            [process] { qDebug() << "Python Error:" << process->readAllStandardError(); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [process](int exitCode, QProcess::ExitStatus status) {
                if (exitCode != 0 || status != QProcess::NormalExit)
                    qDebug() << "Process failed with exit code:" << exitCode;
                else
                    qDebug() << "Process finished successfully.";
                // Deletion waits for the event loop because this handler runs inside a signal of
                // the process itself.
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [process](QProcess::ProcessError error) {
        qDebug() << "UtilitiesPanelController: the stitching script" << error;
        // A process that never started emits no finished signal, so it is released here; after a
        // crash finished still follows and does it.
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(platform::pythonInterpreter(), camera::stitchArguments(frames));
}

void UtilitiesPanelController::discardCameraWidget()
{
    if (!videoCapture)
        return;
    // Deleting the reader also drops its newFrame connection, and the null pointer lets
    // showCameraPopup make a new one.
    delete videoCapture;
    videoCapture = nullptr;
}
