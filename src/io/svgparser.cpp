#include "io/svgparser.h"

#include "io/plainxmlreader.h"
#include "io/svglengths.h"
#include "io/pathmapping.h"
#include "io/svgpathdata.h"
#include "platform/memorybudget.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLoggingCategory>
#include <QPolygonF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

namespace {

// Debug lines go to the default category; the check keeps large files from
// formatting thousands of lines nobody reads.
const QLoggingCategory &svgLog()
{
    return *QLoggingCategory::defaultCategory();
}

template <class Attributes>
double numberAttribute(const Attributes &attributes, QLatin1String name)
{
    return svgToDouble(attributes.value(name));
}

template <class Attributes>
QPainterPath pointsPath(const Attributes &attributes, bool closed)
{
    static const QRegularExpression separators(QStringLiteral("[\\s|,]+"));
    const QStringList parts = attributes.value(QLatin1String("points"))
                                  .toString()
                                  .trimmed()
                                  .split(separators, Qt::SkipEmptyParts);
    QPolygonF polygon;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        polygon << QPointF(svgToDouble(parts.at(i)), svgToDouble(parts.at(i + 1)));
    QPainterPath path;
    if (polygon.isEmpty())
        return path;
    path.addPolygon(polygon);
    if (closed)
        path.closeSubpath();
    return path;
}

template <class Attributes>
QPainterPath rectPath(const Attributes &a)
{
    const QRectF rect(numberAttribute(a, QLatin1String("x")), numberAttribute(a, QLatin1String("y")),
                      numberAttribute(a, QLatin1String("width")), numberAttribute(a, QLatin1String("height")));
    const bool hasRx = a.hasAttribute(QLatin1String("rx"));
    const bool hasRy = a.hasAttribute(QLatin1String("ry"));
    double rx = numberAttribute(a, QLatin1String("rx"));
    double ry = numberAttribute(a, QLatin1String("ry"));
    if (hasRx && !hasRy)
        ry = rx;
    else if (hasRy && !hasRx)
        rx = ry;
    QPainterPath path;
    if ((hasRx || hasRy) && rx > 0.0 && ry > 0.0)
        path.addRoundedRect(rect, rx, ry, Qt::AbsoluteSize); // Qt limits each radius to half the side
    else
        path.addRect(rect);
    return path;
}

// White space of a run of text as SVG treats it by default: line breaks dropped,
// tabs made spaces, runs of spaces made one, both ends trimmed.
QString svgTextRun(const QString &raw)
{
    QString text = raw;
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text.simplified();
}

// The glyph outlines of a text element, read up to its end tag. The character data
// of child elements (tspan and others) belongs to the text; a tspan that sets its
// own x and y starts its text there.
template <class Reader>
QPainterPath readTextOutlines(Reader &reader, const QPointF &origin, const QFont &font)
{
    QPainterPath path;
    QPointF runStart = origin;
    QString run;
    auto flush = [&] {
        const QString text = svgTextRun(run);
        if (!text.isEmpty())
            path.addText(runStart, font, text);
        run.clear();
    };
    int depth = 0; // open child elements
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters() || reader.isEntityReference()) {
            run += reader.text();
        } else if (reader.isStartElement()) {
            ++depth;
            const auto &a = reader.attributes();
            if (reader.name() == QLatin1String("tspan") && a.hasAttribute(QLatin1String("x"))
                && a.hasAttribute(QLatin1String("y"))) {
                flush();
                runStart = QPointF(numberAttribute(a, QLatin1String("x")), numberAttribute(a, QLatin1String("y")));
            }
        } else if (reader.isEndElement()) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    flush();
    return path;
}

