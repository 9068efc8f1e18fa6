#include "tools/textconversion.h"

#include "job/pathflattening.h"
#include "tools/polygonclipper.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace textconversion {

namespace {

double boxArea(const QRectF &box)
{
    return box.width() * box.height();
}

// The tab stop that a pen `offset` units into the line moves to, or a negative value when the
// line is past the last stop.
double nextTabStop(const QList<double> &stops, double offset)
{
    for (double stop : stops) {
        if (stop > offset)
            return stop;
    }
    return -1;
}

// The text split into characters, a surrogate pair kept whole.
QStringList characters(const QString &text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << QString(text.at(i));
        }
    }
    return out;
}

// Width of a paragraph on one line, tabs moving to their stops.
double lineWidth(const QString &text, const QFont &font, const QList<double> &stops)
{
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const QString &c : characters(text)) {
        if (c == QLatin1String("\t")) {
            const double stop = nextTabStop(stops, width);
            width = stop >= 0 ? stop : (width < 0 ? 0 : width + DefaultTabDistance);
        } else {
            width += metrics.horizontalAdvance(c);
        }
    }
    return width;
}

double lineStart(int alignment, double pageWidth, double width)
{
    if (alignment & Qt::AlignLeft)
        return 0;
    if (alignment & (Qt::AlignHCenter | Qt::AlignVCenter))
        return (pageWidth - width) / 2;
    if (alignment & Qt::AlignRight)
        return pageWidth - width;
    return 0;
}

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
    QList<QPainterPath> paths;
    if (!document)
        return paths;
    QList<double> stops;
    for (int i = 1; i <= DefaultTabStopCount; ++i)
        stops << i * DefaultTabDistance;
    const double pageWidth = document->pageSize().width();
    // The paragraphs' laid-out heights are read below.
    document->size();
    QPointF pen(0, 0);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat blockFormat = block.blockFormat();
        int alignment = int(blockFormat.alignment());
        if (alignment == 0)
            alignment = Qt::AlignLeft;
        // A paragraph's own tab stops hold for the paragraphs after it too.
        if (blockFormat.hasProperty(QTextFormat::TabPositions)) {
            stops.clear();
            for (const QTextOption::Tab &tab : blockFormat.tabPositions())
                stops << tab.position;
        }
        const double width = lineWidth(block.text(), block.charFormat().font(), stops);
        const double x0 = lineStart(alignment, pageWidth, width);
        pen.setX(x0);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            if (!fragment.isValid() || text.isEmpty())
                continue;
            const QFont font = fragment.charFormat().font();
            const QFontMetricsF metrics(font);
            if (!text.contains(QLatin1Char('\t'))) {
                QPainterPath path;
                path.addText(pen, font, text);
                paths << path;
                pen.rx() += metrics.horizontalAdvance(text);
                continue;
            }
            for (const QString &c : characters(text)) {
                if (c == QLatin1String("\t")) {
                    const double offset = pen.x() - x0;
                    const double stop = nextTabStop(stops, offset);
                    if (stop >= 0)
                        pen.setX(x0 + stop);
                    else
                        pen.setX(offset >= 0 ? pen.x() + DefaultTabDistance : x0);
                    continue;
                }
                QPainterPath path;
                path.addText(pen, font, c);
                paths << path;
                pen.rx() += metrics.horizontalAdvance(c);
            }
        }
        const QTextLayout *layout = block.layout();
        pen.ry() += layout ? layout->boundingRect().height() : 0;
        pen.setX(0);
    }
    return paths;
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
    image.setDevicePixelRatio(ImageScale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        document->drawContents(&painter, QRectF());
    }
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace textconversion
