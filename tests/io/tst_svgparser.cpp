/*
 * Feeds small SVG documents to SVGParser and compares the painter paths it returns, mostly by
 * their bounding rectangles in millimetres. Most tests write the document to a temporary directory
 * and call parseSvgFile, which returns the paths and reports trouble through its error argument.
 * One test reads from a buffer and collects the shapes through a sink, and two run the parser as a
 * thread and watch its signals. Expected values are worked out by hand or drawn with QPainterPath,
 * and for transformed shapes also checked against Qt's own SVG renderer.
 */
#include "io/svgparser.h"
#include "testregistry.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

// A QList counts as a metatype once its element type does. The registration in initTestCase and
// the value() call on the spied signal argument depend on that.
Q_DECLARE_METATYPE(QPainterPath)

namespace {

// The file is closed when f goes out of scope, so its content is on disk before the caller parses
// it. The directory deletes its files when destroyed and must therefore outlive the parsing.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content, const QString &name = "in.svg")
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

// Keeps one rectangle per path, in the same order. A path without elements gives a null QRectF,
// which is how the tables express a shape that was read but drew nothing.
QList<QRectF> boundsOf(const QList<QPainterPath> &paths)
{
    QList<QRectF> rects;
    for (const QPainterPath &p : paths)
        rects << p.boundingRect();
    return rects;
}

QString rectsText(const QList<QRectF> &rects)
{
    QStringList parts;
    for (const QRectF &r : rects)
        parts << QStringLiteral("(%1 %2 %3 %4)x").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(' ');
}

// Compares by position, so the order of the paths matters as well as their number. The tolerance
// is absolute, because a relative one would reject tiny rounding residue where 0 is expected.
bool sameRects(const QList<QRectF> &a, const QList<QRectF> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QRectF &x = a.at(i), &y = b.at(i);
        if (qAbs(x.x() - y.x()) > 1e-6 || qAbs(x.y() - y.y()) > 1e-6 || qAbs(x.width() - y.width()) > 1e-6
            || qAbs(x.height() - y.height()) > 1e-6)
            return false;
    }
    return true;
}

// The root of a drawing whose user unit is one millimetre.
const QByteArray mmRoot = "<svg width='1000mm' height='1000mm' viewBox='0 0 1000 1000'>";

// Bounds of a drawing read without a viewBox, whose user units are CSS pixels.
QRectF inPixels(const QRectF &userUnits)
{
    // The digits have to match the parser's factor. With 25.4 / 96 instead, a width of 40 would
    // differ by about 1.3e-5, more than sameRects allows.
    const double px = 0.264583;
    return QRectF(userUnits.x() * px, userUnits.y() * px, userUnits.width() * px, userUnits.height() * px);
}

// Each group moves its content by 1, so the line ends up at x = depth. Its position thus shows
// whether every level was applied: three groups put it at 3 to 4.
QByteArray nestedGroups(int depth)
{
    QByteArray svg = mmRoot;
    for (int i = 0; i < depth; ++i)
        svg += "<g transform=\"translate(1)\">";
    svg += "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/>";
    for (int i = 0; i < depth; ++i)
        svg += "</g>";
    return svg + "</svg>";
}

} // namespace

