#include "model/mv_plotobject.h"

#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_treeitem.h"
#include "model/scenepicture.h"
#include "platform/qtprivate.h"

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>
#include <QThread>

bool MV_PlotObject::isInGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

MV_PlotObject::MV_PlotObject(QString name, QTransform transform, QGraphicsItem *parent)
    : QGraphicsObject(parent), name(std::move(name))
{
    init();
    // A new item's transform is the identity already; setting it would only allocate.
    if (!transform.isIdentity()) {
        m_transforms = std::make_unique<Transforms>(Transforms{transform, QTransform()});
        setTransform(transform);
    }
}

void MV_PlotObject::setPlacement(const QTransform &transform)
{
    if (type() != ItemType::Group) {
        setTransform(transform);
        return;
    }
    const bool childItemsDue = platform::childrenRepaintDue(this);
    const ChildItemsOutOfSight aside(static_cast<MV_GroupItem *>(this));
    setTransform(transform);
    // Qt marks the child items to be repainted with the group, which would have it go through
    // each of them when it next takes in the scene's changes: they draw nothing of their own
    // (the group repaints), and learn of their new places through the group's (see
    // ChildItemsOutOfSight).
    if (aside.holdsAny() && !childItemsDue)
        platform::clearChildrenRepaintDue(this);
}

void MV_PlotObject::setBaseTransform(const QTransform &transform)
{
    if (!m_transforms) {
        if (transform.isIdentity())
            return;
        m_transforms = std::make_unique<Transforms>();
    }
    m_transforms->base = transform;
}

MV_PlotObject::MV_PlotObject(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    init();
}

namespace {

// The gradient of the progress drawing before any progress: its stops are shared by
// every object until one changes them.
const QLinearGradient &initialProgressGradient()
{
    static const QLinearGradient gradient = [] {
        QLinearGradient g;
        g.setColorAt(0.0, QColor(0, 158, 252, 100));
        g.setColorAt(1.0, QColor(42, 245, 152, 150));
        return g;
    }();
    return gradient;
}

} // namespace

void MV_PlotObject::init()
{
    plotMode = PlotFill;
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    plotProperties = plotPropertiesForNewObjects();
}

MV_PlotObject::~MV_PlotObject()
{
    if (m_holder) {
        m_holder->memberGone(this);
    } else if (!parentItem()) {
        // The drawing part of this object has gone already: whatever it was, the scene's
        // picture lets go of its drawings.
        if (ScenePicture *picture = ScenePicture::of(scene()))
            picture->drawingsChanged(true);
    }
    delete m_descendantLooks;
    if (treeItem) {
        // Child rows belong to the child objects, which release them themselves.
        const QSignalBlocker treeSignals(treeItem->treeWidget());
        treeItem->takeChildren();
        treeItem->plotObject = nullptr;
        delete treeItem;
        treeItem = nullptr;
    }
}

void MV_PlotObject::setItemZValue(qreal z, qreal span)
{
    Q_UNUSED(span)
    // A group's tens of thousands of children mostly have theirs already.
    if (zValue() != z)
        setZValue(z);
}

void MV_PlotObject::setPlotMode(int mode)
{
    plotMode = mode;
}

QPainterPath MV_PlotObject::path() const
{
    return QPainterPath();
}

void MV_PlotObject::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

void MV_PlotObject::createTreeItem()
{
    auto *item = new MV_TreeItem(this);
    item->setFlags((item->flags() | Qt::ItemIsEditable) & ~Qt::ItemIsDropEnabled);
    item->setFirstColumnSpanned(true);
    treeItem = item;
}

void MV_PlotObject::setTreeItem(MV_TreeItem *item)
{
    treeItem = item;
}

