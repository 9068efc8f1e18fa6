/*
 * Turns paths, polygons and traced shapes into drawings inside new groups, and copies existing
 * plot objects. Copying runs in two steps: the objects are first read into plain CloneSource
 * values, then new objects are built from those values alone, so the second step can run in a
 * worker thread. Objects built in a worker must go through moveToGuiThread in that same thread,
 * and afterwards through finishGuiWork in the GUI thread, which makes what the worker had to leave
 * pending. Large copy jobs are cut into parts for a shared thread pool and joined again in source
 * order.
 */
#include "model/itemfactory.h"

#include "model/mv_drawingitem.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "model/texthtml.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <cmath>

namespace {

// The names "<prefix>: Path <index> of <count>", made with one allocation each.
class PathNames
{
public:
    // The text on both sides of the index is built once here, so each name only has to turn its
    // own index into digits.
    PathNames(const QString &prefix, int count)
        : m_head(prefix + QStringLiteral(": Path ")), m_tail(QStringLiteral(" of ") + QString::number(count))
    {
    }
    QString operator()(int index) const
    {
        // The digits are written from the end of the buffer backwards, since the division yields
        // the lowest one first: 305 puts 5, 0, 3 in the last three places and n becomes 3. An
        // unsigned 32-bit value has at most ten digits, so 16 places are enough.
        char digits[16];
        int n = 0;
        unsigned value = unsigned(index);
        // Tested at the end so that index 0 still writes one digit.
        do {
            digits[sizeof digits - 1 - n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        QString name;
        name.reserve(m_head.size() + n + m_tail.size());
        name.append(m_head);
        name.append(QLatin1String(digits + sizeof digits - n, n));
        name.append(m_tail);
        return name;
    }

private:
    QString m_head;
    QString m_tail;
};

// Every so many drawings made, `stop` is asked.
constexpr int DrawingsBetweenStops = 256;

// Makes one drawing per path, numbered from 0 (three paths give "Path 0 of 3" to "Path 2 of 3"),
// and then the group around them. `holes` runs parallel to `paths`; where it is shorter or empty
// the drawing counts as no hole. Null comes back only when `stop` gave up.
MV_GroupItem *groupOfDrawings(const QList<QPainterPath> &paths, const QList<int> &holes,
                              const QString &childPrefix, const QString &groupName,
                              const QTransform &transform, int plotMode = PlotFill,
                              MV_GroupItem::ChildAttachment attachment = MV_GroupItem::AttachNow,
                              const std::function<bool()> &stop = {})
{
    const PathNames names(childPrefix, paths.size());
    QList<MV_PlotObject *> children;
    children.reserve(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        // Asked before drawings 0, 256, 512 and so on, so a job already given up makes nothing.
        // The drawings made so far belong to no group yet and have to be deleted here.
        if (stop && i % DrawingsBetweenStops == 0 && stop()) {
            qDeleteAll(children);
            return nullptr;
        }
        children.append(MV_DrawingItem::createInBulk(paths.at(i), names(i), holes.value(i, 0), plotMode));
    }
    auto *group = new MV_GroupItem(children, groupName, transform, nullptr, attachment);
    // The drawings have the mode already.
    group->plotMode = plotMode;
    qDebug() << "itemFactory:" << children.size() << "drawings in" << groupName;
    return group;
}

// A copy of an image, drawing or text object at the copied object's scene transform;
// a drawing copy takes the source's plot mode through setPlotMode.
MV_PlotObject *buildLeaf(const CloneSource &source, const QString &name)
{
    MV_PlotObject *clone = nullptr;
    switch (source.type) {
    case ItemType::Image:
        clone = new MV_ImageItem(source.image, name, source.sceneTransform);
        break;
    case ItemType::Drawing: {
        // A copy of a drawing tool's shape is that tool's shape, which the shape controls edit.
        MV_DrawingItem *drawing = makeToolShape(source.shapeKind, source.path, [&](auto *toolClass) {
            // `toolClass` is used only for its type: makeToolShape picks the class from the shape
            // kind, and the copy is constructed as that class.
            return new std::remove_pointer_t<decltype(toolClass)>(source.path, name, source.sceneTransform,
                                                                  source.isHole);
        });
        if (!drawing)
            drawing = new MV_DrawingItem(source.path, name, source.sceneTransform, source.isHole);
        drawing->setPlotMode(source.plotMode);
        clone = drawing;
        break;
    }
    case ItemType::Text: {
        auto *text = new MV_TextItem(QString(), name, source.sceneTransform);
        // The copy starts with empty text; the HTML is set only when the source object had a text
        // item to read it from.
        if (source.hasHtml && text->textItem)
            text->textItem->setHtml(source.html);
        clone = text;
        break;
    }
    default:
        return nullptr;
    }
    // Set for every kind of leaf, so a member hidden in its group is hidden in the copied group
    // too.
    clone->setVisible(source.visible);
    return clone;
}

// Children keep their names; every group level gets its own "-Copy".
MV_GroupItem *buildGroup(const CloneSource &source)
{
    // Members are built with their full scene transforms, and the new group gets the identity
    // transform. Passing the group's own transform as well would apply it to the members twice.
    QList<MV_PlotObject *> children;
    for (const CloneSource &child : source.children) {
        MV_PlotObject *clone = child.type == ItemType::Group ? buildGroup(child) : buildLeaf(child, child.name);
        if (clone)
            children.append(clone);
    }
    auto *group = new MV_GroupItem(children, source.name + QStringLiteral("-Copy"), QTransform());
    group->setVisible(source.visible);
    return group;
}

// Builds the top object of a copy, the one whose name gets "-Copy" whatever its type; leaves
// inside a group go straight from buildGroup to buildLeaf and keep their names. Null for a type
// that is not a plot object, so callers must check.
MV_PlotObject *buildByType(const CloneSource &source)
{
    switch (source.type) {
    case ItemType::Image:
        qDebug() << "Image Type";
        return buildLeaf(source, source.name + QStringLiteral("-Copy"));
    case ItemType::Drawing:
    case ItemType::Text:
        return buildLeaf(source, source.name + QStringLiteral("-Copy"));
    case ItemType::Group:
        qDebug() << "GroupItem Type";
        return buildGroup(source);
    default:
        return nullptr;
    }
}

// The type number decides whether the cast to MV_PlotObject is valid; null and foreign items give
// null.
MV_PlotObject *asPlotObject(QGraphicsItem *item)
{
    if (!item)
        return nullptr;
    switch (item->type()) {
    case ItemType::Image:
    case ItemType::Drawing:
    case ItemType::Text:
    case ItemType::Group:
        return static_cast<MV_PlotObject *>(item);
    default:
        return nullptr;
    }
}

// Lists a group before its members, at every depth. finishGuiWork depends on this order: it walks
// the list backwards to reach members before their group.
void collectTree(MV_PlotObject *object, QList<MV_PlotObject *> &out)
{
    out.append(object);
    if (object->type() == ItemType::Group) {
        for (MV_PlotObject *child : static_cast<MV_GroupItem *>(object)->allChildren)
            collectTree(child, out);
    }
}

} // namespace

QString factoryNamePrefix(const QString &name)
{
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    // "Scan: Part: 4 Objects" gives "Scan: Part"; a name that starts with its only colon gives an
    // empty prefix.
    return colon < 0 ? name : name.left(colon);
}

// Adds (x1 + x2) * (y2 - y1) over the edges. The square (0,0), (1,0), (1,1), (0,1) gets 2000 *
// 1000 = 2,000,000 from its right edge and 0 from the others, so the result is 0; in reverse order
// the sum is -2,000,000 and the result 1. A polygon without area gives 0.
int polygonIsHole(const QPolygonF &polygon)
{
    const int n = polygon.size();
    if (n < 3)
        return 0;
    // Twice the signed area, on integer micrometres as the clipping library sees them.
    double area2 = 0;
    // Truncation drops what is finer than a thousandth: 1.2349 becomes 1234. A sliver thinner than
    // that can end up with area 0 and so count as no hole.
    auto scaled = [&](int i) {
        const QPointF &p = polygon.at(i);
        return QPointF(std::trunc(p.x() * 1000.0), std::trunc(p.y() * 1000.0));
    };
    // Starting from the last point brings in the closing edge. A polygon that repeats its first
    // point at the end gives the same sum, as the extra edge has no length.
    QPointF previous = scaled(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPointF current = scaled(i);
        area2 += (previous.x() + current.x()) * (current.y() - previous.y());
        previous = current;
    }
    return area2 < 0 ? 1 : 0;
}

// The drawings are filled, none is a hole, and they become the group's child items at once.
MV_GroupItem *createGroupFromPaths(QList<QPainterPath> paths, QString name, QTransform transform)
{
    return groupOfDrawings(paths, {}, factoryNamePrefix(name), name, transform);
}

MV_GroupItem *createImportedGroup(QList<QPainterPath> paths, QString name)
{
    // The outline mode is given to the drawings as they are made, so they need no restyling
    // afterwards.
    MV_GroupItem *group = groupOfDrawings(paths, {}, factoryNamePrefix(name), name, QTransform(), PlotOutline,
                                          MV_GroupItem::AttachLater);
    // First needed by the canvas as soon as the group shows: made here, in the worker.
    group->unitedPath();
    return group;
}

// Drawings, paths and costs stay parallel: entry i of each belongs to the same path. With `first`
// 512 and `count` 2000, entry 3 is named "Path 515 of 2000".
ImportedPiece makeImportedPiece(const QList<QPainterPath> &paths, const QString &prefix, int first, int count)
{
    ImportedPiece piece;
    piece.drawings.reserve(paths.size());
    piece.costs.reserve(size_t(paths.size()));
    // With an unknown count (-1) these names are never asked for; the clamp only gives the
    // constructor a plain number.
    const PathNames names(prefix, qMax(count, 0));
    for (int i = 0; i < paths.size(); ++i) {
        const QPainterPath &path = paths.at(i);
        MV_DrawingItem *drawing =
            MV_DrawingItem::createInBulk(path, count >= 0 ? names(first + i) : QString(), 0, PlotOutline);
        // As the group's adoption and its drawing of its children would set them.
        drawing->setFlags((drawing->flags() & ~QGraphicsItem::ItemIsSelectable) | QGraphicsItem::ItemHasNoContents
                          | QGraphicsItem::ItemSendsGeometryChanges);
        drawing->treeItem->setFlags(drawing->treeItem->flags() & ~(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
        // Measured in the group's coordinates, and used both for the piece's bounds and for this
        // drawing's cost, so the two agree.
        const QRectF place = drawing->mapRectToParent(drawing->boundingRect());
        piece.bounds |= place;
        piece.costs.push_back(grouppicture::DirectCostMap::Drawing::of(drawing, place));
        piece.drawings.append(drawing);
    }
    piece.paths = paths;
    // Needs the finished list of drawings: the call compares them as a set, returns whether one
    // pen serves them all, and hands that pen back through `piece.pen`.
    piece.sharePen = MV_GroupItem::shareOwnStroke(piece.drawings, piece.pen);
    return piece;
}

// Gives the same form of name as makeImportedPiece, for drawings left unnamed there until the
// count is known. `last` is excluded: 2 to 4 of 10 gives "Path 2 of 10" and "Path 3 of 10"; an
// empty or reversed range gives no names.
QVector<QString> importedDrawingNames(const QString &prefix, int first, int last, int count)
{
    const PathNames names(prefix, count);
    QVector<QString> result;
    result.reserve(qMax(last - first, 0));
    for (int i = first; i < last; ++i)
        result.append(names(i));
    return result;
}

MV_GroupItem *createGroupOfCopies(const QList<QPainterPath> &paths, const QList<QTransform> &transforms,
                                  int plotMode)
{
    const PathNames names(QStringLiteral("Grouped Path"), paths.size());
    QList<MV_PlotObject *> copies;
    copies.reserve(paths.size());
    // A path without a transform at its index gets the identity transform.
    for (int i = 0; i < paths.size(); ++i)
        copies.append(new MV_DrawingItem(paths.at(i), names(i + 1), transforms.value(i), 0));
    auto *group = new MV_GroupItem(copies, QStringLiteral("Grouped Object"), QTransform());
    // Set through the group once it holds the drawings, because they were constructed without this
    // mode; groupOfDrawings can assign the field directly since its drawings already have theirs.
    group->setPlotMode(plotMode);
    return group;
}

// Works in two passes, polygons to paths and then paths to drawings, and `stop` is asked in both.
// The hole flags come from the direction of each polygon, so the order of its points matters.
MV_GroupItem *createGroupFromPolygons(QList<QPolygonF> polygons, QString name, QTransform transform, bool attachLater,
                                      const std::function<bool()> &stop)
{
    QList<QPainterPath> paths;
    QList<int> holes;
    paths.reserve(polygons.size());
    holes.reserve(polygons.size());
    for (const QPolygonF &polygon : qAsConst(polygons)) {
        // The number of paths made serves as the counter. Only values exist at this point, so
        // there is nothing to delete.
        if (stop && paths.size() % DrawingsBetweenStops == 0 && stop())
            return nullptr;
        QPainterPath path;
        path.addPolygon(polygon);
        paths.append(path);
        holes.append(polygonIsHole(polygon));
    }
    return groupOfDrawings(paths, holes, factoryNamePrefix(name), name, transform, PlotFill,
                           attachLater ? MV_GroupItem::AttachLater : MV_GroupItem::AttachNow, stop);
}

// Builds two levels: one group per shape, holding its outline followed by its holes, and one group
// around them all. A shape with two holes becomes "<base>: 3 Objects". Only the outer group
// carries `transform`, which would otherwise apply twice.
MV_GroupItem *createTracedItemsGroup(QList<TracedShape> shapes, QString base, QTransform transform)
{
    QList<MV_PlotObject *> shapeGroups;
    for (const TracedShape &shape : qAsConst(shapes)) {
        QList<QPainterPath> paths{shape.outline};
        QList<int> holes{0};
        for (const QPainterPath &hole : shape.holes) {
            paths.append(hole);
            holes.append(1);
        }
        shapeGroups.append(groupOfDrawings(paths, holes, base,
                                           base + QStringLiteral(": %1 Objects").arg(paths.size()),
                                           QTransform()));
    }
    return new MV_GroupItem(shapeGroups, base + QStringLiteral(": %1 Objects").arg(shapes.size()),
                            transform);
}

// Reads a group's members recursively. Each source holds its own scene transform, which is what
// lets buildGroup leave the copied group at identity.
CloneSource cloneSourceOf(MV_PlotObject *object)
{
    CloneSource source;
    source.type = object->type();
    source.name = object->name;
    source.sceneTransform = object->sceneTransform();
    source.plotMode = object->plotMode;
    // Its own flag, whether or not its group is shown.
    source.visible = object->isVisibleTo(object->parentItem());
    switch (source.type) {
    case ItemType::Image:
        source.image = static_cast<MV_ImageItem *>(object)->currentImage;
        break;
    case ItemType::Drawing:
        source.path = object->path();
        source.isHole = static_cast<MV_DrawingItem *>(object)->isHole;
        source.shapeKind = static_cast<MV_DrawingItem *>(object)->shapeKind;
        break;
    case ItemType::Text:
        // Without a text item `hasHtml` stays false, which tells buildLeaf to leave the copy's
        // text alone.
        if (MV_QGraphicsTextItem *text = static_cast<MV_TextItem *>(object)->textItem) {
            source.html = textDocumentHtml(text->document());
            source.hasHtml = true;
        }
        break;
    case ItemType::Group:
        for (MV_PlotObject *child : static_cast<MV_GroupItem *>(object)->allChildren) {
            // Members of other types are left out here, so objectsIn counts only what can be
            // copied.
            const int type = child->type();
            if (type == ItemType::Image || type == ItemType::Drawing || type == ItemType::Text ||
                type == ItemType::Group)
                source.children.append(cloneSourceOf(child));
        }
        break;
    default:
        break;
    }
    return source;
}

QList<CloneSource> cloneSourcesOf(const QList<QGraphicsItem *> &items)
{
    QList<CloneSource> sources;
    for (QGraphicsItem *item : items) {
        if (MV_PlotObject *object = asPlotObject(item))
            sources.append(cloneSourceOf(object));
    }
    return sources;
}

namespace {

// Builds the sources from `from` up to but not including `to`. The list is only read, so several
// workers can each take a range of it. A source that gives no object is skipped, and the result
// can then be shorter than the range.
QList<MV_PlotObject *> buildClonesOf(const QList<CloneSource> &sources, int from, int to)
{
    QList<MV_PlotObject *> clones;
    clones.reserve(to - from);
    for (int i = from; i < to; ++i) {
        const CloneSource &source = sources.at(i);
        MV_PlotObject *clone = buildByType(source);
        if (!clone)
            continue;
        // The mode is stored as it is; only drawings were restyled above.
        clone->plotMode = source.plotMode;
        clones.append(clone);
    }
    return clones;
}

} // namespace

QList<MV_PlotObject *> buildClones(const QList<CloneSource> &sources)
{
    return buildClonesOf(sources, 0, sources.size());
}

// A group counts as itself plus its members: one with three drawings makes 4.
int objectsIn(const CloneSource &source)
{
    int count = 1;
    for (const CloneSource &child : source.children)
        count += objectsIn(child);
    return count;
}

namespace {

// A worker copies at least this many objects: fewer are not worth a hand-over. Each part's
// memory is new to the worker that makes it, and 20,000 drawings made by one took longer per
// object than 4,000, in the page faults of fresh memory.
constexpr int ClonePartObjects = 2048;

// The move happens here because a QObject can only be moved away by the thread it lives in, so the
// thread that collects the parts could not do it.
QList<MV_PlotObject *> buildPartForGuiThread(const QList<CloneSource> &sources, int from, int to)
{
    QList<MV_PlotObject *> clones = buildClonesOf(sources, from, to);
    moveToGuiThread(clones);
    return clones;
}

} // namespace

// Parts are balanced by the number of objects, not of sources, since one source may be a large
// group; a group is never split. The calling thread builds the first part itself and then waits
// for the others.
QList<MV_PlotObject *> buildClonesForGuiThread(const QList<CloneSource> &sources)
{
    QVector<int> weights;
    weights.reserve(sources.size());
    int total = 0;
    for (const CloneSource &source : sources) {
        weights.append(objectsIn(source));
        total += weights.last();
    }
    // One part per 2048 objects, at most one per processor thread: 10,000 objects on eight threads
    // make 4 parts, and fewer than 4096 stay in the calling thread.
    const int parts = qBound(1, total / ClonePartObjects, qMax(1, QThread::idealThreadCount()));
    // Part i ends where the objects before it pass i + 1 shares of the whole.
    QVector<int> ends;
    int counted = 0;
    for (int i = 0; i < sources.size() && ends.size() < parts - 1; ++i) {
        counted += weights.at(i);
        // With weights 5000, 1000, 1000, 1000, 2000 and 4 parts, the shares are passed after
        // sources 1, 2 and 4, so the parts are 0-1, 1-2, 2-4 and 4-5. The products are taken in 64
        // bits because they can exceed an int.
        if (qint64(counted) * parts >= qint64(total) * (ends.size() + 1))
            ends.append(i + 1);
    }
    // The last part takes whatever is left, possibly nothing. This also guarantees one entry for
    // ends.first(), even with no sources.
    ends.append(sources.size());
    QVector<QFuture<QList<MV_PlotObject *>>> others;
    for (int part = 1; part < ends.size(); ++part)
        others.append(QtConcurrent::run(objectMakers(), buildPartForGuiThread, sources, ends.at(part - 1), ends.at(part)));
    QList<MV_PlotObject *> clones = buildPartForGuiThread(sources, 0, ends.first());
    // result() blocks until that part is done; taking the parts in the order they were started
    // keeps the copies in source order.
    for (QFuture<QList<MV_PlotObject *>> &other : others)
        clones += other.result();
    return clones;
}

QList<MV_PlotObject *> clonePlotObjects(QList<QGraphicsItem *> items)
{
    return buildClones(cloneSourcesOf(items));
}

MV_PlotObject *clonePlotObject(MV_PlotObject *item)
{
    return item ? buildByType(cloneSourceOf(item)) : nullptr;
}

MV_GroupItem *cloneGroup(MV_GroupItem *group)
{
    // `group` must not be null: it is read at once, unlike in clonePlotObject.
    return buildGroup(cloneSourceOf(group));
}

// Weights the points by u², 2ut and t²: t = 0 gives p0, t = 1 gives p2, and t = 0.5 on (0,0),
// (10,20), (20,0) gives (10,10).
QPointF quadraticBezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, qreal t)
{
    const qreal u = 1 - t;
    return u * u * p0 + 2 * u * t * p1 + t * t * p2;
}

QList<QPolygonF> flattenPathsToPolygons(const QList<QPainterPath> &paths)
{
    QList<QPolygonF> polygons;
    for (const QPainterPath &path : paths) {
        QPolygonF current;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo()) {
                // A move-to ends the polygon before it. The last polygon has no move-to after it
                // and is added below the loop.
                if (!current.isEmpty())
                    polygons.append(current);
                current = QPolygonF();
                current.append(QPointF(e.x, e.y));
            } else if (e.isLineTo()) {
                current.append(QPointF(e.x, e.y));
            } else if (e.isCurveTo() && i + 2 < path.elementCount() && !current.isEmpty()) {
                // A cubic curve takes three elements: this one holds the first control point, the
                // next two the second control point and the end. Its start is the last point
                // already in the polygon.
                const QPointF p0 = current.last();
                const QPointF c1(e.x, e.y);
                const QPointF c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
                const QPointF p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
                // Starts at 1 because the start point is already there; step 100 lands on p3. A
                // move-to and one curve thus give 101 points.
                for (int step = 1; step <= 100; ++step) {
                    const qreal t = step / 100.0, u = 1 - t;
                    current.append(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3);
                }
                // Passes over the curve's two data elements, which the loop would otherwise visit
                // as elements of their own.
                i += 2;
            }
        }
        if (!current.isEmpty())
            polygons.append(current);
    }
    return polygons;
}

QThreadPool *objectMakers()
{
    // Made by the first worker that asks, in no thread's care: it lives as long as the program.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        // Set up completely inside the initialiser, which C++ runs once even when several threads
        // ask first at the same time, so the pool is not seen half configured.
        made->setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        platform::giveWorkerStacks(made);
        return made;
    }();
    return pool;
}

