#include "model/mv_groupitem.h"

#include "geometry/pathjoining.h"
#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_treeitem.h"
#include "platform/qtprivate.h"

#include <QDeadlineTimer>
#include <QPaintEngine>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSignalBlocker>
#include <algorithm>
#include <array>

MV_GroupItem::MV_GroupItem(QList<MV_PlotObject *> items, QString name, QTransform transform,
                           QGraphicsItem *parent, ChildAttachment attachment)
    : MV_PlotObject(std::move(name), transform, parent)
{
    createTreeItem();
    adoptItems(items, attachment);
    setTransform(transform);
}

MV_GroupItem::MV_GroupItem(QGraphicsItem *parent) : MV_PlotObject(parent)
{
}

MV_GroupItem::~MV_GroupItem()
{
    m_picture.reset();
    // The children that are child items go with the group's item; the others it owns
    // itself.
    const QList<MV_PlotObject *> children = allChildren;
    const int attached = m_attached;
    allChildren.clear();
    imageChildren.clear();
    drawingChildren.clear();
    groupChildren.clear();
    for (MV_PlotObject *child : children)
        child->m_holder = nullptr;
    // Rows leave the group's row all at once, not one search each.
    if (treeItem && attached < children.size())
        treeItem->takeChildren();
    for (int i = attached; i < children.size(); ++i)
        delete children.at(i);
}

namespace {

template <typename T>
void removeObject(QList<T *> &list, MV_PlotObject *object)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](T *entry) { return static_cast<MV_PlotObject *>(entry) == object; }),
               list.end());
}

// A drawing's area where it lies in its group.
QRectF placedBounds(const MV_DrawingItem *drawing)
{
    return drawing->transform().isIdentity() ? drawing->boundingRect()
                                             : drawing->mapRectToParent(drawing->boundingRect());
}

// A drawing of a group as a picture of the group draws it: its path where its own transform
// places it in the group.
void addPlacedStroke(PictureStrokes &strokes, const MV_DrawingItem *drawing, const QPen &pen, const QBrush &brush)
{
    strokes.add(drawing->itemPath, placedBounds(drawing), pen, brush, drawing->transform());
}

} // namespace

QList<MV_PlotObject *> MV_GroupItem::releaseMembers()
{
    dropPictures();
    const QList<MV_PlotObject *> members = allChildren;
    allChildren.clear();
    imageChildren.clear();
    drawingChildren.clear();
    groupChildren.clear();
    // Nothing gathered of them a part per turn is looked at again.
    ++m_pathsVersion;
    drawingsChanged();
    restartThumbnailGathering();
    if (treeItem && treeItem->treeWidget())
        treeItem->takeChildren();
    return members;
}

void MV_GroupItem::memberGone(MV_PlotObject *child)
{
    const int at = allChildren.indexOf(child);
    if (at < 0)
        return;
    if (at < m_attached)
        --m_attached;
    allChildren.removeAt(at);
    removeObject(imageChildren, child);
    removeObject(drawingChildren, child);
    removeObject(groupChildren, child);
    child->m_holder = nullptr;
    memberPathsChanged();
    ++m_pathsVersion;
    dropJoinedCosts();
    drawingsChanged();
    update();
}

void MV_GroupItem::adoptItems(QList<MV_PlotObject *> items, ChildAttachment attachment)
{
    setTransform(QTransform());
    allChildren.reserve(allChildren.size() + items.size());
    // Objects adopted now wait behind those still waiting.
    if (attachment == AttachNow && hasUnattachedChildren())
        attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
    for (MV_PlotObject *item : qAsConst(items))
        adopt(item);
    if (attachment == AttachNow)
        attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
    unitedPathChanged();
    ++m_pathsVersion;
    dropJoinedCosts();
    drawingsChanged();
    updateBounds();
    updateContainsChildrenFlag();
    updateChildDrawing();
    for (MV_PlotObject *item : qAsConst(items))
        guiWorkPending = guiWorkPending || item->guiWorkPending;
    updateThumbnails();
}

void MV_GroupItem::updateBounds()
{
    // Each child where it sits in the group, also one that is not a child item yet.
    QRectF united;
    for (MV_PlotObject *child : qAsConst(allChildren))
        united |= child->mapRectToParent(child->boundingRect());
    prepareGeometryChange();
    bounds = united;
}

// The group's area holds what its children draw (the union of their rectangles), so
// the scene need not index the children one by one. Text can grow past its rectangle
// while it is edited: a group with text is indexed as before.
void MV_GroupItem::updateContainsChildrenFlag()
{
    bool contained = true;
    for (MV_PlotObject *child : qAsConst(allChildren)) {
        const int kind = child->type();
        if (kind == ItemType::Text || (kind == ItemType::Group && !(child->flags() & ItemContainsChildrenInShape))) {
            contained = false;
            break;
        }
    }
    setFlag(ItemContainsChildrenInShape, contained);
}

