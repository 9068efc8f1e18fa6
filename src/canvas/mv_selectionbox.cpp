/*
 * Frames the selected items and turns drags, clicks and key presses into one transform for all
 * selected plot objects. fitToPolygon resets the box around a new outline. A press then records
 * the starting transform, each move rebuilds the transform from that start, and the release
 * signals a change if there was one. Body drags, handle drags and key nudges all go through
 * setBoxTransform, which places the objects and refreshes the property widget. A short press
 * without a move counts as a click, which changes the selection or switches between scaling and
 * rotating.
 */
#include "canvas/mv_selectionbox.h"

#include "canvas/mv_selectionpropertywidget.h"
#include "canvas/selectiongestures.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

QPointF mid(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2;
}

// The scene's selected items. A document scene keeps them from its last rebuild, which this
// box follows; asking Qt costs a pass over every selected item.
QList<QGraphicsItem *> selectedItemsOf(QGraphicsScene *scene)
{
    if (auto *document = qobject_cast<MV_QGraphicsScene *>(scene))
        return document->selectionList;
    return scene->selectedItems();
}

// A cosmetic pen keeps its width in device pixels, so frames and handles look equally thick at any
// zoom or box scale.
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
    // Polygon corners run 0 top left, 1 top right, 2 bottom right, 3 bottom left. positionFn gives
    // the handle's place, originFn the point opposite it. For corners (0,0), (10,0), (10,4), (0,4)
    // the bottom middle handle sits at (5,4) and its origin is (5,0). value() gives (0,0) for a
    // missing corner instead of reading past the end.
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

// Needed when the polygon changes or a dragged centre is to go back; the box's transform carries
// its child handles along by itself.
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

void MV_SelectionHandle::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // Leaving swaps the pens back, so the two hover handlers must stay symmetrical.
    std::swap(pen, hoverPen);
    update();
}

void MV_SelectionHandle::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    std::swap(pen, hoverPen);
    update();
}

// Picks the origin from the two candidates stored at the press. It runs again on each move, so a
// modifier pressed or released during the drag can switch between them.
void MV_SelectionHandle::chooseOrigin()
{
    if (!box)
        return;
    if (SelectionGesture::originIsPivot(box->transformMode, modifiers)) {
        box->transformOrigin = centreScene;
        box->transformOriginLocal = centreLocal;
    } else {
        box->transformOrigin = oppositeScene;
        box->transformOriginLocal = oppositeLocal;
    }
}

void MV_SelectionHandle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (id == Centre || !box)
        return;
    box->startTransform = box->sceneTransform();
    pointerPos = event->scenePos();
    modifiers = event->modifiers();
    oppositeLocal = originFn(box->polygon);
    oppositeScene = box->mapToScene(oppositeLocal);
    // The centre handle can be dragged away from the middle, so the pivot is taken from where it
    // is now, not from the polygon.
    centreLocal = box->centreHandle->pos();
    centreScene = box->centreHandle->scenePos();
    chooseOrigin();
    pressPos = event->scenePos();
    startTransform = box->sceneTransform();
}

void MV_SelectionHandle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    pointerPos = event->scenePos();
    modifiers = event->modifiers();
    if (!box)
        return;
    if (id == Centre) {
        setPos(box->mapFromScene(pointerPos));
        return;
    }
    chooseOrigin();
    if (box->transformMode == SelectionGesture::RotateMode)
        rotateByDrag();
    else
        scaleByDrag();
    event->accept();
}

// Builds on the transform at the press, not on the last move, so rounding does not add up during a
// drag. If that transform has no inverse, or no scaled one comes back, the box keeps its current
// transform.
void MV_SelectionHandle::scaleByDrag()
{
    bool invertible = false;
    const QTransform toBox = startTransform.inverted(&invertible);
    if (!invertible)
        return;
    SelectionGesture::ScaleInput in;
    in.originScene = box->transformOrigin;
    in.pressScene = pressPos;
    in.pointerScene = pointerPos;
    in.originLocal = box->transformOriginLocal;
    // Mapped with the inverse of the press-time transform, because the box's own changes during
    // the drag. With a start scale of 2 and no offset, scene x 30 becomes local x 15.
    in.pressLocal = toBox.map(pressPos);
    in.pointerLocal = toBox.map(pointerPos);
    in.handleId = id;
    in.freeScale = modifiers & Qt::ShiftModifier;
    const QPointF factors = SelectionGesture::computeScaleFactors(in);
    const std::optional<QTransform> t =
        SelectionGesture::buildScaleTransform(startTransform, in.originLocal, factors.x(), factors.y());
    if (!t)
        return;
    dragTransform = *t;
    box->setBoxTransform(dragTransform, false);
    update();
}