QThreadPool *fileReader()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        // With a single thread, jobs of equal priority run one after the other in the order they
        // were started.
        made->setMaxThreadCount(1);
        platform::giveWorkerStacks(made);
        return made;
    }();
    return pool;
}

void moveToGuiThread(const QList<MV_PlotObject *> &objects)
{
    // Without an application object there is no GUI thread to move to, and the objects stay where
    // they are.
    QThread *gui = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    if (!gui)
        return;
    QList<MV_PlotObject *> all;
    for (MV_PlotObject *object : objects)
        collectTree(object, all);
    for (MV_PlotObject *object : qAsConst(all)) {
        // Each member of a group is moved on its own, and those already in the GUI thread are
        // passed over, so a mixed list is fine.
        if (object->thread() == gui)
            continue;
        object->moveToThread(gui);
        if (object->type() == ItemType::Text) {
            auto *text = static_cast<MV_TextItem *>(object);
            if (text->textItem && text->textItem->thread() != gui) {
                // Read here, while this thread's fonts are still there (see finishGuiWork).
                text->textItem->keepContentForRemake();
                // The text item is moved separately from its plot object, and only after its
                // content was kept, which remakeDocument uses later in the GUI thread.
                text->textItem->moveToThread(gui);
            }
        }
    }
}

// Acts only on objects marked `guiWorkPending` and clears the mark, so a second call on the same
// objects does nothing. A pending member is found even when its group is not pending.
void finishGuiWork(const QList<MV_PlotObject *> &objects)
{
    QList<MV_PlotObject *> all;
    for (MV_PlotObject *object : objects)
        collectTree(object, all);
    // Children first, so a group's thumbnails show its children's pixmaps.
    for (int i = all.size() - 1; i >= 0; --i) {
        MV_PlotObject *object = all.at(i);
        if (!object->guiWorkPending)
            continue;
        object->guiWorkPending = false;
        if (object->type() == ItemType::Image) {
            auto *image = static_cast<MV_ImageItem *>(object);
            image->showImage(image->currentImage);
        } else if (object->type() == ItemType::Text) {
            if (auto *text = static_cast<MV_TextItem *>(object)->textItem)
                text->remakeDocument();
        } else if (object->type() == ItemType::Group) {
            static_cast<MV_GroupItem *>(object)->updateBounds();
        }
        // Comes after the picture, text or bounds were renewed, since the thumbnails are made from
        // them.
        object->updateThumbnails();
    }
}
