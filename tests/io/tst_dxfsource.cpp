// dxflib source: what reaches the receiver for a given DXF text.
#include "io/dxfsource.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>
#include <QtMath>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <memory>

using namespace dxftest;

namespace {

// The check of declared counts as first written: the file read with fgets into
// buffers of 1024, as the library reads it.
bool plainDeclaredCountsFit(const QString &fileName)
{
    // The deleter closes the file on each way out of the function. A file that can't be opened
    // counts as one whose counts fit, so the caller has to flush its data to disk before asking.
    std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(QFile::encodeName(fileName).constData(), "r"), &std::fclose);
    if (!fp)
        return true;
    // fgets stores at most 1023 characters and a terminator, so a longer line is handed out in
    // pieces. The second piece then takes the next line's place, and code lines and value lines
    // swap roles from there on. The comparison in declaredCountsDecidedAsLineByLine depends on
    // this, so the size can't be changed alone.
    const int lineSize = 1024;
    char codeLine[lineSize];
    char valueLine[lineSize];
    std::string entity;
    long long pairs = 0;
    long long largestCount = 0;
    // A pair counts once both of its lines are read. A last code line without a value ends the
    // loop and adds nothing.
    while (std::fgets(codeLine, lineSize, fp.get()) && std::fgets(valueLine, lineSize, fp.get())) {
        ++pairs;
        // strtol skips leading blanks, takes a sign and stops at the first character that is no
        // digit. So "  0", "-0" and an empty line all give 0, and "076" gives 76 because the base
        // is fixed at 10.
        const int code = int(std::strtol(codeLine, nullptr, 10));
        if (code == 0) {
            // Trimming drops the line feed along with blanks and carriage returns, so " SPLINE "
            // and "LEADER\r" still match the names below. The name stays in force until the next
            // code 0.
            entity = QByteArray(valueLine).trimmed().toStdString();
            continue;
        }
        // The same code means a count in one entity and something else in another: 73 sizes an
        // array inside a SPLINE but is ignored after LEADER or LINE. That is why the entity name
        // has to be remembered between pairs.
        const bool sizesArray = (entity == "LWPOLYLINE" && code == 90)
                                || (entity == "SPLINE" && (code == 72 || code == 73 || code == 74))
                                || (entity == "LEADER" && code == 76);
        // The maximum starts at 0, so a negative count never raises it and is treated as fitting.
        if (sizesArray)
            largestCount = std::max<long long>(largestCount, int(std::strtol(valueLine, nullptr, 10)));
    }
    // An item takes at least one pair, so no honest count can exceed the number of pairs in the
    // whole file. The comparison waits until the end because that number isn't known earlier.
    // Equality passes: with 12 pairs a count of 12 fits and 13 is refused.
    return largestCount <= pairs;
}

// Writes down every call with every field of its record, numbers to the last bit.
class DumpingReceiver : public DxfReceiver {
public:
    // One entry per call, in order of arrival. Two reads are compared as whole lists, so a call
    // that is missing, doubled or out of place shows up as well as a changed number.
    QStringList calls;

    // Seventeen significant digits are enough to tell any two finite doubles apart. With the
    // default of six, the 3.0000000000000004 in everyKindOfEntity would print as 3 and a lost last
    // bit would go unseen.
    static QString n(double v) { return QString::number(v, 'g', 17); }
    static QString p(const QPointF &v) { return n(v.x()) + ',' + n(v.y()); }
    void add(const QString &call) { calls << call; }

