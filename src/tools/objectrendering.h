#pragma once
// A plot object drawn into a picture (the dithering tool's rendering of the selection) without
// holding the window, and within the memory budget.
//
// The window's thread gathers what the object shows, a part per turn of the event loop: each
// drawing's path (shared, not copied) with its look and place, each picture, and each text as
// the painting of it recorded. A worker then draws them in order onto the picture, each drawing
// from a copy of its own path whose conversion for drawing goes with it, drawings stroked alike
// a few thousand elements at a time: what drawing takes at once stays small, however many
// drawings there are. The memory budget is asked before each part is taken: the picture, what
// is gathered and what drawing the largest path takes. Out of memory the rendering stops and
// says so; it gives no picture.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class QDeadlineTimer;
class QGraphicsItem;

namespace platform {
enum class MemoryShortage;
}

class ObjectRendering : public QObject
{
    Q_OBJECT
public:
    // Renders `item` on white, smoothed, the part `rect` of its own coordinates at a pixel per
    // unit into a picture of `size`. Starts in a later turn of the event loop.
    ObjectRendering(QGraphicsItem *item, const QRectF &rect, const QSize &size, QObject *parent = nullptr);
    // Stops: nothing is told any more (a worker still drawing ends on its own).
    ~ObjectRendering() override;

    // What drawing a path takes per element while it is drawn: the copy and Qt's conversion of
    // it, and the outline a pen wider than a pixel makes of it.
    static constexpr qint64 PaintBytesPerElement = 64;
    static constexpr qint64 WidePenPaintBytesPerElement = 256;
    // What each drawing gathered takes until the picture is drawn.
    static constexpr qint64 GatheredBytesPerDrawing = 128;

signals:
    // The picture, once drawn (the object gone meanwhile: a null picture, ok).
    void rendered(const QImage &picture);
    // It could not be drawn for want of memory.
    void ranShort(platform::MemoryShortage shortage);
    // The system had no room for the worker that draws it.
    void notStarted();

private:
    struct State;
    // Gathers until `deadline`; true once done (or stopped).
    bool gatherPart(const QDeadlineTimer &deadline);
    void draw();

    std::shared_ptr<State> m_state;
};
