// Text objects become a filled outline group (areas checked against the font file read with
// fontTools, holes checked in the job stream) or greyscale images at 30 pixels per unit.
#include "toolsfixture.h"
#include "app/maincentralwidget.h"
#include "heldwork.h"
#include "job/performer.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "textoutline_reference.h"
#include "geometry/textconversion.h"
#include "tools/toppanel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUndoStack>
#include <QtMath>
#include <algorithm>

using namespace textconversion;

namespace {

// Checks text conversion from two sides: directly, by giving contours and documents to the
// conversion functions, and through the application, by selecting text objects and clicking the
// text tool buttons. Fills are judged by counting pixels rather than comparing path points, since
// paths with different points can cover the same region. The application tests share one fixture
// and read the undo count before a click: its change tells that a result has arrived, and an
// unchanged count that none was made. The helpers ahead of the class measure areas, ink bounds and
// machine hatching, so one glyph can be compared in the font, on the canvas and in the job.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
// A collection file holds several faces, so the path alone does not settle which one is meant; the
// family name goes along with it to the area script.
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

// Filled area of a path by counting the pixels it covers at `perUnit` pixels per unit.
double rasterArea(const QPainterPath &path, double perUnit)
{
    const QRectF box = path.boundingRect();
    // Four extra pixels leave a margin of two on each side, so edge pixels are not cut off. A 10
    // by 10 box at 20 pixels per unit gives an image of 204 by 204.
    QImage image(int(box.width() * perUnit) + 4, int(box.height() * perUnit) + 4, QImage::Format_Grayscale8);
    image.fill(0);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.scale(perUnit, perUnit);
        // The scale is already set, so this shift is in path units: 2 / perUnit units are the two
        // margin pixels.
        painter.translate(-box.topLeft() + QPointF(2 / perUnit, 2 / perUnit));
        painter.fillPath(path, Qt::white);
    }
    // Without antialiasing each pixel is either 0 or 255, so the threshold simply separates
    // covered from uncovered.
    qint64 covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            covered += line[x] > 127;
    }
    // One pixel covers 1 / perUnit² square units: 25600 covered pixels at 20 per unit are 25600 /
    // 400 = 64.
    return covered / (perUnit * perUnit);
}

// The path filled black on white, kept for people to look at.
void saveFilled(const QPainterPath &path, double perUnit, const QString &name)
{
    // One unit of white is left around the shape on each side.
    const QRectF box = path.boundingRect().adjusted(-1, -1, 1, 1);
    QImage image(int(box.width() * perUnit), int(box.height() * perUnit), QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(perUnit, perUnit);
        painter.translate(-box.topLeft());
        painter.fillPath(path, Qt::black);
    }
    image.save(QDir(vt::testOutputDir()).filePath(name));
}

// Pixels where two paths' fills differ, drawn over the same area, and pixels either one covers.
QPair<int, int> differingPixels(const QPainterPath &a, const QPainterPath &b, const QRectF &area, double perUnit)
{
    // Both paths are drawn with the same origin and scale, so equal row and column mean the same
    // place. Anything outside the area is cut off and not compared, so the caller has to pass an
    // area that holds both shapes.
    auto draw = [&](const QPainterPath &path) {
        QImage image(int(area.width() * perUnit), int(area.height() * perUnit), QImage::Format_Grayscale8);
        image.fill(0);
        QPainter painter(&image);
        painter.scale(perUnit, perUnit);
        painter.translate(-area.topLeft());
        painter.fillPath(path, Qt::white);
        return image;
    };
    const QImage x = draw(a);
    const QImage y = draw(b);
    int differ = 0;
    int covered = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const bool inX = x.constScanLine(row)[col] > 127;
            const bool inY = y.constScanLine(row)[col] > 127;
            // The first count takes pixels covered by exactly one path, the second those covered
            // by either. The caller can thus set its tolerance in proportion to the size of the
            // drawing.
            differ += inX != inY;
            covered += inX || inY;
        }
    return {differ, covered};
}

// A closed contour of five points, the first repeated at the end; square(2, 8) has sides of 6 and
// an area of 36.
QPolygonF square(double from, double to)
{
    return QPolygonF(QVector<QPointF>{{from, from}, {to, from}, {to, to}, {from, to}, {from, from}});
}

// Works on its own copy of the polygon. The shape stays the same and only the direction of travel
// changes, which turns the sign of its winding.
QPolygonF reversed(QPolygonF polygon)
{
    std::reverse(polygon.begin(), polygon.end());
    return polygon;
}

// Gives points + 1 vertices: the last index comes to the full turn and so closes the contour on
// its starting point, up to rounding.
QPolygonF circle(const QPointF &center, double radius, int points)
{
    QPolygonF polygon;
    for (int i = 0; i <= points; ++i) {
        const double a = 2 * M_PI * i / points;
        polygon << center + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    return polygon;
}

// Tries the system interpreter before the one on the PATH, as fontTools may be installed for only
// one of them. The import itself is the probe: an interpreter without the module ends with a
// non-zero exit code and is passed over.
QString findFontToolsPython()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isExecutable())
            continue;
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import fontTools")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

// An interpreter that has fontTools, or empty.
QString fontToolsPython()
{
    // The static keeps the answer for the whole run, an empty one included, so the interpreters
    // are probed once and not for every data row.
    static const QString python = findFontToolsPython();
    return python;
}