    // The three maps go into a single entry in a fixed order: coordinates, integers, strings. A
    // variable that lands in a different map therefore changes the text.
    void addHeader(const DxfHeaderRecord &h) override
    {
        QString s = "header";
        for (auto it = h.coordinates.begin(); it != h.coordinates.end(); ++it)
            s += ' ' + it.key() + '=' + p(it.value());
        for (auto it = h.integers.begin(); it != h.integers.end(); ++it)
            s += ' ' + it.key() + '=' + QString::number(it.value());
        for (auto it = h.strings.begin(); it != h.strings.end(); ++it)
            s += ' ' + it.key() + '=' + it.value();
        add(s);
    }
    void addLType(const DxfNamedRecord &d) override { add("ltype " + d.name); }
    void addLayer(const DxfNamedRecord &d) override { add("layer " + d.name); }
    void addDimStyle(const DxfNamedRecord &d) override { add("dimstyle " + d.name); }
    void addVport(const DxfNamedRecord &d) override { add("vport " + d.name); }
    void addTextStyle(const DxfTextStyleRecord &d) override
    {
        add(QStringList{"style", d.name, d.fontName, n(d.height), n(d.widthFactor), n(d.obliqueAngle),
                        QString::number(d.backward), QString::number(d.upsideDown)}
                .join(' '));
    }
    void addAppId(const DxfNamedRecord &d) override { add("appid " + d.name); }
    void addBlock(const DxfBlockRecord &d) override { add("block " + d.name + ' ' + p(d.basePoint)); }
    void setBlock(const DxfNamedRecord &d) override { add("setblock " + d.name); }
    void endBlock() override { add("endblock"); }
    void addPoint(const DxfPointRecord &d) override { add("point " + p(d.point)); }
    void addLine(const DxfLineRecord &d) override { add("line " + p(d.start) + ' ' + p(d.end)); }
    void addRay(const DxfLineRecord &d) override { add("ray " + p(d.start) + ' ' + p(d.end)); }
    void addXline(const DxfLineRecord &d) override { add("xline " + p(d.start) + ' ' + p(d.end)); }
    void addArc(const DxfArcRecord &d) override
    {
        add("arc " + p(d.center) + ' ' + n(d.radius) + ' ' + n(d.startAngle) + ' ' + n(d.endAngle));
    }
    void addCircle(const DxfCircleRecord &d) override { add("circle " + p(d.center) + ' ' + n(d.radius)); }
    void addEllipse(const DxfEllipseRecord &d) override
    {
        add("ellipse " + p(d.center) + ' ' + p(d.majorAxis) + ' ' + n(d.ratio) + ' ' + n(d.startParam) + ' '
            + n(d.endParam));
    }
    // Shared by both polyline calls, whose prefixes keep them apart. A vertex is written as
    // point/bulge, so the one at (2, 3) with bulge -1 becomes "2,3/-1".
    static QString polyline(const DxfPolylineRecord &d)
    {
        QString s = QString::number(d.flags) + ' ' + n(d.extrusionZ);
        for (const DxfVertexRecord &v : d.vertices)
            s += ' ' + p(v.point) + '/' + n(v.bulge);
        return s;
    }
    void addLWPolyline(const DxfPolylineRecord &d) override { add("lwpolyline " + polyline(d)); }
    void addPolyline(const DxfPolylineRecord &d) override { add("polyline " + polyline(d)); }
    // The words between the lists are needed: without them a point that moved from the control
    // points to the fit points could leave the text unchanged.
    void addSpline(const DxfSplineRecord &d) override
    {
        QString s = "spline " + QString::number(d.degree) + ' ' + QString::number(d.flags) + " knots";
        for (double k : d.knots)
            s += ' ' + n(k);
        s += " weights";
        for (double w : d.weights)
            s += ' ' + n(w);
        s += " control";
        for (const QPointF &c : d.controlPoints)
            s += ' ' + p(c);
        s += " fit";
        for (const QPointF &f : d.fitPoints)
            s += ' ' + p(f);
        add(s);
    }
    void addKnot(const DxfKnotRecord &d) override { add("knot " + n(d.value)); }
    void addInsert(const DxfInsertRecord &d) override
    {
        add(QStringList{"insert", d.name, p(d.insertionPoint), n(d.xScale), n(d.yScale), n(d.rotation),
                        QString::number(d.columns), QString::number(d.rows), n(d.columnSpacing), n(d.rowSpacing)}
                .join(' '));
    }
    // The corners are written in the order they are stored and not sorted, so a swapped pair of
    // corners counts as a difference.
    static QString solid(const DxfSolidRecord &d)
    {
        return p(d.corners[0]) + ' ' + p(d.corners[1]) + ' ' + p(d.corners[2]) + ' ' + p(d.corners[3]);
    }
    void addTrace(const DxfSolidRecord &d) override { add("trace " + solid(d)); }
    void add3dFace(const DxfSolidRecord &d) override { add("3dface " + solid(d)); }
    void addSolid(const DxfSolidRecord &d) override { add("solid " + solid(d)); }
    void addMText(const DxfMTextRecord &d) override
    {
        add(QStringList{"mtext", p(d.insertionPoint), n(d.height), d.text, QString::number(d.attachmentPoint),
                        n(d.lineSpacingFactor)}
                .join(' '));
    }
    void addText(const DxfTextRecord &d) override
    {
        add(QStringList{"text", p(d.insertionPoint), n(d.height), d.text, d.style}.join(' '));
    }
    // The value goes in as text, which makes two NaN values compare equal. Compared as doubles
    // they would differ even when both reads agree.
    void addLeftOut(const DxfLeftOutRecord &d) override
    {
        add(QStringList{"left out", d.kind, QString::number(d.reason), n(d.value)}.join(' '));
    }
};

