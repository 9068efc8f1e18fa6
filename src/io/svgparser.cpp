#include "io/svgparser.h"

#include "io/svglengths.h"
#include "io/svgpathdata.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QFont>
#include <QLoggingCategory>
#include <QPolygonF>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Debug lines go to the default category; the check keeps large files from
// formatting thousands of lines nobody reads.
const QLoggingCategory &svgLog()
{
    return *QLoggingCategory::defaultCategory();
}

double numberAttribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return svgToDouble(attributes.value(name));
}

QPainterPath pointsPath(const QXmlStreamAttributes &attributes, bool closed)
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

QPainterPath rectPath(const QXmlStreamAttributes &a)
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
QPainterPath readTextOutlines(QXmlStreamReader &reader, const QPointF &origin, const QFont &font)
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
            const QXmlStreamAttributes a = reader.attributes();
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

// One shape element; nothing when the element adds no path. A text element is
// read to its end tag; pointSize is the size of its glyphs.
std::optional<QPainterPath> readShape(QXmlStreamReader &reader, QStringView name, double pointSize,
                                      bool inGroup)
{
    const QXmlStreamAttributes a = reader.attributes();
    QPainterPath path;
    if (name == QLatin1String("path")) {
        qCDebug(svgLog) << (inGroup ? "GroupPath" : "Path");
        if (!a.hasAttribute(QLatin1String("d")))
            return std::nullopt;
        path = parseSvgPathData(a.value(QLatin1String("d")));
    } else if (name == QLatin1String("line")) {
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
        path = parseSvgTransform(a.value(QLatin1String("transform")).toString()).map(path);
    return path;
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

void declareEditorNamespaces(QXmlStreamReader &reader)
{
    static const char *const declarations[][2] = {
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
    for (const auto &d : declarations)
        reader.addExtraNamespaceDeclaration(
            QXmlStreamNamespaceDeclaration(QString::fromLatin1(d[0]), QString::fromLatin1(d[1])));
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

void SVGParser::run()
{
    qCDebug(svgLog) << "SVG parsing thread:" << QThread::currentThreadId();
    QString errorText;
    paths = parseSvgFile(fileName, errorText);
    if (!errorText.isEmpty())
        emit svgReadFailed(errorText);
    else
        emit svgReadComplete(paths);
}

void SVGParser::parseSvgGroup(QXmlStreamReader &reader, QList<QPainterPath> &result, double fontSize,
                              const QTransform &parentMatrix, int nesting)
{
    if (nesting > maxGroupNesting) {
        reader.raiseError(QStringLiteral("Groups are nested more than %1 levels deep.").arg(maxGroupNesting));
        return;
    }
    const QTransform matrix =
        parseSvgTransform(reader.attributes().value(QLatin1String("transform")).toString()) * parentMatrix;
    const double textSize = fontSize > 0.0 ? fontSize * 0.352778 : 4.233336;

    int depth = 0; // open elements inside this group whose end tags are still to come
    while (!reader.atEnd()) {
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
            parseSvgGroup(reader, result, fontSize, matrix, nesting + 1);
            continue;
        }
        if (isShapeElement(name)) {
            const bool consumesEnd = name == QLatin1String("text");
            if (std::optional<QPainterPath> path = readShape(reader, name, textSize, true))
                result << matrix.map(*path);
            if (consumesEnd)
                continue;
        }
        ++depth;
    }
}

QList<QPainterPath> SVGParser::parseSvgFile(const QString &fileName, QString &errorText)
{
    errorText = platform::irregularFileRefusal(fileName);
    if (!errorText.isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorText = QStringLiteral("Load SVG File Problem:: Couldn't open file!");
        return {};
    }
    return parseSvgDevice(file, errorText);
}

QList<QPainterPath> SVGParser::parseSvgDevice(QIODevice &device, QString &errorText)
{
    errorText.clear();
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    reader.setDevice(&device); // resets the reader, so declare the prefixes afterwards
    declareEditorNamespaces(reader);

    static const QRegularExpression fontSizeRe(QStringLiteral(".fnt0 {[^}]*font-size:(\\d+(\\.\\d+)?)"));
    double fontSize = -1.0;
    SvgSize size;
    QList<QPainterPath> result;

    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        qCDebug(svgLog) << "OuterXML:" << name;
        if (name == QLatin1String("svg")) {
            size = parseSvgSize(reader.attributes());
            qCDebug(svgLog) << "SVG SIZE(mm):" << size.width << "x" << size.height;
        } else if (name == QLatin1String("defs")) {
            qCDebug(svgLog) << "nested SVG";
            reader.skipCurrentElement();
        } else if (name == QLatin1String("style")) {
            const QRegularExpressionMatch m = fontSizeRe.match(reader.readElementText());
            if (m.hasMatch()) {
                fontSize = svgToDouble(m.capturedView(1));
                qCDebug(svgLog) << "FONT_SIZE:" << fontSize;
            }
        } else if (name == QLatin1String("g")) {
            parseSvgGroup(reader, result, fontSize, QTransform());
        } else if (isShapeElement(name)) {
            const double textSize = fontSize > 0.0 ? fontSize : QFont().pointSizeF();
            if (std::optional<QPainterPath> path = readShape(reader, name, textSize, false))
                result << *path;
        }
    }

    if (reader.hasError()) {
        errorText = QStringLiteral("SVG Parse Error:: ") + reader.errorString();
        return {};
    }

    // Without a viewBox a user unit is a CSS pixel, as browsers and editors read it.
    const double pixel = svgLengthToMm(1.0, QStringLiteral("px"));
    QTransform scaling = QTransform::fromScale(pixel, pixel);
    if (size.viewBoxWidth > 0 && size.viewBoxHeight > 0) {
        const double scaleX = size.width / size.viewBoxWidth;
        const double scaleY = size.height / size.viewBoxHeight;
        qCDebug(svgLog) << "Scaling factors: scaleX =" << scaleX << ", scaleY =" << scaleY;
        qCDebug(svgLog) << "SVG Width: " << size.width << ", ViewBox Width: " << size.viewBoxWidth;
        qCDebug(svgLog) << "SVG Height: " << size.height << ", ViewBox Height: " << size.viewBoxHeight;
        scaling = QTransform::fromScale(scaleX, scaleY);
    }
    for (QPainterPath &path : result)
        path = scaling.map(path);
    // Transforms with huge factors can push coordinates past the range of a double;
    // such paths cannot be drawn or cut and are left out.
    result.erase(std::remove_if(result.begin(), result.end(), [](const QPainterPath &path) { return !isFinite(path); }),
                 result.end());
    qCDebug(svgLog) << "svgParser::" << result.size();
    qCDebug(svgLog) << "svgParser:: -->" << result.size();
    return result;
}
