// A group's combined path, made when first asked for, a group drawing its outline
// drawings as one path, and a large group shown from pictures drawn off the GUI thread:
// all must give what the child-by-child way gave. So must a scene of many separate
// drawings shown from such pictures.
#include "canvasfixture.h"
#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_qgraphicsview.h"
#include "model/documentloader.h"
#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/scenepicture.h"
#include "model/mv_textitem.h"
#include "model/themeitemcolor.h"
#include "model/visiblepathgathering.h"
#include "widgets/viewportfactory.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>
#include <QOpenGLWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

using modeltest::BlendingNoise;
using modeltest::Canvas;
using modeltest::differenceOf;
using modeltest::HeldWorkers;
using modeltest::PaintCount;
using modeltest::PictureBudget;
using modeltest::unlike;

namespace {

// The combined path as groups made it before, child by child at adoption: each
// drawing's path, and each group's own combined path made the same way, mapped into
// the group and added in adoption order.
QPainterPath unitedPathAsAdopted(const MV_GroupItem *group)
{
    QPainterPath united;
    for (MV_PlotObject *child : group->allChildren) {
        if (child->type() == ItemType::Drawing)
            united.addPath(child->mapToParent(child->path()));
        else if (child->type() == ItemType::Group)
            united.addPath(child->mapToParent(unitedPathAsAdopted(static_cast<MV_GroupItem *>(child))));
    }
    return united;
}

QString differenceOf(const QPainterPath &a, const QPainterPath &b)
{
    if (a.fillRule() != b.fillRule())
        return QStringLiteral("fill rule");
    if (a.elementCount() != b.elementCount())
        return QStringLiteral("%1 elements, not %2").arg(a.elementCount()).arg(b.elementCount());
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element e = a.elementAt(i), f = b.elementAt(i);
        if (e.type != f.type || e.x != f.x || e.y != f.y)
            return QStringLiteral("element %1").arg(i);
    }
    return QString();
}

// A path of a few random pieces in a 100 mm square: lines, curves, ellipses,
// rectangles, closed or not; now and then empty or a lone move.
QPainterPath randomPath(QRandomGenerator &random)
{
    auto at = [&random] { return QPointF(random.bounded(100.0), random.bounded(100.0)); };
    QPainterPath path;
    switch (random.bounded(8)) {
    case 0:
        return path;
    case 1:
        path.moveTo(at());
        return path;
    case 2:
        path.addEllipse(QRectF(at(), QSizeF(1 + random.bounded(20.0), 1 + random.bounded(20.0))));
        return path;
    case 3:
        path.addRect(QRectF(at(), QSizeF(random.bounded(30.0), random.bounded(30.0))));
        return path;
    default:
        break;
    }
    path.moveTo(at());
    const int pieces = 1 + random.bounded(6);
    for (int i = 0; i < pieces; ++i) {
        switch (random.bounded(4)) {
        case 0:
            path.cubicTo(at(), at(), at());
            break;
        case 1:
            path.quadTo(at(), at());
            break;
        case 2:
            path.moveTo(at());
            path.lineTo(at());
            break;
        default:
            path.lineTo(at());
            break;
        }
    }
    if (random.bounded(2))
        path.closeSubpath();
    return path;
}

QTransform randomTransform(QRandomGenerator &random)
{
    QTransform t;
    switch (random.bounded(4)) {
    case 0:
        return t;
    case 1:
        return QTransform::fromTranslate(random.bounded(50.0) - 25, random.bounded(50.0) - 25);
    case 2:
        t.rotate(random.bounded(360.0));
        return t;
    default:
        t.translate(random.bounded(10.0), 3);
        t.scale(0.5 + random.bounded(2.0), 0.5 + random.bounded(2.0));
        return t;
    }
}

// Random children: drawings mostly, now and then an image, a text or a group of them.
QList<MV_PlotObject *> randomChildren(QRandomGenerator &random, int depth)
{
    QList<MV_PlotObject *> children;
    const int count = random.bounded(12);
    for (int i = 0; i < count; ++i) {
        const int kind = random.bounded(10);
        if (kind == 0 && depth < 3) {
            children << new MV_GroupItem(randomChildren(random, depth + 1), "inner", randomTransform(random));
        } else if (kind == 1) {
            children << new MV_ImageItem(QImage(4, 3, QImage::Format_RGB32), "image", randomTransform(random));
        } else if (kind == 2) {
            children << new MV_TextItem("t", "text", randomTransform(random));
        } else {
            children << new MV_DrawingItem(randomPath(random), "drawing", randomTransform(random));
        }
    }
    return children;
}

QList<QPainterPath> randomOutlines(QRandomGenerator &random, int count)
{
    QList<QPainterPath> paths;
    for (int i = 0; i < count; ++i)
        paths << randomPath(random);
    return paths;
}

// The time a turn spends gathering drawings, for one test: none, so that each part is
// the least, a few hundred drawings.
struct ShortestParts
{
    ShortestParts() : previous(grouppicture::partMilliseconds()) { grouppicture::setPartMilliseconds(0); }
    ~ShortestParts() { grouppicture::setPartMilliseconds(previous); }
    int previous;
};

// A change to one of the first of a group's drawings (those gathered first; a new path
// within the group's bounds: a group's picture covers its bounds), or to all of them.
void changeGatheredDrawings(MV_GroupItem *group, const QString &change)
{
    auto *drawing = static_cast<MV_DrawingItem *>(group->allChildren.at(3));
    if (change == "path")
        drawing->setPath(modeltest::rectPath(20, 10, 30, 15));
    else if (change == "mode")
        group->setPlotMode(1);
    else if (change == "delete")
        delete drawing;
}

// `count` short lines in rows of 250, 0.4 mm apart: 100 mm wide.
QList<QPainterPath> gridOfLines(int count)
{
    QList<QPainterPath> lines;
    for (int i = 0; i < count; ++i) {
        QPainterPath line;
        line.moveTo((i % 250) * 0.4, (i / 250) * 0.4);
        line.lineTo((i % 250) * 0.4 + 0.3, (i / 250) * 0.4 + 0.2);
        lines << line;
    }
    return lines;
}

// `paths` added to the canvas's document as separate drawings in plot mode `mode`, each
// placed by a transform of its own.
QList<MV_DrawingItem *> addDrawings(Canvas &canvas, const QList<QPainterPath> &paths, int mode)
{
    QList<MV_DrawingItem *> drawings;
    for (int i = 0; i < paths.size(); ++i) {
        auto *drawing = new MV_DrawingItem(paths.at(i), "d", QTransform::fromTranslate(i % 3, i % 5 * 0.5));
        drawing->setPlotMode(mode);
        canvas.doc.scene->addPlotObject(drawing);
        drawings << drawing;
    }
    return drawings;
}

} // namespace