QSize MV_PlotObject::thumbnailSizeFor(const QSize &pictureSize, int limit)
{
    if (pictureSize.width() <= limit && pictureSize.height() <= limit)
        return pictureSize;
    // A long thin picture keeps at least one pixel across.
    return pictureSize.scaled(limit, limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

namespace {

// Set while thumbnails are drawn: progress is not part of an object's picture.
thread_local bool paintingThumbnail = false;

MV_PlotObject *asPlotObject(QGraphicsItem *item)
{
    QGraphicsObject *object = item->toGraphicsObject();
    return object ? qobject_cast<MV_PlotObject *>(object) : nullptr;
}

// Paints `item` with `paintOne`, then its descendants, each where it sits in its parent;
// `paintOne` returns true when it painted the item's descendants too.
template <typename PaintOne>
void paintTree(QGraphicsItem *item, QPainter *painter, const PaintOne &paintOne)
{
    if (paintOne(item))
        return;
    const QList<QGraphicsItem *> children = item->childItems();
    for (QGraphicsItem *child : children) {
        painter->save();
        painter->setTransform(child->itemTransform(item), true);
        paintTree(child, painter, paintOne);
        painter->restore();
    }
}

} // namespace

void MV_PlotObject::paintItemAndChildren(QGraphicsItem *item, QPainter *painter,
                                         const QStyleOptionGraphicsItem *option)
{
    paintTree(item, painter, [item, painter, option](QGraphicsItem *one) {
        // What is hidden inside it does not show, nor what it holds.
        if (one != item && !one->isVisibleTo(item))
            return true;
        // A group that draws its drawings leaves them without contents of their own.
        if (!(one->flags() & QGraphicsItem::ItemHasNoContents))
            one->paint(painter, option, nullptr);
        return false;
    });
}

void MV_PlotObject::updateThumbnails()
{
    recordThumbnailLook();
    // Descendants whose look changed since they recorded their own: this object's
    // thumbnails show them as they look now.
    delete m_descendantLooks;
    m_descendantLooks = nullptr;
    QList<QGraphicsItem *> pending = childItems();
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeLast();
        pending += item->childItems();
        MV_PlotObject *object = asPlotObject(item);
        ThumbnailLook now, recorded;
        if (!object || !object->currentThumbnailLook(now))
            continue;
        object->recordedThumbnailLook(recorded);
        if (now.pen == recorded.pen && now.brush == recorded.brush)
            continue;
        if (!m_descendantLooks)
            m_descendantLooks = new QHash<const QGraphicsItem *, ThumbnailLook>;
        m_descendantLooks->insert(item, now);
    }
    // The pictures stay until they are drawn again: one drawn elsewhere shows the old
    // look until it is done.
    m_thumbnailsDue = 0x7;
    ++m_thumbnailVersion;
}

MV_PlotObject::Progress &MV_PlotObject::progress()
{
    if (!m_progress) {
        m_progress = std::make_unique<Progress>();
        m_progress->gradient = initialProgressGradient();
    }
    return *m_progress;
}

QPixmap &MV_PlotObject::thumbnailSlot(int kind) const
{
    if (!m_thumbnails)
        m_thumbnails = std::make_unique<std::array<QPixmap, 3>>();
    return (*m_thumbnails)[size_t(kind)];
}

const QPixmap &MV_PlotObject::thumbnailPicture(int kind) const
{
    // Each picture is drawn when it is first shown: a large group draws slowly, and a
    // row shows one of the three at a time.
    if ((m_thumbnailsDue & (1 << kind)) && isInGuiThread() && !renderThumbnailLater(kind)) {
        m_thumbnailsDue &= ~(1 << kind);
        renderThumbnail(kind);
    }
    static const QPixmap none;
    return m_thumbnails ? (*m_thumbnails)[size_t(kind)] : none;
}

bool MV_PlotObject::takeThumbnail(int kind, quint64 version, const QImage &picture) const
{
    if (version != m_thumbnailVersion)
        return false;
    thumbnailSlot(kind) = QPixmap::fromImage(picture);
    m_thumbnailsDue &= ~(1 << kind);
    return true;
}

void MV_PlotObject::paintThumbnail(QPainter *painter, const QStyleOptionGraphicsItem *option, const ThumbnailLook *)
{
    paint(painter, option, nullptr);
}

void MV_PlotObject::paintThumbnailTree(QGraphicsItem *item, QPainter *painter,
                                       const QStyleOptionGraphicsItem *option) const
{
    paintTree(item, painter, [this, painter, option](QGraphicsItem *one) {
        MV_PlotObject *object = asPlotObject(one);
        if (!object) {
            one->paint(painter, option, nullptr);
            return false;
        }
        const ThumbnailLook *look = nullptr;
        if (m_descendantLooks && one != this) {
            const auto it = m_descendantLooks->constFind(one);
            if (it != m_descendantLooks->constEnd())
                look = &it.value();
        }
        object->paintThumbnail(painter, option, look);
        return object->paintThumbnailChildren(painter, m_descendantLooks);
    });
}

bool MV_PlotObject::thumbnailCanvas(const QRectF &bounds, int kind, QSize &size, QTransform &toPicture)
{
    // Less than half a unit rounds to nothing; infinite or NaN bounds (a damaged
    // document) and sizes beyond any drawing have no picture either.
    const auto drawable = [](double v) { return v >= 0.5 && v < 1e9; };
    if (!drawable(bounds.width()) || !drawable(bounds.height()))
        return false;
    const QSize picture(qRound(bounds.width()), qRound(bounds.height()));
    // Each thumbnail is painted straight at its final size, so a large object
    // never needs a canvas of its full size.
    static constexpr int limits[3] = {ThumbnailSize, SelectedThumbnailSize, HoverThumbnailSize};
    size = thumbnailSizeFor(picture, limits[kind]);
    toPicture = QTransform::fromScale(qreal(size.width()) / picture.width(), qreal(size.height()) / picture.height());
    toPicture.translate(-bounds.left(), -bounds.top());
    return true;
}

void MV_PlotObject::renderThumbnail(int kind) const
{
    QSize size;
    QTransform toPicture;
    if (!thumbnailCanvas(boundingRect(), kind, size, toPicture)) {
        if (m_thumbnails)
            (*m_thumbnails)[size_t(kind)] = QPixmap();
        return;
    }
    thumbnailSlot(kind) = QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(toPicture);
    QStyleOptionGraphicsItem option;
    paintingThumbnail = true;
    paintThumbnailTree(const_cast<MV_PlotObject *>(this), &painter, &option);
    paintingThumbnail = false;
    painter.end();
    thumbnailSlot(kind) = pixmap;
}

ScenePicture *MV_PlotObject::scenePictureToTell(bool anyKind) const
{
    if (m_holder || parentItem() || (!anyKind && type() != ItemType::Drawing))
        return nullptr;
    return ScenePicture::of(scene());
}

void MV_PlotObject::tellScenePicture(bool members, bool anyKind) const
{
    if (ScenePicture *picture = scenePictureToTell(anyKind))
        picture->drawingsChanged(members);
}

QVariant MV_PlotObject::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Told that it shows as it did, nobody hears of it. Qt also tells an item hidden with
    // its parent that it shows as it joins a scene: what it is told is not what it is.
    bool shownAnew = false;
    if (change == ItemVisibleHasChanged) {
        shownAnew = isVisible() != m_shownAsTold;
        m_shownAsTold = isVisible();
    }
    // The scene's picture of its top-level drawings must know when they change.
    switch (change) {
    case ItemVisibleHasChanged:
        if (shownAnew)
            tellScenePicture(false);
        break;
    case ItemSelectedHasChanged:
        if (ScenePicture *picture = scenePictureToTell())
            picture->selectionChanged();
        break;
    case ItemTransformHasChanged:
    case ItemPositionHasChanged:
    case ItemOpacityHasChanged:
    case ItemZValueHasChanged:
        tellScenePicture(true);
        break;
    case ItemSceneChange:
    case ItemParentChange:
        // An object of any kind coming or going decides whether the picture may show.
        tellScenePicture(true, true);
        break;
    case ItemSceneHasChanged:
    case ItemParentHasChanged:
        // Qt tells of moves only the items that ask.
        if (!m_holder && !parentItem() && type() == ItemType::Drawing && scene()
            && !(flags() & ItemSendsGeometryChanges))
            setFlag(ItemSendsGeometryChanges, true);
        tellScenePicture(true, true);
        break;
    default:
        break;
    }
    // A group that draws its children must know when they change.
    if (m_holder) {
        switch (change) {
        case ItemVisibleHasChanged:
            if (shownAnew)
                m_holder->memberChanged(this, false);
            break;
        case ItemSelectedHasChanged:
        case ItemOpacityHasChanged:
            m_holder->memberEdited(false);
            break;
        case ItemTransformHasChanged:
        case ItemPositionHasChanged:
            m_holder->memberEdited(true);
            break;
        case ItemChildAddedChange:
        case ItemChildRemovedChange:
        case ItemFlagsHaveChanged:
            m_holder->memberItemChanged();
            break;
        default:
            break;
        }
    }
    switch (change) {
    case ItemParentHasChanged:
    case ItemSceneHasChanged:
    case ItemChildAddedChange:
    case ItemChildRemovedChange:
    case ItemFlagsHaveChanged:
    case ItemZValueHasChanged:
        // Qt ignores what these notices give back: no copy of the value (a copy of a
        // pointer value takes a lock of the type registry, twice for every object a
        // group adopts into a scene).
        return QVariant();
    default:
        return QGraphicsObject::itemChange(change, value);
    }
}