// Area the font file gives the glyphs of the text at `emSize` units per em; negative on failure.
double fontToolsArea(const QString &python, const QString &fontFile, const QString &family, double emSize,
                     const QString &text, QString *error)
{
    const QString script = QDir(vt::testDataDir()).filePath(QStringLiteral("../tools/glyph_area.py"));
    QProcess process;
    process.start(python, {script, fontFile, family, QString::number(emSize), text});
    // On a timeout or a non-zero exit code the script's error output becomes the message the test
    // shows. Output that is no number turns into 0 below, which the caller's check for a positive
    // area rejects as well.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return -1;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble();
}

// Hatched area of the fill blocks of a run stream: every row's segments times the row pitch.
double hatchedArea(const QString &stream, double pitch, int *rowsWithGaps)
{
    // A stream that cannot be decoded ends the whole test process, since any area taken from it
    // would mean nothing.
    const streamdecoder::Result result = streamdecoder::decode(stream);
    if (!result.ok)
        qFatal("stream does not decode: %s", qPrintable(result.describe()));
    double area = 0;
    *rowsWithGaps = 0;
    // Only fill blocks count towards the area; cutting lines in the same stream add nothing.
    for (const streamdecoder::Block &block : result.blocks) {
        if (block.kind != streamdecoder::Block::Fill)
            continue;
        // Each row stands for a strip one pitch high: 20 mm of segments at a pitch of 0.1 mm add 2
        // mm². A row in more than one segment has a gap, which may be a hole in a glyph or the
        // space between two letters.
        for (const streamdecoder::Row &row : block.fill.rows) {
            for (const auto &segment : row.segments)
                area += (segment.second - segment.first) * pitch;
            *rowsWithGaps += row.segments.size() > 1;
        }
    }
    return area;
}

// Runs a real job with this object as its only entry and returns the complete stream. The call
// blocks until the performer is done, and a run longer than a minute ends the test process.
QString runStream(MV_PlotObject *object)
{
    Performer performer;
    performer.setRunList({object});
    performer.start();
    if (!performer.wait(60000))
        qFatal("performer did not finish");
    // Delivers the events already posted to this thread while the performer still exists, before
    // its data is read.
    QCoreApplication::sendPostedEvents();
    return performer.fullRunData;
}

// Where the canvas paints a text object's ink, in scene millimetres: the document's canvas drawn
// at `perMm` pixels per millimetre with the object and without it, and the pixels that differ.
// A bound is taken at the middle of its pixel, so it is within half a pixel of the ink's edge.
QRectF paintedInkBounds(MV_QGraphicsScene *scene, MV_PlotObject *object, double perMm)
{
    // The margin of 2 mm catches ink that reaches beyond the object's own bounding rectangle.
    const QRectF area = object->sceneBoundingRect().adjusted(-2, -2, 2, 2);
    const QSize pixels(qCeil(area.width() * perMm), qCeil(area.height() * perMm));
    auto draw = [&] {
        QImage image(pixels, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The source rectangle is worked out from the rounded-up pixel size and not taken from the
        // area, so the scale is exactly perMm. An area 10.01 mm wide at 25 pixels per mm gives 251
        // pixels, which show 10.04 mm.
        scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)),
                      QRectF(area.topLeft(), QSizeF(pixels.width() / perMm, pixels.height() / perMm)));
        return image;
    };
    // Opacity 0 keeps the object from being painted while it stays in the scene and counts as
    // visible. The old value is put back before the second drawing, so the object leaves this
    // function as it came.
    const double opacity = object->opacity();
    object->setOpacity(0);
    const QImage without = draw();
    object->setOpacity(opacity);
    const QImage with = draw();
    // The bounds start inside out, so the first differing pixel sets all four. A right bound still
    // at -1 means that no pixel differed.
    int left = pixels.width(), top = pixels.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *a = with.constScanLine(y);
        const uchar *b = without.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            // Any difference counts, even the faint grey of an antialiased edge, so the bounds
            // take in pixels the ink only touches.
            if (a[x] == b[x])
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    // An object that paints nothing gives a null rectangle, which the caller has to check for
    // before comparing edges.
    if (right < 0)
        return QRectF();
    // At 25 pixels per mm, ink from column 10 to column 60 starts 10.5 / 25 = 0.42 mm from the
    // area's left side and is 50 / 25 = 2 mm wide, measured between pixel middles.
    return QRectF(area.left() + (left + 0.5) / perMm, area.top() + (top + 0.5) / perMm, (right - left) / perMm,
                  (bottom - top) / perMm);
}

QString describe(const QRectF &r)
{
    return QString("X %1 Y %2 W %3 H %4").arg(r.x(), 0, 'f', 3).arg(r.y(), 0, 'f', 3).arg(r.width(), 0, 'f', 3)
        .arg(r.height(), 0, 'f', 3);
}

} // namespace

// One application fixture serves the whole class. Qt Test calls init before every test function
// and every data row, so each starts from a reset document; functions ending in _data supply the
// rows of the test they are named after.
class TestTextConversion : public QObject
{
    Q_OBJECT
    std::unique_ptr<ToolsFixture> app;

