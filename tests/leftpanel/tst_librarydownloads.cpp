// Downloads of the Default and the Mobile library from a local HTTPS server whose certificate
// authority only this test trusts: progress and unpacking, a refused certificate, hostile
// archives, and failures that are each reported exactly once.
#include "../controller/tst_controllerfixture.h"
#include "libraryfixtures.h"
#include "peakmemory.h"
#include "promptrecorder.h"
#include "libraryfill.h"
#include "testregistry.h"

#include "app/mainwindowcontroller.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/librarydownload.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/itemstream.h"
#include "model/mv_textitem.h"
#include "simulatedmachine.h"
#include "streamdecoder.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QSslConfiguration>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <atomic>

using namespace libtest;

namespace {

// The object's record; `storedLists` also stores command lists in it, as a hostile server could.
QByteArray recordOf(MV_PlotObject &item, const QStringList &storedLists = {})
{
    // Without lists the item keeps its own state. With them, both the fill and the outline list
    // are filled and the plot mode asks for both, so neither is left unused merely because of the
    // mode.
    if (!storedLists.isEmpty()) {
        item.setPlotMode(PlotFillAndOutline);
        item.infillCommands = storedLists;
        item.outlineCommands = storedLists;
    }
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    writeItemRecord(s, &item);
    return bytes;
}

// The same name and lists must give the same bytes on each call: libraryArrivesFromTheServer
// compares the unpacked file with a record built anew.
QByteArray itemRecord(const QString &name, const QStringList &storedLists = {})
{
    QPainterPath p;
    p.addEllipse(0, 0, 20, 20);
    MV_DrawingItem item(p, name, QTransform::fromTranslate(3, 4));
    return recordOf(item, storedLists);
}

// Names in the working folder that a download may not leave behind.
QStringList leftovers(const QString &dir)
{
    // "*.zip*" also finds partial archives, which carry a suffix after ".zip". Names that begin
    // with a dot count as hidden on Unix, so QDir::Hidden is needed for ".saved*"; AllEntries
    // includes folders.
    return QDir(dir).entryList({"*.zip*", ".saved*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Selects one of the two libraries. The tests derive the server path, the folder, the message box,
// the button and the thread from this single flag, so one test body can serve both.
struct Library {
    bool mobile;
    QString archivePath() const
    {
        return mobile ? "/library/savedMobileProperties.zip" : "/library/savedLibraryProperties.zip";
    }
    QString folder() const { return mobile ? "savedMobileProperties" : "savedLibraryProperties"; }
    QString itemFile() const { return mobile ? "Phone.vtml" : "Star.vtdl"; }
};

} // namespace

// QFETCH and addColumn carry these types in a QVariant, which needs the declaration at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Library)
Q_DECLARE_METATYPE(libtest::HttpsServer::Response)

class TestLibraryDownloads : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> pkiDir;
    // The first authority signs the server that init starts and is added to the trusted ones; the
    // second signs only the impostor in untrustedCertificateIsRefused and is never added.
    TestPki trusted;
    TestPki stranger;
    QSslConfiguration originalSsl;

    std::unique_ptr<ControllerFixture> app;
    std::unique_ptr<PromptRecorder> prompts;
    std::unique_ptr<HttpsServer> server;

    LibraryHeaderWidget *page() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }
    LibraryPanelController *controller() const
    {
        return app->window->controller->leftPanelController->libraryPanelController;
    }
    QMessageBox *box(const Library &library) const
    {
        return library.mobile ? controller()->mobileDownloadBox : controller()->defaultDownloadBox;
    }
    MV_QToolButton *downloadButton(const Library &library) const
    {
        return library.mobile ? page()->mobileTitleGB->libraryBtn : page()->defaultTitleGB->libraryBtn;
    }
    // Null when there is no download thread. The tests expect that after a finished extraction, a
    // failed extraction and a cancel, whereas a failed download leaves the thread in place.
    QThread *thread(const Library &library) const
    {
        return library.mobile ? controller()->mobileDownloadThread : controller()->defaultDownloadThread;
    }
    // The program takes the server's address from this file in its working folder, so it has to be
    // written before a download button is clicked. Tests that make their own worker set serverUrl
    // and do not depend on it.
    void useServer(const QUrl &url)
    {
        QVERIFY(writeFile(QDir(app->dir()).filePath("downloadServer.txt"), url.toString().toUtf8() + "\n"));
    }
    // A folder entry, marked by its trailing slash, followed by one item. The record is named
    // "Star" for both libraries; only the file name differs.
    QByteArray archiveOf(const Library &library) const
    {
        return buildZip({file((library.folder() + "/").toUtf8(), ""),
                         file((library.folder() + "/" + library.itemFile()).toUtf8(), itemRecord("Star"))});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QSslSocket::supportsSsl());
        pkiDir.reset(new QTemporaryDir);
        QDir(pkiDir->path()).mkpath("trusted");
        QDir(pkiDir->path()).mkpath("stranger");
        trusted = makeTestPki(pkiDir->filePath("trusted"), "Library Test CA");
        QVERIFY2(trusted.isValid(), qPrintable(trusted.error));
        stranger = makeTestPki(pkiDir->filePath("stranger"), "Stranger CA");
        QVERIFY2(stranger.isValid(), qPrintable(stranger.error));
        // Only this test process trusts the test authority.
        originalSsl = QSslConfiguration::defaultConfiguration();
        // The test authority is added to a copy, so the previous trust settings stay in force and
        // originalSsl remains unchanged for cleanupTestCase. Connections take the default
        // configuration when they are created, so this has to precede the first download.
        QSslConfiguration withTestCa = originalSsl;
        withTestCa.addCaCertificate(trusted.ca);
        QSslConfiguration::setDefaultConfiguration(withTestCa);
    }
    void cleanupTestCase() { QSslConfiguration::setDefaultConfiguration(originalSsl); }