void MV_PlotObject::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!(flags() & QGraphicsItem::ItemIsSelectable)) {
        event->ignore();
        return;
    }
    auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene());
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::AltModifier) {
        setSelected(false);
        if (documentScene) {
            const int at = documentScene->selectionOrder.indexOf(QPointer<MV_PlotObject>(this));
            if (at >= 0)
                documentScene->selectionOrder.removeAt(at);
        }
        event->accept();
        return;
    }
    if (mods != Qt::ControlModifier && scene())
        scene()->clearSelection();
    setSelected(true);
    if (documentScene) {
        documentScene->selectionOrder.append(this);
        if (SelectionFrame *frame = documentScene->selectionBox.part()) {
            frame->pressPos = event->scenePos();
            frame->startTransform = frame->sceneTransform();
        }
    }
    event->accept();
}

void MV_PlotObject::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene());
    if (isSelected() && documentScene && documentScene->selectionBox.part())
        documentScene->selectionBox.part()->mouseMoveEvent(event);
    else
        QGraphicsObject::mouseMoveEvent(event);
}

void MV_PlotObject::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    auto *documentScene = qobject_cast<MV_QGraphicsScene *>(scene());
    if (isSelected() && documentScene && documentScene->selectionBox.part())
        documentScene->selectionBox.part()->mouseReleaseEvent(event);
    else
        QGraphicsObject::mouseReleaseEvent(event);
}

