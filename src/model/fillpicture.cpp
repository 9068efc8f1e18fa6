#include "model/fillpicture.h"

#include "model/grouppicture.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent>

#include <atomic>
#include <new>

namespace fillpicture {

namespace {

int leastBandRows = 16;
double frameBudget = 20000;
qint64 cap = -1;
qint64 held = 0;
// When pictures were laid, in milliseconds: the least recently shown goes first, and one shown
// a moment ago not at all.
QElapsedTimer clock;
quint64 now()
{
    if (!clock.isValid())
        clock.start();
    return quint64(clock.elapsed()) + 1;
}
// A picture laid this recently stays: two drawings in view whose pictures do not fit together
// would otherwise have each other's made again and again.
constexpr quint64 RecentlyShown = 1000;
// Every fill picture, for the memory they hold together. GUI thread only.
QVector<FillPicture *> everyPicture;

} // namespace

QThreadPool *workers()
{
    // Owned by the application: it waits for a band being filled when it ends.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // A core is left to the GUI thread.
        pool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    }
    return pool;
}

double budget()
{
    return frameBudget;
}

void setBudget(double microseconds)
{
    frameBudget = microseconds;
}

int bandRows()
{
    return leastBandRows;
}

void setBandRows(int rows)
{
    leastBandRows = qMax(1, rows);
}

qint64 memoryCap()
{
    if (cap >= 0)
        return cap;
    // An eighth of the budget, and no more than a few dozen pictures of a large view.
    constexpr qint64 MostHeld = qint64(256) << 20;
    return qMin(MostHeld, platform::memoryBudget() / 8);
}

void setMemoryCap(qint64 bytes)
{
    cap = bytes;
}

qint64 memoryHeld()
{
    return held;
}

} // namespace fillpicture

// What one picture in the making shares with the threads that fill its bands.
struct FillPicture::Job {
    // The path's own copy, the brush, and where the path lies on the image.
    QPainterPath path;
    QBrush brush;
    QTransform toImage;
    QPainter::RenderHints hints;
    QImage image;
    uchar *bits = nullptr;
    std::atomic_bool cancelled{false};
    std::atomic_int bandsLeft{0};
    std::atomic_bool finished{false};
    QFutureInterface<void> done;
    // GUI thread only: what the picture is for, and who is told.
    QPointer<QWidget> widget;
    Picture picture;
    std::function<void()> repaint;
    grouppicture::CountedWatcher<void> *watcher = nullptr;

    // Fills the rows [top, top + rows) of the image.
    void fillBand(int top, int rows)
    {
        const qsizetype bytesPerLine = image.bytesPerLine();
        QImage band(bits + qsizetype(top) * bytesPerLine, image.width(), rows, bytesPerLine, image.format());
        band.fill(Qt::transparent);
        // A path of the band's own: drawing a path keeps Qt's conversion of it in its data.
        QPainterPath own;
        own.addPath(path);
        own.setFillRule(path.fillRule());
        QPainter painter(&band);
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(hints, true);
        painter.setTransform(toImage * QTransform::fromTranslate(0, -top));
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawPath(own);
    }
};

// The memory the pictures hold, and what goes when a new one would pass the cap.
struct FillPictureMemory {
    static qint64 bytesOf(const QImage &image) { return image.isNull() ? 0 : qint64(image.sizeInBytes()); }
    // Makes room for `bytes` more within the cap, the least recently shown pictures going
    // first (none shown a moment ago), and asks the memory budget; false when they do not fit.
    static bool makeRoom(qint64 bytes)
    {
        const qint64 cap = fillpicture::memoryCap();
        const quint64 recent = fillpicture::now() - qMin(fillpicture::now(), fillpicture::RecentlyShown);
        while (fillpicture::held + bytes > cap) {
            FillPicture::Picture *oldest = nullptr;
            FillPicture *holder = nullptr;
            for (FillPicture *picture : qAsConst(fillpicture::everyPicture)) {
                for (FillPicture::Slot &slot : picture->m_slots) {
                    if (!slot.picture.image.isNull() && slot.picture.shownAt < recent
                        && (!oldest || slot.picture.shownAt < oldest->shownAt)) {
                        oldest = &slot.picture;
                        holder = picture;
                    }
                }
            }
            if (!oldest)
                return false;
            holder->forget(*oldest);
        }
        return platform::memoryBudgetAllows(bytes);
    }
};