void MV_GroupItem::adopt(MV_PlotObject *item)
{
    if (item->m_holder && item->m_holder != this)
        item->m_holder->memberGone(item);
    const qreal z = item->zValue();
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    allChildren.append(item);
    item->m_holder = this;
    switch (item->type()) {
    case ItemType::Image:
        imageChildren.append(static_cast<MV_ImageItem *>(item));
        break;
    case ItemType::Drawing:
        drawingChildren.append(static_cast<MV_DrawingItem *>(item));
        break;
    case ItemType::Group:
        groupChildren.append(static_cast<MV_GroupItem *>(item));
        break;
    default:
        break;
    }

    MV_TreeItem *row = item->treeItem;
    if (!row || !treeItem)
        return;
    if (row->parent() != treeItem) {
        if (!row->parent()) {
            if (QTreeWidget *tree = row->treeWidget()) {
                const QSignalBlocker treeSignals(tree);
                const int index = tree->indexOfTopLevelItem(row);
                if (index >= 0)
                    tree->takeTopLevelItem(index);
            }
        }
        // A row under another group's row cannot be taken out and stays there.
        if (!row->parent())
            treeItem->addChild(row);
        item->setItemZValue(z, 1);
    }
    row->setFlags(row->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
}

bool MV_GroupItem::attachChildren(const QDeadlineTimer &deadline, int leave)
{
    // The clock is read once per batch: a child is attached in about a microsecond.
    constexpr int Batch = 64;
    const int last = allChildren.size() - qMax(leave, 0);
    while (m_attached < last) {
        const int end = qMin(last, m_attached + Batch);
        for (; m_attached < end; ++m_attached)
            allChildren.at(m_attached)->setParentItem(this);
        if (deadline.hasExpired())
            break;
    }
    return !hasUnattachedChildren();
}

void MV_GroupItem::sortChildItems()
{
    platform::sortChildItemsIfDue(this);
}

void MV_GroupItem::adoptImportedPiece(const ImportedPiece &piece)
{
    const QList<MV_PlotObject *> &drawings = piece.drawings;
    if (drawings.isEmpty())
        return;
    // Costed for a group of drawings alone that joined in pieces; any other makes its
    // map from its drawings.
    if (m_joinedCosts.size() == size_t(allChildren.size()) && piece.costs.size() == size_t(drawings.size()))
        m_joinedCosts.insert(m_joinedCosts.end(), piece.costs.begin(), piece.costs.end());
    else
        dropJoinedCosts();
    // Whether the drawings all share one look stays known while each piece tells.
    const bool firstDrawings = allChildren.isEmpty();
    const bool lookKnown = firstDrawings || sharedOwnLookKnown();
    // The drawings come set to be drawn by the group (no contents of their own, not
    // selectable, rows not draggable), as adopt and updateChildDrawing would set them.
    QList<QTreeWidgetItem *> rows;
    rows.reserve(drawings.size());
    allChildren.reserve(allChildren.size() + drawings.size());
    drawingChildren.reserve(drawingChildren.size() + drawings.size());
    for (MV_PlotObject *drawing : drawings) {
        allChildren.append(drawing);
        drawingChildren.append(static_cast<MV_DrawingItem *>(drawing));
        drawing->m_holder = this;
        if (drawing->treeItem)
            rows.append(drawing->treeItem);
    }
    if (treeItem)
        treeItem->addChildren(rows);
    unitedPathChanged();
    ++m_pathsVersion;
    m_drawingCosts.reset();
    ++m_drawingsVersion;
    if (lookKnown) {
        m_sharedOwnLook = piece.sharePen && (firstDrawings || (m_sharedOwnLook && m_sharedOwnPen == piece.pen));
        m_sharedOwnPen = piece.pen;
        m_sharedOwnLookFor = {m_drawingsVersion, m_pathsVersion};
    }
    // Its area grows when it lands (takeJoinedBounds): until then it shows nothing, and
    // a change of its area would have the views repaint it at every piece.
    m_joinedBounds |= piece.bounds;
    // Drawings alone: the group's area holds them, and it draws them itself.
    setFlag(ItemContainsChildrenInShape, drawingChildren.size() == allChildren.size());
    m_drawsChildren = !m_childEdited && drawingChildren.size() == allChildren.size();
}

void MV_GroupItem::takeJoinedBounds()
{
    if (m_joinedBounds.isNull())
        return;
    prepareGeometryChange();
    bounds |= m_joinedBounds;
    m_joinedBounds = QRectF();
}

void MV_GroupItem::memberPathsChanged()
{
    unitedPathChanged();
    // So does the combined path of the group this one is a member of.
    if (m_holder)
        m_holder->memberChanged(this, true);
}

void MV_GroupItem::unitedPathChanged()
{
    m_unitedPathDue = true;
    m_unitedRuns.clear();
    m_unitedRunsDue = false;
}

void MV_GroupItem::offerUnitedPath(const QVector<PathRun> &runs, quint64 version)
{
    m_unitedPathComing = false;
    if (!m_unitedPathDue || version != m_pathsVersion)
        return;
    m_unitedPath = QPainterPath();
    m_unitedRuns = runs;
    m_unitedRunsDue = true;
    m_unitedPathDue = false;
}

const QPainterPath &MV_GroupItem::unitedPath() const
{
    if (m_unitedRunsDue) {
        m_unitedRunsDue = false;
        // In one allocation for all their elements.
        QList<QPainterPath> parts;
        parts.reserve(m_unitedRuns.size());
        int elements = 0;
        for (const PathRun &run : m_unitedRuns) {
            parts.append(run.path);
            elements += run.path.elementCount();
        }
        if (parts.size() == 1)
            m_unitedPath = parts.first();
        else
            pathjoining::joinPaths(m_unitedPath, parts, elements + 1);
    }
    if (m_unitedPathDue) {
        m_unitedPathDue = false;
        // The paths in adoption order, as adding them one by one at adoption gave, in one
        // allocation for all their elements.
        QList<QPainterPath> parts;
        parts.reserve(drawingChildren.size() + groupChildren.size());
        int elements = 0;
        for (MV_PlotObject *child : qAsConst(allChildren)) {
            const int kind = child->type();
            if (kind != ItemType::Drawing && kind != ItemType::Group)
                continue;
            const QPainterPath part = child->mapToParent(
                kind == ItemType::Drawing ? child->path() : static_cast<MV_GroupItem *>(child)->unitedPath());
            // An empty path (or a lone move) adds nothing.
            if (part.isEmpty())
                continue;
            parts.append(part);
            elements += part.elementCount();
        }
        QPainterPath united;
        pathjoining::joinPaths(united, parts, elements + 1);
        m_unitedPath = united;
    }
    return m_unitedPath;
}

void MV_GroupItem::setItemZValue(qreal z, qreal span)
{
    if (zValue() != z)
        setZValue(z);
    const int n = allChildren.size();
    if (n == 0)
        return;
    const qreal h = span / (n + 1);
    for (int k = 1; k <= n; ++k)
        allChildren.at(k - 1)->setItemZValue(z + k * h, h);
}

void MV_GroupItem::setPlotMode(int mode)
{
    plotMode = mode;
    for (MV_DrawingItem *child : qAsConst(drawingChildren))
        child->setPlotMode(mode);
    for (MV_GroupItem *child : qAsConst(groupChildren))
        child->setPlotMode(mode);
    updateThumbnails();
}

QPainterPath MV_GroupItem::path() const
{
    return unitedPath();
}

namespace {

// Whether a member of the group, at any depth, is hidden; with `vectorOnly`, a drawing or group.
bool hidesMembers(const MV_GroupItem *group, bool vectorOnly)
{
    for (const MV_PlotObject *child : group->allChildren) {
        const bool vector = child->type() == ItemType::Drawing || child->type() == ItemType::Group;
        if (vectorOnly && !vector)
            continue;
        if (!child->isVisibleTo(group))
            return true;
        if (child->type() == ItemType::Group && hidesMembers(static_cast<const MV_GroupItem *>(child), vectorOnly))
            return true;
    }
    return false;
}

} // namespace

QPainterPath MV_GroupItem::visiblePath() const
{
    if (!hidesMembers(this, true))
        return unitedPath();
    QPainterPath path;
    for (const MV_PlotObject *child : allChildren) {
        if (!child->isVisibleTo(this))
            continue;
        if (child->type() == ItemType::Drawing || child->type() == ItemType::Group)
            path.addPath(child->mapToParent(child->visiblePath()));
    }
    return path;
}

QRectF MV_GroupItem::visibleBoundingRect() const
{
    if (!hidesMembers(this, false))
        return boundingRect();
    QRectF united;
    for (const MV_PlotObject *child : allChildren) {
        if (child->isVisibleTo(this))
            united |= child->mapRectToParent(child->visibleBoundingRect());
    }
    return united;
}

QRectF MV_GroupItem::boundingRect() const
{
    return bounds;
}

// A group of drawings alone, each drawn as it is (unselected, opaque, without progress) where
// its own transform places it in the group, draws them itself: the scene then need not visit
// tens of thousands of children at every paint. Drawings read from a file or copied carry the
// group's placement each, the group itself the identity. Once a child has been selected, moved
// or shows progress, the children draw themselves again for good.
void MV_GroupItem::updateChildDrawing()
{
    bool draws = !m_childEdited && !allChildren.isEmpty() && drawingChildren.size() == allChildren.size();
    for (int i = 0; draws && i < drawingChildren.size(); ++i) {
        const MV_DrawingItem *child = drawingChildren.at(i);
        draws = child->pos().isNull() && !child->isSelected() && child->opacity() == 1.0 && !child->hasProgress();
    }
    if (draws == m_drawsChildren)
        return;
    m_drawsChildren = draws;
    // Pictures show what the group draws, and it no longer does.
    if (!draws)
        m_picture.reset();
    // The children tell the group when they are moved.
    for (MV_DrawingItem *child : qAsConst(drawingChildren)) {
        child->setFlag(ItemHasNoContents, draws);
        child->setFlag(ItemSendsGeometryChanges, draws);
    }
    update();
}

void MV_GroupItem::memberChanged(MV_PlotObject *member, bool pathChanged)
{
    m_childPathChanged = m_childPathChanged || pathChanged;
    if (pathChanged) {
        ++m_pathsVersion;
        memberPathsChanged();
        // The group's area holds what its members draw: the scene finds them through it,
        // and its picture covers it.
        const QRectF grown = bounds | member->mapRectToParent(member->boundingRect());
        if (grown != bounds) {
            prepareGeometryChange();
            bounds = grown;
        }
    }
    drawingsChanged();
    // A group still landing shows nothing yet (see paint): its drawings joining it one
    // by one ask for no repaint.
    if (m_drawsChildren && !hasUnattachedChildren())
        update();
}

void MV_GroupItem::drawingsChanged()
{
    ++m_drawingsVersion;
    m_drawingCosts.reset();
    if (m_picture)
        m_picture->changed();
}

void MV_GroupItem::dropJoinedCosts() const
{
    std::vector<grouppicture::DirectCostMap::Drawing>().swap(m_joinedCosts);
}

bool MV_GroupItem::joinedCostsMakeTheMap() const
{
    return !m_joinedCosts.empty() && m_joinedBounds.isNull() && m_joinedCosts.size() == size_t(allChildren.size())
           && drawingChildren.size() == allChildren.size();
}

namespace {

// Working out the costs of drawings takes about 0.2 us each: those of a group of more
// are worked out a part per turn, so that a paint of many such groups, or of one very
// large one, is not held up by it.
constexpr int DrawingsCostedAtOnce = 1024;

} // namespace

const grouppicture::DirectCostMap *MV_GroupItem::knownDrawingCosts() const
{
    if (m_drawingCosts || joinedCostsMakeTheMap() || drawingChildren.size() <= DrawingsCostedAtOnce)
        return &drawingCosts();
    if (m_drawingCostsDue)
        return nullptr;
    m_drawingCostsDue = true;
    struct Costing {
        std::vector<grouppicture::DirectCostMap::Drawing> drawings;
        quint64 version = 0;
    };
    auto costing = std::make_shared<Costing>();
    costing->drawings.reserve(size_t(drawingChildren.size()));
    costing->version = m_drawingsVersion;
    auto *self = const_cast<MV_GroupItem *>(this);
    grouppicture::runInParts(self, [self, costing](const QDeadlineTimer &deadline) {
        if (self->m_drawingCosts) {
            self->m_drawingCostsDue = false;
            return true;
        }
        // The drawings changed meanwhile: again from the start.
        if (costing->version != self->m_drawingsVersion) {
            costing->drawings.clear();
            costing->drawings.reserve(size_t(self->drawingChildren.size()));
            costing->version = self->m_drawingsVersion;
        }
        const int from = int(costing->drawings.size());
        for (int i = from; i < self->drawingChildren.size(); ++i) {
            if (grouppicture::partIsOver(i, from, deadline))
                return false;
            costing->drawings.push_back(grouppicture::DirectCostMap::Drawing::inParent(self->drawingChildren.at(i)));
        }
        self->m_drawingCosts = std::make_unique<const grouppicture::DirectCostMap>(self->boundingRect(), costing->drawings);
        self->dropJoinedCosts();
        self->m_drawingCostsDue = false;
        return true;
    });
    return nullptr;
}

double MV_GroupItem::drawingCost(grouppicture::Engine engine) const
{
    const grouppicture::DirectCostMap *costs = knownDrawingCosts();
    return costs ? costs->total(engine) : grouppicture::guessedCost(engine, drawingChildren.size());
}

double MV_GroupItem::shownCost(grouppicture::Engine engine, const QTransform &toDevice, const QRect &deviceRect)
{
    const grouppicture::DirectCostMap *costs = knownDrawingCosts();
    return costs ? costs->cost(engine, toDevice, deviceRect) : grouppicture::guessedCost(engine, drawingChildren.size());
}

const grouppicture::DirectCostMap &MV_GroupItem::drawingCosts() const
{
    if (!m_drawingCosts) {
        // The costs the pieces brought hold for the drawings once the group's area has
        // taken in theirs, but for whether each shows: Qt tells every drawing that joins
        // a scene that it shows, and so may the user later.
        if (joinedCostsMakeTheMap()) {
            for (int i = 0; i < drawingChildren.size(); ++i)
                m_joinedCosts[size_t(i)].shown = drawingChildren.at(i)->isVisible();
            m_drawingCosts = std::make_unique<const grouppicture::DirectCostMap>(boundingRect(), m_joinedCosts);
        } else {
            m_drawingCosts = std::make_unique<const grouppicture::DirectCostMap>(this);
        }
        dropJoinedCosts();
    }
    return *m_drawingCosts;
}

void MV_GroupItem::addUnitedStrokes(PictureStrokes &strokes, const QPen &pen) const
{
    if (m_unitedRuns.size() <= 1) {
        strokes.add(unitedPath(), boundingRect(), pen, Qt::NoBrush);
        return;
    }
    strokes.reserve(m_unitedRuns.size());
    for (const PathRun &run : m_unitedRuns)
        strokes.add(run.path, run.bounds, pen, Qt::NoBrush);
}

std::shared_ptr<const PictureStrokes> MV_GroupItem::gatherPictureStrokes(grouppicture::Gathering &gathering,
                                                                         const QDeadlineTimer &deadline)
{
    // Drawings that all show in one thin outline look are strokes of the combined path (of
    // its runs, when an import made it in a worker), when it is made: the same pixels,
    // without taking a share of every drawing's path a part per turn. Waited for while a
    // worker makes it.
    if (unitedPathComing())
        return nullptr;
    QPen pen;
    if (gathering.next == 0 && hasUnitedPath() && sharedOwnStroke(pen)) {
        auto strokes = std::make_shared<PictureStrokes>();
        addUnitedStrokes(*strokes, pen);
        return strokes;
    }
    return grouppicture::gatherInParts(gathering, drawingChildren.size(), deadline,
                                       [this](int i, PictureStrokes &strokes) {
                                           const MV_DrawingItem *child = drawingChildren.at(i);
                                           if (child->isVisible())
                                               addPlacedStroke(strokes, child, child->normalPen, child->normalBrush);
                                       });
}

QVariant MV_GroupItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // A group taken out of its document (deleted, undone) keeps no pictures.
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene *>())
        m_picture.reset();
    // Every way a child item leaves (freed, taken out of the scene, given another parent)
    // passes here, before it goes.
    if (change == ItemChildRemovedChange)
        restartThumbnailGathering();
    return MV_PlotObject::itemChange(change, value);
}

