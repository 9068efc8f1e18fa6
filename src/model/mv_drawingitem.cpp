#include "model/mv_drawingitem.h"

#include "model/themeitemcolor.h"

#include <QDebug>
#include <QLineF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

QPen stylePen(const QColor &color, int width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

bool samePoint(const QPainterPath::Element &a, const QPainterPath::Element &b)
{
    return a.x == b.x && a.y == b.y;
}

// The first four entries form an axis-parallel rectangle, in either order of sides.
bool isAxisParallelRectangle(const QPainterPath &path)
{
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
    qDebug() << "Type:" << kindName;
    shapeKind = shapeKindFromName(kindName);
    this->isHole = isHole;
    initStyle();
    itemPath = path;
    strokePath = stroker.createStroke(itemPath);
    updateThumbnails();
    createTreeItem();
}

MV_DrawingItem::MV_DrawingItem(QGraphicsItem *parent, int isHole) : MV_PlotObject(parent)
{
    this->isHole = isHole;
    initStyle();
}

void MV_DrawingItem::initStyle()
{
    setPlotMode(PlotFill);
    // The stroke of a solid pen 3 units wide with square caps and bevel joins.
    stroker.setWidth(3);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::BevelJoin);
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
    const QColor fill = isHole ? themeItemColor : QColor(60, 200, 215);
    const QColor selectedFill = isHole ? themeItemColor : QColor(0, 255, 127);
    switch (plotMode) {
    case PlotFill:
        normalPen = QPen(Qt::NoPen);
        selectedPen = QPen(Qt::NoPen);
        normalBrush = QBrush(fill);
        selectedBrush = QBrush(selectedFill);
        break;
    case PlotOutline:
        normalPen = stylePen(QColor(245, 75, 75), 1);
        selectedPen = stylePen(QColor(0, 106, 9), 1);
        normalBrush = QBrush(Qt::NoBrush);
        selectedBrush = QBrush(Qt::NoBrush);
        break;
    case PlotFillAndOutline:
        normalPen = stylePen(QColor(0, 106, 9), 2);
        selectedPen = stylePen(QColor(245, 75, 75), 2);
        normalBrush = QBrush(fill);
        selectedBrush = QBrush(selectedFill);
        break;
    default:
        break;
    }
    update();
}

QPainterPath MV_DrawingItem::path() const
{
    return itemPath;
}

QPainterPath MV_DrawingItem::shape() const
{
    return plotMode == PlotOutline ? strokePath : path();
}

QRectF MV_DrawingItem::boundingRect() const
{
    return path().boundingRect();
}

void MV_DrawingItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!painter->isActive())
        return;
    const bool selected = option && (option->state & QStyle::State_Selected);
    painter->setPen(selected ? selectedPen : normalPen);
    painter->setBrush(selected ? selectedBrush : normalBrush);
    painter->drawPath(itemPath);
    paintProgress(painter);
}

void MV_DrawingItem::setPath(QPainterPath path)
{
    prepareGeometryChange();
    itemPath = path;
    strokePath = stroker.createStroke(itemPath);
    updateThumbnails();
}

QString MV_DrawingItem::shapeKindName(const QPainterPath &path)
{
    const int n = path.elementCount();
    const bool closed = n > 0 && samePoint(path.elementAt(0), path.elementAt(n - 1));
    bool curved = false;
    for (int i = 0; i < n && !curved; ++i)
        curved = path.elementAt(i).type == QPainterPath::CurveToElement;
    qDebug() << "MV_DrawingItem::shapeKindName" << n << (closed ? "true" : "false");

    if (n == 2)
        return QStringLiteral("Line");
    if (!curved && closed && n > 6) {
        const qreal first = edgeLength(path, 0);
        for (int i = 1; i <= 5; ++i) {
            if (qAbs(edgeLength(path, i) - first) > 0.01)
                return QStringLiteral("No Type");
        }
        return QStringLiteral("Polygon");
    }
    if (closed && (n == 5 || (curved && n == 17)))
        return isAxisParallelRectangle(path) ? QStringLiteral("Rectangle") : QStringLiteral("Unknown Type");
    if (closed && curved)
        return QStringLiteral("Circle");
    if (closed && n == 6)
        return QStringLiteral("No Type");
    return QStringLiteral("Unknown Type");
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
    return OtherShape;
}
