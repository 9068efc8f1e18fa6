#include "model/grouppicture.h"

#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "platform/largepages.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <QWidget>

void PictureStrokes::add(const QPainterPath &path, const QRectF &bounds, const QPen &pen, const QBrush &brush,
                         const QTransform &place)
{
    int look = m_looks.size() - 1;
    if (look < 0 || !(m_looks.at(look).pen == pen && m_looks.at(look).brush == brush)) {
        look = 0;
        while (look < m_looks.size() && !(m_looks.at(look).pen == pen && m_looks.at(look).brush == brush))
            ++look;
        if (look == m_looks.size())
            m_looks.append(Look{pen, brush});
    }
    Stroke stroke{path, bounds, QPointF(), look, -1};
    if (!place.isIdentity()) {
        if (place.m11() == 1 && place.m12() == 0 && place.m13() == 0 && place.m21() == 0 && place.m22() == 1
            && place.m23() == 0 && place.m33() == 1) {
            stroke.offset = QPointF(place.dx(), place.dy());
        } else {
            stroke.place = int(m_places.size());
            m_places.push_back(place);
        }
    }
    m_strokes.push_back(stroke);
    m_elements += path.elementCount();
}

bool PictureStrokes::placing(const Stroke &stroke, QTransform &place) const
{
    if (stroke.place >= 0) {
        place = m_places[size_t(stroke.place)];
        return true;
    }
    if (stroke.offset.isNull())
        return false;
    place = QTransform::fromTranslate(stroke.offset.x(), stroke.offset.y());
    return true;
}

namespace grouppicture {

namespace {

int inFlight = 0;
// Those of them that are GroupPicture's.
int viewPicturesDrawn = 0;
double frameBudget = 20000;
int partTime = 5;

} // namespace

bool engineOf(const QPaintEngine *engine, Engine &kind)
{
    if (engine && engine->type() == QPaintEngine::Raster)
        kind = Engine::Raster;
    else if (engine && engine->type() == QPaintEngine::OpenGL2)
        kind = Engine::OpenGL;
    else
        return false;
    return true;
}

Engine engineOfViewport(const QWidget *viewport)
{
    return qobject_cast<const QOpenGLWidget *>(viewport) ? Engine::OpenGL : Engine::Raster;
}

bool strokesPiecesAlone(const QPen &pen)
{
    return pen.isCosmetic() && pen.widthF() <= 1 && pen.style() == Qt::SolidLine;
}

void paintStrokes(QPainter *painter, const PictureStrokes &strokes, const QRect &area, const std::atomic_bool *cancelled,
                  int first, int last)
{
    const QTransform toDevice = painter->combinedTransform();
    const QRectF shown(area);
    // Drawings stroked alike are gathered into one path of about this many elements:
    // one path for them all, as the group draws them in view, would be a copy of all
    // their elements at once.
    constexpr int GatheredElements = 16384;
    QPainterPath gathered;
    int gatheredLook = -1;
    int gatheredElements = 0;
    auto drawGathered = [&] {
        if (gatheredElements == 0)
            return;
        painter->setPen(strokes.m_looks.at(gatheredLook).pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(gathered);
        gathered = QPainterPath();
        gatheredElements = 0;
    };
    QVector<bool> gatherable;
    for (const PictureStrokes::Look &look : strokes.m_looks)
        gatherable.append(look.brush.style() == Qt::NoBrush && strokesPiecesAlone(look.pen));
    const size_t end = last < 0 ? strokes.m_strokes.size() : qMin(size_t(last), strokes.m_strokes.size());
    for (size_t i = size_t(qMax(0, first)); i < end; ++i) {
        if (cancelled && (i & 63) == 0 && cancelled->load(std::memory_order_relaxed))
            return;
        const PictureStrokes::Stroke &stroke = strokes.m_strokes[i];
        // A wide pen reaches a pixel past a drawing's path.
        if (!toDevice.mapRect(stroke.bounds).adjusted(-2, -2, 2, 2).intersects(shown))
            continue;
        // Paths of their own: drawing a path keeps Qt's conversion of it in its data,
        // which the drawing's path shares with the GUI thread.
        QTransform place;
        const bool placed = strokes.placing(stroke, place);
        if (gatherable.at(stroke.look) && !placed) {
            if (gatheredElements > 0 && stroke.look != gatheredLook)
                drawGathered();
            gatheredLook = stroke.look;
            gathered.addPath(stroke.path);
            gatheredElements += stroke.path.elementCount();
            if (gatheredElements >= GatheredElements)
                drawGathered();
            continue;
        }
        drawGathered();
        QPainterPath own;
        own.addPath(stroke.path);
        own.setFillRule(stroke.path.fillRule());
        const PictureStrokes::Look &look = strokes.m_looks.at(stroke.look);
        painter->setPen(look.pen);
        painter->setBrush(look.brush);
        if (placed) {
            painter->setTransform(place * toDevice);
            painter->drawPath(own);
            painter->setTransform(toDevice);
        } else {
            painter->drawPath(own);
        }
    }
    drawGathered();
}

namespace {

qint64 layerElements = 200000;

// The threads that draw the layers of a picture beside the worker drawing it (made by
// that worker: a pool of no parent, which waits for its threads when the program ends).
struct LayerWorkers : QThreadPool {
    LayerWorkers() { setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1)); }
};
Q_GLOBAL_STATIC(LayerWorkers, layerWorkers)

// Runs `work(0)` ... `work(count - 1)` side by side, the first here; a call no thread
// has taken yet when this one is done is run here too.
template <typename Work>
void sideBySide(int count, const Work &work)
{
    QVector<QFuture<void>> others;
    others.reserve(count - 1);
    for (int i = 1; i < count; ++i)
        others.append(QtConcurrent::run(layerWorkers(), [&work, i] { work(i); }));
    work(0);
    for (QFuture<void> &other : others)
        other.waitForFinished();
}

} // namespace