void MV_GroupItem::memberEdited(bool placeChanged)
{
    ++m_pathsVersion;
    // The combined path holds each member's path where it lies.
    if (placeChanged)
        memberPathsChanged();
    if (m_childEdited)
        return;
    m_childEdited = true;
    updateChildDrawing();
}

// One path made of all the drawings' paths, stroked once with a pen that strokes each
// piece on its own, gives the very pixels that stroking each drawing in turn gives.
// That holds when every child is a drawing drawn in its own coordinates, all with that
// pen and without fill; `lookOf` gives the look a drawing is to be drawn with, or false
// when it is to be drawn otherwise.
template <typename LookOf>
bool MV_GroupItem::sharedStroke(QPen &pen, const LookOf &lookOf) const
{
    if (allChildren.isEmpty() || drawingChildren.size() != allChildren.size() || m_childPathChanged)
        return false;
    return drawnInOneStroke(drawingChildren, pen, lookOf);
}

// What sharedStroke asks of the drawings themselves; `drawings` holds drawings only.
template <typename Drawings, typename LookOf>
bool MV_GroupItem::drawnInOneStroke(const Drawings &drawings, QPen &pen, const LookOf &lookOf)
{
    ThumbnailLook first;
    bool isFirst = true;
    for (const MV_PlotObject *object : drawings) {
        const auto *child = static_cast<const MV_DrawingItem *>(object);
        ThumbnailLook look;
        if (!lookOf(child, look) || !child->pos().isNull() || !child->transform().isIdentity())
            return false;
        if (isFirst) {
            isFirst = false;
            first = look;
            if (!grouppicture::strokesPiecesAlone(first.pen))
                return false;
        }
        if (look.brush.style() != Qt::NoBrush || !(look.pen == first.pen))
            return false;
    }
    pen = first.pen;
    return true;
}

