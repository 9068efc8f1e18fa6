/*
 * Builds the outlines of the drawing tools' shapes from their parameters, and works the other way
 * from a bare path back to the parameters. The way back reads candidate values off the path's
 * geometry, rebuilds a path from them with the same static builders that the items' buildPath
 * methods use, and accepts them only if the two paths match element by element. A change to a
 * builder therefore also changes which existing paths are recognised. The accepted parameters are
 * then copied into an item of the tool's class.
 */
#include "model/mv_graphicsshapeitems.h"

#include <QtMath>

#include <cmath>

QPainterPath MV_GraphicsRectItem::buildPath() const
{
    return roundedRectPath(rect, xRadius, yRadius);
}

QPainterPath MV_GraphicsRectItem::roundedRectPath(const QRectF &rect, qreal xRadius, qreal yRadius)
{
    QPainterPath p;
    p.addRoundedRect(rect, xRadius, yRadius, Qt::AbsoluteSize);
    return p;
}

QPainterPath MV_GraphicsCircleItem::buildPath() const
{
    return ellipsePath(center, xRadius, yRadius);
}

QPainterPath MV_GraphicsCircleItem::ellipsePath(const QPointF &center, qreal xRadius, qreal yRadius)
{
    QPainterPath p;
    p.addEllipse(QRectF(center.x() - xRadius, center.y() - yRadius, 2 * xRadius, 2 * yRadius));
    return p;
}

QPainterPath MV_GraphicsPolygonItem::buildPath() const
{
    return regularPolygonPath(center, radius, sideCount);
}

QPainterPath MV_GraphicsPolygonItem::regularPolygonPath(const QPointF &center, qreal radius,
                                                        int sideCount)
{
    QPolygonF corners;
    for (int i = 0; i < sideCount; ++i) {
        const qreal a = 2 * M_PI * i / sideCount;
        corners << QPointF(center.x() + radius * qCos(a), center.y() + radius * qSin(a));
    }
    // With a side count of zero or less the loop adds nothing, and first() must not be called on
    // an empty polygon; the result is then an empty path.
    if (!corners.isEmpty())
        corners << corners.first();
    QPainterPath p;
    p.addPolygon(corners);
    return p;
}

namespace {

// Whether two paths have the same elements at the same places, to a tenth of a nanometre:
// the parameters found from a path build it again up to rounding.
bool samePath(const QPainterPath &a, const QPainterPath &b)
{
    // Order counts as well as place: the same outline begun at another corner or run the other way
    // round does not match.
    if (a.elementCount() != b.elementCount())
        return false;
    const qreal fuzz = 1e-7;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element p = a.elementAt(i);
        const QPainterPath::Element q = b.elementAt(i);
        if (p.type != q.type || std::abs(p.x - q.x) > fuzz || std::abs(p.y - q.y) > fuzz)
            return false;
    }
    return true;
}

QPointF pointAt(const QPainterPath &path, int i)
{
    return path.elementAt(i);
}

// Whether the element is a point the path passes through rather than a curve's control point.
bool onThePath(const QPainterPath &path, int i)
{
    // A cubic curve is stored as three elements: CurveToElement and one CurveToDataElement for the
    // control points, then a CurveToDataElement for the end point. So a data element is on the
    // path only when no further data element follows it.
    const QPainterPath::ElementType type = path.elementAt(i).type;
    if (type != QPainterPath::CurveToDataElement)
        return type != QPainterPath::CurveToElement;
    return i + 1 == path.elementCount() || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement;
}

} // namespace