// The outline of a shape element other than path; nothing when the element adds no
// path. A text element is read to its end tag; pointSize is the size of its glyphs.
template <class Reader, class Attributes>
std::optional<QPainterPath> readOutline(Reader &reader, const Attributes &a, QStringView name,
                                        double pointSize)
{
    QPainterPath path;
    if (name == QLatin1String("line")) {
        qCDebug(svgLog) << "line";
        path.moveTo(numberAttribute(a, QLatin1String("x1")), numberAttribute(a, QLatin1String("y1")));
        path.lineTo(numberAttribute(a, QLatin1String("x2")), numberAttribute(a, QLatin1String("y2")));
    } else if (name == QLatin1String("circle") || name == QLatin1String("ellipse")) {
        const bool circle = name == QLatin1String("circle");
        qCDebug(svgLog) << (circle ? "circle" : "ellipse");
        const QPointF centre(numberAttribute(a, QLatin1String("cx")), numberAttribute(a, QLatin1String("cy")));
        const double rx = numberAttribute(a, QLatin1String(circle ? "r" : "rx"));
        const double ry = numberAttribute(a, QLatin1String(circle ? "r" : "ry"));
        path.addEllipse(QRectF(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry));
    } else if (name == QLatin1String("rect")) {
        qCDebug(svgLog) << "rect";
        if (a.value(QLatin1String("class")) == QLatin1String("BoundingBox"))
            return std::nullopt;
        path = rectPath(a);
    } else if (name == QLatin1String("polyline")) {
        qCDebug(svgLog) << "polyline";
        path = pointsPath(a, false);
    } else if (name == QLatin1String("polygon")) {
        qCDebug(svgLog) << "polygon";
        path = pointsPath(a, true);
    } else if (name == QLatin1String("text")) {
        qCDebug(svgLog) << "text";
        const QPointF origin(numberAttribute(a, QLatin1String("x")), numberAttribute(a, QLatin1String("y")));
        QFont font;
        if (pointSize > 0.0)
            font.setPointSizeF(pointSize);
        path = readTextOutlines(reader, origin, font);
    } else {
        return std::nullopt;
    }
    if (a.hasAttribute(QLatin1String("transform")))
        mapPathInPlace(path, parseSvgTransform(a.value(QLatin1String("transform")).toString()));
    return path;
}

// The transform of the g element being read, with a number of its own for each group.
struct GroupMatrix
{
    QTransform matrix;
    int id = 0;
};

// The document scaling of a size record: the viewBox to the width and height, or
// without a viewBox a user unit as a CSS pixel, as browsers and editors read it.
QTransform documentScaling(const SvgSize &size)
{
    if (size.viewBoxWidth > 0 && size.viewBoxHeight > 0)
        return QTransform::fromScale(size.width / size.viewBoxWidth, size.height / size.viewBoxHeight);
    const double pixel = svgLengthToMm(1.0, QStringLiteral("px"));
    return QTransform::fromScale(pixel, pixel);
}

// Collects the shapes of a file in runs; with a sink, each run goes to it as soon as it
// is full, with the scaling of the document size read so far.
class ShapeCollector
{
public:
    explicit ShapeCollector(SvgShapeSink *sink) : m_sink(sink) {}

    SvgSize size;
    double fontSize = -1.0;

    bool stopped() const { return m_stopped; }
    bool handedAny() const { return m_handed > 0; }
    int newGroupId() { return ++m_groups; }

    template <class Attributes>
    void addPathData(QStringView d, const Attributes &a, const GroupMatrix *group)
    {
        SvgShapes::Shape shape;
        shape.start = m_run.text.size();
        shape.length = d.size();
        m_run.text.append(d.data(), d.size());
        if (a.hasAttribute(QLatin1String("transform"))) {
            shape.element = m_run.transforms.size();
            m_run.transforms.append(parseSvgTransform(a.value(QLatin1String("transform")).toString()));
        }
        add(shape, group);
    }

    void addOutline(const QPainterPath &path, const GroupMatrix *group)
    {
        SvgShapes::Shape shape;
        shape.path = path;
        add(shape, group);
    }

    // The runs read, without handing any over.
    QList<SvgShapes> takeRuns()
    {
        if (!m_run.shapes.isEmpty())
            m_runs.append(m_run);
        m_run = SvgShapes();
        return std::move(m_runs);
    }

