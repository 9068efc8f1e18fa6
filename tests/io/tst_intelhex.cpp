// Intel HEX firmware files: valid files give the bytes the GNU binary tools write for them, broken
// files give the line and the reason and never a binary.
#include "io/intelhex.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// One record with its checksum.
QByteArray record(int type, int address, const QByteArray &data)
{
    QByteArray bytes;
    // The count is a single byte, so data may hold at most 255 bytes.
    bytes.append(char(data.size()));
    bytes.append(char((address >> 8) & 0xFF));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (char b : qAsConst(bytes))
        sum = quint8(sum + quint8(b));
    // The checksum makes all bytes of the record add up to 0 modulo 256. For the end record the
    // sum is 1, so the checksum is 0xFF and the line reads ":00000001FF".
    bytes.append(char(quint8(-sum)));
    return ':' + bytes.toHex().toUpper() + '\n';
}

// Seed 1 gives 1F, 26, 2D and so on. Different seeds start at different values, so records that
// are swapped or misplaced change the image.
QByteArray dataRecord(int address, int size, int seed)
{
    QByteArray data;
    for (int i = 0; i < size; ++i)
        data.append(char((seed * 31 + i * 7) & 0xFF));
    return record(0, address, data);
}

QByteArray word(int value)
{
    // Padding to four digits keeps the value at two bytes, high byte first: 0x0800 becomes "0800"
    // and then 08 00. The value must not exceed 0xFFFF.
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(4, '0'));
}

const QByteArray endOfFile = ":00000001FF\n";

// The data bytes of the records up to the end record, one after the other (what a plain
// concatenation gives).
QByteArray concatenatedData(const QByteArray &hex)
{
    QByteArray out;
    for (const QByteArray &line : hex.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.size() >= 11 && t.mid(7, 2) == "01")
            break;
        // Colon, count, address, type and checksum take 11 characters, the shortest possible
        // record. The type is at position 7 and the data starts at 9. Addresses are ignored, so
        // the result equals the image only for records in order and without gaps.
        if (t.size() >= 11 && t.mid(7, 2) == "00")
            out.append(QByteArray::fromHex(t.mid(9, t.size() - 11)));
    }
    return out;
}

// The file without the blanks around its lines and without empty lines, which objcopy refuses.
QByteArray withoutBlanks(const QByteArray &hex)
{
    QByteArray out;
    for (const QByteArray &line : hex.split('\n')) {
        if (!line.trimmed().isEmpty())
            out += line.trimmed() + '\n';
    }
    return out;
}

} // namespace

