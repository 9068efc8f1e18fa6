#pragma once
// Downloads of the Default and the Mobile item library. A worker lives in a thread of its own:
// it fetches the library's zip archive from the maker's download folder over a verified
// connection, then unpacks it (every entry vetted first) into the library folder of the
// working directory. Results reach the library page through the worker's signals.
#include "io/libraryarchive.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

class LibraryDownload : public QObject
{
    Q_OBJECT
public:
    LibraryDownload(const QString &archiveName, const libraryarchive::Rules &rules);
    ~LibraryDownload() override;

    // Set before the worker moves to its thread.
    // The address of the download folder; the archive name is appended.
    QUrl serverUrl;
    // The folder that receives the library folder (the working directory).
    QString targetDir;
    int timeoutMs = 3000000;
    // The largest archive the download takes: a longer announced length is refused before the
    // body arrives, a longer body is cut off when it passes this size.
    qint64 maxArchiveBytes;

    const QString archiveName;
    const libraryarchive::Rules rules;

    // The running transfer, a child of the worker; null before it starts, while the addresses of
    // a redirect are checked, and once it ended.
    QNetworkReply *downloadReply = nullptr;
    // Set by a cancel or the time-out, so that the end of the aborted transfer is not
    // reported a second time; cleared when a new download starts.
    bool cancelled = false;

signals:
    void downloadStarted(QString message);
    // A progress line: a carriage return, the percentage and the size received.
    void downloadProgress(QString progressMessage);
    void downloadFinished(bool success, QString message);
    void extractFinished(bool success, QString message);

protected:
    void startDownload();
    void cancelDownload();

private:
    void requestArchive(const QUrl &url);
    void onHeaders();
    // Follows the running reply's redirect once its addresses are checked, or ends the download
    // when it may not; false when the reply is no redirect.
    bool followRedirect();
    // Whether a transfer runs or a redirect's addresses are being checked.
    bool isTransferring() const;
    void onReadyRead();
    // Ends the transfer with a report when `received` body bytes, or the announced length
    // before the body, pass the cap.
    bool stopWhenTooLarge(qint64 received);
    // Reports the share of the announced length stored so far, once for each new percentage.
    void reportProgress();
    void onFinished();
    void onTimeout();
    // Aborts the transfer, or the check of a redirect, without a report of its own.
    void stopTransfer();
    // Aborts the running reply, if any, and lets it go.
    void dropReply();
    void releaseTransfer();
    void discardArchive();
    void fail(const QString &message);
    void unpack();

    QNetworkAccessManager *network = nullptr;
    QTimer *timer = nullptr;
    QTemporaryFile *archive = nullptr;
    // The context of the running check of a redirect's addresses; deleting it drops the check.
    QObject *redirectCheck = nullptr;
    qint64 receivedBytes = 0;
    int reportedPercent = -1;
    // The addresses this download was sent to, the first one included.
    QStringList visited;
};

// "savedLibraryProperties.zip" into "savedLibraryProperties" ("*.vtdl").
class DefaultLibraryDownload : public LibraryDownload
{
    Q_OBJECT
public:
    DefaultLibraryDownload();

public slots:
    void downloadLibrary() { startDownload(); }
    void defLibCancelDownload() { cancelDownload(); }
};

// "savedMobileProperties.zip" into "savedMobileProperties" ("*.vtml").
class MobileSkinDownload : public LibraryDownload
{
    Q_OBJECT
public:
    MobileSkinDownload();

public slots:
    void mobileLibFromServer() { startDownload(); }
    void mobCancelDownload() { cancelDownload(); }
};