namespace {

// Each drawing in its own look, when it shows.
template <typename Look>
bool ownLook(const MV_DrawingItem *drawing, Look &look)
{
    look = {drawing->normalPen, drawing->normalBrush};
    return drawing->isVisible();
}

} // namespace

bool MV_GroupItem::shareOwnStroke(const QList<MV_PlotObject *> &drawings, QPen &pen)
{
    return !drawings.isEmpty() && drawnInOneStroke(drawings, pen, ownLook<ThumbnailLook>);
}

bool MV_GroupItem::sharedOwnStroke(QPen &pen) const
{
    if (allChildren.isEmpty() || drawingChildren.size() != allChildren.size() || m_childPathChanged)
        return false;
    if (!sharedOwnLookKnown()) {
        m_sharedOwnLook = sharedStroke(m_sharedOwnPen, ownLook<ThumbnailLook>);
        m_sharedOwnLookFor = {m_drawingsVersion, m_pathsVersion};
    }
    if (!m_sharedOwnLook || !grouppicture::strokesPiecesAlone(m_sharedOwnPen))
        return false;
    pen = m_sharedOwnPen;
    return true;
}

// Whether at least half of the group shows on the painter's device. A view zoomed in on
// a part of the group draws faster child by child, leaving out those that do not show.
bool MV_GroupItem::mostlyInView(QPainter *painter) const
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return false;
    const QRectF onDevice = painter->worldTransform().mapRect(bounds);
    const QRectF shown = onDevice & QRectF(0, 0, device->width(), device->height());
    auto area = [](const QRectF &r) { return qMax<qreal>(r.width(), 1) * qMax<qreal>(r.height(), 1); };
    return !shown.isEmpty() && 2 * area(shown) >= area(onDevice);
}

