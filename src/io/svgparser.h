#pragma once
// SVG import: one file read in a worker thread into a flat list of outline paths
// in millimetres, y pointing down.
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QThread>
#include <QTransform>

#include <QVector>

class QIODevice;
class QXmlStreamReader;

// A run of shapes of a file in document order, as the reader met them. What is left to
// do for each (reading its path data, applying its transforms and the document's
// scaling) svgShapePaths does, in any thread.
struct SvgShapes
{
    struct Shape
    {
        // Its path data in `text`; a length of -1 when `path` holds its outline instead.
        int start = 0;
        int length = -1;
        QPainterPath path;
        // Its own transform and its group's, in `transforms`; -1 for none.
        int element = -1;
        int group = -1;
    };
    QString text;
    QVector<Shape> shapes;
    QVector<QTransform> transforms;

    // The outline of shape `index` in the file's user units, its transforms applied.
    QPainterPath shapePath(int index) const;
};

// The outlines of the shapes in millimetres, `scaling` (the document size's) applied;
// outlines that leave the range of a double are left out.
QList<QPainterPath> svgShapePaths(const SvgShapes &shapes, const QTransform &scaling);

// Takes the shapes of a file while the reader reads them, in the reader's thread.
class SvgShapeSink
{
public:
    virtual ~SvgShapeSink() = default;
    // Shapes in document order, to be scaled by `scaling`, the document size's as far
    // as it is known; false stops the reading.
    virtual bool shapesRead(const SvgShapes &shapes, const QTransform &scaling) = 0;
    // A later svg element changed the scaling of shapes handed over: they are all
    // handed over again.
    virtual void restart() = 0;
    // The reading has ended (SVGParser::run); `errorText` as parseSvgFile sets it.
    virtual void finished(const QString &errorText) = 0;
};

class SVGParser : public QThread
{
    Q_OBJECT
public:
    explicit SVGParser(const QString &fileName, QObject *parent = nullptr);
    ~SVGParser() override;

    // Reads the whole file; on failure errorText is set and the list is empty.
    static QList<QPainterPath> parseSvgFile(const QString &fileName, QString &errorText);
    // The same for SVG text from an open device. With a sink, the shapes go to the
    // sink while they are read and the list is empty.
    static QList<QPainterPath> parseSvgDevice(QIODevice &device, QString &errorText, SvgShapeSink *sink = nullptr);
    static QList<QPainterPath> parseSvgFile(const QString &fileName, QString &errorText, SvgShapeSink *sink);

    // Called on the start tag of a g element; appends the paths of the group's
    // content and returns after the group's end tag.
    static void parseSvgGroup(QXmlStreamReader &reader, QList<QPainterPath> &result, double fontSize,
                              const QTransform &parentMatrix);

    // Groups nested deeper than this end the read with a parse error.
    static constexpr int maxGroupNesting = 256;

    QList<QPainterPath> paths;
    QString fileName;
    // When set (before start), run() hands the shapes to the sink while it reads, tells
    // it the end, and emits neither signal.
    SvgShapeSink *sink = nullptr;

signals:
    void svgReadComplete(QList<QPainterPath> vectorPaths);
    void svgReadFailed(QString errorStr);

protected:
    void run() override;
};
