#include "model/scenepicture.h"

#include "model/itemtypes.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <limits>

namespace {

// Where a scene's drawings may lie: the item is asked to paint whatever part of the
// scene a view shows.
const QRectF Everywhere(-1e7, -1e7, 2e7, 2e7);

// Microseconds the scene spends on each drawing it paints besides the drawing itself
// (finding it, its transform, its style option), as measured with the raster engine.
constexpr double PerItem = 0.8;

// The scene's top-level items from the bottom up. Qt's own sort of a large scene costs
// far more than one by z value; where two items have the same z value, Qt's order of
// insertion decides, which only Qt knows.
QList<QGraphicsItem *> topLevelStackingOrder(QGraphicsScene *scene)
{
    QList<QGraphicsItem *> items;
    for (QGraphicsItem *item : scene->items(Qt::SortOrder(-1))) {
        if (!item->parentItem())
            items.append(item);
    }
    std::sort(items.begin(), items.end(),
              [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    for (int i = 1; i < items.size(); ++i) {
        if (items.at(i)->zValue() == items.at(i - 1)->zValue()) {
            items.clear();
            for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
                if (!item->parentItem())
                    items.append(item);
            }
            break;
        }
    }
    return items;
}

} // namespace

ScenePicture::ScenePicture()
{
    // Above the bed, below the objects.
    setZValue(-50);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

ScenePicture::~ScenePicture() = default;

ScenePicture *ScenePicture::of(QGraphicsScene *scene)
{
    auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene);
    return documentScene ? documentScene->drawingsPicture() : nullptr;
}

QRectF ScenePicture::boundingRect() const
{
    return Everywhere;
}

void ScenePicture::drawingsChanged(bool members)
{
    m_costs.reset();
    if (m_picture)
        m_picture->changed();
    if (!members)
        return;
    // Until gathered again, no drawing is held here: one may be going.
    m_membersDue = true;
    m_drawings.clear();
    m_laidOn = nullptr;
}

// The top-level drawings in stacking order, and whether a picture of them drawn below
// all of them shows what drawing them one by one shows: nothing else of the document
// lies among them, and nothing else of the scene is stacked between them.
void ScenePicture::gatherMembers()
{
    m_membersDue = false;
    m_costs.reset();
    if (m_picture)
        m_picture->changed();
    QList<MV_DrawingItem *> drawings;
    QList<QGraphicsItem *> others;
    bool showable = true;
    if (QGraphicsScene *s = scene()) {
        for (QGraphicsItem *item : topLevelStackingOrder(s)) {
            if (item == this)
                continue;
            const int kind = item->type();
            if (kind == ItemType::Drawing)
                drawings.append(static_cast<MV_DrawingItem *>(item));
            else if (kind == ItemType::Image || kind == ItemType::Text || kind == ItemType::Group)
                showable = false; // another kind of object of the document
            else
                others.append(item);
        }
    }
    QRectF bounds;
    qreal lowest = std::numeric_limits<qreal>::max(), highest = std::numeric_limits<qreal>::lowest();
    for (MV_DrawingItem *drawing : qAsConst(drawings)) {
        lowest = qMin(lowest, drawing->zValue());
        highest = qMax(highest, drawing->zValue());
        if (drawing->isVisible())
            bounds |= drawing->sceneBoundingRect();
        showable = showable && drawing->opacity() == 1.0 && !drawing->hasProgress();
    }
    for (const QGraphicsItem *other : qAsConst(others)) {
        if (other->isVisible() && other->zValue() >= zValue() && other->zValue() <= highest)
            showable = false;
    }
    m_drawings = drawings;
    m_showable = showable && !drawings.isEmpty() && lowest > zValue();
    m_bounds = bounds;
}

const grouppicture::DirectCostMap &ScenePicture::drawingCosts() const
{
    if (!m_costs)
        m_costs = std::make_unique<const grouppicture::DirectCostMap>(m_bounds, m_drawings, PerItem);
    return *m_costs;
}

std::shared_ptr<const PictureStrokes> ScenePicture::pictureStrokes() const
{
    auto strokes = std::make_shared<PictureStrokes>();
    strokes->reserve(m_drawings.size());
    for (const MV_DrawingItem *drawing : m_drawings) {
        if (!drawing->isVisible())
            continue;
        const bool selected = drawing->isSelected();
        strokes->add(drawing->itemPath, drawing->sceneBoundingRect(), selected ? drawing->selectedPen : drawing->normalPen,
                     selected ? drawing->selectedBrush : drawing->normalBrush, drawing->sceneTransform());
    }
    return strokes;
}

void ScenePicture::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    m_laidOn = nullptr;
    m_drewCurrent = false;
    const QPaintEngine *engine = painter->paintEngine();
    if (!widget || !engine || !scene() || scene()->mouseGrabberItem())
        return;
    if (m_membersDue)
        gatherMembers();
    if (!m_showable)
        return;
    grouppicture::Engine kind;
    if (!grouppicture::engineOf(engine, kind))
        return;
    if (drawingCosts().total(kind) <= grouppicture::budget())
        return;
    if (!m_picture)
        m_picture = std::make_unique<GroupPicture>(this);
    if (m_picture->paint(painter, widget)) {
        m_laidOn = widget;
        m_drewCurrent = m_picture->drewCurrentPicture();
    }
}

QVariant ScenePicture::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged) {
        m_picture.reset();
        drawingsChanged(true);
    }
    return QGraphicsObject::itemChange(change, value);
}
