#include "canvas/mv_qgraphicsview.h"

#include "canvas/mv_qrubberband.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/scenepicture.h"
#include "widgets/viewportfactory.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <QtMath>

namespace {

const QColor kBandLeftToRight(57, 72, 238);
const QColor kBandRightToLeft(130, 230, 220);

// Smallest and largest label step for which rulers are drawn.
constexpr double kMinTickStep = 0.000001;
constexpr double kMaxTickStep = 1000000.0;

QRectF unitedBoundingRect(const QList<QGraphicsItem *> &items)
{
    QRectF united;
    for (QGraphicsItem *item : items)
        united = united.united(item->sceneBoundingRect());
    return united;
}

// Takes `item` into the bounds of what the scene shows: hidden items (such as the selection box
// after the selection emptied, still standing at its last place) and items drawn at a fixed
// pixel size do not count.
void uniteShown(QRectF &united, const QGraphicsItem *item)
{
    if (item->isVisible() && !(item->flags() & QGraphicsItem::ItemIgnoresTransformations)
        && item->type() != ItemType::DrawingsPicture)
        united = united.united(item->sceneBoundingRect());
}

// The decimals n for which 10^-n <= step < 10^(1-n), searched from 8 down to -7; 0 when none fits.
int decimalsForStep(double step)
{
    for (int n = 8; n >= -7; --n) {
        if (qPow(10.0, -n) <= step && step < qPow(10.0, 1 - n))
            return n;
    }
    return 0;
}

double roundStep(double step, int decimals)
{
    if (decimals < 4) {
        const double p = qPow(10.0, decimals);
        step = qRound(step * p) / p;
    }
    if (qAbs(step) < kMinTickStep)
        step = kMinTickStep;
    return step;
}

QVector<double> tickPositions(double origin, double extent, double step, int decimals)
{
    // A degenerate visible area (next to no width, great height) would otherwise ask for
    // millions of labels.
    const int count = qRound(qMin(extent / step, 100000.0));
    const double p = qPow(10.0, decimals);
    const double first = qRound(p * (qRound(origin / step) * step)) / p;
    QVector<double> positions;
    positions.reserve(qMax(0, count + 1));
    for (int i = 0; i <= count; ++i)
        positions.append(first + i * step);
    return positions;
}

bool rulerStepDrawable(double step) { return !(step > kMaxTickStep || step < kMinTickStep); }

} // namespace

GraphicsViewEventFilter::GraphicsViewEventFilter(MV_QGraphicsView *view)
    : QObject(view), view(view), viewport(view->viewport())
{
}