qint64 elementsPerLayer()
{
    return layerElements;
}

void setElementsPerLayer(qint64 elements)
{
    layerElements = qMax<qint64>(1, elements);
}

namespace {

// Drawing a stroke costs about as much as drawing this many elements of a path beside it
// (looking at its bounds, gathering it with others): 100,000 lines of two elements took
// about as long as 27,000 arcs and splines of 3.6 million elements.
constexpr qint64 StrokeElements = 32;

qint64 weightOf(qint64 elements, qint64 strokes)
{
    return elements + StrokeElements * strokes;
}

} // namespace

int pictureLayers(qint64 elements, int strokes)
{
    // A layer is worth a thread of its own for this much work; each one more costs a
    // picture's memory and its blending, so a few do.
    constexpr int MostLayers = 4;
    const int most = qMin(MostLayers, qMax(1, QThread::idealThreadCount()));
    return int(qBound<qint64>(1, qMin<qint64>(weightOf(elements, strokes) / layerElements, strokes), most));
}

void paintPicture(QImage &image, const QTransform &toImage, QPainter::RenderHints hints, const PictureStrokes &strokes,
                  const std::atomic_bool *cancelled)
{
    // This thread's heap; each other layer's thread names its own below.
    platform::heapInLargePages();
    auto paintOn = [&](QImage &target, int first, int last) {
        // The first writes to a picture's memory take about as long as drawing on it: each
        // thread clears the picture it draws on, beside the others.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(hints, true);
        painter.setTransform(toImage);
        paintStrokes(&painter, strokes, QRect(QPoint(), target.size()), cancelled, first, last);
    };
    const int count = strokes.size();
    const int layers = pictureLayers(strokes.elements(), count);
    if (layers <= 1) {
        paintOn(image, 0, count);
        return;
    }
    // Runs of strokes of about as much work each, in drawing order.
    QVector<int> firsts{0};
    const qint64 total = weightOf(strokes.elements(), count);
    qint64 weight = 0;
    for (int i = 0; i < count && firsts.size() < layers; ++i) {
        weight += weightOf(strokes.m_strokes[size_t(i)].path.elementCount(), 1);
        if (weight * layers >= total * firsts.size())
            firsts.append(i + 1);
    }
    while (firsts.size() <= layers)
        firsts.append(count);
    firsts.last() = count;
    // The first run onto the picture itself, each other one onto a picture of its own.
    QVector<QImage> above(layers - 1);
    sideBySide(layers, [&](int layer) {
        QImage *target = &image;
        if (layer > 0) {
            QImage &own = above[layer - 1];
            platform::heapInLargePages();
            own = QImage(image.size(), image.format());
            if (own.isNull())
                return;
            target = &own;
        }
        paintOn(*target, firsts.at(layer), firsts.at(layer + 1));
    });
    // Laid over it in order, in bands of rows side by side: blending a picture pixel by
    // pixel cuts no line.
    uchar *const bits = image.bits();
    const int height = image.height();
    sideBySide(layers, [&](int band) {
        const int top = int(qint64(height) * band / layers), bottom = int(qint64(height) * (band + 1) / layers);
        if (bottom <= top)
            return;
        QImage rows(bits + qsizetype(top) * image.bytesPerLine(), image.width(), bottom - top, image.bytesPerLine(),
                    image.format());
        QPainter painter(&rows);
        for (const QImage &layer : qAsConst(above)) {
            if (!layer.isNull())
                painter.drawImage(QPoint(0, 0), layer, QRect(0, top, image.width(), bottom - top));
        }
    });
}