class TestGroupDrawing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void unitedPathIsWhatAdoptionOneByOneGave()
    {
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            MV_GroupItem group(randomChildren(random, 0), "g", randomTransform(random));
            // Asked for twice: made once, kept.
            QCOMPARE(differenceOf(group.unitedPath(), unitedPathAsAdopted(&group)), QString());
            QCOMPARE(differenceOf(group.path(), unitedPathAsAdopted(&group)), QString());
        }
    }

    // What a worker makes of an object taken a slice at a time is the very path the object's
    // visible path mapped to the scene is: nested groups, members hidden at any depth, members
    // placed by transforms of their own, images and texts among them, empty paths and lone moves,
    // groups whose combined path is made already or not.
    void visiblePathTakenInSlicesIsTheObjectsOwn()
    {
        for (quint32 seed = 1; seed <= 80; ++seed) {
            QRandomGenerator random(seed);
            MV_GroupItem group(randomChildren(random, 0), "g", randomTransform(random));
            // Some members hidden, at any depth.
            QList<QGraphicsItem *> members = group.childItems();
            for (int i = 0; i < members.size(); ++i) {
                members += members.at(i)->childItems();
                if (random.bounded(5) == 0)
                    members.at(i)->setVisible(false);
            }
            if (seed % 3 == 0)
                group.unitedPath();
            VisiblePathGathering taken(&group);
            // A slice of a member at most each time.
            int slices = 0;
            while (!taken.gather(QDeadlineTimer(0)))
                QVERIFY(++slices < 100000);
            QCOMPARE(differenceOf(taken.scenePath(), group.mapToScene(group.visiblePath())), QString());
        }
        QPainterPath path;
        path.addEllipse(QRectF(1, 2, 30, 20));
        MV_DrawingItem drawing(path, "d", QTransform().rotate(30).scale(2, 1));
        VisiblePathGathering taken(&drawing);
        QVERIFY(taken.complete());
        QCOMPARE(differenceOf(taken.scenePath(), drawing.mapToScene(drawing.visiblePath())), QString());
    }

    // A member that is hidden, moved or freed while its group is being taken is taken as it is
    // at the end: the group is taken again.
    void aGroupChangedWhileItIsTakenIsTakenAsItThenIs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("moved") << "moved";
        QTest::newRow("freed") << "freed";
    }
    void aGroupChangedWhileItIsTakenIsTakenAsItThenIs()
    {
        QFETCH(QString, change);
        QList<QPainterPath> paths;
        for (int i = 0; i < 3000; ++i) {
            QPainterPath p;
            p.addRect(QRectF((i % 60) * 2.0, (i / 60) * 2.0, 1, 1));
            paths << p;
        }
        std::unique_ptr<MV_GroupItem> group(createGroupFromPaths(paths, "g", QTransform::fromTranslate(5, 7)));
        const QPainterPath before = group->mapToScene(group->visiblePath());
        VisiblePathGathering taken(group.get());
        QVERIFY(!taken.gather(QDeadlineTimer(0)));
        // One of the members taken already.
        MV_PlotObject *member = group->allChildren.at(3);
        if (change == "hidden")
            member->setVisible(false);
        else if (change == "moved")
            member->setTransform(QTransform::fromTranslate(0, 500));
        else
            delete member;
        while (!taken.gather(QDeadlineTimer(0))) {
        }
        const QPainterPath now = group->mapToScene(group->visiblePath());
        QVERIFY(differenceOf(now, before) != QString());
        QCOMPARE(differenceOf(taken.scenePath(), now), QString());
    }

    // A group whose children wait to become child items has its whole path, bounds
    // and lists already; the children join the group's item in adoption order.
    void childrenAttachedLaterGiveTheSameGroup()
    {
        for (quint32 seed = 1; seed <= 20; ++seed) {
            QRandomGenerator first(seed), second(seed);
            const QList<QPainterPath> paths = randomOutlines(first, 40);
            std::unique_ptr<MV_GroupItem> now(createGroupFromPaths(paths, "g", QTransform()));
            now->setPlotMode(2);
            std::unique_ptr<MV_GroupItem> later(createImportedGroup(randomOutlines(second, 40), "g"));
            QVERIFY(later->hasUnattachedChildren() || paths.isEmpty());
            QVERIFY(later->childItems().isEmpty());
            QCOMPARE(later->bounds, now->bounds);
            QCOMPARE(differenceOf(later->unitedPath(), now->unitedPath()), QString());
            QVERIFY(later->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever)));
            QCOMPARE(later->childItems().size(), now->childItems().size());
            for (int i = 0; i < paths.size(); ++i) {
                QCOMPARE(later->allChildren.at(i)->parentItem(), later.get());
                QCOMPARE(later->allChildren.at(i)->name, now->allChildren.at(i)->name);
                QCOMPARE(later->allChildren.at(i)->plotMode, 2);
            }
        }
    }

    // A group's child items come in the order Qt's own sort gives them, whether they joined
    // in stacking order or not: random heights with ties, some stacked behind the group.
    void childItemsComeInTheOrderQtSortsThemIn()
    {
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            const int count = 1 + random.bounded(50);
            const int kind = seed % 3; // joined in order, in order with ties, anyhow
            QVector<qreal> heights(count);
            QVector<bool> behind(count);
            for (int i = 0; i < count; ++i) {
                heights[i] = kind == 0 ? 1 + i * 0.01 : kind == 1 ? (i / 3) * 0.5 : random.bounded(5);
                behind[i] = seed % 4 == 0 && random.bounded(6) == 0;
            }
            auto made = [&] {
                auto *group = new MV_GroupItem({}, "g", QTransform());
                for (int i = 0; i < count; ++i) {
                    auto *child = new QGraphicsRectItem(0, 0, 1, 1);
                    child->setData(0, i);
                    child->setZValue(heights.at(i));
                    child->setFlag(QGraphicsItem::ItemStacksBehindParent, behind.at(i));
                    child->setParentItem(group);
                }
                return std::unique_ptr<MV_GroupItem>(group);
            };
            auto order = [](const QList<QGraphicsItem *> &items) {
                QList<int> numbers;
                for (const QGraphicsItem *item : items)
                    numbers << item->data(0).toInt();
                return numbers;
            };
            const std::unique_ptr<MV_GroupItem> sortedByQt = made(), checked = made();
            checked->sortChildItems();
            QCOMPARE(order(checked->childItems()), order(sortedByQt->childItems()));
            // A child raised afterwards takes its place as Qt sorts it.
            QGraphicsItem *raised = checked->childItems().first();
            raised->setZValue(100);
            sortedByQt->childItems().first()->setZValue(100);
            checked->sortChildItems();
            QCOMPARE(order(checked->childItems()), order(sortedByQt->childItems()));
        }
    }

    void unattachedChildrenGoWithTheGroup()
    {
        auto *group = createImportedGroup({modeltest::rectPath(0, 0, 1, 1), modeltest::rectPath(2, 0, 1, 1)}, "g");
        QPointer<MV_PlotObject> first = group->allChildren.first(), second = group->allChildren.last();
        QVERIFY(group->hasUnattachedChildren());
        delete group;
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
    }

    // The canvas shows a group that draws its drawings (as one path, or one by one
    // leaving out those off the view) exactly as the scene showed them drawing
    // themselves; also after a change once it has been shown, and for a group an import
    // made of pieces, whose pieces tell whether their drawings share one look.
    void groupDrawingItsChildrenLooksTheSame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asOnePath");
        QTest::addColumn<bool>("imported");
        for (const bool imported : {false, true}) {
            const char *made = imported ? ", imported" : "";
            QTest::addRow("outline drawings%s", made) << QString() << true << imported;
            QTest::addRow("a hidden drawing%s", made) << "hide" << false << imported;
            QTest::addRow("a filled drawing%s", made) << "fill" << false << imported;
            QTest::addRow("a path given again%s", made) << "path" << false << imported;
            QTest::addRow("both fill and outline%s", made) << "both" << false << imported;
            QTest::addRow("zoomed in on a corner%s", made) << "zoom" << false << imported;
            QTest::addRow("zoomed in, a path moved into view after a paint%s", made) << "move in" << false << imported;
        }
    }
    void groupDrawingItsChildrenLooksTheSame()
    {
        QFETCH(QString, change);
        QFETCH(bool, asOnePath);
        QFETCH(bool, imported);
        for (quint32 seed = 1; seed <= 5; ++seed) {
            QRandomGenerator random(seed);
            Canvas canvas;
            const QList<QPainterPath> paths = randomOutlines(random, 80);
            MV_GroupItem *group = nullptr;
            if (imported) {
                // As an import makes it: pieces made elsewhere, joined in turn.
                group = new MV_GroupItem({}, "g", QTransform(), nullptr, MV_GroupItem::AttachLater);
                group->plotMode = PlotOutline;
                for (int first = 0; first < paths.size(); first += 30)
                    group->adoptImportedPiece(makeImportedPiece(paths.mid(first, 30), "g", first, paths.size()));
                group->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
                group->takeJoinedBounds();
            } else {
                group = createGroupFromPaths(paths, "g", QTransform());
                group->setPlotMode(2);
            }
            canvas.doc.scene->addPlotObject(group);
            // Shown as it came, then changed.
            QVERIFY(group->drawsChildren());
            canvas.picture();
            QVERIFY(group->drewAsOnePath());
            auto *child = static_cast<MV_DrawingItem *>(group->allChildren.at(7));
            if (change == "hide")
                child->setVisible(false);
            else if (change == "fill")
                child->setPlotMode(1);
            else if (change == "path")
                child->setPath(child->path());
            else if (change == "both")
                group->setPlotMode(3);
            else if (change == "zoom")
                canvas.view.fitInView(QRectF(0, 0, 20, 20), Qt::KeepAspectRatio);
            if (change == "move in") {
                canvas.view.fitInView(QRectF(0, 0, 20, 20), Qt::KeepAspectRatio);
                const QRectF shownArea = canvas.view.mapToScene(canvas.view.viewport()->rect()).boundingRect();
                for (MV_PlotObject *member : qAsConst(group->allChildren)) {
                    if (!member->sceneBoundingRect().intersects(shownArea.adjusted(-5, -5, 5, 5)))
                        child = static_cast<MV_DrawingItem *>(member);
                }
                QVERIFY(!child->sceneBoundingRect().intersects(shownArea));
                canvas.picture();
                child->setPath(child->path().translated(shownArea.center() - child->boundingRect().center()));
            }
            QVERIFY(group->drawsChildren());
            const QImage shown = canvas.picture();
            QCOMPARE(group->drewAsOnePath(), asOnePath);

            // A child selected once: from then on the children draw themselves.
            auto *other = group->allChildren.at(3);
            other->setFlag(QGraphicsItem::ItemIsSelectable, true);
            other->setSelected(true);
            other->setSelected(false);
            other->setFlag(QGraphicsItem::ItemIsSelectable, false);
            QVERIFY(!group->drawsChildren());
            const QImage childByChild = canvas.picture();
            QVERIFY(!group->drewAsOnePath());
            QVERIFY2(shown == childByChild, qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
    }

    // Drawings that each carry where they lie in their group, as reading a document or a paste
    // gives them (the group's own placement kept by each drawing, the group's the identity), are
    // drawn by their group as the children drew themselves: straight, from a picture drawn by a
    // worker, and in the thumbnails a worker draws.
    void drawingsPlacedByTransformsOfTheirOwnAreDrawnByTheGroup_data()
    {
        QTest::addColumn<QString>("placing");
        QTest::newRow("all moved alike") << "moved";
        QTest::newRow("all turned and scaled alike") << "turned";
        QTest::newRow("each placed its own way") << "each";
        QTest::newRow("all moved alike, the group turned") << "group turned";
    }
    void drawingsPlacedByTransformsOfTheirOwnAreDrawnByTheGroup()
    {
        QFETCH(QString, placing);
        for (quint32 seed = 1; seed <= 3; ++seed) {
            QRandomGenerator random(seed);
            Canvas canvas;
            const QList<QPainterPath> paths = randomOutlines(random, 80);
            auto placed = [&] {
                QList<MV_PlotObject *> drawings;
                for (int i = 0; i < paths.size(); ++i) {
                    QTransform place = QTransform::fromTranslate(7.5, -3.25);
                    if (placing == "turned")
                        place = QTransform().translate(30, 5).rotate(20).scale(0.7, 0.9);
                    else if (placing == "each")
                        place = QTransform().translate(i % 4, i % 3).rotate(i % 5);
                    auto *drawing = new MV_DrawingItem(paths.at(i), "d", QTransform());
                    drawing->setTransform(place);
                    drawings << drawing;
                }
                auto *group = new MV_GroupItem(drawings, "g", QTransform());
                group->setPlotMode(seed % 2 ? 2 : 3);
                if (placing == "group turned")
                    group->setTransform(QTransform().translate(20, 0).rotate(-15));
                return group;
            };
            MV_GroupItem *group = placed();
            canvas.doc.scene->addPlotObject(group);
            QVERIFY(group->drawsChildren());
            const QImage straight = canvas.pictureDrawnStraight();
            QImage fromPicture;
            {
                const PictureBudget pictures(0);
                fromPicture = canvas.settledPicture();
                QVERIFY(group->drewPicture());
            }
            // Thumbnails drawn here, child by child, and by a worker.
            std::unique_ptr<MV_GroupItem> twin(placed());
            QImage drawnHere[3];
            {
                const PictureBudget unlimited(1e300);
                drawnHere[0] = group->thumbnail().toImage();
                drawnHere[1] = group->selectedThumbnail().toImage();
                drawnHere[2] = group->hoverThumbnail().toImage();
            }
            {
                const PictureBudget pictures(0);
                twin->thumbnail();
                QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
                QCOMPARE(twin->thumbnail().toImage(), drawnHere[0]);
                QCOMPARE(twin->selectedThumbnail().toImage(), drawnHere[1]);
                QCOMPARE(twin->hoverThumbnail().toImage(), drawnHere[2]);
            }

            // A child selected once: from then on the children draw themselves.
            auto *other = group->allChildren.at(3);
            other->setFlag(QGraphicsItem::ItemIsSelectable, true);
            other->setSelected(true);
            other->setSelected(false);
            other->setFlag(QGraphicsItem::ItemIsSelectable, false);
            QVERIFY(!group->drawsChildren());
            const QImage childByChild = canvas.picture();
            const QString row = QStringLiteral("seed %1: ").arg(seed);
            QVERIFY2(straight == childByChild, qPrintable(row + unlike(straight, childByChild, false)));
            // A drawing's own transform composed with the picture's rounds in the last place
            // otherwise than with the view's: a few edge pixels blend a little otherwise, as
            // where the view cuts a line.
            QVERIFY2(unlike(fromPicture, straight, true).isEmpty(), qPrintable(row + unlike(fromPicture, straight, true)));
        }
    }

    // Moving a child hands the drawing back to the children.
    void aMovedChildDrawsItself()
    {
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths({modeltest::rectPath(10, 10, 30, 30), modeltest::rectPath(50, 50, 5, 5)},
                                                   "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        QVERIFY(group->drawsChildren());
        QVERIFY(group->allChildren.first()->flags() & QGraphicsItem::ItemHasNoContents);
        group->allChildren.first()->setTransform(QTransform::fromTranslate(20, 0));
        QVERIFY(!group->drawsChildren());
        QVERIFY(!(group->allChildren.first()->flags() & QGraphicsItem::ItemHasNoContents));
        const QImage picture = canvas.picture();
        // The outline's red, near a point of the scene.
        auto outlineNear = [&](const QPointF &at) {
            const QPoint p = canvas.view.mapFromScene(at);
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = picture.pixelColor(p.x() + dx, p.y());
                if (c.red() > 200 && c.green() < 120)
                    return true;
            }
            return false;
        };
        QVERIFY(outlineNear(QPointF(30, 25)));
        QVERIFY(!outlineNear(QPointF(10, 25)));
    }

    // A view's paint, and a move of the group by the user, leave out the child items of a group
    // that draws them all (Qt would go through each of them): the group keeps them, in their
    // order; once the group has moved, they lie where it took them and are found there, also
    // where its new place was asked for before the paint, or it was moved twice before one; and
    // an item a member holds of its own still shows.
    void childItemsLeftOutOfAPaintStayAsTheyWere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("none") << "none";
        QTest::newRow("group moved") << "moved";
        QTest::newRow("group moved, its new place asked for") << "moved, asked";
        QTest::newRow("group placed by the user") << "placed";
        QTest::newRow("group placed by the user, its new place asked for") << "placed, asked";
        QTest::newRow("group placed by the user twice before a paint") << "placed twice";
        QTest::newRow("a member holding an item of its own") << "held";
    }
    void childItemsLeftOutOfAPaintStayAsTheyWere()
    {
        QFETCH(QString, change);
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths(
            {modeltest::rectPath(10, 10, 30, 30), modeltest::rectPath(50, 50, 5, 5), modeltest::rectPath(20, 60, 10, 10)},
            "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        canvas.picture();
        const QList<QGraphicsItem *> children = group->childItems();
        auto placedAsTheGroupHasThem = [&] {
            for (QGraphicsItem *child : children) {
                const QRectF expected = group->mapRectToScene(child->mapRectToParent(child->boundingRect()));
                if (child->sceneBoundingRect() != expected
                    || !canvas.doc.scene->items(expected).contains(child))
                    return false;
            }
            return true;
        };
        QGraphicsRectItem *held = nullptr;
        for (int round = 0; round < 2; ++round) {
            if (change.startsWith("moved")) {
                group->setPos(group->pos() + QPointF(15, -5));
            } else if (change.startsWith("placed")) {
                for (int times = change == "placed twice" ? 2 : 1; times > 0; --times)
                    group->setPlacement(group->transform() * QTransform::fromTranslate(15, -5).scale(1.1, 0.9));
            } else if (change == "held" && !held) {
                held = new QGraphicsRectItem(QRectF(0, 0, 8, 8), group->allChildren.at(1));
                held->setPos(70, 20);
                held->setPen(Qt::NoPen);
                held->setBrush(Qt::green);
            }
            if (change.endsWith("asked"))
                group->sceneTransform();
            const QImage shown = canvas.picture();
            QCOMPARE(group->childItems(), children);
            QVERIFY(placedAsTheGroupHasThem());
            if (held) {
                const QPoint at = canvas.view.mapFromScene(held->mapToScene(QPointF(4, 4)));
                QCOMPARE(shown.pixelColor(at), QColor(Qt::green));
            }
        }
    }

    void thumbnailDrawnAsOnePathLooksTheSame()
    {
        for (quint32 seed = 1; seed <= 5; ++seed) {
            QRandomGenerator first(seed), second(seed);
            std::unique_ptr<MV_GroupItem> asOne(createGroupFromPaths(randomOutlines(first, 80), "g", QTransform()));
            std::unique_ptr<MV_GroupItem> byChild(createGroupFromPaths(randomOutlines(second, 80), "g", QTransform()));
            for (MV_GroupItem *group : {asOne.get(), byChild.get()})
                group->setPlotMode(2);
            auto *drawing = static_cast<MV_DrawingItem *>(byChild->allChildren.at(3));
            drawing->setPath(drawing->path());
            for (const QPixmap *pictures : {&asOne->thumbnail(), &asOne->selectedThumbnail(), &asOne->hoverThumbnail()})
                QVERIFY(!pictures->isNull());
            QCOMPARE(asOne->thumbnail().toImage(), byChild->thumbnail().toImage());
            QCOMPARE(asOne->selectedThumbnail().toImage(), byChild->selectedThumbnail().toImage());
            QCOMPARE(asOne->hoverThumbnail().toImage(), byChild->hoverThumbnail().toImage());
        }
    }

    // A click on a drawing that its group draws selects the group, as a click on any
    // child does.
    void aClickOnADrawingSelectsItsGroup()
    {
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths({modeltest::rectPath(10, 10, 30, 30), modeltest::rectPath(60, 60, 20, 20)},
                                                   "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        canvas.doc.scene->clearSelection();
        QVERIFY(group->drawsChildren());
        const QPoint onOutline = canvas.view.mapFromScene(QPointF(10, 25));
        QTest::mouseClick(canvas.view.viewport(), Qt::LeftButton, Qt::NoModifier, onOutline);
        QVERIFY(group->isSelected());
        QCOMPARE(canvas.doc.scene->selectionList, QList<QGraphicsItem *>{group});
        QVERIFY(!group->allChildren.first()->isSelected());
    }

    // Pictures made outside a view (the library's, the layers tree's) show each drawing
    // once.
    void picturesOutsideAViewDrawEachChildOnce()
    {
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths({modeltest::rectPath(10, 10, 30, 30)}, "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        QVERIFY(group->drawsChildren());
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        MV_PlotObject::paintItemAndChildren(group, &painter, &option);
        painter.end();
        // Drawn once: an edge drawn twice would not show the pen's own colour.
        QVERIFY(image.pixelColor(10, 25) == QColor(245, 75, 75) || image.pixelColor(9, 25) == QColor(245, 75, 75));
    }

    // A group whose drawing would hold a frame too long shows a picture of its drawings
    // drawn by a worker, laid on the view: the very pixels the drawings give drawn
    // straight onto it, but for blending noise.
    void aLargeGroupShowsAPictureOfItsDrawings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("cutByTheView");
        QTest::newRow("outline drawings") << QString() << false;
        // Drawn by the worker as one stroke of the combined path.
        QTest::newRow("outline drawings, their combined path made") << "united" << false;
        QTest::newRow("zoomed in, the combined path made") << "united zoom" << true;
        QTest::newRow("a hidden drawing, the combined path made") << "united hide" << false;
        QTest::newRow("filled drawings") << "fill" << false;
        QTest::newRow("fill and outline") << "both" << false;
        QTest::newRow("a hidden drawing") << "hide" << false;
        QTest::newRow("filled drawings among outlines") << "some filled" << false;
        QTest::newRow("holes") << "holes" << false;
        QTest::newRow("zoomed in on a corner") << "zoom" << true;
        QTest::newRow("a turned and scaled group") << "turn" << true;
        QTest::newRow("a group partly off the view") << "off" << true;
        // A picture of many elements is drawn in layers side by side, laid over each other.
        QTest::newRow("outline drawings, in layers") << "in layers" << false;
        QTest::newRow("fill and outline, in layers") << "both in layers" << false;
        QTest::newRow("filled drawings among outlines, in layers") << "some filled in layers" << false;
        QTest::newRow("a turned and scaled group, in layers") << "turn in layers" << true;
        // An import's combined path comes in runs, drawn side by side.
        QTest::newRow("the combined path in runs") << "united runs" << false;
        QTest::newRow("the combined path in runs, in layers") << "united runs in layers" << false;
    }
    void aLargeGroupShowsAPictureOfItsDrawings()
    {
        QFETCH(QString, setting);
        QFETCH(bool, cutByTheView);
        const qint64 elementsPerLayer = grouppicture::elementsPerLayer();
        const auto restoreLayers = qScopeGuard([elementsPerLayer] { grouppicture::setElementsPerLayer(elementsPerLayer); });
        int layers = 1;
        if (setting.endsWith("in layers")) {
            setting.chop(int(qstrlen("in layers")));
            setting = setting.trimmed();
            grouppicture::setElementsPerLayer(1);
            layers = grouppicture::pictureLayers(1000000, 80);
            QVERIFY(layers > 1);
        }
        for (quint32 seed = 1; seed <= 3; ++seed) {
            QRandomGenerator random(seed);
            Canvas canvas;
            MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
            group->setPlotMode(setting == "fill" ? 1 : setting == "both" || setting == "holes" ? 3 : 2);
            canvas.doc.scene->addPlotObject(group);
            if (setting == "united runs") {
                QVector<MV_GroupItem::PathRun> runs(3);
                QPainterPath united;
                const int n = group->allChildren.size();
                for (int i = 0; i < n; ++i) {
                    const QPainterPath path = group->allChildren.at(i)->mapToParent(group->allChildren.at(i)->path());
                    runs[i * 3 / n].path.addPath(path);
                    united.addPath(path);
                }
                for (MV_GroupItem::PathRun &run : runs)
                    run.bounds = run.path.controlPointRect();
                group->offerUnitedPath(runs, group->pathsVersion());
                QVERIFY(group->hasUnitedPath());
                QVERIFY(group->unitedPath() == united);
            } else if (setting.startsWith("united")) {
                group->unitedPath();
                QVERIFY(group->hasUnitedPath());
            }
            if (setting.endsWith("hide")) {
                group->allChildren.at(7)->setVisible(false);
            } else if (setting == "some filled") {
                for (int i = 0; i < 80; i += 5)
                    group->allChildren.at(i)->setPlotMode(1);
            } else if (setting == "holes") {
                for (int i = 0; i < 80; i += 3) {
                    auto *drawing = static_cast<MV_DrawingItem *>(group->allChildren.at(i));
                    drawing->isHole = 1;
                    drawing->applyPlotModeStyle();
                }
            } else if (setting.endsWith("zoom")) {
                canvas.view.fitInView(QRectF(0, 0, 20, 20), Qt::KeepAspectRatio);
            } else if (setting == "turn") {
                group->setTransform(QTransform().translate(50, 0).rotate(30).scale(1.3, 0.8));
            } else if (setting == "off") {
                canvas.view.centerOn(QPointF(100, 90));
            }
            const PictureBudget pictures(0);
            const QImage shown = canvas.settledPicture();
            QVERIFY(group->drewPicture());
            const QImage straight = canvas.pictureDrawnStraight();
            QVERIFY(!group->drewPicture());
            QVERIFY2(unlike(shown, straight, cutByTheView, layers).isEmpty(),
                     qPrintable(QStringLiteral("seed %1: %2")
                                    .arg(seed)
                                    .arg(unlike(shown, straight, cutByTheView, layers))));
        }
    }

    // A picture asked for while a worker makes the group's combined path waits for it, no
    // drawing's path taken meanwhile, and is then drawn from its runs; a change of the
    // drawings meanwhile ends the wait, and the picture shows them as they are.
    void aPictureWaitsForTheCombinedPathComing()
    {
        for (const bool changed : {false, true}) {
            QRandomGenerator random(6);
            Canvas canvas;
            MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
            group->setPlotMode(2);
            canvas.doc.scene->addPlotObject(group);
            QVector<MV_GroupItem::PathRun> runs(2);
            const int n = group->allChildren.size();
            for (int i = 0; i < n; ++i)
                runs[i * 2 / n].path.addPath(group->allChildren.at(i)->mapToParent(group->allChildren.at(i)->path()));
            for (MV_GroupItem::PathRun &run : runs)
                run.bounds = run.path.controlPointRect();
            const quint64 version = group->pathsVersion();
            group->expectUnitedPath();
            const PictureBudget pictures(0);
            canvas.picture();
            QTest::qWait(50);
            QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
            QVERIFY(!group->hasUnitedPath());
            if (changed)
                changeGatheredDrawings(group, "path");
            group->offerUnitedPath(runs, version);
            QCOMPARE(group->hasUnitedPath(), !changed);
            const QImage shown = canvas.settledPicture();
            QVERIFY(group->drewPicture());
            const QImage straight = canvas.pictureDrawnStraight();
            QVERIFY2(unlike(shown, straight, false, 1).isEmpty(), qPrintable(unlike(shown, straight, false, 1)));
        }
    }

    // Each change shows: the picture is drawn again and shows the group as it now is.
    void changesReachTheScreenThroughThePicture_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cutByTheView");
        QTest::newRow("a drawing's path") << "path" << false;
        QTest::newRow("a drawing's path past the group") << "path out" << false;
        QTest::newRow("a hidden drawing") << "hide" << false;
        QTest::newRow("the group moved") << "move" << true;
        QTest::newRow("the theme") << "theme" << false;
        QTest::newRow("the plot mode") << "mode" << false;
        QTest::newRow("a zoom") << "zoom" << true;
        QTest::newRow("a pan by whole pixels") << "pan" << true;
        QTest::newRow("a drawing selected") << "select" << false;
    }
    void changesReachTheScreenThroughThePicture()
    {
        QFETCH(QString, change);
        QFETCH(bool, cutByTheView);
        QRandomGenerator random(4);
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
        group->setPlotMode(3);
        auto *hole = static_cast<MV_DrawingItem *>(group->allChildren.at(7));
        hole->setPath(modeltest::rectPath(60, 60, 25, 25));
        hole->isHole = 1;
        hole->applyPlotModeStyle();
        canvas.doc.scene->addPlotObject(group);
        const PictureBudget pictures(0);
        const QImage before = canvas.settledPicture();
        QVERIFY(group->drewPicture());

        const QColor themeColor = themeItemColor;
        auto *drawing = static_cast<MV_DrawingItem *>(group->allChildren.last());
        if (change == "path") {
            drawing->setPath(modeltest::rectPath(20, 20, 40, 30));
        } else if (change == "path out") {
            const QRectF area = group->boundingRect();
            drawing->setPath(modeltest::rectPath(area.right() - 10, area.bottom() - 10, 14, 12));
        } else if (change == "hide") {
            drawing->setVisible(false);
        } else if (change == "move") {
            group->setPos(7.3, 4.1);
        } else if (change == "theme") {
            themeItemColor = QColor(255, 255, 255);
            group->setPlotMode(group->plotMode);
        } else if (change == "mode") {
            group->setPlotMode(2);
        } else if (change == "zoom") {
            canvas.view.scale(1.15, 1.15);
        } else if (change == "pan") {
            QScrollBar *bar = canvas.view.horizontalScrollBar();
            bar->setValue(bar->value() + 37);
            // The picture reaches past the view: it is laid again, without drawing it anew.
            canvas.picture();
            QVERIFY(group->drewPicture());
            QCOMPARE(grouppicture::rendersInFlight(), 0);
        } else if (change == "select") {
            drawing->setFlag(QGraphicsItem::ItemIsSelectable, true);
            drawing->setSelected(true);
        }
        const QImage after = canvas.settledPicture();
        // A selected drawing draws itself, and so do the others from then on.
        QCOMPARE(group->drewPicture(), change != "select");
        const QImage straight = canvas.pictureDrawnStraight();
        themeItemColor = themeColor;
        QCOMPARE(unlike(after, straight, cutByTheView), QString());
        QVERIFY(differenceOf(after, before).pixels > 0);
    }

    // Until the worker is done the view shows the picture it has, scaled, rather than
    // nothing or a frame that holds the window up.
    void whileAPictureIsDrawnTheViewShowsTheOldOne()
    {
        QRandomGenerator random(5);
        Canvas canvas;
        const QImage empty = canvas.picture();
        MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
        group->setPlotMode(3);
        canvas.doc.scene->addPlotObject(group);
        const PictureBudget pictures(0);
        canvas.settledPicture();
        canvas.view.scale(1.15, 1.15);
        const QImage meanwhile = canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
        QVERIFY(!group->drewPicture());
        const QImage straight = canvas.pictureDrawnStraight();
        // Most of what the drawings cover shows already, a little blurred.
        QVERIFY(differenceOf(meanwhile, empty).pixels > differenceOf(straight, empty).pixels * 9 / 10);
        QVERIFY(differenceOf(meanwhile, straight).pixels > 0);
        QCOMPARE(unlike(canvas.settledPicture(), straight, true), QString());
        QVERIFY(group->drewPicture());
    }

    // Strokes of many drawings that nothing else holds any more are freed by a picture
    // worker, not by whoever lets go of them (a change of a large scene's drawings, the close
    // of its document); fewer, or strokes held elsewhere too, go as before.
    void strokesOfManyDrawingsAreFreedByAWorker_data()
    {
        QTest::addColumn<int>("drawings");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("many") << grouppicture::StrokesFreedByAWorker << false;
        QTest::newRow("fewer") << grouppicture::StrokesFreedByAWorker - 1 << false;
        QTest::newRow("many, held elsewhere") << grouppicture::StrokesFreedByAWorker << true;
    }
    void strokesOfManyDrawingsAreFreedByAWorker()
    {
        QFETCH(int, drawings);
        QFETCH(bool, heldElsewhere);
        auto strokes = std::make_shared<PictureStrokes>();
        for (int i = 0; i < drawings; ++i)
            strokes->add(modeltest::rectPath(i, 0, 1, 1), QRectF(i, 0, 1, 1), QPen(Qt::black), Qt::NoBrush);
        const std::weak_ptr<const PictureStrokes> watched = strokes;
        std::shared_ptr<const PictureStrokes> elsewhere = heldElsewhere ? strokes : nullptr;
        // The workers are busy until the strokes have been let go.
        {
            HeldWorkers held;
            grouppicture::letGo(std::move(strokes));
            const bool byAWorker = drawings >= grouppicture::StrokesFreedByAWorker && !heldElsewhere;
            QCOMPARE(!watched.expired(), byAWorker || heldElsewhere);
        }
        elsewhere.reset();
        QVERIFY(watched.expired());
    }

    // At its real size a drawing of tens of thousands of drawings shows from a picture;
    // a small one is drawn as before, straight onto the view, with no picture made.
    void onlyLargeGroupsShowPictures_data()
    {
        QTest::addColumn<int>("drawings");
        QTest::addColumn<bool>("picture");
        QTest::newRow("80 drawings") << 80 << false;
        QTest::newRow("60000 drawings") << 60000 << true;
    }
    void onlyLargeGroupsShowPictures()
    {
        QFETCH(int, drawings);
        QFETCH(bool, picture);
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths(gridOfLines(drawings), "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight() > 0, picture);
        canvas.settledPicture();
        QCOMPARE(group->drewPicture(), picture);
    }

    // What drawing the part of a group that shows through a view costs, as the map of
    // its costs tells it, follows the share of its drawings that show there: none
    // beside the group, those under the view zoomed in or cut by its edge. A turned view
    // is taken as the rectangle around it, and may cost up to twice as much.
    void theCostOfTheShownPartFollowsTheDrawingsShown_data()
    {
        QTest::addColumn<QTransform>("toDevice");
        QTest::addColumn<double>("largerBy");
        QTest::newRow("all of it") << QTransform::fromScale(8, 8) << 1.0;
        QTest::newRow("a quarter") << QTransform::fromScale(16, 16) << 1.0;
        QTest::newRow("the bottom right quarter") << QTransform::fromScale(16, 16).translate(-50, -40) << 1.0;
        QTest::newRow("a narrow strip") << QTransform::fromScale(8, 80).translate(0, -50.3) << 1.0;
        QTest::newRow("a corner cut by the view") << QTransform::fromTranslate(900, 700).scale(6, 6) << 1.0;
        QTest::newRow("beside the group") << QTransform::fromTranslate(-2000, 0).scale(5, 5) << 1.0;
        QTest::newRow("a turned view") << QTransform::fromTranslate(500, 0).rotate(30).scale(20, 20) << 2.0;
    }
    void theCostOfTheShownPartFollowsTheDrawingsShown()
    {
        QFETCH(QTransform, toDevice);
        QFETCH(double, largerBy);
        // A triangle of lines, above the diagonal of their 100 x 80 mm, away from the
        // group's origin: where the drawings lie matters.
        QList<QPainterPath> lines = gridOfLines(50000);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QPainterPath &line) {
                                       const QPointF at = line.elementAt(0);
                                       return at.y() / 80 > at.x() / 100;
                                   }),
                    lines.end());
        for (QPainterPath &line : lines)
            line.translate(-30, 15);
        std::unique_ptr<MV_GroupItem> group(createGroupFromPaths(lines, "g", QTransform()));
        const QRect device(0, 0, 1000, 800);
        const grouppicture::DirectCostMap map(group.get());
        int shown = 0;
        for (const QPainterPath &line : lines)
            shown += toDevice.mapRect(line.boundingRect()).intersects(device);
        const double exact = double(shown) / lines.size();
        for (const grouppicture::Engine engine : {grouppicture::Engine::Raster, grouppicture::Engine::OpenGL}) {
            const double none = map.cost(engine, QTransform::fromTranslate(-1e6, 0), device);
            const double all = map.total(engine);
            const double part = (map.cost(engine, toDevice, device) - none) / (all - none);
            QVERIFY2(part >= exact * 0.9 - 0.005 && part <= exact * 1.1 * largerBy + 0.005,
                     qPrintable(QStringLiteral("%1 of the drawings show, the map tells %2").arg(exact).arg(part)));
        }
    }

    // What the pictures need gathered in the GUI thread is gathered a step per turn of
    // the event loop, so that the window repaints between the steps; a step whose owner
    // has gone is left out.
    void stepsAskedForTogetherRunOnePerTurn()
    {
        QStringList ran;
        QObject first, second;
        auto *gone = new QObject;
        grouppicture::runInTurn(&first, [&ran] { ran << "first"; });
        grouppicture::runInTurn(gone, [&ran] { ran << "gone"; });
        grouppicture::runInTurn(&second, [&ran] { ran << "second"; });
        delete gone;
        QCOMPARE(ran, QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(ran, QStringList{"first"});
        QCoreApplication::processEvents();
        QCOMPARE(ran, (QStringList{"first", "second"}));
        QCoreApplication::processEvents();
        QCOMPARE(ran, (QStringList{"first", "second"}));
    }

    // A timer that came due during a long step runs before the next step: the steps are
    // turns of their own for the window's timers too, not only for its repaints.
    void timersDueDuringAStepRunBeforeTheNext()
    {
        QStringList ran;
        QObject owner;
        QTimer ticker;
        ticker.setSingleShot(true);
        connect(&ticker, &QTimer::timeout, [&ran] { ran << "tick"; });
        ticker.start(10);
        grouppicture::runInTurn(&owner, [&ran] {
            ran << "first";
            QThread::msleep(30);
        });
        grouppicture::runInTurn(&owner, [&ran] { ran << "second"; });
        for (int turn = 0; turn < 100 && ran.size() < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(ran, (QStringList{"first", "tick", "second"}));
    }

    // A group that goes while its picture is being drawn leaves nothing behind.
    void aGroupGoneWhileItsPictureIsDrawn()
    {
        QRandomGenerator random(6);
        Canvas canvas;
        QPointer<MV_GroupItem> group = createGroupFromPaths(randomOutlines(random, 4000), "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        const PictureBudget pictures(0);
        canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        // The worker is given the drawings in the next turn of the event loop, and draws.
        QCoreApplication::processEvents();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        canvas.doc.scene->removeItem(group);
        delete group;
        QCOMPARE(grouppicture::rendersInFlight(), 0);
        QCOMPARE(grouppicture::viewPicturesInFlight(), 0);
        QVERIFY(QTest::qWaitFor([] { return grouppicture::workers()->activeThreadCount() == 0; }, 10000));
        QCoreApplication::processEvents();
    }

    // A large group's thumbnails are drawn by a worker, the very pictures the GUI thread
    // draws (hidden drawings too, each in the look it had when they were due); until a
    // new look is drawn the row keeps showing the old one.
    void largeGroupThumbnailsDrawnByAWorkerLookTheSame()
    {
        for (quint32 seed = 1; seed <= 3; ++seed) {
            QRandomGenerator first(seed), second(seed);
            std::unique_ptr<MV_GroupItem> elsewhere(createGroupFromPaths(randomOutlines(first, 80), "g", QTransform()));
            std::unique_ptr<MV_GroupItem> here(createGroupFromPaths(randomOutlines(second, 80), "g", QTransform()));
            for (MV_GroupItem *group : {elsewhere.get(), here.get()})
                group->allChildren.at(5)->setVisible(false);
            for (const int mode : {2, 3, 1}) {
                for (MV_GroupItem *group : {elsewhere.get(), here.get()}) {
                    group->setPlotMode(mode);
                    if (mode == 1) {
                        // A look given without the drawing's own thumbnails redrawn.
                        auto *drawing = static_cast<MV_DrawingItem *>(group->allChildren.at(9));
                        drawing->isHole = 1;
                        drawing->applyPlotModeStyle();
                        group->updateThumbnails();
                    }
                }
                QImage drawnHere[3] = {here->thumbnail().toImage(), here->selectedThumbnail().toImage(),
                                       here->hoverThumbnail().toImage()};
                const PictureBudget pictures(0);
                const QPixmap old = elsewhere->thumbnail();
                QCOMPARE(grouppicture::rendersInFlight(), 1);
                // Thumbnails show in the layers tree, in no view.
                QCOMPARE(grouppicture::viewPicturesInFlight(), 0);
                QCOMPARE(old.isNull(), mode == 2);
                QVERIFY(old.toImage() != drawnHere[0]);
                QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
                QCOMPARE(elsewhere->thumbnail().toImage(), drawnHere[0]);
                QCOMPARE(elsewhere->selectedThumbnail().toImage(), drawnHere[1]);
                QCOMPARE(elsewhere->hoverThumbnail().toImage(), drawnHere[2]);
                QVERIFY(!drawnHere[0].isNull());
            }
        }
    }

    // A group about to show has its picture drawn before the view's first paint: the very
    // picture that paint lays, asking for no other.
    void aPictureDrawnBeforeTheFirstPaintIsTheOneItLays_data()
    {
        QTest::addColumn<bool>("raster");
        QTest::newRow("raster canvas") << true;
        QTest::newRow("OpenGL canvas") << false;
    }
    void aPictureDrawnBeforeTheFirstPaintIsTheOneItLays()
    {
        QFETCH(bool, raster);
        Canvas canvas(raster);
        MV_GroupItem *group = createGroupFromPaths(gridOfLines(4000), "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        const PictureBudget pictures(0);
        // No paint comes first: the view shows nothing until the grab below.
        canvas.view.viewport()->setUpdatesEnabled(false);
        group->preparePicture(canvas.view.viewport(), canvas.view.viewportTransform(), canvas.view.renderHints());
        QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
        QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
        QTest::qWait(50);
        canvas.view.viewport()->setUpdatesEnabled(true);
        const QImage shown = canvas.picture();
        QVERIFY(group->drewPicture());
        QCOMPARE(grouppicture::rendersInFlight(), 0);
        QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), false), QString());
    }

    // Thumbnails asked for while a view's picture is being drawn are drawn after it, the
    // same; or after a few frames when the picture takes longer; or after all when that
    // picture goes unfinished (its document closed).
    void thumbnailsAskedForWhileAViewPictureIsDrawnComeAfterIt_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("drawn") << "drawn";
        QTest::newRow("held past the wait") << "held";
        QTest::newRow("its document closed") << "closed";
    }
    void thumbnailsAskedForWhileAViewPictureIsDrawnComeAfterIt()
    {
        QFETCH(QString, picture);
        QRandomGenerator first(7), second(7);
        std::unique_ptr<MV_GroupItem> elsewhere(createGroupFromPaths(randomOutlines(first, 80), "g", QTransform()));
        std::unique_ptr<MV_GroupItem> here(createGroupFromPaths(randomOutlines(second, 80), "g", QTransform()));
        const QImage drawnHere = here->thumbnail().toImage();
        auto canvas = std::make_unique<Canvas>();
        addDrawings(*canvas, gridOfLines(4000), 2);
        const PictureBudget pictures(0);
        std::optional<HeldWorkers> held;
        if (picture == "held")
            held.emplace();
        canvas->picture();
        QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
        elsewhere->thumbnail();
        QCOMPARE(grouppicture::rendersInFlight(), 2);
        if (picture == "held") {
            QTest::qWait(300);
            QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
            held->letGo();
        } else if (picture == "closed") {
            canvas->view.setScene(nullptr);
            canvas->doc.scene.reset();
            QCOMPARE(grouppicture::viewPicturesInFlight(), 0);
        }
        QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
        QCOMPARE(elsewhere->thumbnail().toImage(), drawnHere);
        QVERIFY(!drawnHere.isNull());
    }

    // A large group's drawings are gathered for its picture a part per turn of the event
    // loop; a change meanwhile to drawings already gathered has them gathered again, and
    // the picture shows the group as it now is.
    void changesWhileThePictureIsGatheredShow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a gathered drawing's path") << "path";
        QTest::newRow("the plot mode") << "mode";
        QTest::newRow("a gathered drawing deleted") << "delete";
    }
    void changesWhileThePictureIsGatheredShow()
    {
        QFETCH(QString, change);
        Canvas canvas;
        // Each line on pixels of its own, so that one changed shows.
        QList<QPainterPath> lines;
        for (int i = 0; i < 1000; ++i) {
            QPainterPath line;
            line.moveTo((i % 40) * 2.5, (i / 40) * 2.5);
            line.lineTo((i % 40) * 2.5 + 1.5, (i / 40) * 2.5 + 1);
            lines << line;
        }
        MV_GroupItem *group = createGroupFromPaths(lines, "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        const PictureBudget pictures(0);
        const ShortestParts parts;
        canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        // The first part is gathered in the next turn, the rest in later ones.
        QCoreApplication::processEvents();
        changeGatheredDrawings(group, change);
        const QImage shown = canvas.settledPicture();
        QVERIFY(group->drewPicture());
        QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), false), QString());
    }

    // So are they for its thumbnails: a change meanwhile shows in the thumbnails drawn by
    // the worker, the pictures the GUI thread draws of the group as it now is.
    void changesWhileTheThumbnailsAreGatheredShow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a gathered drawing's path") << "path";
        QTest::newRow("the plot mode") << "mode";
        QTest::newRow("a gathered drawing deleted") << "delete";
    }
    void changesWhileTheThumbnailsAreGatheredShow()
    {
        QFETCH(QString, change);
        QRandomGenerator first(12), second(12);
        std::unique_ptr<MV_GroupItem> elsewhere(createGroupFromPaths(randomOutlines(first, 1000), "g", QTransform()));
        std::unique_ptr<MV_GroupItem> here(createGroupFromPaths(randomOutlines(second, 1000), "g", QTransform()));
        QImage drawnElsewhere;
        {
            const PictureBudget pictures(0);
            const ShortestParts parts;
            QVERIFY(elsewhere->thumbnail().isNull());
            QCOMPARE(grouppicture::rendersInFlight(), 1);
            QCoreApplication::processEvents();
            changeGatheredDrawings(elsewhere.get(), change);
            // Drawn by a worker again while the one under way was of a look gone by.
            for (int i = 0; i < 3 && drawnElsewhere.isNull(); ++i) {
                QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
                drawnElsewhere = elsewhere->thumbnail().toImage();
            }
            QCOMPARE(grouppicture::rendersInFlight(), 0);
        }
        changeGatheredDrawings(here.get(), change);
        const PictureBudget unlimited(1e300);
        QCOMPARE(drawnElsewhere, here->thumbnail().toImage());
    }

    // A group of tens of thousands of drawings freed a slice at a time while its thumbnails are
    // being gathered a part per turn: the gathering starts over from the group as it then is
    // before any member goes, and reads none that has gone (an address-sanitized build tells).
    void aGroupFreedWhileItsThumbnailsAreGathered_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("deleted, then let go by the history") << "history";
        QTest::newRow("its document closed") << "closed";
    }
    void aGroupFreedWhileItsThumbnailsAreGathered()
    {
        QFETCH(QString, way);
        auto doc = std::make_unique<modeltest::Document>();
        QRandomGenerator random(21);
        QPointer<MV_GroupItem> group = createGroupFromPaths(randomOutlines(random, 60000), "g", QTransform());
        doc->scene->addPlotObject(group);
        const QPointer<MV_PlotObject> firstMember = group->allChildren.first();
        const QPointer<MV_PlotObject> lastMember = group->allChildren.last();
        const PictureBudget pictures(0);
        const ShortestParts parts;
        QVERIFY(group->thumbnail().isNull());
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        // A few parts gathered, far from all.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        int partlyFreed = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (group && !firstMember && lastMember)
                ++partlyFreed;
        });
        watch.start(0);
        if (way == "history") {
            doc->scene->deleteItem(group);
            doc->scene->undoStack->clear();
        } else {
            new SceneTeardown(doc->scene.release(), doc->tree.release());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!group, 60000);
        watch.stop();
        QVERIFY(partlyFreed > 0);
        QVERIFY(!lastMember);
        QTRY_COMPARE_WITH_TIMEOUT(grouppicture::rendersInFlight(), 0, 10000);
        QVERIFY(QTest::qWaitFor([] { return grouppicture::workers()->activeThreadCount() == 0; }, 10000));
    }

    // A large group's costs are worked out a part per turn, guessed until then; a change
    // of its drawings meanwhile has them worked out again: the costs worked out at once.
    void costsWorkedOutInPartsAreThoseOfTheDrawings()
    {
        QRandomGenerator random(13);
        Canvas canvas;
        MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 3000), "g", QTransform());
        group->setPlotMode(2);
        canvas.doc.scene->addPlotObject(group);
        const ShortestParts parts;
        const QTransform zoomed = QTransform::fromScale(16, 16);
        const QRect device(0, 0, 1000, 800);
        const double guessed = group->shownCost(grouppicture::Engine::Raster, zoomed, device);
        QCoreApplication::processEvents();
        for (int i = 0; i < 300; ++i)
            group->allChildren.at(i)->setVisible(false);
        for (int turn = 0; turn < 100; ++turn)
            QCoreApplication::processEvents();
        const grouppicture::DirectCostMap atOnce(group);
        for (const grouppicture::Engine engine : {grouppicture::Engine::Raster, grouppicture::Engine::OpenGL}) {
            QCOMPARE(group->shownCost(engine, zoomed, device), atOnce.cost(engine, zoomed, device));
            QCOMPARE(group->shownCost(engine, QTransform(), device), atOnce.cost(engine, QTransform(), device));
        }
        QVERIFY(guessed != atOnce.cost(grouppicture::Engine::Raster, zoomed, device));
    }

    // An imported group, whose combined path was made with it, has a worker stroke that path
    // once for the thumbnails of drawings all in one outline look: the very pictures the
    // GUI thread draws, hidden drawings too; a look of its own for one drawing has the
    // worker draw them one by one again.
    void importedGroupThumbnailsDrawnByAWorkerFromItsCombinedPath()
    {
        for (const bool ownLook : {false, true}) {
            QRandomGenerator first(4), second(4);
            std::unique_ptr<MV_GroupItem> elsewhere(createImportedGroup(randomOutlines(first, 80), "g"));
            std::unique_ptr<MV_GroupItem> here(createImportedGroup(randomOutlines(second, 80), "g"));
            for (MV_GroupItem *group : {elsewhere.get(), here.get()}) {
                group->attachChildren(QDeadlineTimer(QDeadlineTimer::Forever));
                group->allChildren.at(5)->setVisible(false);
                if (ownLook) {
                    auto *drawing = static_cast<MV_DrawingItem *>(group->allChildren.at(9));
                    drawing->isHole = 1;
                    drawing->applyPlotModeStyle();
                    group->updateThumbnails();
                }
            }
            const QImage drawnHere[3] = {here->thumbnail().toImage(), here->selectedThumbnail().toImage(),
                                         here->hoverThumbnail().toImage()};
            const PictureBudget pictures(0);
            QVERIFY(elsewhere->thumbnail().isNull());
            QCOMPARE(grouppicture::rendersInFlight(), 1);
            QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
            QCOMPARE(elsewhere->thumbnail().toImage(), drawnHere[0]);
            QCOMPARE(elsewhere->selectedThumbnail().toImage(), drawnHere[1]);
            QCOMPARE(elsewhere->hoverThumbnail().toImage(), drawnHere[2]);
            QVERIFY(!drawnHere[0].isNull());
        }
    }

    // A group hears of its drawings hidden or shown again, and of nothing when Qt tells each
    // drawing that joins a scene that it shows as it did: that threw away an imported
    // group's costs, worked out as it showed, once its last drawings had joined it.
    void drawingsToldTheyShowAsTheyDidTellTheirGroupNothing()
    {
        struct CountingGroup : MV_GroupItem {
            using MV_GroupItem::MV_GroupItem;
            int told = 0;
            void memberChanged(MV_PlotObject *member, bool pathChanged) override
            {
                ++told;
                MV_GroupItem::memberChanged(member, pathChanged);
            }
        };
        modeltest::Document doc;
        auto *group = new CountingGroup({modeltest::rectItem(0, 0, 5, 5), modeltest::rectItem(10, 0, 5, 5)},
                                        QStringLiteral("g"), QTransform());
        doc.scene->addPlotObject(group);
        QCoreApplication::processEvents(); // Qt's polish of the items that joined the scene
        QCOMPARE(group->told, 0);
        MV_PlotObject *first = group->allChildren.first();
        first->setVisible(false);
        QCOMPARE(group->told, 1);
        first->setVisible(true);
        QCOMPARE(group->told, 2);
        // Hidden and shown with their group, each drawing tells.
        group->setVisible(false);
        QCOMPARE(group->told, 4);
        group->setVisible(true);
        QCOMPARE(group->told, 6);
        // One that joins hidden with its group shows once the group does.
        group->setVisible(false);
        auto *late = modeltest::rectItem(20, 0, 5, 5);
        group->adoptItems({late}, MV_GroupItem::AttachNow);
        QCoreApplication::processEvents();
        const int before = group->told;
        group->setVisible(true);
        QCOMPARE(group->told, before + 3);
    }

    // Groups each cheap enough to draw straight in a frame share it: in one paint of a
    // view only as many draw straight as fit in a frame together, the others show
    // pictures, and the view looks the same.
    void groupsInOneViewShareAFrame()
    {
        Canvas canvas;
        QList<MV_GroupItem *> groups;
        for (int i = 0; i < 3; ++i) {
            QRandomGenerator random(9);
            MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
            group->setPlotMode(2);
            canvas.doc.scene->addPlotObject(group);
            // Side by side: pictures of groups laid over each other blend a little otherwise.
            group->setTransform(QTransform::fromScale(0.3, 0.3));
            group->setPos(i * 35, 0);
            groups << group;
        }
        const double cost = groups.first()->drawingCosts().total(grouppicture::Engine::Raster);
        const PictureBudget pictures(1.5 * cost);
        const QImage shown = canvas.settledPicture();
        QCOMPARE(groups.at(0)->drewPicture(), false);
        QCOMPARE(groups.at(1)->drewPicture(), true);
        QCOMPARE(groups.at(2)->drewPicture(), true);
        // So small, the outlines blend in a pixel or two.
        QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), true), QString());
        QVERIFY(differenceOf(shown, Canvas().picture()).pixels > 0);
    }

    // An OpenGL canvas draws straight at first only what stays within a frame even at the
    // cost of a first frame that draws more than the canvas ever drew; each straight frame
    // grows what the canvas may draw next. Each canvas grows apart; raster frames always
    // cost the same.
    void aFreshOpenGLCanvasDrawsStraightAsItGrows()
    {
        using grouppicture::Engine;
        const PictureBudget pictures(1000);
        QWidget canvas, other;
        auto straight = [](QWidget *on, Engine engine, double microseconds) {
            const bool drawn = grouppicture::drawsStraightOn(on, engine, microseconds);
            QCoreApplication::processEvents(); // the next turn starts afresh
            return drawn;
        };
        QCoreApplication::processEvents();
        QVERIFY(straight(&canvas, Engine::Raster, 900));
        QVERIFY(!straight(&canvas, Engine::OpenGL, 500));
        QVERIFY(straight(&canvas, Engine::OpenGL, 150));
        QVERIFY(straight(&canvas, Engine::OpenGL, 150));
        QVERIFY(straight(&canvas, Engine::OpenGL, 250));
        QVERIFY(straight(&canvas, Engine::OpenGL, 350));
        QVERIFY(straight(&canvas, Engine::OpenGL, 450));
        QVERIFY(!straight(&canvas, Engine::OpenGL, 700));
        QVERIFY(straight(&canvas, Engine::OpenGL, 450));
        QVERIFY(!straight(&other, Engine::OpenGL, 250));
        QVERIFY(straight(&other, Engine::Raster, 900));
    }

    // Thumbnails of groups each cheap enough for a frame are drawn at once only while
    // together they fit in one (many rows of a tree show in one paint); the rest are
    // drawn by a worker, the same pictures, and in a later turn at once again.
    void groupThumbnailsDrawnAtOnceShareAFrame()
    {
        std::vector<std::unique_ptr<MV_GroupItem>> groups;
        for (int i = 0; i < 4; ++i) {
            QRandomGenerator random(8);
            groups.emplace_back(createGroupFromPaths(randomOutlines(random, 80), "g", QTransform()));
        }
        const QImage expected = groups.back()->thumbnail().toImage();
        QCoreApplication::processEvents();
        const double cost = groups.front()->drawingCosts().total(grouppicture::Engine::Raster, true);
        const PictureBudget pictures(1.5 * cost);
        QCOMPARE(groups.at(0)->thumbnail().toImage(), expected);
        QVERIFY(groups.at(1)->thumbnail().isNull());
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000));
        QCOMPARE(groups.at(1)->thumbnail().toImage(), expected);
        QCOMPARE(groups.at(2)->thumbnail().toImage(), expected);
        QCOMPARE(grouppicture::rendersInFlight(), 0);
    }
};

