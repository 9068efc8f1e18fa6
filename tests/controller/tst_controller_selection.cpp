// Slots of the central controller that follow the selection: tool pages and the settings panel,
// the shape combos on tool-made and other shapes, drawing tools switching off, paste, and the
// machine model reaching every document.
#include "canvas/mv_selectionpropertywidget.h"
#include "canvas/sketcher.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "promptrecorder.h"
#include "settings/settingsscrollarea.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/titlegroupbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtMath>

namespace {

// The tolerance is absolute and per axis, so it also works for coordinates that should be exactly
// 0, where a relative comparison would fail. Turning a line goes through sine and cosine, which
// leave tiny remainders: a line turned to 90 degrees may end at x = 10 plus a rounding error. Path
// elements can be passed as well, since they convert to QPointF.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9;
}

} // namespace

// The cases drive the program as a user would, by selecting items, setting a combo's index or
// triggering an action, and then read back the scene, the widgets and the undo stack. Each case
// sets up its own objects in a fresh fixture, so none depends on another having run before it.
class TestControllerSelection : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    // These accessors look the object up on every call and store nothing. After a document is
    // added, closed or switched, scene() therefore gives another scene than before, and a case
    // that still needs the earlier one has to keep its own pointer first.
    CentralWindowController *central() const { return app->central(); }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    StackedToolsWidget *toolPages() const { return app->window->centralWidget->topPanel->stackedToolsWidget; }
    VectorToolsTopFrame *vectorTools() const { return toolPages()->vectorToolsTopFrame; }
    SettingsScrollArea *settings() const
    {
        return app->tabs()->settingsAndMachineWidget->settingsScrollArea;
    }

    // A shape-tool object, added to the current scene without selection.
    template <typename Item>
    Item *addShape(int shapeKind, const QPainterPath &path)
    {
        // The item type and the shape kind are chosen separately. With plain MV_DrawingItem and a
        // nonzero kind this makes a shape that has only its path, without the rect, line or centre
        // fields of the tool classes; the combo cases use such items next to tool-made ones.
        auto *item = new Item(path, QStringLiteral("shape"), QTransform());
        item->shapeKind = shapeKind;
        scene()->addPlotObject(item);
        return item;
    }
    // The rectangle is given twice, as path and as `rect`, and the two must agree: the constructor
    // gets only the path, while the radius case later rebuilds the outline with buildPath() and
    // expects it at the same place.
    MV_GraphicsRectItem *addToolRect(const QRectF &rect)
    {
        QPainterPath path;
        path.addRect(rect);
        auto *item = addShape<MV_GraphicsRectItem>(MV_DrawingItem::RectangleShape, path);
        item->rect = rect;
        return item;
    }
    // The end point is held in `line`, in `endPoint` and in the path, so all of them are filled
    // alike here. The angle case checks afterwards that they still agree once the line has been
    // turned.
    MV_GraphicsLineItem *addToolLine(const QPointF &from, const QPointF &to)
    {
        QPainterPath path(from);
        path.lineTo(to);
        auto *item = addShape<MV_GraphicsLineItem>(MV_DrawingItem::LineShape, path);
        item->line = QLineF(from, to);
        item->endPoint = to;
        item->linePath = path;
        return item;
    }
    // Centre, radius and side count are stored beside the path made from them, because a new count
    // needs the first two to build its path. With only the outline at hand a polygon keeps its
    // shape, as countChangesToolPolygons shows.
    MV_GraphicsPolygonItem *addToolPolygon(const QPointF &center, qreal radius, int sides)
    {
        auto *item = addShape<MV_GraphicsPolygonItem>(
            MV_DrawingItem::PolygonShape, MV_GraphicsPolygonItem::regularPolygonPath(center, radius, sides));
        item->center = center;
        item->radius = radius;
        item->sideCount = sides;
        return item;
    }
    // Adds to the selection and clears nothing, so a case that wants only these items selected
    // must clear first. The items are selected one after another, which means the slots that
    // follow the selection also run for the partial selections on the way.
    static void select(const QList<QGraphicsItem *> &items)
    {
        for (QGraphicsItem *item : items)
            item->setSelected(true);
    }
    // isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
    // would also need every ancestor to be on screen, and would give false for all the panels
    // while the window is not shown.
    bool shown(QWidget *widget) const { return !widget->isHidden(); }

