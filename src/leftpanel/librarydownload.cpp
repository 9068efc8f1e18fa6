/*
 * Fetches one zip archive into a temporary file in the target folder, following redirects by hand,
 * and then unpacks it there. startDownload sends the first request; headers, body data and the end
 * of the reply arrive as signals, and each redirect replaces downloadReply with a new one. One
 * timer covers the whole transfer, redirects included. Failures of the transfer go through fail,
 * which drops the archive and emits downloadFinished(false); a good transfer emits
 * downloadFinished(true) and then extractFinished with the result of unpacking. The two subclasses
 * supply the archive name and the unpacking rules.
 */
#include "leftpanel/librarydownload.h"

#include "platform/downloadserver.h"

#include <QDebug>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

// In the initialiser list "rules" is the parameter, so maxArchiveBytes may be read from it
// although the member of that name is initialised later.
LibraryDownload::LibraryDownload(const QString &archiveName, const libraryarchive::Rules &rules)
    : maxArchiveBytes(rules.maxArchiveBytes())
    , archiveName(archiveName)
    , rules(rules)
{
}

LibraryDownload::~LibraryDownload() = default;

void LibraryDownload::startDownload()
{
    cancelled = false;
    if (!network)
        network = new QNetworkAccessManager(this);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &LibraryDownload::onTimeout);
    }
    // The name is appended to the path alone: a base path of "/files" becomes
    // "/files/savedLibraryProperties.zip".
    QUrl url = serverUrl;
    url.setPath(url.path() + QLatin1Char('/') + archiveName);

    qDebug() << "Download started";
    emit downloadStarted("Download Started");

    QString reason;
    if (!platform::isAllowedDownloadUrl(url, &reason)) {
        fail("Network Issue: " + reason);
        return;
    }
    // The X's are replaced by unique characters, so the partial archive cannot overwrite another
    // file in the folder.
    archive = new QTemporaryFile(QDir(targetDir).filePath(archiveName + QStringLiteral(".XXXXXX")), this);
    if (!archive->open()) {
        fail("Network Issue: cannot store the archive: " + archive->errorString());
        return;
    }
    receivedBytes = 0;
    reportedPercent = -1;
    visited = QStringList{url.toString()};
    requestArchive(url);
    timer->start(timeoutMs);
}

void LibraryDownload::requestArchive(const QUrl &url)
{
    downloadReply = platform::startDownload(*network, platform::downloadRequest(url));
    QNetworkReply *reply = downloadReply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &LibraryDownload::onHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &LibraryDownload::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &LibraryDownload::onFinished);
}

bool LibraryDownload::followRedirect()
{
    const QUrl target = platform::redirectTarget(downloadReply);
    if (target.isEmpty())
        return false;
    // Read before dropReply, which sets downloadReply to null.
    const QUrl origin = downloadReply->url();
    // The redirect's own body is not wanted.
    dropReply();
    const QString refusal = platform::checkRedirect(&visited, target);
    if (!refusal.isEmpty()) {
        stopTransfer();
        fail("Network Issue: " + refusal);
        // True also after a refusal: the reply is gone and the failure reported, so the callers
        // must not touch the transfer again.
        return true;
    }
    redirectCheck = new QObject(this);
    platform::checkRedirectAddresses(origin, target, redirectCheck, [this, target](const QString &addressRefusal) {
        // This callback runs in the context of redirectCheck, so the object is released later
        // instead of deleted here. The pointer is cleared first, or stopTransfer would delete it.
        redirectCheck->deleteLater();
        redirectCheck = nullptr;
        if (addressRefusal.isEmpty()) {
            requestArchive(target);
            return;
        }
        stopTransfer();
        fail("Network Issue: " + addressRefusal);
    });
    return true;
}

void LibraryDownload::onHeaders()
{
    // The headers arrive before the body: a length above the cap ends the transfer here.
    if (!followRedirect())
        stopWhenTooLarge(0);
}

bool LibraryDownload::isTransferring() const
{
    return redirectCheck || (downloadReply && downloadReply->isRunning());
}

void LibraryDownload::cancelDownload()
{
    // A late cancel, after the transfer ended or failed, does nothing and so sends no second
    // report.
    if (!isTransferring())
        return;
    stopTransfer();
    discardArchive();
    emit extractFinished(false, "Download cancelled");
}

void LibraryDownload::onTimeout()
{
    if (!isTransferring())
        return;
    qDebug() << "Download timed out";
    stopTransfer();
    fail("Download timed out");
}

void LibraryDownload::stopTransfer()
{
    // The aborted transfer's own end is not reported: this stop is.
    cancelled = true;
    timer->stop();
    delete redirectCheck;
    redirectCheck = nullptr;
    dropReply();
}