// The tests share one temporary folder and use fixed file names in it, so each data row overwrites
// the files of the row before.
class TestIntelHex : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // What objcopy writes for the file.
    QByteArray objcopyImage(const QByteArray &hex)
    {
        const QString in = dir.filePath("objcopy-in.hex");
        const QString out = dir.filePath("objcopy-out.bin");
        // Without this, a run that writes nothing could pass with the output of an earlier call.
        QFile::remove(out);
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly))
            return "cannot write";
        file.write(hex);
        // Closing flushes the data before the other process opens the file.
        file.close();
        QProcess objcopy;
        // objcopy fills gaps with zero unless told otherwise, while the converter fills them with
        // 0xFF. The raw binary begins at the lowest address and does not record it, so baseAddress
        // has to be checked separately.
        objcopy.start("objcopy", {"-I", "ihex", "-O", "binary", "--gap-fill", "0xff", in, out});
        // Failures are returned as text in place of the image, so they show up as a mismatch in
        // the comparison of the caller.
        if (!objcopy.waitForFinished(20000) || objcopy.exitCode() != 0)
            return "objcopy failed: " + objcopy.readAllStandardError();
        QFile result(out);
        if (!result.open(QIODevice::ReadOnly))
            return "no output";
        return result.readAll();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, including the tests that do not call
        // objcopy.
        if (QStandardPaths::findExecutable("objcopy").isEmpty())
            QSKIP("objcopy (binutils) is not installed");
    }

    void validFilesGiveWhatObjcopyWrites_data()
    {
        QTest::addColumn<QByteArray>("hex");
        // size runs from the lowest to the highest address used, gaps included, and base is the
        // lowest address. contiguous marks rows whose records follow one another in order, so that
        // joining their data must give the same image.
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<bool>("contiguous");
        QTest::newRow("16 and 8 bytes") << dataRecord(0, 16, 1) + dataRecord(16, 8, 2) + endOfFile << 24 << 0u << true;
        QTest::newRow("gap filled with 0xFF")
            << dataRecord(0, 16, 1) + dataRecord(0x30, 8, 2) + endOfFile << 0x38 << 0u << false;
        // The data covers 0x80 to 0x8F and 0x100 to 0x10F, so the image starts at 0x80 and has
        // 0x90 bytes, 112 of them filler.
        QTest::newRow("records out of address order")
            << dataRecord(0x100, 16, 1) + dataRecord(0x80, 16, 2) + endOfFile << 0x90 << 0x80u << false;
        QTest::newRow("extended linear address")
            << record(4, 0, word(0x0800)) + dataRecord(0, 16, 1) + dataRecord(16, 16, 2) + endOfFile << 32
            << 0x08000000u << true;
        // The first record ends at 0x0800FFFF and the second starts at 0x08010000, so they touch
        // across the page border and leave no gap.
        QTest::newRow("extended linear, next 64 KiB")
            << record(4, 0, word(0x0800)) + dataRecord(0xFFF0, 16, 1) + record(4, 0, word(0x0801))
                   + dataRecord(0, 16, 2) + endOfFile
            << 32 << 0x0800FFF0u << true;
        // A segment counts in steps of 16 bytes: 0x1000 * 16 + 0x10 = 0x10010.
        QTest::newRow("extended segment address")
            << record(2, 0, word(0x1000)) + dataRecord(0x10, 8, 1) + endOfFile << 8 << 0x10010u << true;
        QTest::newRow("start addresses ignored")
            << record(3, 0, QByteArray::fromHex("00001000")) + dataRecord(0, 4, 1)
                   + record(5, 0, QByteArray::fromHex("08000101")) + endOfFile
            << 4 << 0u << true;
        QTest::newRow("blanks, CR LF, lower case, empty lines")
            << "  " + dataRecord(0, 16, 1).trimmed().toLower() + "  \r\n\r\n" + dataRecord(16, 2, 3).trimmed()
                   + "\r\n" + endOfFile.trimmed() + "\r\n"
            << 18 << 0u << true;
        // The last record repeats address 0 with other data, so it would be an overlap if it were
        // read.
        QTest::newRow("text after the end is not read")
            << dataRecord(0, 8, 1) + endOfFile + "garbage\n" + dataRecord(0, 8, 9) << 8 << 0u << true;
        // A record without data must not stretch the image to 0x40; the size stays 8.
        QTest::newRow("empty data record") << record(0, 0x40, QByteArray()) + dataRecord(0, 8, 1) + endOfFile << 8
                                           << 0u << true;
    }
    void validFilesGiveWhatObjcopyWrites()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, size);
        QFETCH(quint32, base);
        QFETCH(bool, contiguous);
        const intelhex::Result result = intelhex::convert(hex);
        QVERIFY2(result.ok, qPrintable(result.describe()));
        QCOMPARE(result.image.size(), size);
        QCOMPARE(result.baseAddress, base);
        // The converter gets the file as it is, and only objcopy gets the cleaned lines.
        QCOMPARE(result.image, objcopyImage(withoutBlanks(hex)));
        if (contiguous)
            QCOMPARE(result.image, concatenatedData(hex));
    }

    // Random layouts of records with gaps, in random order, over several 64 KiB pages.
    void randomLayoutsGiveWhatObjcopyWrites()
    {
        // The fixed seed gives the same layouts on each run, so a failure can be repeated.
        QRandomGenerator random(2718);
        for (int round = 0; round < 12; ++round) {
            QList<QByteArray> pages;
            quint32 address = random.bounded(0x400);
            for (int n = random.bounded(3, 40); n > 0; --n) {
                const int size = random.bounded(1, 33);
                // A record that would cross a page moves to the start of the next one: 10 bytes at
                // 0xFFFA would end at 0x10003, so they go to 0x10000 instead.
                const quint32 upper = address >> 16;
                QByteArray data;
                for (int i = 0; i < size; ++i)
                    data.append(char(random.bounded(256)));
                // A record never crosses a 64 KiB page here.
                if (((address + size - 1) >> 16) != upper)
                    address = (upper + 1) << 16;
                // Each entry carries its own type 04 record, so shuffling cannot part a data
                // record from its upper address.
                pages.append(record(4, 0, word(int(address >> 16))) + record(0, int(address & 0xFFFF), data));
                // The address only grows, so records cannot overlap. About one time in four a gap
                // of 1 to 2999 bytes follows. At most 39 records keep the span near 120,000 bytes,
                // far below the 16 MiB limit.
                address += size + (random.bounded(4) == 0 ? random.bounded(1, 3000) : 0);
            }
            std::shuffle(pages.begin(), pages.end(), random);
            // The end record is added after shuffling because reading stops there.
            const QByteArray hex = pages.join() + endOfFile;
            const intelhex::Result result = intelhex::convert(hex);
            QVERIFY2(result.ok, qPrintable(result.describe()));
            QCOMPARE(result.image, objcopyImage(hex));
        }
    }

    void brokenFilesGiveTheLineAndReason_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QByteArray badSum = dataRecord(0, 8, 1);
        // The last character is the line break, so size() - 2 is the last digit of the checksum.
        // The new digit differs from the old one in either case.
        badSum[badSum.size() - 2] = badSum.at(badSum.size() - 2) == '0' ? '1' : '0';
        const QByteArray full = dataRecord(0, 16, 1).trimmed();
        QTest::newRow("checksum") << dataRecord(16, 8, 2) + badSum + endOfFile << 2 << "checksum";
        // Cutting two digits makes the last data byte stand where the checksum was. The wrong
        // count must be reported here, not a wrong checksum.
        QTest::newRow("short record") << full.left(full.size() - 2) + '\n' + endOfFile << 1
                                      << "holds 15 data bytes but announces 16";
        // The bytes add up to 0x100, so the checksum is right and only the count is wrong.
        QTest::newRow("long record") << ":0100000000FF00\n" + endOfFile << 1 << "holds 2 data bytes but announces 1";
        QTest::newRow("too short") << QByteArray(":0000\n") + endOfFile << 1 << "too short";
        QTest::newRow("odd digit count") << full + "0\n" + endOfFile << 1 << "odd number";
        // Position 3 is the first address digit, after the colon and the two count digits.
        QTest::newRow("not hexadecimal") << dataRecord(0, 4, 1).replace(3, 1, "G") + endOfFile << 1 << "'G'";
        QTest::newRow("no colon") << dataRecord(0, 4, 1) + "0400000001\n" + endOfFile << 2 << "not a record";
        QTest::newRow("missing end") << dataRecord(0, 16, 1) + dataRecord(16, 8, 2) << 0 << "end-of-file";
        QTest::newRow("end with data") << dataRecord(0, 4, 1) + record(1, 0, "\x01") << 2 << "type 01 must hold 0";
        QTest::newRow("unknown type") << dataRecord(0, 4, 1) + record(6, 0, "\x01\x02") + endOfFile << 2
                                      << "unknown record type 0x06";
        QTest::newRow("linear address of one byte") << record(4, 0, "\x08") + dataRecord(0, 4, 1) + endOfFile << 1
                                                    << "type 04 must hold 2";
        // The length is given because a plain C string would end at the first zero byte.
        QTest::newRow("segment address of three bytes")
            << record(2, 0, QByteArray("\x10\x00\x00", 3)) + dataRecord(0, 4, 1) + endOfFile << 1
            << "type 02 must hold 2";
        QTest::newRow("start address of two bytes") << record(5, 0, word(1)) + dataRecord(0, 4, 1) + endOfFile << 1
                                                    << "type 05 must hold 4";
        // The records cover 0 to 15 and 8 to 23. The first shared address is reported, at the line
        // of the later record.
        QTest::newRow("overlap") << dataRecord(0, 16, 1) + dataRecord(8, 16, 2) + endOfFile << 2 << "0x00000008";
        // Both data records reach 0x10010, the first as 1 * 65536 + 0x10 and the second as 0x1000
        // * 16 + 0x10, so overlaps must be found on full addresses and not on the 16-bit ones in
        // the records.
        QTest::newRow("overlap through a linear address")
            << record(4, 0, word(1)) + dataRecord(0x10, 4, 1) + record(4, 0, word(0)) + record(2, 0, word(0x1000))
                   + dataRecord(0x10, 4, 2) + endOfFile
            << 5 << "0x00010010";
        QTest::newRow("above 16 MiB") << dataRecord(0, 4, 1) + record(4, 0, word(0x0100)) + dataRecord(0, 4, 2)
                                             + endOfFile
                                      << 3 << "16 MiB";
        QTest::newRow("no data") << endOfFile << 0 << "no data";
    }
    void brokenFilesGiveTheLineAndReason()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const intelhex::Result result = intelhex::convert(hex);
        QVERIFY(!result.ok);
        // A failed conversion hands out no partial image.
        QVERIFY(result.image.isEmpty());
        QCOMPARE(result.errorLine, line);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }

    void binaryIsWrittenOnlyOnSuccess_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("ok");
        QTest::newRow("valid") << dataRecord(0, 16, 1) + endOfFile << true;
        QTest::newRow("missing end") << dataRecord(0, 16, 1) << false;
        // Positions 9 and 10 hold the first data byte, 0x1F for this seed. Setting it to 00 leaves
        // the checksum wrong.
        QTest::newRow("checksum") << dataRecord(0, 16, 1).replace(9, 2, "00") + endOfFile << false;
    }
    void binaryIsWrittenOnlyOnSuccess()
    {
        QFETCH(QByteArray, hex);
        QFETCH(bool, ok);
        const QString hexPath = dir.filePath("firmware.hex");
        const QString binPath = dir.filePath("firmware.bin");
        QFile in(hexPath);
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(hex);
        in.close();
        // An older binary is already in place, so a success must replace it whole and a failure
        // must leave it as it was.
        QFile old(binPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old image");
        old.close();

        const intelhex::Result result = intelhex::convertFile(hexPath, binPath);
        QCOMPARE(result.ok, ok);
        QFile out(binPath);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), ok ? intelhex::convert(hex).image : QByteArray("old image"));
        // The pattern also matches temporary files named after the binary, so a count of 1 shows
        // that none is left behind.
        QCOMPARE(QDir(dir.path()).entryList({"firmware.bin*"}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void unwritableBinaryIsAFailure()
    {
        const QString hexPath = dir.filePath("good.hex");
        QFile in(hexPath);
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(dataRecord(0, 16, 1) + endOfFile);
        in.close();
        // The input is valid and only the target folder is absent, so the error must come from
        // writing.
        const intelhex::Result result = intelhex::convertFile(hexPath, dir.filePath("missing/folder/out.bin"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith("cannot write"), qPrintable(result.error));
        QVERIFY(!intelhex::convertFile(dir.filePath("absent.hex"), dir.filePath("x.bin")).ok);
        // A missing input must not leave an empty binary behind.
        QVERIFY(!QFile::exists(dir.filePath("x.bin")));
    }
};

VT_REGISTER_TEST(TestIntelHex);
#include "tst_intelhex.moc"
