// Tracing a bitmap: the same outlines and holes as the potrace program gives for the same ink.
#include "io/bitmaptrace.h"
#include "testregistry.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both tracers must see the same ink, so pbmOf and the traceImageToShapes calls share this value.
// The comparison is strict: grey 126 is ink, 127 is not.
constexpr int Threshold = 127;
// Drawings are compared at four canvas pixels per image pixel each way, so outlines that differ by
// part of a pixel still show in the overlap.
constexpr int RenderScale = 4;

// The weights add up to 32, so white stays 255. The integer division rounds down: pure green gives
// 16 * 255 / 32 = 127.5, hence 127, which is not ink. Alpha is not read.
int inkGrey(QRgb p)
{
    return (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
}

// Plain-text PBM of the ink the tracer sees: 1 where the grey is below the threshold.
QByteArray pbmOf(const QImage &image)
{
    // In a P1 file 1 means black, and the digits of a row need no spaces between them; the line
    // break after a row is only whitespace to the reader.
    QByteArray pbm = "P1\n" + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + '\n';
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pbm += inkGrey(image.pixel(x, y)) < Threshold ? '1' : '0';
        pbm += '\n';
    }
    return pbm;
}

struct Counts
{
    int shapes = 0;
    int holes = 0;
};

Counts countsOf(const QList<TracedShape> &shapes)
{
    Counts c;
    c.shapes = shapes.size();
    for (const TracedShape &s : shapes)
        c.holes += s.holes.size();
    return c;
}

// potrace's SVG writes one path element per region, its outline and then its holes, each
// contour starting with a move-to.
Counts countsOf(const QByteArray &svg)
{
    Counts c;
    // The character class also matches line breaks, so path data wrapped over several lines is
    // captured whole.
    static const QRegularExpression path(QStringLiteral("<path d=\"([^\"]*)\""));
    auto it = path.globalMatch(QString::fromLatin1(svg));
    while (it.hasNext()) {
        const QString d = it.next().captured(1);
        ++c.shapes;
        // The first move-to belongs to the outline and each further one opens a hole, whether
        // absolute or relative: a path with one M and one m has 2 - 1 = 1 hole.
        c.holes += d.count(QRegularExpression(QStringLiteral("[Mm]"))) - 1;
    }
    return c;
}

QImage blankCanvas(const QSize &size)
{
    QImage canvas(size * RenderScale, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

QImage render(const QList<TracedShape> &shapes, const QSize &size)
{
    QImage canvas = blankCanvas(size);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(RenderScale, RenderScale);
    for (const TracedShape &shape : shapes) {
        QPainterPath area = shape.outline;
        for (const QPainterPath &hole : shape.holes)
            area.addPath(hole);
        // With the odd-even rule a hole stays white whichever way its contour runs. Shapes are
        // filled one at a time, so an island inside another shape's hole is painted black and not
        // cancelled out.
        area.setFillRule(Qt::OddEvenFill);
        painter.fillPath(area, Qt::black);
    }
    return canvas;
}

QImage render(const QByteArray &svg, const QSize &size)
{
    QImage canvas = blankCanvas(size);
    QSvgRenderer renderer(svg);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The whole drawing is stretched onto the canvas, so it lines up with the scaled shapes of the
    // other render whatever unit the SVG gives its size in.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(canvas.size())));
    return canvas;
}

// Intersection over union of the dark pixels of two renderings; 1 when both are empty.
double darkIoU(const QImage &a, const QImage &b)
{
    // The bounds of a index b as well, so both images need the same size, which blankCanvas gives
    // them. An antialiased edge pixel counts as dark when it is about half covered or more.
    qint64 both = 0, either = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool da = qGray(a.pixel(x, y)) < 128;
            const bool db = qGray(b.pixel(x, y)) < 128;
            both += da && db;
            either += da || db;
        }
    return either ? double(both) / double(either) : 1.0;
}

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Without antialiasing the edges are pure black or white. For ring(60, 25, 12) the ink lies
// between radii 12 and 25 round (30, 30); the dot spans 28 to 32 both ways, clear of the ring, so
// it is a region of its own.
QImage ring(int size, int outer, int inner, bool dot)
{
    QImage image = whiteImage(size, size);
    QPainter p(&image);
    const QPointF c(size / 2.0, size / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, outer, outer);
    p.setBrush(Qt::white);
    p.drawEllipse(c, inner, inner);
    if (dot)
        p.fillRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)), Qt::black);
    return image;
}

QImage filledRect(const QSize &size, const QRect &rect, QColor colour)
{
    QImage image = whiteImage(size.width(), size.height());
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&image).fillRect(rect, colour);
    return image;
}

} // namespace

class TestBitmapTrace : public QObject
{
    Q_OBJECT
    QString potrace;
    QString convert;
    QTemporaryDir dir;