    // Asks the fixture each time instead of keeping a pointer, because the current scene changes
    // when a test opens or closes a document.
    MV_QGraphicsScene *scene() const { return app->scene(); }
    TextToolsTopFrame *frame() const { return app->textTools(); }
    // A text object in the family at `pixelSize` document units per em, shown at `scale` mm per unit.
    MV_TextItem *addText(const QString &text, const QString &family, int pixelSize, double scale,
                         const QPointF &at)
    {
        // Scaling acts on a point before the shift does: with scale 0.2 and position (30, 40), the
        // text point (100, 0) lands at (50, 40).
        QTransform transform;
        transform.translate(at.x(), at.y());
        transform.scale(scale, scale);
        MV_TextItem *item = scene()->addTextItem(text, QStringLiteral("Text"), transform);
        QFont font(family);
        // A size in pixels makes the em an exact number of document units, whatever the screen's
        // resolution; a point size would depend on it.
        font.setPixelSize(pixelSize);
        item->textItem->setFont(font);
        // Has to follow setFont, as the new font changes how wide the text runs.
        item->textItem->refitWidth();
        return item;
    }
    // Clicks the outline button and waits for the group made on the thread pool.
    MV_GroupItem *convertToOutline()
    {
        // Read before the click, since the new undo step is the only sign this function waits for.
        const int steps = scene()->undoStack->count();
        frame()->textToVectorBtn->click();
        // Waiting runs the event loop, through which the finished outline gets back to the scene.
        // A conversion that adds no step ends in a null pointer after a minute.
        if (!QTest::qWaitFor([&] { return scene()->undoStack->count() != steps; }, 60000))
            return nullptr;
        return selectedOutline();
    }
    // Gives null unless exactly one object is selected and it is a group. Tests that use it
    // therefore also check that the conversion leaves its result as the sole selection. The type
    // is checked before the cast, which does no check of its own.
    MV_GroupItem *selectedOutline() const
    {
        const QList<QGraphicsItem *> selected = scene()->selectionList;
        if (selected.size() != 1 || selected.first()->type() != ItemType::Group)
            return nullptr;
        return static_cast<MV_GroupItem *>(selected.first());
    }

private slots:
    void initTestCase() { app.reset(new ToolsFixture); }
    void cleanupTestCase() { app.reset(); }
    void init() { app->resetDocument(); }

