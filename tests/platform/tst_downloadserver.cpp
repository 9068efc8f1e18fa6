// The address of the maker's download folder: a setting with a built-in https default, and
// plain http accepted only for 127.0.0.1.
#include "platform/downloadserver.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDownloadServer : public QObject
{
    Q_OBJECT
private slots:
    void addressesADownloadMayUse_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://downloads.example.org/library" << true;
        QTest::newRow("https with port") << "https://10.0.0.5:8443/x" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/library" << true;
        QTest::newRow("http to localhost") << "http://localhost:8080/library" << false;
        QTest::newRow("http to a LAN host") << "http://192.168.1.20/library" << false;
        QTest::newRow("http elsewhere") << "http://downloads.example.org/library" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/library" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https:///library" << false;
    }

    void addressesADownloadMayUse()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QString reason;
        QCOMPARE(platform::isAllowedDownloadUrl(QUrl(url), &reason), allowed);
        QCOMPARE(reason.isEmpty(), allowed);
    }

    void settingFileReplacesTheBuiltInAddress()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QUrl builtIn = platform::downloadServerUrl();
        QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
        QVERIFY(platform::isAllowedDownloadUrl(builtIn));
        {
            QFile f(platform::DownloadServerFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("  https://mirror.example.org/lib/  \nsecond line\n");
        }
        QCOMPARE(platform::downloadServerUrl(), QUrl("https://mirror.example.org/lib"));
        QDir::setCurrent(old);
    }
};
VT_REGISTER_TEST(TestDownloadServer);
#include "tst_downloadserver.moc"
