/*
 * Formats the texts that MachineController queues: single-character link commands, motion and
 * laser commands closed by "e", and the headers that announce a job's length. Values are written
 * as given, since range checks belong to the caller. jobChunks cuts the stream that follows a
 * header.
 */
#include "machine/machinemessages.h"

namespace MachineMessages {

namespace {
// QString::number ignores the system locale, so 2.5 becomes "2.50" with a point and not a comma.
QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}
} // namespace

QString connectMessage()
{
    return QStringLiteral("*");
}

QString disconnectMessage()
{
    return QStringLiteral("#");
}

QString moveXYMessage(QPointF xyDistance, int speed)
{
    return QStringLiteral("X%1Y%2S%3e").arg(fixed2(xyDistance.x()), fixed2(xyDistance.y()), QString::number(speed));
}

QString moveAbsXYMessage(QPointF xyPosition, int speed)
{
    return QStringLiteral("x%1y%2s%3e").arg(fixed2(xyPosition.x()), fixed2(xyPosition.y()), QString::number(speed));
}

QString moveZMessage(double zDistance)
{
    return QStringLiteral("Z%1e").arg(fixed2(zDistance));
}

QString speedMessage(int speed)
{
    return QStringLiteral("S%1e").arg(speed);
}

QString laserPowerMessage(int power)
{
    // One character whose code is the low 8 bits of the power; 0..100 is one byte on the wire.
    QString message = QStringLiteral("L");
    message.append(QChar(ushort(power & 0xFF)));
    message.append(QLatin1Char('e'));
    return message;
}

QString rotaryMessage(int checkedState)
{
    // 2 is Qt::Checked; a partially checked box (1) therefore sends "R0e" like an unchecked one.
    return checkedState == 2 ? QStringLiteral("R1e") : QStringLiteral("R0e");
}

QString stateButtonMessage(int stateButton)
{
    return QString::number(stateButton);
}

QString boxMessage(const QRectF &rect, double speed, double power)
{
    return QStringLiteral("B%1y%2w%3h%4s%5l%6e")
        .arg(fixed2(rect.x()), fixed2(rect.y()), fixed2(rect.width()), fixed2(rect.height()), fixed2(speed),
             fixed2(power));
}

QString runHeader(int streamLength)
{
    return QStringLiteral("M%1e").arg(streamLength);
}

QString sendToHardwareHeader(int streamLength, const QRectF &rect)
{
    return QStringLiteral("N%1x%2y%3w%4h%5e")
        .arg(QString::number(streamLength), fixed2(rect.x()), fixed2(rect.y()), fixed2(rect.width()),
             fixed2(rect.height()));
}

QStringList jobChunks(const QString &stream)
{
    QStringList chunks;
    // mid stops at the end of the stream, so the last piece may be shorter: 120000 characters give
    // 51200, 51200 and 17600.
    for (int offset = 0; offset < stream.size(); offset += jobChunkSize)
        chunks.append(stream.mid(offset, jobChunkSize));
    return chunks;
}

} // namespace MachineMessages
