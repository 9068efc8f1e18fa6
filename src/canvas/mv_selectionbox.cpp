#include "canvas/mv_selectionbox.h"

#include "model/mv_plotobject.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {

QPointF mid(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2;
}

QPen framePen(const QColor &color, int width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// ---- handle ---------------------------------------------------------------------------

MV_SelectionHandle::MV_SelectionHandle(int id, QGraphicsItem *parent)
    : QGraphicsItem(parent), rect(-4, -4, 8, 8), id(id)
{
    if (parent && parent->type() == ItemType::SelectionBox)
        box = static_cast<MV_SelectionBox *>(parent);
    pen = framePen(Qt::black, 1);
    hoverPen = framePen(Qt::red, 3);
    setZValue(1002);
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);

    using P = const QPolygonF &;
    switch (id) {
    case Centre:
        positionFn = [](P p) { return mid(p.value(0), p.value(2)); };
        originFn = [](P) { return QPointF(0, 0); };
        break;
    case BottomRight:
        positionFn = [](P p) { return p.value(2); };
        originFn = [](P p) { return p.value(0); };
        break;
    case BottomMiddle:
        positionFn = [](P p) { return mid(p.value(2), p.value(3)); };
        originFn = [](P p) { return mid(p.value(0), p.value(1)); };
        break;
    case BottomLeft:
        positionFn = [](P p) { return p.value(3); };
        originFn = [](P p) { return p.value(1); };
        break;
    case TopRight:
        positionFn = [](P p) { return p.value(1); };
        originFn = [](P p) { return p.value(3); };
        break;
    case TopLeft:
        positionFn = [](P p) { return p.value(0); };
        originFn = [](P p) { return p.value(2); };
        break;
    case TopMiddle:
        positionFn = [](P p) { return mid(p.value(0), p.value(1)); };
        originFn = [](P p) { return mid(p.value(2), p.value(3)); };
        break;
    case LeftMiddle:
        positionFn = [](P p) { return mid(p.value(0), p.value(3)); };
        originFn = [](P p) { return mid(p.value(1), p.value(2)); };
        break;
    default:
        positionFn = [](P p) { return mid(p.value(1), p.value(2)); };
        originFn = [](P p) { return mid(p.value(0), p.value(3)); };
        break;
    }
    updatePosition();
}

void MV_SelectionHandle::updatePosition()
{
    if (box)
        setPos(positionFn(box->polygon));
}

void MV_SelectionHandle::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen);
    if (box && box->transformMode == 1) {
        painter->setBrush(ellipseBrush);
        painter->drawEllipse(rect);
    } else {
        painter->setBrush(squareBrush);
        painter->drawRect(rect);
    }
}

// ---- box ------------------------------------------------------------------------------

MV_SelectionBox::MV_SelectionBox(QPolygonF polygon, QGraphicsItem *parent) : QGraphicsObject(parent)
{
    if (polygon.isEmpty())
        polygon = QPolygonF(QRectF(0, 0, 1, 1));
    this->polygon = polygon;
    startTransform = sceneTransform();
    transformOrigin = mid(polygon.value(0), polygon.value(2));
    const QRectF bounds = polygon.boundingRect();
    aspectRatio = bounds.width() / bounds.height();
    pen = framePen(QColor(120, 120, 120), 2);
    hoverPen = framePen(QColor(0, 197, 162), 2);
    clickTimer.setSingleShot(true);
    clickTimer.setInterval(1000);

    MV_SelectionHandle **handles[] = {&centreHandle,  &bottomRightHandle, &bottomMiddleHandle,
                                      &bottomLeftHandle, &topRightHandle, &topLeftHandle,
                                      &topMiddleHandle, &leftMiddleHandle, &rightMiddleHandle};
    for (int id = 0; id < 9; ++id) {
        *handles[id] = new MV_SelectionHandle(id, this);
        handleList.append(*handles[id]);
    }
    setActiveHandle(topLeftHandle);

    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setAcceptHoverEvents(true);
    setZValue(1000);
    hideBox();
}

QRectF MV_SelectionBox::boundingRect() const
{
    return polygon.boundingRect();
}

void MV_SelectionBox::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawPolygon(polygon, Qt::OddEvenFill);
}

void MV_SelectionBox::setBoxTransform(const QTransform &transform, bool combine)
{
    setTransform(transform, combine);
    if (QGraphicsScene *s = scene()) {
        const QTransform boxTransform = sceneTransform();
        const QList<QGraphicsItem *> selected = s->selectedItems();
        for (QGraphicsItem *item : selected) {
            if (auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
                object->setTransform(object->baseTransform * boxTransform);
        }
    }
    refreshPropertyWidget();
}

void MV_SelectionBox::setBoxVisible(bool visibility)
{
    setVisible(visibility);
    emit visibilityChangedSignal(visibility);
}

void MV_SelectionBox::hideBox()
{
    setBoxVisible(false);
}

void MV_SelectionBox::showBox()
{
    setBoxVisible(true);
}

void MV_SelectionBox::setPropertyWidgetVisible(bool)
{
}

void MV_SelectionBox::fitToPolygon(const QPolygonF &newPolygon)
{
    showBox();
    transformMode = 0;
    prepareGeometryChange();
    setTransform(QTransform());
    polygon = newPolygon;
    startTransform = sceneTransform();
    const QRectF bounds = polygon.boundingRect();
    aspectRatio = bounds.width() / bounds.height();
    transformOrigin = mid(polygon.value(0), polygon.value(2));
    for (MV_SelectionHandle *handle : qAsConst(handleList))
        handle->updatePosition();
    singleItem = nullptr;
    if (QGraphicsScene *s = scene()) {
        const QList<QGraphicsItem *> selected = s->selectedItems();
        if (selected.size() == 1)
            singleItem = qobject_cast<MV_PlotObject *>(selected.first()->toGraphicsObject());
    }
    showPropertyWidget();
    setFocus(Qt::OtherFocusReason);
    update();
}

void MV_SelectionBox::showPropertyWidget()
{
}

void MV_SelectionBox::refreshPropertyWidget()
{
}

void MV_SelectionBox::setActiveHandle(MV_SelectionHandle *handle)
{
    activeHandle = handle;
    for (MV_SelectionHandle *h : qAsConst(handleList)) {
        if (h == handle) {
            h->squareBrush = QBrush(QColor(250, 0, 0));
            h->ellipseBrush = QBrush(QColor(44, 42, 42));
        } else {
            h->squareBrush = QBrush();
            h->ellipseBrush = QBrush();
        }
        h->update();
    }
}

void MV_SelectionBox::setTransformMode(int mode)
{
    transformMode = mode;
}

void MV_SelectionBox::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    pressPos = event->scenePos();
    startTransform = sceneTransform();
    clickTimer.start();
    event->accept();
}

void MV_SelectionBox::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (clickTimer.isActive())
        clickTimer.stop();
    currentPos = event->scenePos();
    modifiers = event->modifiers();
    qreal dx = currentPos.x() - pressPos.x();
    qreal dy = currentPos.y() - pressPos.y();
    if (modifiers & Qt::ShiftModifier) {
        if (qAbs(dx) > qAbs(dy))
            dy = 0;
        else
            dx = 0;
    }
    setBoxTransform(startTransform * QTransform::fromTranslate(dx, dy), false);
}

void MV_SelectionBox::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    setBoxTransform(sceneTransform(), false);
    if (sceneTransform() != startTransform) {
        qDebug() << "MV_SelectionBox::mouseReleaseEvent: emitTransformedSignal()";
        emit selectionBoxTransformed(false);
    }
    event->accept();
}
