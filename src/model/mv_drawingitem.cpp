/*
 * Draws one painter path as a scene item that is filled, outlined or both, and sorts paths into
 * shape kinds by their elements. The plot mode and the hole flag choose the pens and brushes;
 * painting uses them on the path directly, or leaves a costly fill to a kept picture. The stroke,
 * bounds, fill cost and fill picture derive from itemPath and are made when first needed, so
 * setPath has to mark or drop each of them.
 */
#include "model/mv_drawingitem.h"

#include "model/fillcost.h"
#include "model/fillpicture.h"
#include "model/scenepicture.h"
#include "model/themeitemcolor.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QtMath>
#include <QStyleOptionGraphicsItem>

namespace {

// Debug lines of the default category, formatted only when they are shown: imports
// make tens of thousands of drawings.
const QLoggingCategory &drawingLog()
{
    return *QLoggingCategory::defaultCategory();
}

// Drawing a path leaves Qt's conversion of it in the path's data for the next paint:
// about 3 KB whatever the path's size, most of the memory of a document of many
// small paths. It is dropped once the path has been drawn.
void dropPaintConversion(QPainterPath &path)
{
    // Writing the first point back unchanged keeps the geometry, but Qt takes the path as modified
    // and discards its cached conversion. An empty path has no element 0 to write.
    if (path.elementCount() > 0) {
        const QPainterPath::Element first = path.elementAt(0);
        path.setElementPositionAt(0, first.x, first.y);
    }
}

QPen stylePen(const QColor &color, int width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width in pixels at every zoom.
    pen.setCosmetic(true);
    return pen;
}

// The pens and brushes of the plot modes, made once and shared by every drawing.
struct PlotModeStyles {
    QPen noPen{Qt::NoPen};
    QBrush noBrush{Qt::NoBrush};
    QBrush fill{QColor(60, 200, 215)};
    QBrush selectedFill{QColor(0, 255, 127)};
    QPen outline = stylePen(QColor(245, 75, 75), 1);
    QPen selectedOutline = stylePen(QColor(0, 106, 9), 1);
    QPen fillAndOutline = stylePen(QColor(0, 106, 9), 2);
    QPen selectedFillAndOutline = stylePen(QColor(245, 75, 75), 2);
};

const PlotModeStyles &plotModeStyles()
{
    static const PlotModeStyles styles;
    return styles;
}

bool samePoint(const QPainterPath::Element &a, const QPainterPath::Element &b)
{
    // The comparison is exact: a path whose end misses its start by a rounding error counts as
    // open.
    return a.x == b.x && a.y == b.y;
}

// The first four entries form an axis-parallel rectangle, in either order of sides.
bool isAxisParallelRectangle(const QPainterPath &path)
{
    // The path needs at least four elements. Corners (0,0), (0,5), (8,5), (8,0) pass as
    // verticalFirst: x stays 0, y stays 5, x stays 8, and y returns to 0.
    const QPainterPath::Element p0 = path.elementAt(0), p1 = path.elementAt(1),
                                p2 = path.elementAt(2), p3 = path.elementAt(3);
    const bool verticalFirst = p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y;
    const bool horizontalFirst = p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x;
    return verticalFirst || horizontalFirst;
}

qreal edgeLength(const QPainterPath &path, int from)
{
    const QPainterPath::Element a = path.elementAt(from), b = path.elementAt(from + 1);
    return QLineF(a.x, a.y, b.x, b.y).length();
}

} // namespace

MV_DrawingItem::MV_DrawingItem(QPainterPath path, QString name, QTransform transform, int isHole,
                               QGraphicsItem *parent)
    : MV_PlotObject(std::move(name), transform, parent)
{
    const QString kindName = shapeKindName(path);
    qCDebug(drawingLog) << "Type:" << kindName;
    shapeKind = shapeKindFromName(kindName);
    // The hole flag must be set before initStyle, whose brushes depend on it. initStyle also
    // refreshes the thumbnails, but with an empty path, hence the second refresh once itemPath is
    // set.
    this->isHole = isHole;
    initStyle();
    itemPath = path;
    updateThumbnails();
    createTreeItem();
}