bool GraphicsViewEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::MiddleButton) {
            // The press is kept from the scene so that panning never acts as a click there.
            view->setDragMode(QGraphicsView::ScrollHandDrag);
            view->beginHandPan(watched == view ? view->viewport()->mapFrom(view, me->pos()) : me->pos());
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        if (view->isHandPanning()) {
            auto *me = static_cast<QMouseEvent *>(event);
            view->continueHandPan(watched == view ? view->viewport()->mapFrom(view, me->pos()) : me->pos());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        view->setDragMode(QGraphicsView::NoDrag);
        if (view->isHandPanning()) {
            view->endHandPan();
            return true;
        }
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

MV_QGraphicsView::MV_QGraphicsView(QWidget *parent)
    : QGraphicsView(parent), bandRect(QPoint(0, 0), QPoint(-1, -1)), viewCursor(Qt::ArrowCursor)
{
    overlayPen = QPen(QBrush(QColor(0, 0, 0, 0)), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    overlayPen.setCosmetic(true);
    rulerColor = QColor(21, 26, 28);

    rubberBand = new MV_QRubberBand(QRubberBand::Rectangle, this);
    rubberBand->setAttribute(Qt::WA_TranslucentBackground);
    rubberBand->borderPen = QPen(QBrush(QColor(130, 230, 220)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    rubberBand->gradient.setColorAt(0, QColor(130, 230, 220, 20));
    rubberBand->gradient.setColorAt(1, QColor(130, 230, 220, 50));
    rubberBand->setGeometry(bandRect.normalized());
    rubberBand->hide();

    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    setFrameShape(QFrame::NoFrame);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::NoDrag);

    QWidget *canvasViewport = viewport::createViewport(this);
    if (qobject_cast<QOpenGLWidget *>(canvasViewport)) {
        canvasViewport->hide();
        canvasAwaitsFirstShow = true;
    }
    setViewport(canvasViewport);

    setBackgroundBrush(QBrush(QColor(40, 43, 46), Qt::SolidPattern));
    setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);

    setStyleSheet(QStringLiteral(
        "QScrollBar{background:#282B2E;border:none;}"
        "QScrollBar:hover{background:#151A1C;}"
        "QScrollBar:horizontal{height:10px;margin:0px;}"
        "QScrollBar:vertical{width:10px;margin:0px;}"
        "QScrollBar::handle{background:rgba(78,78,78,25);}"
        "QScrollBar::handle:hover{background:rgba(78,78,78,100);border:1px solid rgba(78, 78, 78,255);}"
        "QScrollBar::handle:horizontal{min-width:100px;height:10px;border-radius:5px;}"
        "QScrollBar::handle:vertical{min-height:100px;width:10px;border-radius:5px;}"
        "QScrollBar::sub-line,QScrollBar::add-line{background:#151A1C;}"
        "QScrollBar::sub-line:horizontal{width:29px;subcontrol-position:left;subcontrol-origin:margin;}"
        "QScrollBar::sub-line:vertical{height:20px;subcontrol-position:top;subcontrol-origin:margin;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none;}"
        "QScrollBar::left-arrow,QScrollBar::right-arrow,QScrollBar::up-arrow,QScrollBar::down-arrow{background:none;}"));

    auto *filter = new GraphicsViewEventFilter(this);
    viewport()->installEventFilter(filter);
    installEventFilter(filter);
}

// The first show of an OpenGL canvas makes its context and framebuffer and draws its first
// frame, which has the renderer compile its shaders for the new context: each can hold the
// window for tens of milliseconds, on top of whatever showed the view
// (a new document's tab, and the window's repaint after it). So the canvas, hidden since it
// was made, shows in turns of its own after its view: in the view's, the canvas hears of its
// size, which makes its context and framebuffer (its updates held, it draws no frame yet); in
// the next it is shown and asks for its first frame, which the window's repaint draws.
void MV_QGraphicsView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (!canvasAwaitsFirstShow)
        return;
    canvasAwaitsFirstShow = false;
    // (a viewport set in the canvas's place shows as Qt shows it)
    auto *canvas = qobject_cast<QOpenGLWidget *>(viewport());
    if (!canvas)
        return;
    // The view hears of its canvas's size now, as it would were the canvas shown with it, so
    // that what it shows is placed as before (a fit to the document coming next is kept), and
    // the canvas's own show later is no resize.
    QResizeEvent resize(canvas->size(), QSize());
    canvas->setUpdatesEnabled(false);
    QCoreApplication::sendEvent(canvas, &resize);
    canvas->setAttribute(Qt::WA_PendingResizeEvent, false);
    QMetaObject::invokeMethod(
        canvas,
        [canvas] {
            canvas->show();
            canvas->setUpdatesEnabled(true); // and shown ready-made, the canvas asks for its frame
        },
        Qt::QueuedConnection);
}

void MV_QGraphicsView::setRulerTheme(const QString &theme)
{
    if (theme == QLatin1String("White"))
        rulerColor = QColor(240, 240, 240);
    else if (theme == QLatin1String("Black"))
        rulerColor = QColor(21, 26, 28);
}

// ---- zoom ------------------------------------------------------------------------------------

void MV_QGraphicsView::fitRectInView(const QRectF &rect, double margin)
{
    if (margin == 0)
        margin = 0.1 * rect.width();
    const QRectF grown(rect.x() - margin, rect.y() - margin, rect.width() + 2 * margin,
                       rect.height() + 2 * margin);
    fitInView(grown, Qt::KeepAspectRatio);
    centerOn(rect.x() + rect.width() * 0.5, rect.y() + rect.height() * 0.5);
}

void MV_QGraphicsView::holdSceneRepaints(bool hold)
{
    if (hold == sceneRepaintsHeld())
        return;
    if (hold) {
        // Without scene updates Qt leaves scrolling to the one who holds them.
        setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
        for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
            scrollRepaints << connect(bar, &QScrollBar::valueChanged, viewport(), QOverload<>::of(&QWidget::update));
        return;
    }
    for (const QMetaObject::Connection &connection : qAsConst(scrollRepaints))
        disconnect(connection);
    scrollRepaints.clear();
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    viewport()->update();
}

QRectF MV_QGraphicsView::shownBounds() const
{
    QRectF united;
    if (!scene())
        return united;
    // In no particular order: sorting by stacking order would cost more than the rest for a
    // scene of many items.
    for (const QGraphicsItem *item : scene()->items(Qt::SortOrder(-1)))
        uniteShown(united, item);
    return united;
}

bool MV_QGraphicsView::findShownBounds(const QDeadlineTimer &deadline, QRectF &bounds)
{
    if (!scene()) {
        bounds = QRectF();
        return true;
    }
    const bool found = shownBoundsWalk.walk(
        scene(), deadline, [this](int) { shownBoundsSoFar = QRectF(); },
        [this](QGraphicsItem *item) {
            uniteShown(shownBoundsSoFar, item);
            return true;
        });
    if (found)
        bounds = shownBoundsSoFar;
    return found;
}

void MV_QGraphicsView::zoomToFit()
{
    if (!scene())
        return;
    fitRectInView(shownBounds(), 0);
}

void MV_QGraphicsView::zoomToSelection()
{
    if (!scene())
        return;
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    if (selected.isEmpty())
        return;
    fitRectInView(unitedBoundingRect(selected), 10);
}

void MV_QGraphicsView::zoomTo()
{
    if (!scene())
        return;
    if (scene()->selectedItems().isEmpty())
        zoomToFit();
    else
        zoomToSelection();
}

void MV_QGraphicsView::zoomToArea()
{
    areaZoomRequested = true;
    viewCursor = QCursor(Qt::CrossCursor);
    viewport()->setCursor(viewCursor);
}

void MV_QGraphicsView::finishAreaZoom()
{
    const QRectF area = mapToScene(bandRect.normalized()).boundingRect();
    fitInView(area, Qt::KeepAspectRatio);
    areaZoomRequested = false;
    viewCursor = QCursor(Qt::ArrowCursor);
    viewport()->setCursor(viewCursor);
}

bool MV_QGraphicsView::zoomAbout(double factor, const QPoint &viewportPos)
{
    const QTransform t = transform();
    const double sx = t.m11() * factor;
    const double sy = t.m22() * factor;
    if (!qIsFinite(sx) || !qIsFinite(sy) || sx == 0 || sy == 0 || !qIsFinite(factor) || factor == 0)
        return false;
    const QPointF anchor = mapToScene(viewportPos);
    const ViewportAnchor oldAnchor = transformationAnchor();
    setTransformationAnchor(QGraphicsView::NoAnchor);
    scale(factor, factor);
    setTransformationAnchor(oldAnchor);
    // Bring the scene point that was under the pointer back under it.
    const QPointF shift = viewportTransform().map(anchor) - QPointF(viewportPos);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(shift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(shift.y()));
    return true;
}

void MV_QGraphicsView::panBy(double dxScene, double dyScene)
{
    const QTransform t = transform();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(dxScene * t.m11()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(dyScene * t.m22()));
}

void MV_QGraphicsView::wheelEvent(QWheelEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    const int dy = event->angleDelta().y();
    // Shift pans sideways and Alt up and down; the content follows the wheel by 10 units.
    if (m == Qt::ShiftModifier) {
        panBy(dy < 0 ? 10 : -10, 0);
    } else if (m == Qt::AltModifier) {
        panBy(0, dy < 0 ? 10 : -10);
    } else {
        const float zoomIn = 1.15f;
        const float zoomOut = 1.0f / zoomIn;
        zoomAbout(dy < 0 ? double(zoomOut) : double(zoomIn), event->position().toPoint());
    }
    event->accept();
}

// ---- hand scrolling ----------------------------------------------------------------------------

void MV_QGraphicsView::beginHandPan(const QPoint &pos)
{
    handPanning = true;
    panLastPos = pos;
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void MV_QGraphicsView::continueHandPan(const QPoint &pos)
{
    const QPoint delta = pos - panLastPos;
    panLastPos = pos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
}

void MV_QGraphicsView::endHandPan()
{
    handPanning = false;
    viewport()->setCursor(viewCursor);
}

// ---- band selection ----------------------------------------------------------------------------

void MV_QGraphicsView::enterEvent(QEvent *event)
{
    QGraphicsView::enterEvent(event);
    viewport()->setCursor(viewCursor);
}

void MV_QGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // While an area zoom is armed the next band belongs to it and not to the scene.
    const bool areaBand = areaZoomRequested && event->button() == Qt::LeftButton;
    if (!areaBand) {
        QGraphicsView::mousePressEvent(event);
        if (event->isAccepted() || event->button() != Qt::LeftButton)
            return;
    }
    bandRect.setTopLeft(event->pos());
    bandRect.setBottomRight(event->pos());
    rubberBand->setGeometry(bandRect.normalized());
    rubberBand->show();
    event->accept();
}

void MV_QGraphicsView::updateBandDirectionColor()
{
    rubberBand->setBorderPenColor(bandRect.topLeft().x() < bandRect.bottomRight().x() ? kBandLeftToRight
                                                                                      : kBandRightToLeft);
}

void MV_QGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(areaZoomRequested && rubberBand->isVisible()))
        QGraphicsView::mouseMoveEvent(event);
    if (rubberBand->isVisible()) {
        bandRect.setBottomRight(event->pos());
        rubberBand->setGeometry(bandRect.normalized());
        updateBandDirectionColor();
    }
}

