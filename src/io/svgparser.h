#pragma once
// SVG import: one file read in a worker thread into a flat list of outline paths
// in millimetres, y pointing down.
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QThread>
#include <QTransform>

class QIODevice;
class QXmlStreamReader;

class SVGParser : public QThread
{
    Q_OBJECT
public:
    explicit SVGParser(const QString &fileName, QObject *parent = nullptr);
    ~SVGParser() override;

    // Reads the whole file; on failure errorText is set and the list is empty.
    static QList<QPainterPath> parseSvgFile(const QString &fileName, QString &errorText);
    // The same for SVG text from an open device.
    static QList<QPainterPath> parseSvgDevice(QIODevice &device, QString &errorText);

    // Called on the start tag of a g element; appends the paths of the group's
    // content and returns after the group's end tag.
    static void parseSvgGroup(QXmlStreamReader &reader, QList<QPainterPath> &result, double fontSize,
                              const QTransform &parentMatrix, int nesting = 1);

    // Groups nested deeper than this end the read with a parse error.
    static constexpr int maxGroupNesting = 256;

    QList<QPainterPath> paths;
    QString fileName;

signals:
    void svgReadComplete(QList<QPainterPath> vectorPaths);
    void svgReadFailed(QString errorStr);

protected:
    void run() override;
};
