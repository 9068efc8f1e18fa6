#pragma once
// Pictures of a large group of drawings, drawn off the GUI thread.
//
// A group that draws its drawings itself (see MV_GroupItem::drawsChildren) draws them
// straight onto the view while that is cheap. When drawing the part of it that shows
// would hold the GUI thread longer than a frame should take, the view shows a picture
// of the group instead: drawn by a worker for the view's scale, a little larger than
// the view so that panning shows it at once, and laid on the view pixel for pixel
// while the view only moves by whole pixels. After a zoom or a change of the drawings
// the view shows the old picture, scaled, until the worker has drawn the new one.
// Each view has its own picture.
#include <QBrush>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <QVector>
#include <QtConcurrent>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MV_DrawingItem;
class MV_GroupItem;
class PictureStrokes;
class QThreadPool;

class QPaintEngine;
class QWidget;

namespace grouppicture {

// Draws the strokes in order with `painter`, each as a drawing draws its path, those
// wholly off `area` (device pixels) left out; stops early once `cancelled` is set. Only
// the strokes from `first` to `last` - 1 (-1: to the end) are drawn.
void paintStrokes(QPainter *painter, const PictureStrokes &strokes, const QRect &area,
                  const std::atomic_bool *cancelled = nullptr, int first = 0, int last = -1);

// Draws the strokes through `toImage` into `image` (as large as the picture, cleared
// here) with `hints`, as paintStrokes draws them. Strokes of many elements are drawn
// side by side on several threads, runs of them in drawing order each onto a picture of
// its own, laid over each other in that order at the end. Stops early once `cancelled`
// is set.
void paintPicture(QImage &image, const QTransform &toImage, QPainter::RenderHints hints, const PictureStrokes &strokes,
                  const std::atomic_bool *cancelled = nullptr);
// The number of pictures paintPicture draws `strokes` strokes of `elements` elements in.
int pictureLayers(qint64 elements, int strokes);
// The work a layer is to have at least, in elements, a stroke counting as a few dozen
// (tests lower it to have small pictures drawn in layers).
qint64 elementsPerLayer();
void setElementsPerLayer(qint64 elements);

} // namespace grouppicture

// Drawings as a picture shows them, in drawing order: each one's path in the group's
// coordinates (sharing the drawing's data: a worker only reads its elements, which Qt
// never writes while they are shared, and draws copies of its own), its bounds there
// and its look. Made in the GUI thread, then only read.
class PictureStrokes
{
public:
    void reserve(int count) { m_strokes.reserve(size_t(count)); }
    // `place` maps the path into the picture's coordinates when it is not there already.
    void add(const QPainterPath &path, const QRectF &bounds, const QPen &pen, const QBrush &brush,
             const QTransform &place = QTransform());
    int size() const { return int(m_strokes.size()); }
    // The elements of all the strokes' paths.
    qint64 elements() const { return m_elements; }

private:
    friend void grouppicture::paintStrokes(QPainter *, const PictureStrokes &, const QRect &, const std::atomic_bool *,
                                           int, int);
    friend void grouppicture::paintPicture(QImage &, const QTransform &, QPainter::RenderHints, const PictureStrokes &,
                                           const std::atomic_bool *);
    // Made anew for each picture, a stroke for every drawing: kept small, as the memory of
    // each one is written for the first time. Most drawings lie where they are or are only
    // moved; the others' placings are kept aside.
    struct Stroke {
        QPainterPath path;
        QRectF bounds;
        QPointF offset; // how far a drawing only moved is moved
        int look;
        int place; // the placing in m_places of a drawing not only moved, or none (-1)
    };
    // Whether the stroke's path is mapped into the picture's coordinates, and by what.
    bool placing(const Stroke &stroke, QTransform &place) const;
    struct Look {
        QPen pen;
        QBrush brush;
    };
    std::vector<Stroke> m_strokes;
    std::vector<QTransform> m_places;
    // Drawings mostly share a few looks.
    QVector<Look> m_looks;
    qint64 m_elements = 0;
};