void MV_QGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool areaBand = areaZoomRequested && rubberBand->isVisible();
    if (!areaBand)
        QGraphicsView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rubberBand->isVisible())
        return;
    updateBandDirectionColor();
    if (areaBand) {
        const QRect band = bandRect.normalized();
        // A click without a drawn band leaves the area zoom armed.
        if (band.width() > 2 && band.height() > 2)
            finishAreaZoom();
    } else {
        selectItemsInBand(event);
    }
    rubberBand->hide();
}

void MV_QGraphicsView::selectItemsInBand(QMouseEvent *event)
{
    QGraphicsScene *s = scene();
    if (!s)
        return;
    QPainterPath band;
    band.addPolygon(mapToScene(bandRect.normalized()));
    band.closeSubpath();
    const Qt::ItemSelectionMode mode = bandRect.topLeft().x() < bandRect.bottomRight().x()
                                           ? Qt::ContainsItemBoundingRect
                                           : Qt::IntersectsItemBoundingRect;
    QPainterPath area;
    const Qt::KeyboardModifiers m = event ? event->modifiers() : Qt::NoModifier;
    if (m == Qt::ControlModifier)
        area = s->selectionArea().united(band);
    else if (m == Qt::AltModifier)
        area = s->selectionArea().subtracted(band);
    else
        area = band;
    s->setSelectionArea(area, Qt::ReplaceSelection, mode, QTransform());
    s->update();
}

