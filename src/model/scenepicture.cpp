#include "model/scenepicture.h"

#include "model/itemtypes.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

namespace {

// Microseconds the scene spends on each drawing it paints besides the drawing itself
// (finding it, its transform, its style option), as measured with the raster engine.
constexpr double PerItem = 0.8;

// A top-level drawing and its z value, read once: sorting these costs far less than
// sorting the items, each of which is a look into memory of its own.
struct Member {
    qreal z;
    MV_DrawingItem *drawing;
};

// The top-level drawings from the bottom up. Where two have the same z value, Qt's order of
// insertion decides, which only Qt knows: its own sort of a large scene costs far more.
void sortByStacking(QGraphicsScene *scene, std::vector<Member> &members)
{
    std::sort(members.begin(), members.end(), [](const Member &a, const Member &b) { return a.z < b.z; });
    const auto tie = std::adjacent_find(members.begin(), members.end(),
                                        [](const Member &a, const Member &b) { return a.z == b.z; });
    if (tie == members.end())
        return;
    members.clear();
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (!item->parentItem() && item->type() == ItemType::Drawing)
            members.push_back(Member{item->zValue(), static_cast<MV_DrawingItem *>(item)});
    }
}

} // namespace

// What a gathering of the drawings has found so far.
struct ScenePicture::Gathering {
    std::vector<Member> members;
    std::vector<grouppicture::DirectCostMap::Drawing> costs;
    QList<QGraphicsItem *> others;
    QRectF bounds;
    // Something other than drawings shown as they are lies among them.
    bool refused = false;
};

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
    return m_place;
}

void ScenePicture::takePlace()
{
    // Where the drawings shown lie, not the whole scene: Qt's index keeps an item in each of
    // its cells the item's rectangle covers, and a large document's index has 262,144.
    if (m_place == m_bounds)
        return;
    prepareGeometryChange();
    m_place = m_bounds;
}

void ScenePicture::drawingsChanged(bool members)
{
    if (members)
        m_besides.reset();
    // A gathering under way looks at them anew.
    m_walk.restart();
    m_costs.reset();
    if (m_picture)
        m_picture->changed();
    if (!members)
        return;
    // Until gathered again, no drawing is held here: one may be going.
    m_membersDue = true;
    m_drewDrawings = false;
    m_drawings.clear();
    m_laidOn = nullptr;
}

// The top-level drawings in stacking order, and whether a picture of them drawn below
// all of them shows what drawing them one by one shows: nothing else of the document
// lies among them, and nothing else of the scene is stacked between them. The costs of
// drawing them come with them. A slice at a time until `deadline`; true once done.
bool ScenePicture::gatherMembers(const QDeadlineTimer &deadline)
{
    QGraphicsScene *s = scene();
    if (!s) {
        m_gathering.reset();
        m_walk.restart();
        m_membersDue = false;
        m_costs.reset();
        m_drawings.clear();
        m_bounds = QRectF();
        m_showable = false;
        takePlace();
        return true;
    }
    // One look at each top-level item, in the index's order; only the drawings' stacking
    // order needs a sort.
    const bool walked = m_walk.walk(
        s, deadline,
        [this](int count) {
            m_gathering = std::make_unique<Gathering>();
            m_bounds = QRectF();
            m_showable = false;
            m_gathering->members.reserve(size_t(count));
            m_gathering->costs.reserve(size_t(count));
        },
        [this](QGraphicsItem *item) {
            Gathering &g = *m_gathering;
            if (item == this || item->parentItem())
                return true;
            const int kind = item->type();
            if (kind == ItemType::Image || kind == ItemType::Text || kind == ItemType::Group) {
                g.refused = true; // another kind of object of the document
                return false;
            }
            if (kind != ItemType::Drawing) {
                g.others.append(item);
                return true;
            }
            auto *drawing = static_cast<MV_DrawingItem *>(item);
            if (drawing->opacity() != 1.0 || drawing->hasProgress()) {
                g.refused = true;
                return false;
            }
            g.members.push_back(Member{drawing->zValue(), drawing});
            const QRectF place = drawing->sceneBoundingRect();
            g.costs.push_back(grouppicture::DirectCostMap::Drawing::of(drawing, place));
            if (g.costs.back().shown)
                g.bounds |= place;
            return true;
        });
    if (!walked)
        return false;
    gatherMembersFound();
    takePlace();
    return true;
}

void ScenePicture::gatherMembersFound()
{
    QGraphicsScene *s = scene();
    const std::unique_ptr<Gathering> gathered = std::move(m_gathering);
    m_membersDue = false;
    m_costs.reset();
    if (m_picture)
        m_picture->changed();
    m_drawings.clear();
    m_bounds = QRectF();
    m_showable = false;
    std::vector<Member> &members = gathered->members;
    if (gathered->refused || members.empty())
        return;
    sortByStacking(s, members);
    const qreal highest = members.back().z;
    if (members.front().z <= zValue())
        return;
    for (const QGraphicsItem *other : qAsConst(gathered->others)) {
        if (other->isVisible() && other->zValue() >= zValue() && other->zValue() <= highest)
            return;
    }
    m_drawings.reserve(int(members.size()));
    for (const Member &member : members)
        m_drawings.append(member.drawing);
    m_bounds = gathered->bounds;
    m_showable = true;
    m_costs = std::make_unique<const grouppicture::DirectCostMap>(m_bounds, gathered->costs, PerItem);
}