FillPicture::FillPicture()
{
    fillpicture::everyPicture.append(this);
}

FillPicture::~FillPicture()
{
    dropJob();
    for (Slot &slot : m_slots)
        forget(slot.picture);
    fillpicture::everyPicture.removeOne(this);
}

void FillPicture::forget(Picture &picture)
{
    fillpicture::held -= FillPictureMemory::bytesOf(picture.image);
    picture = Picture();
}

void FillPicture::changed()
{
    ++m_version;
    dropJob();
    for (Slot &slot : m_slots)
        forget(slot.picture);
}

FillPicture::Slot &FillPicture::slotFor(QWidget *widget)
{
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        if (m_slots[i].widget.isNull()) {
            forget(m_slots[i].picture);
            m_slots.remove(i);
        }
    }
    for (Slot &slot : m_slots) {
        if (slot.widget == widget)
            return slot;
    }
    m_slots.append(Slot{widget, Picture()});
    return m_slots.last();
}

void FillPicture::dropJob()
{
    if (!m_job)
        return;
    // Its bands stop at the next one; what they fill goes with the job.
    m_job->cancelled.store(true);
    fillpicture::held -= FillPictureMemory::bytesOf(m_job->image);
    delete m_job->watcher;
    grouppicture::viewPictureEnded();
    m_job.reset();
}

bool FillPicture::takeIfDone()
{
    if (!m_job || !m_job->finished.load())
        return false;
    const std::shared_ptr<Job> job = std::move(m_job);
    // Counted from here on as the slot's picture (or given back below).
    const qint64 bytes = FillPictureMemory::bytesOf(job->image);
    job->watcher->end();
    job->watcher->deleteLater();
    grouppicture::viewPictureEnded();
    if (!job->widget || job->picture.version != m_version || job->cancelled.load()) {
        fillpicture::held -= bytes;
        return false;
    }
    Slot &slot = slotFor(job->widget);
    forget(slot.picture);
    slot.picture = job->picture;
    slot.picture.image = std::move(job->image);
    slot.picture.shownAt = fillpicture::now();
    return true;
}

namespace {

// Whether a picture made with `made` shows a fill with `brush`, recoloured if need be: opaque
// solid colours both.
bool recolourable(QRgb made, const QBrush &brush)
{
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 && qAlpha(made) == 255;
}

} // namespace