namespace grouppicture {

// A cosmetic pen at most a pixel wide strokes each sub-path of a path on its own: the
// drawings stroked with it as one path give the very pixels they give one by one.
bool strokesPiecesAlone(const QPen &pen);

// The threads that draw the pictures.
QThreadPool *workers();

// Lets go of `strokes`. Those of many drawings take long to free (a path each, with what
// painting kept of it): when nothing else holds them, one of the workers frees them.
constexpr int StrokesFreedByAWorker = 4096;
void letGo(std::shared_ptr<const PictureStrokes> strokes);

// Pictures being drawn whose result the GUI thread has not taken yet, over all groups
// (tests and benchmarks wait for them).
int rendersInFlight();
// Of those, the pictures for views (a large group's, the scene's drawings'): while one is
// being drawn, a view shows an older picture, and is repainted once it is done. The others
// (a group's thumbnails) show elsewhere.
int viewPicturesInFlight();
void renderStarted();
void renderEnded();
// A picture for a view begins, and is done or will not be (what waited for the views' pictures
// starts after the last one).
void viewPictureStarted();
void viewPictureEnded();
// Runs `start` now, or once no picture for a view is being drawn, within a few frames
// (counted in rendersInFlight meanwhile): work no view waits for (a group's thumbnails)
// starts after what one does, rather than holding up the frame that shows it.
void startAfterViewPictures(QObject *context, std::function<void()> start);

// A watcher counted in rendersInFlight from its start until its result is taken or it
// goes with its parent.
template <typename T>
class CountedWatcher : public QFutureWatcher<T>
{
public:
    explicit CountedWatcher(QObject *parent) : QFutureWatcher<T>(parent) { renderStarted(); }
    ~CountedWatcher() override { end(); }
    void end()
    {
        if (!m_ended) {
            m_ended = true;
            renderEnded();
        }
    }

private:
    bool m_ended = false;
};

// Runs `step` in the GUI thread in a later turn of the event loop, unless `context` has
// gone by then; steps queued together run one per turn, in order, so that the window
// is repainted and the timers run between them.
void runInTurn(QObject *context, std::function<void()> step);

// Time one turn of the event loop spends gathering in the GUI thread what the workers
// are to draw, or working out what drawings cost, in milliseconds: the drawings of a
// large group are gathered a part per turn. Tests shorten it to have a few hundred
// drawings gathered in parts.
int partMilliseconds();
void setPartMilliseconds(int milliseconds);
// Whether a part that began at drawing `from` ends before drawing `done`: `deadline` has
// passed (looked at every few hundred drawings, after at least a few hundred).
bool partIsOver(int done, int from, const QDeadlineTimer &deadline);

// Runs `part` in later turns of the event loop, a turn each, with a deadline
// partMilliseconds() away, until it gives back true or `context` has gone.
void runInParts(QObject *context, std::function<bool(const QDeadlineTimer &)> part);

// In later turns of the event loop (the paint that asks ends sooner) `gather` gathers in
// the GUI thread what the work needs, a part per turn until the deadline it is given,
// and gives back the work once all is gathered (nothing before); the work runs on the
// workers, and `done` takes its result in the GUI thread. Nothing more happens once
// `context` (which owns the watcher) has gone. With `firstPartNow` the first part, the
// least one, is gathered at once: work gathered that fast (what was gathered before, one
// combined path) starts on the workers without waiting for a turn of its own.
//
// Gives back what has `done` take the result at once when the work has finished and its
// result was not taken yet (true then): a paint need not wait for the worker's notice,
// which comes in a turn after it.
template <typename Gather, typename Done>
std::function<bool()> runLater(QObject *context, Gather gather, Done done, bool firstPartNow = false)
{
    using Work = typename decltype(gather(std::declval<const QDeadlineTimer &>()))::value_type;
    using Result = decltype(std::declval<Work &>()());
    auto *watcher = new CountedWatcher<Result>(context);
    struct State {
        QMetaObject::Connection notice;
        bool started = false;
        bool taken = false;
    };
    const auto state = std::make_shared<State>();
    auto take = [watcher, done, state]() mutable {
        if (state->taken)
            return;
        state->taken = true;
        QObject::disconnect(state->notice);
        done(watcher->result());
        watcher->end();
        watcher->deleteLater();
    };
    state->notice = QObject::connect(watcher, &QFutureWatcherBase::finished, context, take);
    auto part = [watcher, gather, state](const QDeadlineTimer &deadline) mutable {
        auto work = gather(deadline);
        if (work) {
            watcher->setFuture(QtConcurrent::run(workers(), std::move(*work)));
            state->started = true;
        }
        return bool(work);
    };
    const QPointer<QObject> alive(watcher);
    auto takeIfDone = [alive, watcher, state, take]() mutable {
        // The future itself: the watcher tells of its end only once the notice has come.
        if (!alive || state->taken || !state->started || !watcher->future().isFinished())
            return false;
        take();
        return true;
    };
    if (firstPartNow && part(QDeadlineTimer(0)))
        return takeIfDone;
    runInParts(watcher, std::move(part));
    return takeIfDone;
}

enum class Engine { Raster, OpenGL };

// The engine of `engine`, when it is one the costs know.
bool engineOf(const QPaintEngine *engine, Engine &kind);
// The engine that paints a view whose viewport is `viewport`.
Engine engineOfViewport(const QWidget *viewport);

// Estimated time, in microseconds, that drawing a group's drawings straight onto a
// device costs, and where that cost lies: the drawings counted in the cells of a grid
// over the group's bounds, by where their middles are. Worked out once for the drawings
// as they are, it tells what drawing the part of them that shows through a view costs
// about as fast as a frame.
class DirectCostMap
{
public:
    // A drawing as the costs see it: `place` is its bounds in the coordinates the map
    // covers.
    struct Drawing {
        QPointF middle;
        int elements = 0;
        bool filled = false;
        bool shown = false;
        static Drawing of(const MV_DrawingItem *drawing, const QRectF &place);
        // The drawing where it lies in its parent (or the scene).
        static Drawing inParent(const MV_DrawingItem *drawing);
    };