bool ScenePicture::takeInDrawings(const QDeadlineTimer &deadline)
{
    return !m_membersDue || gatherMembers(deadline);
}

bool ScenePicture::laysDrawings(grouppicture::Engine engine)
{
    // Once a paint has drawn the drawings themselves (the view showed little of them, or one
    // was dragged), the next does so too, until a paint lays the picture again or the
    // drawings change.
    if (!scene() || scene()->mouseGrabberItem() || m_drewDrawings)
        return false;
    takeInDrawings();
    // More than a frame alone: never drawn straight, whatever else this turn drew.
    return m_showable && drawingCosts().total(engine) > grouppicture::budget();
}

bool ScenePicture::itemsBesides(QList<QGraphicsItem *> &below, QList<QGraphicsItem *> &above) const
{
    below.clear();
    above.clear();
    const QGraphicsScene *s = scene();
    if (!s)
        return false;
    // A look at each item of a large scene at every frame costs more than the frame: the
    // items besides the drawings are looked for anew only when items came or went (or the
    // drawings changed) since they were last.
    const QList<QGraphicsItem *> items = s->items(Qt::SortOrder(-1));
    if (!m_besides || items != m_besides->of) {
        m_besides = std::make_unique<Besides>();
        m_besides->of = items;
        for (QGraphicsItem *item : items) {
            if (item == this)
                continue;
            if (item->parentItem()) {
                if (item->topLevelItem()->type() == ItemType::Drawing) {
                    m_besides->drawingsHoldItems = true;
                    break;
                }
                continue;
            }
            if (item->type() != ItemType::Drawing)
                m_besides->items.append(item);
        }
    }
    if (m_besides->drawingsHoldItems)
        return false;
    QList<QGraphicsItem *> others = m_besides->items;
    std::sort(others.begin(), others.end(),
              [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    for (int i = 0; i < others.size(); ++i) {
        const qreal z = others.at(i)->zValue();
        if (z == zValue() || (i > 0 && z == others.at(i - 1)->zValue()))
            return false;
        (z < zValue() ? below : above).append(others.at(i));
    }
    return true;
}

void ScenePicture::selectionChanged()
{
    // The costs of drawing the drawings do not depend on which are selected.
    if (m_picture)
        m_picture->changed();
}

const grouppicture::DirectCostMap &ScenePicture::drawingCosts() const
{
    // Top-level drawings: their parent's coordinates are the scene's.
    if (!m_costs)
        m_costs = std::make_unique<const grouppicture::DirectCostMap>(m_bounds, m_drawings, PerItem);
    return *m_costs;
}

std::shared_ptr<const PictureStrokes> ScenePicture::gatherPictureStrokes(grouppicture::Gathering &gathering,
                                                                         const QDeadlineTimer &deadline)
{
    // A part per turn: the picture starts the gathering anew when the drawings change meanwhile.
    return grouppicture::gatherInParts(gathering, m_drawings.size(), deadline, [this](int i, PictureStrokes &strokes) {
        const MV_DrawingItem *drawing = m_drawings.at(i);
        if (!drawing->isVisible())
            return;
        const bool selected = drawing->isSelected();
        strokes.add(drawing->itemPath, drawing->sceneBoundingRect(), selected ? drawing->selectedPen : drawing->normalPen,
                    selected ? drawing->selectedBrush : drawing->normalBrush, drawing->sceneTransform());
    });
}

void ScenePicture::pictureReady()
{
    // Straight to the views that show it: they lay the picture themselves, so Qt keeps no note
    // of where this item was last painted, and may take an update of it for one outside them.
    if (QGraphicsScene *s = scene()) {
        const QList<QRectF> area{m_place};
        for (QGraphicsView *view : s->views())
            view->updateScene(area);
    }
}

void ScenePicture::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    m_laidOn = nullptr;
    m_drewDrawings = true;
    m_drewCurrent = false;
    const QPaintEngine *engine = painter->paintEngine();
    if (!widget || !engine || !scene() || scene()->mouseGrabberItem())
        return;
    takeInDrawings();
    if (!m_showable)
        return;
    grouppicture::Engine kind;
    if (!grouppicture::engineOf(engine, kind))
        return;
    if (grouppicture::drawsStraightOn(widget, kind, drawingCosts().total(kind)))
        return;
    if (!m_picture)
        m_picture = std::make_unique<GroupPicture>(this);
    if (m_picture->paint(painter, widget)) {
        m_laidOn = widget;
        m_drewDrawings = false;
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
