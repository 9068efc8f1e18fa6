#pragma once
// Intel HEX firmware files to the raw image the machine's boot loader takes. Every record is
// checked (shape, length, checksum, type, extended addresses) and the data bytes are placed by
// their addresses, from the lowest address written to the highest, with the gaps between them
// filled with 0xFF; a file that fails any check gives no image at all.
#include <QByteArray>
#include <QString>

namespace intelhex {

// Largest image span accepted, from the lowest to the highest address written.
constexpr qint64 MaxImageSize = 16 * 1024 * 1024;
// Largest HEX text read (a full 16 MiB image as 16-byte records takes about 45 MB).
constexpr qint64 MaxHexFileSize = 64 * 1024 * 1024;

struct Result
{
    bool ok = false;
    QByteArray image;
    // Address of the image's first byte.
    quint32 baseAddress = 0;
    // 1-based line of the first fault; 0 for a fault of the whole file.
    int errorLine = 0;
    QString error;
    // "line N: reason", "reason", or "ok".
    QString describe() const;
};

Result convert(const QByteArray &hexText);

// Converts the HEX file at hexPath and writes the image to binPath. The binary is replaced only
// when the whole conversion succeeded and all of it reached the disk; otherwise the old file
// stays as it was.
Result convertFile(const QString &hexPath, const QString &binPath);

} // namespace intelhex