void LibraryDownload::dropReply()
{
    QNetworkReply *reply = downloadReply;
    // The signals are disconnected before the abort, so the finished signal that abort sends
    // cannot reach onFinished. The reply is deleted later, which keeps the local pointer valid for
    // the abort.
    releaseTransfer();
    if (reply)
        reply->abort();
}

void LibraryDownload::releaseTransfer()
{
    if (!downloadReply)
        return;
    disconnect(downloadReply, nullptr, this, nullptr);
    downloadReply->deleteLater();
    downloadReply = nullptr;
}

void LibraryDownload::discardArchive()
{
    // Deleting the temporary file object also removes the file from disk; a null pointer is fine
    // here.
    delete archive;
    archive = nullptr;
}

void LibraryDownload::fail(const QString &message)
{
    qDebug() << "Download failed:" << message;
    discardArchive();
    emit downloadFinished(false, message);
}

bool LibraryDownload::stopWhenTooLarge(qint64 received)
{
    const QString problem = platform::downloadSizeProblem(downloadReply, received, maxArchiveBytes);
    if (problem.isEmpty())
        return false;
    qDebug() << "Download stopped:" << problem;
    stopTransfer();
    fail("Network Issue: " + problem);
    return true;
}

void LibraryDownload::onReadyRead()
{
    const QByteArray data = downloadReply->readAll();
    // Checked with the new data counted in but before it is written, so the stored file does not
    // grow past the cap.
    if (stopWhenTooLarge(receivedBytes + data.size()))
        return;
    receivedBytes += data.size();
    if (archive->write(data) == data.size()) {
        reportProgress();
        return;
    }
    // Copied first, because fail deletes the archive that holds the error text.
    const QString error = archive->errorString();
    stopTransfer();
    fail("Network Issue: cannot store the archive: " + error);
}

void LibraryDownload::reportProgress()
{
    // Counted from the bytes stored, not from the reply's own progress signal, which Qt sends at
    // most every 100 ms and leaves out for data that comes sooner: a server that pauses right
    // after such data left the box behind (at 0% for a first part) until it sent again.
    bool known = false;
    const qint64 total = downloadReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || total <= 0)
        return;
    // With 1250 of 2500 bytes stored the percentage is 50. The text then shows " 50" padded to
    // three places and the total rounded up to "3k".
    const int percent = int(qBound<qint64>(0, receivedBytes * 100 / total, 100));
    if (percent == reportedPercent)
        return;
    reportedPercent = percent;
    emit downloadProgress(QStringLiteral("\r%1 %2k").arg(percent, 3).arg((total + 1023) / 1024));
}

void LibraryDownload::onFinished()
{
    // A redirect not already handled at its headers is caught here, before its body could count as
    // the archive.
    if (followRedirect())
        return;
    timer->stop();
    QNetworkReply *reply = downloadReply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString problem = platform::downloadFailure(reply);
    // Stores what is still buffered in the reply. This can itself fail or pass the cap, which
    // leaves archive null.
    if (problem.isEmpty())
        onReadyRead();
    if (!archive) // storing the rest failed and was reported
        return;
    releaseTransfer();
    // The flush puts buffered bytes on disk before the unpacker opens the file by name.
    if (!problem.isEmpty() || !archive->flush()) {
        if (problem.isEmpty())
            problem = "cannot store the archive: " + archive->errorString();
        qDebug() << "Download failed with status" << status << ":" << problem;
        fail("Network Issue: " + problem);
        return;
    }
    qDebug() << "Download successful";
    emit downloadFinished(true, QString());
    unpack();
}

void LibraryDownload::unpack()
{
    // Runs to its end within this call, so a cancel queued meanwhile is handled afterwards and
    // finds no transfer.
    const libraryarchive::Result result = libraryarchive::unpack(archive->fileName(), targetDir, rules);
    discardArchive();
    if (result.ok) {
        qDebug() << "Extraction successful";
        emit extractFinished(true, QString());
    } else {
        qDebug() << "Extraction failed:" << result.error;
        emit extractFinished(false, "Extraction failed: " + result.error);
    }
}

// The folder and extension must agree with those the library page lists, "savedLibraryProperties"
// and "*.vtdl", or the unpacked files would not appear there.
DefaultLibraryDownload::DefaultLibraryDownload()
    : LibraryDownload("savedLibraryProperties.zip", {"savedLibraryProperties", ".vtdl"})
{
}

MobileSkinDownload::MobileSkinDownload()
    : LibraryDownload("savedMobileProperties.zip", {"savedMobileProperties", ".vtml"})
{
}
