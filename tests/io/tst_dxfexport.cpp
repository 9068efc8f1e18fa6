// DXF export: entity counts, upright y, header variables, and our own round trip.
#include "io/dxfexport.h"
#include "io/dxfreader.h"
#include "model/mv_drawingitem.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives an empty list, so the callers' comparisons fail on missing
// text. When the file ends in a line break, the last entry is an empty string.
QStringList lines(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n');
}

// Values of the given group code that follow each LINE entity.
QList<double> lineValues(const QStringList &l, int code)
{
    QList<double> v;
    bool inLine = false;
    // Code and value lines alternate, so the loop moves in pairs; the bound drops the empty entry
    // after the final line break.
    for (int i = 0; i + 1 < l.size(); i += 2) {
        const int c = l[i].trimmed().toInt();
        // Group 0 opens the next entity or section mark, so values count only from a LINE up to
        // the following 0.
        if (c == 0)
            inLine = l[i + 1] == "LINE";
        else if (inLine && c == code)
            v << l[i + 1].toDouble();
    }
    return v;
}

} // namespace

class TestDxfExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void entityCounts_data()
    {
        QTest::addColumn<bool>("circle");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("rectangle") << false << 4;
        // Qt builds an ellipse from four cubic curves, so 400 lines mean 100 for each curve.
        QTest::newRow("circle") << true << 400;
    }
    void entityCounts()
    {
        QFETCH(bool, circle);
        QFETCH(int, lineCount);
        QPainterPath path;
        if (circle)
            path.addEllipse(QRectF(0, 0, 30, 30));
        else
            path.addRect(QRectF(0, 0, 10, 20));
        // kept in the output folder for tests/data/dxf/audit_export.py
        QDir().mkpath(vt::testOutputDir());
        // Each row has its own file name, so both exports remain for the script.
        const QString file = vt::testOutputDir() + (circle ? "/export-circle.dxf" : "/export-rectangle.dxf");
        QVERIFY(exportPathToDXF(path, file, "plot", 7));
        const QStringList l = lines(file);
        QCOMPARE(l.count("LINE"), lineCount);
        QCOMPARE(l.count("ENDSEC"), 3);
        // The final line break leaves an empty last entry, which puts EOF second to last.
        QCOMPARE(l.value(l.size() - 2), QString("EOF"));
        // z fields are 0.0 on every line
        QCOMPARE(l.count("0.0"), 2 * lineCount);
    }

    void headerCarriesExtentsAndUnits()
    {
        QPainterPath rect;
        rect.addRect(QRectF(0, 0, 10, 20));
        const QString file = dir.filePath("header.dxf");
        QVERIFY(exportPathToDXF(rect, file, "plot", 7));
        const QStringList l = lines(file);
        const int units = l.indexOf("$INSUNITS");
        QVERIFY(units > 0);
        // The name is followed by a group code line and then the value, hence the offset of 2.
        QCOMPARE(l.value(units + 2), QString("4"));
        const int extMax = l.indexOf("$EXTMAX");
        QCOMPARE(l.value(extMax + 2), QString("10"));
        // The y of the extents comes one code and value pair after the x, so at 4 instead of 2.
        QCOMPARE(l.value(extMax + 4), QString("20"));
        const int seed = l.indexOf("$HANDSEED");
        QVERIFY(QRegularExpression("^[0-9A-F]{8}$").match(l.value(seed + 2)).hasMatch());
    }

    void yIsWrittenUpright()
    {
        // a line near the top of the canvas (small y) ends up near the top in y-up terms
        QPainterPath p;
        // The two lines differ in length and height, and each is level, so its start alone tells
        // its y.
        p.moveTo(0, 0);
        p.lineTo(10, 0);
        p.moveTo(0, 20);
        p.lineTo(5, 20);
        const QString file = dir.filePath("upright.dxf");
        QVERIFY(exportPathToDXF(p, file, "plot", 7));
        const QList<double> y = lineValues(lines(file), 20);
        // Within a drawing 20 high, y is written as 20 - y: the line at 0 comes out at 20 and the
        // one at 20 comes out at 0, in path order.
        QCOMPARE(y, QList<double>({20, 0}));
    }

    void roundTripStaysUpright()
    {
        // The corner at (40, 10) lies off the middle height of 20, so a flipped result would put
        // it at (40, 30).
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(40, 0);
        p.lineTo(40, 10);
        p.moveTo(0, 30);
        p.cubicTo(10, 30, 10, 40, 20, 40);
        const QString file = dir.filePath("roundtrip.dxf");
        QVERIFY(exportPathToDXF(p, file, "plot", 7));
        const DxfImportResult r = MV_DXF_Reader::readFile(file);
        QVERIFY(r.ok);
        QRectF b;
        // Uniting with a null rectangle returns the other one, so b needs no starting value.
        for (const auto &block : r.blocks)
            for (const QPainterPath &q : block.paths)
                b |= q.boundingRect();
        // Size alone would not show a flip, since the mirrored shape is also 40 by 40; the corner
        // search below settles that.
        QVERIFY(std::abs(b.width() - 40) < 1e-3);
        QVERIFY(std::abs(b.height() - 40) < 1e-3);
        // the open polyline's corner (40, 10) comes back where it was
        bool found = false;
        for (const auto &block : r.blocks)
            for (const QPainterPath &q : block.paths)
                for (int i = 0; i < q.elementCount(); ++i)
                    found = found || QLineF(q.elementAt(i), QPointF(40, 10)).length() < 1e-3;
        QVERIFY(found);
    }

    void selectedItemsAreMovedToOrigin()
    {
        QGraphicsScene scene;
        QPainterPath rect;
        rect.addRect(QRectF(0, 0, 10, 20));
        auto *item = new MV_DrawingItem(rect, "r", QTransform::fromTranslate(50, 30));
        scene.addItem(item);
        // The item sits at (50, 30) in the scene; the exported path loses that offset but keeps
        // its size of 10 by 20.
        const QPainterPath p = dxfExportPathOfItems({item});
        QCOMPARE(p.boundingRect(), QRectF(0, 0, 10, 20));
    }

    void unwritableFileFails()
    {
        QPainterPath rect;
        rect.addRect(QRectF(0, 0, 1, 1));
        // Opening a file for writing does not create its folders, so the export has to report
        // failure through its return value.
        QVERIFY(!exportPathToDXF(rect, "/nonexistent/folder/out.dxf", "plot", 7));
    }
};

VT_REGISTER_TEST(TestDxfExport);
#include "tst_dxfexport.moc"