    // The order matters: the fixture provides the folder that useServer writes to, and the
    // server's address is asked for only after start().
    void init()
    {
        app.reset(new ControllerFixture);
        prompts.reset(new PromptRecorder);
        server.reset(new HttpsServer(trusted.server, trusted.serverKey));
        QVERIFY(server->start());
        useServer(server->baseUrl());
    }
    void cleanup()
    {
        // The window goes first, while the recorder and the server that a running download may
        // still use exist.
        app.reset();
        prompts.reset();
        server.reset();
    }

    void libraryArrivesFromTheServer_data()
    {
        QTest::addColumn<Library>("library");
        QTest::newRow("default") << Library{false};
        QTest::newRow("mobile") << Library{true};
    }

    void libraryArrivesFromTheServer()
    {
        QFETCH(Library, library);
        const QByteArray zip = archiveOf(library);
        // The third value is the number of bytes after which the server waits for release(); -1
        // sends all at once. The percentage below repeats the integer division: an archive of 301
        // bytes stops at 150, and 150 * 100 / 301 gives 49, not 50.
        server->routes[library.archivePath()] = {200, zip, zip.size() / 2, false};
        downloadButton(library)->click();
        QTRY_VERIFY(box(library)->isVisible());
        QCOMPARE(box(library)->windowTitle(),
                 library.mobile ? QStringLiteral("Mobile Skin Download ") : QStringLiteral("Default Library Download"));
        // Half of the archive has arrived; the rest waits.
        QTRY_COMPARE(box(library)->text(), QStringLiteral("Downloading from the server: %1%").arg(zip.size() / 2 * 100 / zip.size()));
        server->release();
        QTRY_COMPARE(box(library)->text(), QStringLiteral("Extraction Completed."));
        // Success shows in the box alone, without a prompt, and by then the thread has been ended
        // and its pointer cleared.
        QVERIFY(prompts->messages.isEmpty());
        QVERIFY(!thread(library));

        QFile unpacked(QDir(app->dir()).filePath(library.folder() + "/" + library.itemFile()));
        QVERIFY(unpacked.open(QIODevice::ReadOnly));
        QCOMPARE(unpacked.readAll(), itemRecord("Star"));
        QCOMPARE(leftovers(app->dir()), QStringList());
        QCOMPARE(server->requestedPaths, QStringList{library.archivePath()});

        // The new item reaches the list at its next refill.
        page()->vectorCheckBox->click();
        ImageTitleGB *bar = library.mobile ? page()->mobileTitleGB : page()->defaultTitleGB;
        bar->hideBtn->setChecked(true);
        // The lists are filled in the background; counting their rows before this wait could find
        // them still empty.
        QVERIFY(libraryfill::waitForLists(app->window->controller->leftPanelController->libraryPanelController));
        QTreeWidget *list = library.mobile ? static_cast<QTreeWidget *>(page()->mobileTreeWidget)
                                           : static_cast<QTreeWidget *>(page()->defaultTreeWidget);
        QCOMPARE(list->topLevelItemCount(), 1);
        // The mobile list shows the file name with its suffix, the default list the name without
        // it.
        QCOMPARE(list->topLevelItem(0)->text(0), library.mobile ? QStringLiteral("Phone.vtml") : QStringLiteral("Star"));

        // The default library's box has to close by itself after a success; for the mobile one
        // nothing is checked here.
        if (!library.mobile)
            QTRY_VERIFY_WITH_TIMEOUT(!box(library)->isVisible(), 5000);
    }

