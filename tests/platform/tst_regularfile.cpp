/*
 * Makes one of each kind of thing a path can name in a temporary folder, then passes a single path
 * to platform::irregularFileRefusal and compares the text that comes back. The data rows pair a
 * name with the kind the refusal must state. Each row builds the whole folder anew, so no row
 * depends on another.
 */
#include "platform/regularfile.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    // Every kind of thing a path can name: only a regular file (also through a link) and a
    // missing file pass (the latter fails when it is opened); everything else is refused by
    // name and kind, without being opened.
    void refusesAllButRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // empty: not refused
        QTest::newRow("regular file") << "plain.vtd" << "";
        QTest::newRow("link to a regular file") << "link-to-plain.vtd" << "";
        QTest::newRow("missing file") << "missing.vtd" << "";
        QTest::newRow("dangling link") << "link-to-missing.vtd" << "";
        QTest::newRow("named pipe") << "pipe.vtd" << "a named pipe";
        QTest::newRow("link to a named pipe") << "link-to-pipe.vtd" << "a named pipe";
        QTest::newRow("folder") << "folder.vtd" << "a folder";
        QTest::newRow("socket") << "socket.vtd" << "a socket";
        // An absolute path is used as it stands, since making a device node needs rights a test
        // seldom has.
        QTest::newRow("device") << "/dev/zero" << "a device";
    }
    void refusesAllButRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QDir here(dir.path());
        {
            // The inner block ends the file's life, which closes it and writes out its byte before
            // the check.
            QFile plain(here.filePath("plain.vtd"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("x");
        }
        QVERIFY(QFile::link(here.filePath("plain.vtd"), here.filePath("link-to-plain.vtd")));
        QVERIFY(QFile::link(here.filePath("missing.vtd"), here.filePath("link-to-missing.vtd")));
        QCOMPARE(::mkfifo(QFile::encodeName(here.filePath("pipe.vtd")).constData(), 0600), 0);
        QVERIFY(QFile::link(here.filePath("pipe.vtd"), here.filePath("link-to-pipe.vtd")));
        QVERIFY(here.mkdir("folder.vtd"));
        // The server has to live until the check is done, because closing it removes the socket
        // from the folder.
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(here.filePath("socket.vtd")));

        const QString path = QDir::isAbsolutePath(name) ? name : here.filePath(name);
        const QString refusal = platform::irregularFileRefusal(path);
        if (kind.isEmpty()) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        } else {
            // The refusal names the path asked for, not the link's target: link-to-pipe.vtd is
            // reported under its own name as a named pipe.
            const QString expected = QStringLiteral("The file \"%1\" is %2, not a regular file. Nothing was read.")
                                         .arg(QFileInfo(path).fileName(), kind);
            QCOMPARE(refusal, expected);
        }
    }
};
VT_REGISTER_TEST(TestRegularFile);
#include "tst_regularfile.moc"
