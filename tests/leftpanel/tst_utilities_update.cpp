// The update check: versions compared as numbers, the feed read from the data folder, the feed
// downloaded from a local server and kept only when it arrived whole; and the firmware file
// converted beside it.
#include "utilitiesfixture.h"

#include "leftpanel/updatefeed.h"
#include "libraryfixtures.h"
#include "peakmemory.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

namespace {

// An HTTP server on 127.0.0.1 that answers every GET with one status and body; the body may
// be cut short by closing the connection.
class FeedServer : public QTcpServer
{
public:
    int status = 200;
    QByteArray body;
    bool cutShort = false;
    // Without a Content-Length the body ends when the connection closes.
    bool announce = true;
    // Paths answered with a redirect to another path.
    QMap<QString, QByteArray> redirects;
    QStringList paths;

    FeedServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        socket->setProperty("request", socket->property("request").toByteArray() + socket->readAll());
        const QByteArray request = socket->property("request").toByteArray();
        if (!request.contains("\r\n\r\n"))
            return;
        paths << QString::fromLatin1(request.split(' ').value(1));
        if (redirects.contains(paths.last())) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirects.value(paths.last())
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray sent = cutShort ? body.left(body.size() / 2) : body;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Failed")
                      + "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                      + (announce ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray())
                      + "\r\n" + sent);
        socket->disconnectFromHost();
    }
};

QByteArray feed(const QByteArray &boardEntry)
{
    return "{\"boards\": {" + boardEntry + "}}";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Points the update check of the fixture's folder at the local feed server.
bool pointAtServer(UtilitiesFixture &f, const FeedServer &server)
{
    return server.isListening()
           && writeFile(QDir(f.dir()).filePath("downloadServer.txt"),
                        QStringLiteral("http://127.0.0.1:%1/feeds\n").arg(server.serverPort()).toLatin1());
}

// Downloads of the feed under way: each writes to a file of its own (with no name until it is
// kept) from its start until it has ended, kept or refused.
int downloadsUnderWay(UtilitiesFixture &f)
{
    return f.controller()->findChildren<QSaveFile *>().size();
}

bool downloadEnds(UtilitiesFixture &f)
{
    return QTest::qWaitFor([&f] { return downloadsUnderWay(f) == 0; }, 30000);
}

} // namespace

class TestUtilitiesUpdate : public QObject
{
    Q_OBJECT
    std::unique_ptr<UtilitiesFixture> fixture;

private slots:
    void initTestCase() { fixture.reset(new UtilitiesFixture); }
    void cleanupTestCase() { fixture.reset(); }

