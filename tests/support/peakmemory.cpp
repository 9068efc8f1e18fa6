/*
 * Reads one kB figure from the process's own status text and resets the kernel's peak mark, both
 * through /proc.
 */
#include "peakmemory.h"

#include <QFile>
#include <QRegularExpression>

namespace libtest {

qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s+(\\d+) kB"))
                       .match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

bool resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the byte, so a refusal by the kernel shows in flush().
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1 && f.flush();
}

} // namespace libtest
