// A DXF import that brings in nothing says so: one message that names the file, says that
// nothing in it could be imported and why, as far as the read knows; nothing is added to the
// document and no undo step is made. Each file is imported as the user imports it, through
// the window's "Add DXF" with the file dialog answered. (Damaged files once came in as
// nothing without a word.)
#include "../controller/tst_controllerfixture.h"
#include "controller/importdispatch_dxf.h"
#include "io/dxfreader.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"
#include "widgets/mv_qaction.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>

using namespace dxftest;

Q_DECLARE_METATYPE(dxftest::Groups)

namespace {

const Groups lwPolylineOfMinusFiveVertices{{0, "LWPOLYLINE"}, {8, "0"}, {90, "-5"}, {70, "1"},
                                           {10, "0"},         {20, "0"}, {10, "10"}, {20, "0"},
                                           {10, "10"},        {20, "10"}};

Groups splineOfDegree(const QByteArray &degree)
{
    Groups spline{{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, degree}, {72, "8"}, {73, "4"}, {74, "0"}};
    for (const char *knot : {"0", "0", "0", "0", "1", "1", "1", "1"})
        spline += {{40, knot}};
    for (const char *x : {"0", "10", "20", "30"})
        spline += {{10, x}, {20, "5"}};
    return spline;
}

// A CIRCLE, an ARC, a LINE, an ELLIPSE and an LWPOLYLINE, every value 1e300 to 1e308.
const Groups hugeValues{
    {0, "CIRCLE"},  {8, "0"},      {10, "1e300"}, {20, "1e300"}, {40, "1e308"},
    {0, "ARC"},     {8, "0"},      {10, "1e305"}, {20, "1e301"}, {40, "1e300"}, {50, "0"}, {51, "90"},
    {0, "LINE"},    {8, "0"},      {10, "1e300"}, {20, "1e301"}, {11, "1e308"}, {21, "1e307"},
    {0, "ELLIPSE"}, {8, "0"},      {10, "1e300"}, {20, "1e300"}, {11, "1e308"}, {21, "1e300"}, {40, "0.5"},
    {41, "0"},      {42, "6.283185307179586"},
    {0, "LWPOLYLINE"}, {8, "0"},   {90, "3"},     {70, "0"},     {10, "1e300"}, {20, "1e302"}, {10, "1e303"},
    {20, "1e304"},  {10, "1e308"}, {20, "1e305"}};

const Groups circleBlock{{0, "BLOCK"}, {8, "0"}, {2, "C"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "CIRCLE"},
                         {8, "0"},     {10, "0"}, {20, "0"}, {40, "1"}, {0, "ENDBLK"}, {8, "0"}};

// What nothing is added from, and why: the lines after "nothing in it could be imported.".
QString nothingAdded(const QString &name, const QString &why)
{
    return QStringLiteral("Nothing was added from the file \"%1\": nothing in it could be imported.\n%2").arg(name, why);
}

DxfImportResult readText(const QString &name, const QByteArray &dxf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(dxf) != dxf.size())
        return {};
    out.close();
    // the reader logs every entity, and warns of the extents of a file that has none
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    const DxfImportResult result = MV_DXF_Reader::readFile(path);
    QLoggingCategory::setFilterRules(QString());
    return result;
}

// An entity of each kind that is drawn, with the message's name for it and what it needs
// in the BLOCKS section. Every number of its pairs (group codes 10 to 59) makes its shape.
struct DrawnEntity {
    const char *kind;
    Groups entity;
    Groups blocks;
};