VT_REGISTER_TEST(TestGroupDrawing);

// A document of many separate drawings, whose drawing would hold a frame too long, shows
// them from a picture drawn by a worker, laid below them while they leave themselves
// out: the pixels they give drawn one by one, but for blending noise.
class TestScenePicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // Each change shows once the picture is drawn again: it differs from the picture
    // before, and it is what the drawings drawn straight give.
    void manyDrawingsShowAPictureOfThem_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("cutByTheView");
        QTest::newRow("zoomed to fit") << QString() << false;
        QTest::newRow("zoomed in") << "zoom" << true;
        QTest::newRow("a hidden drawing") << "hide" << false;
        QTest::newRow("filled drawings") << "fill" << false;
        QTest::newRow("selected drawings") << "select" << false;
        QTest::newRow("a moved drawing") << "move" << false;
        QTest::newRow("a turned and stretched drawing") << "turn" << false;
        QTest::newRow("after an edit") << "path" << false;
        QTest::newRow("a drawing lowered") << "lower" << false;
        QTest::newRow("two drawings at one height") << "tie" << false;
        QTest::newRow("after undoing a delete") << "undo" << false;
        QTest::newRow("a drawing holding a mark of its own") << "mark" << false;
        QTest::newRow("two marks of the scene at one height") << "marks" << false;
    }
    void manyDrawingsShowAPictureOfThem()
    {
        QFETCH(QString, change);
        QFETCH(bool, cutByTheView);
        for (quint32 seed = 1; seed <= 3; ++seed) {
            QRandomGenerator random(seed);
            Canvas canvas;
            std::vector<std::unique_ptr<QGraphicsRectItem>> marks;
            const QList<MV_DrawingItem *> drawings = addDrawings(canvas, randomOutlines(random, 80), 3);
            const ScenePicture *picture = canvas.doc.scene->drawingsPicture();
            // The topmost, the one changed, in sight (the filled ones below it may be
            // hidden by others, and a random path may be empty).
            MV_DrawingItem *drawing = drawings.last();
            drawing->setPath(modeltest::rectPath(30, 30, 25, 15));
            if (change == "undo") {
                QList<MV_PlotObject *> deleted;
                for (int i = 10; i < 30; ++i)
                    deleted << drawings.at(i);
                canvas.doc.scene->deleteItems(deleted);
            }
            const PictureBudget pictures(0);
            const QImage before = canvas.settledPicture();
            QVERIFY(picture->drewPicture());
            if (change == "zoom") {
                canvas.view.fitInView(QRectF(0, 0, 20, 20), Qt::KeepAspectRatio);
            } else if (change == "hide") {
                drawing->setVisible(false);
            } else if (change == "fill") {
                for (int i = 0; i < drawings.size(); i += 3)
                    drawings.at(i)->setPlotMode(1);
            } else if (change == "select") {
                canvas.doc.scene->selectItems({drawings.at(3), drawing, drawings.at(40)});
            } else if (change == "move") {
                drawing->setTransform(QTransform::fromTranslate(9.3, -4.1), true);
            } else if (change == "turn") {
                drawing->setTransform(QTransform().rotate(25).scale(1.3, 0.7), true);
            } else if (change == "path") {
                // Past where the drawings lay before.
                drawing->setPath(modeltest::rectPath(-4, -4, 50, 30));
            } else if (change == "lower") {
                drawing->setZValue(-1);
            } else if (change == "tie") {
                // The one added later stays above.
                drawing->setZValue(drawings.at(1)->zValue());
            } else if (change == "undo") {
                canvas.doc.scene->undoStack->undo();
            } else if (change == "mark") {
                auto *mark = new QGraphicsRectItem(2, 2, 10, 6, drawing);
                mark->setBrush(Qt::red);
            } else if (change == "marks") {
                // Two overlapping marks at one height above the drawings: the one added later
                // lies above, though it takes the place in the scene's list of one that went.
                QGraphicsScene *scene = canvas.doc.scene.get();
                auto *gone = new QGraphicsRectItem(0, 0, 1, 1);
                scene->addItem(gone);
                scene->items(QPointF());
                for (const QColor &color : {QColor(Qt::red), QColor(Qt::blue)}) {
                    auto *mark = new QGraphicsRectItem(20 + marks.size() * 6, 20, 20, 20);
                    mark->setBrush(color);
                    mark->setZValue(1e6);
                    scene->addItem(mark);
                    marks.emplace_back(mark);
                    scene->items(QPointF());
                    if (gone) {
                        delete gone;
                        gone = nullptr;
                        scene->items(QPointF());
                    }
                }
            }
            const QImage shown = canvas.settledPicture();
            QVERIFY(picture->drewPicture());
            const QImage straight = canvas.pictureDrawnStraight();
            QVERIFY(!picture->drewPicture());
            QVERIFY2(unlike(shown, straight, cutByTheView).isEmpty(),
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(unlike(shown, straight, cutByTheView))));
            if (!change.isEmpty())
                QVERIFY(differenceOf(shown, before).pixels > 0);
        }
    }

    // The picture lies where the drawings shown lie, and follows them: Qt's index keeps an
    // item in every cell its rectangle covers, so one covering the whole scene would stand in
    // each of the 262,144 cells of a large document's index.
    void thePictureLiesWhereTheDrawingsLie()
    {
        QRandomGenerator random(3);
        Canvas canvas;
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, randomOutlines(random, 80), 3);
        const ScenePicture *picture = canvas.doc.scene->drawingsPicture();
        // In sight (a random path may be empty).
        MV_DrawingItem *moved = drawings.last();
        moved->setPath(modeltest::rectPath(30, 30, 25, 15));
        const PictureBudget pictures(0);
        auto drawingsBounds = [&] {
            QRectF bounds;
            for (const MV_DrawingItem *drawing : drawings) {
                if (drawing->isVisible())
                    bounds |= drawing->sceneBoundingRect();
            }
            return bounds;
        };
        auto pictureLiesAt = [&](const QRectF &place) {
            return canvas.doc.scene->items(place, Qt::IntersectsItemBoundingRect).contains(
                const_cast<ScenePicture *>(picture));
        };
        canvas.settledPicture();
        QVERIFY(picture->drewPicture());
        QCOMPARE(picture->boundingRect(), drawingsBounds());
        QVERIFY(pictureLiesAt(drawingsBounds()));
        QVERIFY(!pictureLiesAt(QRectF(500, 500, 10, 10)));
        // A drawing moved off and shown away from the others, and one hidden.
        moved->setTransform(QTransform::fromTranslate(300, 0), true);
        drawings.at(6)->setVisible(false);
        canvas.view.fitInView(drawingsBounds(), Qt::KeepAspectRatio);
        canvas.settledPicture();
        QVERIFY(picture->drewPicture());
        QCOMPARE(picture->boundingRect(), drawingsBounds());
        QVERIFY(pictureLiesAt(moved->sceneBoundingRect()));
    }

    // After a change the view shows the old picture, scaled where it was made for another
    // zoom, until the new one is drawn.
    void untilThePictureIsDrawnAgainTheOldOneShows()
    {
        QRandomGenerator random(5);
        Canvas canvas;
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, randomOutlines(random, 80), 3);
        drawings.last()->setPath(modeltest::rectPath(30, 30, 25, 15));
        const PictureBudget pictures(0);
        const QImage before = canvas.settledPicture();
        drawings.last()->setVisible(false);
        QCOMPARE(canvas.picture(), before);
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        QVERIFY(differenceOf(canvas.settledPicture(), before).pixels > 0);
    }

    // A view showing the picture still repaints when a drawing changes, also after the whole
    // scene was marked for a repaint (which makes the scene ignore single changes until a view
    // has painted it).
    void aViewShowingThePictureRepaintsForEachChange()
    {
        QRandomGenerator random(7);
        Canvas canvas;
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, randomOutlines(random, 80), 3);
        const PictureBudget pictures(0);
        canvas.settledPicture();
        QVERIFY(canvas.doc.scene->drawingsPicture()->drewPicture());
        PaintCount paints;
        canvas.view.viewport()->installEventFilter(&paints);
        canvas.doc.scene->update();
        QTRY_VERIFY(paints.count > 0);
        QTest::qWait(50);
        for (int i = 0; i < 3; ++i) {
            paints.count = 0;
            drawings.at(i)->setPlotMode(1);
            QTRY_VERIFY2(paints.count > 0, qPrintable(QStringLiteral("change %1").arg(i)));
        }
    }

    // An OpenGL canvas shows a few turns after its view. Changes made before it shows (the
    // drawings come, the view is fitted) are painted once it shows, and so is each change after.
    void aCanvasShownAfterItsViewRepaintsForEachChange()
    {
        QRandomGenerator random(11);
        const PictureBudget pictures(0);
        viewport::setOpenGLCanvasInSoftware(true);
        Canvas canvas(false);
        viewport::setOpenGLCanvasInSoftware(false);
        if (!qobject_cast<QOpenGLWidget *>(canvas.view.viewport()))
            QSKIP("no OpenGL canvas here");
        QVERIFY(!canvas.view.viewport()->isVisible());
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, randomOutlines(random, 80), 3);
        canvas.view.fitInView(QRectF(0, 0, 100, 100), Qt::KeepAspectRatio);
        QTRY_VERIFY(canvas.view.viewport()->isVisible());
        QTRY_VERIFY(canvas.doc.scene->drawingsPicture()->drewPicture());
        PaintCount paints;
        canvas.view.viewport()->installEventFilter(&paints);
        for (int i = 0; i < 3; ++i) {
            paints.count = 0;
            drawings.at(i)->setPlotMode(1);
            QTRY_VERIFY2(paints.count > 0, qPrintable(QStringLiteral("change %1").arg(i)));
            QTRY_VERIFY2(canvas.doc.scene->drawingsPicture()->drewPicture(), qPrintable(QStringLiteral("change %1").arg(i)));
        }
    }

    // Small scenes, scenes with other kinds of objects among the drawings and a scene
    // whose objects are being dragged draw as before, straight onto the view.
    void onlyManyPlainDrawingsShowAPicture_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("80 drawings") << 80 << QString() << false;
        QTest::newRow("20000 drawings") << 20000 << QString() << true;
        QTest::newRow("20000 drawings and a group") << 20000 << "group" << false;
        QTest::newRow("20000 drawings, one dragged") << 20000 << "drag" << false;
        QTest::newRow("20000 drawings, one half opaque") << 20000 << "opacity" << false;
        QTest::newRow("20000 drawings, one showing progress") << 20000 << "progress" << false;
        QTest::newRow("20000 drawings, then a group") << 20000 << "group later" << false;
        QTest::newRow("20000 drawings after a group came and went") << 20000 << "group gone" << true;
    }
    void onlyManyPlainDrawingsShowAPicture()
    {
        QFETCH(int, count);
        QFETCH(QString, setting);
        QFETCH(bool, shown);
        Canvas canvas;
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, gridOfLines(count), 2);
        if (setting == "group later") {
            canvas.settledPicture();
            QVERIFY(canvas.doc.scene->drawingsPicture()->drewPicture());
        }
        if (setting.startsWith("group")) {
            MV_GroupItem *group = createGroupFromPaths(gridOfLines(2), "g", QTransform());
            canvas.doc.scene->addPlotObject(group);
            if (setting == "group gone") {
                canvas.settledPicture();
                QVERIFY(!canvas.doc.scene->drawingsPicture()->drewPicture());
                canvas.doc.scene->removeItem(group);
                delete group;
            }
        } else if (setting == "drag") {
            drawings.first()->grabMouse();
        } else if (setting == "opacity") {
            drawings.at(7)->setOpacity(0.5);
        } else if (setting == "progress") {
            drawings.at(7)->onFillProgress(0, 10);
            QVERIFY(drawings.at(7)->hasProgress());
        }
        canvas.settledPicture();
        QCOMPARE(canvas.doc.scene->drawingsPicture()->drewPicture(), shown);
        if (setting == "drag")
            drawings.first()->ungrabMouse();
    }

    // A drawing deleted, or the whole document closed, while the picture is on the workers
    // leaves nothing behind, and the view then shows what is left.
    void aDrawingOrTheDocumentGoneWhileThePictureIsDrawn_data()
    {
        QTest::addColumn<bool>("wholeDocument");
        QTest::newRow("a drawing deleted") << false;
        QTest::newRow("the document closed") << true;
    }
    void aDrawingOrTheDocumentGoneWhileThePictureIsDrawn()
    {
        QFETCH(bool, wholeDocument);
        Canvas canvas;
        // Lines apart from each other: no blending of many edges in one pixel.
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, gridOfLines(4000), 2);
        const PictureBudget pictures(0);
        canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        // The workers are given the drawings in the next turn of the event loop; they are
        // kept busy until the change (a paint would take a picture already done).
        HeldWorkers held;
        QCoreApplication::processEvents();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        if (wholeDocument) {
            canvas.view.setScene(nullptr);
            canvas.doc.scene.reset();
            QCOMPARE(grouppicture::rendersInFlight(), 0);
        } else {
            delete drawings.at(5);
            held.letGo();
            const QImage shown = canvas.settledPicture();
            QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), false), QString());
        }
        held.letGo();
        QVERIFY(QTest::qWaitFor([] { return grouppicture::workers()->activeThreadCount() == 0; }, 10000));
        QCoreApplication::processEvents();
    }

    // A paint after the worker has finished the picture lays it, without waiting for the
    // notice of its end, which comes in a later turn.
    void aPaintLaysAPictureDoneBeforeItsNotice()
    {
        Canvas canvas;
        addDrawings(canvas, gridOfLines(4000), 2);
        const PictureBudget pictures(0);
        // The workers are held while the drawings are gathered, then draw the picture
        // with no turn of the event loop after it.
        HeldWorkers held;
        canvas.picture();
        QTest::qWait(100);
        held.letGo();
        held.workers->waitForDone();
        QCOMPARE(grouppicture::viewPicturesInFlight(), 1);
        const QImage shown = canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 0);
        QVERIFY(canvas.doc.scene->drawingsPicture()->drewPicture());
        QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), false), QString());
        // Its notice, come after all, changes nothing.
        QCoreApplication::processEvents();
        QCOMPARE(grouppicture::rendersInFlight(), 0);
        QCOMPARE(unlike(canvas.settledPicture(), shown, false), QString());
    }

    // The drawings are taken in a slice at a time (a document being opened does so), the
    // scene changing between two slices: what the picture then shows, and where it stands
    // for the drawings, is what a take-in at once gives. A mark of the scene among the
    // drawings, or a group, has them drawn straight.
    void drawingsTakenInASliceAtATime_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no change") << QString() << true;
        QTest::newRow("a drawing deleted") << "delete" << true;
        QTest::newRow("a drawing added") << "add" << true;
        QTest::newRow("a drawing hidden") << "hide" << true;
        QTest::newRow("a mark of the scene added and deleted") << "mark gone" << true;
        QTest::newRow("a mark of the scene among the drawings") << "mark" << false;
        QTest::newRow("a group added") << "group" << false;
    }
    void drawingsTakenInASliceAtATime()
    {
        QFETCH(QString, change);
        QFETCH(bool, shown);
        Canvas canvas;
        const PictureBudget pictures(0);
        MV_QGraphicsScene *scene = canvas.doc.scene.get();
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, gridOfLines(4000), 2);
        ScenePicture *picture = scene->drawingsPicture();
        // Each slice looks at a few hundred items however short it is.
        QVERIFY(!picture->takeInDrawings(QDeadlineTimer(0)));
        QVERIFY(!picture->takeInDrawings(QDeadlineTimer(0)));
        std::unique_ptr<QGraphicsRectItem> mark;
        if (change == "delete") {
            delete drawings.at(7);
        } else if (change == "add") {
            auto *drawing = new MV_DrawingItem(modeltest::rectPath(40, 40, 20, 10), "d", QTransform());
            drawing->setPlotMode(2);
            scene->addPlotObject(drawing);
        } else if (change == "hide") {
            drawings.at(7)->setVisible(false);
        } else if (change.startsWith("mark")) {
            // A mark of the scene tells nobody of its coming or going.
            mark.reset(new QGraphicsRectItem(0, 0, 10, 10));
            mark->setZValue(drawings.at(7)->zValue() + 0.5);
            scene->addItem(mark.get());
            if (change == "mark gone") {
                QVERIFY(!picture->takeInDrawings(QDeadlineTimer(0)));
                mark.reset();
            }
        } else if (change == "group") {
            scene->addPlotObject(createGroupFromPaths(gridOfLines(2), "g", QTransform()));
        }
        QElapsedTimer clock;
        clock.start();
        while (!picture->takeInDrawings(QDeadlineTimer(0)))
            QVERIFY(clock.elapsed() < 60000);
        const QRectF bounds = picture->pictureBounds();
        const double cost = picture->drawingCosts().total(grouppicture::Engine::Raster);
        const QImage seen = canvas.settledPicture();
        QCOMPARE(picture->drewPicture(), shown);
        QCOMPARE(unlike(seen, canvas.pictureDrawnStraight(), false), QString());
        // Taken in again at once.
        picture->drawingsChanged(true);
        QVERIFY(picture->takeInDrawings());
        QCOMPARE(picture->pictureBounds(), bounds);
        QCOMPARE(picture->drawingCosts().total(grouppicture::Engine::Raster), cost);
    }

    // The drawings are gathered for a picture a part per turn of the event loop, as a
    // group's are; a change meanwhile to a drawing gathered already has them gathered
    // again, and the picture shows the drawings as they now are.
    void changesWhileThePictureIsGatheredShow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a gathered drawing's path") << "path";
        QTest::newRow("a gathered drawing selected") << "select";
        QTest::newRow("a gathered drawing deleted") << "delete";
    }
    void changesWhileThePictureIsGatheredShow()
    {
        QFETCH(QString, change);
        Canvas canvas;
        const QList<MV_DrawingItem *> drawings = addDrawings(canvas, gridOfLines(4000), 2);
        const PictureBudget pictures(0);
        const ShortestParts parts;
        canvas.picture();
        QCOMPARE(grouppicture::rendersInFlight(), 1);
        // The first part is gathered in the next turn, the rest in later ones.
        QCoreApplication::processEvents();
        MV_DrawingItem *gathered = drawings.at(3);
        if (change == "path")
            gathered->setPath(modeltest::rectPath(10, 1, 30, 4));
        else if (change == "select")
            canvas.doc.scene->selectItems({gathered});
        else
            delete gathered;
        const QImage shown = canvas.settledPicture();
        QVERIFY(canvas.doc.scene->drawingsPicture()->drewPicture());
        QCOMPARE(unlike(shown, canvas.pictureDrawnStraight(), false), QString());
    }
};

VT_REGISTER_TEST(TestScenePicture);
#include "tst_groupdrawing.moc"
