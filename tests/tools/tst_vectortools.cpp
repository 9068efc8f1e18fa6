// The vector tools in the main window: each boolean operation, Simplify and Offset adds one
// named group with one undo step and leaves its sources as they were; the offset preview
// follows the box and leaves with it.
#include "../canvas/canvasevents.h"
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "geometry_reference.h"
#include "heldwork.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "model/sceneimport.h"
#include "leftpanel/graphicstreewidget.h"
#include "promptrecorder.h"
#include "platform/memorybudget.h"
#include "testregistry.h"
#include "geometry/clipcontrol.h"
#include "geometry/pathflattening.h"
#include "geometry/pathjoining.h"
#include "tools/polygonthread.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectorbooleanthread.h"
#include "tools/vectormenu.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectorpanelcontroller.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

using georef::signedArea;

// Area of a drawing's outline in scene coordinates, holes counting negative.
double sceneArea(MV_PlotObject *object)
{
    double area = 0;
    for (const QPolygonF &polygon : object->mapToScene(object->path()).toSubpathPolygons())
        area += signedArea(polygon);
    return area;
}

double groupArea(MV_GroupItem *group)
{
    double area = 0;
    for (MV_DrawingItem *child : group->drawingChildren)
        area += sceneArea(child);
    return area;
}

// What a source looks like: it must not change when a tool runs.
struct SourceState
{
    QPainterPath path;
    QTransform transform;
    bool visible;
    int plotMode;
    bool operator==(const SourceState &o) const
    {
        return path == o.path && transform == o.transform && visible == o.visible && plotMode == o.plotMode;
    }
};

SourceState stateOf(MV_PlotObject *object)
{
    return {object->path(), object->sceneTransform(), object->isVisible(), object->plotMode};
}

// Squares enough for a result of many contours (see addSquares).
constexpr int ManySquares = 4200;

// Where the landing of a result of many contours stands, as the document shows it (a result's
// group knows its area from the start: whether it shows yet cannot be told from outside).
enum class Landing { Joining, Joined, Committed, Selectable };

Landing landingOf(const MV_GroupItem *group)
{
    if (group->flags() & QGraphicsItem::ItemIsSelectable)
        return Landing::Selectable;
    if (group->treeItem->treeWidget())
        return Landing::Committed;
    return group->hasUnattachedChildren() ? Landing::Joining : Landing::Joined;
}

} // namespace

class TestVectorTools : public QObject, VectorWindowFixture
{
    Q_OBJECT

    VectorOffsetGroupBox *offsetBox() const { return frame()->vectorOffsetGroupBox; }

    // The top-level plot objects of the current scene named so.
    QList<MV_GroupItem *> groupsNamed(const QString &name, MV_QGraphicsScene *in = nullptr) const
    {
        QList<MV_GroupItem *> groups;
        for (QGraphicsItem *item : (in ? in : scene())->items()) {
            if (item->type() == ItemType::Group && !item->parentItem()
                && static_cast<MV_GroupItem *>(item)->name == name)
                groups << static_cast<MV_GroupItem *>(item);
        }
        return groups;
    }

    MV_DrawingItem *preview(MV_QGraphicsScene *in = nullptr) const
    {
        MV_DrawingItem *found = nullptr;
        int count = 0;
        for (QGraphicsItem *item : (in ? in : scene())->items()) {
            if (item->type() == ItemType::Drawing && static_cast<MV_DrawingItem *>(item)->name == "OffsetTest") {
                found = static_cast<MV_DrawingItem *>(item);
                ++count;
            }
        }
        return count == 1 ? found : nullptr;
    }

    bool hasPreview(MV_QGraphicsScene *in = nullptr) const
    {
        for (QGraphicsItem *item : (in ? in : scene())->items()) {
            if (item->type() == ItemType::Drawing && static_cast<MV_DrawingItem *>(item)->name == "OffsetTest")
                return true;
        }
        return false;
    }

    // Lets every offset (and other pool work) finish and the results that were started arrive.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->offsetThread, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(100);
        QCoreApplication::processEvents();
    }

    // Runs a boolean operation from its action, as the window does, until its worker's result
    // has come (or it said why there is none).
    void runBoolean(QAction *action)
    {
        action->trigger();
        waitForBooleans();
    }
    void waitForBooleans()
    {
        QTRY_COMPARE_WITH_TIMEOUT(controller()->runningBooleans, 0, 60000);
        QCoreApplication::processEvents();
    }

    // Closes the wait box by its Cancel, by Escape, or by its close button ("close"); whether
    // the box took the close.
    static bool closeWaitBox(QMessageBox *box, const QString &how)
    {
        if (how == "Cancel")
            QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        else if (how == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            return box->close();
        return true;
    }

    // Whether one box was shown, a warning with this text.
    static bool toldOnce(const PromptRecorder &prompts, const QString &text)
    {
        if (prompts.messages.size() != 1 || prompts.messages.first().icon != QMessageBox::Warning) {
            qWarning() << "boxes shown:" << prompts.messages.size();
            return false;
        }
        if (prompts.messages.first().text != text)
            qWarning() << "told:" << prompts.messages.first().text;
        return prompts.messages.first().text == text;
    }

    // A row for each boolean operation (and Simplify): the action's name and the group it makes.
    static void operationRows(bool simplify)
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("unite") << "vectorUniteAction" << "United Object";
        QTest::newRow("subtract") << "vectorSubtractAction" << "Subtracted Object";
        QTest::newRow("intersect") << "vectorIntersectAction" << "Intersected Object";
        QTest::newRow("exclude") << "vectorExcludeAction" << "Excluded Object";
        QTest::newRow("boundary") << "vectorBoundaryAction" << "Boundary Object";
        if (simplify)
            QTest::newRow("simplify") << "vectorSimplifyAction" << "Simplified Object";
    }

    void setOffsetText(const QString &text)
    {
        offsetBox()->valueEdit->setText(text);
        emit offsetBox()->valueEdit->editingFinished();
    }