QList<DrawnEntity> drawnEntities()
{
    const Groups vertex{{0, "VERTEX"}, {8, "0"}};
    return {
        {"LINE", {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "5"}, {21, "6"}, {31, "0"}}, {}},
        {"ARC", {{0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}, {50, "30"}, {51, "300"}}, {}},
        {"CIRCLE", {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "0.5"}}, {}},
        {"ELLIPSE",
         {{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "4"}, {21, "0"}, {31, "0"}, {40, "0.5"},
          {41, "0"}, {42, "3.14"}},
         {}},
        {"LWPOLYLINE",
         {{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {38, "0"}, {10, "0"}, {20, "0"}, {42, "0.5"},
          {10, "2"}, {20, "0"}, {10, "2"}, {20, "2"}},
         {}},
        {"POLYLINE",
         Groups{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}} + vertex
             + Groups{{10, "1"}, {20, "1"}, {30, "0"}, {42, "0.5"}} + vertex + Groups{{10, "2"}, {20, "3"}, {30, "0"}}
             + Groups{{0, "SEQEND"}, {8, "0"}},
         {}},
        {"SPLINE",
         {{0, "SPLINE"}, {8, "0"}, {70, "12"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"}, {40, "0"}, {40, "0"},
          {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {41, "1"}, {41, "2"}, {41, "2"},
          {41, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {10, "3"}, {20, "2"},
          {30, "0"}, {10, "4"}, {20, "0"}, {30, "0"}},
         {}},
        {"INSERT",
         {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "10"}, {20, "0"}, {30, "0"}, {41, "2"}, {42, "2"}, {50, "90"},
          {70, "2"}, {71, "2"}, {44, "5"}, {45, "6"}},
         {{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {0, "CIRCLE"}, {8, "0"},
          {40, "1"}, {0, "ENDBLK"}, {8, "0"}}},
        {"SOLID",
         {{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {12, "0"},
          {22, "1"}, {32, "0"}, {13, "1"}, {23, "1"}, {33, "0"}},
         {}},
        {"TEXT",
         {{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {1, "AB"}, {7, "Standard"},
          {11, "1"}, {21, "2"}, {31, "0"}},
         {}},
        {"MTEXT",
         {{0, "MTEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "2.5"}, {71, "1"}, {1, "AB"}, {11, "1"},
          {21, "0"}, {31, "0"}},
         {}},
    };
}

const Groups pointBlock{{0, "BLOCK"}, {8, "0"},  {2, "P"},      {70, "0"}, {10, "0"},
                        {20, "0"},    {0, "POINT"}, {8, "0"},   {10, "1"}, {20, "1"},
                        {0, "ENDBLK"}, {8, "0"}};

} // namespace

class TestDxfNothingImported : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

private slots:
    void initTestCase()
    {
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
    void cleanupTestCase() { app.reset(); }

    void importOfNothingSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<QStringList>("why"); // the lines after "nothing in it could be imported."

        // The damaged files
        QTest::newRow("an LWPOLYLINE declaring -5 vertices")
            << "minus-five.dxf" << file({}, lwPolylineOfMinusFiveVertices)
            << QStringList{"1 entity (LWPOLYLINE) has no vertices: it declares -5."};
        QTest::newRow("a SPLINE of degree 1,000,000")
            << "degree.dxf" << file({}, splineOfDegree("1000000"))
            << QStringList{"1 entity (SPLINE) has a degree of 1000000, above the 25 that can be drawn."};
        QTest::newRow("values of 1e300 to 1e308")
            << "huge.dxf" << file({}, hugeValues)
            << QStringList{"5 entities (CIRCLE, ARC, LINE, ELLIPSE, LWPOLYLINE) have coordinates too large to "
                           "draw, such as 1e+308."};
        QTest::newRow("an INSERT of a block the file does not define")
            << "unknown-block.dxf" << file({}, {{0, "INSERT"}, {8, "0"}, {2, "<b>Missing</b>"}, {10, "0"}, {20, "0"}})
            << QStringList{"1 entity (INSERT) inserts the block \"<b>Missing</b>\", which the file does not define."};
        QTest::newRow("an entity declaring more points than the file holds")
            << "count.dxf" << file({}, {{0, "LWPOLYLINE"}, {8, "0"}, {90, "1000000000"}, {10, "0"}, {20, "0"}})
            << QStringList{"The DXF file is damaged: an entity declares more points than the file holds."};
        QTest::newRow("cut off before its first entity")
            << "cut.dxf" << text({{0, "SECTION"}, {2, "ENTITIES"}})
            << QStringList{"The DXF file ended before its end-of-file marker; it may be truncated or damaged."};
        QTest::newRow("cut off after entities left out")
            << "cut-after.dxf" << text(Groups{{0, "SECTION"}, {2, "ENTITIES"}} + splineOfDegree("99") + Groups{{0, "LINE"}, {8, "0"}})
            << QStringList{"The DXF file ended before its end-of-file marker; it may be truncated or damaged.",
                           "1 entity (SPLINE) has a degree of 99, above the 25 that can be drawn."};
        QTest::newRow("a SPLINE without knots")
            << "no-knots.dxf"
            << file({}, {{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {73, "2"}, {10, "0"}, {20, "0"}, {10, "5"},
                         {20, "5"}})
            << QStringList{"1 entity (SPLINE) has no control points and knots that make a curve."};
        QTest::newRow("ELLIPSEs without a major axis")
            << "no-axis.dxf"
            << file({}, {{0, "ELLIPSE"}, {8, "0"}, {10, "5"}, {20, "5"}, {11, "0"}, {21, "0"}, {40, "0.5"},
                         {41, "0"}, {42, "1"}, {0, "ELLIPSE"}, {8, "0"}, {10, "1"}, {20, "1"}, {11, "0"},
                         {21, "0"}, {40, "1"}, {41, "0"}, {42, "2"}})
            << QStringList{"2 entities (ELLIPSE) have no major axis."};
        QTest::newRow("texts without text or height")
            << "texts.dxf"
            << file({}, {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {1, ""}, {0, "MTEXT"}, {8, "0"},
                         {10, "0"}, {20, "0"}, {40, "0"}, {1, "Part 7"}})
            << QStringList{"1 entity (TEXT) has no text to draw.", "1 entity (MTEXT) has a text height of 0."};
        QTest::newRow("a binary DXF file")
            << "binary.dxf" << QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0garbage", 30)
            << QStringList{"Binary DXF files are not supported"};

        // Files that are not damaged, which bring in nothing all the same
        QTest::newRow("a file of no bytes") << "empty.dxf" << QByteArray() << QStringList{"The file is empty."};
        QTest::newRow("no entities")
            << "no-entities.dxf"
            << file({{9, "$INSUNITS"}, {70, "4"}}, {}) << QStringList{"It has no entities to draw."};
        QTest::newRow("blocks that nothing inserts")
            << "blocks-only.dxf" << file({}, {}, circleBlock) << QStringList{"It has no entities to draw."};
        QTest::newRow("kinds that are not drawn")
            << "points.dxf"
            << file({}, {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "1"}, {0, "POINT"}, {8, "0"}, {10, "2"}, {20, "2"},
                         {0, "RAY"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}})
            << QStringList{"3 entities (POINT, RAY) are of kinds that are not drawn."};
        QTest::newRow("a block that draws nothing, inserted")
            << "point-block.dxf" << file({}, {{0, "INSERT"}, {8, "0"}, {2, "P"}, {10, "0"}, {20, "0"}}, pointBlock)
            << QStringList{"1 entity (POINT) is of a kind that is not drawn.",
                           "1 entity (INSERT) inserts the block \"P\", which draws nothing."};
        QTest::newRow("only a HATCH and a DIMENSION")
            << "hatch.dxf"
            << file({}, {{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {2, "SOLID"}, {70, "1"}, {91, "0"},
                         {0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"}})
            << QStringList{"2 entities (HATCH, DIMENSION) are of kinds that are not drawn."};
        QTest::newRow("a LINE from \"nan\"")
            << "nan.dxf"
            << file({}, {{0, "LINE"}, {8, "0"}, {10, "nan"}, {20, "0"}, {11, "10"}, {21, "10"}})
            << QStringList{"1 entity (LINE) has coordinates that are not numbers."};
        QTest::newRow("too large to import")
            << "grid.dxf"
            << file({}, {{0, "INSERT"}, {8, "0"}, {2, "C"}, {10, "0"}, {20, "0"}, {70, "2000"}, {71, "1000"},
                         {44, "1"}, {45, "1"}},
                    circleBlock)
            << QStringList{"The drawing is too large to import: the block \"C\" inserted 2000000 times"};
    }
    void importOfNothingSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, dxf);
        QFETCH(QStringList, why);
        const QString path = app->dir() + QLatin1Char('/') + name;
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(dxf) == dxf.size());
        }
        MV_QGraphicsScene *scene = app->central()->currentScene;
        const int itemsBefore = scene->items().size();
        const int stepsBefore = scene->undoStack->count();

        PromptRecorder prompts;
        prompts.fileAnswers << QStringList{path};
        QSignalSpy finished(app->central()->dxfImportDispatch, &DxfImportDispatch::dxfImportFinished);
        app->menu()->addDXFAction->trigger();
        QVERIFY(finished.wait(20000));

        QCOMPARE(prompts.messages.size(), 1);
        const Prompt::Message &message = prompts.messages.first();
        QCOMPARE(message.title, QStringLiteral("Error"));
        QCOMPARE(message.textFormat, Qt::PlainText); // names from the file, shown as written
        const QString said = QStringLiteral("Nothing was added from the file \"%1\": nothing in it could be imported.")
                                 .arg(name);
        QVERIFY2(message.text.startsWith(said), qPrintable(message.text));
        // The reasons in full; a source's message whose end names more (the binary file's, the
        // refusal's) from its start.
        const QString reasons = QLatin1Char('\n') + why.join(QLatin1Char('\n'));
        if (reasons.endsWith(QLatin1Char('.')))
            QCOMPARE(message.text.mid(said.size()), reasons);
        else
            QVERIFY2(message.text.mid(said.size()).startsWith(reasons), qPrintable(message.text));
        QVERIFY2(!message.text.contains(QLatin1String("read so far")), qPrintable(message.text));
        QVERIFY(!app->central()->dxfImportDispatch->dxfWaitBox);
        QCOMPARE(scene->items().size(), itemsBefore);
        QCOMPARE(scene->undoStack->count(), stepsBefore);
    }

    // Every kind of entity that a file may hold and that is not drawn, and every reason an
    // entity of a drawn kind is left out, is named, alone, in paper space or in a block
    // inserted. Beside a LINE, imported through the window's Add DXF, the LINE comes in and one
    // message, once it is in, names the rest in the same words. (HATCH and DIMENSION were once
    // told "It has no entities to draw.", a WIPEOUT beside a POINT left unnamed, and an import
    // that drew anything said nothing of what it left out.)
    void everyKindLeftOutIsNamed_data()
    {
        QTest::addColumn<Groups>("entities");
        QTest::addColumn<Groups>("blocks");
        QTest::addColumn<QString>("leftOut"); // how many, of which kinds
        QTest::addColumn<QString>("why");
        auto row = [](const char *name, const Groups &entities, const QString &leftOut, const QString &why,
                      const Groups &blocks = {}) { QTest::newRow(name) << entities << blocks << leftOut << why; };
        auto notDrawn = [&row](const char *name, const QString &kind, const Groups &entities) {
            row(name, entities, QStringLiteral("1 entity (%1)").arg(kind),
                QStringLiteral("1 entity (%1) is of a kind that is not drawn.").arg(kind));
        };
        const Groups at{{8, "0"}, {10, "0"}, {20, "0"}};
        // kinds the library reads and hands to no callback the reader has
        notDrawn("HATCH", "HATCH", Groups{{0, "HATCH"}} + at + Groups{{2, "SOLID"}, {70, "1"}, {91, "0"}});
        notDrawn("DIMENSION", "DIMENSION", Groups{{0, "DIMENSION"}, {2, "*D1"}, {70, "1"}} + at);
        notDrawn("LEADER", "LEADER", Groups{{0, "LEADER"}, {8, "0"}, {76, "2"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "5"}});
        notDrawn("IMAGE", "IMAGE", Groups{{0, "IMAGE"}} + at + Groups{{11, "1"}, {22, "1"}, {13, "64"}, {23, "64"}});
        // kinds the library does not know
        for (const char *kind : {"WIPEOUT", "VIEWPORT", "MLINE", "REGION", "3DSOLID", "MULTILEADER", "ACAD_TABLE"})
            notDrawn(kind, kind, Groups{{0, kind}} + at);
        notDrawn("a kind of its own", "CUSTOM_THING", Groups{{0, "CUSTOM_THING"}, {1, "x"}});
        // kinds read as records that are not drawn
        notDrawn("POINT", "POINT", Groups{{0, "POINT"}} + at);
        notDrawn("RAY", "RAY", Groups{{0, "RAY"}} + at + Groups{{11, "1"}, {21, "0"}});
        notDrawn("XLINE", "XLINE", Groups{{0, "XLINE"}} + at + Groups{{11, "1"}, {21, "0"}});
        notDrawn("TRACE", "TRACE",
                 Groups{{0, "TRACE"}} + at + Groups{{11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}});
        notDrawn("3DFACE", "3DFACE",
                 Groups{{0, "3DFACE"}} + at + Groups{{11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}});
        notDrawn("POLYLINE mesh", "POLYLINE mesh",
                 {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "64"}, {71, "3"}, {72, "1"}, {0, "VERTEX"}, {8, "0"},
                  {10, "0"}, {20, "0"}, {70, "192"}, {0, "SEQEND"}, {8, "0"}});
        // drawn kinds left out for what they hold
        row("a LINE from \"nan\"", {{0, "LINE"}, {8, "0"}, {10, "nan"}, {20, "0"}, {11, "10"}, {21, "10"}},
            "1 entity (LINE)", "1 entity (LINE) has coordinates that are not numbers.");
        row("a CIRCLE too large to draw", {{0, "CIRCLE"}, {8, "0"}, {10, "1e300"}, {20, "0"}, {40, "1"}},
            "1 entity (CIRCLE)", "1 entity (CIRCLE) has coordinates too large to draw, such as 1e+300.");
        row("an LWPOLYLINE declaring -5 vertices", lwPolylineOfMinusFiveVertices, "1 entity (LWPOLYLINE)",
            "1 entity (LWPOLYLINE) has no vertices: it declares -5.");
        row("a SPLINE of degree 99", splineOfDegree("99"), "1 entity (SPLINE)",
            "1 entity (SPLINE) has a degree of 99, above the 25 that can be drawn.");
        // where they stand
        row("a VIEWPORT in paper space", Groups{{0, "VIEWPORT"}, {67, "1"}} + at, "1 entity (VIEWPORT)",
            "1 entity (VIEWPORT) is in paper space; only model space is imported.");
        row("LINEs in paper space", Groups{{0, "LINE"}, {67, "1"}} + at + Groups{{11, "1"}, {21, "1"}, {0, "LINE"}, {67, "1"}} + at
            + Groups{{11, "2"}, {21, "1"}},
            "2 entities (LINE)", "2 entities (LINE) are in paper space; only model space is imported.");
        row("a WIPEOUT beside a POINT", Groups{{0, "WIPEOUT"}} + at + Groups{{0, "POINT"}} + at, "2 entities (WIPEOUT, POINT)",
            "2 entities (WIPEOUT, POINT) are of kinds that are not drawn.");
        row("a HATCH in a block inserted", Groups{{0, "INSERT"}, {2, "H"}} + at, "2 entities (HATCH, INSERT)",
            "1 entity (HATCH) is of a kind that is not drawn.\n1 entity (INSERT) inserts the block \"H\", which draws nothing.",
            Groups{{0, "BLOCK"}, {8, "0"}, {2, "H"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "HATCH"}} + at
                + Groups{{2, "SOLID"}, {70, "1"}, {91, "0"}, {0, "ENDBLK"}, {8, "0"}});
        // a file names its kinds: a few are named, each in a few characters
        Groups many;
        for (int i = 0; i < 1000; ++i)
            many += {{0, "K" + QByteArray::number(i)}, {8, "0"}};
        const QString firstKinds = "K0, K1, K2, K3, K4, K5, K6, K7, K8, K9, K10, K11 and others";
        row("a thousand kinds of its own", many, "1000 entities (" + firstKinds + ")",
            "1000 entities (" + firstKinds + ") are of kinds that are not drawn.");
        notDrawn("a kind named in 1000 characters", QString(dxfKindNameLength, QLatin1Char('N')),
                 {{0, QByteArray(1000, 'N')}, {8, "0"}});
    }
    void everyKindLeftOutIsNamed()
    {
        QFETCH(Groups, entities);
        QFETCH(Groups, blocks);
        QFETCH(QString, leftOut);
        QFETCH(QString, why);
        const DxfImportResult alone = readText(QStringLiteral("kinds.dxf"), file({}, entities, blocks));
        QVERIFY(!alone.ok);
        QCOMPARE(alone.blocks.size(), 0);
        QCOMPARE(alone.error, nothingAdded(QStringLiteral("kinds.dxf"), why));

        // Beside a LINE, through the window.
        const Groups line{{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "4"}};
        const QString path = app->dir() + QStringLiteral("/kinds.dxf");
        {
            const QByteArray dxf = file({}, line + entities, blocks);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(dxf) == dxf.size());
        }
        MV_QGraphicsScene *scene = app->central()->currentScene;
        const QList<MV_PlotObject *> before = storedObjects(scene);
        PromptRecorder prompts;
        prompts.fileAnswers << QStringList{path};
        QSignalSpy finished(app->central()->dxfImportDispatch, &DxfImportDispatch::dxfImportFinished);
        app->menu()->addDXFAction->trigger();
        QVERIFY(finished.wait(20000));

        const QList<MV_PlotObject *> after = storedObjects(scene);
        QCOMPARE(after.size(), before.size() + 1);
        auto *group = qobject_cast<MV_GroupItem *>(after.last());
        QVERIFY(group);
        QCOMPARE(group->allChildren.size(), 1);
        // The LINE, 3 by 4 drawing units.
        auto *drawing = qobject_cast<MV_DrawingItem *>(group->allChildren.first());
        QVERIFY(drawing);
        const QRectF drawn = drawing->sceneTransform().mapRect(drawing->itemPath.boundingRect());
        QCOMPARE(qRound(drawn.width() / drawn.height() * 1000), 750);
        QCOMPARE(prompts.messages.size(), 1);
        const Prompt::Message &message = prompts.messages.first();
        QCOMPARE(message.icon, QMessageBox::Warning);
        QCOMPARE(message.textFormat, Qt::PlainText);
        QCOMPARE(message.text, QStringLiteral("Not everything in the file \"kinds.dxf\" could be imported: %1 %2 left out.\n%3")
                                   .arg(leftOut, leftOut.startsWith(QLatin1String("1 ")) ? "was" : "were", why));
    }

    // The library reads "nan" and "inf" as 0, which made a line that the file does not hold.
    // A drawn entity whose coordinates, or the radius, angles, bulges, knots, weights, scales
    // or height that make its shape, are NaN or infinite is left out and named, as one too
    // large to draw is. Each number of an entity of each drawn kind in turn, written "nan"
    // and "-inf"; the entity as written comes in; a NaN thickness changes no shape.
    void numbersNotFiniteLeaveTheirEntityOut_data()
    {
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<QString>("why"); // empty: the entity comes in
        for (const DrawnEntity &e : drawnEntities()) {
            QTest::addRow("%s as written", e.kind) << file({}, e.entity, e.blocks) << QString();
            // the numbers of the pairs before `end`
            auto each = [&](Groups &groups, int end, bool inBlock) {
                for (int i = 0; i < end; ++i) {
                    const int code = groups[i].first;
                    if (code < 10 || code > 59)
                        continue;
                    const QByteArray written = groups[i].second;
                    for (const char *value : {"nan", "-inf"}) {
                        groups[i].second = value;
                        const QString why = QStringLiteral("1 entity (%1) has coordinates %2.")
                                                .arg(e.kind, value[0] == 'n' ? QStringLiteral("that are not numbers")
                                                                             : QStringLiteral("too large to draw, such as -inf"));
                        QTest::addRow("%s: %s%d (pair %d) %s", e.kind, inBlock ? "its block's " : "", code, i, value)
                            << (inBlock ? file({}, e.entity, groups) : file({}, groups, e.blocks)) << why;
                    }
                    groups[i].second = written;
                }
            };
            Groups entity = e.entity;
            each(entity, entity.size(), false);
            // the base point of the block inserted: the pairs before its first entity
            Groups blocks = e.blocks;
            const auto firstEntity = std::find_if(blocks.begin() + 1, blocks.end(), [](const auto &g) { return g.first == 0; });
            each(blocks, int(firstEntity - blocks.begin()), true);
        }
        const Groups line{{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "5"}, {21, "6"}};
        for (const char *spelling : {"NaN", "-nan", " nan ", "nan(0x1)", "1.#QNAN", "-1.#IND"}) {
            Groups g = line;
            g[2].second = spelling;
            QTest::addRow("LINE: 10 %s", spelling) << file({}, g) << "1 entity (LINE) has coordinates that are not numbers.";
        }
        for (const char *spelling : {"INF", "+Infinity", "inf", "1.#INF"}) {
            Groups g = line;
            g[3].second = spelling;
            QTest::addRow("LINE: 20 %s", spelling) << file({}, g) << "1 entity (LINE) has coordinates too large to draw, such as inf.";
        }
        QTest::newRow("LINE: thickness nan") << file({}, line + Groups{{39, "nan"}}) << QString();
    }
    void numbersNotFiniteLeaveTheirEntityOut()
    {
        QFETCH(QByteArray, dxf);
        QFETCH(QString, why);
        const DxfImportResult r = readText(QStringLiteral("nan.dxf"), dxf);
        if (why.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.blocks.size(), 1);
            for (const QPainterPath &p : r.blocks[0].paths)
                QVERIFY(allFinite(p));
        } else {
            QCOMPARE(r.error, nothingAdded(QStringLiteral("nan.dxf"), why));
            QCOMPARE(r.blocks.size(), 0);
        }
    }

    // The source tells of "nan" in a file, and a receiver hears of records from elsewhere
    // too: a coordinate that is no number is named as such.
    void coordinatesThatAreNoNumbersAreNamed()
    {
        MV_DXF_Reader reader(QStringLiteral("/somewhere/nan.dxf"));
        const double nan = std::nan("");
        reader.addLine({QPointF(nan, 0), QPointF(1, 1)});
        reader.addCircle({QPointF(0, 0), nan});
        reader.finish();
        QCOMPARE(reader.nothingImportedMessage(QString()),
                 QStringLiteral("Nothing was added from the file \"nan.dxf\": nothing in it could be imported.\n"
                                "2 entities (LINE, CIRCLE) have coordinates that are not numbers."));
    }
};

VT_REGISTER_TEST(TestDxfNothingImported);
#include "tst_dxfnothingimported.moc"
