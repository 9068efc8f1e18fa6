// A group's combined path, made when first asked for, and a group drawing its outline
// drawings as one path: both must give what the child-by-child way gave.
#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_qgraphicsview.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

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

// A shown canvas of the document's own kind, on a raster viewport.
struct Canvas
{
    modeltest::Document doc;
    MV_QGraphicsView view;

    Canvas()
    {
        view.setViewport(new QWidget);
        view.setScene(doc.scene.get());
        view.resize(320, 320);
        view.show();
        view.fitInView(QRectF(-5, -5, 110, 110), Qt::KeepAspectRatio);
    }
    QImage picture() { return view.viewport()->grab().toImage(); }
};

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
    // themselves.
    void groupDrawingItsChildrenLooksTheSame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("asOnePath");
        QTest::newRow("outline drawings") << QString() << true;
        QTest::newRow("a hidden drawing") << "hide" << false;
        QTest::newRow("a filled drawing") << "fill" << false;
        QTest::newRow("a path given again") << "path" << false;
        QTest::newRow("both fill and outline") << "both" << false;
        QTest::newRow("zoomed in on a corner") << "zoom" << false;
    }
    void groupDrawingItsChildrenLooksTheSame()
    {
        QFETCH(QString, change);
        QFETCH(bool, asOnePath);
        for (quint32 seed = 1; seed <= 5; ++seed) {
            QRandomGenerator random(seed);
            Canvas canvas;
            MV_GroupItem *group = createGroupFromPaths(randomOutlines(random, 80), "g", QTransform());
            group->setPlotMode(2);
            canvas.doc.scene->addPlotObject(group);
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
};

VT_REGISTER_TEST(TestGroupDrawing);
#include "tst_groupdrawing.moc"
