#pragma once
// Texts of the messages sent to the machine over the serial link. Pure formatting, no I/O.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace MachineMessages {

// Largest piece of a job stream written as one message.
constexpr int jobChunkSize = 51200;

QString connectMessage();                                  // "*"
QString disconnectMessage();                               // "#"
QString moveXYMessage(QPointF xyDistance, int speed);      // "X%1Y%2S%3e"
QString moveAbsXYMessage(QPointF xyPosition, int speed);   // "x%1y%2s%3e"
QString moveZMessage(double zDistance);                    // "Z%1e"
QString speedMessage(int speed);                           // "S%1e"
QString laserPowerMessage(int power);                      // "L" + one character + "e"
QString rotaryMessage(int checkedState);                   // "R1e" / "R0e"
QString stateButtonMessage(int stateButton);               // the code's digits
QString boxMessage(const QRectF &rect, double speed, double power); // "B%1y%2w%3h%4s%5l%6e"
QString runHeader(int streamLength);                       // "M%1e"
QString sendToHardwareHeader(int streamLength, const QRectF &rect); // "N%1x%2y%3w%4h%5e"

// The stream cut into consecutive pieces of at most jobChunkSize characters (none for an empty stream).
QStringList jobChunks(const QString &stream);

} // namespace MachineMessages