// ---- rulers ----------------------------------------------------------------------------------

void MV_QGraphicsView::computeTickStep(const QRectF &visible)
{
    const double s = visible.width() / 20;
    tickStepX = tickStepY = s;
    tickDecimalsX = decimalsForStep(tickStepX);
    tickDecimalsY = decimalsForStep(tickStepY);
    tickStepX = roundStep(tickStepX, int(tickDecimalsX));
    tickStepY = roundStep(tickStepY, int(tickDecimalsY));
}

void MV_QGraphicsView::computeTickPositions(const QRectF &visible)
{
    tickPositionsX = tickPositions(visible.x(), visible.width(), tickStepX, int(tickDecimalsX));
    tickPositionsY = tickPositions(visible.y(), visible.height(), tickStepY, int(tickDecimalsY));
    tickDecimalsX = qMax(tickDecimalsX, 0.0);
    tickDecimalsY = qMax(tickDecimalsY, 0.0);
}

void MV_QGraphicsView::paintEvent(QPaintEvent *event)
{
    // A document being opened shows its objects once they are all in (see holdSceneRepaints):
    // until then a paint (the tab shown, the window laid out anew, a scroll) shows the bed and
    // the rulers, not the part of the objects that came so far, which with a large document
    // takes longer to find and draw than the whole turn may.
    if (sceneRepaintsHeld()) {
        const QRectF exposed = mapToScene(event->region().boundingRect()).boundingRect();
        QPainter painter(viewport());
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(renderHints(), true);
        if (isTransformed())
            painter.setWorldTransform(viewportTransform());
        drawBackground(&painter, exposed);
        auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene());
        if (documentScene && documentScene->bedRectItem && documentScene->bedRectItem->isVisible()) {
            const QTransform viewTransform = painter.worldTransform();
            documentScene->drawTopLevelItems(&painter, {documentScene->bedRectItem});
            painter.setWorldTransform(viewTransform);
            painter.setOpacity(1);
        }
        drawForeground(&painter, exposed);
        return;
    }
    // A scene of many drawings shown from its picture: Qt would still sort all the drawings
    // in view by stacking order and visit each at every frame, only for each to leave
    // itself out. The view lays the background, the scene's other items below the picture,
    // the picture and the items above it itself, as Qt would.
    auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene());
    ScenePicture *picture = documentScene ? documentScene->drawingsPicture() : nullptr;
    const grouppicture::Engine engine = grouppicture::engineOfViewport(viewport());
    QList<QGraphicsItem *> below, above;
    if (!picture || cacheMode() != CacheNone || (optimizationFlags() & IndirectPainting) || !rubberBandRect().isNull()
        || !picture->laysDrawings(engine) || !picture->itemsBesides(below, above)) {
        const ChildItemsOutOfSight aside(scene());
        QGraphicsView::paintEvent(event);
        return;
    }
    // Qt's own paint with nothing exposed draws nothing, but settles what the view and the
    // scene hold as asked for. Without it the scene, once it has asked for a repaint of
    // everything, takes no note of single changes until a view has painted it; and repaints
    // the view asked for while its canvas could not show them (before its first show) stay
    // pending for good. Either way the scene's later changes would go unpainted.
    QPaintEvent nothingExposed{QRegion()};
    QGraphicsView::paintEvent(&nothingExposed);
    const QRectF exposed = mapToScene(event->region().boundingRect()).boundingRect();
    {
        QPainter painter(viewport());
        grouppicture::Engine painting;
        if (grouppicture::engineOf(painter.paintEngine(), painting) && painting == engine) {
            painter.setRenderHints(painter.renderHints(), false);
            painter.setRenderHints(renderHints(), true);
            if (isTransformed())
                painter.setWorldTransform(viewportTransform());
            const QTransform viewTransform = painter.worldTransform();
            drawBackground(&painter, exposed);
            documentScene->drawTopLevelItems(&painter, below);
            painter.setWorldTransform(picture->sceneTransform() * viewTransform);
            const QStyleOptionGraphicsItem option;
            picture->paint(&painter, &option, viewport());
            painter.setWorldTransform(viewTransform);
            if (picture->covers(viewport())) {
                documentScene->drawTopLevelItems(&painter, above);
                painter.setWorldTransform(viewTransform);
                painter.setOpacity(1);
                drawForeground(&painter, exposed);
                return;
            }
        }
    }
    // The picture does not stand for the drawings in this paint after all: Qt draws all.
    const ChildItemsOutOfSight aside(scene());
    QGraphicsView::paintEvent(event);
}

