#include "widgets/dropshadow.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <climits>
#include <memory>
#include <vector>

namespace {

// Keeps the pictures a painter lays unscaled, as it lays them, to lay them again elsewhere
// with the same calls: what a drop shadow draws (its blurred shadow, then its widget).
// Anything else drawn, or drawn otherwise than plainly, spoils the keeping.
class KeptPictures : public QPaintDevice
{
public:
    struct Laid {
        QRectF target;
        QImage image; // or else
        QPixmap pixmap;
        QRectF source;
    };

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<Laid> &laid() const { return m_engine.laid; }
    bool kept() const { return !m_engine.spoilt; }

    // Lays them again, moved by `by`, with `painter`.
    void layAgain(QPainter *painter, const QPoint &by) const
    {
        for (const Laid &step : m_engine.laid) {
            const QRectF target = step.target.translated(by);
            if (!step.image.isNull()) {
                if (step.source == QRectF(step.image.rect()) && target.size() == step.source.size())
                    painter->drawImage(target.topLeft(), step.image);
                else
                    painter->drawImage(target, step.image, step.source);
            } else {
                painter->drawPixmap(target, step.pixmap, step.source);
            }
        }
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            return 1 << 20;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        std::vector<Laid> laid;
        bool spoilt = false;

        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &state) override
        {
            const QPaintEngine::DirtyFlags dirty = state.state();
            if (((dirty & DirtyTransform) && !state.transform().isIdentity())
                || ((dirty & DirtyCompositionMode) && state.compositionMode() != QPainter::CompositionMode_SourceOver)
                || ((dirty & DirtyOpacity) && state.opacity() != 1)
                || ((dirty & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath)) && state.isClipEnabled()))
                spoilt = true;
        }
        void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
        {
            laid.push_back({r, QImage(), pm, sr});
        }
        void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
        {
            laid.push_back({r, image, QPixmap(), sr});
        }
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { spoilt = true; }
        void drawPath(const QPainterPath &) override { spoilt = true; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { spoilt = true; }
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override { spoilt = true; }
        void drawTextItem(const QPointF &, const QTextItem &) override { spoilt = true; }
    };
    mutable Engine m_engine;
};

// A drop shadow blurred once for each look of its widget. Whenever what lies under the
// widget is repainted (the canvas, at every frame, under the buttons that float over it)
// the widget is painted again through its effect, and blurring its shadow anew each time
// cost more than painting all the window's other small widgets. The widget is still
// painted each time; when it gives the very pixels it gave the last time, the shadow made
// then and the widget are laid again, as the effect laid them.
class CachedDropShadow : public QGraphicsDropShadowEffect
{
public:
    explicit CachedDropShadow(QObject *parent) : QGraphicsDropShadowEffect(parent)
    {
        const auto forget = [this] { m_kept.reset(); };
        connect(this, &QGraphicsDropShadowEffect::blurRadiusChanged, this, forget);
        connect(this, &QGraphicsDropShadowEffect::colorChanged, this, forget);
        connect(this, &QGraphicsDropShadowEffect::offsetChanged, this, forget);
    }

protected:
    void draw(QPainter *painter) override
    {
        // No shadow to blur: the widget as it is.
        if (blurRadius() <= 0 && offset().isNull()) {
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
        QPoint at;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        if (m_drawnEachTime || source.devicePixelRatioF() != 1) {
            QGraphicsDropShadowEffect::draw(painter);
            return;
        }
        const QImage drawn = source.toImage();
        if (!m_kept || drawn != m_drawn) {
            m_kept.reset();
            auto kept = std::make_unique<KeptPictures>();
            QPainter onto(kept.get());
            QGraphicsDropShadowEffect::draw(&onto);
            onto.end();
            if (!kept->kept()) {
                m_drawnEachTime = true;
                QGraphicsDropShadowEffect::draw(painter);
                return;
            }
            m_kept = std::move(kept);
            m_keptAt = at;
            m_drawn = drawn;
        }
        painter->save();
        painter->setWorldTransform(QTransform());
        m_kept->layAgain(painter, at - m_keptAt);
        painter->restore();
    }

private:
    QImage m_drawn;
    std::unique_ptr<KeptPictures> m_kept;
    QPoint m_keptAt;
    // What it draws cannot be kept.
    bool m_drawnEachTime = false;
};

} // namespace

void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, const QPoint &offset)
{
    applyDropShadow(widget, blurRadius, color, offset.x(), offset.y());
}

void applyDropShadow(QWidget *widget, int blurRadius, const QColor &color, int xOffset, int yOffset)
{
    if (!widget)
        return;
    auto *effect = new CachedDropShadow(widget);
    effect->setBlurRadius(qreal(blurRadius));
    effect->setColor(color);
    effect->setOffset(qreal(xOffset), qreal(yOffset));
    widget->setGraphicsEffect(effect);
}