    // The paths of all shapes (without a sink), or the last runs handed to the sink.
    QList<QPainterPath> finish()
    {
        const QTransform scaling = documentScaling(size);
        if (size.viewBoxWidth > 0 && size.viewBoxHeight > 0) {
            qCDebug(svgLog) << "Scaling factors: scaleX =" << scaling.m11() << ", scaleY =" << scaling.m22();
            qCDebug(svgLog) << "SVG Width: " << size.width << ", ViewBox Width: " << size.viewBoxWidth;
            qCDebug(svgLog) << "SVG Height: " << size.height << ", ViewBox Height: " << size.viewBoxHeight;
        }
        if (!m_run.shapes.isEmpty())
            m_runs.append(m_run);
        m_run = SvgShapes();
        QList<QPainterPath> result;
        if (!m_sink) {
            for (const SvgShapes &run : qAsConst(m_runs))
                result += svgShapePaths(run, scaling);
            return result;
        }
        if (m_stopped)
            return result;
        // Runs handed over with another scaling than the final one come again.
        int from = m_handed;
        for (int i = 0; i < m_handed; ++i) {
            if (m_handedScaling.at(i) != scaling) {
                m_sink->restart();
                from = 0;
                break;
            }
        }
        for (int i = from; i < m_runs.size() && !m_stopped; ++i)
            m_stopped = !m_sink->shapesRead(m_runs.at(i), scaling);
        return result;
    }

private:
    void add(SvgShapes::Shape &shape, const GroupMatrix *group)
    {
        if (group) {
            if (m_groupInRun != group->id) {
                m_groupInRun = group->id;
                m_groupIndex = m_run.transforms.size();
                m_run.transforms.append(group->matrix);
            }
            shape.group = m_groupIndex;
        }
        m_run.shapes.append(shape);
        if (m_run.shapes.size() >= m_runLength || m_run.text.size() >= MaxRunText)
            handOver();
    }

    // A full run is kept (it may have to come again) and handed to the sink; runs
    // grow, so that the first reach the sink soon.
    void handOver()
    {
        m_runs.append(m_run);
        m_run = SvgShapes();
        m_groupInRun = 0;
        m_runLength = qMin(m_runLength * 2, MaxRunLength);
        if (!m_sink || m_stopped)
            return;
        const QTransform scaling = documentScaling(size);
        for (; m_handed < m_runs.size() && !m_stopped; ++m_handed) {
            m_handedScaling.append(scaling);
            m_stopped = !m_sink->shapesRead(m_runs.at(m_handed), scaling);
        }
    }

    static constexpr int MaxRunLength = 1024;
    static constexpr int MaxRunText = 256 * 1024;
    SvgShapeSink *m_sink;
    SvgShapes m_run;
    QList<SvgShapes> m_runs;
    QVector<QTransform> m_handedScaling;
    int m_handed = 0;
    int m_runLength = 64;
    int m_groups = 0;
    int m_groupInRun = 0;
    int m_groupIndex = -1;
    bool m_stopped = false;
};

// One shape element, its outline going to the collector.
template <class Reader>
void readShape(Reader &reader, QStringView name, double pointSize, const GroupMatrix *group,
               ShapeCollector &shapes)
{
    // A copy: a text element is read on to its end.
    const auto a = reader.attributes();
    if (name == QLatin1String("path")) {
        qCDebug(svgLog) << (group ? "GroupPath" : "Path");
        if (a.hasAttribute(QLatin1String("d")))
            shapes.addPathData(a.value(QLatin1String("d")), a, group);
        return;
    }
    if (std::optional<QPainterPath> path = readOutline(reader, a, name, pointSize))
        shapes.addOutline(*path, group);
}

bool isFinite(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

bool isShapeElement(QStringView name)
{
    static const char *const shapes[] = {"path", "line", "text", "circle", "ellipse", "rect", "polyline", "polygon"};
    for (const char *shape : shapes) {
        if (name == QLatin1String(shape))
            return true;
    }
    return false;
}

// Prefixes drawing programs use without declaring them, read as if declared.
const char *const editorNamespaces[][2] = {
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"cc", "http://creativecommons.org/ns#"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"svg", "http://www.w3.org/2000/svg"},
    {"sodipodi", "http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"},
    {"inkscape", "http://www.inkscape.org/namespaces/inkscape"},
    {"coreldraw", "http://www.corel.com/coreldraw/odm/2003"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"i", "&amp;ns_ai;"},
};

