#include "tools/objectrendering.h"

#include "model/grouppicture.h"
#include "model/itemtypes.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>

#include <atomic>
#include <new>
#include <vector>

namespace {

// What is drawn, in drawing order: runs of drawings, pictures and recorded texts, each placed
// in the rendered object's coordinates.
struct Piece {
    std::shared_ptr<PictureStrokes> strokes; // a run of drawings; else:
    QImage image;                            // a picture at `offset`,
    QPointF offset;
    bool smooth = false;
    QPicture recorded;                       // or a text's painting
    QTransform place;
};

QImage drawPieces(const std::vector<Piece> &pieces, const QRectF &rect, const QSize &size,
                  const std::atomic_bool &stopped)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        throw std::bad_alloc();
    // On white: what the object leaves uncovered is not engraved.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-rect.x(), -rect.y());
    const QTransform toPicture = painter.transform();
    const QRect all(QPoint(), size);
    for (const Piece &piece : pieces) {
        if (stopped.load())
            return QImage();
        painter.setTransform(piece.place * toPicture);
        if (piece.strokes) {
            grouppicture::paintStrokes(&painter, *piece.strokes, all, &stopped);
        } else if (!piece.image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, piece.smooth);
            painter.drawImage(piece.offset, piece.image);
        } else {
            painter.drawPicture(QPointF(), piece.recorded);
        }
    }
    return picture;
}

} // namespace

struct ObjectRendering::State {
    QGraphicsItem *root = nullptr;
    QPointer<QGraphicsObject> rootObject;
    QRectF rect;
    QSize size;
    // The objects still to be gathered, the next one last (one that went meanwhile is passed).
    std::vector<QPointer<QGraphicsObject>> pending;
    std::vector<Piece> pieces;
    // The drawings gathered, and what drawing the largest of them takes.
    qint64 drawings = 0;
    qint64 largestPaint = 0;
    platform::MemoryReservation memory;
    std::atomic_bool stopped{false};
};

ObjectRendering::ObjectRendering(QGraphicsItem *item, const QRectF &rect, const QSize &size, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->root = item;
    m_state->rootObject = item->toGraphicsObject();
    m_state->rect = rect;
    m_state->size = size;
    m_state->pending.push_back(m_state->rootObject);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The picture, and the window's picture of it for the preview.
            const qint64 pictureBytes = qint64(m_state->size.width()) * m_state->size.height() * 4;
            if (!m_state->memory.reserve(2 * pictureBytes)) {
                emit ranShort(platform::MemoryShortage::OverBudget);
                return;
            }
            grouppicture::runInParts(this, [this](const QDeadlineTimer &deadline) { return gatherPart(deadline); });
        },
        Qt::QueuedConnection);
}

ObjectRendering::~ObjectRendering()
{
    m_state->stopped.store(true);
}

bool ObjectRendering::gatherPart(const QDeadlineTimer &deadline)
{
    State &s = *m_state;
    // The object went: nothing to draw.
    if (!s.rootObject) {
        emit rendered(QImage());
        return true;
    }
    int done = 0;
    while (!s.pending.empty()) {
        if (grouppicture::partIsOver(done, 0, deadline)) {
            // What this part gathered is asked for before the next one goes on.
            if (!s.memory.allows(qint64(done) * GatheredBytesPerDrawing)) {
                emit ranShort(platform::MemoryShortage::OverBudget);
                return true;
            }
            return false;
        }
        ++done;
        QGraphicsItem *item = s.pending.back().data();
        s.pending.pop_back();
        // What is hidden inside it does not show, nor what it holds.
        if (!item || (item != s.root && !item->isVisibleTo(s.root)))
            continue;
        const QTransform place = item == s.root ? QTransform() : item->itemTransform(s.root);
        switch (item->type()) {
        case ItemType::Drawing: {
            const auto *drawing = static_cast<const MV_DrawingItem *>(item);
            if (s.pieces.empty() || !s.pieces.back().strokes) {
                s.pieces.push_back(Piece());
                s.pieces.back().strokes = std::make_shared<PictureStrokes>();
            }
            s.pieces.back().strokes->add(drawing->itemPath, place.mapRect(drawing->boundingRect()),
                                         drawing->normalPen, drawing->normalBrush, place);
            ++s.drawings;
            const QPen &pen = drawing->normalPen;
            const bool wide = pen.style() != Qt::NoPen && (pen.isCosmetic() ? pen.widthF() > 1 : pen.widthF() > 0);
            s.largestPaint = qMax(s.largestPaint, qint64(drawing->itemPath.elementCount())
                                                      * (wide ? WidePenPaintBytesPerElement : PaintBytesPerElement));
            continue;
        }
        case ItemType::Image: {
            const auto *image = static_cast<const MV_ImageItem *>(item);
            if (!image->pixmapItem || !image->pixmapItem->isVisibleTo(s.root))
                continue;
            Piece piece;
            piece.image = image->pixmapItem->pixmap().toImage();
            piece.offset = image->pixmapItem->offset();
            piece.smooth = image->pixmapItem->transformationMode() == Qt::SmoothTransformation;
            piece.place = image->pixmapItem->itemTransform(item) * place;
            s.pieces.push_back(piece);
            continue;
        }
        case ItemType::Text: {
            // Its layout lives in this thread: the worker plays what painting it does.
            Piece piece;
            QPainter recording(&piece.recorded);
            const QStyleOptionGraphicsItem option;
            MV_PlotObject::paintItemAndChildren(item, &recording, &option);
            recording.end();
            piece.place = place;
            s.pieces.push_back(piece);
            continue;
        }
        default:
            break;
        }
        // A group: its members in the order they are drawn.
        const QList<QGraphicsItem *> children = item->childItems();
        for (int i = children.size() - 1; i >= 0; --i) {
            if (QGraphicsObject *child = children.at(i)->toGraphicsObject())
                s.pending.push_back(child);
        }
    }
    // Drawing the largest path, on top of what was gathered.
    if (!s.memory.reserve(s.drawings * GatheredBytesPerDrawing + s.largestPaint)) {
        emit ranShort(platform::MemoryShortage::OverBudget);
        return true;
    }
    draw();
    return true;
}

void ObjectRendering::draw()
{
    const std::shared_ptr<State> state = m_state;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QImage picture = watcher->result();
        watcher->deleteLater();
        if (picture.isNull())
            emit ranShort(platform::MemoryShortage::AllocationFailed);
        else
            emit rendered(picture);
    });
    const bool started = platform::runInThread(watcher, [state] {
        // Nothing may leave the worker: a picture that cannot be had is none.
        try {
            return drawPieces(state->pieces, state->rect, state->size, state->stopped);
        } catch (const std::bad_alloc &) {
            return QImage();
        }
    });
    if (!started) {
        watcher->deleteLater();
        emit notStarted();
    }
}
