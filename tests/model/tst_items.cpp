/*
 * Checks how group, image and text items build themselves, draw their thumbnails and answer to
 * changes of mode, selection and content. Items are made either alone on the stack or inside a
 * modeltest::Document, whose scene and tree let a test look at rows, selection and stacking as
 * well. A function whose name ends in _data fills the table that its namesake then runs over row
 * by row, fetching the columns by name, so the names in the two must agree. The tests share no
 * items and do not depend on their order.
 */
#include "modelfixture.h"
#include "testregistry.h"

#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

using modeltest::rectItem;

// Covers what a group does with the items handed to it: it takes them over as child items and tree
// rows, spreads z values and plot modes over them, and builds its path, bounds and thumbnail from
// them.
class TestGroupItem : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test of the class.
    void initTestCase() { modeltest::quietDebugOutput(); }

    // The group is made from items that already have rows in the tree, so its constructor has to
    // move those rows under its own before the group itself is added to the scene.
    void adoptedChildrenAreUnselectableRowsUnderTheGroup()
    {
        modeltest::Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10, "a");
        MV_DrawingItem *b = rectItem(20, 0, 10, 10, "b");
        MV_DrawingItem *c = rectItem(40, 0, 10, 10, "c");
        doc.scene->addItems({a, b, c}, false);
        doc.scene->clearSelection();
        QCOMPARE(doc.tree->topLevelItemCount(), 3);

        // The rows of a and b leave the top level here, which takes the count from 3 to 1: only c
        // is left, since the group's own row joins the tree with addPlotObject() further down.
        auto *group = new MV_GroupItem({a, b}, "g", QTransform());
        QCOMPARE(doc.tree->topLevelItemCount(), 1);
        QCOMPARE(group->treeItem->childCount(), 2);
        QCOMPARE(group->treeItem->child(0), a->treeItem);
        QCOMPARE(group->treeItem->child(1), b->treeItem);
        for (MV_DrawingItem *child : {a, b}) {
            QCOMPARE(child->parentItem(), group);
            QVERIFY(!(child->flags() & QGraphicsItem::ItemIsSelectable));
            QVERIFY(!(child->treeItem->flags() & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled)));
        }
        QCOMPARE(group->allChildren, (QList<MV_PlotObject *>{a, b}));
        QCOMPARE(group->drawingChildren, (QList<MV_DrawingItem *>{a, b}));
        // The union of a (x from 0 to 10) and b (x from 20 to 30), with the gap between them
        // included.
        QCOMPARE(group->bounds, QRectF(0, 0, 30, 10));

        doc.scene->addPlotObject(group);
        // c kept its place and the group came after it, so the group is row 1, and its z value is
        // that row number.
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{c, group}));
        QCOMPARE(group->zValue(), 1.0);
        // n children divide the span up to the next row into n + 1 steps: with two children the
        // values are 1 + 1/3 and 1 + 2/3. Both stay above the group's 1 and below the 2 of a
        // following row.
        QCOMPARE(a->zValue(), 1 + 1.0 / 3);
        QCOMPARE(b->zValue(), 1 + 2.0 / 3);

        // A press on a child reaches the group.
        QCOMPARE(doc.scene->itemAt(QPointF(5, 5), QTransform()), static_cast<QGraphicsItem *>(a));
        // a lost its ItemIsSelectable flag when it was adopted, so a press sent straight to it
        // selects nothing.
        modeltest::press(a);
        QVERIFY(!a->isSelected());
        modeltest::press(group);
        QVERIFY(group->isSelected());
        QCOMPARE(doc.scene->selectionList, (QList<QGraphicsItem *>{group}));
    }

    void zValuesSpreadOverTheSpan()
    {
        auto *inner = new MV_GroupItem({rectItem(0, 0, 1, 1), rectItem(2, 0, 1, 1)}, "inner", QTransform());
        // The group is on the stack but its children are on the heap: QGraphicsItem's destructor
        // deletes child items, so a child must not be a local object itself. The same holds for
        // the other groups built this way below.
        MV_GroupItem group({rectItem(0, 0, 1, 1), inner, rectItem(4, 0, 1, 1)}, "g", QTransform());
        // Base 10 and span 1 with three children give steps of 1/4: 10.25, 10.5 and 10.75.
        group.setItemZValue(10, 1);
        QCOMPARE(group.zValue(), 10.0);
        QCOMPARE(group.allChildren.at(0)->zValue(), 10.25);
        QCOMPARE(inner->zValue(), 10.5);
        QCOMPARE(group.allChildren.at(2)->zValue(), 10.75);
        // The nested group passes on only its own step of 0.25 as the span. Its two children get
        // thirds of that, about 10.583 and 10.667, and so stay below the next sibling at 10.75.
        QCOMPARE(inner->allChildren.at(0)->zValue(), 10.5 + 0.25 / 3);
        QCOMPARE(inner->allChildren.at(1)->zValue(), 10.5 + 0.5 / 3);
    }

    void plotModePassesToDrawingsAndGroups()
    {
        MV_DrawingItem *d1 = rectItem(0, 0, 1, 1), *d2 = rectItem(2, 0, 1, 1), *d3 = rectItem(4, 0, 1, 1);
        auto *image = new MV_ImageItem(QImage(4, 4, QImage::Format_RGB32), "img", QTransform());
        auto *inner = new MV_GroupItem({d2, d3}, "inner", QTransform());
        MV_GroupItem group({d1, image, inner}, "g", QTransform());
        // Set once on the outer group, the mode must reach d2 and d3 through the inner one.
        group.setPlotMode(2);
        for (MV_PlotObject *object : QList<MV_PlotObject *>{&group, inner, d1, d2, d3})
            QCOMPARE(object->plotMode, 2);
        QCOMPARE(d2->normalPen.color(), QColor(245, 75, 75));
        // An image keeps mode 1 whatever its group is set to; see alwaysAFill().
        QCOMPARE(image->plotMode, 1);
        // The lists by type hold direct children: d2 and d3 belong to inner and are reached
        // through it.
        QCOMPARE(group.imageChildren, (QList<MV_ImageItem *>{image}));
        QCOMPARE(group.groupChildren, (QList<MV_GroupItem *>{inner}));
    }

    void pathIsTheDrawingsWhileBoundsCoverEverything()
    {
        auto *text = new MV_TextItem("Hello", "t", QTransform::fromTranslate(50, 50));
        MV_DrawingItem *drawing = rectItem(10, 10, 5, 5);
        // With an identity transform and no parent, group coordinates equal scene coordinates, so
        // the text's scene rectangle can be compared directly with the group's bounds.
        MV_GroupItem group({drawing, text}, "g", QTransform());
        // The text at (50, 50) adds nothing to the path, though it does enlarge the bounds.
        QCOMPARE(group.path().boundingRect(), QRectF(10, 10, 5, 5));
        QVERIFY(group.bounds.contains(text->sceneBoundingRect()));
        QVERIFY(group.bounds.contains(QRectF(10, 10, 5, 5)));
        QCOMPARE(group.boundingRect(), group.bounds);
        QCOMPARE(group.allChildren.size(), 2);
        QVERIFY(group.drawingChildren.size() == 1 && group.imageChildren.isEmpty());
    }

    void groupTransformMovesTheChildren()
    {
        MV_DrawingItem *a = rectItem(10, 20, 4, 4);
        QTransform t;
        // QTransform puts each further operation before the earlier ones, so points are scaled
        // first and moved afterwards: x = 10 * 2 + 100 = 120, y = 20 * 2 = 40, and the side of 4
        // becomes 8.
        t.translate(100, 0);
        t.scale(2, 2);
        MV_GroupItem group({a}, "g", t);
        QCOMPARE(group.transform(), t);
        QCOMPARE(a->sceneBoundingRect(), QRectF(120, 40, 8, 8));
        // The thumbnail is measured in the group's own coordinates, so the scaling by 2 does not
        // enlarge it.
        QCOMPARE(group.thumbnail().size(), QSize(4, 4));
    }

    // The thumbnail shows the children where they sit in the group.
    void thumbnailShowsMovedChildren()
    {
        // The squares cover x from 10 to 14 and from 16 to 20. The picture starts at the left edge
        // of the bounds, so they appear at 0 to 4 and 6 to 10, with a transparent gap between that
        // pixel 5 falls into.
        MV_GroupItem group({rectItem(10, 20, 4, 4), rectItem(16, 20, 4, 4)}, "g", QTransform());
        QCOMPARE(group.thumbnail().size(), QSize(10, 4));
        const QImage picture = group.thumbnail().toImage();
        QCOMPARE(QColor(picture.pixel(1, 2)), QColor(60, 200, 215));
        QCOMPARE(QColor(picture.pixel(8, 2)), QColor(60, 200, 215));
        QCOMPARE(qAlpha(picture.pixel(5, 2)), 0);
    }

    // Importers and the group tool set the plot mode after the pictures were first drawn
    // in the fill look: the pictures of the group and of its members follow the mode.
    void thumbnailsFollowThePlotMode_data()
    {
        // The modes are applied in turn, and "filled" tells what the centre of the picture must
        // show after the last one.
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<bool>("filled");
        QTest::newRow("outline") << QList<int>{2} << false;
        QTest::newRow("both") << QList<int>{3} << true;
        QTest::newRow("outline, then fill again") << QList<int>{2, 1} << true;
    }

    void thumbnailsFollowThePlotMode()
    {
        QFETCH(QList<int>, modes);
        QFETCH(bool, filled);
        MV_DrawingItem *member = rectItem(0, 0, 20, 20);
        MV_GroupItem group({member}, "g", QTransform());
        for (int mode : modes)
            group.setPlotMode(mode);
        // The cast to the common base lets one loop check the picture of the group and that of its
        // member.
        for (const MV_PlotObject *object : {static_cast<const MV_PlotObject *>(&group),
                                            static_cast<const MV_PlotObject *>(member)}) {
            const QImage picture = object->thumbnail().toImage();
            QCOMPARE(picture.size(), QSize(20, 20));
            const QColor centre = picture.pixelColor(10, 10);
            if (filled) {
                QCOMPARE(centre, QColor(60, 200, 215));
            } else {
                QCOMPARE(centre.alpha(), 0);
                // The outline is drawn as a line along the edge, in the outline pen's red.
                const QColor edge = picture.pixelColor(10, 0);
                // Red above blue is enough to tell the outline from the fill, whose colour (60,
                // 200, 215) has it the other way round.
                QVERIFY2(edge.alpha() > 0 && edge.red() > edge.blue(), qPrintable(edge.name(QColor::HexArgb)));
            }
        }
    }

    // Thumbnails are drawn when first shown, but show the objects as they looked when
    // the thumbnails were due: a later change of look alone leaves them as they are,
    // and a group shows its children as they looked when it was made.
    void thumbnailsShowTheLookWhenTheyWereDue()
    {
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(10, 0, 10, 10);
        b->normalBrush = Qt::NoBrush; // b's look changes after its own thumbnails were due
        // The group takes the looks of its children at this point: a still has its brush, b has
        // already lost it.
        MV_GroupItem group({a, b}, "g", QTransform());
        a->normalBrush = Qt::NoBrush; // a changes after the group's thumbnails were due
        // The picture is first asked for here, after both brushes are gone, and must still show
        // what the group took in when it was made.
        const QImage picture = group.thumbnail().toImage();
        QCOMPARE(QColor(picture.pixel(5, 5)), QColor(60, 200, 215)); // a filled
        QCOMPARE(qAlpha(picture.pixel(15, 5)), 0);                    // b an outline only
        // The items' own thumbnails were due when the items were made, before either brush was
        // changed, so both are filled.
        QCOMPARE(QColor(a->thumbnail().toImage().pixel(5, 5)), QColor(60, 200, 215));
        QCOMPARE(QColor(b->thumbnail().toImage().pixel(5, 5)), QColor(60, 200, 215));
        // An explicit update makes the thumbnails due again, and now b's present look without a
        // brush counts.
        b->updateThumbnails();
        QCOMPARE(qAlpha(b->thumbnail().toImage().pixel(5, 5)), 0);
    }

    // Bounds beyond any size (a child scaled by 1e308) or not a number have no picture;
    // rounding them to a pixel size is undefined.
    void unboundedGroupsHaveNoThumbnail()
    {
        MV_GroupItem huge({new MV_DrawingItem(modeltest::rectPath(0, 0, 1, 1), "h", QTransform::fromScale(1e308, 1e308))},
                          "g", QTransform());
        // Makes sure that the bounds really are that large; otherwise a null thumbnail could
        // simply come from empty bounds.
        QVERIFY(huge.boundingRect().width() >= 1e308);
        QVERIFY(huge.thumbnail().isNull());
        QPainterPath nan;
        nan.moveTo(0, 0);
        nan.lineTo(qQNaN(), 1);
        MV_GroupItem notANumber({new MV_DrawingItem(nan, "n", QTransform())}, "g", QTransform());
        QVERIFY(notANumber.thumbnail().isNull());
    }

    void aChildFreedElsewhereLeavesTheLists()
    {
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        MV_GroupItem group({a, b}, "g", QTransform());
        // Deleting a child directly must take it out of the general list and the list by type, or
        // the calls below would follow a dangling pointer.
        delete a;
        QCOMPARE(group.allChildren, (QList<MV_PlotObject *>{b}));
        QCOMPARE(group.drawingChildren, (QList<MV_DrawingItem *>{b}));
        group.setItemZValue(4, 1);
        // The step is worked out from the children that remain: one child gives halves, so 4 +
        // 1/2.
        QCOMPARE(b->zValue(), 4.5);
    }

    // A combined path made elsewhere is taken only for the drawings it was made of, as
    // they were: one offered after a drawing left, or after one moved, is not; the group
    // then makes its own of what it holds.
    void offeredCombinedPathOnlyForTheSameDrawings_data()
    {
        // The number picks the branch in the test that disturbs the group between reading the
        // version and making the offer.
        QTest::addColumn<int>("change");
        QTest::newRow("none") << 0;
        QTest::newRow("a drawing left") << 1;
        QTest::newRow("a drawing moved") << 2;
        QTest::newRow("made meanwhile") << 3;
    }
    void offeredCombinedPathOnlyForTheSameDrawings()
    {
        QFETCH(int, change);
        // Drawn by the group (in its own coordinates), as imported drawings are.
        auto *a = new MV_DrawingItem(modeltest::rectPath(0, 0, 1, 1), "a", QTransform());
        auto *b = new MV_DrawingItem(modeltest::rectPath(2, 0, 1, 1), "b", QTransform());
        MV_GroupItem group({a, b}, "g", QTransform());
        QVERIFY(group.drawsChildren());
        // The group must start without a combined path, so that one found later can only come from
        // the offer or, in the last row, from the explicit unitedPath() call.
        QVERIFY(!group.hasUnitedPath());
        // The version is read before the change, as by a caller that starts building a path from
        // the drawings at this moment. The offer hands it back, and the group can tell whether its
        // drawings are still the same.
        const quint64 version = group.pathsVersion();
        // Placed at (50, 50), far from both drawings, so that the result shows whose path is in
        // use.
        const QPainterPath offered = modeltest::rectPath(50, 50, 1, 1);
        if (change == 1)
            delete a;
        else if (change == 2)
            b->setPos(b->pos() + QPointF(5, 0));
        else if (change == 3)
            group.unitedPath();
        group.offerUnitedPath({{offered, offered.controlPointRect()}}, version);
        // A refused offer leaves the group without a path until one is asked for. In "made
        // meanwhile" the group already has its own, and the comparison at the end shows that the
        // offer did not replace it.
        QVERIFY(group.hasUnitedPath() == (change == 0 || change == 3));
        if (change == 0) {
            QCOMPARE(group.unitedPath(), offered);
            return;
        }
        // Built from the children present now, in list order and in the group's coordinates: after
        // "a drawing left" that is b alone.
        QPainterPath expected;
        for (MV_PlotObject *child : group.allChildren)
            expected.addPath(child->mapToParent(child->path()));
        QCOMPARE(group.unitedPath(), expected);
    }

    void emptyGroup()
    {
        MV_GroupItem group({}, "empty", QTransform());
        QVERIFY(group.path().isEmpty());
        QCOMPARE(group.bounds, QRectF());
        QVERIFY(group.thumbnail().isNull());
        // With no children to spread over the span, only the group's own z value changes.
        group.setItemZValue(3, 1);
        QCOMPARE(group.zValue(), 3.0);
    }
};