QThreadPool *workers()
{
    // Owned by the application: it waits for a picture being drawn when it ends.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
        platform::giveWorkerStacks(pool);
    }
    return pool;
}

bool partIsOver(int done, int from, const QDeadlineTimer &deadline)
{
    // Drawings gathered between looks at the clock.
    constexpr int DrawingsPerClockLook = 256;
    return done > from && done % DrawingsPerClockLook == 0 && deadline.hasExpired();
}

void letGo(std::shared_ptr<const PictureStrokes> strokes)
{
    if (strokes && strokes.use_count() == 1 && strokes->size() >= StrokesFreedByAWorker)
        workers()->start([strokes = std::move(strokes)]() mutable { strokes.reset(); });
}

void runInTurn(QObject *context, std::function<void()> step)
{
    struct Step {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    static std::deque<Step> steps;
    // A timer, not a posted event: steps posted in one turn would all run in the next.
    // Started anew after each step: a repeating timer is due again as of the start of
    // the step, and would run the next one before timers that came due during it.
    static QPointer<QTimer> stepper;
    if (!stepper) {
        stepper = new QTimer(QCoreApplication::instance());
        stepper->setSingleShot(true);
        stepper->setInterval(0);
        QObject::connect(stepper, &QTimer::timeout, [] {
            while (!steps.empty()) {
                const Step next = std::move(steps.front());
                steps.pop_front();
                if (next.context) {
                    next.run();
                    break;
                }
            }
            if (!steps.empty())
                stepper->start();
        });
    }
    steps.push_back(Step{context, std::move(step)});
    if (!stepper->isActive())
        stepper->start();
}

int partMilliseconds()
{
    return partTime;
}

void setPartMilliseconds(int milliseconds)
{
    partTime = milliseconds;
}

void runInParts(QObject *context, std::function<bool(const QDeadlineTimer &)> part)
{
    runInTurn(context, [context, part] {
        if (!part(QDeadlineTimer(partMilliseconds())))
            runInParts(context, part);
    });
}

int rendersInFlight()
{
    return inFlight;
}

int viewPicturesInFlight()
{
    return viewPicturesDrawn;
}

void renderStarted()
{
    ++inFlight;
}

void renderEnded()
{
    --inFlight;
}

namespace {

struct WaitingForViews {
    QPointer<QObject> context;
    std::function<void()> start;
};
std::vector<WaitingForViews> waitingForViews;
// Counts the times what waited started, so that a later wait keeps its own limit.
quint64 waitsEnded = 0;
// What waits for the views' pictures waits no longer than a few frames: a picture of a
// large drawing takes longer, and meanwhile the two go side by side as before.
constexpr int LongestWaitForViews = 100;

void startWaiting()
{
    ++waitsEnded;
    std::vector<WaitingForViews> waiting;
    waiting.swap(waitingForViews);
    for (WaitingForViews &next : waiting) {
        if (next.context)
            next.start();
        renderEnded();
    }
}

} // namespace

void viewPictureStarted()
{
    ++viewPicturesDrawn;
}

void viewPictureEnded()
{
    if (--viewPicturesDrawn == 0 && !waitingForViews.empty())
        startWaiting();
}

void startAfterViewPictures(QObject *context, std::function<void()> start)
{
    if (viewPicturesDrawn == 0) {
        start();
        return;
    }
    renderStarted();
    if (waitingForViews.empty()) {
        const quint64 wait = waitsEnded;
        QTimer::singleShot(LongestWaitForViews, QCoreApplication::instance(), [wait] {
            if (waitsEnded == wait && !waitingForViews.empty())
                startWaiting();
        });
    }
    waitingForViews.push_back({context, std::move(start)});
}

namespace {

// Microseconds per drawing looked at, per drawing drawn and per element of its path,
// stroked or filled, as measured with Mesa's software OpenGL and the raster engine on
// the same machine.
struct Weights {
    double looked, drawn, element, filledElement;
};
constexpr Weights rasterWeights{0.15, 0.3, 0.05, 0.8};
constexpr Weights openGLWeights{0.15, 3.0, 0.35, 1.2};

const Weights &weightsOf(Engine engine)
{
    return engine == Engine::Raster ? rasterWeights : openGLWeights;
}

double costOf(const Weights &w, double drawn, double elements, double filledElements)
{
    return drawn * w.drawn + elements * w.element + filledElements * w.filledElement;
}

} // namespace

// The cell a place `at` cells from the grid's edge lies in; places off the grid (or not
// a number, in a damaged document) in the nearest cell.
int DirectCostMap::cellIndex(double at)
{
    return int(qBound(0.0, at, Side - 1.0));
}

DirectCostMap::Drawing DirectCostMap::Drawing::of(const MV_DrawingItem *drawing, const QRectF &place)
{
    return Drawing{place.center(), drawing->itemPath.elementCount(), drawing->normalBrush.style() != Qt::NoBrush,
                   drawing->isVisible()};
}

DirectCostMap::Drawing DirectCostMap::Drawing::inParent(const MV_DrawingItem *drawing)
{
    return of(drawing, drawing->mapRectToParent(drawing->boundingRect()));
}

void DirectCostMap::Cell::add(const Drawing &drawing)
{
    drawn += 1;
    (drawing.filled ? filledElements : elements) += drawing.elements;
}

namespace {

std::vector<DirectCostMap::Drawing> costsOf(const QList<MV_DrawingItem *> &drawings)
{
    std::vector<DirectCostMap::Drawing> costs;
    costs.reserve(size_t(drawings.size()));
    for (const MV_DrawingItem *drawing : drawings)
        costs.push_back(DirectCostMap::Drawing::inParent(drawing));
    return costs;
}

} // namespace

DirectCostMap::DirectCostMap(const MV_GroupItem *group) : DirectCostMap(group->boundingRect(), group->drawingChildren)
{
}

DirectCostMap::DirectCostMap(const QRectF &bounds, const QList<MV_DrawingItem *> &drawings, double perItem)
    : DirectCostMap(bounds, costsOf(drawings), perItem)
{
}

DirectCostMap::DirectCostMap(const QRectF &bounds, const std::vector<Drawing> &drawings, double perItem)
    // A little larger, so that drawings all on one line still lie in it.
    : m_bounds(bounds.adjusted(-1e-6, -1e-6, 1e-6, 1e-6)), m_looked(double(drawings.size())), m_perItem(perItem),
      m_cells(size_t(Side * Side))
{
    const double cellWidth = m_bounds.width() / Side, cellHeight = m_bounds.height() / Side;
    for (const Drawing &drawing : drawings) {
        if (!drawing.shown) {
            m_hidden.add(drawing);
            continue;
        }
        m_shown.add(drawing);
        const QPointF middle = drawing.middle - m_bounds.topLeft();
        m_cells[size_t(cellIndex(middle.y() / cellHeight) * Side + cellIndex(middle.x() / cellWidth))].add(drawing);
    }
}

double DirectCostMap::costOf(Engine engine, const Cell &cell) const
{
    return grouppicture::costOf(weightsOf(engine), cell.drawn, cell.elements, cell.filledElements)
           + cell.drawn * m_perItem;
}

double DirectCostMap::total(Engine engine, bool hiddenToo) const
{
    double cost = m_looked * weightsOf(engine).looked + costOf(engine, m_shown);
    if (hiddenToo)
        cost += costOf(engine, m_hidden);
    return cost;
}

double DirectCostMap::cost(Engine engine, const QTransform &toDevice, const QRect &deviceRect) const
{
    double cost = m_looked * weightsOf(engine).looked;
    if (m_cells.empty() || !toDevice.isInvertible())
        return cost;
    // The part of the group the device shows, and how much of each cell lies in it.
    const QRectF shown = toDevice.inverted().mapRect(QRectF(deviceRect).adjusted(-1, -1, 1, 1)) & m_bounds;
    if (shown.isEmpty())
        return cost;
    const double cellWidth = m_bounds.width() / Side, cellHeight = m_bounds.height() / Side;
    const double left = (shown.left() - m_bounds.left()) / cellWidth, right = (shown.right() - m_bounds.left()) / cellWidth;
    const double top = (shown.top() - m_bounds.top()) / cellHeight, bottom = (shown.bottom() - m_bounds.top()) / cellHeight;
    auto overlap = [](double from, double to, int cell) { return qMax(0.0, qMin(to, cell + 1.0) - qMax(from, double(cell))); };
    for (int row = cellIndex(top); row <= cellIndex(bottom); ++row) {
        const double rowPart = overlap(top, bottom, row);
        for (int column = cellIndex(left); column <= cellIndex(right); ++column) {
            const Cell &cell = m_cells[size_t(row * Side + column)];
            const double part = rowPart * overlap(left, right, column);
            cost += part * costOf(engine, cell);
        }
    }
    return cost;
}

double guessedCost(Engine engine, int drawings)
{
    // All shown, each of as many elements as a curved outline: a guess too low would
    // hold up a frame, one too high only has a worker draw a little sooner.
    constexpr double Elements = 16;
    const Weights &w = weightsOf(engine);
    return drawings * (w.looked + w.drawn + Elements * w.element);
}

double budget()
{
    return frameBudget;
}

void setBudget(double microseconds)
{
    frameBudget = microseconds;
}

bool fitsInThisTurn(double microseconds)
{
    static double spent = 0;
    static bool counting = false;
    if (spent + microseconds > frameBudget)
        return false;
    if (!counting) {
        // The next turn starts afresh.
        counting = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            spent = 0;
            counting = false;
        });
    }
    spent += microseconds;
    return true;
}