QXmlStreamNamespaceDeclarations editorNamespaceDeclarations()
{
    QXmlStreamNamespaceDeclarations declarations;
    for (const auto &d : editorNamespaces)
        declarations.append(QXmlStreamNamespaceDeclaration(QString::fromLatin1(d[0]), QString::fromLatin1(d[1])));
    return declarations;
}

const QXmlStreamAttributes &streamAttributes(const QXmlStreamAttributes &attributes)
{
    return attributes;
}

QXmlStreamAttributes streamAttributes(const PlainXmlReader::Attributes &attributes)
{
    return attributes.toStreamAttributes();
}

// Reads a g element's content (see SVGParser::parseSvgGroup).
template <class Reader>
void readGroup(Reader &reader, ShapeCollector &shapes, double fontSize, const QTransform &parentMatrix,
               int nesting)
{
    if (nesting > SVGParser::maxGroupNesting) {
        reader.raiseError(
            QStringLiteral("Groups are nested more than %1 levels deep.").arg(SVGParser::maxGroupNesting));
        return;
    }
    GroupMatrix group;
    group.matrix = parseSvgTransform(reader.attributes().value(QLatin1String("transform")).toString()) * parentMatrix;
    group.id = shapes.newGroupId();
    const double textSize = fontSize > 0.0 ? fontSize * 0.352778 : 4.233336;

    int depth = 0; // open elements inside this group whose end tags are still to come
    while (!reader.atEnd() && !shapes.stopped()) {
        reader.readNext();
        if (reader.isEndElement()) {
            if (depth == 0)
                return;
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        qCDebug(svgLog) << "GroupXML:" << name;
        if (name == QLatin1String("g")) {
            readGroup(reader, shapes, fontSize, group.matrix, nesting + 1);
            continue;
        }
        if (isShapeElement(name)) {
            const bool consumesEnd = name == QLatin1String("text");
            readShape(reader, name, textSize, &group, shapes);
            if (consumesEnd)
                continue;
        }
        ++depth;
    }
}

// The document walk of parseSvgDevice.
template <class Reader>
void readDocument(Reader &reader, ShapeCollector &shapes)
{
    static const QRegularExpression fontSizeRe(QStringLiteral(".fnt0 {[^}]*font-size:(\\d+(\\.\\d+)?)"));
    while (!reader.atEnd() && !reader.hasError() && !shapes.stopped()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        qCDebug(svgLog) << "OuterXML:" << name;
        if (name == QLatin1String("svg")) {
            shapes.size = parseSvgSize(streamAttributes(reader.attributes()));
            qCDebug(svgLog) << "SVG SIZE(mm):" << shapes.size.width << "x" << shapes.size.height;
        } else if (name == QLatin1String("defs")) {
            qCDebug(svgLog) << "nested SVG";
            reader.skipCurrentElement();
        } else if (name == QLatin1String("style")) {
            const QRegularExpressionMatch m = fontSizeRe.match(reader.readElementText());
            if (m.hasMatch()) {
                shapes.fontSize = svgToDouble(m.capturedView(1));
                qCDebug(svgLog) << "FONT_SIZE:" << shapes.fontSize;
            }
        } else if (name == QLatin1String("g")) {
            readGroup(reader, shapes, shapes.fontSize, QTransform(), 1);
        } else if (isShapeElement(name)) {
            const double textSize = shapes.fontSize > 0.0 ? shapes.fontSize : QFont().pointSizeF();
            readShape(reader, name, textSize, nullptr, shapes);
        }
    }
}

} // namespace

SVGParser::SVGParser(const QString &fileName, QObject *parent)
    : QThread(parent)
    , fileName(fileName)
{
}

SVGParser::~SVGParser()
{
    wait(); // a parent deleted during a read must not destroy a running thread
}

QPainterPath SvgShapes::shapePath(int index) const
{
    const Shape &shape = shapes.at(index);
    QPainterPath path = shape.length >= 0 ? parseSvgPathData(QStringView(text).mid(shape.start, shape.length))
                                          : shape.path;
    if (shape.element >= 0)
        mapPathInPlace(path, transforms.at(shape.element));
    if (shape.group >= 0)
        mapPathInPlace(path, transforms.at(shape.group));
    return path;
}