class TestSvgParser : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy stores signal arguments as QVariant and looks their types up by name, so the list
    // type must be registered before threadReportsPaths creates its spies.
    void initTestCase()
    {
        qRegisterMetaType<QList<QPainterPath>>("QList<QPainterPath>");
    }

    // Rows starting with mmRoot have a scale of 1, so their expected bounds are the numbers in the
    // markup after its transforms. Each expected rectangle stands for one returned path; an empty
    // list means that the element must add no path.
    void elements_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QList<QRectF>>("bounds");

        QTest::newRow("line") << QByteArray(mmRoot + "<line x1='1' y1='2' x2='5' y2='8'/></svg>")
                              << QList<QRectF>{QRectF(1, 2, 4, 6)};
        QTest::newRow("circle") << QByteArray(mmRoot + "<circle cx='10' cy='10' r='5'/></svg>")
                                << QList<QRectF>{QRectF(5, 5, 10, 10)};
        QTest::newRow("ellipse") << QByteArray(mmRoot + "<ellipse cx='10' cy='10' rx='5' ry='2'/></svg>")
                                 << QList<QRectF>{QRectF(5, 8, 10, 4)};
        QTest::newRow("rect") << QByteArray(mmRoot + "<rect x='1' y='2' width='3' height='4'/></svg>")
                              << QList<QRectF>{QRectF(1, 2, 3, 4)};
        // The class has to be exactly this word. In the next row it is one of two classes, and the
        // rectangle is kept.
        QTest::newRow("rect BoundingBox skipped")
            << QByteArray(mmRoot + "<rect class='BoundingBox' width='3' height='4'/></svg>") << QList<QRectF>{};
        QTest::newRow("rect BoundingBox among others")
            << QByteArray(mmRoot + "<rect class='a BoundingBox' width='3' height='4'/></svg>")
            << QList<QRectF>{QRectF(0, 0, 3, 4)};
        // A number followed by a unit or percent sign counts as 0, while surrounding spaces are
        // ignored. The rectangle with height 0 still gives a path.
        QTest::newRow("attribute with unit counts 0")
            << QByteArray(mmRoot + "<rect x='5px' y=' 2 ' width='3' height='4%'/></svg>")
            << QList<QRectF>{QRectF(0, 2, 3, 0)};
        // The last 10 has no y to go with it and is dropped, leaving the points (0, 0) and (10,
        // 0).
        QTest::newRow("polyline unpaired number") << QByteArray(mmRoot + "<polyline points='0,0 10,0 10'/></svg>")
                                                  << QList<QRectF>{QRectF(0, 0, 10, 0)};
        // Commas, spaces, line breaks and the bar all separate numbers, alone or in runs, so this
        // reads as (0, 0), (10, 0) and (10, 5).
        QTest::newRow("polygon separators") << QByteArray(mmRoot + "<polygon points=' 0,0|10 0,\n 10,5 '/></svg>") << QList<QRectF>{QRectF(0, 0, 10, 5)};
        QTest::newRow("empty points") << QByteArray(mmRoot + "<polyline points=''/></svg>") << QList<QRectF>{QRectF()};
        // A missing d attribute gives no path at all, whereas an empty one gives an empty path.
        // Two elements therefore lead to a single entry.
        QTest::newRow("path without d adds nothing") << QByteArray(mmRoot + "<path/><path d=''/></svg>")
                                                     << QList<QRectF>{QRectF()};
        QTest::newRow("group translate")
            << QByteArray(mmRoot + "<g transform='translate(10,0)'><path d='M0 0 L1 1'/><path d='M0 0 L2 2'/></g></svg>")
            << QList<QRectF>{QRectF(10, 0, 1, 1), QRectF(10, 0, 2, 2)};
        // The inner group acts first: x from 1 to 2 is doubled to 2 to 4, then moved to 12 to 14.
        QTest::newRow("nested groups")
            << QByteArray(mmRoot + "<g transform='translate(10,0)'><g transform='scale(2)'><line x1='1' y1='0' x2='2' y2='0'/></g></g></svg>")
            << QList<QRectF>{QRectF(12, 0, 2, 0)};
        // The a element has no effect on its content, which still gets the group's shift. The
        // second line checks that the shift is dropped at the group's end tag.
        QTest::newRow("group ends, sibling untouched")
            << QByteArray(mmRoot + "<g transform='translate(10,0)'><a><line x2='1'/></a></g><line x2='1'/></svg>")
            << QList<QRectF>{QRectF(10, 0, 1, 0), QRectF(0, 0, 1, 0)};
        QTest::newRow("shape transform applied")
            << QByteArray(mmRoot + "<line x2='1' transform='translate(5)'/></svg>") << QList<QRectF>{QRectF(5, 0, 1, 0)};
        // For the line, x from 0 to 1 moves to 5 to 6, doubles to 10 to 12 and gets the group's
        // 10, ending at 20 to 22. For the rectangle, 1-1 reads as the two factors 1 and -1, which
        // flips it above the axis.
        QTest::newRow("shape transform, then the group's")
            << QByteArray(mmRoot + "<g transform='translate(10,0)'><line x2='1' transform='scale(2) translate(5)'/>"
                                   "<rect width='2' height='3' transform='scale(1-1)'/></g></svg>")
            << QList<QRectF>{QRectF(20, 0, 2, 0), QRectF(10, -3, 2, 3)};
        QTest::newRow("path transform applied")
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='200mm' height='100mm' viewBox='0 0 400 200'>"
                          "<path transform='translate(100,0)' d='M10,10 L50,10 L50,30 L10,30 Z'/></svg>")
            << QList<QRectF>{QRectF(55, 5, 20, 10)};
        // A text element without content still takes a place in the list. The circle's centre lies
        // 5 left of the pivot (5, 0), so a quarter turn carries it to (5, -5).
        QTest::newRow("text transform applied")
            << QByteArray(mmRoot + "<text transform='translate(0,-20)'/><circle r='1' transform='rotate(90,5,0)'/></svg>")
            << QList<QRectF>{QRectF(), QRectF(4, -6, 2, 2)};
        // Definitions directly under the root draw nothing, but the next row expects those inside
        // a group to be read like other shapes, with the group's transform.
        QTest::newRow("top defs skipped")
            << QByteArray(mmRoot + "<defs><path d='M0 0 L1 1'/></defs><line x2='1'/></svg>")
            << QList<QRectF>{QRectF(0, 0, 1, 0)};
        QTest::newRow("defs in group read")
            << QByteArray(mmRoot + "<g transform='translate(3)'><defs><path d='M0 0 L1 1'/></defs></g></svg>")
            << QList<QRectF>{QRectF(3, 0, 1, 1)};
        QTest::newRow("viewBox halves")
            << QByteArray("<svg width='100mm' height='50mm' viewBox='0 0 200 100'><rect x='20' y='10' width='40' height='20'/></svg>")
            << QList<QRectF>{QRectF(10, 5, 20, 10)};
        // Without a usable viewBox the width and height do not scale the drawing; a user unit is
        // then one pixel of 0.264583 mm.
        QTest::newRow("no viewBox: CSS pixels")
            << QByteArray("<svg width='100mm' height='50mm'><rect x='20' y='10' width='40' height='20'/></svg>")
            << QList<QRectF>{inPixels(QRectF(20, 10, 40, 20))};
        QTest::newRow("viewBox with commas unusable: CSS pixels")
            << QByteArray("<svg width='100mm' height='50mm' viewBox='0,0,200,100'><rect width='40' height='20'/></svg>")
            << QList<QRectF>{inPixels(QRectF(0, 0, 40, 20))};
        // Only the scale of 10 / 20 is applied. The viewBox origin is not subtracted, so x = 100
        // lands at 50 and not at 0.
        QTest::newRow("viewBox origin kept, scaled")
            << QByteArray("<svg width='10mm' height='10mm' viewBox='100 100 20 20'><line x1='100' y1='100' x2='120' y2='100'/></svg>")
            << QList<QRectF>{QRectF(50, 50, 10, 0)};
        QTest::newRow("inches")
            << QByteArray("<svg width='1in' height='1in' viewBox='0 0 96 96'><line x2='96'/></svg>")
            << QList<QRectF>{QRectF(0, 0, 25.4, 0)};
        QTest::newRow("not svg, still read") << QByteArray("<doc><path d='M0 0 L3 4'/></doc>")
                                             << QList<QRectF>{inPixels(QRectF(0, 0, 3, 4))};
        // QXmlStreamReader treats an undeclared prefix as an error when it handles namespaces.
        // These prefixes must be tolerated nevertheless, while the foo prefix in failures_data
        // must still be rejected.
        QTest::newRow("undeclared editor prefixes")
            << QByteArray(mmRoot + "<sodipodi:namedview inkscape:zoom='1'/><rdf:RDF><cc:Work/></rdf:RDF><i:pgf/><line x2='2'/></svg>")
            << QList<QRectF>{QRectF(0, 0, 2, 0)};
        // Elements are recognised by their local name, whatever prefix is bound to the SVG
        // namespace.
        QTest::newRow("namespaced svg") << QByteArray("<svg:svg xmlns:svg='http://www.w3.org/2000/svg' viewBox='0 0 10 10' width='10' height='10'>"
                                                    "<svg:line x2='2'/></svg:svg>")
                                        << QList<QRectF>{QRectF(0, 0, 2, 0)};
        QTest::newRow("document order") << QByteArray(mmRoot + "<line x2='1'/><g><line x2='2'/></g><line x2='3'/></svg>")
                                        << QList<QRectF>{QRectF(0, 0, 1, 0), QRectF(0, 0, 2, 0), QRectF(0, 0, 3, 0)};
        // The product of the two factors exceeds the range of a double and becomes infinite. Only
        // the shape under that transform is left out: there is no error, and the line after the
        // group is kept.
        QTest::newRow("overflowing transform left out")
            << QByteArray(mmRoot + "<g transform='scale(1e300) scale(1e300)'><line x2='1'/></g><line x2='2'/></svg>")
            << QList<QRectF>{QRectF(0, 0, 2, 0)};
        // Bounds cannot tell rounded corners from square ones, so this row checks the outer size
        // only; roundedCorners looks at the outline itself.
        QTest::newRow("rounded rect") << QByteArray(mmRoot + "<rect width='10' height='10' rx='2'/></svg>")
                                      << QList<QRectF>{QRectF(0, 0, 10, 10)};
        // U+FEFF written inside a number, kept as QXmlStreamReader keeps it: "9<U+FEFF>0 10"
        // is the point (9, 0), and "10" starts no point of its own.
        QTest::newRow("U+FEFF inside a number") << QByteArray(mmRoot + "<path d='M 10 10 L 9\xEF\xBB\xBF" "0 10 L 90 90 Z'/></svg>")
                                                << QList<QRectF>{QRectF(9, 0, 81, 90)};
    }
    void elements()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QList<QRectF>, bounds);
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(writeFile(dir, svg), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(sameRects(boundsOf(paths), bounds), qPrintable(rectsText(boundsOf(paths))));
    }

    // Every shape element with a transform of its own, inside two nested groups with
    // transforms, lands where a browser puts it: its own transform first, then the
    // inner group's, then the outer group's, then the document's scale. The bounds
    // are worked out by hand; for all but text (whose glyphs come from another font)
    // Qt's SVG renderer places the element at the same bounds.
    void shapeTransformsInGroups_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QRectF>("bounds"); // millimetres
        // Outer translate(300,20) after inner rotate(90) takes (x, y) to (300 - y, 20 + x);
        // the document halves that. So own bounds [x0, x1] x [y0, y1] land at
        // (150 - y1 / 2, 10 + x0 / 2) with width (y1 - y0) / 2 and height (x1 - x0) / 2.
        QTest::newRow("path") << QByteArray("<path transform='translate(100,0)' d='M10,10 L50,10 L50,30 L10,30 Z'/>")
                              << QRectF(135, 65, 10, 20); // own [110, 150] x [10, 30]
        QTest::newRow("rect") << QByteArray("<rect x='10' y='20' width='30' height='10' transform='scale(2)'/>")
                              << QRectF(120, 20, 10, 30); // [20, 80] x [40, 60]
        QTest::newRow("circle") << QByteArray("<circle cx='10' cy='10' r='5' transform='translate(40,60)'/>")
                                << QRectF(112.5, 32.5, 5, 5); // [45, 55] x [65, 75]
        QTest::newRow("ellipse") << QByteArray("<ellipse rx='20' ry='10' transform='rotate(90)'/>")
                                 << QRectF(140, 5, 20, 10); // [-10, 10] x [-20, 20]
        QTest::newRow("line") << QByteArray("<line x2='40' transform='skewY(45)'/>")
                              << QRectF(130, 10, 20, 20); // [0, 40] x [0, 40]
        QTest::newRow("polyline") << QByteArray("<polyline points='0,0 10,0 10,20' transform='matrix(1,0,0,1,30,40)'/>")
                                  << QRectF(120, 25, 10, 5); // [30, 40] x [40, 60]
        QTest::newRow("polygon") << QByteArray("<polygon points='0,0 20,0 20,10' transform='translate(10,10) scale(3)'/>")
                                 << QRectF(130, 15, 15, 30); // [10, 70] x [10, 40]
        // the glyphs of "Hi" with their baseline starting at the element's origin
        QFont font;
        font.setPointSizeF(4.233336); // text size in a group without a style rule
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, 0), font, QStringLiteral("Hi"));
        // The glyphs are outlined at the origin and then moved by the element's own transform,
        // which yields the own bounds that the formula above takes.
        const QRectF g = glyphs.boundingRect().translated(40, 80);
        // Written out with that formula: y1 is g.bottom(), which for a QRectF is exactly y plus
        // height, and x0 is g.left(). The quarter turn swaps width and height.
        QTest::newRow("text") << QByteArray("<text transform='translate(40,80)'>Hi</text>")
                              << QRectF(150 - g.bottom() / 2, 10 + g.left() / 2, g.height() / 2, g.width() / 2);
    }
    void shapeTransformsInGroups()
    {
        QFETCH(QByteArray, element);
        QFETCH(QRectF, bounds);
        // The element gets an id so that the renderer can look it up. The first replacement
        // reaches the self-closing shapes and the second the text element, which has a closing tag
        // instead.
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' height='100mm' viewBox='0 0 400 200'>"
                               "<g transform='translate(300,20)'><g transform='rotate(90)'>"
            + QByteArray(element).replace("/>", " id='s'/>").replace("<text ", "<text id='s' ") + "</g></g></svg>";
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(writeFile(dir, svg), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(sameRects(boundsOf(paths), {bounds}), qPrintable(rectsText(boundsOf(paths))));

        if (element.startsWith("<text"))
            return;
        // The second opinion guards the table itself: a mistake in the hand-worked bounds that the
        // parser happened to share would show up here.
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid() && renderer.elementExists(QStringLiteral("s")));
        // boundsOnElement includes the element's own transform but not those of its parents, which
        // transformForElement supplies. The factor 0.5 comes last and turns the 400 user units of
        // the width into 200 mm.
        const QRectF rendered = QTransform::fromScale(0.5, 0.5).mapRect(
            renderer.transformForElement(QStringLiteral("s")).mapRect(renderer.boundsOnElement(QStringLiteral("s"))));
        QVERIFY2(sameRects({rendered}, {bounds}), qPrintable(rectsText({rendered})));
    }

    // The rectangle is 10 wide and 20 high. A radius given alone serves for both directions, each
    // radius is capped at half its side, here 5 and 10, and a zero or negative one makes all
    // corners square.
    void roundedCorners_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<double>("rx"); // where the top edge starts
        QTest::addColumn<double>("ry"); // where the left edge starts
        QTest::newRow("rx and ry") << QByteArray("rx='2' ry='4'") << 2.0 << 4.0;
        QTest::newRow("rx only") << QByteArray("rx='2'") << 2.0 << 2.0;
        QTest::newRow("ry only") << QByteArray("ry='3'") << 3.0 << 3.0;
        QTest::newRow("limited to half") << QByteArray("rx='50' ry='50'") << 5.0 << 10.0;
        QTest::newRow("zero is square") << QByteArray("rx='0' ry='3'") << 0.0 << 0.0;
        QTest::newRow("negative is square") << QByteArray("rx='-3'") << 0.0 << 0.0;
    }
    // Finds the radii from the outline by walking along it and noting where the straight top and
    // left edges begin. Bounds would be the same for every row.
    void roundedCorners()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(double, rx);
        QFETCH(double, ry);
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(
            writeFile(dir, mmRoot + "<rect width='10' height='20' " + attributes + "/></svg>"), error);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first().boundingRect(), QRectF(0, 0, 10, 20));
        // The start values lie far outside the rectangle, so the check fails if no sample touches
        // an edge.
        double topStart = 1e9, leftStart = 1e9;
        // The outline is at most 60 long, so 20000 steps are about 0.003 apart, fine enough for
        // the tolerance of 0.01 below.
        for (int i = 0; i <= 20000; ++i) {
            const QPointF p = paths.first().pointAtPercent(i / 20000.0);
            // The narrow limit keeps out points of the arc that merely come near the edge and
            // would make the radius look too small.
            if (qAbs(p.y()) < 1e-9)
                topStart = std::min(topStart, p.x());
            if (qAbs(p.x()) < 1e-9)
                leftStart = std::min(leftStart, p.y());
        }
        QVERIFY2(qAbs(topStart - rx) < 0.01 && qAbs(leftStart - ry) < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(topStart).arg(leftStart)));
    }

    // Inside a group the size is multiplied by 0.352778, at the top level it is not. The group
    // without a rule expects 4.233336, which is 12 * 0.352778, the same as with the 12px rule;
    // without a rule at the top level the default font stays unchanged.
    void textSizes_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<double>("pointSize"); // -1: the default font's size
        const QByteArray style = "<style>.fnt0 {font-weight:normal;font-size:12px;font-family:'Arial'}</style>";
        QTest::newRow("top level with rule") << QByteArray(mmRoot + style + "<text x=\"1\" y=\"20\">Hi</text></svg>") << 12.0;
        QTest::newRow("group with rule")
            << QByteArray(mmRoot + style + "<g><text x=\"1\" y=\"20\">Hi</text></g></svg>") << 12 * 0.352778;
        QTest::newRow("group without rule") << QByteArray(mmRoot + "<g><text x='1' y='20'>Hi</text></g></svg>") << 4.233336;
        QTest::newRow("top level without rule") << QByteArray(mmRoot + "<text x='1' y='20'>Hi</text></svg>") << -1.0;
        // The comment and the character reference split the content into pieces, which must be
        // joined into "Hi" before the glyphs are laid out.
        QTest::newRow("entity and comment")
            << QByteArray(mmRoot + "<text x='1' y='20'>H<!-- c -->&#105;</text></svg>") << -1.0;
    }
    void textSizes()
    {
        QFETCH(QByteArray, svg);
        QFETCH(double, pointSize);
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(writeFile(dir, svg), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(paths.size(), 1);
        // The expected font keeps the default family although the style rule names one, so only
        // the size is expected to come from the rule.
        QFont font;
        if (pointSize > 0)
            font.setPointSizeF(pointSize);
        QPainterPath expected;
        expected.addText(QPointF(1, 20), font, QStringLiteral("Hi"));
        // Without a usable font both outlines would be empty and the comparison would pass without
        // testing anything.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(paths.first().boundingRect(), expected.boundingRect());
    }

    // Editors write the text of a text element in tspan children, one per line.
    void textRuns_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("runs"); // each "x y text"
        QTest::newRow("tspan continues the text") << QByteArray("<text x='1' y='20'>a<tspan>b</tspan></text>")
                                                  << QStringList{"1 20 ab"};
        // A tspan with both x and y starts a new run there. The nested tspan has neither, so Y and
        // o form one run, and the white space between the lines adds nothing.
        QTest::newRow("tspans with x and y start lines")
            << QByteArray("<text x='0' y='0'>\n  <tspan x='1' y='20'>Hi</tspan>\n"
                          "  <tspan x='1' y='40'><tspan>Y</tspan>o</tspan></text>")
            << QStringList{"1 20 Hi", "1 40 Yo"};
        // With x alone the position is ignored and b follows a directly, as if there were no
        // tspan.
        QTest::newRow("tspan with x only continues") << QByteArray("<text x='1' y='20'>a<tspan x='9'>b</tspan></text>")
                                                     << QStringList{"1 20 ab"};
    }
    void textRuns()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, runs);
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(writeFile(dir, mmRoot + text + "</svg>"), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(paths.size(), 1);
        QPainterPath expected;
        // Runs are split at spaces, so the text of a run must not contain any. All runs go into
        // one path, since a text element gives a single path however many lines it has.
        for (const QString &run : runs) {
            const QStringList parts = run.split(' ');
            expected.addText(QPointF(parts.at(0).toDouble(), parts.at(1).toDouble()), QFont(), parts.at(2));
        }
        QCOMPARE(paths.first().boundingRect(), expected.boundingRect());
        // The element count catches glyphs that are missing or doubled without changing the outer
        // bounds.
        QCOMPARE(paths.first().elementCount(), expected.elementCount());
    }

    // The rows give only the start of the message where the rest comes from the XML reader; for
    // the nesting limit, which is the parser's own message, the text is given in full.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("empty file") << QByteArray() << "SVG Parse Error:: ";
        // The line before the unclosed group is valid, but it must not be returned: after an error
        // the list is empty.
        QTest::newRow("malformed") << QByteArray("<svg><line x2=\"1\"/><g></svg>") << "SVG Parse Error:: ";
        // A style element may hold only text, so a child element inside it is an error and is not
        // skipped.
        QTest::newRow("element in style") << QByteArray("<svg><style><b/></style></svg>") << "SVG Parse Error:: ";
        QTest::newRow("unknown prefix") << QByteArray("<svg><foo:bar/></svg>") << "SVG Parse Error:: ";
        QTest::newRow("too deep") << nestedGroups(SVGParser::maxGroupNesting + 1)
                                  << "SVG Parse Error:: Groups are nested more than 256 levels deep.";
    }
    void failures()
    {
        QFETCH(QByteArray, svg);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(writeFile(dir, svg), error);
        QVERIFY(paths.isEmpty());
        QVERIFY2(error.startsWith(errorStart) && error.size() > errorStart.size() - 1, qPrintable(error));
    }

    // The counterpart of the "too deep" row: exactly the maximum depth must pass, one level more
    // must fail. The line at x = 256 shows that every group's shift was applied, and it ties the
    // limit to that number.
    void deepButAllowedNesting()
    {
        QTemporaryDir dir;
        QString error;
        const QList<QPainterPath> paths =
            SVGParser::parseSvgFile(writeFile(dir, nestedGroups(SVGParser::maxGroupNesting)), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first().boundingRect(), QRectF(256, 0, 1, 0));
    }

    void missingFile()
    {
        // The old text checks that the error argument is overwritten on failure, not appended to
        // or left alone.
        QString error = "stale";
        QVERIFY(SVGParser::parseSvgFile("/nonexistent/dir/file.svg", error).isEmpty());
        QCOMPARE(error, QStringLiteral("Load SVG File Problem:: Couldn't open file!"));
    }

    // A file that turns out to need QXmlStreamReader after many shapes were handed over:
    // the sink is told to drop them, and gets each shape once more, as that reader reads it.
    void readAgainAfterShapesHandedOver()
    {
        QByteArray svg = mmRoot;
        // Thousands of shapes come before the element that forces the second reading, so that some
        // have reached the sink by then.
        for (int i = 0; i < 3000; ++i)
            svg += "<path d='M" + QByteArray::number(i) + " 0 l1 1'/>";
        // The hex escapes end where intended because neither l nor m is a hexadecimal digit.
        svg += "<\xC3\xA9l\xC3\xA9ment/></svg>"; // a name of other letters than ASCII's
        struct Recorder : SvgShapeSink {
            QList<QPainterPath> paths;
            int restarts = 0;
            bool shapesRead(const SvgShapes &shapes, const QTransform &scaling) override
            {
                // Shapes arrive in batches, so each batch is appended to keep the document order.
                paths += svgShapePaths(shapes, scaling);
                return true;
            }
            // Without the clearing, shapes from the abandoned first reading would stay in front of
            // those from the second and the count would exceed 3000.
            void restart() override
            {
                ++restarts;
                paths.clear();
            }
            void finished(const QString &) override {}
        } recorder;
        // The buffer works on svg itself through the pointer, so the array must stay alive and
        // unchanged while the buffer is open.
        QBuffer buffer(&svg);
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        QString error;
        SVGParser::parseSvgDevice(buffer, error, &recorder);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(recorder.restarts, 1);
        QCOMPARE(recorder.paths.size(), 3000);
        QCOMPARE(recorder.paths.last().boundingRect(), QRectF(2999, 0, 1, 1));
    }

    void threadReportsPaths()
    {
        QTemporaryDir dir;
        auto *parser = new SVGParser(writeFile(dir, "<svg><line x2='1'/><line x2='2'/></svg>"));
        // Both spies have to be connected before start(), or a signal from a fast run could be
        // missed.
        QSignalSpy complete(parser, &SVGParser::svgReadComplete);
        QSignalSpy failed(parser, &SVGParser::svgReadFailed);
        parser->start(QThread::InheritPriority);
        // A QThread must not be destroyed while it runs, so the thread has to end before the
        // delete below. The limit keeps a hanging parser from blocking the test run for good.
        QVERIFY(parser->wait(10000));
        // Keeps processing events while it waits, in case the signal is delivered through the
        // event loop only after the thread has ended.
        QTRY_COMPARE(complete.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(complete.first().first().value<QList<QPainterPath>>().size(), 2);
        // The member is read without a lock, which is possible only because wait() has confirmed
        // that the thread is done.
        QCOMPARE(parser->paths.size(), 2);
        delete parser;
    }

    // A run must end in exactly one of the two signals. For a file that cannot be opened that is
    // svgReadFailed, carrying the same message that parseSvgFile gives in missingFile.
    void threadReportsFailure()
    {
        auto *parser = new SVGParser("/nonexistent/file.svg");
        QSignalSpy complete(parser, &SVGParser::svgReadComplete);
        QSignalSpy failed(parser, &SVGParser::svgReadFailed);
        parser->start();
        QVERIFY(parser->wait(10000));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(complete.count(), 0);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Load SVG File Problem:: Couldn't open file!"));
        delete parser;
    }
};
VT_REGISTER_TEST(TestSvgParser);
#include "tst_svgparser.moc"
