// The downloads of the Default and the Mobile library: one thread and worker per download,
// a modeless progress box with Cancel, and a critical box for each failure.
#include "leftpanel/librarypanelcontroller.h"

#include "app/prompt.h"
#include "leftpanel/librarydownload.h"
#include "platform/downloadserver.h"
#include "platform/threadstart.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

// Asks the thread's event loop to stop and blocks until the thread has ended, so a worker slot
// that is still busy holds up the caller. The pointer comes in by reference and is nulled here, so
// a second call does nothing; the QThread object itself is deleted later through the connections
// made in launchDownload.
void LibraryPanelController::endDownloadThread(QThread *&thread)
{
    if (!thread)
        return;
    thread->quit();
    thread->wait();
    thread = nullptr;
}

// The worker gets its server, folder and timeout before the thread starts, so its first slot finds
// them in place. It must have no parent, or moveToThread refuses it. Its signals arrive here as
// queued calls, which run only once control is back in the event loop; the caller can therefore
// store the returned thread and the worker before the first result slot runs.
QThread *LibraryPanelController::launchDownload(LibraryDownload *worker, const char *downloadSlot,
                                                const char *startedSlot, const char *progressSlot,
                                                const char *finishedSlot, const char *extractSlot)
{
    worker->serverUrl = platform::downloadServerUrl();
    worker->targetDir = QDir::currentPath();
    worker->timeoutMs = downloadTimeoutMs;
    auto *thread = new QThread();
    worker->moveToThread(thread);
    connect(thread, SIGNAL(started()), worker, downloadSlot);
    connect(worker, SIGNAL(downloadStarted(QString)), this, startedSlot);
    connect(worker, SIGNAL(downloadFinished(bool, QString)), this, finishedSlot);
    connect(worker, SIGNAL(extractFinished(bool, QString)), this, extractSlot);
    connect(worker, SIGNAL(downloadProgress(QString)), this, progressSlot);
    // The worker ends in its own thread as the thread finishes; the thread object after it,
    // in this thread.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // This runs later in the controller's thread, perhaps when a new download has already taken
    // the field. The comparison clears the pointers only if they still belong to this thread;
    // without it the end of an old thread would wipe out its successor's.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (defaultDownloadThread == thread) {
            defaultDownloadThread = nullptr;
            defaultDownloadWorker = nullptr;
        }
        if (mobileDownloadThread == thread) {
            mobileDownloadThread = nullptr;
            mobileDownloadWorker = nullptr;
        }
    });
    platform::giveWorkerStack(thread);
    thread->start(QThread::InheritPriority);
    return thread;
}

// The running flag, not the thread pointer, decides whether a start is refused: after a failed
// download the flag is false while the idle thread still exists. After a successful download the
// flag stays set through the extraction.
void LibraryPanelController::startDefaultLibThread()
{
    if (defaultDownloadRunning) {
        qDebug() << "The Default library is being downloaded already";
        return;
    }
    // The thread of an earlier failed download waits idle; it is not needed any more.
    endDownloadThread(defaultDownloadThread);
    defaultDownloadRunning = true;
    auto *worker = new DefaultLibraryDownload();
    defaultDownloadThread = launchDownload(worker, SLOT(downloadLibrary()), SLOT(onDefaultDownloadStarted(QString)),
                                           SLOT(onDefaultDownloadedProgress(QString)),
                                           SLOT(onDefaultDownloadFinished(bool, QString)),
                                           SLOT(onDefaultExtractFinished(bool, QString)));
    defaultDownloadWorker = worker;
}

// The Mobile library has its own flag, thread and worker, so it can download while the Default
// library does.
void LibraryPanelController::startMobileLibThread()
{
    if (mobileDownloadRunning) {
        qDebug() << "The Mobile library is being downloaded already";
        return;
    }
    endDownloadThread(mobileDownloadThread);
    mobileDownloadRunning = true;
    auto *worker = new MobileSkinDownload();
    mobileDownloadThread = launchDownload(worker, SLOT(mobileLibFromServer()), SLOT(onMobileDownloadStarted(QString)),
                                          SLOT(onMobileDownloadProgress(QString)),
                                          SLOT(onMobileDownloadFinished(bool, QString)),
                                          SLOT(onMobileExtractFinished(bool, QString)));
    mobileDownloadWorker = worker;
}

