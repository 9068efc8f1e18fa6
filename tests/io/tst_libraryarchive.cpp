// Unpacking downloaded library archives: hostile archives are refused whole and write nothing
// outside a temporary folder; a good archive replaces the library's files in one step.
#include "libraryfixtures.h"
#include "testregistry.h"

#include "io/libraryarchive.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace libtest;

namespace {

const libraryarchive::Rules kDefaultRules{"savedLibraryProperties", ".vtdl"};

} // namespace

// Each test builds a zip from ZipEntry records, unpacks it into work() and compares snapshots,
// maps from relative path to content. A refusal must leave the snapshot as it was; an accepted
// archive must give exactly the listed files.
class TestLibraryArchive : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root;
    // Lies one level below root, so that a name climbing out of the working folder, such as
    // "../escaped.vtdl", would land in root, where snapshot(root->path()) sees it.
    QString work() const { return root->filePath("work"); }

    // The working folder with a library of an older download and a custom item of the user.
    void makeLibrary()
    {
        QVERIFY(writeFile(work() + "/savedLibraryProperties/old.vtdl", "old item"));
        QVERIFY(writeFile(work() + "/savedLibraryProperties/mine.vtl", "user's item"));
        QVERIFY(writeFile(work() + "/configProperties.txt", "settings"));
    }

    QString archive(const QList<ZipEntry> &entries) const
    {
        const QString path = root->filePath("in/library.zip");
        writeFile(path, buildZip(entries));
        return path;
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    // Qt Test calls this before every test function and every data row, so each starts from a
    // fresh library. A QVERIFY failing in makeLibrary returns only from there, but Qt Test then
    // skips the test function.
    void init()
    {
        root.reset(new QTemporaryDir);
        makeLibrary();
    }

    // The test function looks for `reason` inside the error, so an empty one accepts any message.
    // The rows hold only the hostile entries; two good ones are put before them later.
    void hostileArchivesAreRefusedWhole_data()
    {
        QTest::addColumn<QList<ZipEntry>>("hostile");
        QTest::addColumn<QString>("reason");
        // Taken from the working folder, the two ".." undo savedLibraryProperties and work, which
        // gives root/escaped.vtdl. Checking only the first folder of the name would let it pass.
        QTest::newRow("parent folder") << QList<ZipEntry>{file("savedLibraryProperties/../../escaped.vtdl", "x")}
                                       << "leaves the library folder";
        QTest::newRow("leading ..") << QList<ZipEntry>{file("../escaped.vtdl", "x")} << "leaves the library folder";
        // "@ROOT" stands for the folder that holds the working folder.
        QTest::newRow("absolute path") << QList<ZipEntry>{file("@ROOT/escaped.vtdl", "x")} << "absolute path";
        // Where there are no drives, "C:" is an ordinary folder name, so the refusal can't be left
        // to what the platform calls an absolute path.
        QTest::newRow("drive letter") << QList<ZipEntry>{file("C:/escaped.vtdl", "x")} << "drive letter";
        QTest::newRow("backslash escape") << QList<ZipEntry>{file("savedLibraryProperties\\..\\..\\escaped.vtdl", "x")}
                                          << "backslash";
        QTest::newRow("backslash separator") << QList<ZipEntry>{file("savedLibraryProperties\\a.vtdl", "x")}
                                             << "backslash";
        QTest::newRow("empty component") << QList<ZipEntry>{file("savedLibraryProperties//a.vtdl", "x")}
                                         << "leaves the library folder";
        QTest::newRow("symbolic link") << QList<ZipEntry>{symlink("savedLibraryProperties/link.vtdl", "/etc/passwd")}
                                       << "link or a device";
        ZipEntry device = file("savedLibraryProperties/dev.vtdl", "");
        // In octal, the digits above 0644 give the file type, here 02 for a character device; 0644
        // is the usual set of permissions.
        device.unixMode = 020644;
        QTest::newRow("device") << QList<ZipEntry>{device} << "link or a device";
        // Every stored file type other than a plain file or folder, by its Unix mode.
        const struct {
            const char *row;
            quint32 mode;
        } special[] = {{"pipe (FIFO)", 010644}, {"block device", 060644}, {"socket", 0140644}, {"link by mode", 0120644}};
        for (const auto &kind : special) {
            ZipEntry entry = file("savedLibraryProperties/special.vtdl", "");
            entry.unixMode = kind.mode;
            QTest::newRow(kind.row) << QList<ZipEntry>{entry} << "link or a device";
        }
        // The reader stops at the NUL and would take "a.vtdl"; the directory names more.
        QTest::newRow("NUL in a name") << QList<ZipEntry>{file(QByteArray("savedLibraryProperties/a.vtdl\0/../../x", 38), "x")}
                                       << "names differ";
        QTest::newRow("settings file") << QList<ZipEntry>{file("configProperties.txt", "evil")} << "outside";
        QTest::newRow("other folder") << QList<ZipEntry>{file("savedPlotProperties/Wood.vtp", "evil")} << "outside";
        // One gibibyte of zeros in about a megabyte: refused from its declared size.
        QTest::newRow("zip bomb") << QList<ZipEntry>{zeros("savedLibraryProperties/bomb.vtdl", quint64(1) << 30)}
                                  << "more than 256 MB";
        // The same bomb declaring one kilobyte: stopped while unpacking.
        QTest::newRow("zip bomb lying about its size")
            << QList<ZipEntry>{zeros("savedLibraryProperties/bomb.vtdl", quint64(1) << 30, 1024)} << "";
        // The reader goes by the local header, the vetting by the directory: every field they
        // share must agree. The local headers tell the truth here, the directory does not.
        const ZipEntry plain = file("savedLibraryProperties/lying.vtdl", "an item of some length");
        // A mebibyte of zeros that is kept compressed, so a directory giving method 0, which means
        // stored as is, contradicts the local header. For an entry that was itself stored, that
        // value would be the truth.
        const ZipEntry packed = zeros("savedLibraryProperties/lying.vtdl", 1 << 20);
        // Both names are acceptable, and the directory lists the same two as the local headers,
        // only crosswise. Comparing the sets of names would find nothing; each entry has to be
        // held against its own header.
        ZipEntry first = file("savedLibraryProperties/first.vtdl", "1");
        ZipEntry second = file("savedLibraryProperties/second.vtdl", "2");
        first.listedName = second.name;
        second.listedName = first.name;
        QTest::newRow("directory: names swapped") << QList<ZipEntry>{first, second} << "in its local header";
        const struct {
            const char *row;
            ZipEntry entry;
            void (*lie)(ZipEntry &);
        } lies[] = {
            {"directory: size", plain, [](ZipEntry &e) { e.listedSize = e.data.size() + 1000; }},
            {"directory: compressed size", plain, [](ZipEntry &e) { e.listedCompressedSize = e.data.size() + 1000; }},
            {"directory: compression method", packed, [](ZipEntry &e) { e.listedMethod = 0; }},
            {"directory: checksum", plain, [](ZipEntry &e) { e.listedCrc = 0x1234567; }},
        };
        // Each lie changes a copy, as the table is const. The false size is 1022 for 22 bytes of
        // data, far below 256 MB, so the size limit is not what refuses it.
        for (const auto &lie : lies) {
            ZipEntry entry = lie.entry;
            lie.lie(entry);
            QTest::newRow(lie.row) << QList<ZipEntry>{entry} << "in its local header";
        }
        // Counting from 0 to 10000 inclusive gives 10001 entries, one past the limit even without
        // the two good ones. They are .txt files, which a good archive may hold and unpack passes
        // over, so the limit counts entries and not library items.
        QList<ZipEntry> crowd;
        for (int i = 0; i <= 10000; ++i)
            crowd << file(QByteArray("savedLibraryProperties/") + QByteArray::number(i) + ".txt", "");
        QTest::newRow("too many entries") << crowd << "more than 10000 entries";
    }

    void hostileArchivesAreRefusedWhole()
    {
        QFETCH(QList<ZipEntry>, hostile);
        QFETCH(QString, reason);
        // Done here and not in the data function, because init makes this row's folder only after
        // the rows have been built.
        for (ZipEntry &entry : hostile)
            entry.name.replace("@ROOT", QFile::encodeName(root->path()));
        // A good entry comes first: it must not be written either.
        const QString path = archive(QList<ZipEntry>{file("savedLibraryProperties/good.vtdl", "new item"),
                                                     file("savedLibraryProperties/old.vtdl", "replaced")}
                                     + hostile);
        // Taken after the archive is written, so that the zip is in both snapshots, and of root
        // rather than work(), so that escaped files are seen.
        const QMap<QString, QByteArray> before = snapshot(root->path());

        const libraryarchive::Result result = libraryarchive::unpack(path, work(), kDefaultRules);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(result.installed.isEmpty());
        // Folders are keys in a snapshot too, so a temporary folder left behind by a refusal fails
        // here, as would a written good.vtdl or a changed old.vtdl.
        QCOMPARE(snapshot(root->path()), before);
    }

    void notAZipArchiveIsRefused()
    {
        const QString path = root->filePath("in/page.zip");
        QVERIFY(writeFile(path, "<html><body>Not Found</body></html>"));
        const QMap<QString, QByteArray> before = snapshot(work());
        const libraryarchive::Result result = libraryarchive::unpack(path, work(), kDefaultRules);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("not a zip archive"));
        QCOMPARE(snapshot(work()), before);
    }

    void goodArchiveReplacesTheLibraryFiles()
    {
        // Written to a stream: the local header leaves its checksum and sizes to the record after
        // the data.
        ZipEntry streamed = file("savedLibraryProperties/streamed.vtdl", "streamed item");
        // With these fields left open in the local header, the comparison with the directory must
        // not take them for a contradiction.
        streamed.dataDescriptor = true;
        const QString path = archive({file("savedLibraryProperties/", ""),
                                      streamed,
                                      file("savedLibraryProperties/good.vtdl", "new item"),
                                      file("savedLibraryProperties/old.vtdl", "newer item"),
                                      file("savedLibraryProperties/Upper.VTDL", "upper"),
                                      file("savedLibraryProperties/readme.txt", "passed over"),
                                      file("savedLibraryProperties/mine.vtl", "not a library item"),
                                      file("savedLibraryProperties/sub/deep.vtdl", "passed over")});
        const libraryarchive::Result result = libraryarchive::unpack(path, work(), kDefaultRules);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The names come in the order of the archive and without their folder. The suffix matches
        // in either case, and the file keeps its own spelling. Entries passed over are not listed
        // and do not make the archive fail.
        QCOMPARE(result.installed, (QStringList{"streamed.vtdl", "good.vtdl", "old.vtdl", "Upper.VTDL"}));
        // mine.vtl keeps the user's content although the archive has an entry of that name,
        // because its suffix is not the one in the rules. readme.txt and sub/deep.vtdl are absent:
        // only matching files directly in the folder are installed.
        const QMap<QString, QByteArray> expected{{"configProperties.txt", "settings"},
                                                 {"savedLibraryProperties/", ""},
                                                 {"savedLibraryProperties/streamed.vtdl", "streamed item"},
                                                 {"savedLibraryProperties/good.vtdl", "new item"},
                                                 {"savedLibraryProperties/old.vtdl", "newer item"},
                                                 {"savedLibraryProperties/Upper.VTDL", "upper"},
                                                 {"savedLibraryProperties/mine.vtl", "user's item"}};
        // Nothing else: no temporary folder is left behind.
        QCOMPARE(snapshot(work()), expected);
    }

    void missingLibraryFolderIsCreated()
    {
        // makeLibrary never makes savedMobileProperties, the folder these rules name, so unpack
        // has to create its target itself.
        QVERIFY(QDir(work() + "/savedLibraryProperties").removeRecursively());
        const libraryarchive::Rules mobile{"savedMobileProperties", ".vtml"};
        const QString path = archive({file("savedMobileProperties/phone.vtml", "item")});
        const libraryarchive::Result result = libraryarchive::unpack(path, work(), mobile);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(snapshot(work() + "/savedMobileProperties"), (QMap<QString, QByteArray>{{"phone.vtml", "item"}}));
    }
};

VT_REGISTER_TEST(TestLibraryArchive);
#include "tst_libraryarchive.moc"