    void versionsCompareAsNumbers_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.0.3") << "1.0.3" << true;
        QTest::newRow("same") << "1.0.2" << false;
        QTest::newRow("1.0.10") << "1.0.10" << true;
        QTest::newRow("older") << "1.0.1" << false;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("trailing zero") << "1.0.2.0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "latest" << false;
        QTest::newRow("suffix") << "1.0.3-beta" << false;
        QTest::newRow("markup") << "<b>9.9</b>" << false;
    }
    void versionsCompareAsNumbers()
    {
        QFETCH(QString, published);
        QFETCH(bool, newer);
        QCOMPARE(updatefeed::isNewerVersion(published, QString::fromLatin1(updatefeed::InstalledVersion)), newer);
    }

    // "Check for updates" reads updates.json and reports in the window; a feed it cannot use
    // leaves the window as it was.
    void checkReportsInTheWindow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("updateNow");
        QTest::addColumn<QString>("warning");
        const QString unchanged = "Current Version: 1.5.2";
        QTest::newRow("newer") << feed("\"v14\": {\"version\": \"1.0.10\", \"firmwareUrl\": \"https://x/fw.hex\"}")
                               << "Update available for board v14" << "New Version Available 1.0.10" << true << QString();
        QTest::newRow("same") << feed("\"v14\": {\"version\": \"1.0.2\"}") << "No Update available for board v14"
                              << "You are on the latest version" << false << QString();
        QTest::newRow("no version") << feed("\"v14\": {}") << "No Update available for board v14"
                                    << "You are on the latest version" << false << QString();
        QTest::newRow("other board") << feed("\"v13\": {\"version\": \"9.0.0\"}") << unchanged << QString() << false << QString();
        QTest::newRow("no boards") << QByteArray("{\"v14\": {\"version\": \"9.0.0\"}}") << unchanged << QString()
                                   << false << QString();
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << unchanged << QString() << false
                                  << "Invalid JSON data.";
        QTest::newRow("array") << QByteArray("[1, 2]") << unchanged << QString() << false << "Invalid JSON data.";
        QTest::newRow("no file") << QByteArray() << unchanged << QString() << false << "Could not open file:";
    }
    void checkReportsInTheWindow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, version);
        QFETCH(QString, status);
        QFETCH(bool, updateNow);
        QFETCH(QString, warning);
        UtilitiesFixture &f = *fixture;
        QFile::remove(QDir(f.dir()).filePath("updates.json"));
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
        if (!json.isEmpty())
            QVERIFY(writeFile(QDir(f.dir()).filePath("updates.json"), json));
        CheckUpdateGB *window = f.page()->checkUpdateGB;
        // As built: what an earlier check wrote must not count.
        window->versionLabel->setText("Current Version: 1.5.2");
        window->statusLabel->clear();
        window->updateNowBtn->hide();
        window->checkVersionsBtn->click();
        QCOMPARE(window->versionLabel->text(), version);
        QCOMPARE(window->statusLabel->text(), status);
        QCOMPARE(window->updateNowBtn->isVisibleTo(window), updateNow);
    }

    // "Update" opens the window and fetches the feed; only a feed that arrived whole replaces
    // the one before.
    void downloadKeepsOnlyAWholeFeed()
    {
        UtilitiesFixture &f = *fixture;
        FeedServer server;
        QVERIFY(pointAtServer(f, server));
        const QString stored = QDir(f.dir()).filePath("updates.json");
        CheckUpdateGB *window = f.page()->checkUpdateGB;
        QVERIFY(!window->isVisible());

        server.body = feed("\"v14\": {\"version\": \"1.1.0\"}");
        f.page()->checkForUpdatesBtn->click();
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("Update Firmware"));
        QTRY_COMPARE(readFile(stored), server.body);
        QCOMPARE(server.paths, QStringList{"/feeds/updates.json"});
        window->checkVersionsBtn->click();
        QCOMPARE(window->statusLabel->text(), QStringLiteral("New Version Available 1.1.0"));

        const QByteArray good = server.body;
        for (const bool cut : {false, true}) {
            server.status = cut ? 200 : 404;
            server.cutShort = cut;
            server.body = feed("\"v14\": {\"version\": \"1.0.0\"}");
            const int requests = server.paths.size();
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Download failed: "));
            f.page()->checkForUpdatesBtn->click();
            QCOMPARE(downloadsUnderWay(f), 1);
            QVERIFY(downloadEnds(f));
            QCOMPARE(server.paths.size(), requests + 1);
            QCOMPARE(QDir(f.dir()).entryList({"updates.json*"}, QDir::Files | QDir::Hidden),
                     QStringList{"updates.json"});
            QCOMPARE(readFile(stored), good);
        }
        window->close();
        QVERIFY(!window->isVisible());
    }

    // A feed above 1 MB is refused, whether its length is announced or not; the feed before
    // stays and nothing else is left in the data folder. One of 1 MB still arrives.
    void oversizedFeedIsRefused_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<int>("size");
        QTest::newRow("2 MB announced") << true << 2 * 1024 * 1024;
        QTest::newRow("2 MB without a length") << false << 2 * 1024 * 1024;
        QTest::newRow("1 MB") << true << 1024 * 1024;
    }
    void oversizedFeedIsRefused()
    {
        QFETCH(bool, announce);
        QFETCH(int, size);
        UtilitiesFixture &f = *fixture;
        FeedServer server;
        QVERIFY(pointAtServer(f, server));
        const QString stored = QDir(f.dir()).filePath("updates.json");
        const QByteArray before = feed("\"v14\": {\"version\": \"1.1.0\"}");
        QVERIFY(writeFile(stored, before));
        server.announce = announce;
        server.body = feed("\"v14\": {\"version\": \"9.0.0\"}");
        server.body += QByteArray(size - server.body.size(), ' ');
        const bool refused = size > 1024 * 1024;
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Download failed: .*more than the 1 MB allowed"));
        f.page()->checkForUpdatesBtn->click();
        QCOMPARE(downloadsUnderWay(f), 1);
        QVERIFY(downloadEnds(f));
        QCOMPARE(server.paths.size(), 1);
        QCOMPARE(readFile(stored), refused ? before : server.body);
        QCOMPARE(QDir(f.dir()).entryList({"updates.json*"}, QDir::Files | QDir::Hidden), QStringList{"updates.json"});
        f.page()->checkUpdateGB->close();
    }

    // A feed without end, without a length or in chunks, is cut off right when it passes 1 MB,
    // and no more of it is read into memory.
    void endlessFeedStopsAtItsCap_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("no length, without end") << false;
        QTest::newRow("chunks without end") << true;
    }
    void endlessFeedStopsAtItsCap()
    {
        QFETCH(bool, chunked);
        UtilitiesFixture &f = *fixture;
        libtest::FloodServer server(chunked);
        QVERIFY(server.start(1024 * 1024));
        QVERIFY(writeFile(QDir(f.dir()).filePath("downloadServer.txt"), server.url("/feeds").toEncoded() + "\n"));
        const QString stored = QDir(f.dir()).filePath("updates.json");
        const QByteArray before = feed("\"v14\": {\"version\": \"1.1.0\"}");
        QVERIFY(writeFile(stored, before));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Download failed: .*more than the 1 MB allowed"));
        // The window's own first showing is not part of what is timed.
        f.page()->checkUpdateGB->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.page()->checkUpdateGB));
        f.page()->checkForUpdatesBtn->click();
        // What the download holds is measured from its first bytes on. The window is busy for a
        // moment while the feed arrives: what the network delivers meanwhile waits outside the
        // program.
        QTRY_VERIFY(server.sent() > 0);
        const libtest::PeakMemory peak;
        QThread::msleep(300);
        QTRY_VERIFY_WITH_TIMEOUT(server.closedAt() >= 0, 30000);
        const qint64 grewKb = peak.grownKb();
        qInfo("%s: %lld MB sent, closed %lld ms after the cap, peak memory %lld MB above the start",
              QTest::currentDataTag(), server.sent() >> 20, server.closedAt() - server.markPassedAt(), grewKb >> 10);
        QVERIFY(server.markPassedAt() >= 0);
        QVERIFY2(server.closedAt() - server.markPassedAt() < 2000,
                 qPrintable(QString::number(server.closedAt() - server.markPassedAt())));
        QVERIFY(peak.resettable);
        QVERIFY2(grewKb < (64 * libtest::SanitizerFactor + libtest::SanitizerHeldBackMb) * 1024,
                 qPrintable(QString::number(grewKb)));
        QVERIFY(downloadEnds(f));
        QCOMPARE(readFile(stored), before);
        QCOMPARE(QDir(f.dir()).entryList({"updates.json*"}, QDir::Files | QDir::Hidden), QStringList{"updates.json"});
        f.page()->checkUpdateGB->close();
    }

    // The feed follows a redirect on the same server, but not one that leads back.
    void feedFollowsRedirectsButNotLoops()
    {
        UtilitiesFixture &f = *fixture;
        FeedServer server;
        QVERIFY(pointAtServer(f, server));
        const QString stored = QDir(f.dir()).filePath("updates.json");
        QFile::remove(stored);
        server.body = feed("\"v14\": {\"version\": \"1.2.0\"}");
        server.redirects["/feeds/updates.json"] = "/moved/updates.json";
        f.page()->checkForUpdatesBtn->click();
        QTRY_COMPARE(readFile(stored), server.body);
        QCOMPARE(server.paths, (QStringList{"/feeds/updates.json", "/moved/updates.json"}));

        server.redirects["/moved/updates.json"] = "/feeds/updates.json";
        const QByteArray good = server.body;
        server.body = feed("\"v14\": {\"version\": \"1.0.0\"}");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Download failed: .*redirect loop"));
        f.page()->checkForUpdatesBtn->click();
        QCOMPARE(downloadsUnderWay(f), 1);
        QVERIFY(downloadEnds(f));
        QCOMPARE(server.paths.size(), 4);
        QCOMPARE(readFile(stored), good);

        // From this machine's own server to a private address, over https: not even tried.
        libtest::RecordingProxy elsewhere;
        server.redirects["/feeds/updates.json"] = "https://10.0.0.1/updates.json";
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Download failed: .*redirected to a private address"));
        f.page()->checkForUpdatesBtn->click();
        QCOMPARE(downloadsUnderWay(f), 1);
        QVERIFY(downloadEnds(f));
        QCOMPARE(server.paths.size(), 5);
        QCOMPARE(elsewhere.requests, QStringList());
        QCOMPARE(readFile(stored), good);
        QCOMPARE(QDir(f.dir()).entryList({"updates.json*"}, QDir::Files | QDir::Hidden), QStringList{"updates.json"});
        f.page()->checkUpdateGB->close();
    }

    // "Update Now" converts the firmware file in the data folder; a broken file leaves the
    // binary there untouched.
    void updateNowConvertsTheFirmwareFile()
    {
        UtilitiesFixture &f = *fixture;
        const QDir folder(f.dir());
        const QString hex = folder.filePath("Vantrel_Pro_v9_board_Yellow_15_3.hex");
        const QString bin = folder.filePath("Vantrel_Pro_v9.bin");
        QPushButton *updateNow = f.page()->checkUpdateGB->updateNowBtn;
        QVERIFY(writeFile(hex, ":0400100001020304E2\n:00000001FF\n"));
        updateNow->click();
        QCOMPARE(readFile(bin), QByteArray("\x01\x02\x03\x04"));
        QVERIFY(writeFile(hex, ":0400100001020304E3\n:00000001FF\n"));
        QTest::ignoreMessage(QtWarningMsg, "Hex file not converted: \"line 1: checksum 0xE3 is wrong, 0xE2 expected\"");
        updateNow->click();
        QCOMPARE(readFile(bin), QByteArray("\x01\x02\x03\x04"));
        QVERIFY(writeFile(hex, ":0400100001020304E2\n"));
        QVERIFY(writeFile(bin, "old"));
        QTest::ignoreMessage(QtWarningMsg, "Hex file not converted: \"the end-of-file record is missing\"");
        updateNow->click();
        QCOMPARE(readFile(bin), QByteArray("old"));
    }
};

VT_REGISTER_TEST(TestUtilitiesUpdate);
#include "tst_utilities_update.moc"