// The cancel is posted to the worker's event loop, so this returns at once and the slot runs in
// the worker's own thread. Without a worker nothing is sent.
void LibraryPanelController::defLibCancelDownload()
{
    if (defaultDownloadWorker)
        QMetaObject::invokeMethod(defaultDownloadWorker, "defLibCancelDownload", Qt::QueuedConnection);
}

void LibraryPanelController::mobCancelDownload()
{
    if (mobileDownloadWorker)
        QMetaObject::invokeMethod(mobileDownloadWorker, "mobCancelDownload", Qt::QueuedConnection);
}

// ---- shared by both libraries ---------------------------------------------------

void LibraryPanelController::showDownloadStarted(QMessageBox *box, const QString &message)
{
    qDebug() << message;
    box->setText("Downloading from the server: 0%");
    box->show();
}

void LibraryPanelController::showDownloadProgress(QMessageBox *box, const QString &progressMessage)
{
    // Looks for a carriage return, a number of one to three digits and then a size: a carriage
    // return followed by " 45 120M" captures 45. The first match in a message counts, and a
    // message without one leaves the box text as it was.
    static const QRegularExpression meter(QStringLiteral("\r\\s*(\\d{1,3})\\s+\\d+[GMk]?"));
    qDebug() << "Download Progress:" << progressMessage;
    const QRegularExpressionMatch match = meter.match(progressMessage);
    if (!match.hasMatch()) {
        qDebug() << "No match found";
        return;
    }
    box->setText(QStringLiteral("Downloading from the server: %1%").arg(match.captured(1).toInt()));
}

// After a success the box stays open, because the extraction follows and showExtractFinished hides
// it. A failure has no such second step, so the hiding is arranged here.
void LibraryPanelController::showDownloadFinished(QMessageBox *box, bool success, const QString &message)
{
    if (success) {
        box->setText("Downloaded successfully wait...");
        return;
    }
    Prompt::critical(nullptr, "Download Failed", message);
    // The box is the context of the timer, so if it is destroyed before the delay is over the call
    // is dropped.
    QTimer::singleShot(DownloadBoxHideDelayMs, box, &QWidget::hide);
}

void LibraryPanelController::showExtractFinished(QMessageBox *box, bool success, const QString &message)
{
    if (success)
        box->setText("Extraction Completed.");
    else
        Prompt::critical(nullptr, "Process Failed", message);
    QTimer::singleShot(DownloadBoxHideDelayMs, box, &QWidget::hide);
}

// ---- result slots ---------------------------------------------------------------

void LibraryPanelController::onDefaultDownloadStarted(QString message)
{
    showDownloadStarted(defaultDownloadBox, message);
}

void LibraryPanelController::onDefaultDownloadedProgress(QString progressMessage)
{
    showDownloadProgress(defaultDownloadBox, progressMessage);
}

// Only a failure frees the flag here, and it does so before the message appears, so a new start is
// accepted from then on. The idle thread is left for that next start to end.
void LibraryPanelController::onDefaultDownloadFinished(bool success, QString message)
{
    if (!success)
        defaultDownloadRunning = false;
    showDownloadFinished(defaultDownloadBox, success, message);
}

void LibraryPanelController::onDefaultExtractFinished(bool success, QString message)
{
    // The idle thread ends before the result box, which may let the user start a new download.
    defaultDownloadRunning = false;
    // Cleared before the thread ends, because the worker is deleted as its thread finishes and a
    // later cancel would otherwise use a dangling pointer.
    defaultDownloadWorker = nullptr;
    endDownloadThread(defaultDownloadThread);
    showExtractFinished(defaultDownloadBox, success, message);
}

void LibraryPanelController::onMobileDownloadStarted(QString message)
{
    showDownloadStarted(mobileDownloadBox, message);
}

void LibraryPanelController::onMobileDownloadProgress(QString progressMessage)
{
    showDownloadProgress(mobileDownloadBox, progressMessage);
}

void LibraryPanelController::onMobileDownloadFinished(bool success, QString message)
{
    if (!success)
        mobileDownloadRunning = false;
    showDownloadFinished(mobileDownloadBox, success, message);
}

void LibraryPanelController::onMobileExtractFinished(bool success, QString message)
{
    // The idle thread ends before the result box, which may let the user start a new download.
    mobileDownloadRunning = false;
    mobileDownloadWorker = nullptr;
    endDownloadThread(mobileDownloadThread);
    showExtractFinished(mobileDownloadBox, success, message);
}
