/*
 * Compares the outlines that SVGParser imports with those rsvg-convert draws from the same SVG
 * files. For each fixture, geometry() writes a copy without text, has rsvg-convert render it with
 * the outline style sheet, draws the parsed paths on a pixel grid of the same size, and turns both
 * images into masks whose overlap gives a score. initTestCase() has to run first, since it finds
 * the renderer and writes the style sheet. The scores gather in a report that cleanupTestCase()
 * sorts and writes out.
 */
#include "io/svglengths.h"
#include "io/svgparser.h"
#include "tst_svgsupport.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace {

// Every shape becomes a thin black outline in the reference renderer; text is
// taken out of the files beforehand, since its glyphs come from different fonts.
const char *const outlineStyleSheet =
    "* { fill: none !important; stroke: black !important; stroke-width: 1px !important;"
    " vector-effect: non-scaling-stroke !important; stroke-dasharray: none !important;"
    " marker-start: none !important; marker-mid: none !important; marker-end: none !important;"
    " filter: none !important; opacity: 1 !important; stroke-opacity: 1 !important; }\n"
    "image { display: none !important; }\n";

// Applied to each axis separately, so a pixel spreads over a 5 by 5 square: two one-pixel lines
// match at x = 10 and 12, but not at 10 and 13.
constexpr int dilation = 2; // pixels of tolerance on each side

// One flag per pixel, stored row by row: with width 100, pixel (3, 2) is on[203]. at() does no
// range check, so callers keep x and y within the size.
struct Mask
{
    int width = 0, height = 0;
    std::vector<char> on;
    bool at(int x, int y) const { return on[size_t(y) * width + x]; }
    int count() const { return int(std::count(on.begin(), on.end(), 1)); }
};

Mask maskOf(const QImage &image)
{
    Mask m{image.width(), image.height(), std::vector<char>(size_t(image.width()) * image.height(), 0)};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m.height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        // A transparent pixel can read as black, so without the alpha test an empty background
        // would count as drawn. The limits also drop the faint fringe of antialiased lines: black
        // at alpha 96 is off, at 97 on.
        for (int x = 0; x < m.width; ++x)
            m.on[size_t(y) * m.width + x] = qAlpha(row[x]) > 96 && qGray(row[x]) < 128;
    }
    return m;
}

Mask dilated(const Mask &m)
{
    Mask d{m.width, m.height, std::vector<char>(m.on.size(), 0)};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.at(x, y))
                continue;
            // Marks are read from the input and written to the copy, so a grown pixel does not
            // grow again; the clamps keep the window inside the image.
            for (int yy = std::max(0, y - dilation); yy <= std::min(m.height - 1, y + dilation); ++yy)
                for (int xx = std::max(0, x - dilation); xx <= std::min(m.width - 1, x + dilation); ++xx)
                    d.on[size_t(yy) * m.width + xx] = 1;
        }
    return d;
}

// Intersection over union with a tolerance: a drawn pixel of either mask counts as
// shared when the other mask draws within the dilation distance of it.
double iou(const Mask &a, const Mask &b)
{
    // Both masks must have the same size, as the loop below uses one index for the two.
    const Mask da = dilated(a), db = dilated(b);
    int shared = 0, drawn = 0;
    for (size_t i = 0; i < a.on.size(); ++i) {
        if (!a.on[i] && !b.on[i])
            continue;
        ++drawn;
        // A pixel drawn in both is shared at once, since each dilated mask contains its own
        // pixels. One drawn only in a needs b within reach, and the other way round.
        shared += (!a.on[i] || db.on[i]) && (!b.on[i] || da.on[i]);
    }
    return drawn == 0 ? 1.0 : double(shared) / drawn;
}