private slots:
    void initTestCase() { open(); }
    void cleanupTestCase() { close(); }

    void init() { newDocument(); }

    void cleanup() { closeOffsetBox(); }

    void booleanOperations_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("plotMode");
        // Two 10 mm squares overlapping by a 3 mm square: A at the origin, B clicked last.
        QTest::newRow("unite") << "vectorUniteAction" << "United Object" << 191.0 << int(PlotFill);
        QTest::newRow("subtract: the last clicked minus the others")
            << "vectorSubtractAction" << "Subtracted Object" << 91.0 << int(PlotFill);
        QTest::newRow("intersect") << "vectorIntersectAction" << "Intersected Object" << 9.0 << int(PlotFill);
        QTest::newRow("exclude") << "vectorExcludeAction" << "Excluded Object" << 182.0 << int(PlotFill);
        QTest::newRow("boundary: the outline of both") << "vectorBoundaryAction" << "Boundary Object" << 191.0
                                                       << int(PlotOutline);
    }
    void booleanOperations()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(double, area);
        QFETCH(int, plotMode);
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        MV_DrawingItem *b = addRect(QRectF(0, 0, 10, 10), "B");
        b->setTransform(QTransform::fromTranslate(7, 7));
        click({a, b});
        const SourceState before[] = {stateOf(a), stateOf(b)};
        const int steps = scene()->undoStack->count();

        runBoolean(menu()->findChild<QAction *>(action));

        const QList<MV_GroupItem *> groups = groupsNamed(name);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        QCOMPARE(groupArea(groups.first()), area);
        QCOMPARE(groups.first()->plotMode, plotMode);
        for (MV_DrawingItem *child : groups.first()->drawingChildren)
            QVERIFY(child->name.startsWith(name + ": Path "));
        QVERIFY(stateOf(a) == before[0]);
        QVERIFY(stateOf(b) == before[1]);

        scene()->undoStack->undo();
        QVERIFY(groupsNamed(name).isEmpty());
    }

    // As a user goes: shapes drawn, clicked on the canvas with Ctrl in turn (or all selected with
    // a drag), then the tool button. Each object stands for what a run fills of it.
    void booleansAsAUserRunsThem_data()
    {
        using Objects = QList<QList<QPolygonF>>;
        QTest::addColumn<Objects>("objects"); // a drawing each, of these outlines, clicked in turn
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("rings");
        const QPolygonF square(QRectF(0, 0, 10, 10));
        QTest::newRow("boundary of partly overlapping squares: one outline")
            << Objects{{square}, {square.translated(5, 5)}} << "vectorBoundaryBtn" << "Boundary Object" << 175.0 << 1;
        QTest::newRow("boundary of a square pasted over itself: one outline")
            << Objects{{square}, {square}} << "vectorBoundaryBtn" << "Boundary Object" << 100.0 << 1;
        // A bar, clicked last, across two cutters that overlap each other.
        QTest::newRow("subtract: what either cutter covers goes")
            << Objects{{square}, {square.translated(5, 0)}, {QPolygonF(QRectF(-5, 3, 25, 4))}} << "vectorSubtractBtn"
            << "Subtracted Object" << 40.0 << 2;
        // An O whose counter runs the way its outside does.
        QTest::newRow("intersect of a square and the counter of an O")
            << Objects{{QPolygonF(QRectF(7, 7, 6, 6))}, {QPolygonF(QRectF(0, 0, 20, 20)), QPolygonF(QRectF(5, 5, 10, 10))}}
            << "vectorIntersectBtn" << "Intersected Object" << 0.0 << 0;
        QTest::newRow("exclude of squares touching at a corner: an outline each")
            << Objects{{square}, {square.translated(10, 10)}} << "vectorExcludeBtn" << "Excluded Object" << 200.0 << 2;
        QTest::newRow("unite of a square pasted over itself")
            << Objects{{square}, {square}} << "vectorUniteBtn" << "United Object" << 100.0 << 1;
    }
    void booleansAsAUserRunsThem()
    {
        QFETCH(QList<QList<QPolygonF>>, objects);
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(double, area);
        QFETCH(int, rings);
        // The new document's canvas shows in turns of its own, and fits the page when it does.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(200);
        MV_QGraphicsView *view = central()->currentView;
        view->setTransform(QTransform::fromScale(10, 10));
        view->centerOn(10, 10);
        QList<MV_DrawingItem *> drawings;
        for (const QList<QPolygonF> &outlines : objects) {
            QPainterPath path;
            for (const QPolygonF &outline : outlines) {
                path.addPolygon(outline);
                path.closeSubpath();
            }
            drawings << new MV_DrawingItem(path, QStringLiteral("shape %1").arg(drawings.size()), QTransform());
            scene()->addPlotObject(drawings.last());
        }
        QCoreApplication::processEvents();
        if (objects.count(objects.last()) == 1) {
            // The first clicked at its top left corner, the others at their bottom right, away
            // from what is selected already and from later shapes.
            for (int i = 0; i < drawings.size(); ++i) {
                const QRectF bounds = drawings.at(i)->sceneBoundingRect();
                const QPointF at = i ? bounds.bottomRight() - QPointF(0.5, 0.5) : bounds.topLeft() + QPointF(0.5, 0.5);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                                  view->mapFromScene(at));
            }
            QCOMPARE(scene()->selectionOrder.size(), drawings.size());
            QCOMPARE(scene()->selectionOrder.last().data(), drawings.last());
        } else {
            // Shapes pasted over one another: a drag around them all. The moves go to the canvas
            // as the press and the release do, in order: QTest::mouseMove warps the pointer and
            // the move comes back from the display server later, which under load was after the
            // release, leaving a band of one pixel that selected nothing.
            const QPoint path[] = {view->mapFromScene(QPointF(-3, -3)), view->mapFromScene(QPointF(10, 10)),
                                   view->mapFromScene(QPointF(23, 23))};
            canvastest::sendMouse(view->viewport(), QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
            for (const QPoint &at : {path[1], path[2]})
                canvastest::sendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            canvastest::sendMouse(view->viewport(), QEvent::MouseButtonRelease, path[2], Qt::LeftButton, Qt::NoButton);
            for (MV_DrawingItem *drawing : drawings)
                QVERIFY(drawing->isSelected());
        }
        auto *tool = window->centralWidget->topPanel->findChild<MV_QToolButton *>(button);
        QVERIFY(tool);
        QTRY_VERIFY(tool->isVisible());
        PromptRecorder prompts;
        QTest::mouseClick(tool, Qt::LeftButton);
        waitForBooleans();

        const QList<MV_GroupItem *> groups = groupsNamed(name);
        // Nothing to add: the user is told so, and no empty group is added.
        if (rings == 0) {
            QVERIFY(groups.isEmpty());
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, QStringLiteral("No Result"));
            return;
        }
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(groups.size(), 1);
        QVERIFY2(qAbs(groupArea(groups.first()) - area) < 1e-6, qPrintable(QString::number(groupArea(groups.first()))));
        QCOMPARE(groups.first()->drawingChildren.size(), rings);
    }

    // A drawing of many overlapping circles, one object: its booleans take a while.
    MV_DrawingItem *addCircles(const QString &name)
    {
        QPainterPath path;
        for (int i = 0; i < 600; ++i)
            path.addEllipse(QPointF((i % 30) * 4.0, (i / 30) * 4.0), 3 + (i % 7) * 0.3, 3 + (i % 5) * 0.3);
        auto *drawing = new MV_DrawingItem(path, name, QTransform());
        scene()->addPlotObject(drawing);
        return drawing;
    }

    // A boolean runs in a worker: the action returns at once with the wait box up, the window
    // goes on meanwhile, and the result lands later as one undo step, which Undo takes back.
    // The sources may change or go meanwhile: the worker has its own copies.
    void aBooleanRunsInAWorker()
    {
        MV_DrawingItem *circles = addCircles("circles");
        click({circles});
        const int steps = scene()->undoStack->count();
        menu()->vectorExcludeAction->trigger();
        QCOMPARE(controller()->runningBooleans, 1);
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
        QCOMPARE(controller()->processingBox->text(), QStringLiteral("Please wait, Processing..."));
        QVERIFY(groupsNamed("Excluded Object").isEmpty());
        scene()->undoStack->undo(); // the circles go
        QVERIFY(!circles->scene());
        waitForBooleans();
        QVERIFY(!controller()->processingBox);
        const QList<MV_GroupItem *> groups = groupsNamed("Excluded Object");
        QCOMPARE(groups.size(), 1);
        QVERIFY(groups.first()->drawingChildren.size() > 600);
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(scene()->undoStack->index(), steps);
        scene()->undoStack->undo();
        QVERIFY(groupsNamed("Excluded Object").isEmpty());
    }

    // What a boolean or Simplify reads is the drawing as the user sees it at the click: a member
    // of a group moved, hidden or deleted just before is taken as it now is, also when an earlier
    // operation read the group before the change.
    void aBooleanReadsTheGroupAsItShowsAtTheClick_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<int>("rings");
        const QList<QPair<QString, QString>> operations{{"vectorUniteAction", "United Object"},
                                                        {"vectorBoundaryAction", "Boundary Object"},
                                                        {"vectorSimplifyAction", "Simplified Object"}};
        // Three 10 mm squares in a row, 10 mm apart; the middle one changes.
        for (const auto &operation : operations) {
            const QByteArray row = operation.second.toLatin1();
            QTest::newRow(row + ", a member moved") << operation.first << operation.second << "moved"
                                                    << QRectF(0, 0, 50, 40) << 3;
            QTest::newRow(row + ", a member hidden") << operation.first << operation.second << "hidden"
                                                     << QRectF(0, 0, 50, 10) << 2;
            QTest::newRow(row + ", a member deleted") << operation.first << operation.second << "deleted"
                                                      << QRectF(0, 0, 50, 10) << 2;
        }
    }
    void aBooleanReadsTheGroupAsItShowsAtTheClick()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(QRectF, bounds);
        QFETCH(int, rings);
        QList<QPainterPath> squares;
        for (int i = 0; i < 3; ++i) {
            QPainterPath square;
            square.addRect(QRectF(i * 20, 0, 10, 10));
            squares << square;
        }
        // As Add SVG brings a drawing: one group, in outline.
        MV_GroupItem *group = createGroupFromPaths(squares, "SVG Item: 3 Paths", QTransform());
        group->setPlotMode(PlotOutline);
        scene()->addPlotObject(group);
        QAction *operation = menu()->findChild<QAction *>(action);
        click({group});
        runBoolean(operation);
        QCOMPARE(groupsNamed(name).size(), 1);
        scene()->undoStack->undo();

        MV_PlotObject *middle = group->allChildren.at(1);
        if (change == "moved")
            middle->setTransform(QTransform::fromTranslate(0, 30));
        else if (change == "hidden")
            middle->setVisible(false);
        else
            delete middle;
        click({group});
        PromptRecorder prompts;
        runBoolean(operation);

        QVERIFY(prompts.messages.isEmpty());
        const QList<MV_GroupItem *> groups = groupsNamed(name);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->drawingChildren.size(), rings);
        QRectF made;
        for (MV_DrawingItem *contour : groups.first()->drawingChildren)
            made |= contour->sceneBoundingRect();
        QCOMPARE(made, bounds);
    }

    // ManySquares separate 2 mm squares, one drawing, selected: Exclude makes a group of as many.
    MV_DrawingItem *addSquares()
    {
        QPainterPath path;
        for (int i = 0; i < ManySquares; ++i)
            path.addRect(QRectF((i % 70) * 3.0, (i / 70) * 3.0, 2, 2));
        auto *squares = new MV_DrawingItem(path, "squares", QTransform());
        scene()->addPlotObject(squares);
        click({squares});
        return squares;
    }

    // Turns the event loop one turn at a time until the Exclude's group is landing and has come
    // `stage` far (a Landing), or the boolean has ended; the group, or null.
    MV_GroupItem *landingAt(int stage)
    {
        QElapsedTimer clock;
        clock.start();
        while (controller()->runningBooleans > 0 && clock.elapsed() < 60000) {
            const QList<MV_GroupItem *> groups = groupsNamed("Excluded Object");
            if (groups.size() == 1 && SceneImport::stillComingInto(scene()) && int(landingOf(groups.first())) >= stage)
                return groups.first();
            QCoreApplication::processEvents();
        }
        return nullptr;
    }

    // A result of thousands of contours comes into the document as an import does, its
    // drawings joining the group over a few turns (one turn for all of them stalled the window):
    // still one undo step, and the wait box stays until it has landed, its Cancel offered while
    // the result can still be dropped.
    void aResultOfManyContoursLandsInSlices()
    {
        MV_DrawingItem *squares = addSquares();
        const int steps = scene()->undoStack->index();
        {
            // The work goes on once the window and its wait box have painted: the landing is
            // watched turn by turn, apart from the first paints.
            HeldWork held;
            menu()->vectorExcludeAction->trigger();
            QTRY_VERIFY(workHeld);
            QVERIFY(QTest::qWaitForWindowExposed(controller()->processingBox));
            QTest::qWait(50);
        }
        QVERIFY(landingAt(int(Landing::Joining)));
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
        QVERIFY(controller()->processingBox->button(QMessageBox::Cancel)->isEnabled());
        waitForBooleans();
        QVERIFY(!controller()->processingBox);
        const QList<MV_GroupItem *> groups = groupsNamed("Excluded Object");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->drawingChildren.size(), ManySquares);
        QCOMPARE(groupArea(groups.first()), ManySquares * 4.0);
        QCOMPARE(scene()->undoStack->index(), steps + 1);
        // As a smaller result, it leaves the selection as it was.
        QVERIFY(squares->isSelected());
        QVERIFY(!groups.first()->isSelected());
        scene()->undoStack->undo();
        QVERIFY(groupsNamed("Excluded Object").isEmpty());
    }

    // Cancel while a result of thousands of contours lands (its work done, its drawings joining
    // the group over a few turns) drops it, up to the turn it enters the document: nothing
    // added, no undo step, no row in the layers tree, the selection as it was, the box gone.
    // Escape and the box's close button do the same. Cancel was greyed out through the whole
    // landing, and the result came.
    void cancelWhileTheResultLandsDropsIt_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("turnsLater");
        QTest::addColumn<QString>("how");
        QTest::newRow("its drawings joining, Cancel") << int(Landing::Joining) << 0 << "Cancel";
        QTest::newRow("its drawings joined, Escape") << int(Landing::Joined) << 0 << "Escape";
        QTest::newRow("joined, the box closed") << int(Landing::Joined) << 0 << "close";
        // The turn that shows it has passed: its picture may be in the making.
        QTest::newRow("shown, Cancel") << int(Landing::Joined) << 1 << "Cancel";
    }
    void cancelWhileTheResultLandsDropsIt()
    {
        QFETCH(int, stage);
        QFETCH(int, turnsLater);
        QFETCH(QString, how);
        // Each step of the landing takes a turn of its own.
        const int slice = controller()->landingSliceMilliseconds;
        const auto restore = qScopeGuard([this, slice] { controller()->landingSliceMilliseconds = slice; });
        controller()->landingSliceMilliseconds = 0;
        MV_DrawingItem *squares = addSquares();
        const int steps = scene()->undoStack->count();
        const int rows = scene()->layersTree->topLevelItemCount();
        PromptRecorder prompts;
        menu()->vectorExcludeAction->trigger();
        const QPointer<MV_GroupItem> group = landingAt(stage);
        QVERIFY(group);
        for (int turn = 0; turn < turnsLater; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(group);
        QCOMPARE(int(landingOf(group)), stage);
        QMessageBox *box = controller()->processingBox;
        QVERIFY(box && box->isVisible());
        QAbstractButton *cancel = box->button(QMessageBox::Cancel);
        QVERIFY(cancel->isEnabled());
        QVERIFY(closeWaitBox(box, how));
        QVERIFY(!controller()->processingBox);
        QVERIFY(!box->isVisible());
        // Out of the document at once, freed a part per turn.
        QVERIFY(!group || !group->scene());
        waitForBooleans();
        QTRY_VERIFY(!group);
        QTest::qWait(50);
        QVERIFY(groupsNamed("Excluded Object").isEmpty());
        QVERIFY(!SceneImport::stillComingInto(scene()));
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(scene()->layersTree->topLevelItemCount(), rows);
        QCOMPARE(scene()->selectionList, QList<QGraphicsItem *>{squares});
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!controller()->processingBox);
    }

    // Once the result has entered the document, Cancel comes too late: the box offers none
    // (Escape and its close button do nothing either) and the result lands whole, one undo step.
    void cancelOnceTheResultEnteredTheDocumentIsTooLate()
    {
        const int slice = controller()->landingSliceMilliseconds;
        const auto restore = qScopeGuard([this, slice] { controller()->landingSliceMilliseconds = slice; });
        controller()->landingSliceMilliseconds = 0;
        MV_DrawingItem *squares = addSquares();
        const int steps = scene()->undoStack->count();
        menu()->vectorExcludeAction->trigger();
        MV_GroupItem *group = landingAt(int(Landing::Committed));
        QVERIFY(group);
        QMessageBox *box = controller()->processingBox;
        QVERIFY(box && box->isVisible());
        QAbstractButton *cancel = box->button(QMessageBox::Cancel);
        QVERIFY(!cancel->isEnabled());
        closeWaitBox(box, "Cancel");
        closeWaitBox(box, "Escape");
        QVERIFY(!closeWaitBox(box, "close"));
        QCOMPARE(controller()->processingBox, box);
        QVERIFY(box->isVisible());
        waitForBooleans();
        QVERIFY(!controller()->processingBox);
        QCOMPARE(groupsNamed("Excluded Object"), QList<MV_GroupItem *>{group});
        QCOMPARE(group->drawingChildren.size(), ManySquares);
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        QCOMPARE(scene()->selectionList, QList<QGraphicsItem *>{squares});
        scene()->undoStack->undo();
        QVERIFY(groupsNamed("Excluded Object").isEmpty());
    }

    // The wait box is shared by the booleans and the offset preview: it stays while any of
    // them still runs. The preview ending while a boolean ran closed it.
    void theWaitBoxStaysWhileAnyOfItsOperationsRuns()
    {
        click({addCircles("circles")});
        menu()->vectorOffsetAction->trigger();
        QVERIFY(controller()->offsetPreviewPending);
        menu()->vectorExcludeAction->trigger();
        QCOMPARE(controller()->runningBooleans, 1);
        QElapsedTimer clock;
        clock.start();
        while ((controller()->runningBooleans > 0 || controller()->offsetPreviewPending) && clock.elapsed() < 60000) {
            QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
            QTest::qWait(1);
        }
        QTRY_VERIFY(preview());
        QCOMPARE(groupsNamed("Excluded Object").size(), 1);
        QVERIFY(!controller()->processingBox);
        // A preview result arriving while a boolean runs: the box stays, with the boolean's text.
        menu()->vectorUniteAction->trigger();
        QCOMPARE(controller()->runningBooleans, 1);
        controller()->showProcessingMessage(QStringLiteral("Processing offset..."));
        controller()->hideProcessingMessage();
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
        QCOMPARE(controller()->processingBox->text(), QStringLiteral("Please wait, Processing..."));
        waitForBooleans();
        QVERIFY(!controller()->processingBox);
    }

    // A boolean that cannot be finished says why in a message box and adds nothing: here a
    // drawing reaches 2,000 km out, beyond the coordinates the booleans work with.
    void aBooleanThatCannotFinishSaysSoAndAddsNothing_data() { operationRows(false); }
    void aBooleanThatCannotFinishSaysSoAndAddsNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        MV_DrawingItem *square = addRect(QRectF(0, 0, 10, 10), "square");
        QPainterPath far;
        far.addPolygon(QPolygonF({{5, 5}, {20, 5}, {2e9, 8}, {5, 5}}));
        auto *spike = new MV_DrawingItem(far, "spike", QTransform());
        scene()->addPlotObject(spike);
        click({square, spike});
        const int steps = scene()->undoStack->index();
        PromptRecorder prompts;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused: coordinates beyond"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not made"));
        runBoolean(menu()->findChild<QAction *>(action));
        QVERIFY(toldOnce(prompts, QStringLiteral("The %1 could not be made: the shapes reach beyond the coordinates it "
                                                 "can work with. Nothing was added.")
                                      .arg(name)));
        QVERIFY(groupsNamed(name).isEmpty());
        QCOMPARE(scene()->undoStack->index(), steps);
        QVERIFY(!controller()->processingBox);
    }

    // The wait box's Cancel ends a running boolean or Simplify: the box goes at once, the work
    // ends, and nothing comes of it, no object and no undo step. Escape and the box's close
    // button are its Cancel too (closing the box once only hid it, and the result still came).
    void cancelInTheWaitBoxEndsTheWork_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::newRow("unite") << "vectorUniteAction" << "United Object" << "Cancel";
        QTest::newRow("subtract") << "vectorSubtractAction" << "Subtracted Object" << "Cancel";
        QTest::newRow("intersect") << "vectorIntersectAction" << "Intersected Object" << "Cancel";
        QTest::newRow("exclude") << "vectorExcludeAction" << "Excluded Object" << "Cancel";
        QTest::newRow("boundary") << "vectorBoundaryAction" << "Boundary Object" << "Cancel";
        QTest::newRow("simplify") << "vectorSimplifyAction" << "Simplified Object" << "Cancel";
        QTest::newRow("unite, Escape") << "vectorUniteAction" << "United Object" << "Escape";
        QTest::newRow("exclude, the box closed") << "vectorExcludeAction" << "Excluded Object" << "close";
    }
    void cancelInTheWaitBoxEndsTheWork()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, how);
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        MV_DrawingItem *b = addRect(QRectF(5, 5, 10, 10), "B");
        click({a, b});
        const int steps = scene()->undoStack->count();
        PromptRecorder prompts;
        HeldWork held;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: cancelled$"));
        menu()->findChild<QAction *>(action)->trigger();
        QTRY_VERIFY(workHeld);
        QMessageBox *box = controller()->processingBox;
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Please wait, Processing..."));
        QAbstractButton *cancel = box->button(QMessageBox::Cancel);
        QVERIFY(cancel && cancel->isVisible());
        QVERIFY(closeWaitBox(box, how));
        QVERIFY(!controller()->processingBox);
        QVERIFY(!box->isVisible());
        QTest::qWait(1);
        QTRY_COMPARE(controller()->runningBooleans, 0);
        QCoreApplication::processEvents();
        QVERIFY(groupsNamed(name).isEmpty());
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!controller()->processingBox);
    }

    // A result of many contours: the worker makes the group's combined path, which the canvas
    // needs as soon as the group shows, a part at a time, the same path as the group makes from
    // its drawings, and looks between the parts whether to stop. Cancelled there, the work ends
    // there, and the group it made goes with it in the worker (not in the window).
    void resultOfManyContoursHasItsCombinedPathMadeInParts_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("made") << false;
        QTest::newRow("cancelled meanwhile") << true;
    }
    void resultOfManyContoursHasItsCombinedPathMadeInParts()
    {
        QFETCH(bool, cancel);
        constexpr int Side = 72; // squares apart: as many contours in the result
        QPainterPath squares;
        for (int i = 0; i < Side * Side; ++i)
            squares.addRect(QRectF((i % Side) * 2, (i / Side) * 2, 1, 1));
        static std::atomic<const VectorBooleanThread *> cancelledOnceMade{nullptr};
        static std::atomic<bool> sawGroup{false};
        sawGroup = false;
        VectorBooleanThread thread(VectorBooleanThread::Unite, {squares}, {QTransform()});
        cancelledOnceMade = cancel ? &thread : nullptr;
        ClipControl::setCheckHook([](ClipControl &control) {
            const VectorBooleanThread *watched = cancelledOnceMade;
            // The hook runs in the worker: its group is its own there.
            if (watched && QThread::currentThread() == watched && watched->group) {
                sawGroup = true;
                control.cancel();
            }
        });
        const auto unhook = qScopeGuard([] {
            ClipControl::setCheckHook(nullptr);
            cancelledOnceMade = nullptr;
        });
        thread.start();
        QVERIFY(thread.wait(60000));
        QVERIFY(thread.failure.isEmpty());
        if (cancel) {
            QVERIFY(sawGroup);
            QCOMPARE(thread.control.stopped(), ClipControl::Cancelled);
            QVERIFY(!thread.group);
            return;
        }
        QVERIFY(thread.group && thread.landsInSlices);
        MV_GroupItem *group = thread.group.get();
        QCOMPARE(group->allChildren.size(), Side * Side);
        QVERIFY(group->hasUnitedPath());
        QList<QPainterPath> paths;
        int elements = 0;
        for (MV_PlotObject *child : qAsConst(group->allChildren)) {
            paths << child->path();
            elements += child->path().elementCount();
        }
        QPainterPath expected;
        pathjoining::joinPaths(expected, paths, elements + 1);
        QVERIFY(group->unitedPath() == expected);
        for (const MV_GroupItem::PathRun &run : group->unitedPathRuns())
            QCOMPARE(run.bounds, run.path.controlPointRect());
    }

    // The wait box's Cancel while the offset preview is worked out drops that preview; the
    // offset box stays open, and the next distance is previewed again.
    void cancelInTheWaitBoxDropsTheOffsetPreview()
    {
        click({addCircles("circles")});
        menu()->vectorOffsetAction->trigger();
        QVERIFY(controller()->offsetPreviewPending);
        QVERIFY(controller()->processingBox && controller()->processingBox->isVisible());
        QTest::mouseClick(controller()->processingBox->button(QMessageBox::Cancel), Qt::LeftButton);
        QVERIFY(!controller()->processingBox);
        QVERIFY(!controller()->offsetPreviewPending);
        settle();
        QVERIFY(!hasPreview());
        QVERIFY(offsetBox()->isVisible());
        QVERIFY(menu()->vectorOffsetAction->isChecked());
        offsetBox()->slider->setValue(2);
        QTRY_VERIFY(preview());
        QTRY_VERIFY(!controller()->processingBox);
    }

    // Closing a document ends its running boolean: nothing arrives later, neither in the open
    // documents nor in the closed one, whose scene is still being freed.
    void closingTheDocumentEndsItsBoolean_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("unite") << "vectorUniteAction" << "United Object";
        QTest::newRow("boundary") << "vectorBoundaryAction" << "Boundary Object";
        QTest::newRow("simplify") << "vectorSimplifyAction" << "Simplified Object";
    }
    void closingTheDocumentEndsItsBoolean()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        const auto madeAnywhere = [&](MV_QGraphicsScene *closed) {
            int count = closed ? groupsNamed(name, closed).size() : 0;
            for (Document *open : qAsConst(central()->documents))
                count += groupsNamed(name, open->scene).size();
            return count;
        };
        const int before = madeAnywhere(nullptr);
        click({addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(5, 5, 10, 10), "B")});
        const QPointer<MV_QGraphicsScene> closing(scene());
        Document *document = central()->currentDocument;
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard;
        HeldWork held;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: cancelled$"));
        menu()->findChild<QAction *>(action)->trigger();
        QTRY_VERIFY(workHeld);
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        QVERIFY(!central()->documents.contains(document));
        QTRY_COMPARE(controller()->runningBooleans, 0);
        QTest::qWait(50);
        QCOMPARE(madeAnywhere(closing), before);
        QVERIFY(!controller()->processingBox);
        // Only the question whether to save the closed document.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Question);
    }

    // A boolean whose work would hold more memory than its budget stops, says so and adds
    // nothing; a drawing that fits the same budget is done.
    void aBooleanOverItsMemoryBudgetSaysSoAndAddsNothing_data() { operationRows(true); }
    void aBooleanOverItsMemoryBudgetSaysSoAndAddsNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        struct Budget
        {
            size_t &bytes;
            ~Budget() { bytes = 0; }
        } budget{controller()->booleanBudget};
        budget.bytes = 256 << 10;
        QAction *run = menu()->findChild<QAction *>(action);
        PromptRecorder prompts;

        click({addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(5, 5, 10, 10), "B")});
        runBoolean(run);
        QCOMPARE(groupsNamed(name).size(), 1);
        QVERIFY(prompts.messages.isEmpty());

        click({addCircles("circles"), addCircles("more circles")});
        const int steps = scene()->undoStack->count();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped: over the memory budget"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not made"));
        runBoolean(run);
        QVERIFY(toldOnce(prompts, QStringLiteral("The %1 could not be made: it needs more memory than the program "
                                                 "allows itself. Nothing was added.")
                                      .arg(name)));
        QCOMPARE(groupsNamed(name).size(), 1);
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(!controller()->processingBox);
    }

    // Simplify under a small program budget (its clipping's own budget left large): its
    // outlines are not made once they would pass it; it says so, adds nothing, and the program
    // goes on: within the budget the same Simplify is done.
    void simplifyOverTheProgramsBudgetSaysSoAndAddsNothing()
    {
        struct Budget
        {
            size_t &bytes;
            ~Budget() { bytes = 0; }
        } budget{controller()->booleanBudget};
        budget.bytes = size_t(1) << 40;
        PromptRecorder prompts;
        click({addCircles("circles")});
        const int steps = scene()->undoStack->count();
        {
            const platform::MemoryBudgetForTests small(1 << 20);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not made"));
            runBoolean(menu()->vectorSimplifyAction);
        }
        QVERIFY(toldOnce(prompts, QStringLiteral("The Simplified Object could not be made: it needs more memory than "
                                                 "the program allows itself. Nothing was added.")));
        QVERIFY(groupsNamed("Simplified Object").isEmpty());
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(!controller()->processingBox);
        runBoolean(menu()->vectorSimplifyAction);
        QCOMPARE(groupsNamed("Simplified Object").size(), 1);
        QCOMPARE(prompts.messages.size(), 1);
    }

    // The result of a boolean whose document was closed meanwhile is dropped.
    void aBooleanWhoseDocumentClosedAddsNothing()
    {
        const auto unitedEverywhere = [this] {
            int count = 0;
            for (Document *open : qAsConst(central()->documents))
                count += groupsNamed("United Object", open->scene).size();
            return count;
        };
        const int before = unitedEverywhere();
        click({addCircles("circles")});
        Document *document = central()->currentDocument;
        menu()->vectorUniteAction->trigger();
        QCOMPARE(controller()->runningBooleans, 1);
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard;
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        QVERIFY(!central()->documents.contains(document));
        waitForBooleans();
        QCOMPARE(unitedEverywhere(), before);
    }

    void subtractFollowsTheClickOrder()
    {
        MV_DrawingItem *big = addRect(QRectF(0, 0, 20, 20), "big");
        MV_DrawingItem *small = addRect(QRectF(5, 5, 5, 5), "small");
        click({small, big});
        runBoolean(menu()->vectorSubtractAction);
        QCOMPARE(groupArea(groupsNamed("Subtracted Object").first()), 375.0);

        // The small one cut by the big one: nothing is left, and nothing is added.
        PromptRecorder prompts;
        click({big, small});
        runBoolean(menu()->vectorSubtractAction);
        QCOMPARE(groupsNamed("Subtracted Object").size(), 1);
        QCOMPARE(prompts.messages.size(), 1);
    }

    // Subtract and Intersect with fewer than two objects (one, or one beside a text) say so and
    // add nothing; they once did nothing without a word.
    void subtractAndIntersectNeedTwoObjects_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withText");
        QTest::addColumn<QString>("text");
        const QString intersect = "Select at least two objects (drawings or groups) to intersect. Nothing was added.";
        const QString subtract = "Select at least two objects (drawings or groups) to subtract: the one selected last "
                                 "is cut by the others. Nothing was added.";
        QTest::newRow("intersect of one") << "vectorIntersectAction" << false << intersect;
        QTest::newRow("intersect of one and a text") << "vectorIntersectAction" << true << intersect;
        QTest::newRow("subtract of one") << "vectorSubtractAction" << false << subtract;
        QTest::newRow("subtract of one and a text") << "vectorSubtractAction" << true << subtract;
    }
    void subtractAndIntersectNeedTwoObjects()
    {
        QFETCH(QString, action);
        QFETCH(bool, withText);
        QFETCH(QString, text);
        QList<MV_PlotObject *> selected{addRect(QRectF(0, 0, 10, 10), "A")};
        if (withText)
            selected << scene()->addTextItem("Edit", "Text", QTransform());
        click(selected);
        const int steps = scene()->undoStack->count();
        const int objects = scene()->layersTree->topLevelItemCount();
        PromptRecorder prompts;
        runBoolean(menu()->findChild<QAction *>(action));
        settle();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Information);
        QCOMPARE(prompts.messages.first().text, text);
        QCOMPARE(scene()->undoStack->count(), steps);
        QCOMPARE(scene()->layersTree->topLevelItemCount(), objects);
        QVERIFY(!controller()->processingBox);
    }

    // An operation that gives nothing says so and adds nothing: no group, no undo step.
    void anOperationThatGivesNothingSaysSo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("objects");
        QTest::addColumn<QString>("text");
        const QString unite = QStringLiteral("The selected objects give no shape to unite.");
        QTest::newRow("intersect of squares apart") << "vectorIntersectAction" << "apart"
                                                    << "The selected objects have nothing in common.";
        QTest::newRow("unite of a line") << "vectorUniteAction" << "line" << unite;
        QTest::newRow("unite of a text") << "vectorUniteAction" << "text" << unite;
        QTest::newRow("subtract of a square from a smaller one inside it")
            << "vectorSubtractAction" << "inside" << "Nothing is left once the other objects are cut from the last one.";
        QTest::newRow("exclude of a square and its copy") << "vectorExcludeAction" << "stacked"
                                                          << "The selected objects cancel each other out.";
        QTest::newRow("boundary of a line") << "vectorBoundaryAction" << "line" << "The selected objects enclose no area.";
        QTest::newRow("simplify of an empty drawing") << "vectorSimplifyAction" << "empty"
                                                      << "The selected objects give no shape to simplify.";
        QTest::newRow("offset inward past the middle") << "vectorOffsetAction" << "square"
                                                       << "The offset leaves nothing of the selected objects.";
    }
    void anOperationThatGivesNothingSaysSo()
    {
        QFETCH(QString, action);
        QFETCH(QString, objects);
        QFETCH(QString, text);
        QList<MV_PlotObject *> sources;
        if (objects == "apart") {
            sources = {addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(50, 50, 10, 10), "B")};
        } else if (objects == "line") {
            QPainterPath line(QPointF(0, 0));
            line.lineTo(30, 20);
            sources = {scene()->addDrawingItem(line, "line")};
        } else if (objects == "text") {
            sources = {scene()->addTextItem("Edit", "Text", QTransform())};
        } else if (objects == "inside") {
            sources = {addRect(QRectF(0, 0, 20, 20), "big"), addRect(QRectF(5, 5, 5, 5), "small")};
        } else if (objects == "stacked") {
            sources = {addRect(QRectF(0, 0, 10, 10), "A"), addRect(QRectF(0, 0, 10, 10), "A copy")};
        } else if (objects == "empty") {
            sources = {scene()->addDrawingItem(QPainterPath(), "empty")};
        } else if (objects == "square") {
            sources = {addRect(QRectF(0, 0, 10, 10), "square")};
        }
        click(sources);
        const int steps = scene()->undoStack->index();
        const int objectCount = scene()->layersTree->topLevelItemCount();
        PromptRecorder prompts;
        QAction *operation = menu()->findChild<QAction *>(action);
        if (operation == menu()->vectorOffsetAction) {
            operation->trigger();
            setOffsetText("-6");
            QTRY_VERIFY(preview() && preview()->path().isEmpty());
            offsetBox()->okBtn->click();
        } else {
            runBoolean(operation);
        }
        QTRY_COMPARE(prompts.messages.size(), 1);
        settle();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("No Result"));
        QCOMPARE(prompts.messages.first().icon, QMessageBox::Information);
        QCOMPARE(prompts.messages.first().text, text);
        QCOMPARE(scene()->undoStack->index(), steps);
        QCOMPARE(scene()->layersTree->topLevelItemCount(), objectCount);
        QVERIFY(!controller()->processingBox);
    }

    void uniteTakesDrawingsOnly()
    {
        MV_TextItem *text = scene()->addTextItem("Edit", "Text", QTransform());
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");

        click({text, a});
        runBoolean(menu()->vectorUniteAction);
        const QList<MV_GroupItem *> united = groupsNamed("United Object");
        QCOMPARE(united.size(), 1);
        QCOMPARE(united.first()->drawingChildren.size(), 1);
        QCOMPARE(groupArea(united.first()), 100.0);
    }

    // A shape drawn on a base plate disappears into it, whichever way it runs; a group holding a
    // frame keeps its hole where no other shape covers it.
    void uniteMergesShapesInsideOthers()
    {
        MV_DrawingItem *plate = addRect(QRectF(0, 0, 40, 20), "plate");
        QPainterPath backwards;
        backwards.addPolygon(QPolygonF({{15, 5}, {5, 5}, {5, 15}, {15, 15}, {15, 5}}));
        auto *letter = new MV_DrawingItem(backwards, "letter", QTransform());
        scene()->addPlotObject(letter);
        click({plate, letter});
        runBoolean(menu()->vectorUniteAction);
        MV_GroupItem *united = groupsNamed("United Object").first();
        QCOMPARE(united->drawingChildren.size(), 1);
        QCOMPARE(groupArea(united), 800.0);

        // A 30 mm frame with a 10 mm window, as a group of its two contours, and a square
        // covering the window's right half.
        QPainterPath outer, window;
        outer.addRect(QRectF(100, 0, 30, 30));
        window.addPolygon(QPolygonF({{110, 10}, {110, 20}, {120, 20}, {120, 10}, {110, 10}}));
        auto *frameGroup = new MV_GroupItem({new MV_DrawingItem(outer, "outer", QTransform()),
                                             new MV_DrawingItem(window, "window", QTransform())},
                                            "frame", QTransform());
        scene()->addPlotObject(frameGroup);
        MV_DrawingItem *cover = addRect(QRectF(115, 5, 10, 20), "cover");
        click({frameGroup, cover});
        runBoolean(menu()->vectorUniteAction);
        QList<MV_GroupItem *> groups = groupsNamed("United Object");
        QCOMPARE(groups.size(), 2);
        groups.removeOne(united);
        united = groups.first();
        QCOMPARE(groupArea(united), 900.0 - 50.0);
        QCOMPARE(united->drawingChildren.size(), 2);
    }

    void restorePutsBackTheFirstTransform()
    {
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        const QTransform initial = a->initialTransform();
        a->setTransform(QTransform::fromTranslate(30, 0).rotate(20));
        click({a});
        const int steps = scene()->undoStack->count();
        menu()->vectorRestoreAction->trigger();
        QCOMPARE(a->transform(), initial);
        QCOMPARE(scene()->undoStack->count(), steps);
    }

    void simplifyAddsOneGroupAfterEveryWorker()
    {
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < 3; ++i)
            objects << addRect(QRectF(i * 8, 0, 10, 10), QStringLiteral("R%1").arg(i));
        QPainterPath line;
        line.moveTo(0, 30);
        line.lineTo(20, 40);
        line.lineTo(40, 30);
        auto *polyline = new MV_DrawingItem(line, "polyline", QTransform());
        scene()->addPlotObject(polyline);
        objects << polyline;
        click(objects);
        const SourceState before = stateOf(objects.first());
        const int steps = scene()->undoStack->count();

        menu()->vectorSimplifyAction->trigger();
        QTRY_COMPARE(scene()->undoStack->count(), steps + 1);
        settle();
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        const QList<MV_GroupItem *> groups = groupsNamed("Simplified Object");
        QCOMPARE(groups.size(), 1);
        // Even-odd: the two 2 x 10 mm overlaps drop out; the open polyline comes last, unchanged.
        const QList<MV_DrawingItem *> children = groups.first()->drawingChildren;
        QCOMPARE(children.last()->path().toSubpathPolygons().first(), line.toSubpathPolygons().first());
        double area = 0;
        for (int i = 0; i + 1 < children.size(); ++i)
            area += sceneArea(children.at(i));
        QCOMPARE(area, 220.0);
        QVERIFY(stateOf(objects.first()) == before);
    }

    void onlyTheLatestSimplifyCounts()
    {
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        MV_DrawingItem *b = addRect(QRectF(20, 0, 30, 30), "B");
        const int steps = scene()->undoStack->count();
        click({a});
        menu()->vectorSimplifyAction->trigger();
        click({b});
        menu()->vectorSimplifyAction->trigger();
        QTRY_COMPARE(scene()->undoStack->count(), steps + 1);
        settle();
        const QList<MV_GroupItem *> groups = groupsNamed("Simplified Object");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groupArea(groups.first()), 900.0);
    }

    void simplifyResultGoesToItsOwnDocument()
    {
        MV_QGraphicsScene *first = scene();
        Document *firstDocument = central()->currentDocument;
        click({addRect(QRectF(0, 0, 10, 10), "A")});
        menu()->vectorSimplifyAction->trigger();
        central()->addNewDocument(QString());
        QVERIFY(scene() != first);
        QTRY_COMPARE(groupsNamed("Simplified Object", first).size(), 1);
        QVERIFY(groupsNamed("Simplified Object").isEmpty());

        // Closing the document before the result arrives drops the result.
        central()->centralWindow->setCurrentWidget(central()->documents.at(central()->documents.size() - 2)->view);
        QCOMPARE(scene(), first);
        click({addRect(QRectF(0, 0, 10, 10), "B")});
        menu()->vectorSimplifyAction->trigger();
        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard;
        emit central()->centralWindow->tabCloseRequested(central()->centralWindow->currentIndex());
        QVERIFY(!central()->documents.contains(firstDocument));
        settle();
    }

    void offsetPreviewFollowsTheBox()
    {
        MV_DrawingItem *square = addRect(QRectF(0, 0, 10, 10), "square");
        click({square});
        const int steps = scene()->undoStack->count();

        menu()->vectorOffsetAction->trigger();
        QVERIFY(offsetBox()->isVisible());
        // Distance 1 with round corners, at once.
        QTRY_VERIFY(preview());
        QTRY_COMPARE(preview()->path().boundingRect().toRect(), QRect(-1, -1, 12, 12));
        QVERIFY(qAbs(sceneArea(preview()) - (140 + M_PI)) < 0.05);
        QCOMPARE(preview()->plotMode, int(PlotOutline));
        QVERIFY(!(preview()->flags() & QGraphicsItem::ItemIsSelectable));

        QDir().mkpath(vt::testOutputDir());
        QImage canvas(400, 400, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        scene()->render(&painter, canvas.rect(), QRectF(-5, -5, 20, 20));
        painter.end();
        canvas.save(QDir(vt::testOutputDir()).filePath("vector-offset-preview.png"));
        offsetBox()->grab().save(QDir(vt::testOutputDir()).filePath("vector-offset-box.png"));

        offsetBox()->slider->setValue(-3);
        QCOMPARE(offsetBox()->valueEdit->text(), QStringLiteral("-3"));
        QTRY_VERIFY(preview() && preview()->path().boundingRect().toRect() == QRect(3, 3, 4, 4));

        setOffsetText("2.5");
        QCOMPARE(offsetBox()->slider->value(), -3);
        QTRY_VERIFY(preview() && preview()->path().boundingRect() == QRectF(-2.5, -2.5, 15, 15));

        setOffsetText("25");
        QCOMPARE(offsetBox()->slider->value(), 20);
        QCOMPARE(offsetBox()->valueEdit->text(), QStringLiteral("20"));
        QTRY_VERIFY(preview() && preview()->path().boundingRect() == QRectF(-20, -20, 50, 50));

        setOffsetText("1");
        offsetBox()->miterRadio->click();
        QTRY_VERIFY(preview() && qAbs(sceneArea(preview()) - 144) < 1e-6);

        // Cancel: no group, no preview, box closed.
        offsetBox()->cancelBtn->click();
        QVERIFY(!offsetBox()->isVisible());
        QVERIFY(!menu()->vectorOffsetAction->isChecked());
        settle();
        QVERIFY(!hasPreview());
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(!controller()->processingBox);
    }

    // The distance field holds what its slider can: a number typed beyond the range comes to the
    // nearest end on Return, also when the slider stands there already, and what is no number
    // cannot be typed. The preview and OK keep to the range, also for a number left in the field
    // without Return (a typed 1e11 once ran the preview's offset out of memory and ended the
    // program).
    void offsetFieldKeepsToTheSlidersRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sliderAtItsEnd");
        QTest::addColumn<bool>("returnPressed"); // else OK is clicked at once
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("distance"); // of the preview and of what OK adds
        QTest::newRow("1e11") << "1e11" << false << true << "20" << 20 << 20.0;
        QTest::newRow("-1e11") << "-1e11" << false << true << "-10" << -10 << -10.0;
        QTest::newRow("inf: no number, the field stays") << "inf" << false << true << "1" << 1 << 1.0;
        QTest::newRow("nan: no number, the field stays") << "nan" << false << true << "1" << 1 << 1.0;
        QTest::newRow("1e10 with the slider at its end") << "1e10" << true << true << "20" << 20 << 20.0;
        QTest::newRow("25 with the slider at its end") << "25" << true << true << "20" << 20 << 20.0;
        QTest::newRow("-10.5") << "-10.5" << false << true << "-10" << -10 << -10.0;
        QTest::newRow("within the range: as typed") << "2.5" << false << true << "2.5" << 1 << 2.5;
        QTest::newRow("1e11, then OK without Return") << "1e11" << false << false << "1e11" << 1 << 20.0;
    }
    void offsetFieldKeepsToTheSlidersRange()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sliderAtItsEnd);
        QFETCH(bool, returnPressed);
        QFETCH(QString, field);
        QFETCH(int, slider);
        QFETCH(double, distance);
        click({addRect(QRectF(0, 0, 30, 30), "square")});
        menu()->vectorOffsetAction->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(offsetBox()));
        QTRY_VERIFY(preview());
        offsetBox()->slider->setValue(1);
        if (sliderAtItsEnd) {
            QTest::keyClick(offsetBox()->slider, Qt::Key_End);
            QCOMPARE(offsetBox()->valueEdit->text(), QStringLiteral("20"));
        }
        QLineEdit *edit = offsetBox()->valueEdit;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        if (returnPressed)
            QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), field);
        QCOMPARE(offsetBox()->slider->value(), slider);

        // Round corners: the square grows (or shrinks) by the distance on every side.
        const QRectF grown = QRectF(0, 0, 30, 30).adjusted(-distance, -distance, distance, distance);
        if (returnPressed)
            QTRY_VERIFY(preview() && preview()->path().boundingRect() == grown);
        QTest::mouseClick(offsetBox()->okBtn, Qt::LeftButton);
        settle();
        const QList<MV_GroupItem *> groups = groupsNamed("square Offset");
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->sceneBoundingRect(), grown);
        settle();
        QVERIFY(!hasPreview());
    }

    void offsetOkAddsOneGroupPerObject()
    {
        MV_DrawingItem *a = addRect(QRectF(0, 0, 10, 10), "A");
        MV_DrawingItem *b = addRect(QRectF(30, 0, 10, 10), "B");
        click({a, b});
        const SourceState before = stateOf(a);
        const int steps = scene()->undoStack->count();
        menu()->vectorOffsetAction->trigger();
        QTRY_VERIFY(preview());
        offsetBox()->okBtn->click();
        QVERIFY(!offsetBox()->isVisible());
        QVERIFY(!menu()->vectorOffsetAction->isChecked());
        // The offsets are worked out in a worker, the wait box up meanwhile.
        settle();
        QVERIFY(!controller()->processingBox);
        QCOMPARE(scene()->undoStack->count(), steps + 2);
        for (const QString &name : {QStringLiteral("A Offset"), QStringLiteral("B Offset")}) {
            const QList<MV_GroupItem *> groups = groupsNamed(name);
            QCOMPARE(groups.size(), 1);
            QCOMPARE(groups.first()->plotMode, int(PlotOutline));
            QVERIFY(qAbs(groupArea(groups.first()) - (140 + M_PI)) < 0.05);
        }
        QVERIFY(stateOf(a) == before);
        settle();
        QVERIFY(!hasPreview());
        scene()->undoStack->undo();
        QCOMPARE(groupsNamed("A Offset").size() + groupsNamed("B Offset").size(), 1);
    }

    void uncheckingOffsetRemovesThePreview()
    {
        click({addRect(QRectF(0, 0, 10, 10), "A")});
        menu()->vectorOffsetAction->trigger();
        QTRY_VERIFY(preview());
        // The menu entry (or the tool button) switched off.
        menu()->vectorOffsetAction->trigger();
        QVERIFY(!offsetBox()->isVisible());
        QVERIFY(!hasPreview());
        settle();
        QVERIFY(!hasPreview());

        // Closing the box's window works like Cancel.
        menu()->vectorOffsetAction->trigger();
        QTRY_VERIFY(preview());
        offsetBox()->close();
        QVERIFY(!menu()->vectorOffsetAction->isChecked());
        settle();
        QVERIFY(!hasPreview());
    }

    void onlyTheNewestPreviewIsShown()
    {
        click({addRect(QRectF(0, 0, 10, 10), "A")});
        menu()->vectorOffsetAction->trigger();
        for (int value = 2; value <= 12; ++value)
            offsetBox()->slider->setValue(value);
        QTRY_VERIFY(preview() && preview()->path().boundingRect() == QRectF(-12, -12, 34, 34));
        settle();
        QVERIFY(preview() && preview()->path().boundingRect() == QRectF(-12, -12, 34, 34));
    }

    void previewLeavesTheDocumentItWasShownIn()
    {
        MV_QGraphicsScene *first = scene();
        click({addRect(QRectF(0, 0, 10, 10), "A")});
        menu()->vectorOffsetAction->trigger();
        QTRY_VERIFY(preview(first));
        central()->addNewDocument(QString());
        QVERIFY(scene() != first);
        offsetBox()->cancelBtn->click();
        QVERIFY(!hasPreview(first));
    }

    void offsetWithNothingSelected()
    {
        addRect(QRectF(0, 0, 10, 10), "A");
        scene()->clearSelection();
        const int steps = scene()->undoStack->count();
        menu()->vectorOffsetAction->trigger();
        QTRY_VERIFY(preview());
        QVERIFY(preview()->path().isEmpty());
        offsetBox()->okBtn->click();
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(!offsetBox()->isVisible());
        settle();
        QVERIFY(!hasPreview());
    }

    // A boolean and an offset reserve what clipping their outlines takes at the least once
    // they are flattened, so that a step started beside them does not count on that memory;
    // once the work is over, nothing of it stays reserved. (The offset reserved nothing.)
    void aClippingStepReservesWhatItExpectsWhileItWorks_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("unite") << "unite";
        QTest::newRow("offset") << "offset";
    }
    void aClippingStepReservesWhatItExpectsWhileItWorks()
    {
        QFETCH(QString, step);
        QPainterPath left, right;
        for (int i = 0; i < 400; ++i) {
            left.addEllipse(QPointF((i % 20) * 2.0, (i / 20) * 2.0), 3, 3);
            right.addEllipse(QPointF(100 + (i % 20) * 2.0, (i / 20) * 2.0), 3, 3);
        }
        QCOMPARE(platform::memoryReserved(), qint64(0));
        static std::atomic<qint64> mostReserved;
        mostReserved = 0;
        ClipControl::setCheckHook([](ClipControl &) {
            const qint64 now = platform::memoryReserved();
            qint64 seen = mostReserved.load();
            while (now > seen && !mostReserved.compare_exchange_weak(seen, now)) {
            }
        });
        qint64 points = 0;
        if (step == QLatin1String("unite")) {
            VectorBooleanThread unite(VectorBooleanThread::Unite, {left, right}, {QTransform(), QTransform()});
            unite.start();
            QVERIFY(unite.wait(60000));
            QVERIFY(unite.failure.isEmpty());
            for (const QPainterPath &path : {left, right}) {
                for (const QPolygonF &outline : getPolygonsFromPathUnrefined(path))
                    points += outline.size();
            }
        } else {
            PolygonThread offset({left}, {QTransform()}, 1.0f, 0);
            offset.start();
            QVERIFY(offset.wait(60000));
            QVERIFY(offset.outcomes.value(0).failure.isEmpty());
            for (const QPolygonF &outline : qAsConst(offset.sourcePolygons))
                points += outline.size();
        }
        ClipControl::setCheckHook(nullptr);
        QVERIFY(points > 10000);
        QCOMPARE(mostReserved.load(), points * ClipControl::BytesPerOutlinePoint);
        QCOMPARE(platform::memoryReserved(), qint64(0));
    }
};

VT_REGISTER_TEST(TestVectorTools);
#include "tst_vectortools.moc"
