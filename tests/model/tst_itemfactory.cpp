/*
 * Checks how plot items are built from paths, polygons and traced shapes, and how existing items
 * are copied, using Qt Test. The construction tests call a factory function and read back names,
 * hole flags and scene positions. The copying tests build a source item, clone it alone, in a list
 * or inside a group, and compare the copy with its source. The tests share no fields: each builds
 * its own items, and results returned by the factory are held in a unique_ptr so that they are
 * freed even when a check returns early.
 */
#include "modelfixture.h"
#include "testregistry.h"

#include "model/itemfactory.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QTest>
#include <memory>

using namespace modeltest;

namespace {
// Lists direct children in the order of allChildren. A nested group adds only its own name, so its
// content needs a second call on that group.
QStringList childNames(MV_GroupItem *group)
{
    QStringList names;
    for (MV_PlotObject *child : group->allChildren)
        names << child->name;
    return names;
}

// Returns four corners without repeating the first. With y pointing down the order (0,0), (10,0),
// (10,10) runs clockwise on screen, and reversed gives the same outline the other way round. As
// the figure stays open, its path has 4 elements, and closing it would add a fifth.
QPolygonF square(bool reversed)
{
    QPolygonF p;
    p << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10) << QPointF(0, 10);
    if (reversed)
        std::reverse(p.begin(), p.end());
    return p;
}
} // namespace