void MV_GroupItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    m_drewAsOnePath = false;
    m_drewPicture = false;
    if (!painter->isActive())
        return;
    paintProgress(painter);
    // A group still landing in a document (see SceneImport) shows once all its drawings
    // have joined it and its area has taken in theirs: until then a repaint costs nothing.
    if (m_drawsChildren && !hasUnattachedChildren() && m_joinedBounds.isNull() && !paintPicture(painter, widget))
        paintChildren(painter, widget);
}

// A view shows a group whose drawings take longer to draw than a frame should from a
// picture of them (see GroupPicture); pictures made outside views (thumbnails, the
// library's, exports) are drawn straight away.
bool MV_GroupItem::paintPicture(QPainter *painter, QWidget *widget)
{
    grouppicture::Engine kind;
    if (!widget || !grouppicture::engineOf(painter->paintEngine(), kind))
        return false;
    if (grouppicture::drawsStraightOn(widget, kind, drawingCost(kind)))
        return false;
    if (!m_picture)
        m_picture = std::make_unique<GroupPicture>(this);
    const bool painted = m_picture->paint(painter, widget);
    m_drewPicture = painted && m_picture->drewCurrentPicture();
    return painted;
}

void MV_GroupItem::preparePicture(QWidget *viewport, const QTransform &viewTransform, QPainter::RenderHints hints)
{
    // As paint() and paintPicture() go, for the view's painter.
    if (!viewport || !m_drawsChildren || hasUnattachedChildren() || !m_joinedBounds.isNull() || !isVisible())
        return;
    if (!m_picture)
        m_picture = std::make_unique<GroupPicture>(this);
    m_picture->prepare(viewport, sceneTransform() * viewTransform, grouppicture::engineOfViewport(viewport), hints);
}