private slots:
    void init() { app.reset(new ControllerFixture); }
    // The fixture goes here and not in the next init(), because reset(new ...) builds the new
    // object before it deletes the old one. Without this line two whole windows would exist side
    // by side for a moment.
    void cleanup() { app.reset(); }

    // In the rows an image decides the page before drawings do, and drawings before nothing at
    // all. The two group flags are separate from the page: an image with an outline drawing gives
    // page 1 but shows both groups. The height goes with the flags: 340 when infill shows, 240 for
    // outline alone, 40 for neither.
    void panelsFollowTheSelection_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<QList<int>>("drawingModes");
        QTest::addColumn<int>("texts");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("checkedMode");  // -1: no fill-mode radio checked
        QTest::addColumn<bool>("infill");
        QTest::addColumn<bool>("outline");
        QTest::addColumn<int>("height");
        QTest::newRow("one image") << 1 << QList<int>{} << 0 << 1 << 2 << true << false << 340;
        QTest::newRow("outline drawings") << 0 << QList<int>{2, 2} << 0 << 2 << 2 << false << true << 240;
        QTest::newRow("fill drawing") << 0 << QList<int>{1} << 0 << 2 << 1 << true << false << 340;
        QTest::newRow("fill and outline drawing") << 0 << QList<int>{3} << 0 << 2 << 3 << true << true << 340;
        // Modes 1 and 2 together have no common radio button, so none may stay checked;
        // QButtonGroup reports that as -1. Both property groups show, since one drawing needs
        // infill and the other outline.
        QTest::newRow("mixed modes") << 0 << QList<int>{1, 2} << 0 << 2 << -1 << true << true << 340;
        QTest::newRow("texts only") << 0 << QList<int>{} << 2 << 3 << 2 << false << false << 40;
        QTest::newRow("image before drawings") << 1 << QList<int>{2} << 1 << 1 << 2 << true << true << 340;
        QTest::newRow("nothing") << 0 << QList<int>{} << 0 << 0 << 2 << false << false << 40;
    }
    void panelsFollowTheSelection()
    {
        QFETCH(int, images);
        QFETCH(QList<int>, drawingModes);
        QFETCH(int, texts);
        QFETCH(int, page);
        QFETCH(int, checkedMode);
        QFETCH(bool, infill);
        QFETCH(bool, outline);
        QFETCH(int, height);

        QList<QGraphicsItem *> items;
        for (int i = 0; i < images; ++i) {
            QImage image(20, 10, QImage::Format_Grayscale8);
            image.fill(90);
            items << scene()->addImageItem(image, QStringLiteral("image"), QTransform::fromTranslate(30 * i, 0));
        }
        for (int mode : drawingModes) {
            MV_DrawingItem *drawing = app->addRect(QRectF(10 * items.size(), 50, 8, 8));
            drawing->setPlotMode(mode);
            items << drawing;
        }
        for (int i = 0; i < texts; ++i)
            items << scene()->addTextItem(QStringLiteral("Edit"), QStringLiteral("Text"), QTransform::fromTranslate(0, 100 + 20 * i));
        // Start from the other extreme so that every widget has to change.
        MV_DrawingItem *other = app->addRect(QRectF(500, 500, 5, 5));
        other->setPlotMode(1);
        other->setSelected(true);
        toolPages()->setCurrentIndex(2);
        // For the row with nothing selected this is the last selection change, as select() then
        // gets an empty list. Its expected page 0 must come from this deselection alone, after
        // page 2 was forced on the line before.
        other->setSelected(false);
        select(items);

        QCOMPARE(toolPages()->currentIndex(), page);
        // The radio buttons are compared only on the drawings' page. The value 2 given for the
        // checked mode in the image, text and empty rows is thus a filler and is not tested.
        if (page == 2)
            QCOMPARE(vectorTools()->fillModeGroup->checkedId(), checkedMode);
        PropertiesGroupBox *properties = settings()->propertiesGroupBox;
        QCOMPARE(shown(properties->infillTitleGroupBox), infill);
        QCOMPARE(shown(properties->infillPropertiesGroupBox), infill);
        QCOMPARE(shown(properties->outlineTitleGroupBox), outline);
        QCOMPARE(shown(properties->outlinePropertiesGroupBox), outline);
        QCOMPARE(settings()->height(), height);
        // The minimum height has to follow the height in both directions. A minimum left at 340
        // would keep the area from shrinking to 40 once the groups are hidden.
        QCOMPARE(settings()->minimumHeight(), height);
    }

    // The last drawing of the selection list decides which shape combo shows; groups, images and
    // texts leave the combos as they are.
    void shapeCombosFollowTheLastSelectedDrawing()
    {
        MV_GraphicsRectItem *rect = addToolRect(QRectF(0, 0, 30, 20));
        MV_GraphicsLineItem *line = addToolLine(QPointF(50, 0), QPointF(80, 0));
        select({rect, line});
        QCOMPARE(scene()->selectionList.size(), 2);
        const auto *last = static_cast<MV_DrawingItem *>(scene()->selectionList.last());
        // The order in which the two items land in selectionList is not taken for granted. The
        // case reads which one came last and expects that one's combo and label to show and the
        // other's to be hidden, so it holds for either order. The cast above is valid because both
        // selected items are drawings.
        const bool lineDecides = last == line;
        QCOMPARE(shown(vectorTools()->lineAngleCombo), lineDecides);
        QCOMPARE(shown(vectorTools()->lineAngleLabel), lineDecides);
        QCOMPARE(shown(vectorTools()->rectRadiusCombo), !lineDecides);
        QCOMPARE(shown(vectorTools()->rectRadiusLabel), !lineDecides);
        QVERIFY(!shown(vectorTools()->polyCountCombo));

        scene()->clearSelection();
        MV_GraphicsPolygonItem *polygon = addToolPolygon(QPointF(200, 200), 20, 6);
        polygon->setSelected(true);
        QVERIFY(shown(vectorTools()->polyCountCombo));
        QVERIFY(shown(vectorTools()->polyCountLabel));
        QVERIFY(!shown(vectorTools()->lineAngleCombo));
        QVERIFY(!shown(vectorTools()->rectRadiusCombo));

        scene()->clearSelection();
        QPainterPath path;
        path.addEllipse(QPointF(0, 0), 5, 5);
        auto *group = new MV_GroupItem({new MV_DrawingItem(path, QStringLiteral("c"), QTransform())},
                                       QStringLiteral("group"), QTransform());
        scene()->addPlotObject(group);
        // This step builds on the polygon before it: its combo is still showing when the group is
        // selected. The group brings up the drawings' page, but has no shape of its own to choose
        // a combo, so the side count stays and the angle stays hidden.
        group->setSelected(true);
        QCOMPARE(toolPages()->currentIndex(), 2);
        QVERIFY(shown(vectorTools()->polyCountCombo));
        QVERIFY(!shown(vectorTools()->lineAngleCombo));
    }

    // Three rectangles that look alike take the radius in different ways: the tool's from its own
    // fields, the plain one of rectangle kind from its path, and the one of kind 0 not at all,
    // although its outline is a rectangle too. The path of the last is copied beforehand to
    // compare with.
    void radiusRoundsRectangles()
    {
        MV_GraphicsRectItem *tool = addToolRect(QRectF(0, 0, 40, 30));
        QPainterPath plain;
        plain.addRect(QRectF(100, 0, 40, 30));
        MV_DrawingItem *read = addShape<MV_DrawingItem>(MV_DrawingItem::RectangleShape, plain);
        MV_DrawingItem *notRect = app->addRect(QRectF(200, 0, 40, 30));
        const QPainterPath notRectPath = notRect->path();
        select({tool, read, notRect});
        const int steps = scene()->undoStack->count();

        vectorTools()->rectRadiusCombo->setCurrentIndex(4);  // "5"
        QCOMPARE(tool->xRadius, 5.0);
        QCOMPARE(tool->yRadius, 5.0);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, 40, 30), 5, 5, Qt::AbsoluteSize);
        QCOMPARE(tool->path(), rounded);
        QPainterPath roundedRead;
        roundedRead.addRoundedRect(QRectF(100, 0, 40, 30), 5, 5, Qt::AbsoluteSize);
        QCOMPARE(read->path(), roundedRead);
        QCOMPARE(notRect->path(), notRectPath);  // shape kind 0
        // Changing a shape through the combo adds no undo step. The selection also stays, unlike
        // after a change of angle, so the user can try several radii in a row.
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(scene()->selectionList.size(), 3);

        // The same value again is no change of the combo: nothing happens.
        tool->xRadius = tool->yRadius = 0;
        // The radius is taken back to 0 behind the combo's back, which still stands at index 4. If
        // setting that index again did reach the slot, xRadius would be 5 once more; the 0 below
        // shows that it did not.
        tool->setPath(tool->buildPath());
        vectorTools()->rectRadiusCombo->setCurrentIndex(4);
        QCOMPARE(tool->xRadius, 0.0);
    }

    // Each line turns about its start point and keeps its length. The y axis points down, so 90
    // degrees means downwards: (10, 10) to (40, 10) has length 30 and ends at (10, 40). The plain
    // line runs 30 across and 40 down, length 50, and goes from (0, 100) to (0, 150).
    void angleTurnsLinesAndDeselects()
    {
        MV_GraphicsLineItem *tool = addToolLine(QPointF(10, 10), QPointF(40, 10));
        QPainterPath other(QPointF(0, 100));
        other.lineTo(30, 140);  // length 50
        MV_DrawingItem *read = addShape<MV_DrawingItem>(MV_DrawingItem::LineShape, other);
        select({tool, read});
        const int steps = scene()->undoStack->count();

        vectorTools()->lineAngleCombo->setCurrentIndex(3);  // "90": straight down on screen
        QVERIFY(samePoint(tool->endPoint, QPointF(10, 40)));
        QVERIFY(samePoint(tool->line.p2(), QPointF(10, 40)));
        QVERIFY(samePoint(tool->line.p1(), QPointF(10, 10)));
        QVERIFY(samePoint(tool->path().elementAt(1), QPointF(10, 40)));
        QVERIFY(samePoint(read->path().elementAt(0), QPointF(0, 100)));
        QVERIFY(samePoint(read->path().elementAt(1), QPointF(0, 150)));
        QVERIFY(scene()->selectionList.isEmpty());
        QCOMPARE(scene()->undoStack->count(), steps);

        // The change of angle emptied the selection, so the line has to be selected again before
        // the combo can reach it. It still has length 30 after the first turn; at 45 degrees both
        // legs are 30 / sqrt(2), about 21.21, and the end is near (31.21, 31.21).
        select({tool});
        vectorTools()->lineAngleCombo->setCurrentIndex(1);  // "45"
        const double leg = 30 / qSqrt(2.0);
        QVERIFY(samePoint(tool->endPoint, QPointF(10 + leg, 10 + leg)));
    }

    void countChangesToolPolygons()
    {
        MV_GraphicsPolygonItem *hexagon = addToolPolygon(QPointF(100, 100), 20, 6);
        QPainterPath plain = MV_GraphicsPolygonItem::regularPolygonPath(QPointF(300, 100), 20, 6);
        MV_DrawingItem *read = addShape<MV_DrawingItem>(MV_DrawingItem::PolygonShape, plain);
        select({hexagon, read});
        const int steps = scene()->undoStack->count();

        vectorTools()->polyCountCombo->setCurrentIndex(5);  // "8"
        QCOMPARE(hexagon->sideCount, 8);
        QCOMPARE(hexagon->path(), MV_GraphicsPolygonItem::regularPolygonPath(QPointF(100, 100), 20, 8));
        // Eight corners and one more element that closes the outline make nine. The first corner
        // lies straight to the right of the centre, at 100 + 20 = 120, so a new count keeps that
        // corner in place and spreads the others anew.
        QCOMPARE(hexagon->path().elementCount(), 9);
        QVERIFY(samePoint(hexagon->path().elementAt(0), QPointF(120, 100)));
        QCOMPARE(read->path(), plain);  // no generic method for polygons
        QCOMPARE(scene()->selectionList.size(), 2);
        QCOMPARE(scene()->undoStack->count(), steps);

        // A count below 3 (typed into the editable combo) changes nothing.
        vectorTools()->polyCountCombo->setEditText(QStringLiteral("2"));
        // The slot is called directly, so the check does not depend on which signal typed text
        // would send. The slot has to read the 2 from the combo and leave the polygon with its 8
        // sides.
        central()->updatePolygonCount();
        QCOMPARE(hexagon->sideCount, 8);
    }

    // The combos show the values of the selected shapes, and after a combo changes a shape the
    // property panel shows its new size.
    void combosAndPanelShowTheShapesAsTheyAre()
    {
        TransformToolsGroupBox *fields = app->tabs()->selectionPropertyWidget->transformTools;
        // Reads the fields anew at each call, so that the same lambda gives the size before and
        // after a change. The texts are compared as shown, without turning them into numbers.
        auto size = [fields] { return QStringList{fields->widthEdit->text(), fields->heightEdit->text()}; };
        MV_GraphicsPolygonItem *hexagon = addToolPolygon(QPointF(100, 100), 20, 6);
        scene()->selectItems({hexagon});
        QCOMPARE(vectorTools()->polyCountCombo->currentText(), QStringLiteral("6"));
        const QStringList hexagonSize = size();

        vectorTools()->polyCountCombo->setCurrentIndex(5);  // "8"
        QCOMPARE(vectorTools()->polyCountCombo->currentText(), QStringLiteral("8"));
        const QStringList octagonSize = size();
        // Both polygons have a corner on the right and one on the left, so the width stays at two
        // radii, 40. The height is what grows: a hexagon of radius 20 is about 34.64 high, while
        // the octagon has corners at top and bottom and reaches 40.
        QVERIFY(octagonSize != hexagonSize);
        scene()->clearSelectedItems();
        scene()->selectItems({hexagon});
        // Selecting the shape anew makes the panel work out its fields from scratch. Getting the
        // same texts proves that those shown right after the combo's change were already the final
        // ones.
        QCOMPARE(size(), octagonSize);

        // Two rectangles with different corners: no radius is shown, and any choice applies to both.
        MV_GraphicsRectItem *a = addToolRect(QRectF(0, 0, 40, 30));
        MV_GraphicsRectItem *b = addToolRect(QRectF(50, 0, 40, 30));
        b->xRadius = b->yRadius = 2;
        scene()->clearSelectedItems();
        scene()->selectItems({a, b});
        QCOMPARE(vectorTools()->rectRadiusCombo->currentText(), QString());
        // The blank combo must take "2" as a change, or the slot would not run and `a` would keep
        // its old radius. `b` has the value already, so only `a` can show that the choice went to
        // both.
        vectorTools()->rectRadiusCombo->setCurrentIndex(1);  // "2"
        QCOMPARE(a->xRadius, 2.0);
        QCOMPARE(vectorTools()->rectRadiusCombo->currentText(), QStringLiteral("2"));
        scene()->clearSelectedItems();
        scene()->selectItems({b});
        QCOMPARE(vectorTools()->rectRadiusCombo->currentText(), QStringLiteral("2"));

        // A line at 120 degrees, drawn from its end back to its start, points at 300.
        MV_GraphicsLineItem *line = addToolLine(QPointF(10, 10), QPointF(10 - 15, 10 + 15 * qSqrt(3.0)));
        scene()->clearSelectedItems();
        scene()->selectItems({line});
        QCOMPARE(vectorTools()->lineAngleCombo->currentText(), QStringLiteral("120"));
        MV_GraphicsLineItem *back = addToolLine(QPointF(10 - 15, 10 + 15 * qSqrt(3.0)), QPointF(10, 10));
        scene()->clearSelectedItems();
        scene()->selectItems({back});
        QCOMPARE(vectorTools()->lineAngleCombo->currentText(), QString());
    }

    // Shapes drawn with the tools in the window, then changed through the combos.
    void combosChangeShapesDrawnWithTheTools()
    {
        MV_QGraphicsView *view = central()->currentView;
        // At threefold scale a drag of 30 by 20 units covers 90 by 60 pixels, so rounding the
        // mouse to whole pixels costs only a fraction of a unit. The sizes are still checked
        // loosely, above 25 and 15, because the drawn shape need not measure exactly what was
        // asked for.
        view->setTransform(QTransform::fromScale(3, 3));
        view->centerOn(100, 80);
        auto draw = [&](QAction *tool, const QPointF &from, const QPointF &to) {
            app->drawWithTool(tool, from, to);
            QVERIFY(!tool->isChecked());
            // A finished shape may still be selected, and the next steps need exactly one shape
            // selected at a time. The checks in this lambda return only from the lambda, so the
            // pointer check after the search is what stops the case when a shape was not drawn.
            scene()->clearSelection();
        };
        draw(app->menu()->drawRectAction, QPointF(60, 60), QPointF(90, 80));
        draw(app->menu()->drawLineAction, QPointF(100, 60), QPointF(130, 60));
        draw(app->menu()->drawPolygonAction, QPointF(150, 60), QPointF(170, 60));
        MV_GraphicsRectItem *rect = nullptr;
        MV_GraphicsLineItem *line = nullptr;
        MV_GraphicsPolygonItem *polygon = nullptr;
        for (QGraphicsItem *item : scene()->items()) {
            // The first item of each type is taken and others are passed over, since items()
            // returns everything in the scene in stacking order. The casts must be dynamic,
            // because the static type says nothing about which shape an item is.
            if (!rect)
                rect = dynamic_cast<MV_GraphicsRectItem *>(item);
            if (!line)
                line = dynamic_cast<MV_GraphicsLineItem *>(item);
            if (!polygon)
                polygon = dynamic_cast<MV_GraphicsPolygonItem *>(item);
        }
        QVERIFY(rect && line && polygon);

        const QRectF rectBefore = rect->sceneBoundingRect();
        QVERIFY(rectBefore.width() > 25 && rectBefore.height() > 15);
        rect->setSelected(true);
        vectorTools()->rectRadiusCombo->setCurrentIndex(9);  // "10"
        QCOMPARE(rect->xRadius, 10.0);
        QCOMPARE(rect->sceneBoundingRect(), rectBefore);
        // A point half a unit inside the corner lies in a plain rectangle but not in one rounded
        // by 10: the arc's centre is 9.5 away on both axes, about 13.4 in all, which is more than
        // the radius. The bounding rectangle alone could not show the rounding.
        QVERIFY(!rect->path().contains(rect->path().boundingRect().topLeft() + QPointF(0.5, 0.5)));
        scene()->clearSelection();

        // The start is compared in scene coordinates, as a drawn item may have a transform of its
        // own. The length and the direction are taken from `line` itself, whose start must not
        // move when the combo turns it.
        const QPointF start = line->sceneTransform().map(line->line.p1());
        const double length = line->line.length();
        QVERIFY(length > 25);
        line->setSelected(true);
        vectorTools()->lineAngleCombo->setCurrentIndex(3);  // "90"
        QVERIFY(samePoint(line->sceneTransform().map(line->line.p1()), start));
        QVERIFY(qAbs(line->line.length() - length) < 1e-9);
        QVERIFY(qAbs(line->line.dx()) < 1e-9 && line->line.dy() > 0);

        // Centre and radius come from the drawn polygon and not from the drag's points, so the
        // case does not depend on how the tool turns a drag into a polygon. What it fixes is that
        // a new count keeps both.
        const QPointF center = polygon->center;
        QVERIFY(polygon->radius > 1);
        polygon->setSelected(true);
        vectorTools()->polyCountCombo->setCurrentIndex(5);  // "8"
        QCOMPARE(polygon->sideCount, 8);
        QCOMPARE(polygon->path(), MV_GraphicsPolygonItem::regularPolygonPath(center, polygon->radius, 8));
    }

    void finishedShapeSwitchesItsToolOff_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("line") << int(SketchLine);
        QTest::newRow("ellipse") << int(SketchEllipse);
        QTest::newRow("rectangle") << int(SketchRectangle);
        QTest::newRow("polygon") << int(SketchPolygon);
        QTest::newRow("text") << int(SketchText);
    }
    void finishedShapeSwitchesItsToolOff()
    {
        QFETCH(int, mode);
        MainMenu *menu = app->menu();
        const QMap<int, QAction *> actions{{SketchLine, menu->drawLineAction},
                                           {SketchEllipse, menu->drawEllipseAction},
                                           {SketchRectangle, menu->drawRectAction},
                                           {SketchPolygon, menu->drawPolygonAction},
                                           {SketchText, menu->addTextAction}};
        QAction *tool = actions.value(mode);
        // Kept because scene() will mean the new document's scene after addNewDocument(), and the
        // signal of this first, now background, sketcher is needed below.
        MV_QGraphicsScene *first = scene();
        tool->trigger();
        QVERIFY(tool->isChecked());
        QCOMPARE(first->sketcher->mode, mode);

        // A background document's sketcher does not reach the controller.
        central()->addNewDocument();
        // The new document starts without a drawing tool, so the action is triggered again to have
        // it checked. Only then can the next signal show anything: it comes from the background
        // sketcher and must leave the action checked, while the same signal from the current one
        // unchecks it and puts the sketcher back to selecting.
        tool->trigger();
        emit first->sketcher->sketchAdded();
        QVERIFY(tool->isChecked());

        emit scene()->sketcher->sketchAdded();
        QVERIFY(!tool->isChecked());
        QCOMPARE(scene()->sketcher->mode, int(SketchSelect));
    }

    // The tool buttons show the tool the current document draws with: one of them or none.
    void toolsShowTheDrawingMode_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("checked"); // line, ellipse, rectangle, polygon, text: 1 checked
        QTest::newRow("one tool after another") << QStringList{"rect", "ellipse", "polygon", "line"} << "10000";
        QTest::newRow("a second click ends the tool") << QStringList{"rect", "ellipse", "ellipse"} << "00000";
        QTest::newRow("a new document selects") << QStringList{"polygon", "new"} << "00000";
        QTest::newRow("back to the document still drawing") << QStringList{"polygon", "new", "first"} << "00010";
        QTest::newRow("every document closed") << QStringList{"ellipse", "close", "close"} << "00000";
        QTest::newRow("a tool chosen with no document") << QStringList{"close", "rect"} << "00000";
    }
    void toolsShowTheDrawingMode()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, checked);
        MainMenu *menu = app->menu();
        // The actions, the names, the modes and the digits of `checked` share one order, and a
        // position in one is used as an index into the others. For "00010" the 1 is at position 3,
        // so the polygon action is checked and the sketcher must be in SketchPolygon. A new tool
        // has to go into all of them at the same place.
        const QList<QAction *> tools{menu->drawLineAction, menu->drawEllipseAction, menu->drawRectAction,
                                     menu->drawPolygonAction, menu->addTextAction};
        const QStringList names{"line", "ellipse", "rect", "polygon", "text"};
        const QList<int> modes{SketchLine, SketchEllipse, SketchRectangle, SketchPolygon, SketchText};
        for (const QString &step : steps) {
            if (step == QLatin1String("new"))
                central()->addNewDocument();
            else if (step == QLatin1String("first"))
                app->tabs()->setCurrentIndex(0);
            else if (step == QLatin1String("close"))
                emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
            else
                tools.at(names.indexOf(step))->trigger();
        }
        QString shown;
        for (QAction *tool : tools)
            shown += tool->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(shown, checked);
        // With every document closed there is no scene and no mode to ask for, so only the buttons
        // are compared. Otherwise the mode has to agree with the buttons, and with none checked it
        // has to be 0.
        if (scene())
            QCOMPARE(scene()->sketcher->mode, checked.contains('1') ? modes.at(checked.indexOf('1')) : 0);
    }

    void pasteAddsCopiesOnTopEachTimeInOneStep()
    {
        MV_DrawingItem *rect = app->addRect(QRectF(10, 20, 30, 40), QStringLiteral("box"));
        // The transform makes the box's place in the scene differ from its path's: its corner is
        // at (15, 25) instead of (10, 20). A copy that took over only the path would fail the
        // comparison of scene rectangles below.
        rect->setTransform(QTransform::fromTranslate(5, 5));
        MV_DrawingItem *line = app->addRect(QRectF(100, 20, 30, 1), QStringLiteral("bar"));
        central()->copiedItems << rect << line;
        const int steps = scene()->undoStack->count();
        QSet<QGraphicsItem *> copies;
        // Both rounds paste from the same originals, although the first copies are selected by
        // then. The second copies are thus named "box-Copy" again and not "box-Copy-Copy", and
        // none of them may be an object from the first round.
        for (int round = 1; round <= 2; ++round) {
            // The copies replace the selection (the second time, the first copies) in one change.
            QSignalSpy selectionChanges(scene(), &MV_QGraphicsScene::selectionPropertiesChanged);
            central()->pasteCopiedItems();
            QCOMPARE(selectionChanges.count(), 1);
            QCOMPARE(scene()->undoStack->count(), steps + round);
            QCOMPARE(scene()->selectionList.size(), 2);
            for (QGraphicsItem *item : scene()->selectionList) {
                auto *copy = dynamic_cast<MV_PlotObject *>(item);
                QVERIFY(copy && copy != rect && copy != line);
                QVERIFY(!copies.contains(copy));
                copies.insert(copy);
                // The source is found by the copy's name, and any other name falls to the bar. A
                // wrongly named copy is not missed by this, since the next line compares the name
                // with that source's.
                MV_PlotObject *source = copy->name == QStringLiteral("box-Copy") ? rect : line;
                QCOMPARE(copy->name, source->name + QStringLiteral("-Copy"));
                QCOMPARE(copy->sceneBoundingRect(), source->sceneBoundingRect());
            }
        }
        QCOMPARE(central()->copiedItems.size(), 2);
    }

    // A paste of a few objects lands at once; one of many (loose or in a group) is copied by a
    // worker and lands a few turns later. Either way: one undo step, the copies on top in the
    // order of the originals, they and only they selected, in the scene and in the layers tree,
    // and a frame of the canvas painted with them.
    void pasteLandsWholeAsTheSelection_data()
    {
        QTest::addColumn<int>("loose");
        QTest::addColumn<int>("grouped");
        QTest::newRow("few drawings") << 3 << 0;
        QTest::newRow("many drawings") << 1500 << 0;
        QTest::newRow("a group of many and a drawing") << 1 << 1500;
    }
    void pasteLandsWholeAsTheSelection()
    {
        QFETCH(int, loose);
        QFETCH(int, grouped);
        MV_QGraphicsScene *s = scene();
        auto drawing = [](int i) {
            QPainterPath path;
            // The drawings stand in rows of 50, 4 units apart and 3 wide, so none overlaps
            // another: number 1499 is at column 49, row 29, that is (196, 116). Different places
            // let the comparison of rectangles notice copies that land in the wrong order.
            path.addRect(QRectF((i % 50) * 4, (i / 50) * 4, 3, 3));
            return new MV_DrawingItem(path, QStringLiteral("d%1").arg(i), QTransform::fromTranslate(1, 2));
        };
        QList<MV_PlotObject *> originals;
        for (int i = 0; i < loose; ++i)
            originals << drawing(i);
        if (grouped > 0) {
            QList<MV_PlotObject *> members;
            for (int i = 0; i < grouped; ++i)
                members << drawing(i);
            originals << new MV_GroupItem(members, QStringLiteral("group"), QTransform());
        }
        s->addItems(originals, false);
        QCOMPARE(s->selectionList.size(), originals.size());
        for (MV_PlotObject *original : qAsConst(originals))
            central()->copiedItems << original;
        QTreeWidget *tree = s->layersTree.part();
        const int rowsBefore = tree->topLevelItemCount();
        const int steps = s->undoStack->count();

        // Paints of the canvas, and whether one came with the copies in the tree.
        struct Frames : QObject {
            QTreeWidget *tree = nullptr;
            int landedRows = 0;
            bool withCopies = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The flag stays set once a paint has come while the tree held exactly the
                // expected number of rows; paints before the copies landed do not count. The
                // filter returns false so that the canvas still gets the event and paints.
                withCopies = withCopies || (event->type() == QEvent::Paint && tree->topLevelItemCount() == landedRows);
                return false;
            }
        } frames;
        frames.tree = tree;
        frames.landedRows = rowsBefore + originals.size();
        QWidget *canvas = central()->currentView->viewport();
        canvas->installEventFilter(&frames);

        central()->pasteCopiedItems();
        // The wait runs the event loop, which a paste done by the worker needs in order to land; a
        // small one meets the condition at once. The paint comes on a later turn in either case
        // and has a wait of its own, and after it the canvas must accept updates again.
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), rowsBefore + originals.size(), 20000);
        QTRY_VERIFY(frames.withCopies);
        QVERIFY(canvas->updatesEnabled());
        canvas->removeEventFilter(&frames);
        QCOMPARE(s->undoStack->count(), steps + 1);
        QList<MV_PlotObject *> copies;
        // Rows from `rowsBefore` on are the copies, because new rows go to the end of the tree.
        // Their order is compared with the originals by index, and each z value must lie above
        // that of the last original.
        for (int i = rowsBefore; i < tree->topLevelItemCount(); ++i)
            copies << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject;
        for (int i = 0; i < copies.size(); ++i) {
            QCOMPARE(copies.at(i)->name, originals.at(i)->name + QStringLiteral("-Copy"));
            QCOMPARE(copies.at(i)->sceneBoundingRect(), originals.at(i)->sceneBoundingRect());
            QVERIFY(copies.at(i)->zValue() > originals.last()->zValue());
        }
        const QSet<QGraphicsItem *> copySet(copies.cbegin(), copies.cend());
        QCOMPARE(QSet<QGraphicsItem *>(s->selectionList.cbegin(), s->selectionList.cend()), copySet);
        const QList<QGraphicsItem *> selectedInScene = s->selectedItems();
        QCOMPARE(QSet<QGraphicsItem *>(selectedInScene.cbegin(), selectedInScene.cend()), copySet);
        QSet<QGraphicsItem *> selectedRows;
        for (QTreeWidgetItem *row : tree->selectedItems())
            selectedRows.insert(static_cast<MV_TreeItem *>(row)->plotObject);
        QCOMPARE(selectedRows, copySet);
        // The selection is kept in several places, and all must name the same copies: the scene's
        // own list, Qt's selected items, the tree's rows and this count. A group counts as one, so
        // the row with 1500 members expects 2 here.
        QCOMPARE(s->selectionProperties.selectedCount, copies.size());

        // One undo has to take away all the copies, even 1500 of them, and leave no trace of them
        // in the selection. Entries left in selectionList or in the tree would point to objects no
        // longer in the scene.
        s->undoStack->undo();
        QCOMPARE(tree->topLevelItemCount(), rowsBefore);
        QVERIFY(s->selectionList.isEmpty());
        QVERIFY(tree->selectedItems().isEmpty());
    }

    void machineModelReachesEveryDocument()
    {
        central()->addNewDocument();
        central()->addNewDocument();
        for (Document *document : central()->documents) {
            // Each document is made current in turn because addRect() puts its square into the
            // current scene. The view's transform is then reset to identity, so that any other
            // transform found later proves that the change of model reached that view, in the
            // background too.
            app->tabs()->setCurrentWidget(document->view);
            app->addRect(QRectF(0, 0, 40, 40));
            document->view->resetTransform();
        }
        QWidget *sendToHW = app->tabs()->machineRunWidget->sendToHW;
        central()->updateMachineModel(2);
        QCOMPARE(app->window->machine->machineModel, 2);
        QCOMPARE(app->window->machine->workAreaWidth, 1300.0);
        QCOMPARE(app->window->machine->workAreaHeight, 920.0);
        for (Document *document : central()->documents) {
            QCOMPARE(document->scene->bedRect.size(), QSizeF(1300, 920));
            QVERIFY(!document->view->transform().isIdentity());
        }
        QVERIFY(shown(sendToHW));
        central()->updateMachineModel(0);
        for (Document *document : central()->documents)
            QCOMPARE(document->scene->bedRect.size(), QSizeF(210, 297));
        QVERIFY(!shown(sendToHW));
        // A new document takes the machine's model.
        central()->addNewDocument();
        // The model was last set to 0, so a document made now must start with that bed of 210 by
        // 297, and not with the 610 by 458 seen where no model was set.
        QCOMPARE(central()->currentScene->bedRect.size(), QSizeF(210, 297));
    }

    void storedModelNameReachesOnlyThePanel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fullModel");
        QTest::newRow("Vantrel Pro") << QStringLiteral("Vantrel Pro") << true;
        QTest::newRow("Vantrel Plus") << QStringLiteral("Vantrel Plus") << false;
        QTest::newRow("other case") << QStringLiteral("vantrel pro") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void storedModelNameReachesOnlyThePanel()
    {
        QFETCH(QString, name);
        QFETCH(bool, fullModel);
        QWidget *sendToHW = app->tabs()->machineRunWidget->sendToHW;
        // The widget starts in the opposite state to the expected one, so a slot that did nothing
        // would fail in every row. Only the first name shows it: the comparison is exact, and the
        // same name in lower case hides it.
        sendToHW->setVisible(!fullModel);
        central()->updateMachinePanelController_model(name);
        QCOMPARE(shown(sendToHW), fullModel);
        // The name sets only the panel: the machine keeps model 1 and the scene its bed of 610 by
        // 458. updateMachineModel(), in contrast, changes the machine, the beds and the panel
        // together.
        QCOMPARE(app->window->machine->machineModel, 1);
        QCOMPARE(scene()->bedRect.size(), QSizeF(610, 458));
    }
};

VT_REGISTER_TEST(TestControllerSelection);
#include "tst_controller_selection.moc"