bool drawsStraightOn(QWidget *canvas, Engine engine, double microseconds)
{
    // Mesa's software renderer grows what it holds for a context the first time a frame
    // draws more than the context ever drew: that frame costs several times as much for
    // what lies beyond (a canvas just made, drawing a freshly imported drawing of 35,000
    // points, took 90 ms where the same frame drawn again takes 13 ms).
    constexpr double Growth = 5;
    constexpr const char *Grown = "grouppicture.grown";
    const bool grows = engine == Engine::OpenGL && canvas;
    const double grown = grows ? canvas->property(Grown).toDouble() : 0;
    const double cost = grows ? microseconds + Growth * qMax(0.0, microseconds - grown) : microseconds;
    if (!fitsInThisTurn(cost))
        return false;
    if (grows && microseconds > grown)
        canvas->setProperty(Grown, microseconds);
    return true;
}

bool shiftedByWholePixels(const QTransform &then, const QTransform &now, const QRectF &bounds, QPoint &shift)
{
    const QPointF corners[4] = {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()};
    const QPointF moved = now.map(corners[0]) - then.map(corners[0]);
    if (!qIsFinite(moved.x()) || !qIsFinite(moved.y()) || qAbs(moved.x()) > 1e8 || qAbs(moved.y()) > 1e8)
        return false;
    shift = QPoint(qRound(moved.x()), qRound(moved.y()));
    for (const QPointF &corner : corners) {
        const QPointF off = now.map(corner) - then.map(corner) - QPointF(shift);
        if (!(qAbs(off.x()) <= 0.01 && qAbs(off.y()) <= 0.01))
            return false;
    }
    return true;
}