    explicit DirectCostMap(const MV_GroupItem *group);
    // Drawings in the coordinates of their parent (or the scene), within `bounds` there;
    // each drawn one costs `perItem` more (the scene's own work for an item it paints).
    DirectCostMap(const QRectF &bounds, const QList<MV_DrawingItem *> &drawings, double perItem = 0);
    DirectCostMap(const QRectF &bounds, const std::vector<Drawing> &drawings, double perItem = 0);
    // All the drawings that are shown (with `hiddenToo` the hidden ones as well, as
    // thumbnails show them).
    double total(Engine engine, bool hiddenToo = false) const;
    // About those of the shown drawings that show through `toDevice` on `deviceRect`,
    // looking at each drawing first as a group does.
    double cost(Engine engine, const QTransform &toDevice, const QRect &deviceRect) const;

private:
    struct Cell {
        double drawn = 0, elements = 0, filledElements = 0;
        void add(const Drawing &drawing);
    };
    static constexpr int Side = 64;
    static int cellIndex(double at);
    double costOf(Engine engine, const Cell &cell) const;
    QRectF m_bounds;
    double m_looked = 0;
    double m_perItem = 0;
    Cell m_shown, m_hidden;
    std::vector<Cell> m_cells;
};

// Whether `now` puts every point of `bounds` where `then` did, shifted by whole device
// pixels (given back), within a hundredth of a pixel.
bool shiftedByWholePixels(const QTransform &then, const QTransform &now, const QRectF &bounds, QPoint &shift);
// Whether a picture of that many pixels is made at all.
bool drawable(const QRect &rect);

// Time one frame may spend drawing a group straight onto a view, in microseconds; a
// group whose drawing would take longer shows a picture. Tests lower it to try
// pictures on small groups.
double budget();
void setBudget(double microseconds);

// What drawing `drawings` short paths straight onto a device is taken to cost while what
// they do cost is still being worked out (a large group's, a part per turn).
double guessedCost(Engine engine, int drawings);

// Where gathering drawings a part at a time stands (see PictureSubject).
struct Gathering {
    std::shared_ptr<PictureStrokes> strokes;
    int next = 0;
};

// Goes on gathering `count` drawings from where `gathering` stands until `deadline`;
// `add(i, strokes)` adds drawing i. The strokes once all are in, null before.
template <class Add>
std::shared_ptr<const PictureStrokes> gatherInParts(Gathering &gathering, int count, const QDeadlineTimer &deadline,
                                                    Add add)
{
    if (!gathering.strokes) {
        gathering.strokes = std::make_shared<PictureStrokes>();
        gathering.strokes->reserve(count);
    }
    const int from = gathering.next;
    for (; gathering.next < count; ++gathering.next) {
        if (partIsOver(gathering.next, from, deadline))
            return nullptr;
        add(gathering.next, *gathering.strokes);
    }
    return std::move(gathering.strokes);
}

// Whether `microseconds` more of drawing in the GUI thread, of what workers could draw
// instead, fit with what was drawn so in this turn of the event loop within the budget;
// if they do, they are counted. Many groups in a view, or rows of a tree, are drawn in
// one turn: each cheap enough for a frame, together they may not be. GUI thread only.
bool fitsInThisTurn(double microseconds);
// Whether drawing what costs `microseconds` straight onto the viewport `canvas` (drawn by
// `engine`) fits in this turn, as fitsInThisTurn; with OpenGL a frame drawing more than the
// canvas ever drew costs more for the part beyond.
bool drawsStraightOn(QWidget *canvas, Engine engine, double microseconds);

} // namespace grouppicture