MV_DrawingItem::MV_DrawingItem(QGraphicsItem *parent, int isHole) : MV_PlotObject(parent)
{
    this->isHole = isHole;
    initStyle();
}

MV_DrawingItem::~MV_DrawingItem() = default;

// Classifies without building a name or a debug line, and before the path is moved away. The mode
// is applied through applyPlotModeStyle instead of setPlotMode, so the thumbnails are refreshed
// once, with the path in place.
MV_DrawingItem::MV_DrawingItem(QPainterPath path, QString name, int isHole, int plotMode, InBulk)
    : MV_PlotObject(std::move(name), QTransform())
{
    shapeKind = shapeKindOf(path);
    this->isHole = isHole;
    this->plotMode = plotMode;
    applyPlotModeStyle();
    itemPath = std::move(path);
    updateThumbnails();
    createTreeItem();
}

MV_DrawingItem *MV_DrawingItem::createInBulk(QPainterPath path, QString name, int isHole, int plotMode)
{
    return new MV_DrawingItem(std::move(path), std::move(name), isHole, plotMode, InBulk());
}

void MV_DrawingItem::initStyle()
{
    setPlotMode(PlotFill);
}

const QPainterPathStroker &MV_DrawingItem::stroker()
{
    // The stroke of a solid pen 3 units wide with square caps and bevel joins.
    struct Stroker : QPainterPathStroker {
        Stroker()
        {
            setWidth(3);
            setCapStyle(Qt::SquareCap);
            setJoinStyle(Qt::BevelJoin);
        }
    };
    // Each thread gets its own stroker, made on its first call, so no stroker is shared between
    // threads.
    static thread_local const Stroker shared;
    return shared;
}

const QPainterPath &MV_DrawingItem::strokePath() const
{
    // The stroke is built on the first request after a path change and then kept. The returned
    // reference is to the member, so its content changes with the next rebuild.
    if (m_strokeDue) {
        m_strokePath = stroker().createStroke(itemPath);
        m_strokeDue = false;
    }
    return m_strokePath;
}

void MV_DrawingItem::setPlotMode(int mode)
{
    plotMode = mode;
    applyPlotModeStyle();
    // The layers-tree picture shows the new look: an outline as lines, a fill as a block.
    updateThumbnails();
}

void MV_DrawingItem::applyPlotModeStyle()
{
    const PlotModeStyles &styles = plotModeStyles();
    // A hole takes the theme's colour whether selected or not, so its selection shows only through
    // the pen, in the modes that have one.
    const QBrush fill = isHole ? QBrush(themeItemColor) : styles.fill;
    const QBrush selectedFill = isHole ? QBrush(themeItemColor) : styles.selectedFill;
    switch (plotMode) {
    case PlotFill:
        normalPen = styles.noPen;
        selectedPen = styles.noPen;
        normalBrush = fill;
        selectedBrush = selectedFill;
        break;
    case PlotOutline:
        normalPen = styles.outline;
        selectedPen = styles.selectedOutline;
        normalBrush = styles.noBrush;
        selectedBrush = styles.noBrush;
        break;
    case PlotFillAndOutline:
        normalPen = styles.fillAndOutline;
        selectedPen = styles.selectedFillAndOutline;
        normalBrush = fill;
        selectedBrush = selectedFill;
        break;
    // An unknown mode leaves the pens and brushes of the previous mode in place.
    default:
        break;
    }
    update();
    // False says that only the look changed; setPath passes true for new geometry.
    tellHolderChanged(false);
}

QPainterPath MV_DrawingItem::path() const
{
    return itemPath;
}

QPainterPath MV_DrawingItem::shape() const
{
    // An outline is hit only on its stroke, up to 1.5 units either side of the line, while a
    // filled drawing is hit anywhere inside its path.
    return plotMode == PlotOutline ? strokePath() : path();
}

QRectF MV_DrawingItem::boundingRect() const
{
    if (m_boundsDue) {
        m_bounds = path().boundingRect();
        m_boundsDue = false;
    }
    return m_bounds;
}