bool drawable(const QRect &rect)
{
    // Largest picture side and area, in pixels.
    constexpr int MaxPictureSide = 8192;
    constexpr qint64 MaxPictureArea = qint64(32) << 20;
    return rect.width() <= MaxPictureSide && rect.height() <= MaxPictureSide
           && qint64(rect.width()) * rect.height() <= MaxPictureArea;
}

} // namespace grouppicture

using grouppicture::drawable;
using grouppicture::shiftedByWholePixels;

GroupPicture::GroupPicture(PictureSubject *subject)
    : m_subject(subject), m_cancelled(std::make_shared<std::atomic_bool>(false))
{
}

GroupPicture::~GroupPicture()
{
    if (m_inFlight)
        grouppicture::viewPictureEnded();
    // A picture being drawn stops; its watcher goes with this object.
    m_cancelled->store(true);
    grouppicture::letGo(std::move(m_strokes));
    grouppicture::letGo(std::move(m_gathering.strokes));
}

void GroupPicture::changed()
{
    ++m_version;
    grouppicture::letGo(std::move(m_strokes));
}

GroupPicture::Slot &GroupPicture::slotFor(QWidget *widget)
{
    m_slots.erase(std::remove_if(m_slots.begin(), m_slots.end(), [](const Slot &slot) { return slot.widget.isNull(); }),
                  m_slots.end());
    for (Slot &slot : m_slots) {
        if (slot.widget == widget)
            return slot;
    }
    m_slots.append(Slot{widget, Picture()});
    return m_slots.last();
}

