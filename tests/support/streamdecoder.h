#pragma once
// Reads a machine command stream back into blocks, rows and polygons. Written from the stream's
// grammar alone (it shares no code with the encoder), so that tests can check what the encoder
// produced; a malformed stream is rejected with the offset of the first fault.
#include <QList>
#include <QPolygonF>
#include <QString>
#include <QVector>

namespace streamdecoder {

struct Row {
    int offset = 0;     // of the row header's "y"
    QString yText;      // the three position fields as written
    QString firstXText;
    QString lastXText;
    double y = 0;
    double firstX = 0;
    double lastX = 0;
    quint64 speed = 0;
    QString payload;    // raster: one character per pixel; hatch: the pair text
    QVector<QPair<double, double>> segments;  // hatch rows: start and end x of every pair
};

struct FillBlock {
    bool image = true;  // false: the fill block of a drawing or group (sizes in mm)
    int offset = 0;
    QString header;     // from "I" to its "e", inclusive
    double x = 0, y = 0, width = 0, height = 0;
    double travelSpeed = 0, engravingSpeed = 0, maxPower = 0, revOffset = 0;
    QString sizeWidthText, sizeHeightText;  // pixels for images, mm for drawings
    quint64 pulsePerPixel = 0, plannedRows = 0, bandSelection = 0, drawPattern = 0;
    QList<Row> rows;
};

struct OutlineBlock {
    int offset = 0;
    QString header;
    double x = 0, y = 0, width = 0, height = 0;
    double travelSpeed = 0, cuttingSpeed = 0, minPower = 0, maxPower = 0;
    quint64 packedLength = 0;
    QList<QVector<quint32>> packedPoints;  // raw packed x, y values per polygon
    QList<QPolygonF> polygons;             // decoded to mm (value / 100 - 10)
};

struct Block {
    enum Kind { Fill, Outline } kind = Fill;
    FillBlock fill;
    OutlineBlock outline;
};

struct Result {
    bool ok = false;
    int errorOffset = -1;
    QString error;
    QList<Block> blocks;
    // "offset N: message" or "ok".
    QString describe() const;
};

Result decode(const QString &stream);

// The frame line written before the stream in the WiFi job file: "B%1y%2w%3h%4s%5l%6e".
struct FrameLine {
    bool ok = false;
    double x = 0, y = 0, width = 0, height = 0, speed = 0, power = 0;
    int length = 0;  // characters taken by the frame line
};
FrameLine decodeFrameLine(const QString &text);

} // namespace streamdecoder