// The thumbnails paint the children one by one, each in the look it had when they were
// due (see paintThumbnailChildren).
void MV_GroupItem::paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *, const ThumbnailLook *)
{
    paintProgress(painter);
}

// The drawings as the scene would paint them, in stacking order, each in its own look;
// those the scene would leave out for lying off the device are left out here too.
// With the raster engine, a group mostly in view whose drawings all show in one thin
// outline look is stroked as one path (see sharedStroke); OpenGL strokes a path of a
// million pieces far slower than its pieces one by one.
void MV_GroupItem::paintChildren(QPainter *painter, QWidget *widget)
{
    QPen pen;
    if (painter->paintEngine()->type() == QPaintEngine::Raster && mostlyInView(painter) && sharedOwnStroke(pen)) {
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(unitedPath());
        m_drewAsOnePath = true;
        return;
    }
    const QPaintDevice *device = painter->device();
    const QTransform world = painter->worldTransform();
    // The device, two pixels wider all round for a drawing whose smoothed edge reaches in,
    // in the group's coordinates (where the drawings lie, as the group draws them): the
    // area around it when the view is turned.
    const bool cull = device && world.isInvertible();
    const QRectF reach = cull ? world.inverted().mapRect(QRectF(-2, -2, device->width() + 4, device->height() + 4))
                              : QRectF();
    if (cull && (m_childAreasVersion != m_pathsVersion || m_childAreas.size() != size_t(drawingChildren.size()))) {
        m_childAreas.clear();
        m_childAreas.reserve(drawingChildren.size());
        for (const MV_DrawingItem *child : qAsConst(drawingChildren))
            m_childAreas.push_back(placedBounds(child));
        m_childAreasVersion = m_pathsVersion;
    }
    QStyleOptionGraphicsItem option;
    for (int i = 0; i < drawingChildren.size(); ++i) {
        if (cull) {
            // Edges included: a straight line's area has no width or no height.
            const QRectF &area = m_childAreas[size_t(i)];
            if (area.left() > reach.right() || area.right() < reach.left() || area.top() > reach.bottom()
                || area.bottom() < reach.top())
                continue;
        }
        MV_DrawingItem *child = drawingChildren.at(i);
        if (!child->isVisible())
            continue;
        // A drawing that carries a placement of its own is drawn through it, as the scene
        // would draw it.
        const QTransform placement = child->transform();
        if (placement.isIdentity()) {
            child->paint(painter, &option, widget);
        } else {
            painter->setWorldTransform(placement * world);
            child->paint(painter, &option, widget);
            painter->setWorldTransform(world);
        }
    }
}