// One file with every kind of entity the source hands on, and some it passes
// over, among the sections a drawing has: texts in a legacy code page, an
// extruded (mirrored) arc, a paper-space line, POLYLINE vertices, INSERT
// attributes, a grid INSERT, a block, and objects after the entities.
QByteArray everyKindOfEntity()
{
    // The code page named here governs the bytes above 0x7f in the TEXT entity further down. Those
    // bytes are not valid UTF-8, so they can be decoded only by way of this page.
    const Groups header{{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"},
                        {9, "$EXTMIN"},  {10, "0"},     {20, "0"},          {30, "0"},
                        {9, "$INSUNITS"}, {70, "4"}};
    const Groups tables{{0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"}, {2, "Cut"}, {70, "0"},
                        {62, "1"},    {6, "CONTINUOUS"}, {0, "ENDTAB"}};
    // B has a base point away from the origin, (1, 2), and both INSERT entities below refer to it
    // by name.
    const Groups blocks{{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {3, "B"},
                        {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {0, "ENDBLK"}, {8, "0"}};
    // The order matters as well as the content, because a read in parts is cut between these
    // entities. VERTEX, ATTRIB and SEQEND belong to the POLYLINE or INSERT before them.
    // 3.0000000000000004 is the next double above 3, so it shows whether numbers survive to the
    // last bit.
    const Groups entities{
        {0, "POINT"}, {8, "0"}, {10, "1.25"}, {20, "-2.5"},
        {0, "LINE"}, {8, "Cut"}, {10, "0"}, {20, "0"}, {11, "3.0000000000000004"}, {21, "1e-3"},
        {0, "RAY"}, {8, "0"}, {10, "1"}, {20, "1"}, {11, "0"}, {21, "1"},
        {0, "XLINE"}, {8, "0"}, {10, "2"}, {20, "2"}, {11, "1"}, {21, "0"},
        {0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}, {50, "30"}, {51, "300"},
        {0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}, {50, "10"}, {51, "80"},
        {210, "0"}, {220, "0"}, {230, "-1"},
        {0, "CIRCLE"}, {8, "0"}, {10, "-1"}, {20, "-1"}, {40, "0.5"},
        {0, "LINE"}, {67, "1"}, {8, "0"}, {10, "9"}, {20, "9"}, {11, "10"}, {21, "10"},
        {0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "3.14"},
        {0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "2"}, {20, "0"},
        {10, "2"}, {20, "2"},
        {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
        {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"},
        {0, "VERTEX"}, {8, "0"}, {10, "2"}, {20, "3"}, {30, "0"}, {42, "-1"},
        {0, "VERTEX"}, {8, "0"}, {10, "4"}, {20, "1"}, {30, "0"},
        {0, "SEQEND"}, {8, "0"},
        {0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"},
        {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"},
        {10, "0"}, {20, "0"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "2"}, {10, "4"}, {20, "0"},
        {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "B"}, {10, "10"}, {20, "0"}, {41, "2"}, {42, "2"}, {50, "90"},
        {0, "ATTRIB"}, {8, "0"}, {10, "10"}, {20, "0"}, {40, "1"}, {1, "value"}, {2, "TAG"},
        {0, "ATTRIB"}, {8, "0"}, {10, "10"}, {20, "1"}, {40, "1"}, {1, "other"}, {2, "TAG2"},
        {0, "SEQEND"}, {8, "0"},
        {0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "20"}, {20, "0"}, {70, "3"}, {71, "2"}, {44, "5"}, {45, "6"},
        {0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"},
        {0, "TRACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}, {12, "0"}, {22, "2"}, {13, "2"}, {23, "2"},
        {0, "3DFACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "3"}, {21, "0"}, {31, "0"},
        {12, "3"}, {22, "3"}, {32, "0"}, {13, "0"}, {23, "3"}, {33, "0"},
        {0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "2.5"}, {71, "5"}, {3, "first chunk "},
        {3, "second chunk "}, {1, "last \\U+00B0"}, {44, "1.5"},
        {0, "TEXT"}, {8, "0"}, {10, "3"}, {20, "4"}, {40, "2"}, {1, "\xcf\xf0\xe8"}, {7, "Standard"},
        {0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {91, "0"},
        {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "-1"}, {21, "-1"},
    };
    Groups g = section("HEADER", header);
    g += section("TABLES", tables);
    g += section("BLOCKS", blocks);
    g += section("ENTITIES", entities);
    // OBJECTS has to follow ENTITIES directly: readInPartsHandsOnWhatOneReadDoes_data searches for
    // the ENDSEC and the start of this section to cut the text where the entities end.
    g += section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {330, "0"}});
    g += {{0, "EOF"}};
    return text(g);
}

} // namespace

// Most tests put a small DXF text together from group pairs, read it through DxfLibSource into a
// RecordingReceiver and check the records and the order of calls. The comparison of whole and
// parted reads uses DumpingReceiver instead, since it needs every field. Slots ending in _data
// supply the rows for the slot of the same name, which Qt Test runs once per row.
class TestDxfSource : public QObject {
    Q_OBJECT

    static bool fuzzy(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }
    // The tolerance is absolute and applies to each coordinate by itself. A NaN on either side
    // makes the comparison false, so it fails a test instead of slipping through.
    static bool fuzzy(const QPointF &a, const QPointF &b, double eps = 1e-9)
    {
        return fuzzy(a.x(), b.x(), eps) && fuzzy(a.y(), b.y(), eps);
    }

private slots:
    // Angles in the text are degrees and reach the receiver as radians: 90 becomes pi/2, 270
    // becomes 3*pi/2 and the INSERT's 45 becomes pi/4. The two scales differ, 2 and 3, so that
    // swapping them would be noticed.
    void arcAndInsertAnglesBecomeRadians()
    {
        RecordingReceiver r;
        const QByteArray data = file({}, {{0, "ARC"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "5"},
                                          {50, "90"}, {51, "270"},
                                          {0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "3"}, {20, "4"}, {41, "2"},
                                          {42, "3"}, {50, "45"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        QCOMPARE(r.arcs.size(), 1);
        QVERIFY(fuzzy(r.arcs[0].center, QPointF(1, 2)));
        QVERIFY(fuzzy(r.arcs[0].radius, 5));
        QVERIFY(fuzzy(r.arcs[0].startAngle, M_PI / 2));
        QVERIFY(fuzzy(r.arcs[0].endAngle, 3 * M_PI / 2));
        QCOMPARE(r.inserts.size(), 1);
        QVERIFY(fuzzy(r.inserts[0].rotation, M_PI / 4));
        QVERIFY(fuzzy(r.inserts[0].xScale, 2));
        QVERIFY(fuzzy(r.inserts[0].yScale, 3));
        QVERIFY(fuzzy(r.inserts[0].insertionPoint, QPointF(3, 4)));
    }

    void lwpolylineIsAssembledFromVertices()
    {
        RecordingReceiver r;
        // The second vertex has no bulge of its own. The -1 after the third must therefore end up
        // at index 2, which shows that a group 42 belongs to the vertex before it. The LINE at the
        // end shows that the polyline is handed on before the next entity.
        const QByteArray data = file({}, {{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"},
                                          {10, "0"}, {20, "0"}, {42, "0.5"},
                                          {10, "10"}, {20, "0"},
                                          {10, "10"}, {20, "10"}, {42, "-1"},
                                          {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        QCOMPARE(r.calls, QStringList({"lwpolyline", "line"}));
        const DxfPolylineRecord &p = r.polylines[0];
        // Bit 1 of the flags, from group 70, marks a closed polyline. Only that bit is tested, so
        // other flags may change freely.
        QCOMPARE(p.flags & 1, 1);
        QCOMPARE(p.vertices.size(), 3);
        QVERIFY(fuzzy(p.vertices[0].bulge, 0.5));
        QVERIFY(fuzzy(p.vertices[1].point, QPointF(10, 0)));
        QVERIFY(fuzzy(p.vertices[2].bulge, -1));
    }

    void polylineIsAssembledFromVertexEntities()
    {
        RecordingReceiver r;
        // Here the vertices are entities of their own, ended by SEQEND. They must be gathered into
        // one call: neither VERTEX nor SEQEND may show up in the list of calls, and the CIRCLE
        // must come after the finished polyline.
        const QByteArray data = file({}, {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"},
                                          {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "1"}, {42, "0.25"},
                                          {0, "VERTEX"}, {8, "0"}, {10, "2"}, {20, "3"},
                                          {0, "SEQEND"}, {8, "0"},
                                          {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        QCOMPARE(r.calls, QStringList({"polyline", "circle"}));
        QCOMPARE(r.polylines[0].vertices.size(), 2);
        QVERIFY(fuzzy(r.polylines[0].vertices[0].bulge, 0.25));
        QVERIFY(fuzzy(r.polylines[0].vertices[1].point, QPointF(2, 3)));
    }

    void splineIsAssembledFromKnotsAndControlPoints()
    {
        RecordingReceiver r;
        // The declared counts match what follows: a curve of degree 3 with 4 control points has 4
        // + 3 + 1 = 8 knots. Changing the number of points means changing groups 72 and 73 as
        // well.
        Groups s{{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"}};
        for (const char *k : {"0", "0", "0", "0", "1", "1", "1", "1"})
            s += {{40, k}};
        // Each group 41 is the weight of the point before it. Only the second point has weight 2,
        // so an offset by one between points and weights would be caught.
        s += {{10, "0"}, {20, "0"}, {30, "0"}, {41, "1"}, {10, "1"}, {20, "2"}, {30, "0"}, {41, "2"},
              {10, "3"}, {20, "2"}, {30, "0"}, {41, "1"}, {10, "4"}, {20, "0"}, {30, "0"}, {41, "1"}};
        s += {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
        QVERIFY(DxfLibSource::readData(file({}, s), &r));
        QCOMPARE(r.calls, QStringList({"spline", "line"}));
        const DxfSplineRecord &sp = r.splines[0];
        QCOMPARE(sp.degree, 3);
        QCOMPARE(sp.knots.size(), 8);
        QCOMPARE(sp.controlPoints.size(), 4);
        QVERIFY(fuzzy(sp.controlPoints[1], QPointF(1, 2)));
        QCOMPARE(sp.weights.size(), 4);
        QVERIFY(fuzzy(sp.weights[1], 2));
        QVERIFY(fuzzy(sp.weights[0], 1));
    }

    void mtextChunksAreJoined()
    {
        RecordingReceiver r;
        // Two different letters show that the chunks are joined in file order. The result has 250
        // + 250 + 9 = 509 characters, with nothing put between the pieces, and the \P in the last
        // one arrives as written.
        const QByteArray a(250, 'a'), b(250, 'b');
        const QByteArray data = file({}, {{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {71, "5"},
                                          {3, a}, {3, b}, {1, "end\\Pline"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        QCOMPARE(r.mtexts.size(), 1);
        QCOMPARE(r.mtexts[0].text, QString::fromLatin1(a + b + "end\\Pline"));
        QCOMPARE(r.mtexts[0].attachmentPoint, 5);
        QVERIFY(fuzzy(r.mtexts[0].height, 3));
    }

    void headerArrivesOnceBeforeEverythingElse()
    {
        RecordingReceiver r;
        const QByteArray data = file({{9, "$EXTMIN"}, {10, "1"}, {20, "2"}, {30, "0"},
                                      {9, "$EXTMAX"}, {10, "11"}, {20, "12"}, {30, "0"},
                                      {9, "$INSUNITS"}, {70, "4"}},
                                     {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                                     {{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"},
                                      {0, "ENDBLK"}, {8, "0"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        // value(0) gives an empty string when no call came in, so the test fails with a message
        // instead of reading past the end of the list. A block and a line are both in the data,
        // and the header must precede both.
        QCOMPARE(r.calls.value(0), QString("header"));
        QCOMPARE(r.calls.count("header"), 1);
        const DxfHeaderRecord &h = r.headers[0];
        QVERIFY(fuzzy(h.coordinates.value("$EXTMIN"), QPointF(1, 2)));
        QVERIFY(fuzzy(h.coordinates.value("$EXTMAX"), QPointF(11, 12)));
        QCOMPARE(h.integers.value("$INSUNITS", -1), 4); // the last variable is not lost
    }

    void noHeaderSectionMeansNoHeaderCall()
    {
        RecordingReceiver r;
        QVERIFY(DxfLibSource::readData(file({}, {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
                                       &r));
        QCOMPARE(r.calls, QStringList({"line"}));
    }

    void endOfFileIsRequired_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("linesRead");
        const Groups lines{{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                           {0, "LINE"}, {8, "0"}, {10, "1"}, {20, "1"}, {11, "2"}, {21, "0"}};
        // For the truncated row, twelve characters counted from the second LINE are "LINE", its
        // layer pair and the code 10, each with its line feed. The text thus stops between a group
        // code and its value.
        const QByteArray whole = file({}, lines, {}, true);
        QTest::newRow("no EOF marker") << file({}, lines, {}, false) << 2;
        // cut inside the second LINE: the first one is still delivered
        QTest::newRow("truncated") << whole.left(whole.indexOf("LINE", whole.indexOf("LINE") + 1) + 12) << 1;
        QTest::newRow("empty") << QByteArray() << 0;
        // The length is passed because the text contains NUL bytes, and without it the array would
        // end at the first of them.
        QTest::newRow("binary") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0garbage", 30) << 0;
    }
    void endOfFileIsRequired()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, linesRead);
        RecordingReceiver r;
        QString error;
        QVERIFY(!DxfLibSource::readData(data, &r, &error));
        QVERIFY(!error.isEmpty());
        // The last entity before the break may or may not be handed on, so the count may be
        // linesRead or one less. Without the EOF marker that allows one or two lines, and for the
        // empty and binary rows it leaves exactly zero.
        QVERIFY(r.lines.size() <= linesRead);
        QVERIFY(r.lines.size() >= linesRead - 1);
    }

    void missingFileReportsError()
    {
        RecordingReceiver r;
        QString error;
        // The message has to name the file, so that a user who opened several can tell which one
        // failed.
        QVERIFY(!DxfLibSource::readFile("/nonexistent/folder/x.dxf", &r, &error));
        QVERIFY(error.contains("x.dxf"));
    }

    // An extrusion of (0, 0, -1) turns the entity's x axis around, so x changes sign and y stays.
    // An angle a becomes 180 - a. Because the direction of travel is reversed too, start and end
    // of an arc trade places.
    void mirroredExtrusionGivesWorldCoordinates()
    {
        RecordingReceiver r;
        const Groups ext{{210, "0"}, {220, "0"}, {230, "-1"}};
        Groups e{{0, "ARC"}, {8, "0"}, {10, "3"}, {20, "4"}, {30, "0"}, {40, "2"}, {50, "0"}, {51, "90"}};
        e += ext;
        e += {{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "6"}, {30, "0"}, {40, "1"}};
        e += ext;
        e += {{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "1"}, {20, "1"}, {42, "1"}, {10, "4"},
              {20, "1"}};
        e += ext;
        e += {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "7"}, {20, "8"}, {50, "30"}};
        e += ext;
        QVERIFY(DxfLibSource::readData(file({}, e), &r));
        QCOMPARE(r.arcs.size(), 1);
        // seen from +z the arc from 0 to 90 degrees about (3, 4) runs from 90 to 180 about (-3, 4)
        QVERIFY(fuzzy(r.arcs[0].center, QPointF(-3, 4)));
        QVERIFY(fuzzy(r.arcs[0].startAngle, M_PI / 2));
        QVERIFY(fuzzy(r.arcs[0].endAngle, M_PI));
        QVERIFY(fuzzy(r.circles[0].center, QPointF(-5, 6)));
        QCOMPARE(r.polylines.size(), 1);
        QVERIFY(fuzzy(r.polylines[0].vertices[0].point, QPointF(-1, 1)));
        QVERIFY(fuzzy(r.polylines[0].vertices[1].point, QPointF(-4, 1)));
        // Mirroring turns a counterclockwise bend into a clockwise one, so the bulge changes sign
        // along with x.
        QVERIFY(fuzzy(r.polylines[0].vertices[0].bulge, -1));
        QVERIFY(fuzzy(r.inserts[0].insertionPoint, QPointF(-7, 8)));
        // Rotating by 30 degrees and then mirroring in x equals mirroring first and then rotating
        // by -30. The record therefore carries -pi/6 together with an x scale of -1, and the two
        // must change together.
        QVERIFY(fuzzy(r.inserts[0].rotation, -M_PI / 6));
        QVERIFY(fuzzy(r.inserts[0].xScale, -1));
    }

    void legacyCodePageAndUnicodeEscapesDecode()
    {
        RecordingReceiver r;
        // The three texts take three routes. The byte e9 isn't valid UTF-8 on its own and is read
        // by the code page. The escape takes exactly four hex digits, so the C after 00B0 stays a
        // letter although it is a hex digit too. The last text is valid UTF-8 and must stay so
        // despite the declared page.
        const QByteArray data = file({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
                                     {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "caf\xe9"},
                                      {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\\U+00B0C"},
                                      {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\xc3\xa9t\xc3\xa9"}});
        QVERIFY(DxfLibSource::readData(data, &r));
        QCOMPARE(r.texts.size(), 3);
        QCOMPARE(r.texts[0].text, QString::fromUtf8("caf\xc3\xa9"));
        // The literal is split because a hex escape runs on through every hex digit after it:
        // "\xb0C" would be read as one character code.
        QCOMPARE(r.texts[1].text, QString::fromUtf8("\xc2\xb0""C"));
        QCOMPARE(r.texts[2].text, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    }

    // Read whole, or in parts on threads of their own.
    void numbersParseInCLocaleAndLocaleIsRestored_data()
    {
        QTest::addColumn<qint64>("partBytes");
        QTest::newRow("whole") << qint64(0);
        // A part size of one byte asks for a cut at each place where one is allowed.
        QTest::newRow("in parts") << qint64(1);
    }
    void numbersParseInCLocaleAndLocaleIsRestored()
    {
        QFETCH(qint64, partBytes);
        const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
        // The name is copied into a string at once, since a later call of setlocale may overwrite
        // the buffer it returned.
        const std::string before = setlocale(LC_NUMERIC, nullptr);
        const char *used = nullptr;
        // setlocale returns null for a locale that isn't installed and then changes nothing, so
        // there is nothing to restore if the test is skipped below.
        for (const char *c : candidates) {
            if (setlocale(LC_NUMERIC, c)) {
                used = c;
                break;
            }
        }
        if (!used)
            QSKIP("no locale with a decimal comma is installed");
        RecordingReceiver r;
        const QByteArray data = file({}, {{0, "CIRCLE"}, {8, "0"}, {10, "1.5"}, {20, "2.25"}, {40, "0.125"},
                                          {0, "CIRCLE"}, {8, "0"}, {10, "-3.5"}, {20, "0.75"}, {40, "2.5"}});
        // Two circles leave one place to cut, before the second. Checking this first makes sure
        // that the row meant for parts doesn't silently read the text whole.
        QCOMPARE(dxfTextLayout(data.constData(), data.size(), partBytes).cuts.size(), size_t(partBytes ? 1 : 0));
        const bool ok = DxfLibSource::readData(data, &r, nullptr, partBytes);
        const std::string after = setlocale(LC_NUMERIC, nullptr);
        // The locale is put back before the first check on the results. A failing QVERIFY or
        // QCOMPARE returns from the function at once, and the tests after it would otherwise run
        // with a decimal comma.
        setlocale(LC_NUMERIC, before.c_str());
        QVERIFY(ok);
        QCOMPARE(QString::fromStdString(after), QString::fromLatin1(used));
        QCOMPARE(r.circles.size(), 2);
        QVERIFY(fuzzy(r.circles[0].center, QPointF(1.5, 2.25)));
        QVERIFY(fuzzy(r.circles[0].radius, 0.125));
        QVERIFY(fuzzy(r.circles[1].center, QPointF(-3.5, 0.75)));
        QVERIFY(fuzzy(r.circles[1].radius, 2.5));
    }

    void threadLocaleIsRestoredAfterRead()
    {
        locale_t own = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (!own)
            own = newlocale(LC_ALL_MASK, "POSIX", nullptr);
        QVERIFY(own);
        // uselocale changes the locale of this thread alone, unlike setlocale in the test above,
        // so the two tests cover separate state.
        const locale_t previous = uselocale(own);
        RecordingReceiver r;
        const bool ok = DxfLibSource::readData(file({}, {{0, "CIRCLE"}, {8, "0"}, {10, "1.5"}, {20, "2"}, {40, "1"}}), &r);
        // One call does two things: it returns the locale in force after the read and puts the
        // earlier one back. Only then may own be freed, because a locale must not be freed while
        // the thread uses it. The check at the end compares handles and doesn't use the freed
        // object.
        const locale_t after = uselocale(previous);
        freelocale(own);
        QVERIFY(ok);
        QVERIFY(after == own);
    }

    void paperSpaceEntitiesAreLeftOut()
    {
        RecordingReceiver r;
        // Group 67 with value 1 places the first LINE in paper space. The two lines end at
        // different points, so the check on (2, 2) tells which one came through.
        QVERIFY(DxfLibSource::readData(
            file({}, {{0, "LINE"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                      {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "2"}}),
            &r));
        QCOMPARE(r.lines.size(), 1);
        QVERIFY(fuzzy(r.lines[0].end, QPointF(2, 2)));
    }

    // The library passes some kinds over without a word and reads "nan" and "inf" as 0:
    // each entity that goes on as no record is told of, in its place among the records,
    // with why. A number that makes no part of the shape (a thickness) is no harm.
    void entitiesPassedOverAreToldInFileOrder()
    {
        // The name has to be longer than dxfKindNameLength for the shortening to be seen. If that
        // constant grows beyond 60, this length must grow too.
        const QByteArray longName(60, 'W');
        const Groups blocks{{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"},
                            {0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {91, "0"},
                            {0, "ENDBLK"}, {8, "0"},
                            {0, "BLOCK"}, {8, "0"}, {67, "1"}, {2, "*Paper_Space"}, {70, "0"}, {10, "0"}, {20, "0"},
                            {0, "LINE"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                            {0, "ENDBLK"}, {8, "0"}};
        // " NaN" and "-Infinity" cover blanks, letter case and sign. A bad number in a VERTEX
        // leaves out the whole POLYLINE, told once. The POLYLINE with flag 64 is a mesh and gets a
        // name of its own. The VIEWPORT lies in paper space, and that reason is the one reported.
        // The LINE whose thickness is nan goes on as a normal record.
        const Groups entities{
            {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
            {0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {91, "0"},
            {0, "WIPEOUT"}, {8, "0"}, {10, "0"}, {20, "0"},
            {0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"},
            {0, "VIEWPORT"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"},
            {0, "LINE"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
            {0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, " NaN"},
            {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
            {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
            {0, "VERTEX"}, {8, "0"}, {10, "-Infinity"}, {20, "1"}, {30, "0"},
            {0, "SEQEND"}, {8, "0"},
            {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
            {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "192"},
            {0, "SEQEND"}, {8, "0"},
            {0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "nan"}, {51, "90"},
            {0, "LINE"}, {8, "0"}, {39, "nan"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "2"},
            {0, longName}, {8, "0"}, {10, "0"}, {20, "0"},
            {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
        };
        RecordingReceiver r;
        QVERIFY(DxfLibSource::readData(file({}, entities, blocks), &r));
        QCOMPARE(r.calls, (QStringList{"block B", "left out HATCH (not drawn 0)", "endblock",
                                       "block *Paper_Space", "left out LINE (paper space 0)", "endblock",
                                       "line",
                                       "left out HATCH (not drawn 0)",
                                       "left out WIPEOUT (not drawn 0)",
                                       "left out DIMENSION (not drawn 0)",
                                       "left out VIEWPORT (paper space 0)",
                                       "left out LINE (paper space 0)",
                                       "left out LWPOLYLINE (not finite nan)",
                                       "left out POLYLINE (not finite -inf)",
                                       "left out POLYLINE mesh (not drawn 0)",
                                       "left out ARC (not finite nan)",
                                       "line",
                                       "left out " + QString(dxfKindNameLength, 'W') + " (not drawn 0)",
                                       "circle"}));
    }

    // dxflib allocates these counts before reading any item; a few bytes must
    // not be able to abort the program or exhaust its memory.
    void countsBeyondTheFileAreRefused_data()
    {
        // Both large counts are below 2147483647 and so fit an int unchanged. 600000000 becomes
        // too large only when multiplied: times the 8 bytes of a double it is 4800000000, more
        // than 32 bits can hold. The leader's count has blanks in front, which must not hide it
        // from the check.
        QTest::addColumn<QByteArray>("entity");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("polyline vertices") << QByteArray("LWPOLYLINE") << 90 << QByteArray("2000000000");
        QTest::newRow("polyline vertices, size overflowing") << QByteArray("LWPOLYLINE") << 90 << QByteArray("600000000");
        QTest::newRow("spline knots") << QByteArray("SPLINE") << 72 << QByteArray("2000000000");
        QTest::newRow("spline control points") << QByteArray("SPLINE") << 73 << QByteArray("2000000000");
        QTest::newRow("spline fit points") << QByteArray("SPLINE") << 74 << QByteArray("2000000000");
        QTest::newRow("leader vertices") << QByteArray("LEADER") << 76 << QByteArray("  2000000000");
    }
    void countsBeyondTheFileAreRefused()
    {
        QFETCH(QByteArray, entity);
        QFETCH(int, code);
        QFETCH(QByteArray, count);
        RecordingReceiver r;
        QString error;
        // The text has barely a dozen pairs around the huge count. A sound LINE comes first, yet
        // the read as a whole must still report failure.
        const QByteArray data = file({}, {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                                          {0, entity}, {8, "0"}, {code, count}, {10, "1"}, {20, "2"}});
        QVERIFY(!DxfLibSource::readData(data, &r, &error));
        QVERIFY2(error.contains("damaged"), qPrintable(error));
    }

    // The check reads the text in memory: on random texts with the forms a line can
    // take (blanks, signs, tabs, carriage returns, NULs, lines longer than the
    // library's buffer, no last line feed) and counts near the number of pairs, it
    // must decide as the check that reads the file line by line.
    void declaredCountsDecidedAsLineByLine()
    {
        // Several entries are different spellings of one number, such as "+90", " 90" and
        // "0000000090". "0", "90" and "73" appear twice so that entity starts and counts come up
        // more often. 99999999999 doesn't fit 32 bits, so both checks have to narrow it alike.
        const QList<QByteArray> codes = {"0", "  0", "0\r", "0\t", "-0", "+90", "90", " 90", "90 ", "72", "73",
                                         "74", "76", "076", "0000000090", "99999999999", "", "8", "1\0" "0",
                                         "0", "90", "73"};
        const QList<QByteArray> names = {"LWPOLYLINE", " SPLINE ", "LEADER\r", "LINE", "LWPOLY\0LINE", "SPLINEX"};
        // The fixed seed gives the same files on each run, so the file number in a failure message
        // is enough to find the case again.
        QRandomGenerator random(20261215);
        int refused = 0;
        const int files = 600;
        for (int f = 0; f < files; ++f) {
            QByteArray text;
            const int pairs = 1 + int(random.bounded(40));
            for (int i = 0; i < pairs; ++i) {
                const QByteArray code = codes.at(int(random.bounded(codes.size())));
                // About one code line in twenty outgrows the buffer. "0" with 1100 blanks and a
                // line feed is 1102 characters: fgets takes 1023 as the code, and the other 79 are
                // read as its value. The real value line then becomes the next code.
                text += code + (random.bounded(20) == 0 ? QByteArray(1100, ' ') : QByteArray()) + "\n";
                QByteArray value;
                switch (random.bounded(6)) {
                case 0:
                case 1:
                    value = names.at(int(random.bounded(names.size())));
                    break;
                case 2:
                case 3: // a count near the number of pairs
                    // The offset runs from -3 to 3, on both sides of the limit and on it, where a
                    // slip by one in the comparison would show. In short files it also yields zero
                    // and negative counts.
                    value = QByteArray::number(pairs + int(random.bounded(7)) - 3);
                    break;
                // The long values have 1021 to 1029 digits. With a line feed, 1022 digits just
                // fill the 1023 characters fgets takes, and 1023 digits no longer fit.
                case 4: // a line the library reads as two
                    // (a line of 1023 characters leaves its line feed for a line of its own)
                    value = random.bounded(3) == 0 ? QByteArray(1021 + int(random.bounded(5)) * (random.bounded(2) + 1), '1')
                                                   : QByteArray::number(pairs + 1);
                    break;
                default:
                    value = (random.bounded(2) ? " " : "") + QByteArray::number(int(random.bounded(100)));
                    break;
                }
                text += value;
                // About half the files end without a line feed. Their last value must still count
                // as a line, and with it the last pair.
                if (i + 1 < pairs || random.bounded(2))
                    text += random.bounded(5) == 0 ? "\r\n" : "\n";
            }
            QTemporaryFile file;
            QVERIFY(file.open());
            QCOMPARE(file.write(text), qint64(text.size()));
            // The other check opens the file by name through a handle of its own, so the bytes
            // must have left this object's buffer first.
            QVERIFY(file.flush());
            const bool expected = plainDeclaredCountsFit(file.fileName());
            QVERIFY2(dxfDeclaredCountsFit(text.constData(), text.size()) == expected,
                     qPrintable(QStringLiteral("file %1").arg(f)));
            refused += expected ? 0 : 1;
        }
        // both outcomes are met often enough to tell the two apart
        QVERIFY2(refused >= 20 && refused <= files - 20, qPrintable(QString::number(refused)));
    }

    // The reader expands a MINSERT grid once it knows what the copies make, so the
    // grid reaches it whole, however large.
    void gridInsertArrivesAsOneRecord()
    {
        RecordingReceiver r;
        // The grid stands for 32767 * 3 = 98301 copies, yet one record with columns and rows has
        // to arrive. The counts and the two spacings all differ, so a mix-up of columns and rows
        // would be seen.
        QVERIFY(DxfLibSource::readData(file({}, {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"},
                                                 {70, "32767"}, {71, "3"}, {44, "2.5"}, {45, "4"}}),
                                       &r));
        QCOMPARE(r.inserts.size(), 1);
        QCOMPARE(r.inserts[0].columns, 32767);
        QCOMPARE(r.inserts[0].rows, 3);
        QVERIFY(fuzzy(r.inserts[0].columnSpacing, 2.5));
        QVERIFY(fuzzy(r.inserts[0].rowSpacing, 4));
    }

    // A file read in parts hands the receiver what its read as a whole hands it,
    // call for call and bit for bit, wherever it is cut: here before every
    // entity that may start a part. The fixtures and a file with every kind of
    // entity; a file whose entities do not end is read whole.
    void readInPartsHandsOnWhatOneReadDoes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("inParts");
        const QString folder = vt::testDataDir() + "/dxf/";
        const QStringList fixtures = QDir(folder).entryList({"*.dxf"}, QDir::Files, QDir::Name);
        // A wrong or empty folder would add no rows and the test would pass without having
        // compared a single fixture.
        QVERIFY(fixtures.size() >= 10);
        for (const QString &name : fixtures) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << f.readAll() << true;
        }
        const QByteArray every = everyKindOfEntity();
        QTest::newRow("every kind of entity") << every << true;
        // replace changes the array it is called on, so it works on a copy and leaves the original
        // for the row after it.
        QByteArray crlf = every;
        QTest::newRow("every kind, lines ended by CR LF") << crlf.replace("\n", "\r\n") << true;
        // The cut falls just before the word ENDSEC, so the entities section never closes. Should
        // the searched text not be found, left(-1) would return everything, and the expectation of
        // no cuts would then fail.
        QTest::newRow("every kind, entities that do not end")
            << every.left(every.indexOf("ENDSEC\n0\nSECTION\n2\nOBJECTS")) << false;
    }
    void readInPartsHandsOnWhatOneReadDoes()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, inParts);
        // This ties the row to the path it is meant for: without a cut, the comparison below would
        // only set two whole reads against each other.
        QCOMPARE(!dxfTextLayout(data.constData(), data.size(), 1).cuts.empty(), inParts);
        DumpingReceiver whole;
        DumpingReceiver parted;
        QString wholeError;
        QString partedError;
        const bool wholeRead = DxfLibSource::readData(data, &whole, &wholeError);
        const bool partedRead = DxfLibSource::readData(data, &parted, &partedError, 1);
        // Success and message must agree too, so a text that fails when read whole has to fail in
        // the same way when read in parts.
        QCOMPARE(partedRead, wholeRead);
        QCOMPARE(partedError, wholeError);
        // Two empty lists would be equal, so this makes sure that there is something to compare.
        QVERIFY(whole.calls.size() > 10);
        QCOMPARE(parted.calls, whole.calls);
    }

    // Parts grow from the first one's size, each twice the one before, up to their usual
    // size; without a first size all have the usual size. Counted in entities of one size.
    void partsGrowFromTheFirst_data()
    {
        QTest::addColumn<int>("usual");
        QTest::addColumn<int>("first");
        QTest::addColumn<QList<int>>("entitiesPerPart");
        // The entries of each row add up to the 40 entities in the text. In the second row the
        // size goes from 2 to 4, the next doubling to 8 is held at 5, and after 2 + 4 + 6 * 5 = 36
        // the last part takes the remaining 4.
        QTest::newRow("growing to 8") << 8 << 1 << QList<int>{1, 2, 4, 8, 8, 8, 8, 1};
        QTest::newRow("growing to 5") << 5 << 2 << QList<int>{2, 4, 5, 5, 5, 5, 5, 5, 4};
        QTest::newRow("no first size") << 8 << 0 << QList<int>{8, 8, 8, 8, 8};
    }
    void partsGrowFromTheFirst()
    {
        QFETCH(int, usual);
        QFETCH(int, first);
        QFETCH(QList<int>, entitiesPerPart);
        const Groups line{{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
        Groups entities;
        for (int i = 0; i < 40; ++i)
            entities += line;
        const QByteArray data = file({}, entities);
        // All entities have the same text and so the same length in bytes, which lets part sizes
        // be given, and results be read, as numbers of entities.
        const qint64 length = text(line).size();
        const DxfTextLayout layout = dxfTextLayout(data.constData(), data.size(), usual * length, first * length);
        QList<int> parts;
        qint64 from = layout.entitiesBegin;
        for (qint64 cut : layout.cuts) {
            parts << int((cut - from) / length);
            from = cut;
        }
        // Cuts lie only between parts, so the last part runs from the final cut to the end of the
        // entities and has to be added by hand.
        parts << int((layout.entitiesEnd - from) / length);
        QCOMPARE(parts, entitiesPerPart);
    }

    // Only the pair right after "0 SECTION" names a section: a header variable whose
    // value has group code 2 ($DIMSTYLE) must not end the header early.
    void groupTwoHeaderVariablesKeepTheHeaderWhole()
    {
        RecordingReceiver r;
        // $INSUNITS stands after $DIMSTYLE on purpose: if "Standard" were taken for a section
        // name, the header would end there and the lookup below would give -1 instead of 6.
        QVERIFY(DxfLibSource::readData(file({{9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                                             {9, "$DIMSTYLE"}, {2, "Standard"},
                                             {9, "$INSUNITS"}, {70, "6"}},
                                            {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
                                       &r));
        QCOMPARE(r.calls.count("header"), 1);
        QCOMPARE(r.headers[0].integers.value("$INSUNITS", -1), 6);
    }
};

// The class has Q_OBJECT inside a source file, so the output of moc must be included after its
// definition, which the line below does.
VT_REGISTER_TEST(TestDxfSource);
#include "tst_dxfsource.moc"