    void workerReportsEachStepInOrder()
    {
        const Library library{false};
        const QByteArray zip = archiveOf(library);
        server->routes[library.archivePath()] = {200, zip, -1, false};
        // Made without a parent, because Qt does not move an object with a parent to another
        // thread. It is deleted through the thread's finished signal further down.
        auto *worker = new DefaultLibraryDownload();
        worker->serverUrl = server->baseUrl();
        worker->targetDir = app->dir();
        QStringList events;
        // The worker emits in its own thread, but this object as context makes the calls arrive
        // here through the event loop. The list of events is therefore touched by one thread only
        // and needs no lock.
        connect(worker, &LibraryDownload::downloadStarted, this, [&](QString m) { events << "started " + m; });
        connect(worker, &LibraryDownload::downloadProgress, this, [&](QString m) {
            // The number of progress reports varies from run to run, so neighbouring ones count as
            // one event. Calling last() relies on "started" having arrived before.
            if (events.last() != "progress")
                events << "progress";
            // The shape that the box's text depends on: a carriage return, the percentage, then a
            // size, as in "\r 45  1234k". progressLinesSetTheBoxText checks the reading side with
            // the same kind of line.
            QVERIFY2(QRegularExpression("^\r\\s*(\\d{1,3})\\s+\\d+[GMk]?$").match(m).hasMatch(), qPrintable(m));
        });
        // ok is written as 1 or 0, and a success has an empty message; hence the trailing space in
        // the expected "download 1 ".
        connect(worker, &LibraryDownload::downloadFinished, this,
                [&](bool ok, QString m) { events << QString("download %1 %2").arg(ok).arg(m); });
        connect(worker, &LibraryDownload::extractFinished, this,
                [&](bool ok, QString m) { events << QString("extract %1 %2").arg(ok).arg(m); });
        QThread thread;
        worker->moveToThread(&thread);
        connect(&thread, &QThread::started, worker, &DefaultLibraryDownload::downloadLibrary);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();
        QTRY_COMPARE(events.size(), 4);
        QCOMPARE(events, (QStringList{"started Download Started", "progress", "download 1 ", "extract 1 "}));
        // Destroying a QThread that still runs aborts the program, so the thread is stopped and
        // waited for before it leaves scope.
        thread.quit();
        thread.wait();
    }

    void progressLinesSetTheBoxText()
    {
        const QString started = "Downloading from the server: 0%";
        const struct {
            const char *line;
            QString text;
        } cases[] = {{"\r 45  1234k", "Downloading from the server: 45%"},
                     {"\r  7 12M\r 80 99k", "Downloading from the server: 7%"}, // the first match counts
                     {" 45 1234k", started},                                   // no carriage return
                     {"\r 45", started}};                                     // no size
        for (const auto &c : cases) {
            // The start report puts the text back to 0%, so no case sees the previous one's
            // result. Controller and test share a thread, which makes these calls direct: the text
            // has changed when invokeMethod returns.
            QVERIFY(QMetaObject::invokeMethod(controller(), "onDefaultDownloadStarted", Q_ARG(QString, "Download Started")));
            QCOMPARE(controller()->defaultDownloadBox->text(), started);
            QVERIFY(QMetaObject::invokeMethod(controller(), "onDefaultDownloadedProgress", Q_ARG(QString, c.line)));
            QCOMPARE(controller()->defaultDownloadBox->text(), c.text);
        }
        QVERIFY(QMetaObject::invokeMethod(controller(), "onDefaultDownloadFinished", Q_ARG(bool, true),
                                          Q_ARG(QString, QString())));
        QCOMPARE(controller()->defaultDownloadBox->text(), QStringLiteral("Downloaded successfully wait..."));
        QVERIFY(prompts->messages.isEmpty());
    }