// A result with kind 0 may still have other fields filled with rejected candidates, so callers
// must look at `kind` first.
ToolShapeParameters toolShapeParameters(int shapeKind, const QPainterPath &path)
{
    ToolShapeParameters found;
    const int n = path.elementCount();
    if (n < 2)
        return found;
    QPainterPath built;
    switch (shapeKind) {
    case MV_DrawingItem::LineShape:
        if (n != 2 || path.elementAt(1).type != QPainterPath::LineToElement)
            return found;
        found.start = pointAt(path, 0);
        found.end = pointAt(path, 1);
        built = QPainterPath(found.start);
        built.lineTo(found.end);
        break;
    case MV_DrawingItem::RectangleShape: {
        found.rect = path.boundingRect();
        // The corners' radii: where the top edge and the left edge start to be straight.
        const QRectF &box = found.rect;
        // Start from the largest possible value and shrink to the nearest point on the edge. For a
        // box at (0, 0) of 100 by 50 with radii 10 and 5, the points on the top edge lie at x = 10
        // and x = 90, giving 10; those on the left edge lie at y = 5 and y = 45, giving 5. A
        // square corner lies on both edges and gives 0 for both.
        found.xRadius = box.width();
        found.yRadius = box.height();
        for (int i = 0; i < n; ++i) {
            if (!onThePath(path, i))
                continue;
            const QPointF p = pointAt(path, i);
            if (p.y() == box.top())
                found.xRadius = qMin(found.xRadius, p.x() - box.left());
            if (p.x() == box.left())
                found.yRadius = qMin(found.yRadius, p.y() - box.top());
        }
        built = MV_GraphicsRectItem::roundedRectPath(box, found.xRadius, found.yRadius);
        break;
    }
    case MV_DrawingItem::CircleShape: {
        const QRectF box = path.boundingRect();
        found.center = box.center();
        found.xRadius = box.width() / 2;
        found.yRadius = box.height() / 2;
        built = MV_GraphicsCircleItem::ellipsePath(found.center, found.xRadius, found.yRadius);
        break;
    }
    case MV_DrawingItem::PolygonShape: {
        // The corners and the first one again.
        const int sides = n - 1;
        if (sides < 3)
            return found;
        QPointF sum;
        for (int i = 0; i < sides; ++i)
            sum += pointAt(path, i);
        // The repeated first corner is left out of the mean, as it would pull the centre towards
        // itself. Corners (10, 0), (0, 10), (-10, 0), (0, -10) give centre (0, 0), radius 10 and 4
        // sides. A turned polygon yields the same values but fails the comparison below, since the
        // builder puts its first corner right of the centre.
        found.center = sum / sides;
        found.radius = QLineF(found.center, pointAt(path, 0)).length();
        found.sideCount = sides;
        built = MV_GraphicsPolygonItem::regularPolygonPath(found.center, found.radius, sides);
        break;
    }
    default:
        return found;
    }
    // The only place where `kind` is set.
    if (samePath(path, built))
        found.kind = shapeKind;
    return found;
}

void takeToolShapeParameters(MV_GraphicsLineItem *item, const ToolShapeParameters &parameters)
{
    item->shapeKind = MV_DrawingItem::LineShape;
    item->line = QLineF(parameters.start, parameters.end);
    // The end point and the line's path repeat what `line` holds, so all three are set together to
    // stay in step.
    item->endPoint = parameters.end;
    item->linePath = QPainterPath(parameters.start);
    item->linePath.lineTo(parameters.end);
}

void takeToolShapeParameters(MV_GraphicsRectItem *item, const ToolShapeParameters &parameters)
{
    item->shapeKind = MV_DrawingItem::RectangleShape;
    item->rect = parameters.rect;
    item->xRadius = parameters.xRadius;
    item->yRadius = parameters.yRadius;
}

void takeToolShapeParameters(MV_GraphicsCircleItem *item, const ToolShapeParameters &parameters)
{
    item->shapeKind = MV_DrawingItem::CircleShape;
    item->center = parameters.center;
    item->xRadius = parameters.xRadius;
    item->yRadius = parameters.yRadius;
}

void takeToolShapeParameters(MV_GraphicsPolygonItem *item, const ToolShapeParameters &parameters)
{
    item->shapeKind = MV_DrawingItem::PolygonShape;
    item->center = parameters.center;
    item->radius = parameters.radius;
    item->sideCount = parameters.sideCount;
}
