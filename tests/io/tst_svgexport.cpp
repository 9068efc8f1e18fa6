/*
 * Checks SVG export by measuring the drawing worked out for it, by looking for text in the files
 * written, and by reading one file back through the importer. The tests that export build a scene
 * of their own, select objects in it, put a file name into a prompt recorder and then call the
 * dispatcher, so the save runs without a user. Afterwards they look at the file on disk or at the
 * messages the recorder kept.
 */
#include "controller/importdispatch_svgimage.h"
#include "io/svgexport.h"
#include "io/svgparser.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_svgsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

QPainterPath rect(double x, double y, double w, double h)
{
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

QString fileText(const QString &fileName)
{
    // A file that can't be opened gives an empty string, so the caller's checks for expected text
    // fail.
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Largest distance between points of the two paths at the same fraction of their length.
double largestGap(const QPainterPath &a, const QPainterPath &b)
{
    double worst = 0;
    // Both ends are included, so 201 points are compared. Dividing by 200.0 keeps the fractions;
    // integer division would give 0 up to the last step. Both paths have to run through their
    // subpaths in the same order and direction, or equal shapes would show a large gap.
    for (int i = 0; i <= 200; ++i) {
        const QPointF p = a.pointAtPercent(i / 200.0), q = b.pointAtPercent(i / 200.0);
        worst = std::max(worst, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
    return worst;
}

} // namespace

class TestSvgExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        svgtest::quietDebugOutput(true);
    }
    void cleanupTestCase()
    {
        svgtest::quietDebugOutput(false);
    }

    void drawingPlacementAndSize()
    {
        const SvgExportDrawing d = svgExportDrawing(rect(5, 7, 10, 20), 1.0);
        // The size has room for 0.5 on each side and is rounded up: (10 + 1) * 3.78 = 41.58 gives
        // 42, and (20 + 1) * 3.78 = 79.38 gives 80.
        QCOMPARE(d.size, QSize(42, 80));
        const QRectF r = d.drawing.boundingRect();
        // The rectangle's own corner at 5, 7 is gone: the outline starts at the margin, 0.5 * 3.78
        // = 1.89, on both axes.
        QVERIFY(qAbs(r.x() - 1.89) < 1e-9 && qAbs(r.y() - 1.89) < 1e-9);
        QVERIFY(qAbs(r.width() - 37.8) < 1e-9 && qAbs(r.height() - 75.6) < 1e-9);
    }

    void rectangleFile()
    {
        svgtest::DispatchScene s;
        // The item stands away from the origin, yet the viewBox expected below still starts at 0 0
        // and has the size of the shape alone.
        s.addSelected(new MV_DrawingItem(rect(0, 0, 10, 20), "Rect", QTransform::fromTranslate(30, 40)));
        QTemporaryDir dir;
        PromptRecorder rec;
        // The answer has no suffix; the file looked for below is out.svg.
        rec.fileAnswers << QStringList{dir.filePath("out")};
        s.dispatch.saveAsCurrentDocumentSVGToFile();

        const QString file = dir.filePath("out.svg");
        QVERIFY(QFile::exists(file));
        QVERIFY(rec.sawText("Successfully exported objects to " + file + "."));
        QCOMPARE(rec.fileRequests.size(), 1);
        QCOMPARE(rec.fileRequests.first().caption, QStringLiteral("Save SVG File"));
        QCOMPARE(rec.fileRequests.first().filter, QStringLiteral("SVG File (*.svg);;All Files (*)"));
        const QString svg = fileText(file);
        QVERIFY2(svg.contains("viewBox=\"0 0 42 80\""), qPrintable(svg));
        QVERIFY(svg.contains("<title>out.svg</title>"));
        QVERIFY(svg.contains("stroke=\"#000000\""));
        QVERIFY(svg.contains("fill=\"none\""));
    }

    void capitalSuffixGetsSvgAppended()
    {
        svgtest::DispatchScene s;
        s.addSelected(new MV_DrawingItem(rect(0, 0, 1, 1), "Rect", QTransform()));
        QTemporaryDir dir;
        PromptRecorder rec;
        // The suffix test minds case: .SVG doesn't count as .svg, so a second suffix is added.
        rec.fileAnswers << QStringList{dir.filePath("A.SVG")};
        s.dispatch.saveAsCurrentDocumentSVGToFile();
        QVERIFY(QFile::exists(dir.filePath("A.SVG.svg")));
    }

    void nothingToExport_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("title");
        // An empty selection and a selection with nothing to draw as outlines end in different
        // messages, and neither leaves a file.
        QTest::newRow("no selection") << false << "No Selection";
        QTest::newRow("only an image") << true << "Export Failed";
    }
    void nothingToExport()
    {
        QFETCH(bool, withImage);
        QFETCH(QString, title);
        svgtest::DispatchScene s;
        if (withImage) {
            QImage image(10, 10, QImage::Format_Grayscale8);
            image.fill(0);
            s.addSelected(new MV_ImageItem(image, "img.png", QTransform()));
        }
        QTemporaryDir dir;
        PromptRecorder rec;
        rec.fileAnswers << QStringList{dir.filePath("out.svg")};
        s.dispatch.saveAsCurrentDocumentSVGToFile();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().title, title);
        QVERIFY(!QFile::exists(dir.filePath("out.svg")));
    }

    void unwritableFileFails()
    {
        svgtest::DispatchScene s;
        s.addSelected(new MV_DrawingItem(rect(0, 0, 1, 1), "Rect", QTransform()));
        PromptRecorder rec;
        // The folder doesn't exist, so the file can't be created although the selection is valid.
        rec.fileAnswers << QStringList{"/nonexistent-dir/x/out.svg"};
        s.dispatch.saveAsCurrentDocumentSVGToFile();
        QVERIFY(rec.sawText("No objects were successfully exported."));
    }

    // What the export writes, the import reads back as the same outlines: moved to
    // the file's corner and scaled by 3.78 units per mm read as 96 units per inch.
    void readBackByImport()
    {
        svgtest::DispatchScene s;
        QPainterPath shape;
        shape.moveTo(0, 0);
        shape.lineTo(30, 5);
        shape.cubicTo(40, 20, 10, 30, 0, 25);
        shape.closeSubpath();
        shape.addEllipse(QRectF(5, 5, 8, 4));
        auto *a = new MV_DrawingItem(shape, "Shape", QTransform::fromTranslate(12, 34));
        // The rotation acts first, about the rectangle's own corner, and the move after it, so the
        // export has to apply a full transform and not just an offset.
        auto *b = new MV_DrawingItem(rect(0, 0, 10, 20), "Rect", QTransform().translate(60, 10).rotate(30));
        s.addSelected(a);
        s.addSelected(b);
        QTemporaryDir dir;
        PromptRecorder rec;
        rec.fileAnswers << QStringList{dir.filePath("round.svg")};
        s.dispatch.saveAsCurrentDocumentSVGToFile();

        QString error;
        const QList<QPainterPath> read = SVGParser::parseSvgFile(dir.filePath("round.svg"), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QPainterPath imported;
        for (const QPainterPath &p : read)
            imported.addPath(p);

        const QPainterPath combined = combinedScenePath(s.scene->selectionList);
        const QRectF r = combined.boundingRect();
        // 3.78 * 25.4 / 96 is 1.000125, so the outlines come back very slightly larger than they
        // were drawn.
        const double factor = svgExportUnitsPerMm * 25.4 / 96.0;
        // With Qt the left factor acts first: the corner moves to 0.5, 0.5, and that margin is
        // then scaled along with the shape.
        const QPainterPath expected = (QTransform::fromTranslate(-(r.x() - 0.5), -(r.y() - 0.5))
                                       * QTransform::fromScale(factor, factor)).map(combined);
        const QRectF got = imported.boundingRect(), want = expected.boundingRect();
        QVERIFY2(qAbs(got.left() - want.left()) < 0.01 && qAbs(got.top() - want.top()) < 0.01
                     && qAbs(got.width() - want.width()) < 0.01 && qAbs(got.height() - want.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        // Equal bounds could hide curves turned into lines; the element count and the distance
        // along the paths rule that out.
        QCOMPARE(imported.elementCount(), expected.elementCount());
        QVERIFY2(largestGap(imported, expected) < 0.01, qPrintable(QString::number(largestGap(imported, expected))));
    }
};
VT_REGISTER_TEST(TestSvgExport);
#include "tst_svgexport.moc"