bool FillPicture::paint(QPainter *painter, QWidget *widget, const QPainterPath &path, const QBrush &brush,
                        bool outline, const std::function<void()> &repaint)
{
    m_drewCurrent = false;
    const QPaintDevice *device = painter->device();
    // A picture is made for the view's viewport (or a grab of it) and a plain brush.
    if (!widget || !device || device->width() != widget->width() || device->height() != widget->height()
        || brush.style() != Qt::SolidPattern || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform world = painter->combinedTransform();
    if (world.type() == QTransform::TxProject || !world.isInvertible())
        return false;
    const qreal ratio = device->devicePixelRatioF();
    const QTransform toDevice = world * QTransform::fromScale(ratio, ratio);
    const QRect deviceRect(0, 0, qCeil(widget->width() * ratio), qCeil(widget->height() * ratio));
    const QRectF bounds = path.controlPointRect();
    const QRectF onDevice = toDevice.mapRect(bounds).adjusted(-4, -4, 4, 4);
    const QRectF shown = onDevice & QRectF(deviceRect);
    if (shown.isEmpty())
        return true;
    const QRect needed = shown.toAlignedRect();
    // A picture a worker has just finished is laid by this paint.
    takeIfDone();
    Slot &slot = slotFor(widget);
    Picture &picture = slot.picture;
    const QRgb color = brush.color().rgba();
    const bool same = !picture.image.isNull() && picture.version == m_version
                      && (picture.color == color || recolourable(picture.color, brush));
    QPoint shift;
    const bool placed = same && grouppicture::shiftedByWholePixels(picture.toDevice, toDevice, bounds, shift);
    if (same && picture.color != color) {
        // The drawing selected or shown in another colour: the coverage is the same.
        QPainter recolour(&picture.image);
        recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
        recolour.fillRect(picture.image.rect(), brush.color());
        recolour.end();
        picture.color = color;
    }
    if (same)
        picture.shownAt = fillpicture::now();
    if (placed && picture.rect.translated(shift).contains(needed)) {
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(picture.rect.topLeft() + shift) / ratio, picture.image);
        painter->restore();
        m_drewCurrent = true;
        return true;
    }
    // Meanwhile: the last picture, moved and scaled to where the path now lies; else the outline.
    painter->save();
    if (same && placed) {
        painter->resetTransform();
        painter->drawImage(QPointF(picture.rect.topLeft() + shift) / ratio, picture.image);
    } else if (same) {
        const QTransform toImage = picture.toDevice * QTransform::fromTranslate(-picture.rect.x(), -picture.rect.y());
        painter->setTransform(QTransform::fromScale(ratio, ratio) * toImage.inverted(), true);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(QPointF(0, 0), picture.image);
    } else if (outline) {
        QPen pen(brush.color(), 1);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->restore();
    // The view a sixteenth larger on every side, where the path lies: pans of a wheel notch
    // show the picture at once.
    const int w = deviceRect.width(), h = deviceRect.height();
    QRect wanted = (QRectF(deviceRect.adjusted(-w / 16, -h / 16, w / 16, h / 16)) & onDevice).toAlignedRect();
    if (!grouppicture::drawable(wanted))
        wanted = needed;
    if (grouppicture::drawable(wanted))
        request(widget, path, brush, toDevice, needed, wanted, ratio, painter->renderHints(), repaint);
    return true;
}

void FillPicture::request(QWidget *widget, const QPainterPath &path, const QBrush &brush, const QTransform &toDevice,
                          const QRect &needed, const QRect &wanted, qreal ratio, QPainter::RenderHints hints,
                          const std::function<void()> &repaint)
{
    if (m_job) {
        // What is being made serves this paint too, or is dropped for what does.
        const Picture &coming = m_job->picture;
        QPoint shift;
        if (m_job->widget == widget && coming.version == m_version && m_job->hints == hints
            && (coming.color == brush.color().rgba() || recolourable(coming.color, brush))
            && grouppicture::shiftedByWholePixels(coming.toDevice, toDevice, path.controlPointRect(), shift)
            && coming.rect.translated(shift).contains(needed))
            return;
        dropJob();
    }
    const qint64 bytes = qint64(wanted.width()) * wanted.height() * 4;
    if (!FillPictureMemory::makeRoom(bytes))
        return;
    auto job = std::make_shared<Job>();
    job->image = QImage(wanted.size(), QImage::Format_ARGB32_Premultiplied);
    if (job->image.isNull())
        return;
    job->image.setDevicePixelRatio(ratio);
    job->bits = job->image.bits();
    job->path.addPath(path);
    job->path.setFillRule(path.fillRule());
    job->brush = brush;
    job->toImage = toDevice * QTransform::fromTranslate(-wanted.x(), -wanted.y());
    job->hints = hints;
    job->widget = widget;
    job->picture.toDevice = toDevice;
    job->picture.rect = wanted;
    job->picture.color = brush.color().rgba();
    job->picture.version = m_version;
    job->repaint = repaint;
    fillpicture::held += FillPictureMemory::bytesOf(job->image);
    grouppicture::viewPictureStarted();
    job->watcher = new grouppicture::CountedWatcher<void>(this);
    connect(job->watcher, &QFutureWatcherBase::finished, this, [this] {
        const std::function<void()> tell = m_job ? m_job->repaint : nullptr;
        if (takeIfDone() && tell)
            tell();
    });
    job->done.reportStarted();
    job->watcher->setFuture(job->done.future());
    m_job = job;
    // Bands of rows side by side, a few for each thread, none under the least.
    const int threads = fillpicture::workers()->maxThreadCount();
    const int rows = qMax(fillpicture::bandRows(), (wanted.height() + 8 * threads - 1) / (8 * threads));
    job->bandsLeft.store((wanted.height() + rows - 1) / rows);
    for (int top = 0; top < wanted.height(); top += rows) {
        const int height = qMin(rows, wanted.height() - top);
        fillpicture::workers()->start([job, top, height] {
            platform::giveWayToTheWindow();
            if (!job->cancelled.load()) {
                try {
                    job->fillBand(top, height);
                } catch (...) {
                    // Out of memory: no picture; the outline stays.
                    job->cancelled.store(true);
                }
            }
            if (job->bandsLeft.fetch_sub(1) == 1) {
                job->finished.store(true);
                job->done.reportFinished();
            }
        });
    }
}