    // A download stops at its cap: a length announced above it is refused before the body, a
    // body that grows beyond it is cut off there, at once and without more of it in memory than
    // the read buffer; the partial archive is removed either way. A redirect loop is named as
    // such, and a redirect leads to no other kind of address than the one it comes from.
    void downloadsStopAtTheirCap_data()
    {
        const qint64 realCap = DefaultLibraryDownload().maxArchiveBytes;
        const QByteArray zip = archiveOf(Library{false});
        HttpsServer::Response announces5GiB{200, {}, -1, false};
        // The shift is done in 64 bits, since 5 * 2^30 = 5368709120 does not fit in 32. With an
        // endless body behind it, the transfer would not end by itself if the announced length
        // were accepted.
        announces5GiB.announcedLength = qint64(5) << 30;
        announces5GiB.endless = true;
        HttpsServer::Response justAbove = announces5GiB;
        justAbove.announcedLength = realCap + 1;
        HttpsServer::Response noLength{200, {}, -1, false};
        noLength.endless = true;
        HttpsServer::Response chunks = noLength;
        chunks.chunked = true;
        HttpsServer::Response loop{302, {}, -1, false};
        loop.location = "self"; // the archive's own address, once the server runs

        QTest::addColumn<HttpsServer::Response>("response");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("failure"); // empty: the library arrives
        QTest::newRow("announces 5 GiB") << announces5GiB << realCap << "announces 5368709120 bytes";
        QTest::newRow("announces one byte above the cap") << justAbove << realCap << "announces";
        // Sent by a server of its own, as fast as the download takes it.
        const qint64 largeCap = qint64(32) << 20;
        QTest::newRow("no length, without end") << noLength << largeCap << "grew to more than the 32 MB allowed";
        QTest::newRow("chunks without end") << chunks << largeCap << "grew to more than the 32 MB allowed";
        // No length is set by hand, so the server announces the archive's real size, one byte more
        // than the cap. The next row has the two equal and must succeed: the cap itself is still
        // allowed.
        QTest::newRow("one byte above the cap") << HttpsServer::Response{200, zip, -1, false} << qint64(zip.size() - 1)
                                                << "announces";
        QTest::newRow("exactly at the cap") << HttpsServer::Response{200, zip, -1, false} << qint64(zip.size())
                                            << QString();
        QTest::newRow("redirect loop") << loop << realCap << "redirect loop";
        QTest::newRow("redirect to plain http") << loop.withLocation("http://downloads.example.org/a.zip") << realCap
                                                << "redirected to a refused address";
        QTest::newRow("redirect to the archive") << loop.withLocation("/moved/archive.zip") << realCap << QString();
        // The test server is this machine's own: no other kind of address may follow it, over
        // https as well.
        QTest::newRow("redirect to a private address over https") << loop.withLocation("https://10.0.0.1/a.zip")
                                                                  << realCap << "redirected to a private address";
        QTest::newRow("redirect to a link-local address over https")
            << loop.withLocation("https://169.254.169.254/latest/meta-data/") << realCap
            << "redirected to a link-local address";
        HttpsServer::Response chain = loop;
        chain.location = "chain"; // on to a new address each time
        QTest::newRow("redirects without end") << chain << realCap << "redirect loop";
    }
    void downloadsStopAtTheirCap()
    {
        QFETCH(HttpsServer::Response, response);
        QFETCH(qint64, cap);
        QFETCH(QString, failure);
        const Library library{false};
        // A whole library archive at the unpack cap still fits.
        QVERIFY(DefaultLibraryDownload().maxArchiveBytes > DefaultLibraryDownload().rules.maxTotalBytes);
        // The table is filled before init starts this row's server, so it can only hold the word
        // "self"; the real address is put in here. The base address already covers the folder,
        // which leaves the file name to append.
        if (response.location == "self")
            response.location = server->baseUrl().toString().toLatin1() + "/" + library.archivePath().section('/', -1).toLatin1();
        if (response.location == "chain") {
            // Each hop leads to an address not visited before, so looking for a repeated one would
            // not stop the chain; the number of redirects has to be limited. It must end with the
            // same "redirect loop" message before the 60 hops run out.
            for (int hop = 1; hop <= 60; ++hop)
                server->routes[QStringLiteral("/hop/%1").arg(hop)] =
                    HttpsServer::Response(302).withLocation(QStringLiteral("/hop/%1").arg(hop + 1).toLatin1());
            response.location = "/hop/1";
        }
        server->routes["/moved/archive.zip"] = HttpsServer::Response(200, archiveOf(library));
        server->routes[library.archivePath()] = response;
        std::unique_ptr<FloodServer> flood;
        // Only bodies without an announced length go to the flood server, which gets the cap so
        // that it can note when it has sent more. An announced length is refused before the body,
        // and the ordinary server is enough for that.
        if (response.endless && response.announcedLength < 0) {
            flood.reset(new FloodServer(response.chunked));
            QVERIFY(flood->start(cap));
        }
        // Sees any connection the download tries to a host that is not the test's own.
        RecordingProxy elsewhere;
        auto *worker = new DefaultLibraryDownload();
        worker->serverUrl = flood ? flood->url("/library") : server->baseUrl();
        worker->targetDir = app->dir();
        worker->maxArchiveBytes = cap;
        QList<QPair<bool, QString>> finished, extracted;
        // The largest the partial archive grew.
        qint64 stored = 0;
        // Reports still on their way when the test ends go nowhere.
        QObject receiver;
        // receiver is declared after the two lists and therefore destroyed before them, which cuts
        // the connections while the lists still exist.
        connect(worker, &LibraryDownload::downloadFinished, &receiver, [&](bool ok, QString m) { finished.append({ok, m}); });
        connect(worker, &LibraryDownload::extractFinished, &receiver, [&](bool ok, QString m) { extracted.append({ok, m}); });
        // The partial archive is gone once the download ends, so its size has to be sampled while
        // it grows and the largest value kept.
        auto measureStored = [&] {
            for (const QFileInfo &f : QDir(app->dir()).entryInfoList({"*.zip.*"}, QDir::Files | QDir::Hidden))
                stored = qMax(stored, f.size());
        };
        // The timer fires only while this thread runs its event loop. During the flood part it
        // does not, and watchUntil calls measureStored itself.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &receiver, measureStored);
        watch.start(1);
        QThread thread;
        // The thread also ends when a check below fails.
        const std::unique_ptr<QThread, void (*)(QThread *)> stopThread(&thread, [](QThread *t) {
            // stopThread is declared after thread and so runs first on every way out, including
            // the early return of a failed QVERIFY. The thread has then ended before its QThread
            // object is destroyed.
            t->quit();
            t->wait();
        });
        worker->moveToThread(&thread);
        connect(&thread, &QThread::started, worker, &DefaultLibraryDownload::downloadLibrary);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        // Written in the worker's thread and read here, hence atomic; -1 means not ended yet. The
        // direct connection takes the time at the moment of the signal, so a busy event loop here
        // cannot make the download look slower.
        std::atomic<qint64> endedAt{-1};
        connect(worker, &LibraryDownload::downloadFinished, worker, [&] { endedAt = FloodServer::nowMs(); },
                Qt::DirectConnection);
        thread.start();
        if (flood) {
            // From its first bytes to its end, this thread only watches the download (closely, so
            // that it has not passed its cap when it turns busy below), and what the window does
            // meanwhile is not measured with it.
            auto watchUntil = [&](auto done) {
                // A limit of 30 s, without running the event loop: queued reports stay queued
                // meanwhile. done() is asked once more at the end, so a condition met just as the
                // time ran out still counts.
                const QDeadlineTimer deadline(30000);
                while (!done() && !deadline.hasExpired()) {
                    measureStored();
                    QThread::yieldCurrentThread();
                }
                return done();
            };
            QVERIFY(watchUntil([&] { return flood->sent() > 0; }));
            // Made only after the first bytes were sent, so that setting up the connection is not
            // counted as memory used by the download.
            const PeakMemory peak;
            // The download's thread is busy for a moment, as with a slow disk: what the network
            // delivers meanwhile waits outside the program.
            QMetaObject::invokeMethod(worker, [] { QThread::msleep(1000); });
            QVERIFY(watchUntil([&] { return endedAt >= 0; }));
            // It ended right when it passed its cap, and took no more than its read buffer into
            // memory.
            const qint64 grewKb = peak.grownKb();
            // Both times come from FloodServer's clock, so their difference is the delay in
            // milliseconds. It means something only if the cap was passed, which is checked below.
            const qint64 endedAfterCap = endedAt - flood->markPassedAt();
            qInfo("%s: %lld MB sent, ended %lld ms after the cap, peak memory %lld MB above the start",
                  QTest::currentDataTag(), flood->sent() >> 20, endedAfterCap, grewKb >> 10);
            QVERIFY(flood->markPassedAt() >= 0);
            // Sanitized code on a loaded machine took 2.2 s; without the cap's check it went on for
            // 9 s and more.
            QVERIFY2(endedAfterCap < 2000 * SanitizerFactor, qPrintable(QString::number(endedAfterCap)));
            QVERIFY(peak.resettable);
            // Growth is in KB and the limit in MB, hence the factor 1024: with a SanitizerFactor
            // of 1 and nothing held back, 64 MB are 65536 KB.
            QVERIFY2(grewKb < (64 * SanitizerFactor + SanitizerHeldBackMb) * 1024, qPrintable(QString::number(grewKb)));
        }
        // A failed download is complete with its first report; a successful one must also have
        // reported its extraction.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && (!finished.first().first || !extracted.isEmpty()), 20000);
        // Time for a second report to arrive, without which the check for exactly one would prove
        // little.
        QTest::qWait(100);
        watch.stop();
        QCOMPARE(finished.size(), 1);
        QVERIFY(stored <= cap);
        if (failure.isEmpty()) {
            QVERIFY(finished.first().first);
            QCOMPARE(extracted, (QList<QPair<bool, QString>>{{true, QString()}}));
            QVERIFY(QFile::exists(QDir(app->dir()).filePath(library.folder() + "/" + library.itemFile())));
        } else {
            QVERIFY(!finished.first().first);
            // The prefix is common to network failures; the row's own text shows that the download
            // stopped for the expected reason and not for some other error.
            QVERIFY2(finished.first().second.startsWith("Network Issue: ") && finished.first().second.contains(failure),
                     qPrintable(finished.first().second));
            QVERIFY(extracted.isEmpty());
            QVERIFY(!QDir(app->dir()).exists(library.folder()));
        }
        QCOMPARE(leftovers(app->dir()), QStringList());
        // A refused redirect must be turned down before any connection is tried, so not even a
        // request may show up here.
        QCOMPARE(elsewhere.requests, QStringList());
    }

