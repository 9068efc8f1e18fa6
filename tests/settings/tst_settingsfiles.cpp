// Preset names and paths, and the three settings files read back whole or not at all.
#include "model/plotproperties.h"
#include "model/recordfile.h"
#include "settings/configrecords.h"
#include "settings/presets.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks how settings reach the disk: which preset names may become file names, the exact bytes of
// the config files, and that a damaged file or a failed save leaves the existing data alone. The
// tests write through the real writers, then inspect or alter the raw bytes with the two helpers
// here and read the result back. Files live in one temporary folder under a different name per
// test, so the tests do not depend on each other's order. A file that cannot be opened yields
// empty bytes, just like an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so the old content is replaced entirely. A failing QVERIFY
// records the failure but returns only from this helper, not from the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void presetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Wood 3mm" << true;
        QTest::newRow("dots inside") << "a.b" << true;
        // "Default" may be saved as a preset, but "Custom" may not: it is the name that edited
        // private copies carry.
        QTest::newRow("Default") << "Default" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Custom") << "Custom" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("hidden") << ".wood" << false;
        QTest::newRow("parent folder") << "../../x" << false;
        QTest::newRow("absolute") << "/tmp/x" << false;
        QTest::newRow("sub folder") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("line feed") << "a\nb" << false;
        // Joined from parts because a plain literal would end at the NUL and test only "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("tab") << "a\tb" << false;
    }
    void presetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(presets::isValidPresetName(name), valid);
        // The path function applies the name check itself and answers an invalid name with an
        // empty path, so a name like "../../x" never yields a path outside the folder.
        const QString path = presets::presetFilePath(dir.path(), name);
        // The suffix is appended, not substituted: "a.b" becomes "a.b.vtp".
        if (valid)
            QCOMPARE(path, QDir(dir.path()).filePath(name + ".vtp"));
        else
            QVERIFY(path.isEmpty());
    }

    // Every way a stored record can be damaged: the reader reports it and keeps the record.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<int>("cut");      // bytes kept, -1 all
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("whole") << -1 << QByteArray();
        QTest::newRow("empty") << 0 << QByteArray();
        // Ten bytes are the four of the length and six of the name, so the text breaks off after
        // three of its eleven characters.
        QTest::newRow("half a name") << 10 << QByteArray();
        QTest::newRow("short by one byte") << 65 << QByteArray();
        // The record itself is complete here, so the reader must also check that nothing follows
        // it.
        QTest::newRow("one byte more") << -1 << QByteArray("x");
        // The length field announces about two billion bytes and none follow, so it must be
        // refused and not believed.
        QTest::newRow("name length beyond the file") << 0 << QByteArray::fromHex("7fffff00");
    }
    void damagedFilesAreRefused()
    {
        QFETCH(int, cut);
        QFETCH(QByteArray, tail);
        const ConfigProperties stored{QStringLiteral("Vantrel Pro"), 300, 100, 100, 100, 0.3};
        const QString path = dir.filePath("configProperties.txt");
        QVERIFY(configfiles::writeConfig(path, stored));
        QByteArray bytes = fileBytes(path);
        // Four bytes of length, 22 for eleven UTF-16 characters and five doubles of eight bytes: 4
        // + 22 + 40 = 66. The row that keeps 65 bytes relies on this size.
        QCOMPARE(bytes.size(), 66);
        if (cut >= 0)
            bytes.truncate(cut);
        writeBytes(path, bytes + tail);

        // Each value differs from the stored one, so a partly filled record would be noticed.
        ConfigProperties read{QStringLiteral("unchanged"), 1, 2, 3, 4, 5};
        const bool whole = cut < 0 && tail.isEmpty();
        QCOMPARE(configfiles::readConfig(path, read), whole);
        // The name is the first field and the offset the last. With 65 bytes everything but the
        // offset could be read, yet the name must stay unchanged too.
        QCOMPARE(read.machineModel, whole ? stored.machineModel : QStringLiteral("unchanged"));
        QCOMPARE(read.reverseOffset, whole ? 0.3 : 5.0);
    }

    void configFileHasItsLayout()
    {
        const QString path = dir.filePath("config.txt");
        QVERIFY(configfiles::writeConfig(path, {QStringLiteral("Vantrel Pro"), 300, 100, 100, 100, 0.3}));
        // QDataStream writes big-endian: 0x16 is 22, the byte length of the name, followed by the
        // doubles in field order. Changing a type or the order would make files already saved
        // unreadable.
        QCOMPARE(fileBytes(path), QByteArray::fromHex("00000016" "00560061006e007400720065006c002000500072006f"
                                                      "4072c00000000000" "4059000000000000" "4059000000000000"
                                                      "4059000000000000" "3fd3333333333333"));
    }

    void advanceConfigFileHasItsLayout()
    {
        AdvanceConfigProperties config;
        // The four values set lie at the start, at the flag, right after it and at the end of the
        // file, so a shifted field shows up in the byte checks.
        config.maxLaserPowerMultiplier = 0.8;
        config.defaultColorRed = true;
        config.rotaryReductionRatio = 10.36;
        config.homePositionSpeed = 80;
        const QString path = dir.filePath("advance.txt");
        QVERIFY(configfiles::writeAdvanceConfig(path, config));
        const QByteArray bytes = fileBytes(path);
        // The flag takes a single byte, so the values after it start at offset 9, and the last one
        // at 177 - 8 = 169.
        QCOMPARE(bytes.size(), 177);
        QCOMPARE(bytes.left(9), QByteArray::fromHex("3fe999999999999a01"));
        QCOMPARE(bytes.mid(9, 8), QByteArray::fromHex("4024b851eb851eb8"));
        QCOMPARE(bytes.mid(169, 8), QByteArray::fromHex("4054000000000000"));
        AdvanceConfigProperties read;
        QVERIFY(configfiles::readAdvanceConfig(path, read));
        QCOMPARE(read.defaultColorRed, true);
        QCOMPARE(read.rotaryReductionRatio, 10.36);
        QCOMPARE(read.homePositionSpeed, 80.0);
        QCOMPARE(read.workspaceXSize, 0.0);
    }

    // A save that cannot complete leaves the old file as it was.
    void failedWriteKeepsTheOldFile()
    {
        const QString path = dir.filePath("keep.vtp");
        PlotProperties record;
        QVERIFY(writePlotPropertiesFile(path, record));
        const QByteArray before = fileBytes(path);
        // Some bytes are written before the stream is marked as failed, so the writer must check
        // the status after the callback and discard the partial output, not put it over the old
        // file.
        QVERIFY(!writeRecordFile(path, [](QDataStream &out) {
            out << qint32(1);
            out.setStatus(QDataStream::WriteFailed);
        }));
        QCOMPARE(fileBytes(path), before);
        // A missing parent folder is not created; the save reports failure.
        QVERIFY(!writePlotPropertiesFile(dir.filePath("missing-folder/x.vtp"), record));
    }
};

VT_REGISTER_TEST(TestSettingsFiles);
#include "tst_settingsfiles.moc"
