/*
 * Turns pointer positions, modifiers and keys into offsets, scale factors and transforms, keeping
 * no state between calls. The factors from computeScaleFactors fit buildScaleTransform, and the
 * angle from rotationAngle fits buildRotateTransform. Both builders check the start transform and
 * their own result with isUsableTransform, so a degenerate drag yields an empty optional instead
 * of a matrix that cannot be inverted.
 */
#include "canvas/selectiongestures.h"

#include <QLineF>
#include <QtMath>

namespace SelectionGesture {

QPointF footOfPerpendicular(const QPointF &a, const QPointF &b, const QPointF &p, double *t)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    if (len2 < kMinSquaredLength) {
        if (t)
            *t = 0;
        return a;
    }
    // The fraction is not clamped: it is negative behind a and above 1 past b.
    const double f = QPointF::dotProduct(p - a, ab) / len2;
    if (t)
        *t = f;
    return a + f * ab;
}

QPointF moveOffset(const QPointF &pressPos, const QPointF &currentPos, Qt::KeyboardModifiers modifiers)
{
    QPointF d = currentPos - pressPos;
    if (modifiers & Qt::ShiftModifier) {
        if (qAbs(d.x()) > qAbs(d.y()))
            d.setY(0);
        else
            d.setX(0);
    }
    return d;
}

bool originIsPivot(int transformMode, Qt::KeyboardModifiers modifiers)
{
    const bool pivot = transformMode == RotateMode;
    return (modifiers & Qt::AltModifier) ? !pivot : pivot;
}

QPointF computeScaleFactors(const ScaleInput &in)
{
    if (in.originLocal - in.pressLocal == QPointF(0, 0))
        return QPointF(1, 1);
    // Uniform scaling projects the pointer onto the line from origin to press, so sideways
    // movement has no effect. With origin (0, 0), press (10, 0) and pointer (15, 4), t is 1.5; a
    // pointer behind the origin gives a negative factor, which mirrors.
    if (!in.freeScale) {
        const QPointF ob = in.pressScene - in.originScene;
        if (QPointF::dotProduct(ob, ob) < kMinSquaredLength)
            return QPointF(1, 1);
        double t = 1;
        footOfPerpendicular(in.originScene, in.pressScene, in.pointerScene, &t);
        return QPointF(t, t);
    }
    const QPointF o = in.originLocal;
    const QPointF b = in.pressLocal;
    const QPointF p = in.pointerLocal;
    // An axis on which press and origin coincide has no extent to compare, so it keeps factor 1
    // instead of dividing by zero.
    double sx = (o.x() - b.x()) == 0 ? 1 : (o.x() - p.x()) / (o.x() - b.x());
    double sy = (o.y() - b.y()) == 0 ? 1 : (o.y() - p.y()) / (o.y() - b.y());
    // An edge handle stretches one axis only, but just in free scaling; the uniform branch has
    // already returned.
    switch (in.handleId) {
    case LeftMiddleHandle:
    case RightMiddleHandle:
        sy = 1;
        break;
    case TopMiddleHandle:
    case BottomMiddleHandle:
        sx = 1;
        break;
    default:
        break;
    }
    return QPointF(sx, sy);
}

bool isUsableTransform(const QTransform &t)
{
    const double m[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (double v : m) {
        if (!qIsFinite(v))
            return false;
    }
    const double det = t.determinant();
    return qIsFinite(det) && det != 0;
}

std::optional<QTransform> buildScaleTransform(const QTransform &start, const QPointF &originLocal, double sx,
                                              double sy)
{
    if (!isUsableTransform(start) || !qIsFinite(sx) || !qIsFinite(sy) || sx == 0 || sy == 0)
        return std::nullopt;
    QTransform t = start;
    // QTransform applies the latest call first: points move so that the origin is at zero, are
    // scaled, move back, and only then go through start.
    t.translate(originLocal.x(), originLocal.y());
    t.scale(sx, sy);
    t.translate(-originLocal.x(), -originLocal.y());
    if (!isUsableTransform(t))
        return std::nullopt;
    return t;
}

double rotationAngle(const QPointF &originScene, const QPointF &pressScene, const QPointF &pointerScene)
{
    // QLineF angles grow counterclockwise while QTransform::rotate turns clockwise on screen,
    // hence a - b. Press to the right (0) and pointer below (270) give -270, the same turn as 90.
    const double a = QLineF(originScene, pressScene).angle();
    const double b = QLineF(originScene, pointerScene).angle();
    return a - b;
}

std::optional<QTransform> buildRotateTransform(const QTransform &start, const QPointF &originScene, double angle)
{
    if (!isUsableTransform(start) || !qIsFinite(angle))
        return std::nullopt;
    QTransform turn;
    turn.translate(originScene.x(), originScene.y());
    turn.rotate(angle);
    turn.translate(-originScene.x(), -originScene.y());
    // With start on the left, the turn acts on points already in scene coordinates.
    const QTransform t = start * turn;
    if (!isUsableTransform(t))
        return std::nullopt;
    return t;
}

double nudgeStep(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return 0.1;
    if (modifiers & Qt::AltModifier)
        return 0.01;
    if (modifiers & Qt::ShiftModifier)
        return 10;
    return 1;
}

std::optional<QPointF> nudgeOffset(int key, Qt::KeyboardModifiers modifiers)
{
    const double step = nudgeStep(modifiers);
    switch (key) {
    case Qt::Key_Left:
        return QPointF(-step, 0);
    case Qt::Key_Right:
        return QPointF(step, 0);
    case Qt::Key_Up:
        // Y points down, so Up is negative.
        return QPointF(0, -step);
    case Qt::Key_Down:
        return QPointF(0, step);
    default:
        return std::nullopt;
    }
}

} // namespace SelectionGesture