    // The font file and the family must name the same face: fontTools reads the file, while Qt
    // finds its font by the family name.
    void outlineAreaMatchesTheFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fontFile");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("holes");
        QTest::newRow("O") << "O" << kDejaVu << "DejaVu Sans" << true;
        QTest::newRow("8") << "8" << kDejaVu << "DejaVu Sans" << true;
        // A letter inside the hole of a ring keeps its own shape and hole.
        QTest::newRow("registered sign") << QStringLiteral("\u00AE") << kDejaVu << "DejaVu Sans" << true;
        QTest::newRow("Hello") << "Hello" << kDejaVu << "DejaVu Sans" << true;
        // Strokes inside a frame, which is itself a ring.
        QTest::newRow("CJK country") << QStringLiteral("\u56FD") << kNotoCjk << "Noto Sans CJK SC" << true;
    }
    // Measures one area three ways: from the font file, from the outline on the canvas and from
    // the hatching of a job. A missing interpreter, font file or family skips the row instead of
    // failing it.
    void outlineAreaMatchesTheFont()
    {
        QFETCH(QString, text);
        QFETCH(QString, fontFile);
        QFETCH(QString, family);
        QFETCH(bool, holes);
        const QString python = fontToolsPython();
        if (python.isEmpty())
            QSKIP("no python3 with fontTools (python3-fonttools) found");
        if (!QFile::exists(fontFile))
            QSKIP(qPrintable(fontFile + " is not installed"));
        // QFontInfo tells which font Qt really matched. With a substitute the outline would show
        // other glyphs than the file, and the areas could not agree.
        if (QFontInfo(QFont(family)).family() != family)
            QSKIP(qPrintable(family + " is not available to Qt"));
        QString error;
        const double fontArea = fontToolsArea(python, fontFile, family, 100, text, &error);
        QVERIFY2(fontArea > 0, qPrintable(error));

        // 100 units per em, 0.2 mm per unit: glyphs about 20 mm high.
        MV_TextItem *item = addText(text, family, 100, 0.2, QPointF(30, 40));
        scene()->selectItems({item});
        const int steps = scene()->undoStack->count();
        MV_GroupItem *group = convertToOutline();
        QVERIFY(group);
        QCOMPARE(group->name, QStringLiteral("Text Outline"));
        QCOMPARE(group->plotMode, 2);
        QCOMPARE(group->drawingChildren.size(), 1);
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        // The conversion adds the outline beside the text; the source object has to stay in the
        // scene and visible.
        QVERIFY(item->scene() == scene() && item->isVisible());
        MV_DrawingItem *outline = group->drawingChildren.first();
        // Mapped into the scene, the path is in millimetres, so its area can be compared with the
        // scaled font area.
        const QPainterPath path = outline->sceneTransform().map(outline->path());
        saveFilled(path, 20, QStringLiteral("text_outline_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
        // Areas scale with the square of the length: 4000 square units at 0.2 mm per unit are 4000
        // * 0.04 = 160 mm².
        const double expected = fontArea * 0.2 * 0.2;
        const double area = rasterArea(path, 20);
        QVERIFY2(qAbs(area - expected) <= 0.01 * expected,
                 qPrintable(QString("outline %1 mm2, font %2 mm2").arg(area).arg(expected)));

        // The machine fills the same area: the hatch rows skip the holes and cover the islands.
        group->setPlotMode(1);
        int rowsWithGaps = 0;
        // The pitch is about 0.096 mm. It has to match the row distance the job uses, because
        // hatchedArea multiplies every segment by it. The tolerance is twice that of the outline,
        // as rows sample the edges far more coarsely than pixels do.
        const double hatched = hatchedArea(runStream(group), 25.4 / 264, &rowsWithGaps);
        QVERIFY2(qAbs(hatched - expected) <= 0.02 * expected,
                 qPrintable(QString("hatched %1 mm2, font %2 mm2").arg(hatched).arg(expected)));
        QCOMPARE(rowsWithGaps > 0, holes);
    }

    // Each row gives contours, the area they should fill, and points inside and outside of it.
    // Contours are listed out of nesting order in some rows, so the result must not depend on the
    // order they arrive in.
    void filledOutlineOfContours_data()
    {
        QTest::addColumn<QList<QPolygonF>>("contours");
        QTest::addColumn<double>("area");
        QTest::addColumn<QList<QPointF>>("inside");
        QTest::addColumn<QList<QPointF>>("outside");
        QTest::newRow("square") << QList<QPolygonF>{square(0, 10)} << 100.0 << QList<QPointF>{{5, 5}}
                                << QList<QPointF>{{11, 5}};
        // The inner square is cut out: 100 - 36 = 64.
        QTest::newRow("square with a hole") << QList<QPolygonF>{square(0, 10), square(2, 8)} << 64.0
                                            << QList<QPointF>{{1, 1}} << QList<QPointF>{{5, 5}};
        // The same region with the inner contour reversed: what makes a hole is its place inside
        // another contour, not its direction.
        QTest::newRow("hole drawn the other way round") << QList<QPolygonF>{square(0, 10), reversed(square(2, 8))} << 64.0
                                                         << QList<QPointF>{{1, 1}} << QList<QPointF>{{5, 5}};
        // Ring and island alternate with depth: 100 - 36 + 4 = 68. The island comes first in the
        // list, ahead of the contours around it.
        QTest::newRow("island in the hole of a ring")
            << QList<QPolygonF>{square(4, 6), square(0, 10), square(2, 8)} << 68.0
            << QList<QPointF>{{5, 5}, {1, 1}} << QList<QPointF>{{3, 3}};
        // Four levels deep: 400 - 256 + 144 - 16 = 272.
        QTest::newRow("island with its own hole")
            << QList<QPolygonF>{square(8, 12), square(0, 20), square(4, 16), square(2, 18)} << 272.0
            << QList<QPointF>{{6, 6}, {1, 1}} << QList<QPointF>{{10, 10}, {3, 3}};
        // Shapes that cross without one holding the other are joined: 16 + 16 less the shared 2 by
        // 4 strip gives 24. A plain even-odd fill would leave that strip empty.
        QTest::newRow("overlapping shapes unite")
            << QList<QPolygonF>{square(0, 4), square(0, 4).translated(2, 0)} << 24.0 << QList<QPointF>{{3, 2}}
            << QList<QPointF>{{7, 2}};
        // If a copy counted as one more level of nesting, the hole would be filled or the square
        // would vanish; the area has to stay at 64.
        QTest::newRow("a contour and its exact copy count once")
            << QList<QPolygonF>{square(0, 10), square(0, 10), square(2, 8), square(2, 8)} << 64.0
            << QList<QPointF>{{1, 1}} << QList<QPointF>{{5, 5}};
        QTest::newRow("no contours") << QList<QPolygonF>{} << 0.0 << QList<QPointF>{} << QList<QPointF>{{0, 0}};
    }
    // The area is compared in whole square units, which absorbs the pixel error at the edges. The
    // points add what an area cannot tell: that the right parts are filled.
    void filledOutlineOfContours()
    {
        QFETCH(QList<QPolygonF>, contours);
        QFETCH(double, area);
        QFETCH(QList<QPointF>, inside);
        QFETCH(QList<QPointF>, outside);
        const QPainterPath outline = filledOutline(contours);
        QCOMPARE(qRound(rasterArea(outline, 20)), qRound(area));
        for (const QPointF &p : inside)
            QVERIFY(outline.contains(p));
        for (const QPointF &p : outside)
            QVERIFY(!outline.contains(p));
    }

    // The box test before the vertex test, the dropping of equal neighbours and the union in one
    // pass give the region of the plain form.
    void sameRegionAsThePlainForm()
    {
        // A fixed seed gives the same contours on every run, so a failing round can be repeated.
        QRandomGenerator random(24);
        for (int round = 0; round < 20; ++round) {
            QList<QPolygonF> contours;
            // Between 2 and 15 groups of contours. Centres lie between 0 and 100 and radii between
            // 2 and 32, so circles overlap often and nest by chance too.
            const int count = 2 + int(random.bounded(14));
            for (int i = 0; i < count; ++i) {
                const QPointF center(random.bounded(100.0), random.bounded(100.0));
                const double radius = 2 + random.bounded(30.0);
                contours << circle(center, radius, 12 + int(random.bounded(30)));
                // Often a contour inside it, sometimes one more inside that.
                if (random.bounded(2))
                    contours << circle(center, radius * 0.6, 16);
                // Drawn apart from the 0.6 circle above: with that one present this is an island
                // in its hole, without it a hole of the outer circle.
                if (random.bounded(3) == 0)
                    contours << circle(center, radius * 0.3, 10);
                // Now and then a stacked copy.
                if (random.bounded(5) == 0)
                    contours << contours.last();
            }
            const QPainterPath fast = filledOutline(contours);
            // The reference form gets the very same contours; its region is the expected one.
            const QPainterPath plain = textref::filledOutline(contours);
            // Boundary pixels may flip (the clipping works at 1/1000 unit); a lost or added shape
            // would change thousands.
            const QPair<int, int> pixels = differingPixels(fast, plain, QRectF(-40, -40, 180, 180), 4);
            // The compared area runs from -40 to 140 and so holds every circle, which reaches from
            // -32 to 132 at most. The allowance grows with the drawing: 200000 covered pixels
            // allow 20 + 200 = 220 to differ.
            QVERIFY2(pixels.first <= 20 + pixels.second / 1000,
                     qPrintable(QString("round %1: %2 of %3 pixels differ").arg(round).arg(pixels.first)
                                    .arg(pixels.second)));
        }
    }

    // The outline lies where the canvas paints the glyphs, whatever the text's size, lines,
    // alignment and transform: its bounds against the ink that the canvas paints for the text.
    void outlineLiesOnThePaintedGlyphs_data()
    {
        // The size is text and not a number because the test types it into the font size box.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("points");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QTransform>("transform");
        const QString one = QStringLiteral("Jog 8");
        const QString three = QStringLiteral("Ab\nLonger\nq8");
        const QTransform at = QTransform::fromTranslate(20, 30);
        // The rotation acts first, about the text's own origin, and the shift then carries the
        // turned text to its place.
        QTransform rotated;
        rotated.translate(80, 20);
        rotated.rotate(30);
        // Unequal factors for width and height show an outline that mixes up the axes or applies
        // one factor to both.
        QTransform scaled;
        scaled.translate(15, 25);
        scaled.scale(1.4, 0.6);
        QTest::newRow("one line, 48 pt") << one << "48" << false << at;
        QTest::newRow("one line, 9 pt") << one << "9" << false << at;
        QTest::newRow("three lines, 48 pt, centred") << three << "48" << true << at;
        QTest::newRow("three lines, 9 pt") << three << "9" << false << at;
        QTest::newRow("one line, 48 pt, rotated 30 degrees") << one << "48" << false << rotated;
        QTest::newRow("three lines, 9 pt, centred, rotated 30 degrees") << three << "9" << true << rotated;
        QTest::newRow("three lines, 48 pt, scaled") << three << "48" << false << scaled;
        QTest::newRow("one line, 9 pt, centred, scaled") << one << "9" << true << scaled;
    }
    void outlineLiesOnThePaintedGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(QString, points);
        QFETCH(bool, centred);
        QFETCH(QTransform, transform);
        // The window is exposed first, since the test goes on to type into its size box and click
        // its buttons.
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        MV_TextItem *item = scene()->addTextItem(text, QStringLiteral("Text"), transform);
        scene()->selectItems({item});
        // Formatted as a user does, from the text tools.
        QLineEdit *size = frame()->fontSizeCombo->lineEdit();
        // With the old size selected, the typed digits replace it instead of being added to it;
        // Return then commits the value.
        size->selectAll();
        QTest::keyClicks(size, points);
        QTest::keyClick(size, Qt::Key_Return);
        if (centred)
            frame()->centerAlignBtn->click();
        const QTextDocument *document = item->textItem->document();
        // The last block is looked at because a format that reached only the first line would
        // otherwise go unnoticed. The block count shows that every line break made a paragraph of
        // its own.
        QCOMPARE(document->lastBlock().begin().fragment().charFormat().fontPointSize(), points.toDouble());
        QCOMPARE(document->blockCount(), text.count('\n') + 1);
        QCOMPARE(bool(document->begin().blockFormat().alignment() & Qt::AlignHCenter), centred);
        // Measured unselected: anything the canvas paints along with the object counts as ink,
        // which would include marks drawn for a selection.
        scene()->clearSelection();
        const QRectF ink = paintedInkBounds(scene(), item, 25);
        QVERIFY(!ink.isEmpty());

        // Selected again, because the conversion works on the selection.
        scene()->selectItems({item});
        MV_GroupItem *group = convertToOutline();
        QVERIFY(group);
        MV_DrawingItem *outline = group->drawingChildren.first();
        // The path is mapped before its bounds are taken. Under a rotation, mapping the
        // untransformed bounds instead would give a larger box than the glyphs fill.
        const QRectF bounds = outline->sceneTransform().map(outline->path()).boundingRect();
        const QString figures = QString("outline %1, ink %2: left %3 top %4 right %5 bottom %6")
                                    .arg(describe(bounds), describe(ink))
                                    .arg(bounds.left() - ink.left(), 0, 'f', 3)
                                    .arg(bounds.top() - ink.top(), 0, 'f', 3)
                                    .arg(bounds.right() - ink.right(), 0, 'f', 3)
                                    .arg(bounds.bottom() - ink.bottom(), 0, 'f', 3);
        qInfo().noquote() << QTest::currentDataTag() << figures;
        // One pixel of the ink picture is 1 / 25 = 0.04 mm, so its half-pixel error of 0.02 mm
        // fits within this limit.
        const double mm = 0.05;
        QVERIFY2(qAbs(bounds.left() - ink.left()) <= mm && qAbs(bounds.top() - ink.top()) <= mm
                     && qAbs(bounds.right() - ink.right()) <= mm && qAbs(bounds.bottom() - ink.bottom()) <= mm,
                 qPrintable(figures));
    }

    // The glyph paths of a document cover what the document paints, wherever its layout puts the
    // glyphs: aligned lines, tabs, a justified paragraph wrapped and stretched, spacing, and the
    // lines of underlines, overlines and strike-outs.
    void glyphPathsCoverThePaintedText_data()
    {
        // The format column is a keyword read by the test: "spacing", "lines", or empty for plain
        // characters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("textWidth");
        QTest::addColumn<QString>("format");
        QTest::newRow("left") << "Hxq" << int(Qt::AlignLeft) << 300.0 << "";
        QTest::newRow("no alignment") << "Hxq" << 0 << 300.0 << "";
        QTest::newRow("centre") << "Hxq\nlonger line" << int(Qt::AlignCenter) << 300.0 << "";
        QTest::newRow("right") << "Hxq\nlonger line" << int(Qt::AlignRight) << 300.0 << "";
        QTest::newRow("leading tab and tabs between words") << "\tHxq\tB\nA\t\tC" << int(Qt::AlignLeft) << 400.0
                                                             << "";
        // The last line of a justified paragraph keeps its natural width, so the text has to wrap
        // for any line to be stretched; the narrow width sees to that.
        QTest::newRow("justified, wrapped") << "aaa bb cccc dd eee ff gggg" << int(Qt::AlignJustify) << 120.0 << "";
        QTest::newRow("wrapped at the text width") << "aaaa aaaa aaaa aaaa\nnext" << int(Qt::AlignLeft) << 60.0 << "";
        QTest::newRow("letter and word spacing") << "Hxq word" << int(Qt::AlignLeft) << 300.0 << "spacing";
        QTest::newRow("underline, overline, strike-out") << "Hxq\nunder" << int(Qt::AlignLeft) << 300.0 << "lines";
    }
    // Draws one document twice, once by Qt's own text painting and once by filling the glyph
    // paths, and compares the pixels. No scene or text object takes part, so a failure here points
    // to the glyph paths themselves.
    void glyphPathsCoverThePaintedText()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(double, textWidth);
        QFETCH(QString, format);
        QTextDocument document;
        QFont font("DejaVu Sans");
        font.setPixelSize(20);
        document.setDefaultFont(font);
        document.setPlainText(text);
        document.setTextWidth(textWidth);
        QTextCursor cursor(&document);
        // The whole document is selected so that both merges below reach every paragraph and
        // character.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        block.setAlignment(Qt::Alignment(alignment));
        cursor.mergeBlockFormat(block);
        QTextCharFormat chars;
        if (format == "spacing") {
            // Absolute spacing makes the 3 a distance in units; a percentage type would read it as
            // a share of the normal spacing.
            chars.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            chars.setFontLetterSpacing(3);
            chars.setFontWordSpacing(9);
        } else if (format == "lines") {
            chars.setFontUnderline(true);
            chars.setFontOverline(true);
            chars.setFontStrikeOut(true);
        }
        cursor.mergeCharFormat(chars);

        // Both drawn black on white at 8 pixels per unit.
        const double perUnit = 8;
        // The two extra pixels make up for rounding the size, so ink at the right and bottom edges
        // is not lost.
        const QSize pixels = (document.size() * perUnit).toSize() + QSize(2, 2);
        QImage painted(pixels, QImage::Format_Grayscale8);
        painted.fill(255);
        {
            QPainter painter(&painted);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            painter.scale(perUnit, perUnit);
            document.drawContents(&painter);
        }
        QImage filled(pixels, QImage::Format_Grayscale8);
        filled.fill(255);
        QPainterPath all;
        // Glyphs and the lines through them overlap within this one path. With the default
        // even-odd rule, a strike-out would turn white wherever it crosses a letter.
        all.setFillRule(Qt::WindingFill);
        for (const QPainterPath &path : documentGlyphPaths(&document))
            all.addPath(path);
        {
            QPainter painter(&filled);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(perUnit, perUnit);
            painter.fillPath(all, Qt::black);
        }
        int ink = 0;
        int differ = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            const uchar *a = painted.constScanLine(y);
            const uchar *b = filled.constScanLine(y);
            for (int x = 0; x < pixels.width(); ++x) {
                // Both pictures are antialiased, so a pixel counts as ink from half cover on;
                // lighter edge pixels do not enter the count.
                ink += a[x] < 128;
                differ += (a[x] < 128) != (b[x] < 128);
            }
        }
        // Edge pixels may round either way; a glyph or a line out of place changes hundreds.
        QVERIFY(ink > 500);
        // One pixel in a hundred may differ. The minimum of ink checked before it keeps two blank
        // pictures from passing as equal.
        QVERIFY2(differ <= ink / 100, qPrintable(QString("%1 of %2 ink pixels differ").arg(differ).arg(ink)));
    }

    // Three copies of one letter, two in the same place and one 2 mm to the right, are converted
    // in different selections. The area of a single outline is the measure for the others.
    void twoObjectsMakeOneOutline()
    {
        MV_TextItem *a = addText("O", "DejaVu Sans", 100, 0.1, QPointF(10, 10));
        MV_TextItem *b = addText("O", "DejaVu Sans", 100, 0.1, QPointF(10, 10));
        MV_TextItem *shifted = addText("O", "DejaVu Sans", 100, 0.1, QPointF(12, 10));
        scene()->selectItems({a});
        const QPainterPath single = convertToOutline()->drawingChildren.first()->path();
        // The conversion leaves its group selected; clearing that makes the two texts the whole of
        // the next selection.
        scene()->clearSelection();
        scene()->selectItems({a, b});
        // Two objects on top of each other give the glyph once.
        const QPainterPath stacked = convertToOutline()->drawingChildren.first()->path();
        QVERIFY(qAbs(rasterArea(stacked, 40) - rasterArea(single, 40)) < 0.01 * rasterArea(single, 40));
        scene()->clearSelection();
        scene()->selectItems({a, shifted});
        MV_GroupItem *merged = convertToOutline();
        QCOMPARE(merged->drawingChildren.size(), 1);
        const double mergedArea = rasterArea(merged->drawingChildren.first()->path(), 40);
        // The shift must add area, so the result is more than one letter, but the overlap counts
        // once, so it stays below two.
        QVERIFY(mergedArea > rasterArea(single, 40) * 1.05);
        QVERIFY(mergedArea < rasterArea(single, 40) * 2 * 0.99);
    }

    // The outline of a document closed while it is made is dropped, and closing stops the
    // work: nothing arrives, neither in the document now current nor in the closed one, whose
    // scene is still being freed (the outline once went there, with its undo step).
    void outlineOfAClosedDocumentIsDropped()
    {
        PromptRecorder prompts;
        // Queued before the close, which asks whether to save the changed document; the answer
        // lets it go on and throw the changes away.
        prompts.answers << QMessageBox::Discard;
        // The document that has to be current again after the close; it must end up with no undo
        // step and no selection.
        MV_QGraphicsScene *first = scene();
        app->central()->addNewDocument(QString());
        MV_TextItem *item = addText("Gone", "DejaVu Sans", 100, 0.1, QPointF(10, 10));
        scene()->selectItems({item});
        // The guarded pointer turns null once the scene is deleted, so the test can tell whether
        // the closed scene still exists.
        const QPointer<MV_QGraphicsScene> closing(scene());
        const int closingSteps = closing->undoStack->count();
        // Holds the conversion in the middle of its work, so the close is certain to come while
        // the outline is being made.
        HeldWork held;
        frame()->textToVectorBtn->click();
        QTRY_VERIFY(workHeld);
        // Sends the signal a click on the tab's close button gives, so the close takes the user's
        // path, the save question included.
        emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
        QCOMPARE(scene(), first);
        // Held until cancelled: a close that does not stop it fails here rather than hanging.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // Delivers whatever the stopped work may have posted while the closed scene is still there
        // to receive it. Its deferred deletion remains pending, which the next check confirms.
        QCoreApplication::sendPostedEvents();
        QVERIFY(closing);
        QCOMPARE(closing->undoStack->count(), closingSteps);
        for (QGraphicsItem *object : closing->items())
            QVERIFY(object->type() != ItemType::Group);
        // Deferred deletions have to be asked for by type here, as no event loop is running to
        // carry them out. The first document is checked after this, once the closed one has been
        // freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first->undoStack->count() == 0);
        QVERIFY(first->selectionList.isEmpty());
        // Only the question whether to save the closed document.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Question);
    }

    // The selection is a drawing without any text, so both buttons must leave the undo stack and
    // the selection as they were.
    void nothingWithoutSelectedText()
    {
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 10, 10));
        scene()->selectItems({rect});
        const int steps = scene()->undoStack->count();
        frame()->textToVectorBtn->click();
        frame()->textToImageBtn->click();
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(scene()->selectionList, QList<QGraphicsItem *>{rect});
    }

    // The conversion buttons are checkable: each click converts once and flips the button's look.
    void conversionButtonsConvertOncePerClick()
    {
        MV_TextItem *item = scene()->addTextItem("Hi", "Text", QTransform::fromTranslate(5, 5));
        scene()->selectItems({item});
        const int steps = scene()->undoStack->count();
        // This picture is small enough to be painted within the click, so the undo count can be
        // compared at once, without waiting.
        frame()->textToImageBtn->click();
        QVERIFY(frame()->textToImageBtn->isChecked());
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        // This click unchecks the button and must convert all the same; a handler acting only on
        // the checked state would add no second step.
        frame()->textToImageBtn->click();
        QVERIFY(!frame()->textToImageBtn->isChecked());
        QCOMPARE(scene()->undoStack->count(), steps + 2);
        QCOMPARE(scene()->undoStack->undoText(), QStringLiteral("Add Image"));
    }

    void imageSizes_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSize>("pixels");  // empty: no image is made
        QTest::newRow("40.4 x 10.6") << QSizeF(40.4, 10.6) << QSize(1200, 330);
        // Sides are rounded to whole units and then multiplied by 30: 40.4 gives 40 and 1200
        // pixels, 10.6 gives 11 and 330.
        QTest::newRow("sides rounded before scaling") << QSizeF(2.6, 0.6) << QSize(90, 30);
        // 2.6 gives 3 and 90 pixels, 0.6 gives 1 and 30. Scaling before rounding would give 78 by
        // 18.
        QTest::newRow("under half a unit wide") << QSizeF(0.4, 10) << QSize();
        // 0.4 rounds to 0, which would be a picture without columns.
        QTest::newRow("under half a unit high") << QSizeF(20, 0.3) << QSize();
        // 520 * 30 = 15600 pixels a side, or about 243 million in all.
        QTest::newRow("above 200 megapixels") << QSizeF(520, 520) << QSize();
    }
    void imageSizes()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSize, pixels);
        // An empty text without margins is exactly as wide as its text width.
        MV_TextItem *item = scene()->addTextItem("", "Text", QTransform::fromTranslate(5, 5));
        item->textItem->document()->setDocumentMargin(0);
        // An empty text would still be one line high, so a fixed height on the root frame brings
        // the object to the height under test.
        QTextFrame *root = item->textItem->document()->rootFrame();
        QTextFrameFormat box = root->frameFormat();
        box.setHeight(QTextLength(QTextLength::FixedLength, size.height()));
        root->setFrameFormat(box);
        item->textItem->setTextWidth(size.width());
        // The layout keeps sizes to 1/64 unit.
        QVERIFY(qAbs(item->boundingRect().width() - size.width()) < 0.02);
        QVERIFY(qAbs(item->boundingRect().height() - size.height()) < 0.02);
        scene()->selectItems({item});
        const int steps = scene()->undoStack->count();
        if (pixels.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Text to image: no picture"));
        // An expected message that does not come fails the test, so debug output has to be on
        // during the click. It is turned off again straight after, to keep it out of the other
        // tests.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        frame()->textToImageBtn->click();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        if (pixels.isEmpty()) {
            QCOMPARE(scene()->undoStack->count(), steps);
            return;
        }
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        QList<MV_ImageItem *> images;
        // The scene still holds the text object, so the pictures are picked out by type.
        for (QGraphicsItem *i : scene()->items())
            if (i->type() == ItemType::Image)
                images << static_cast<MV_ImageItem *>(i);
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first()->currentImage.size(), pixels);
    }

    // A text whose picture is large is painted a band of rows per turn of the event loop (the
    // window answers meanwhile), into the very pixels painting it at once gives; the picture
    // comes once all is painted.
    void aLargeTextPictureIsPaintedInBandsAsAtOnce()
    {
        MV_TextItem *item = addText(QStringLiteral("Wide letters\nin three\nlines of text"), "DejaVu Sans", 60, 1,
                                    QPointF(0, 0));
        const QSizeF size = item->boundingRect().size();
        const QSize pixels = textconversion::imageSize(size);
        // More than the pictures painted at once.
        QVERIFY(qint64(pixels.width()) * pixels.height() > 4000000);
        // Painted from the same document and size before the click, as the reference for the
        // picture made in bands.
        const QImage atOnce = textconversion::renderDocumentImage(item->textItem->document(), size);
        scene()->selectItems({item});
        const int steps = scene()->undoStack->count();
        frame()->textToImageBtn->click();
        // Not yet: painted in bands, turn by turn.
        QCOMPARE(scene()->undoStack->count(), steps);
        // Runs the event loop while it waits, which is what gives the bands their turns.
        QTRY_COMPARE_WITH_TIMEOUT(scene()->undoStack->count(), steps + 1, 60000);
        MV_ImageItem *picture = nullptr;
        for (QGraphicsItem *i : scene()->items())
            if (i->type() == ItemType::Image)
                picture = static_cast<MV_ImageItem *>(i);
        QVERIFY(picture);
        QCOMPARE(picture->currentImage.size(), pixels);
        // Compares the pixels of both pictures, so a band shifted by one row or a seam between
        // bands would show.
        QCOMPARE(picture->currentImage, atOnce);
    }

    // Each object gives its own picture, named by its text, placed over it (a shrunk object too),
    // black text on white; the objects themselves stay.
    void imagesOfSeveralObjects()
    {
        QTransform shrunk;
        shrunk.translate(50, 60);
        shrunk.scale(0.5, 0.5);
        MV_TextItem *a = addText("MMMMMM", "DejaVu Sans", 10, 1, QPointF(5, 5));
        MV_TextItem *b = addText("line one\nline two", "DejaVu Sans", 10, 1, QPointF(5, 30));
        MV_TextItem *c = addText("WWWWWW", "DejaVu Sans", 10, 1, QPointF(0, 0));
        // Replaces the transform set by addText, so this object is shown at half size at (50, 60).
        c->setTransform(shrunk);
        scene()->selectItems({a, b, c});
        const int steps = scene()->undoStack->count();
        frame()->textToImageBtn->click();
        // One undo step for each object, so each picture can be undone by itself.
        QCOMPARE(scene()->undoStack->count(), steps + 3);
        QCOMPARE(scene()->selectionList.size(), 3);
        // The three texts differ, so three entries show that no picture took another's name.
        QHash<QString, MV_ImageItem *> byName;
        for (QGraphicsItem *i : scene()->items())
            if (i->type() == ItemType::Image)
                byName.insert(static_cast<MV_ImageItem *>(i)->name, static_cast<MV_ImageItem *>(i));
        QCOMPARE(byName.size(), 3);
        for (MV_TextItem *text : {a, b, c}) {
            // The name is the whole text, line break included, as the lookup of the two-line
            // object needs.
            MV_ImageItem *image = byName.value(text->textItem->toPlainText());
            QVERIFY(image);
            QVERIFY(text->isVisible() && text->scene() == scene());
            const QRectF textRect = text->sceneBoundingRect();
            const QRectF imageRect = image->sceneBoundingRect();
            // Millimetres per text unit, read straight from the matrix; this works because none of
            // the objects is rotated.
            const double unit = text->sceneTransform().m11();
            // The top left corners must coincide, but each side may be off by half a unit, since
            // picture sizes are rounded to whole units. For the object at half size that is 0.25
            // mm.
            QVERIFY2(qAbs(imageRect.left() - textRect.left()) < 0.01 && qAbs(imageRect.top() - textRect.top()) < 0.01
                         && qAbs(imageRect.width() - textRect.width()) <= 0.5 * unit + 0.01
                         && qAbs(imageRect.height() - textRect.height()) <= 0.5 * unit + 0.01,
                     qPrintable(QString("text %1,%2 %3x%4 image %5,%6 %7x%8").arg(textRect.x()).arg(textRect.y())
                                    .arg(textRect.width()).arg(textRect.height()).arg(imageRect.x())
                                    .arg(imageRect.y()).arg(imageRect.width()).arg(imageRect.height())));
            // Ink across the whole width: the last fifth of the picture holds dark pixels too.
            const QImage picture = image->currentImage;
            QCOMPARE(picture.format(), QImage::Format_Grayscale8);
            QCOMPARE(qGray(picture.pixel(0, 0)), 255);
            // In a picture 1000 pixels wide this looks at the columns from 800 on. The objects
            // held to it are single lines of wide letters, whose ink has to reach the right end; a
            // picture painted too small would leave it white.
            int darkAtRight = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = picture.width() * 4 / 5; x < picture.width(); ++x)
                    darkAtRight += qGray(picture.pixel(x, y)) < 100;
            if (text != b)
                QVERIFY(darkAtRight > 0);
        }
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would not be built in.
VT_REGISTER_TEST(TestTextConversion);
#include "tst_textconversion.moc"