// Qt Test runs the private slots in turn, and calls a slot once for each row of the slot with the
// same name plus _data.
class TestItemFactory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietDebugOutput(); }

    void groupNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstChild");
        QTest::addColumn<QString>("lastChild");
        QTest::newRow("plain") << "Text Outline" << 3 << "Text Outline: Path 0 of 3" << "Text Outline: Path 2 of 3";
        // A child's name is the group's name cut at its last colon, plus its zero-based index and
        // the total. Here ": 12 Paths" is dropped, and the last of 12 paths has index 11.
        QTest::newRow("svg") << "SVG Item: 12 Paths" << 12 << "SVG Item: Path 0 of 12" << "SVG Item: Path 11 of 12";
        // Only the text after the last colon goes, so "a:b:c" leaves "a:b" and the earlier colon
        // stays.
        QTest::newRow("last colon") << "a:b:c" << 2 << "a:b: Path 0 of 2" << "a:b: Path 1 of 2";
        QTest::newRow("empty") << "Nothing" << 0 << QString() << QString();
    }
    void groupNames()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QString, firstChild);
        QFETCH(QString, lastChild);
        QList<QPainterPath> paths;
        for (int i = 0; i < count; ++i)
            paths << rectPath(i * 10, 0, 5, 5);
        // An empty path list still has to give a group, because the name and size are read from it
        // in the "Nothing" row too.
        std::unique_ptr<MV_GroupItem> group(createGroupFromPaths(paths, name, QTransform()));
        QCOMPARE(group->name, name);
        QCOMPARE(group->allChildren.size(), count);
        // first() and last() must not be called on an empty list, so the row with count 0 stops at
        // the size check.
        if (count > 0) {
            QCOMPARE(group->allChildren.first()->name, firstChild);
            QCOMPARE(group->allChildren.last()->name, lastChild);
        }
        // The new group hangs under no item and in no scene, so the caller owns it and the
        // unique_ptr may delete it.
        QVERIFY(!group->parentItem());
        QVERIFY(!group->scene());
    }

    void transformMovesTheWholeSet()
    {
        std::unique_ptr<MV_GroupItem> group(
            createGroupFromPaths({rectPath(0, 0, 10, 10), rectPath(20, 0, 10, 10)}, "G", QTransform::fromTranslate(100, 50)));
        // The second rectangle starts at (20, 0), and the shift by (100, 50) takes it to (120,
        // 50). Exact equality also means that the bounding rectangle has no margin for a pen.
        QCOMPARE(group->allChildren.at(1)->sceneBoundingRect().topLeft(), QPointF(120, 50));
    }

    void polygonHoles_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<int>("hole");
        QTest::newRow("clockwise on screen") << square(false) << 0;
        QTest::newRow("counter-clockwise on screen") << square(true) << 1;
        // Two points enclose no area, so there is no direction to judge and the result is 0.
        QTest::newRow("two points") << QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(5, 5)}) << 0;
        // Below a micrometre the truncated points collapse: no area, no hole.
        QTest::newRow("sub-micrometre") << QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(0.0009, 0), QPointF(0, 0.0009)}) << 0;
    }
    void polygonHoles()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(int, hole);
        // The direction test is checked by itself first, then through the group, where the same
        // value must arrive in the child's isHole.
        QCOMPARE(polygonIsHole(polygon), hole);
        std::unique_ptr<MV_GroupItem> group(createGroupFromPolygons({polygon}, "United Object", QTransform()));
        auto *child = static_cast<MV_DrawingItem *>(group->allChildren.first());
        QCOMPARE(child->isHole, hole);
        QCOMPARE(child->name, QStringLiteral("United Object: Path 0 of 1"));
        // The polygon goes in unchanged, not closed by the factory.
        QCOMPARE(child->path().elementCount(), polygon.size());
    }

    void tracedGroups()
    {
        // A shape is an outline followed by its list of holes, so this one stands for three paths
        // and the next, with no holes, for one.
        TracedShape first{rectPath(0, 0, 50, 50), {rectPath(5, 5, 5, 5), rectPath(20, 20, 5, 5)}};
        TracedShape second{rectPath(60, 0, 10, 10), {}};
        std::unique_ptr<MV_GroupItem> outer(createTracedItemsGroup({first, second}, "logo", QTransform()));
        // The outer name counts shapes, while each inner name counts paths: one outline plus two
        // holes gives "logo: 3 Objects".
        QCOMPARE(outer->name, QStringLiteral("logo: 2 Objects"));
        QCOMPARE(outer->groupChildren.size(), 2);
        MV_GroupItem *a = outer->groupChildren.at(0);
        MV_GroupItem *b = outer->groupChildren.at(1);
        QCOMPARE(a->name, QStringLiteral("logo: 3 Objects"));
        QCOMPARE(childNames(a), QStringList({"logo: Path 0 of 3", "logo: Path 1 of 3", "logo: Path 2 of 3"}));
        // The outline comes first and the holes follow in their given order, which makes the flags
        // 0, 1, 1.
        QCOMPARE(a->drawingChildren.at(0)->isHole, 0);
        QCOMPARE(a->drawingChildren.at(1)->isHole, 1);
        QCOMPARE(a->drawingChildren.at(2)->isHole, 1);
        QCOMPARE(b->name, QStringLiteral("logo: 1 Objects"));
        QCOMPARE(childNames(b), QStringList({"logo: Path 0 of 1"}));
    }

    void cloneDrawing()
    {
        Document doc;
        auto *circle = new MV_DrawingItem(rectPath(0, 0, 20, 20), "Circle", QTransform().translate(30, 40).rotate(30));
        circle->setPlotMode(PlotOutline);
        // Gives the source properties of its own, so that the later comparison can tell a
        // carried-over object from the default one.
        circle->plotProperties = PlotPropertiesPtr::create();
        circle->plotProperties->name = QStringLiteral("Custom");
        doc.scene->addPlotObject(circle);
        const QList<MV_PlotObject *> clones = clonePlotObjects({circle});
        QCOMPARE(clones.size(), 1);
        std::unique_ptr<MV_PlotObject> clone(clones.first());
        QCOMPARE(clone->name, QStringLiteral("Circle-Copy"));
        QCOMPARE(clone->plotMode, int(PlotOutline));
        // The plot mode is copied but the custom properties are not: the clone goes back to
        // defaultPlotProperties.
        QCOMPARE(clone->plotProperties, defaultPlotProperties);
        QCOMPARE(clone->sceneTransform(), circle->sceneTransform());
        QCOMPARE(clone->sceneBoundingRect(), circle->sceneBoundingRect());
        // A clone at the top level can be selected by itself, unlike a clone's child inside a
        // group, which cloneNestedGroup checks.
        QVERIFY(clone->flags() & QGraphicsItem::ItemIsSelectable);
    }

    // A copy of a shape drawn with a tool (paste, ungroup, the patterns) is the tool's shape
    // with the same parameters and kind, alone or in a group; a triangle's path alone would be
    // taken for no kind at all.
    void copiesOfToolShapesAreToolShapes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("line") << int(MV_DrawingItem::LineShape);
        QTest::newRow("rounded rectangle") << int(MV_DrawingItem::RectangleShape);
        QTest::newRow("ellipse") << int(MV_DrawingItem::CircleShape);
        QTest::newRow("triangle") << int(MV_DrawingItem::PolygonShape);
    }
    void copiesOfToolShapesAreToolShapes()
    {
        QFETCH(int, kind);
        MV_DrawingItem *shape = nullptr;
        QString parameters;
        if (kind == MV_DrawingItem::LineShape) {
            auto *line = new MV_GraphicsLineItem;
            line->line = QLineF(3, 4, 30, 5);
            // The end point is stored apart from the line, so both are set to agree before the
            // path is drawn from them.
            line->endPoint = line->line.p2();
            line->linePath = QPainterPath(line->line.p1());
            line->linePath.lineTo(line->endPoint);
            line->setPath(line->linePath);
            shape = line;
        } else if (kind == MV_DrawingItem::RectangleShape) {
            auto *rect = new MV_GraphicsRectItem;
            rect->rect = QRectF(3, 4, 30, 20);
            rect->xRadius = rect->yRadius = 4;
            // buildPath() works from the item's fields, so the rectangle and radii have to be set
            // before it is called. The ellipse and triangle follow the same order.
            rect->setPath(rect->buildPath());
            shape = rect;
        } else if (kind == MV_DrawingItem::CircleShape) {
            auto *circle = new MV_GraphicsCircleItem;
            circle->center = QPointF(20, 30);
            circle->xRadius = 12;
            circle->yRadius = 7;
            circle->setPath(circle->buildPath());
            shape = circle;
        } else {
            auto *triangle = new MV_GraphicsPolygonItem;
            triangle->center = QPointF(20, 30);
            triangle->radius = 9;
            triangle->sideCount = 3;
            triangle->setPath(triangle->buildPath());
            shape = triangle;
        }
        shape->shapeKind = kind;
        shape->setTransform(QTransform::fromTranslate(5, 6).rotate(15));
        // Writes an item as its kind number, then a word and the parameters for the tool class
        // found by dynamic_cast. The triangle ends in "polygon 3 9", the ellipse in "circle 12 7".
        // A plain drawing item gives the number alone.
        auto describe = [](MV_DrawingItem *d) {
            QStringList v{QString::number(d->shapeKind)};
            if (auto *l = dynamic_cast<MV_GraphicsLineItem *>(d))
                v << "line" << QString::number(l->line.x1()) << QString::number(l->line.y1())
                  << QString::number(l->endPoint.x()) << QString::number(l->endPoint.y());
            if (auto *r = dynamic_cast<MV_GraphicsRectItem *>(d))
                v << "rectangle" << QString::number(r->xRadius) << QString::number(r->yRadius);
            if (auto *c = dynamic_cast<MV_GraphicsCircleItem *>(d))
                v << "circle" << QString::number(c->xRadius) << QString::number(c->yRadius);
            if (auto *p = dynamic_cast<MV_GraphicsPolygonItem *>(d))
                v << "polygon" << QString::number(p->sideCount) << QString::number(p->radius);
            return v.join(' ');
        };
        const QString original = describe(shape);
        // A space appears only if a tool class was recognised. Without this check, two bare kind
        // numbers could match and the test would pass without comparing any parameters.
        QVERIFY(original.contains(' '));
        std::unique_ptr<MV_GroupItem> group(new MV_GroupItem({shape}, "G", QTransform()));
        // The shape already sits in the group when it is cloned alone, so the copy must reach the
        // same scene transform without that parent.
        std::unique_ptr<MV_PlotObject> copy(clonePlotObject(shape));
        std::unique_ptr<MV_GroupItem> groupCopy(cloneGroup(group.get()));
        // value(0) gives a null pointer if the copied group is empty, and the check below then
        // fails before the pointer is used. The type is also tested there, ahead of the
        // static_cast.
        for (MV_PlotObject *clone : {copy.get(), groupCopy->allChildren.value(0)}) {
            QVERIFY(clone && clone->type() == ItemType::Drawing);
            auto *drawing = static_cast<MV_DrawingItem *>(clone);
            QCOMPARE(describe(drawing), original);
            QCOMPARE(drawing->path(), shape->path());
            QCOMPARE(drawing->sceneTransform(), shape->sceneTransform());
        }
    }

    void cloneNestedGroup()
    {
        auto *inner = new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 5, 5), "E", QTransform::fromTranslate(50, 50))},
                                       "H", QTransform());
        auto *d = new MV_DrawingItem(rectPath(0, 0, 10, 10), "D", QTransform::fromTranslate(10, 10));
        // A quarter turn takes (x, y) to (-y, x), so D's origin at (10, 10) lands on (-10, 10) in
        // the scene.
        std::unique_ptr<MV_GroupItem> g(new MV_GroupItem({d, inner}, "G", QTransform().rotate(90)));
        std::unique_ptr<MV_PlotObject> clone(clonePlotObjects({g.get()}).value(0));
        QVERIFY(clone);
        auto *copy = static_cast<MV_GroupItem *>(clone.get());
        QCOMPARE(copy->name, QStringLiteral("G-Copy"));
        // The copy's own transform is the identity although G was rotated. Since the scene bounds
        // must still match, the rotation has to be carried by the copied children.
        QCOMPARE(copy->transform(), QTransform());
        // The "-Copy" suffix goes to the cloned group and to groups nested in it, while drawings
        // inside a group keep their names.
        QCOMPARE(childNames(copy), QStringList({"D", "H-Copy"}));
        QCOMPARE(childNames(copy->groupChildren.first()), QStringList({"E"}));
        QCOMPARE(copy->sceneBoundingRect(), g->sceneBoundingRect());
        QVERIFY(!(copy->allChildren.first()->flags() & QGraphicsItem::ItemIsSelectable));
    }

    void clonePlotModeRules()
    {
        // A list clone stores the source's mode for every type; a single clone only for drawings.
        MV_ImageItem image(QImage(4, 4, QImage::Format_RGB32), "I", QTransform());
        image.plotMode = 3;
        std::unique_ptr<MV_PlotObject> listClone(clonePlotObjects({&image}).value(0));
        std::unique_ptr<MV_PlotObject> singleClone(clonePlotObject(&image));
        QCOMPARE(listClone->plotMode, 3);
        QCOMPARE(singleClone->plotMode, int(PlotFill));
        // The source was created from an RGB32 image, yet the clone holds 8-bit greyscale, so a
        // copy's format cannot be assumed to be that of the input.
        QCOMPARE(static_cast<MV_ImageItem *>(singleClone.get())->currentImage.format(), QImage::Format_Grayscale8);
        QCOMPARE(singleClone->name, QStringLiteral("I-Copy"));
    }

    void cloneText()
    {
        MV_TextItem text("Hello <b>laser</b>", "T", QTransform::fromTranslate(5, 5));
        text.textItem->setHtml(QStringLiteral("<p>Hello <b>laser</b></p>"));
        std::unique_ptr<MV_PlotObject> clone(clonePlotObject(&text));
        auto *copy = static_cast<MV_TextItem *>(clone.get());
        // The plain text has no tags in it, which shows that the copy took the markup as HTML and
        // not as literal characters.
        QCOMPARE(copy->textItem->toPlainText(), QStringLiteral("Hello laser"));
        QCOMPARE(copy->sceneTransform(), text.sceneTransform());
    }

    void nothingToClone()
    {
        QVERIFY(clonePlotObjects({}).isEmpty());
        QGraphicsRectItem other(0, 0, 1, 1);
        // An item that is not a plot object is skipped and leaves no null entry, so the result can
        // be shorter than the input.
        QVERIFY(clonePlotObjects({&other}).isEmpty());
    }

    void unusedHelpers()
    {
        // At 0.5 the weights are 0.25, 0.5 and 0.25: x is 0.5 + 0.5 = 1 and y is 0.5 * 2 = 1.
        QCOMPARE(quadraticBezierPoint(QPointF(0, 0), QPointF(1, 2), QPointF(2, 0), 0.5), QPointF(1, 1));
        QPainterPath path;
        path.moveTo(0, 0);
        path.cubicTo(1, 1, 2, 1, 3, 0);
        path.moveTo(10, 10);
        path.lineTo(11, 10);
        const QList<QPolygonF> polygons = flattenPathsToPolygons({path});
        // Each moveTo starts a new polygon. The curve becomes 101 points, or 100 segments, ending
        // exactly on (3, 0), while the straight line keeps just its two ends.
        QCOMPARE(polygons.size(), 2);
        QCOMPARE(polygons.at(0).size(), 101);
        QCOMPARE(polygons.at(0).last(), QPointF(3, 0));
        QCOMPARE(polygons.at(1).size(), 2);
    }
};
// The class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be included
// below, once the class is complete.
VT_REGISTER_TEST(TestItemFactory);
#include "tst_itemfactory.moc"