bool MV_GroupItem::childItemsDrawNothing() const
{
    const QList<QGraphicsItem *> &children = platform::childItemsAsHeld(this);
    ChildItemsLook &look = m_childItemsLook;
    if (look.childItems != children.size() || look.drawings != m_drawingsVersion
        || look.memberItems != m_memberItemsVersion) {
        look = ChildItemsLook{m_drawingsVersion, m_memberItemsVersion, int(children.size()), true};
        for (const QGraphicsItem *child : children) {
            if (!(child->flags() & ItemHasNoContents) || !child->childItems().isEmpty()) {
                look.drawNothing = false;
                break;
            }
        }
    }
    return look.drawNothing;
}

ChildItemsOutOfSight::ChildItemsOutOfSight(QGraphicsScene *scene)
{
    if (!scene)
        return;
    for (QGraphicsItem *item : platform::topLevelItemsAsHeld(scene)) {
        if (item->type() == ItemType::Group)
            setAside(static_cast<MV_GroupItem *>(item));
    }
}

ChildItemsOutOfSight::ChildItemsOutOfSight(MV_GroupItem *group)
{
    if (!group)
        return;
    // Qt's index of the scene holds a child item on its own unless an item above it holds it
    // within its area or clips it; a move must then take it out and put it back.
    if (platform::heldWithinAncestor(group)
        || (group->flags() & (QGraphicsItem::ItemContainsChildrenInShape | QGraphicsItem::ItemClipsChildrenToShape)))
        setAside(group);
}

void ChildItemsOutOfSight::setAside(MV_GroupItem *group)
{
    if (platform::childItemsAsHeld(group).isEmpty() || !group->childItemsDrawNothing())
        return;
    m_aside.push_back({group, QList<QGraphicsItem *>(), platform::sceneTransformDue(group),
                       platform::keptSceneTransform(group)});
    platform::swapChildItems(group, m_aside.back().childItems);
}

ChildItemsOutOfSight::~ChildItemsOutOfSight()
{
    for (Aside &aside : m_aside) {
        MV_GroupItem *group = aside.group.data();
        if (!group)
            continue;
        // Nothing joins a group meanwhile; whatever did would come after.
        aside.childItems.append(platform::childItemsAsHeld(group));
        platform::swapChildItems(group, aside.childItems);
        // Qt, when it works out a group's new place in the scene, tells each child item to work
        // out its own anew, which it could not while they were aside: the group's place is left
        // due instead, and they hear of it when Qt next looks at it or at theirs (once, not at
        // every paint and move, each of which would go through all of them).
        if (!platform::sceneTransformDue(group)
            && (aside.placeDue || platform::keptSceneTransform(group) != aside.place))
            platform::setSceneTransformDue(group);
    }
}

// Whether a worker can draw the thumbnails of this group: the pictures the GUI thread
// draws (paintThumbnailChildren, or the drawings one by one) without holding it up,
// when it holds drawings alone, each in the group's own coordinates.
bool MV_GroupItem::thumbnailsDrawableElsewhere() const
{
    if (allChildren.isEmpty() || hasUnattachedChildren() || drawingChildren.size() != allChildren.size())
        return false;
    // A group that draws its drawings hears of any of them moved (see updateChildDrawing).
    if (m_drawsChildren)
        return true;
    for (const MV_DrawingItem *child : drawingChildren) {
        if (!child->pos().isNull() || !child->transform().isIdentity() || !child->childItems().isEmpty())
            return false;
    }
    return true;
}

// The drawings as the thumbnails show them, gathered a part per turn: the child items in
// stacking order as they were when the gathering (re)started, those before `next` gathered.
struct MV_GroupItem::ThumbnailGathering {
    std::shared_ptr<PictureStrokes> strokes;
    QList<QGraphicsItem *> children;
    int next = 0;
    bool drawn = false;
    quint64 drawings = 0, version = 0;
};

void MV_GroupItem::restartThumbnailGathering()
{
    if (!m_thumbnailGathering)
        return;
    ThumbnailGathering &g = *m_thumbnailGathering;
    // No strokes: the next part starts over.
    g.children = QList<QGraphicsItem *>();
    g.next = 0;
    if (g.strokes)
        grouppicture::letGo(std::exchange(g.strokes, nullptr));
}