QList<QPainterPath> svgShapePaths(const SvgShapes &shapes, const QTransform &scaling)
{
    QList<QPainterPath> result;
    result.reserve(shapes.shapes.size());
    for (int i = 0; i < shapes.shapes.size(); ++i) {
        QPainterPath path = shapes.shapePath(i);
        mapPathInPlace(path, scaling);
        // Transforms with huge factors can push coordinates past the range of a double;
        // such paths cannot be drawn or cut and are left out.
        if (isFinite(path))
            result.append(path);
    }
    return result;
}

void SVGParser::run()
{
    qCDebug(svgLog) << "SVG parsing thread:" << QThread::currentThreadId();
    QString errorText;
    // Nothing may leave the thread: out of memory, the import ends and adds nothing.
    try {
        paths = parseSvgFile(fileName, errorText, sink);
    } catch (const std::bad_alloc &) {
        paths.clear();
        errorText = platform::notEnoughMemoryText(
            QStringLiteral("The file \"%1\" could not be imported").arg(QFileInfo(fileName).fileName()),
            platform::MemoryShortage::AllocationFailed);
    }
    if (sink)
        sink->finished(errorText);
    else if (!errorText.isEmpty())
        emit svgReadFailed(errorText);
    else
        emit svgReadComplete(paths);
}

void SVGParser::parseSvgGroup(QXmlStreamReader &reader, QList<QPainterPath> &result, double fontSize,
                              const QTransform &parentMatrix)
{
    ShapeCollector shapes(nullptr);
    readGroup(reader, shapes, fontSize, parentMatrix, 1);
    for (const SvgShapes &run : shapes.takeRuns()) {
        for (int i = 0; i < run.shapes.size(); ++i)
            result.append(run.shapePath(i));
    }
}

QList<QPainterPath> SVGParser::parseSvgFile(const QString &fileName, QString &errorText)
{
    return parseSvgFile(fileName, errorText, nullptr);
}

QList<QPainterPath> SVGParser::parseSvgFile(const QString &fileName, QString &errorText, SvgShapeSink *sink)
{
    errorText = platform::irregularFileRefusal(fileName);
    if (!errorText.isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorText = QStringLiteral("Load SVG File Problem:: Couldn't open file!");
        return {};
    }
    return parseSvgDevice(file, errorText, sink);
}

namespace {

template <class Reader>
QList<QPainterPath> finishReading(const Reader &reader, ShapeCollector &shapes, QString &errorText)
{
    if (reader.hasError()) {
        errorText = QStringLiteral("SVG Parse Error:: ") + reader.errorString();
        return {};
    }
    const QList<QPainterPath> result = shapes.finish();
    qCDebug(svgLog) << "svgParser::" << result.size();
    qCDebug(svgLog) << "svgParser:: -->" << result.size();
    return result;
}

} // namespace

QList<QPainterPath> SVGParser::parseSvgDevice(QIODevice &device, QString &errorText, SvgShapeSink *sink)
{
    errorText.clear();
    // Most files the plain reader reads, several times quicker; it leaves the others to
    // Qt's, which reads them from the start again.
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        bool handedOver = false;
        {
            PlainXmlReader reader(device, editorNamespaceDeclarations());
            ShapeCollector shapes(sink);
            readDocument(reader, shapes);
            if (!reader.gaveUp())
                return finishReading(reader, shapes, errorText);
            handedOver = shapes.handedAny();
        }
        if (!device.seek(start)) {
            errorText = QStringLiteral("Load SVG File Problem:: Couldn't read file!");
            return {};
        }
        if (handedOver)
            sink->restart();
    }
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    reader.setDevice(&device); // resets the reader, so declare the prefixes afterwards
    reader.addExtraNamespaceDeclarations(editorNamespaceDeclarations());
    ShapeCollector shapes(sink);
    readDocument(reader, shapes);
    return finishReading(reader, shapes, errorText);
}