    // Hands the picture to the program through files in dir and returns its SVG. Failure to write,
    // start, finish within 60 seconds or exit with 0 gives an empty array, which the calling test
    // treats as a failure.
    QByteArray potraceSvg(const QImage &image)
    {
        const QString in = dir.filePath(QStringLiteral("in.pbm"));
        const QString out = dir.filePath(QStringLiteral("out.svg"));
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(pbmOf(image)) < 0)
            return QByteArray();
        // Closing writes out buffered data, so the program reads a complete bitmap.
        file.close();
        // The file names are the same for every row; without this a run that wrote nothing could
        // pass off the previous row's drawing as its own.
        QFile::remove(out);
        QProcess process;
        // Alphamax 1, opttolerance 0.2 and turdsize 2 must stay equal to the 1.0, 0.2, 2 given to
        // traceImageToShapes, or the two results are not comparable.
        process.start(potrace, {"--svg", "--unit", "1000", "--turdsize", "2", "--alphamax", "1", "--opttolerance", "0.2",
                                "--output", out, in});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QByteArray();
        QFile result(out);
        return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    }

    // A photograph that comes with ImageMagick, enlarged so that it holds many regions.
    QImage photo()
    {
        // A null image tells the tests to skip; a convert run that fails further down ends the
        // same way.
        if (convert.isEmpty())
            return QImage();
        const QString file = dir.filePath(QStringLiteral("rose.png"));
        QProcess process;
        process.start(convert, {"rose:", file});
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QImage();
        const QImage rose(file);
        return rose.isNull() ? rose
                             : rose.convertToFormat(QImage::Format_RGB32)
                                   .scaled(rose.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private slots:
    void initTestCase()
    {
        potrace = QStandardPaths::findExecutable(QStringLiteral("potrace"));
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        QVERIFY(dir.isValid());
    }

    void sameAsThePotraceProgram_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("ring") << ring(60, 25, 12, false);
        QImage letters = whiteImage(170, 60);
        {
            // The inner block ends the painter before the image is copied into the row.
            QPainter p(&letters);
            QFont font;
            font.setPixelSize(44);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(letters.rect(), Qt::AlignCenter, QStringLiteral("Rg8&B"));
        }
        QTest::newRow("letters") << letters;
        QTest::newRow("photo") << photo();
        QImage line = whiteImage(50, 30);
        {
            QPainter p(&line);
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(5, 10, 44, 10);
            p.drawLine(25, 3, 25, 26);
        }
        QTest::newRow("1-pixel line") << line;
        // Bars across the edges of the bitmap's words.
        QImage bars = whiteImage(200, 12);
        {
            QPainter p(&bars);
            // Each bar is 9 pixels wide and straddles a multiple of 32: 28 to 36 crosses 32, 60 to
            // 68 crosses 64, 125 to 133 crosses 128 and 190 to 198 crosses 192.
            for (int x0 : {28, 60, 125, 190})
                p.fillRect(x0, 2, 9, 8, Qt::black);
        }
        QTest::newRow("bars across word edges") << bars;
        QTest::newRow("empty") << whiteImage(30, 30);
        QTest::newRow("full") << filledRect(QSize(30, 30), QRect(0, 0, 30, 30), Qt::black);
    }
    void sameAsThePotraceProgram()
    {
        QFETCH(QImage, image);
        if (potrace.isEmpty())
            QSKIP("potrace not installed; run scripts/install-deps");
        if (image.isNull())
            QSKIP("ImageMagick's convert not installed; run scripts/install-deps");
        const QList<TracedShape> ours = traceImageToShapes(image, Threshold, 1.0, 0.2, 2);
        // The program keeps a PBM's top row as the last line of its bitmap (its y axis points up),
        // while the bridge keeps the image's top row as line 0. Given the picture upside down, the
        // program traces the very bitmap the bridge traces; its drawing is then upside down.
        const QByteArray svg = potraceSvg(image.mirrored(false, true));
        QVERIFY(!svg.isEmpty());
        const Counts mine = countsOf(ours);
        const Counts theirs = countsOf(svg);
        QCOMPARE(mine.shapes, theirs.shapes);
        QCOMPARE(mine.holes, theirs.holes);
        // The second mirroring turns the program's drawing upright again, to match the shapes
        // traced from the unmirrored image.
        const double iou = darkIoU(render(ours, image.size()), render(svg, image.size()).mirrored(false, true));
        // Shape and hole counts must agree exactly, but the areas may differ by just under 1
        // percent, which leaves room for rounding and for two ways of drawing.
        QVERIFY2(iou > 0.99, qPrintable(QString::number(iou)));
    }

    void photoHasManyRegions()
    {
        const QImage rose = photo();
        if (rose.isNull())
            QSKIP("ImageMagick's convert not installed; run scripts/install-deps");
        // The table's photo is worth its place: a dark rose with many light holes and islands.
        const Counts c = countsOf(traceImageToShapes(rose, Threshold, 1.0, 0.2, 2));
        QVERIFY2(c.shapes >= 2 && c.holes >= 10, qPrintable(QStringLiteral("%1 %2").arg(c.shapes).arg(c.holes)));
    }

    void regionsAndHoles_data()
    {
        QTest::addColumn<QImage>("image");
        // One number for each expected shape, its count of holes, largest first. An empty list
        // means that nothing is traced.
        QTest::addColumn<QList<int>>("holesPerShape");
        QTest::newRow("white") << whiteImage(20, 20) << QList<int>{};
        QTest::newRow("ring") << ring(60, 25, 12, false) << QList<int>{1};
        QTest::newRow("dot inside the ring's hole") << ring(60, 25, 12, true) << QList<int>{1, 0};
        QTest::newRow("grey at the threshold") << filledRect({20, 20}, {5, 5, 10, 10}, QColor(127, 127, 127))
                                               << QList<int>{};
        QTest::newRow("grey below the threshold") << filledRect({20, 20}, {5, 5, 10, 10}, QColor(126, 126, 126))
                                                  << QList<int>{0};
        // Grey (11 R + 16 G + 5 B) / 32: pure green weighs exactly 127, red 87, blue 39.
        QTest::newRow("green") << filledRect({20, 20}, {5, 5, 10, 10}, QColor(0, 255, 0)) << QList<int>{};
        QTest::newRow("red") << filledRect({20, 20}, {5, 5, 10, 10}, QColor(255, 0, 0)) << QList<int>{0};
        QTest::newRow("blue") << filledRect({20, 20}, {5, 5, 10, 10}, QColor(0, 0, 255)) << QList<int>{0};
        QTest::newRow("one pixel, turdsize 2") << filledRect({20, 20}, {9, 9, 1, 1}, Qt::black) << QList<int>{};
        QImage transparent(20, 20, QImage::Format_ARGB32);
        transparent.fill(QColor(255, 255, 255, 255));
        // Pixels are set directly because painting a transparent colour would blend and leave the
        // white. Their colour is black with alpha 0, and the one expected shape shows that they
        // count as ink.
        for (int y = 5; y < 15; ++y)
            for (int x = 5; x < 15; ++x)
                transparent.setPixel(x, y, qRgba(0, 0, 0, 0));
        QTest::newRow("alpha is ignored") << transparent << QList<int>{0};
    }
    void regionsAndHoles()
    {
        QFETCH(QImage, image);
        QFETCH(QList<int>, holesPerShape);
        QList<int> holes;
        for (const TracedShape &shape : traceImageToShapes(image, Threshold, 1.0, 0.2, 2))
            holes << shape.holes.size();
        // Sorting makes the order in which shapes are returned irrelevant: the ring with a dot
        // gives 1 and 0 whichever region comes first.
        std::sort(holes.begin(), holes.end(), std::greater<int>());
        QCOMPARE(holes, holesPerShape);
    }

    void squareIsTracedAlongThePixelCorners()
    {
        const QList<TracedShape> shapes =
            traceImageToShapes(filledRect({20, 20}, {5, 5, 10, 10}, Qt::black), Threshold, 1.0, 0.2, 2);
        QCOMPARE(shapes.size(), 1);
        const QPainterPath &outline = shapes.first().outline;
        // Pixels 5 to 14 are ink, and the outline follows their outer corners, from 5 to 15, not
        // their centres.
        QCOMPARE(outline.boundingRect(), QRectF(5, 5, 10, 10));
        QCOMPARE(outline.elementAt(0).type, QPainterPath::MoveToElement);
        for (int i = 1; i < outline.elementCount(); ++i)
            QCOMPARE(outline.elementAt(i).type, QPainterPath::LineToElement);
        // Closed on its start point, not marked closed.
        QCOMPARE(QPointF(outline.elementAt(outline.elementCount() - 1)), QPointF(outline.elementAt(0)));
    }

    void threeWordsWideRowKeepsItsPixels()
    {
        // 130 pixels: two full 64-bit words and two pixels of a third; the last two columns are ink.
        const QList<TracedShape> shapes =
            traceImageToShapes(filledRect({130, 8}, {128, 2, 2, 4}, Qt::black), Threshold, 1.0, 0.2, 0);
        QCOMPARE(shapes.size(), 1);
        QCOMPARE(shapes.first().outline.boundingRect(), QRectF(128, 2, 2, 4));
    }
};
VT_REGISTER_TEST(TestBitmapTrace);
#include "tst_bitmaptrace.moc"