bool MV_GroupItem::renderThumbnailLater(int) const
{
    if (m_thumbnailsInFlight)
        return true;
    // Drawn here while the thumbnails drawn in this turn stay within a frame's time; a
    // large group's by a worker while what drawing it costs is still being worked out.
    const grouppicture::DirectCostMap *costs = knownDrawingCosts();
    if (!thumbnailsDrawableElsewhere()
        || (costs && grouppicture::fitsInThisTurn(costs->total(grouppicture::Engine::Raster, true))))
        return false;
    m_thumbnailsInFlight = true;
    struct Canvas {
        bool drawn = false;
        QSize size;
        QTransform toPicture;
    };
    struct Thumbnails {
        bool drawn = false;
        quint64 version = 0;
        std::array<QImage, 3> pictures;
    };
    auto *self = const_cast<MV_GroupItem *>(this);
    auto gathering = std::make_shared<ThumbnailGathering>();
    m_thumbnailGathering = gathering;
    // After the pictures the views are waiting for: the gathering holds the GUI thread a
    // while for a group of tens of thousands of drawings.
    grouppicture::startAfterViewPictures(self, [self, gathering] {
        grouppicture::runLater(
            self,
            [self, gathering](const QDeadlineTimer &deadline) -> std::optional<std::function<Thumbnails()>> {
                // All three at once, in stacking order, each drawing in the look the
                // thumbnails are to show it with; none when the group has changed so that
                // the GUI thread is to draw them. Gathered again from the start when the
                // drawings or their looks changed meanwhile.
                ThumbnailGathering &g = *gathering;
                // The combined path a worker is making is waited for, as for the pictures.
                if (self->unitedPathComing())
                    return std::nullopt;
                if (!g.strokes || g.drawings != self->m_drawingsVersion || g.version != self->thumbnailVersion()) {
                    g.strokes = std::make_shared<PictureStrokes>();
                    g.children.clear();
                    g.next = 0;
                    g.drawings = self->m_drawingsVersion;
                    g.version = self->thumbnailVersion();
                    g.drawn = self->thumbnailsDrawableElsewhere();
                    QPen pen;
                    if (g.drawn && !self->m_unitedPathDue
                        && self->sharedThumbnailStroke(pen, self->m_descendantLooks)) {
                        // The combined path, when it is made (an import makes it in a worker),
                        // as paintThumbnailChildren draws it: taking a share of every drawing's
                        // path would cost the GUI thread more than the drawing.
                        self->addUnitedStrokes(*g.strokes, pen);
                    } else if (g.drawn) {
                        g.children = self->childItems();
                        g.strokes->reserve(g.children.size());
                    }
                }
                const int from = g.next;
                for (; g.next < g.children.size(); ++g.next) {
                    if (grouppicture::partIsOver(g.next, from, deadline))
                        return std::nullopt;
                    const auto *child = static_cast<const MV_DrawingItem *>(g.children.at(g.next));
                    ThumbnailLook look;
                    if (self->m_descendantLooks && self->m_descendantLooks->contains(child))
                        look = self->m_descendantLooks->value(child);
                    else
                        static_cast<const MV_PlotObject *>(child)->recordedThumbnailLook(look);
                    addPlacedStroke(*g.strokes, child, look.pen, look.brush);
                }
                std::array<Canvas, 3> canvases;
                for (int kind = 0; kind < 3 && g.drawn; ++kind)
                    canvases[kind].drawn = thumbnailCanvas(self->boundingRect(), kind, canvases[kind].size,
                                                           canvases[kind].toPicture);
                g.children.clear();
                return [strokes = std::shared_ptr<const PictureStrokes>(std::move(g.strokes)), canvases,
                        drawn = g.drawn, version = g.version] {
                    Thumbnails thumbnails;
                    thumbnails.drawn = drawn;
                    thumbnails.version = version;
                    for (int kind = 0; kind < 3; ++kind) {
                        const Canvas &canvas = canvases[kind];
                        if (!canvas.drawn)
                            continue;
                        QImage picture(canvas.size, QImage::Format_ARGB32_Premultiplied);
                        picture.fill(Qt::transparent);
                        QPainter painter(&picture);
                        painter.setRenderHint(QPainter::Antialiasing, true);
                        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                        painter.setTransform(canvas.toPicture);
                        grouppicture::paintStrokes(&painter, *strokes, QRect(QPoint(), canvas.size));
                        painter.end();
                        thumbnails.pictures[kind] = picture;
                    }
                    return thumbnails;
                };
            },
            [self](const Thumbnails &thumbnails) {
                self->m_thumbnailsInFlight = false;
                self->m_thumbnailGathering.reset();
                for (int kind = 0; kind < 3 && thumbnails.drawn; ++kind)
                    self->takeThumbnail(kind, thumbnails.version, thumbnails.pictures[kind]);
                // Shown now, or asked for again in the look of now.
                if (self->treeItem)
                    self->treeItem->updateRow();
            });
    });
    return true;
}

// Whether the thumbnails may stroke the drawings as one path with `pen`, each in the look
// the thumbnails are to show it with (from `looks`, else the one recorded when they were due).
bool MV_GroupItem::sharedThumbnailStroke(QPen &pen, const QHash<const QGraphicsItem *, ThumbnailLook> *looks) const
{
    return sharedStroke(pen, [looks](const MV_DrawingItem *child, ThumbnailLook &look) {
        if (looks) {
            const auto it = looks->constFind(child);
            if (it != looks->constEnd()) {
                look = it.value();
                return true;
            }
        }
        static_cast<const MV_PlotObject *>(child)->recordedThumbnailLook(look);
        return true;
    });
}

bool MV_GroupItem::paintThumbnailChildren(QPainter *painter, const QHash<const QGraphicsItem *, ThumbnailLook> *looks)
{
    QPen pen;
    if (hasUnattachedChildren() || !sharedThumbnailStroke(pen, looks))
        return false;
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(unitedPath());
    return true;
}