    // What the user is told of an archive that announces too much.
    void oversizedArchiveIsReportedOnce()
    {
        const Library library{false};
        HttpsServer::Response huge{200, {}, -1, false};
        huge.announcedLength = qint64(5) << 30;
        huge.endless = true;
        server->routes[library.archivePath()] = huge;
        downloadButton(library)->click();
        QTRY_COMPARE(prompts->messages.size(), 1);
        // The first message has arrived; this pause gives a second one, for example from the
        // aborted transfer, the time to appear.
        QTest::qWait(300);
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Download Failed"));
        QVERIFY2(prompts->messages.first().text.contains("5368709120 bytes"), qPrintable(prompts->messages.first().text));
        QCOMPARE(leftovers(app->dir()), QStringList());
        // While this flag is set the download counts as running, so it has to be cleared after a
        // failure as well.
        QVERIFY(!controller()->defaultDownloadRunning);
    }

    void untrustedCertificateIsRefused()
    {
        HttpsServer impostor(stranger.server, stranger.serverKey);
        QVERIFY(impostor.start());
        const Library library{false};
        // The archive itself is good, which leaves the certificate as the reason for the failure.
        // useServer then replaces the address that init wrote.
        impostor.routes[library.archivePath()] = {200, archiveOf(library), -1, false};
        useServer(impostor.baseUrl());
        downloadButton(library)->click();
        QTRY_COMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Download Failed"));
        QVERIFY2(prompts->messages.first().text.startsWith("Network Issue: "), qPrintable(prompts->messages.first().text));
        QTest::qWait(300);
        QCOMPARE(prompts->messages.size(), 1);
        // The request never reached the server, and nothing was written.
        QVERIFY(impostor.requestedPaths.isEmpty());
        QVERIFY(!QDir(app->dir()).exists(library.folder()));
        QCOMPARE(leftovers(app->dir()), QStringList());
        QVERIFY(!controller()->defaultDownloadRunning);
    }