void MV_SelectionHandle::rotateByDrag()
{
    // The angle runs from the press point to the pointer, so it is the whole rotation since the
    // press, not a step.
    const double angle = SelectionGesture::rotationAngle(box->transformOrigin, pressPos, pointerPos);
    const std::optional<QTransform> t =
        SelectionGesture::buildRotateTransform(startTransform, box->transformOrigin, angle);
    if (!t)
        return;
    dragTransform = *t;
    box->setBoxTransform(dragTransform, false);
    update();
}

void MV_SelectionHandle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!box)
        return;
    box->setBoxTransform(box->sceneTransform(), false);
    if (id == Centre)
        return;
    // No signal goes out if the transform ends as it began. Pointer drags send false, key nudges
    // true.
    if (box->sceneTransform() != box->startTransform)
        emit box->selectionBoxTransformed(false);
}

void MV_SelectionHandle::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!box)
        return;
    box->setActiveHandle(this);
    // Drops a dragged pivot and returns it to the middle of the polygon.
    if (id == Centre)
        updatePosition();
}

// ---- box ------------------------------------------------------------------------------

MV_SelectionBox::MV_SelectionBox(QPolygonF polygon, QGraphicsItem *parent) : SelectionFrame(parent)
{
    // An empty polygon has no height to divide by below; the unit square gives an aspect ratio of
    // 1 and an origin of (0.5, 0.5).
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
    // The index becomes the handle's id, so the array must stay in the order of the id values.
    // Each handle reads the polygon while it is built, so the polygon has to be set before.
    for (int id = 0; id < 9; ++id) {
        *handles[id] = new MV_SelectionHandle(id, this);
        handleList.append(*handles[id]);
    }
    setActiveHandle(topLeftHandle);

    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setAcceptHoverEvents(true);
    // Plot objects take their layers-tree row index as z value, so a fixed 1000 would let
    // the objects of a large design cover the box and its handles.
    setZValue(SelectionBoxZ);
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

// Callers pass scene transforms although this sets the box's local one; the two agree as long as
// the box has no position or transformed parent of its own.
void MV_SelectionBox::setBoxTransform(const QTransform &transform, bool combine)
{
    setTransform(transform, combine);
    if (QGraphicsScene *s = scene()) {
        const QTransform boxTransform = sceneTransform();
        const QList<QGraphicsItem *> selected = inAddressOrder(selectedItemsOf(s));
        for (QGraphicsItem *item : selected) {
            // The left factor applies first: with a base that doubles and a box moved by 10, x 3
            // becomes 6, then 16. Items that are not plot objects cast to null and are skipped.
            if (auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
                object->setPlacement(object->baseTransform() * boxTransform);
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

void MV_SelectionBox::setPropertyWidgetVisible(bool visible)
{
    if (propertyWidget)
        propertyWidget->setVisible(visible);
}

// Starts over in scaling-handle shape with an identity transform, so the new polygon is taken in
// untransformed coordinates and a pivot dragged earlier returns to the middle.
void MV_SelectionBox::fitToPolygon(const QPolygonF &newPolygon)
{
    showBox();
    transformMode = 0;
    // Has to precede the new polygon: boundingRect is computed from it, and the scene must learn
    // of the change beforehand.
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
        const QList<QGraphicsItem *> selected = selectedItemsOf(s);
        if (selected.size() == 1)
            singleItem = qobject_cast<MV_PlotObject *>(selected.first()->toGraphicsObject());
    }
    showPropertyWidget();
    // Works at once only because the box was shown above; a hidden item does not gain the keyboard
    // focus immediately.
    setFocus(Qt::OtherFocusReason);
    update();
}

void MV_SelectionBox::showPropertyWidget()
{
    if (!propertyWidget)
        return;
    propertyWidget->show();
    propertyWidget->updateSelectionPropertyWidgets();
    QGraphicsScene *s = scene();
    propertyWidget->alignTools->setVisible(s && selectedItemsOf(s).size() > 1);
    // Comes after the align tools are shown or hidden, since that changes the space needed.
    propertyWidget->adjustSize();
    propertyWidget->update();
}

void MV_SelectionBox::refreshPropertyWidget()
{
    if (propertyWidget && !propertyWidget->isHidden())
        propertyWidget->updateSelectionPropertyWidgets();
}

// Both brushes are set because paint picks one by transform mode, so the active handle stays
// marked when the mode switches.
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

// The timer tells clicks from drags: a move stops it, and it runs out after 1000 ms. A still press
// held for 1.5 seconds therefore changes nothing at release.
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
    const QPointF d = SelectionGesture::moveOffset(pressPos, currentPos, modifiers);
    // Multiplied on the right, the offset applies after the start transform, in scene units: a box
    // scaled by 2 and offset by 10 moves 10, not 20.
    setBoxTransform(startTransform * QTransform::fromTranslate(d.x(), d.y()), false);
}

void MV_SelectionBox::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    setBoxTransform(sceneTransform(), false);
    if (sceneTransform() != startTransform) {
        qDebug() << "MV_SelectionBox::mouseReleaseEvent: emitTransformedSignal()";
        emit selectionBoxTransformed(false);
    }
    event->accept();
    if (!clickTimer.isActive())
        return;
    clickTimer.stop();
    handleClick(event);
}

// Acts on the topmost selectable item under the pointer. The box is hidden first so that neither
// it nor its handles turn up in items(), which lists visible items from the top down. Branches
// that change the selection do not show it again here.
void MV_SelectionBox::handleClick(QGraphicsSceneMouseEvent *event)
{
    hideBox();
    QGraphicsScene *s = scene();
    if (!s)
        return;
    QGraphicsItem *target = nullptr;
    const QList<QGraphicsItem *> under = s->items(event->scenePos());
    for (QGraphicsItem *item : under) {
        if (item->flags() & QGraphicsItem::ItemIsSelectable) {
            target = item;
            break;
        }
    }
    if (!target) {
        s->clearSelection();
        return;
    }
    // Shown again around the same selection: hidden, it lost the keyboard focus the press
    // gave it, and the arrow keys are to go on nudging the selection.
    auto showAgain = [this] {
        showBox();
        setFocus(Qt::MouseFocusReason);
    };
    // Compared for equality, so Ctrl together with Shift is handled like a plain click.
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m == Qt::ControlModifier) {
        if (!target->isSelected())
            target->setSelected(true);
        else
            showAgain();
    } else if (m == Qt::AltModifier) {
        qDebug() << "MV_SelectionBox::mouseReleaseEvent: AltModifier";
        if (target->isSelected())
            target->setSelected(false);
        else
            showAgain();
    } else if (!target->isSelected()) {
        s->clearSelection();
        target->setSelected(true);
    } else {
        // The handles are repainted because their shape, square or round, depends on the mode.
        transformMode = transformMode == SelectionGesture::ScaleMode ? SelectionGesture::RotateMode
                                                                     : SelectionGesture::ScaleMode;
        for (MV_SelectionHandle *handle : qAsConst(handleList))
            handle->update();
        showAgain();
    }
}

// Each key event is a complete move with its own start and signal, so a held key signals once per
// repeat that moves the box. Keys without an offset are ignored, which lets Qt pass them on.
void MV_SelectionBox::keyPressEvent(QKeyEvent *event)
{
    startTransform = sceneTransform();
    modifiers = event->modifiers();
    const std::optional<QPointF> offset = SelectionGesture::nudgeOffset(event->key(), modifiers);
    if (!offset) {
        event->ignore();
        return;
    }
    setBoxTransform(startTransform * QTransform::fromTranslate(offset->x(), offset->y()), false);
    if (sceneTransform() != startTransform) {
        qDebug() << "MV_SelectionBox::mouseReleaseEvent: emitTransformedSignal()";
        emit selectionBoxTransformed(true);
    }
    event->accept();
}

void MV_SelectionBox::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // Brush and pen swap together here, and leaving undoes both.
    std::swap(pen, hoverPen);
    std::swap(brush, hoverBrush);
    update();
}

void MV_SelectionBox::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    std::swap(pen, hoverPen);
    std::swap(brush, hoverBrush);
    update();
}