void MV_DrawingItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    // Without a widget, as when a scene is rendered to an image, neither the scene's picture nor
    // the fill picture is used and the path is drawn directly.
    if (!painter->isActive())
        return;
    // Shown by the scene's picture of its top-level drawings.
    if (widget && !holder() && !parentItem()) {
        const ScenePicture *picture = ScenePicture::of(scene());
        if (picture && picture->covers(widget))
            return;
    }
    const bool selected = option && (option->state & QStyle::State_Selected);
    const QPen &pen = selected ? selectedPen : normalPen;
    const QBrush &brush = selected ? selectedBrush : normalBrush;
    m_drewFillPicture = false;
    // The brush is tested first, so a drawing in outline mode never has its fill cost worked out.
    if (brush.style() != Qt::NoBrush && fillFromPicture(painter, widget, brush)) {
        m_drewFillPicture = m_fillPicture->drewCurrentPicture();
        // The pen over the fill, as drawing the path with both draws it.
        if (pen.style() != Qt::NoPen) {
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(itemPath);
        }
    } else {
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawPath(itemPath);
    }
    dropPaintConversion(itemPath);
    paintProgress(painter);
}

// The outline shown until a fill's first picture is ready may take a few frames' work, in
// microseconds: once.
constexpr double OutlineBudget = 60000;

// Returns false when the caller has to draw the path itself. The tests run from cheap to costly:
// engine, upper bound, measured cost, and only then the picture.
bool MV_DrawingItem::fillFromPicture(QPainter *painter, QWidget *widget, const QBrush &brush)
{
    grouppicture::Engine engine;
    if (!widget || !grouppicture::engineOf(painter->paintEngine(), engine))
        return false;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // The device ratio is applied after the painter's transform, so costs are counted in real
    // pixels. A widget 801 wide at ratio 1.5 gives 1201.5, rounded up to 1202 so that the last
    // partial pixel is included.
    const QTransform toDevice = painter->combinedTransform() * QTransform::fromScale(ratio, ratio);
    const QRect deviceRect(0, 0, qCeil(widget->width() * ratio), qCeil(widget->height() * ratio));
    // Most paths cannot cost a frame however they are filled.
    if (!m_fillCost
        && FillCost::most(engine, itemPath.elementCount(), boundingRect(), toDevice, deviceRect) <= fillpicture::budget())
        return false;
    if (!m_fillCost)
        m_fillCost = std::make_unique<FillCost>(itemPath);
    // The FillCost is kept until the path changes, but its cost is asked at every paint because it
    // depends on the transform and the widget's size.
    if (m_fillCost->cost(engine, toDevice, deviceRect) <= fillpicture::budget())
        return false;
    if (!m_fillPicture)
        m_fillPicture = std::make_unique<FillPicture>();
    // A drawing its group draws is repainted through the group.
    const bool outline = m_fillCost->outlineCost(toDevice, deviceRect) <= OutlineBudget;
    return m_fillPicture->paint(painter, widget, itemPath, brush, outline, [this] {
        // The holder is looked up when the callback runs, so a drawing grouped since this paint is
        // repainted through its new group.
        QGraphicsItem *shown = holder() ? static_cast<QGraphicsItem *>(holder()) : this;
        shown->update();
    });
}


bool MV_DrawingItem::currentThumbnailLook(ThumbnailLook &look) const
{
    look = {normalPen, normalBrush};
    return true;
}

void MV_DrawingItem::recordThumbnailLook()
{
    // The look is a copy: a later change of plot mode does not reach thumbnails painted from it
    // until it is recorded again.
    m_thumbnailLook = {normalPen, normalBrush};
}

void MV_DrawingItem::recordedThumbnailLook(ThumbnailLook &look) const
{
    look = m_thumbnailLook;
}

void MV_DrawingItem::paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *, const ThumbnailLook *look)
{
    // a thumbnail shows the unselected look
    const ThumbnailLook &used = look ? *look : m_thumbnailLook;
    painter->setPen(used.pen);
    painter->setBrush(used.brush);
    painter->drawPath(itemPath);
    dropPaintConversion(itemPath);
}

void MV_DrawingItem::setPath(QPainterPath path)
{
    // Must come before the path changes, because the scene still needs the old bounds to find and
    // repaint the area the drawing leaves.
    prepareGeometryChange();
    itemPath = path;
    m_strokeDue = true;
    m_boundsDue = true;
    m_fillCost.reset();
    // The picture object is kept and told of the change, unlike the cost, which is simply dropped
    // and measured anew when needed.
    if (m_fillPicture)
        m_fillPicture->changed();
    tellHolderChanged(true);
    updateThumbnails();
}