void MV_QGraphicsView::drawBackground(QPainter *painter, const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    // The view fills its own background, so the scene hears of a new paint from here.
    if (ScenePicture *picture = ScenePicture::of(scene()))
        picture->beginFrame();
    QGraphicsView::drawBackground(painter, rect);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);
    const QTransform t = painter->transform();
    viewScaleX = t.m11();
    viewScaleY = t.m22();
    // The rulers follow the whole canvas, not the part this paint covers: a panel over the
    // canvas that changes has only the part beneath it repainted.
    const QRectF visible = visibleSceneRect();
    computeTickStep(visible);
    if (!rulerStepDrawable(tickStepX))
        return;
    computeTickPositions(visible);
}

QRectF MV_QGraphicsView::visibleSceneRect() const
{
    return mapToScene(viewport()->rect()).boundingRect();
}

void MV_QGraphicsView::drawForeground(QPainter *painter, const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    emit getRulerColor();
    if (!previewPath.isEmpty()) {
        painter->setBrush(Qt::NoBrush);
        overlayPen.setColor(QColor(150, 100, 150));
        painter->setPen(overlayPen);
        painter->drawPath(previewPath);
    }
    if (!highlightPath.isEmpty()) {
        painter->setBrush(Qt::NoBrush);
        overlayPen.setColor(QColor(250, 0, 0));
        painter->setPen(overlayPen);
        painter->drawPath(highlightPath);
    }
    QGraphicsView::drawForeground(painter, rect);
    if (!rulerStepDrawable(tickStepX) || tickPositionsY.isEmpty() || viewScaleX == 0 || viewScaleY == 0)
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, true);

    const int decY = int(tickDecimalsY);
    const int labelChars = qMax(QString::number(tickPositionsY.first(), 'f', decY).length(),
                                QString::number(tickPositionsY.last(), 'f', decY).length());
    const double labelWidth = 6.25 * labelChars;

    // Along the canvas's top and left edges, whatever part of it is repainted.
    const QRectF visible = visibleSceneRect();
    horizontalRulerRect = QRectF(visible.x(), visible.y(), visible.width(), 20 / viewScaleX);
    verticalRulerRect = QRectF(visible.x(), visible.y(), (4 + labelWidth) / viewScaleY, visible.height());
    painter->fillRect(horizontalRulerRect, rulerColor);
    painter->fillRect(verticalRulerRect, rulerColor);

    overlayPen.setColor(QColor(160, 160, 160));
    painter->setPen(overlayPen);
    painter->save();
    painter->scale(1 / viewScaleX, 1 / viewScaleY);
    const QTransform toPixels = QTransform::fromScale(viewScaleX, viewScaleY);
    QFont font(QStringLiteral("Arial"), 8);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter->setFont(font);
    for (double v : qAsConst(tickPositionsX))
        painter->drawText(toPixels.map(QPointF(v, visible.y() + 15 / viewScaleY)),
                          QString::number(v, 'f', int(tickDecimalsX)));
    for (double v : qAsConst(tickPositionsY))
        painter->drawText(toPixels.map(QPointF(visible.x() + 2 / viewScaleX, v)),
                          QStringLiteral("%1").arg(v, labelChars, 'f', decY, QLatin1Char(' ')));
    painter->restore();

    painter->fillRect(QRectF(visible.x(), visible.y(), (20 + labelWidth) / viewScaleY, 20 / viewScaleY),
                      QBrush(rulerColor, Qt::SolidPattern));

    painter->save();
    for (int i = 0; i < overlayLines.size(); ++i) {
        painter->setBrush(Qt::NoBrush);
        overlayPen.setColor(overlayLineColors.value(i, QColor(160, 160, 160)));
        painter->setPen(overlayPen);
        painter->drawLine(overlayLines.at(i));
    }
    painter->restore();
}