// Covers the image item: its grey working copy, its fixed plot mode, and thumbnails for small,
// large and null pictures.
class TestImageItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void showsAGreyCopyOfItsSource()
    {
        QImage source(300, 200, QImage::Format_RGB32);
        source.fill(QColor(200, 0, 0));
        MV_ImageItem item(source, "photo", QTransform::fromScale(0.1, 0.1));
        QCOMPARE(item.sourceImage, source);
        QCOMPARE(item.currentImage.format(), QImage::Format_Grayscale8);
        QCOMPARE(item.currentImage.size(), QSize(300, 200));
        // The item's own coordinates are source pixels. The transform alone brings 300 x 200 down
        // to 30 x 20 in the scene.
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 300, 200));
        QCOMPARE(item.sceneBoundingRect(), QRectF(0, 0, 30, 20));
        // The pixmap is a child item, which would normally cover its parent. This flag puts it
        // behind, so that what the item itself paints stays visible.
        QVERIFY(item.pixmapItem->flags() & QGraphicsItem::ItemStacksBehindParent);
        QCOMPARE(item.pixmapItem->parentItem(), &item);
        // The width is brought to 40 and the height follows, rounded down: 200 * 40 / 300 = 26.67
        // gives 26. In the same way the hover picture at width 44 gets 29.33, so 29.
        QCOMPARE(item.thumbnail().size(), QSize(40, 26));
        QCOMPARE(item.hoverThumbnail().size(), QSize(44, 29));
        QVERIFY(item.treeItem);
        // The same number opens an image's record in the document stream, so changing it would
        // make stored documents unreadable.
        QCOMPARE(item.type(), 65541);
    }

    // Images ignore both the outline mode (2) and the combined one (3).
    void alwaysAFill()
    {
        MV_ImageItem item(QImage(4, 4, QImage::Format_RGB32), "i", QTransform());
        item.setPlotMode(2);
        QCOMPARE(item.plotMode, 1);
        item.setPlotMode(3);
        QCOMPARE(item.plotMode, 1);
    }

    void emptyImage()
    {
        MV_ImageItem item;
        QVERIFY(item.currentImage.isNull());
        QCOMPARE(item.boundingRect(), QRectF());
        // An item made by the default constructor has no row in the tree.
        QVERIFY(!item.treeItem);
        MV_ImageItem nullImage(QImage(), "n", QTransform());
        QCOMPARE(nullImage.boundingRect(), QRectF());
        QVERIFY(nullImage.thumbnail().isNull());
    }

    // A large picture gets its thumbnails at their final sizes.
    void largePictureThumbnails()
    {
        QImage source(4000, 3000, QImage::Format_Grayscale8);
        source.fill(0);
        MV_ImageItem item(source, "large", QTransform());
        QCOMPARE(item.thumbnail().size(), QSize(40, 30));
        // 3000 * 42 / 4000 = 31.5, again rounded down.
        QCOMPARE(item.selectedThumbnail().size(), QSize(42, 31));
        QCOMPARE(QColor(item.thumbnail().toImage().pixel(20, 15)), QColor(Qt::black));
    }
};

