#include "geometry/textconversion.h"

#include "geometry/pathflattening.h"
#include "geometry/polygonclipper.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>
#include <climits>

namespace textconversion {

namespace {

double boxArea(const QRectF &box)
{
    return box.width() * box.height();
}

// What painting a text fills, kept as paths in the painter's coordinates of the moment: the
// glyphs of each run of text as the text layout places them, and the lines of underlines,
// overlines and strike-outs. Backgrounds, pictures and the like are not kept.
class GlyphRecordingEngine : public QPaintEngine
{
public:
    GlyphRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<QPainterPath> recorded;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (dirty & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (dirty & QPaintEngine::DirtyBrush)
            m_brush = state.brush();
    }

    // The base class turns the glyphs into one path, placed as the text layout placed them, and
    // fills it through the painter: drawPath below gets it.
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        m_inText = true;
        QPaintEngine::drawTextItem(p, textItem);
        m_inText = false;
    }

    void drawPath(const QPainterPath &path) override
    {
        if (m_inText && m_brush.style() != Qt::NoBrush)
            recorded << m_transform.map(path);
    }

    // Text decorations: lines of the font's line thickness.
    void drawLines(const QLineF *lines, int lineCount) override
    {
        if (m_pen.style() == Qt::NoPen || m_pen.widthF() <= 0)
            return;
        QPainterPathStroker stroker(m_pen);
        for (int i = 0; i < lineCount; ++i) {
            QPainterPath line(lines[i].p1());
            line.lineTo(lines[i].p2());
            QPainterPath band = stroker.createStroke(line);
            band.setFillRule(Qt::WindingFill);
            recorded << m_transform.map(band.simplified());
        }
    }
    void drawLines(const QLine *lines, int lineCount) override
    {
        for (int i = 0; i < lineCount; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}

private:
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_inText = false;
};

// A paint device without pixels, with the screen's resolution, whose engine keeps the glyphs.
class GlyphRecorder : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<QPainterPath> paths() const { return m_engine.recorded; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Text laid out for the screen is drawn unchanged: no size limits what is recorded.
        const int size = 1 << 24;
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return size;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(size * 25.4 / dpi);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable GlyphRecordingEngine m_engine;
};

} // namespace

bool polygonInsidePolygon(const QPolygonF &a, const QPolygonF &b)
{
    for (const QPointF &p : a) {
        if (!b.containsPoint(p, Qt::OddEvenFill))
            return false;
    }
    return true;
}

bool polygonOrientation(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n == 0)
        return false;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at((i + 1) % n);
        sum += (b.x() - a.x()) * (b.y() + a.y());
    }
    return sum < 0;
}

bool compareBoundingRectArea(const QPolygonF &a, const QPolygonF &b)
{
    return boxArea(a.boundingRect()) > boxArea(b.boundingRect());
}

QList<QPainterPath> documentGlyphPaths(const QTextDocument *document)
{
    if (!document)
        return {};
    GlyphRecorder recorder;
    {
        QPainter painter(&recorder);
        // As the text object paints it on the canvas.
        const_cast<QTextDocument *>(document)->drawContents(&painter, QRectF());
    }
    return recorder.paths();
}

QVector<int> innermostContainers(const QList<QPolygonF> &sorted)
{
    const int n = sorted.size();
    QVector<QRectF> boxes(n);
    for (int i = 0; i < n; ++i)
        boxes[i] = sorted.at(i).boundingRect();
    QVector<int> containers(n, -1);
    for (int i = 0; i < n; ++i) {
        // A container holds every vertex, so its box holds the contour's box; only earlier
        // contours are taken, so two equal contours do not contain each other.
        for (int j = i - 1; j >= 0; --j) {
            if (boxes.at(j).contains(boxes.at(i)) && polygonInsidePolygon(sorted.at(i), sorted.at(j))) {
                containers[i] = j;
                break;
            }
        }
    }
    return containers;
}