bool GroupPicture::strokesGathered(const QDeadlineTimer &deadline)
{
    if (m_strokes && m_strokesVersion == m_version)
        return true;
    // The drawings changed while they were gathered: again from the start.
    if (m_gatheringVersion != m_version) {
        grouppicture::letGo(std::move(m_gathering.strokes));
        m_gathering = grouppicture::Gathering();
        m_gatheringVersion = m_version;
    }
    std::shared_ptr<const PictureStrokes> strokes = m_subject->gatherPictureStrokes(m_gathering, deadline);
    if (!strokes)
        return false;
    m_gathering = grouppicture::Gathering();
    m_strokes = std::move(strokes);
    m_strokesVersion = m_version;
    return true;
}

bool GroupPicture::paint(QPainter *painter, QWidget *widget)
{
    m_drewCurrent = false;
    const QPaintDevice *device = painter->device();
    const QPaintEngine *engine = painter->paintEngine();
    // A picture laid over what lies below gives what drawing the drawings there gives,
    // opaque and in the usual composition only; and it is made for the view's viewport
    // (or a grab of it), not for other renderings of the view.
    if (!widget || !device || !engine || painter->opacity() < 1
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver || device->width() != widget->width()
        || device->height() != widget->height())
        return false;
    grouppicture::Engine kind;
    if (!grouppicture::engineOf(engine, kind))
        return false;
    Placing placing;
    if (!place(widget, painter->combinedTransform(), device->devicePixelRatioF(), placing))
        return false;
    if (placing.needed.isEmpty())
        return true;
    const qreal ratio = placing.ratio;

    // A picture a worker has just finished is laid by this paint, not by one after the
    // notice of its end.
    if (m_inFlight && m_takeIfDone) {
        const std::function<bool()> takeIfDone = m_takeIfDone; // taking it clears the member
        m_takingFor = widget;
        takeIfDone();
        m_takingFor = nullptr;
    }
    Slot &slot = slotFor(widget);
    const Picture &picture = slot.picture;
    QPoint shift;
    const bool placed = placedAs(picture, placing, shift);
    if (placed && current(picture, placing, shift)) {
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(picture.rect.topLeft() + shift) / ratio, picture.image);
        painter->restore();
        m_drewCurrent = true;
        return true;
    }
    // Drawn straight while what is drawn so in this turn fits in a frame.
    if (grouppicture::drawsStraightOn(widget, kind, m_subject->shownCost(kind, placing.toDevice, placing.deviceRect)))
        return false;
    QRect wanted;
    if (!wantedOf(placing, wanted))
        return false;
    if (!picture.image.isNull()) {
        // What the view showed, until the worker is done.
        painter->save();
        if (placed) {
            painter->resetTransform();
            painter->drawImage(QPointF(picture.rect.topLeft() + shift) / ratio, picture.image);
        } else {
            painter->setTransform(QTransform::fromScale(ratio, ratio) * picture.toImage.inverted(), true);
            painter->drawImage(QPointF(0, 0), picture.image);
        }
        painter->restore();
    }
    request(widget, placing.toDevice, wanted, ratio, painter->renderHints());
    return true;
}