namespace {

enum class KindName { Line, Polygon, NoType, Rectangle, UnknownType, Circle };

// The classification of a path; n and whether it is closed are given back for the
// classifier's debug line.
KindName classify(const QPainterPath &path, int &n, bool &closed)
{
    n = path.elementCount();
    // The count is tested first because an empty path has no elements to compare; it ends as
    // UnknownType.
    closed = n > 0 && samePoint(path.elementAt(0), path.elementAt(n - 1));
    bool curved = false;
    for (int i = 0; i < n && !curved; ++i)
        curved = path.elementAt(i).type == QPainterPath::CurveToElement;

    if (n == 2)
        return KindName::Line;
    // A closed hexagon has 7 elements, a move and six lines, so edges 0 to 5 exist and edge 5
    // reads elements 5 and 6. Only these six are compared, also in longer paths. With a first edge
    // of 10, one of 10.005 passes, while 10.02 gives NoType.
    if (!curved && closed && n > 6) {
        const qreal first = edgeLength(path, 0);
        for (int i = 1; i <= 5; ++i) {
            if (qAbs(edgeLength(path, i) - first) > 0.01)
                return KindName::NoType;
        }
        return KindName::Polygon;
    }
    // Four straight sides make 5 elements, the last repeating the first. Both counts leave enough
    // elements for the rectangle test, which reads four.
    if (closed && (n == 5 || (curved && n == 17)))
        return isAxisParallelRectangle(path) ? KindName::Rectangle : KindName::UnknownType;
    // Any other closed path with a curve lands here, with no measure of roundness. Qt's ellipse
    // has 13 elements: a move and four curves of three.
    if (closed && curved)
        return KindName::Circle;
    // Curved paths have returned by now, so this is a closed path of five straight edges.
    if (closed && n == 6)
        return KindName::NoType;
    // What remains includes open paths of more than two elements and closed triangles, which have
    // 4.
    return KindName::UnknownType;
}

int shapeKindOfName(KindName name)
{
    switch (name) {
    case KindName::Rectangle:
        return MV_DrawingItem::RectangleShape;
    case KindName::Line:
        return MV_DrawingItem::LineShape;
    case KindName::Circle:
        return MV_DrawingItem::CircleShape;
    case KindName::Polygon:
        return MV_DrawingItem::PolygonShape;
    // NoType and UnknownType differ only in their names; both become OtherShape.
    default:
        return MV_DrawingItem::OtherShape;
    }
}

} // namespace

QString MV_DrawingItem::shapeKindName(const QPainterPath &path)
{
    int n = 0;
    bool closed = false;
    const KindName name = classify(path, n, closed);
    qCDebug(drawingLog) << "MV_DrawingItem::shapeKindName" << n << (closed ? "true" : "false");
    // The four names of real shapes must match those shapeKindFromName compares, since the first
    // constructor goes from path to name to kind.
    switch (name) {
    case KindName::Line:
        return QStringLiteral("Line");
    case KindName::Polygon:
        return QStringLiteral("Polygon");
    case KindName::NoType:
        return QStringLiteral("No Type");
    case KindName::Rectangle:
        return QStringLiteral("Rectangle");
    case KindName::Circle:
        return QStringLiteral("Circle");
    case KindName::UnknownType:
        break;
    }
    return QStringLiteral("Unknown Type");
}

int MV_DrawingItem::shapeKindOf(const QPainterPath &path)
{
    int n = 0;
    bool closed = false;
    // Gives the same kind as the way through the name, without the string and the debug line.
    return shapeKindOfName(classify(path, n, closed));
}

int MV_DrawingItem::shapeKindFromName(const QString &name)
{
    if (name == QLatin1String("Rectangle"))
        return RectangleShape;
    if (name == QLatin1String("Line"))
        return LineShape;
    if (name == QLatin1String("Circle"))
        return CircleShape;
    if (name == QLatin1String("Polygon"))
        return PolygonShape;
    // Names are matched exactly, case included, so an empty or unfamiliar name ends here.
    return OtherShape;
}