// Covers the text item and the editable item inside it: editing started and ended by mouse and
// selection, character formats, painting, and which resources its document loads.
class TestTextItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void newTextObject()
    {
        MV_TextItem item("Edit", "Text", QTransform::fromTranslate(5, 6));
        QCOMPARE(item.textItem->toPlainText(), QStringLiteral("Edit"));
        QCOMPARE(item.textItem->parentItem(), &item);
        QCOMPARE(item.textItem->defaultTextColor(), QColor(255, 0, 0));
        QCOMPARE(item.textItem->type(), 65613);
        QCOMPARE(item.type(), 65543);
        QCOMPARE(item.boundingRect(), item.textItem->boundingRect());
        // A new text has no picture yet; deselectionEndsEditing() finds one after the item has
        // been deselected in a scene.
        QVERIFY(item.thumbnail().isNull());
        QVERIFY(item.treeItem);
        MV_TextItem empty;
        QVERIFY(!empty.treeItem);
        QVERIFY(empty.textItem->toPlainText().isEmpty());
    }

    void doubleClickTogglesEditing_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("idle") << int(Qt::NoTextInteraction) << int(Qt::TextEditorInteraction);
        QTest::newRow("editing") << int(Qt::TextEditorInteraction) << int(Qt::NoTextInteraction);
        // 19 is Qt::TextEditorInteraction as a number (1 + 2 + 16). Partial flags therefore lead
        // to full editing; only the complete editor flags are switched off.
        QTest::newRow("selectable by mouse only") << int(Qt::TextSelectableByMouse) << 19;
    }

    void doubleClickTogglesEditing()
    {
        QFETCH(int, before);
        MV_TextItem item("Edit", "Text", QTransform());
        item.textItem->setTextInteractionFlags(Qt::TextInteractionFlags(before));
        // The handler is called directly with an event made by hand, so the item needs neither a
        // scene nor a view.
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
        item.mouseDoubleClickEvent(&event);
        QTEST(int(item.textItem->textInteractionFlags()), "after");
    }

    void deselectionEndsEditing()
    {
        modeltest::Document doc;
        MV_TextItem *item = doc.scene->addTextItem("Some text", "Text", QTransform());
        item->setSelected(true);
        item->textItem->setTextInteractionFlags(Qt::TextEditorInteraction);
        QTextCursor cursor = item->textItem->textCursor();
        cursor.select(QTextCursor::Document);
        // textCursor() returns a copy, so the selection takes effect only once the cursor is set
        // back.
        item->textItem->setTextCursor(cursor);
        // Leaving the selection must both switch off the editor and drop the marked text, which
        // would otherwise stay highlighted.
        item->setSelected(false);
        QCOMPARE(item->textItem->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!item->textItem->textCursor().hasSelection());
        QVERIFY(!item->thumbnail().isNull());
        // Selecting the item again must not resume the editing.
        item->setSelected(true);
        QCOMPARE(item->textItem->textInteractionFlags(), Qt::NoTextInteraction);
    }

    void charFormatWithoutSelectionFormatsEverything()
    {
        MV_TextItem item("Hello world", "Text", QTransform());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        item.textItem->updateCharFormat(bold);
        QTextCursor cursor = item.textItem->textCursor();
        // With nothing selected beforehand, the call selects the whole text, formats it and leaves
        // it selected.
        QVERIFY(cursor.hasSelection());
        QCOMPARE(cursor.selectedText(), QStringLiteral("Hello world"));
        QTextCursor probe(item.textItem->document());
        // A cursor reports the format of the character before it, so position 3 reads the first
        // "l" of "Hello".
        probe.setPosition(3);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        // A text item's width is -1 until one is set, so this also shows that the call fixed the
        // width to the formatted text.
        QCOMPARE(item.textItem->textWidth(), item.textItem->boundingRect().width());
    }

    void selectedTextShowsNoFrame()
    {
        MV_TextItem item("Edit", "Text", QTransform());
        // The extra 4 pixels leave room for a frame drawn on or just outside the bounds, which
        // would otherwise be cut off and missed.
        const QSize size = item.boundingRect().size().toSize() + QSize(4, 4);
        auto render = [&](bool selected) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QStyleOptionGraphicsItem option;
            option.exposedRect = item.boundingRect();
            if (selected)
                option.state |= QStyle::State_Selected;
            // Calling paint() directly leaves out whatever the scene would draw for child items.
            item.paint(&painter, &option, nullptr);
            painter.end();
            return image;
        };
        QCOMPARE(render(true), render(false));
    }

    // Text read from a shared document may name local files; only embedded data
    // is loaded, and the stored text keeps its references.
    void onlyEmbeddedResourcesAreLoaded()
    {
        QTemporaryDir dir;
        QImage red(3, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString file = dir.filePath("secret.png");
        // The file has to exist and be readable: only then does an empty resource below mean that
        // loading was refused.
        QVERIFY(red.save(file));
        QByteArray png;
        {
            // The inner block ends the buffer's life before the bytes are used.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            red.save(&buffer, "PNG");
        }
        const QString fileUrl = QUrl::fromLocalFile(file).toString();
        const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());

        MV_TextItem item;
        item.textItem->document()->setHtml(QStringLiteral("<p>x<img src=\"%1\"><img src=\"%2\"></p>").arg(fileUrl, dataUrl));
        QTextDocument *document = item.textItem->document();
        QVERIFY(document->resource(QTextDocument::ImageResource, QUrl(fileUrl)).isNull());
        const QVariant embedded = document->resource(QTextDocument::ImageResource, QUrl(dataUrl));
        QImage decoded;
        // The embedded resource arrives as the encoded PNG bytes, so it is decoded here to prove
        // that it is the 3 x 3 picture.
        decoded.loadFromData(embedded.toByteArray());
        QCOMPARE(decoded.size(), QSize(3, 3));
        QVERIFY(document->toHtml().contains(fileUrl));
    }
};

// The registry collects the classes for the test program. The moc file is included after them
// because classes with Q_OBJECT declared in a .cpp file need their generated code in the same
// file.
VT_REGISTER_TEST(TestGroupItem);
VT_REGISTER_TEST(TestImageItem);
VT_REGISTER_TEST(TestTextItem);
#include "tst_items.moc"