bool GroupPicture::place(QWidget *widget, const QTransform &world, qreal ratio, Placing &placing) const
{
    if (world.type() == QTransform::TxProject || !world.isInvertible())
        return false;
    placing.ratio = ratio;
    placing.toDevice = world * QTransform::fromScale(ratio, ratio);
    placing.deviceRect = QRect(0, 0, qCeil(widget->width() * ratio), qCeil(widget->height() * ratio));
    placing.groupBounds = m_subject->pictureBounds();
    placing.groupOnDevice = placing.toDevice.mapRect(placing.groupBounds).adjusted(-4, -4, 4, 4);
    const QRectF needed = placing.groupOnDevice & QRectF(placing.deviceRect);
    placing.needed = needed.isEmpty() ? QRect() : needed.toAlignedRect();
    return true;
}

bool GroupPicture::wantedOf(const Placing &placing, QRect &wanted)
{
    // The view a quarter larger on every side, where the group lies.
    const int w = placing.deviceRect.width(), h = placing.deviceRect.height();
    wanted = (QRectF(placing.deviceRect.adjusted(-w / 4, -h / 4, w / 4, h / 4)) & placing.groupOnDevice)
                 .toAlignedRect();
    if (!drawable(wanted))
        wanted = placing.needed;
    return drawable(wanted);
}

bool GroupPicture::placedAs(const Picture &picture, const Placing &placing, QPoint &shift)
{
    return !picture.image.isNull()
        && shiftedByWholePixels(picture.toDevice, placing.toDevice, placing.groupBounds, shift);
}

bool GroupPicture::current(const Picture &picture, const Placing &placing, const QPoint &shift) const
{
    return picture.version == m_version && picture.rect.translated(shift).contains(placing.needed);
}

void GroupPicture::prepare(QWidget *widget, const QTransform &world, grouppicture::Engine kind,
                           QPainter::RenderHints hints)
{
    if (m_inFlight || !widget)
        return;
    Placing placing;
    if (!place(widget, world, widget->devicePixelRatioF(), placing) || placing.needed.isEmpty())
        return;
    // Only what the paint would not draw straight in any turn, and has no picture of yet.
    if (m_subject->shownCost(kind, placing.toDevice, placing.deviceRect) <= grouppicture::budget())
        return;
    const Picture &picture = slotFor(widget).picture;
    QPoint shift;
    if (placedAs(picture, placing, shift) && current(picture, placing, shift))
        return;
    QRect wanted;
    if (wantedOf(placing, wanted))
        request(widget, placing.toDevice, wanted, placing.ratio, hints);
}

void GroupPicture::request(QWidget *widget, const QTransform &toDevice, const QRect &rect, qreal ratio,
                           QPainter::RenderHints hints)
{
    // One at a time: when it is done the group is repainted, and each view asks again
    // for what it then needs.
    if (m_inFlight)
        return;
    m_inFlight = true;
    grouppicture::viewPictureStarted();
    Picture picture;
    picture.toDevice = toDevice;
    picture.rect = rect;
    picture.toImage = toDevice * QTransform::fromTranslate(-rect.x(), -rect.y());
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    const QPointer<QWidget> target(widget);
    m_takeIfDone = grouppicture::runLater(
        this,
        [this, picture, hints, ratio, cancelled](const QDeadlineTimer &deadline) mutable
        -> std::optional<std::function<Picture()>> {
            if (!strokesGathered(deadline))
                return std::nullopt;
            // The drawings as they are when the worker starts.
            picture.version = m_version;
            const std::shared_ptr<const PictureStrokes> strokes = m_strokes;
            return [strokes, picture, hints, ratio, cancelled]() mutable {
                QImage image(picture.rect.size(), QImage::Format_ARGB32_Premultiplied);
                if (image.isNull())
                    return picture;
                grouppicture::paintPicture(image, picture.toImage, hints, *strokes, cancelled.get());
                if (!cancelled->load()) {
                    image.setDevicePixelRatio(ratio);
                    picture.image = image;
                }
                return picture;
            };
        },
        [this, target](const Picture &picture) {
            m_inFlight = false;
            m_takeIfDone = nullptr;
            grouppicture::viewPictureEnded();
            if (!target || picture.image.isNull())
                return;
            slotFor(target).picture = picture;
            if (target != m_takingFor)
                m_subject->pictureReady();
        },
        true);
}