void MV_PlotObject::progressChanged(int itemProgress)
{
    if (m_holder)
        m_holder->memberEdited(false);
    else
        tellScenePicture(true);
    if (itemProgress != progress().value) {
        progress().value = itemProgress;
        if (treeItem)
            treeItem->updateRow();
    }
    update();
}

void MV_PlotObject::onFillProgress(int uptoIndex, int itemProgress)
{
    const QRectF r = mapRectToScene(boundingRect());
    Progress &shown = progress();
    if (uptoIndex >= 0 && uptoIndex < infillProgressMarks.size() - 1)
        shown.rect = QRectF(r.x(), r.y(), r.width(), infillProgressMarks.at(uptoIndex));
    else
        shown.rect = r;
    shown.gradient.setStart(mapFromScene(shown.rect.topLeft()));
    shown.gradient.setFinalStop(mapFromScene(shown.rect.bottomRight()));
    progressChanged(itemProgress);
}

void MV_PlotObject::onOutlineProgress(int uptoIndex, int itemProgress)
{
    QPainterPath p;
    const int count = qMin(qMax(uptoIndex, 0), outlinePoints.size());
    int i = 0;
    while (i < count) {
        const QPointF &point = outlinePoints.at(i);
        if (!(point.x() == 0 && point.y() == 0)) {
            p.lineTo(point);
            ++i;
        } else if (i + 1 < count) {
            p.moveTo(outlinePoints.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
    }
    Progress &shown = progress();
    shown.path = p;
    const QRectF b = boundingRect();
    shown.gradient.setStart(b.topLeft());
    shown.gradient.setFinalStop(b.bottomRight());
    progressChanged(itemProgress);
}

void MV_PlotObject::paintProgress(QPainter *painter)
{
    if (!painter->isActive() || paintingThumbnail || !m_progress)
        return;
    const Progress &shown = *m_progress;
    if (shown.rect.width() > 0 && shown.rect.height() > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(shown.gradient);
        painter->drawPolygon(mapFromScene(shown.rect), Qt::OddEvenFill);
    }
    if (!shown.path.isEmpty()) {
        QPen pen(QColor(58, 255, 60), 3);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(shown.gradient);
        painter->drawPath(mapFromScene(shown.path));
        const QPointF at = shown.path.currentPosition();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(42, 245, 152, 150));
        painter->drawEllipse(mapFromScene(QRectF(at.x() - 10, at.y() - 10, 20, 20)).boundingRect());
        painter->setBrush(QColor(0, 158, 252, 250));
        painter->drawEllipse(mapFromScene(QRectF(at.x() - 5, at.y() - 5, 10, 10)).boundingRect());
    }
}
