// The address of the maker's download folder: a setting with a built-in https default, and
// plain http accepted only for 127.0.0.1; where a redirect may lead.
#include "platform/downloadserver.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs a slot once for each row of the method that bears its name with _data added, so a
// new case needs only a new row. Nearly all rows use literal addresses; the lookup of names has a
// slot of its own, which needs a running event loop.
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
        // Three slashes leave the host empty, so the right scheme alone is not enough.
        QTest::newRow("no host") << "https:///library" << false;
    }

    void addressesADownloadMayUse()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QString reason;
        QCOMPARE(platform::isAllowedDownloadUrl(QUrl(url), &reason), allowed);
        // A reason has to come with each refusal and stay empty otherwise: the ftp row expects
        // false and therefore a text.
        QCOMPARE(reason.isEmpty(), allowed);
    }

    // A redirect leads into a private, link-local or loopback network only from an address of
    // the same kind. Addresses are given as lists separated by blanks.
    void redirectsLeadInwardOnlyFromInside_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("refusal"); // empty: followed
        QTest::newRow("public to public") << "203.0.113.5" << "198.51.100.7 2001:db8::7" << QString();
        QTest::newRow("public to 10/8") << "203.0.113.5" << "10.0.0.1" << "a private address (10.0.0.1)";
        QTest::newRow("public to 172.16/12") << "203.0.113.5" << "172.31.255.1" << "a private address";
        QTest::newRow("just outside 172.16/12") << "203.0.113.5" << "172.32.0.1" << QString();
        QTest::newRow("public to 192.168/16") << "203.0.113.5" << "192.168.1.1" << "a private address";
        QTest::newRow("public to unique local") << "203.0.113.5" << "fd00::1" << "a private address";
        QTest::newRow("public to site-local") << "203.0.113.5" << "fec0::1" << "a private address";
        // The IPv4 address carried inside the IPv6 one decides, here 10.0.0.1.
        QTest::newRow("public to IPv4 within IPv6") << "203.0.113.5" << "::ffff:10.0.0.1" << "a private address";
        QTest::newRow("public to link-local") << "203.0.113.5" << "169.254.169.254" << "a link-local address";
        QTest::newRow("public to IPv6 link-local") << "2001:db8::5" << "fe80::1" << "a link-local address";
        QTest::newRow("public to loopback") << "203.0.113.5" << "127.0.0.1" << "a loopback address";
        QTest::newRow("public to 127/8") << "203.0.113.5" << "127.3.2.1" << "a loopback address";
        QTest::newRow("public to IPv6 loopback") << "203.0.113.5" << "::1" << "a loopback address";
        QTest::newRow("public to this host") << "203.0.113.5" << "0.0.0.0" << "a loopback address";
        // A single inward address is enough to refuse, even after a public one, and the text names
        // the one at fault.
        QTest::newRow("one of the target's addresses") << "203.0.113.5" << "198.51.100.7 10.1.2.3"
                                                       << "a private address (10.1.2.3)";
        // With no address known for the origin, it does not count as inside.
        QTest::newRow("origin without address") << "" << "192.168.1.1" << "a private address";
        // All private ranges are one kind, so 192.168/16 may lead to 10/8. The rows below show
        // that loopback, private and link-local do not stand in for each other in the pairs tried.
        QTest::newRow("within the LAN") << "192.168.1.5" << "192.168.7.9 10.0.0.2" << QString();
        QTest::newRow("within this machine") << "127.0.0.1" << "::1" << QString();
        QTest::newRow("this machine to the LAN") << "127.0.0.1" << "10.0.0.1" << "a private address";
        QTest::newRow("the LAN to this machine") << "192.168.1.5" << "127.0.0.1" << "a loopback address";
        QTest::newRow("the LAN to link-local") << "10.0.0.5" << "169.254.169.254" << "a link-local address";
        QTest::newRow("inside to public") << "10.0.0.5" << "203.0.113.5" << QString();
    }
    void redirectsLeadInwardOnlyFromInside()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        // Skipping empty parts turns "" into an empty list instead of a list with one null
        // address, which the row without an origin address relies on.
        auto addresses = [](const QString &list) {
            QList<QHostAddress> result;
            for (const QString &text : list.split(' ', Qt::SkipEmptyParts))
                result << QHostAddress(text);
            return result;
        };
        const QString problem = platform::inwardRedirectProblem(addresses(from), addresses(to));
        // An empty refusal needs its own branch, because contains() with an empty text is true for
        // any problem. Otherwise a part of the text is enough, so rows may leave out the address
        // in brackets.
        QVERIFY2(refusal.isEmpty() ? problem.isEmpty() : problem.contains(refusal), qPrintable(problem));
    }

    // Names are looked up: one that leads to this machine counts as its address.
    void redirectTargetNamesAreLookedUp()
    {
        QObject context;
        QStringList results;
        auto check = [&](const char *from, const char *to) {
            platform::checkRedirectAddresses(QUrl(from), QUrl(to), &context, [&](const QString &r) { results << r; });
        };
        check("https://203.0.113.5/library/a.zip", "https://localhost/a.zip");
        // Waits by running the event loop, since the answer may come later. The count is checked
        // first because last() must not be called on an empty list.
        QTRY_COMPARE(results.size(), 1);
        QVERIFY2(results.last().startsWith("redirected to a loopback address"), qPrintable(results.last()));
        // Both ends are loopback here, so the redirect is followed; the callback still runs, with
        // an empty text.
        check("https://127.0.0.1:8443/library/a.zip", "https://localhost:8443/b.zip");
        QTRY_COMPARE(results.size(), 2);
        QCOMPARE(results.last(), QString());
        // Once its context is gone, the check reports nothing.
        {
            QObject gone;
            platform::checkRedirectAddresses(QUrl("https://203.0.113.5/"), QUrl("https://10.0.0.1/"), &gone,
                                             [&](const QString &r) { results << r; });
        }
        // The wait gives a late report the chance to arrive. The target would be refused from that
        // origin, so a report would add a third entry.
        QTest::qWait(200);
        QCOMPARE(results.size(), 2);
    }

    void settingFileReplacesTheBuiltInAddress()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        // Moving to an empty directory before the first call lets the built-in address show, as
        // the setting file is written to and found in the current directory.
        QDir::setCurrent(dir.path());
        const QUrl builtIn = platform::downloadServerUrl();
        QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
        QVERIFY(platform::isAllowedDownloadUrl(builtIn));
        {
            // The block closes the file at its end, so the text is on disk before the address is
            // asked for again.
            QFile f(platform::DownloadServerFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("  https://mirror.example.org/lib/  \nsecond line\n");
        }
        // Only the first line counts, without its blanks and its final slash. The changed answer
        // also shows that the file is looked at anew, not just on the first call.
        QCOMPARE(platform::downloadServerUrl(), QUrl("https://mirror.example.org/lib"));
        QDir::setCurrent(old);
    }
};
VT_REGISTER_TEST(TestDownloadServer);
#include "tst_downloadserver.moc"