// What a picture shows: drawings in one coordinate system, a group's or the scene's.
class PictureSubject
{
public:
    // Where the drawings lie.
    virtual QRectF pictureBounds() const = 0;
    virtual const grouppicture::DirectCostMap &drawingCosts() const = 0;
    // What drawing those of the shown drawings that show through `toDevice` on
    // `deviceRect` straight onto the device costs (see DirectCostMap::cost).
    virtual double shownCost(grouppicture::Engine engine, const QTransform &toDevice, const QRect &deviceRect)
    {
        return drawingCosts().cost(engine, toDevice, deviceRect);
    }
    // The shown drawings as they are now, gathered in the GUI thread a part at a time: each
    // call goes on from where `gathering` stands (as it was left by the last call, or fresh)
    // until `deadline`, and gives them back once all are in, null before.
    virtual std::shared_ptr<const PictureStrokes> gatherPictureStrokes(grouppicture::Gathering &gathering,
                                                                       const QDeadlineTimer &deadline) = 0;
    // A picture is ready: the subject is to be repainted.
    virtual void pictureReady() = 0;

protected:
    ~PictureSubject() = default;
};

class GroupPicture : public QObject
{
public:
    explicit GroupPicture(PictureSubject *subject);
    ~GroupPicture() override;

    // Paints the group's drawings for the view whose viewport is `widget`, from its
    // picture. False when they are to be drawn straight away instead: cheap enough, or
    // with a painter a picture cannot stand in for.
    bool paint(QPainter *painter, QWidget *widget);
    // Has the picture a paint of the view whose viewport is `widget` through `world` will
    // need drawn now, when it is to show one: the group is about to show.
    void prepare(QWidget *widget, const QTransform &world, grouppicture::Engine kind, QPainter::RenderHints hints);
    // The drawings changed: the pictures show what was until they are drawn again.
    void changed();
    // Whether the last paint laid a picture made for the view as it is.
    bool drewCurrentPicture() const { return m_drewCurrent; }

private:
    struct Picture {
        QImage image;
        // Group coordinates to the image's pixels; the image's place on the device.
        QTransform toImage;
        QTransform toDevice;
        QRect rect;
        quint64 version = 0;
    };
    struct Slot {
        QPointer<QWidget> widget;
        Picture picture;
    };

    // Where a paint of `widget` (its device as large as it) through `world` lays the group.
    struct Placing {
        QTransform toDevice;
        QRect deviceRect;
        QRectF groupBounds;
        QRectF groupOnDevice;
        QRect needed; // the part of the device the group covers; empty for none
        qreal ratio = 1;
    };
    // False when no picture can stand in for the drawings on such a paint.
    bool place(QWidget *widget, const QTransform &world, qreal ratio, Placing &placing) const;
    // The part of the device a picture is drawn for; false when none can be.
    static bool wantedOf(const Placing &placing, QRect &wanted);
    // Whether `picture` lies on the device as `placing` has the group, moved by whole
    // pixels (`shift`, given back).
    static bool placedAs(const Picture &picture, const Placing &placing, QPoint &shift);
    // Whether it also shows the drawings as they are, all that the device needs of them.
    bool current(const Picture &picture, const Placing &placing, const QPoint &shift) const;
    Slot &slotFor(QWidget *widget);
    // Whether the drawings as of m_version are gathered (in m_strokes); gathers them until
    // `deadline` if not.
    bool strokesGathered(const QDeadlineTimer &deadline);
    void request(QWidget *widget, const QTransform &toDevice, const QRect &rect, qreal ratio,
                 QPainter::RenderHints hints);

    PictureSubject *m_subject;
    QVector<Slot> m_slots;
    quint64 m_version = 1;
    bool m_inFlight = false;
    // Takes the picture being drawn if it is done (see grouppicture::runLater).
    std::function<bool()> m_takeIfDone;
    // The view whose paint is taking the picture: it lays it itself.
    QWidget *m_takingFor = nullptr;
    bool m_drewCurrent = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    // The drawings as of m_version, kept for the pictures of later zooms.
    std::shared_ptr<const PictureStrokes> m_strokes;
    quint64 m_strokesVersion = 0;
    // The drawings as of m_gatheringVersion being gathered a part per turn.
    grouppicture::Gathering m_gathering;
    quint64 m_gatheringVersion = 0;
};