QString withoutText(const QString &svg)
{
    // The lazy match ends at the first closing tag, so shapes between two text elements stay, and
    // the dot has to match line breaks because text content may span lines. The word boundary
    // keeps the pattern from starting at longer names such as textPath.
    static const QRegularExpression textElements(QStringLiteral("<text\\b[^>]*?(/>|>.*?</text>)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    QString out = svg;
    return out.remove(textElements);
}

struct RootBox
{
    QRectF viewBox;
    SvgSize size;
};

// A file that cannot be read, or a viewBox without exactly four numbers, leaves viewBox at its
// default zero size, which the caller's isValid() check rejects.
RootBox rootBoxOf(const QString &file)
{
    QFile f(file);
    RootBox box;
    if (!f.open(QIODevice::ReadOnly))
        return box;
    QXmlStreamReader reader(&f);
    if (!reader.readNextStartElement())
        return box;
    box.size = parseSvgSize(reader.attributes());
    const QStringList v = reader.attributes().value(QLatin1String("viewBox")).toString()
                              .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (v.size() == 4)
        box.viewBox = QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
    return box;
}

// Black where both draw, blue where only the import draws, red where only the reference does.
void saveComparison(const Mask &ours, const Mask &reference, const QString &name)
{
    QImage image(ours.width, ours.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const bool a = ours.at(x, y), b = reference.at(x, y);
            if (a || b)
                image.setPixel(x, y, a && b ? qRgb(0, 0, 0) : a ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
        }
    const QString dir = vt::testOutputDir() + QStringLiteral("/svg-reference");
    QDir().mkpath(dir);
    image.save(dir + '/' + name + QStringLiteral(".png"));
}

} // namespace

// The imported outlines, drawn as thin strokes, against an independent renderer
// drawing the same file with every shape turned into a thin outline.
class TestSvgReference : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString rsvg;
    QString styleSheet;
    QStringList report;

private slots:
    void initTestCase()
    {
        svgtest::quietDebugOutput(true);
        rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
        styleSheet = work.filePath(QStringLiteral("outline.css"));
        QFile css(styleSheet);
        QVERIFY(css.open(QIODevice::WriteOnly));
        // The file is flushed and closed when css goes out of scope, before any rsvg-convert
        // process reads it.
        css.write(outlineStyleSheet);
    }
    void cleanupTestCase()
    {
        svgtest::quietDebugOutput(false);
        if (report.isEmpty())
            return;
        // Sorting as text also sorts by score, because each line starts with a number from 0 to 1
        // with three decimals, such as 0.874.
        std::sort(report.begin(), report.end());
        QDir().mkpath(vt::testOutputDir());
        QFile out(vt::testOutputDir() + QStringLiteral("/svg-reference-iou.txt"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&out) << report.join('\n') << '\n';
        qInfo().noquote() << "IoU per file (lowest first):\n" + report.join('\n');
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("file");
        const QString dir = svgtest::rsvgFixturesDir() + QStringLiteral("/reftests/svg1.1");
        // With no rows added, geometry() still runs once and reports the skip itself, before its
        // QFETCH needs a row.
        if (svgtest::rsvgFixturesDir().isEmpty())
            return;
        const QStringList files = QDir(dir).entryList(
            {QStringLiteral("paths-*.svg"), QStringLiteral("shapes-*.svg"), QStringLiteral("coords-*.svg"), QStringLiteral("struct-group-*.svg")},
            QDir::Files, QDir::Name);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << QDir(dir).filePath(f);
    }
    void geometry()
    {
        if (svgtest::rsvgFixturesDir().isEmpty())
            QSKIP("Test files not installed; run scripts/install-deps");
        if (rsvg.isEmpty())
            QSKIP("rsvg-convert not installed; run scripts/install-deps");
        QFETCH(QString, file);

        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString stripped = work.filePath(QFileInfo(file).fileName());
        QFile out(stripped);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(withoutText(QString::fromUtf8(in.readAll())).toUtf8());
        out.close();

        const RootBox box = rootBoxOf(stripped);
        QVERIFY(box.viewBox.isValid());
        // The reference is rendered at the size of the view box, so one user unit is one pixel.
        const int w = qRound(box.viewBox.width()), h = qRound(box.viewBox.height());

        const QString png = stripped + QStringLiteral(".png");
        QProcess process;
        process.start(rsvg, {QStringLiteral("--stylesheet"), styleSheet, QStringLiteral("-w"), QString::number(w),
                             QStringLiteral("-h"), QString::number(h), QStringLiteral("-o"), png, stripped});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QImage reference(png);
        QVERIFY(!reference.isNull());

        QString error;
        const QList<QPainterPath> paths = SVGParser::parseSvgFile(stripped, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Back from millimetres to the file's user units, then to the reference's pixels.
        const double sx = box.size.width / box.viewBox.width(), sy = box.size.height / box.viewBox.height();
        // sx and sy are millimetres per user unit: a view box 480 wide on a 120 mm document gives
        // 0.25, and the painter scales by 4. The image takes the reference's size so that the
        // masks line up.
        QImage ours(reference.size(), QImage::Format_ARGB32);
        ours.fill(Qt::transparent);
        QPainter painter(&ours);
        // The later call acts on a point first: scaling brings it to user units, then the
        // translation moves the view box corner to the origin. Swapping the two would scale the
        // offset as well.
        painter.translate(-box.viewBox.x(), -box.viewBox.y());
        painter.scale(1.0 / sx, 1.0 / sy);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, 1.0); // one pixel wide, like the reference's strokes
        // Without this the scale would widen the pen too, to 4 pixels in the example above.
        pen.setCosmetic(true);
        painter.setPen(pen);
        for (const QPainterPath &p : paths)
            painter.drawPath(p);
        painter.end();

        const Mask oursMask = maskOf(ours), referenceMask = maskOf(reference);
        const double score = iou(oursMask, referenceMask);
        // The report line and the picture come before the bound is checked, because a failing
        // QVERIFY2 returns from the method.
        report << QStringLiteral("%1 %2").arg(score, 0, 'f', 3).arg(QFileInfo(file).fileName());
        saveComparison(oursMask, referenceMask, QFileInfo(file).completeBaseName());
        // Files built on what the import leaves out by design are reported, not held to the bound.
        static const QHash<QString, QString> outOfScope{
            {QStringLiteral("struct-group-03-t.svg"),
             QStringLiteral("use references are not read; the defs inside a group are read once in place")},
            {QStringLiteral("coords-viewattr-01-b.svg"),
             QStringLiteral("nested svg viewports and preserveAspectRatio are not applied")},
            {QStringLiteral("coords-viewattr-03-b.svg"),
             QStringLiteral("nested svg elements replace the document size; their viewports are not applied")},
        };
        // Files not in the table give an empty reason and go on to the bound.
        const QString reason = outOfScope.value(QFileInfo(file).fileName());
        if (!reason.isEmpty()) {
            report.last() += QStringLiteral(" (out of scope: %1)").arg(reason);
            return;
        }
        QVERIFY2(score >= 0.9, qPrintable(QString::number(score)));
    }
};
VT_REGISTER_TEST(TestSvgReference);
#include "tst_svgreference.moc"