QPainterPath filledOutline(QList<QPolygonF> contours)
{
    // Flattened curves hold far more points than their shape needs; points within the precision
    // of the clipping below are dropped first.
    for (QPolygonF &contour : contours)
        simplifyPolygon(contour, 1.0 / PolygonClipper::UnitsPerMillimetre);
    std::stable_sort(contours.begin(), contours.end(), compareBoundingRectArea);
    // Text objects stacked on one another give equal contours: each is kept once, so that the
    // copies do not hollow each other out. Equal contours have equal areas, so they are neighbours
    // in the sorted list or separated only by contours of the same area.
    for (int i = contours.size() - 1; i > 0; --i) {
        const double area = boxArea(contours.at(i).boundingRect());
        for (int j = i - 1; j >= 0 && boxArea(contours.at(j).boundingRect()) == area; --j) {
            if (contours.at(j) == contours.at(i)) {
                contours.removeAt(i);
                break;
            }
        }
    }
    const QVector<int> containers = innermostContainers(contours);
    const int n = contours.size();

    // Contours at an even depth are solid, those at an odd depth are holes in their container.
    QVector<int> depth(n, 0);
    QVector<QList<int>> holesOf(n);
    for (int i = 0; i < n; ++i) {
        const int container = containers.at(i);
        depth[i] = container < 0 ? 0 : depth.at(container) + 1;
        if (depth.at(i) % 2)
            holesOf[container] << i;
    }
    // Every contour is turned the same way, so that overlapping ones add up rather than cancel.
    const PolygonClipper clipper;
    auto turned = [&contours, &clipper](int i) {
        QPolygonF contour = contours.at(i);
        if (!polygonOrientation(contour))
            std::reverse(contour.begin(), contour.end());
        return clipper.toPath(contour);
    };
    ClipperLib::Paths united;
    PolygonClipper::runGuarded("text outline", [&] {
        ClipperLib::Paths shapes;
        for (int i = 0; i < n; ++i) {
            if (depth.at(i) % 2)
                continue;
            if (holesOf.at(i).isEmpty()) {
                shapes.push_back(turned(i));
                continue;
            }
            ClipperLib::Clipper cut;
            cut.AddPath(turned(i), ClipperLib::ptSubject, true);
            for (int k : holesOf.at(i))
                cut.AddPath(turned(k), ClipperLib::ptClip, true);
            ClipperLib::Paths shape;
            cut.Execute(ClipperLib::ctDifference, shape, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            shapes.insert(shapes.end(), shape.begin(), shape.end());
        }
        // One union of all shapes: overlapping shapes merge.
        ClipperLib::Clipper merge;
        merge.AddPaths(shapes, ClipperLib::ptSubject, true);
        merge.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    });

    QPainterPath outline;
    outline.setFillRule(Qt::OddEvenFill);
    for (const ClipperLib::Path &path : united) {
        outline.addPolygon(clipper.toPolygon(path));
        outline.closeSubpath();
    }
    return outline;
}

QSize imageSize(const QSizeF &size)
{
    return QSize(qRound(qRound(size.width()) * double(ImageScale)),
                 qRound(qRound(size.height()) * double(ImageScale)));
}

QImage renderDocumentImage(QTextDocument *document, const QSizeF &size)
{
    const QSize pixels = imageSize(size);
    const qint64 count = qint64(pixels.width()) * qint64(pixels.height());
    if (!document || pixels.width() <= 0 || pixels.height() <= 0 || count > MaxImagePixels)
        return QImage();
    QImage image(pixels, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    paintDocumentRows(document, image, 0, image.height());
    return image;
}

void paintDocumentRows(QTextDocument *document, QImage &picture, int fromRow, int toRow)
{
    picture.setDevicePixelRatio(ImageScale);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The rows, in the document's units: drawn only there, clipped to them.
        const QRectF rows = fromRow <= 0 && toRow >= picture.height()
                                ? QRectF()
                                : QRectF(0, double(fromRow) / ImageScale, double(picture.width()) / ImageScale,
                                         double(toRow - fromRow) / ImageScale);
        document->drawContents(&painter, rows);
    }
    picture.setDevicePixelRatio(1);
}

} // namespace textconversion