    void eachFailureIsReportedOnce_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("not found") << "404" << "Download Failed" << "Network Issue: ";
        QTest::newRow("cancel") << "cancel" << "Process Failed" << "Download cancelled";
        QTest::newRow("time-out") << "timeout" << "Download Failed" << "Download timed out";
        QTest::newRow("plain http elsewhere") << "http" << "Download Failed" << "Network Issue: plain http is refused";
    }

    void eachFailureIsReportedOnce()
    {
        QFETCH(QString, failure);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const Library library{false};
        // The last value makes the server accept the request and leave it unanswered, so that a
        // cancel or a time-out has something to end. For "404" no route is set, and the server
        // answers Not Found.
        if (failure != "404")
            server->routes[library.archivePath()] = {200, QByteArray(), -1, true};
        if (failure == "timeout")
            controller()->downloadTimeoutMs = 300;
        if (failure == "http")
            useServer(QUrl("http://downloads.example.org/library"));
        downloadButton(library)->click();
        if (failure == "cancel") {
            // The cancel comes only when the request is at the server and the box is shown;
            // earlier it would test a download that had not begun.
            QTRY_COMPARE(server->requestedPaths.size(), 1);
            QTRY_VERIFY(box(library)->isVisible());
            box(library)->button(QMessageBox::Cancel)->click();
        }
        QTRY_COMPARE(prompts->messages.size(), 1);
        // Longer than the 300 ms time-out set above, so a time-out that still fired after the
        // first message would be caught as a second one.
        QTest::qWait(500);
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, title);
        QVERIFY2(prompts->messages.first().text.startsWith(text), qPrintable(prompts->messages.first().text));
        if (failure == "404")
            QVERIFY(prompts->messages.first().text.contains("Not Found"));
        QCOMPARE(leftovers(app->dir()), QStringList());
        QVERIFY(!QDir(app->dir()).exists(library.folder()));
        QVERIFY(!controller()->defaultDownloadRunning);
        // A cancel ends the download's thread; a failed download leaves it waiting idle.
        QCOMPARE(thread(library) == nullptr, failure == "cancel");
    }

    void hostileArchiveLeavesTheLibraryAsItWas()
    {
        const Library library{false};
        QVERIFY(writeFile(QDir(app->dir()).filePath("savedLibraryProperties/Star.vtdl"), itemRecord("Star")));
        QVERIFY(writeFile(QDir(app->dir()).filePath("savedLibraryProperties/mine.vtl"), "user's item"));
        // The first entry is harmless and would replace an existing item; the second climbs out of
        // the working folder. The bad entry must keep the good one from being applied too, so
        // unpacking straight into the library would fail this test.
        server->routes[library.archivePath()] = {
            200,
            buildZip({file("savedLibraryProperties/Star.vtdl", "replaced"), file("savedLibraryProperties/../../escaped.vtdl", "x")}),
            -1, false};
        // Taken after the files and the server address are written and before the click, so any
        // difference later comes from the download.
        const QMap<QString, QByteArray> before = snapshot(app->dir());
        downloadButton(library)->click();
        QTRY_COMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Process Failed"));
        QVERIFY2(prompts->messages.first().text.startsWith("Extraction failed: "), qPrintable(prompts->messages.first().text));
        QCOMPARE(snapshot(app->dir()), before);
        QVERIFY(!QFile::exists(QDir(app->dir()).filePath("../escaped.vtdl")));
        QVERIFY(!thread(library));
    }

    void secondDownloadWhileOneRunsIsRefused()
    {
        const Library library{false};
        // Left unanswered, so the first download is certain to be still running at the second
        // click.
        server->routes[library.archivePath()] = {200, QByteArray(), -1, true};
        downloadButton(library)->click();
        QTRY_COMPARE(server->requestedPaths.size(), 1);
        QThread *first = thread(library);
        downloadButton(library)->click();
        QTest::qWait(200);
        QCOMPARE(server->requestedPaths.size(), 1);
        // The same thread object as before: the second click neither started another download nor
        // replaced the first.
        QCOMPARE(thread(library), first);
        controller()->defLibCancelDownload();
        QTRY_COMPARE(prompts->messages.size(), 1);
        // Once it ended, a new download may start.
        server->routes[library.archivePath()] = {200, archiveOf(library), -1, false};
        downloadButton(library)->click();
        QTRY_COMPARE(box(library)->text(), QStringLiteral("Extraction Completed."));
        // One request from the cancelled download and one from the new one; the refused click in
        // between added none.
        QCOMPARE(server->requestedPaths.size(), 2);
    }

    // Closing the program while both libraries download ends their threads and leaves no
    // partial archive behind.
    void closingWhileDownloadingLeavesNothing()
    {
        for (const Library &library : {Library{false}, Library{true}}) {
            const QByteArray zip = archiveOf(library);
            // Each server answer stops at half the archive, so both downloads are in the middle of
            // their transfer when the window closes.
            server->routes[library.archivePath()] = {200, zip, zip.size() / 2, false};
            downloadButton(library)->click();
        }
        QTRY_COMPARE(server->requestedPaths.size(), 2);
        // On a loaded machine the first bytes may take longer than QTRY's 5 s to show.
        QTRY_VERIFY_WITH_TIMEOUT(box(Library{true})->text() != QStringLiteral("Downloading from the server: 0%"),
                                 20000);
        // QPointer turns null when its object is deleted, so the threads can be checked after the
        // window is gone, where plain pointers would dangle.
        QPointer<QThread> threads[] = {thread(Library{false}), thread(Library{true})};
        QVERIFY(threads[0] && threads[1]);
        app->window.reset();
        // Checked straight after the reset, with no event loop in between: closing the window
        // itself has to wait for both threads and delete them.
        QVERIFY(!threads[0] && !threads[1]);
        QCOMPARE(leftovers(app->dir()), QStringList());
        QVERIFY(!QDir(app->dir()).exists(Library{false}.folder()));
        QVERIFY(!QDir(app->dir()).exists(Library{true}.folder()));
        QVERIFY(prompts->messages.isEmpty());
    }

    // A downloaded item is data: the command lists stored in it never reach the machine; the run
    // sends what it builds from the item's shape.
    void downloadedItemsStoredCommandsNeverReachTheMachine()
    {
        SimulatedMachine sim;
        QVERIFY(sim.isValid());
        app->window->controller->machineController->serialPortConnect(sim.portName());
        // The link is opened first and the machine reports later, so the test waits until the
        // status is Ready before it goes on to a run.
        QTRY_COMPARE_WITH_TIMEOUT(app->window->machine->machineStatus.load(), int(Ready), 5000);

        const Library library{false};
        // "B...s" would move the head around a frame if it reached the machine.
        const QStringList stored{"EVIL", "B0y0w500h500s"};
        // A text object: the run builds no lists for it, so before, the stored ones went out.
        MV_TextItem words("words", "Words", QTransform::fromTranslate(40, 0));
        server->routes[library.archivePath()] = {
            200,
            buildZip({file("savedLibraryProperties/Star.vtdl", itemRecord("Star", stored)),
                      file("savedLibraryProperties/Words.vtdl", recordOf(words, stored))}),
            -1, false};
        downloadButton(library)->click();
        QTRY_COMPARE(box(library)->text(), QStringLiteral("Extraction Completed."));
        // The list is operated with real mouse clicks at the rows' positions, so the window and
        // the library page have to be shown and laid out first.
        app->window->show();
        app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        page()->vectorCheckBox->click();
        page()->defaultTitleGB->hideBtn->setChecked(true);
        QVERIFY(libraryfill::waitForLists(app->window->controller->leftPanelController->libraryPanelController));
        QTreeWidget *list = page()->defaultTreeWidget;
        QCOMPARE(list->topLevelItemCount(), 2);
        // One click per row puts that item into the scene. The undo stack counts the arrivals, one
        // step each, which is why 2 is awaited below.
        for (int row = 0; row < 2; ++row)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
        // The items are read in the background.
        QTRY_COMPARE(app->central()->currentScene->undoStack->count(), 2);

        // Set up before the click on the run button, so the signal cannot be missed. Its first
        // argument is the complete stream, which is compared below with the bytes received.
        QSignalSpy run(app->central(), &CentralWindowController::runProcessSignal);
        // The run names the text it leaves out; the user goes on.
        prompts->answers << QMessageBox::Ok;
        app->tabs()->machineRunWidget->runBtn->click();
        QTRY_COMPARE_WITH_TIMEOUT(run.count(), 1, 30000);
        const QString stream = run.first().first().toString();
        const streamdecoder::Result sent = streamdecoder::decode(stream);
        QVERIFY2(sent.ok, qPrintable(sent.describe()));
        QCOMPARE(sent.blocks.size(), 2); // the drawing's hatch and outline, built anew
        // The stream is announced by its length, so 1234 characters give "M1234e". Characters and
        // bytes are the same number here, as the text is compared as Latin-1.
        const QByteArray header = QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return sim.received().contains(header); }, 20000));
        // Bytes exchanged before the run come earlier in the same record, so the comparison starts
        // at this position. The record is fetched again once the whole stream has arrived.
        const int at = sim.received().indexOf(header);
        QVERIFY(sim.waitForBytes(at + header.size() + stream.size(), 30000));
        const QByteArray received = sim.received();
        QCOMPARE(received.mid(at + header.size()), stream.toLatin1());
        // Searched in everything received since the connection, not just in the stream, so a
        // stored command sent before or after the run would be found too.
        for (const QString &command : stored)
            QVERIFY2(!received.contains(command.toLatin1()), qPrintable(command));
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Text left out"));
        // sim is local and ends with this test, while the window lives until cleanup; the link is
        // closed while both ends still exist.
        app->window->controller->machineController->serialPortDisconnect();
    }

};

VT_REGISTER_TEST(TestLibraryDownloads);
#include "tst_librarydownloads.moc"
