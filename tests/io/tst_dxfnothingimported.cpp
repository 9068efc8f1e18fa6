// A DXF import that brings in nothing says so: one message that names the file, says that
// nothing in it could be imported and why, as far as the read knows; nothing is added to the
// document and no undo step is made. Each file is imported as the user imports it, through
// the window's "Add DXF" with the file dialog answered. (Damaged files once came in as
// nothing without a word.)
#include "../controller/tst_controllerfixture.h"
#include "controller/importdispatch_dxf.h"
#include "io/dxfreader.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"
#include "widgets/mv_qaction.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <cmath>

using namespace dxftest;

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

    // The library reads "nan" as 0, but a receiver hears of records from elsewhere too: a
    // coordinate that is no number is named as such.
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
