/*
 * Turns Intel HEX text into one contiguous binary image. Each line is checked and decoded by
 * recordBytes(), then convert() applies it: address records move the two bases, data records are
 * collected with their absolute addresses. The image is laid out only after the end-of-file
 * record, when the lowest and highest addresses are known. convertFile() wraps this with file
 * reading and writing, and touches the output only after a successful conversion.
 */
#include "io/intelhex.h"

#include "platform/regularfile.h"
#include "platform/savefile.h"

#include <QBitArray>
#include <QFile>
#include <QList>
#include <QSaveFile>

namespace intelhex {

namespace {

enum RecordType { Data = 0, EndOfFile = 1, ExtendedSegment = 2, StartSegment = 3, ExtendedLinear = 4,
                  StartLinear = 5 };

struct DataRecord
{
    // Kept because an overlap is found only after all lines are read, and its message must still
    // name the line.
    int line;
    quint64 address;
    QByteArray bytes;
};

Result failure(int line, const QString &reason)
{
    Result result;
    result.errorLine = line;
    result.error = reason;
    return result;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QString hex(quint64 value, int width)
{
    // The prefix is added after toUpper(), so its x stays lower case: hex(0x1f, 4) gives 0x001F.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// The record's bytes (count, address, type, data, checksum) after the shape and checksum checks;
// an empty array with `reason` set when the line is no valid record.
QByteArray recordBytes(const QByteArray &line, QString &reason)
{
    // Needs a non-empty line; convert() skips blank ones before calling.
    if (line.at(0) != ':') {
        reason = QStringLiteral("not a record (it does not start with ':')");
        return QByteArray();
    }
    const QByteArray digits = line.mid(1);
    // QByteArray::fromHex() silently skips characters that are not hexadecimal, so they have to be
    // caught before decoding.
    for (char c : digits) {
        if (!isHexDigit(c)) {
            reason = QStringLiteral("'%1' is not a hexadecimal digit").arg(QLatin1Char(c));
            return QByteArray();
        }
    }
    if (digits.size() % 2 != 0) {
        reason = QStringLiteral("odd number of hexadecimal digits");
        return QByteArray();
    }
    // Ten digits are the five bytes present even without data: count, two address bytes, type and
    // checksum.
    if (digits.size() < 10) {
        reason = QStringLiteral("record too short");
        return QByteArray();
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    const int count = quint8(bytes.at(0));
    if (bytes.size() != count + 5) {
        reason = QStringLiteral("the record holds %1 data bytes but announces %2")
                     .arg(bytes.size() - 5)
                     .arg(count);
        return QByteArray();
    }
    // All bytes including the checksum must add up to 0 modulo 256. For 01 00 00 00 41 BD the sum
    // is FF, so the expected checksum is BD - FF = BE.
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    if (sum != 0) {
        const quint8 expected = quint8(quint8(bytes.at(bytes.size() - 1)) - sum);
        reason = QStringLiteral("checksum %1 is wrong, %2 expected")
                     .arg(hex(quint8(bytes.at(bytes.size() - 1)), 2), hex(expected, 2));
        return QByteArray();
    }
    return bytes;
}

} // namespace

QString Result::describe() const
{
    if (ok)
        return QStringLiteral("ok");
    return errorLine > 0 ? QStringLiteral("line %1: %2").arg(errorLine).arg(error) : error;
}

Result convert(const QByteArray &hexText)
{
    QList<DataRecord> records;
    // Extended segment (type 02) and extended linear (type 04) bases; a data record's address
    // is added to both, as the GNU binary tools do for files that use both kinds.
    quint64 segmentBase = 0;
    quint64 linearBase = 0;
    // Starting at the largest value lets the first data record set the lower bound.
    quint64 lowest = ~quint64(0);
    quint64 highest = 0;
    bool endSeen = false;

    const QList<QByteArray> lines = hexText.split('\n');
    for (int i = 0; i < lines.size() && !endSeen; ++i) {
        const int lineNumber = i + 1;
        // Trimming also drops the carriage return of CRLF line ends. Blank lines are skipped but
        // still counted in line numbers.
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        QString reason;
        const QByteArray bytes = recordBytes(line, reason);
        if (bytes.isEmpty())
            return failure(lineNumber, reason);
        const int count = quint8(bytes.at(0));
        const quint64 offset = (quint64(quint8(bytes.at(1))) << 8) | quint8(bytes.at(2));
        const int type = quint8(bytes.at(3));
        const QByteArray data = bytes.mid(4, count);
        auto sizeMustBe = [&](int expected) {
            if (count == expected)
                return true;
            reason = QStringLiteral("a record of type %1 must hold %2 data bytes, not %3")
                         .arg(type, 2, 10, QLatin1Char('0'))
                         .arg(expected)
                         .arg(count);
            return false;
        };
        // Big-endian, and computed before the record's size is checked, hence the guard against
        // reading past short data.
        const quint64 value = count >= 2 ? (quint64(quint8(data.at(0))) << 8) | quint8(data.at(1)) : 0;
        switch (type) {
        case Data: {
            // An empty data record must not widen the address range; a file with only such records
            // ends as one without data.
            if (count == 0)
                break;
            // With a type 04 value of 0x0800, a type 02 value of 0x1000 and offset 0x0010, the
            // start is 0x08000000 + 0x10000 + 0x10 = 0x08010010.
            const quint64 start = linearBase + segmentBase + offset;
            const quint64 end = start + quint64(count);
            // The end is exclusive, so a record whose last byte lies at 0xFFFFFFFF still passes.
            // This also keeps the lowest address within the 32 bits of baseAddress.
            if (end > (quint64(1) << 32))
                return failure(lineNumber, QStringLiteral("data beyond the 4 GiB address range"));
            lowest = qMin(lowest, start);
            highest = qMax(highest, end);
            // The span includes gaps between records, so two small records far apart can exceed
            // it. Checking here bounds the later allocation and lets the size fit an int.
            if (qint64(highest - lowest) > MaxImageSize)
                return failure(lineNumber, QStringLiteral("the image would span more than 16 MiB"));
            records.append({lineNumber, start, data});
            break;
        }
        case EndOfFile:
            if (!sizeMustBe(0))
                return failure(lineNumber, reason);
            // Ends the loop; lines after the end-of-file record are not examined.
            endSeen = true;
            break;
        case ExtendedSegment:
            if (!sizeMustBe(2))
                return failure(lineNumber, reason);
            segmentBase = value << 4;
            break;
        case ExtendedLinear:
            if (!sizeMustBe(2))
                return failure(lineNumber, reason);
            linearBase = value << 16;
            break;
        case StartSegment:
        case StartLinear:
            // Where execution starts; the image does not hold it.
            if (!sizeMustBe(4))
                return failure(lineNumber, reason);
            break;
        default:
            return failure(lineNumber, QStringLiteral("unknown record type %1").arg(hex(type, 2)));
        }
    }
    if (!endSeen)
        return failure(0, QStringLiteral("the end-of-file record is missing"));
    if (records.isEmpty())
        return failure(0, QStringLiteral("the file holds no data"));

    const int size = int(highest - lowest);
    Result result;
    // Addresses that no record covers keep the value 0xFF.
    result.image = QByteArray(size, char(0xFF));
    // One bit per image byte, since a 0xFF in the image could be either filler or data. Writing an
    // address twice is an error even when both values agree.
    QBitArray written(size);
    for (const DataRecord &record : qAsConst(records)) {
        const int at = int(record.address - lowest);
        for (int k = 0; k < record.bytes.size(); ++k) {
            if (written.testBit(at + k))
                return failure(record.line, QStringLiteral("data at %1 overlaps an earlier record")
                                                .arg(hex(record.address + quint64(k), 8)));
            written.setBit(at + k);
        }
        std::copy(record.bytes.cbegin(), record.bytes.cend(), result.image.begin() + at);
    }
    result.ok = true;
    result.baseAddress = quint32(lowest);
    return result;
}

Result convertFile(const QString &hexPath, const QString &binPath)
{
    const QString refusal = platform::irregularFileRefusal(hexPath);
    if (!refusal.isEmpty())
        return failure(0, refusal);
    QFile in(hexPath);
    if (!in.open(QIODevice::ReadOnly))
        return failure(0, QStringLiteral("cannot open %1: %2").arg(hexPath, in.errorString()));
    if (in.size() > MaxHexFileSize)
        return failure(0, QStringLiteral("%1 is larger than 64 MiB").arg(hexPath));
    Result result = convert(in.readAll());
    // A failed read may return partial data, so the read error is reported ahead of whatever
    // convert() made of it.
    if (in.error() != QFileDevice::NoError)
        return failure(0, QStringLiteral("cannot read %1: %2").arg(hexPath, in.errorString()));
    if (!result.ok)
        return result;

    // QSaveFile writes to a temporary file, so returning before the commit leaves an existing file
    // at binPath unchanged.
    QSaveFile out(binPath);
    QString reason;
    if (!out.open(QIODevice::WriteOnly))
        return failure(0, QStringLiteral("cannot write %1: %2").arg(binPath, out.errorString()));
    // A short write skips the commit and leaves the reason empty; the message then falls back to
    // the file's own error text.
    if (out.write(result.image) != result.image.size() || !platform::commitCompletely(out, &reason))
        return failure(0, QStringLiteral("cannot write %1: %2").arg(binPath, reason.isEmpty() ? out.errorString()
                                                                                              : reason));
    return result;
}

} // namespace intelhex
