// Imported groups landing in a document in slices: what the document holds meanwhile,
// and what the user may do meanwhile.
#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_qgraphicsview.h"
#include "model/grouppicture.h"
#include "model/importfeed.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/sceneimport.h"
#include "model/undocommands.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

namespace {

MV_GroupItem *importedGroup(int count, qreal y = 0)
{
    QList<QPainterPath> paths;
    for (int i = 0; i < count; ++i)
        paths << modeltest::rectPath((i % 100) * 3, y + (i / 100) * 3, 2, 2);
    return createImportedGroup(paths, QStringLiteral("SVG Item: %1 Paths").arg(count));
}

// Runs the event loop one turn at a time until the import finished; the number of
// turns it took.
int turnsUntilFinished(QSignalSpy &finished)
{
    int turns = 0;
    while (finished.isEmpty() && turns < 100000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    return turns;
}

// The document in a raster view of 300 x 300 pixels around the drawings the tests import
// (the rulers take the view's top and left edges).
void showRasterView(MV_QGraphicsView &view, modeltest::Document &doc)
{
    view.setViewport(new QWidget);
    view.setScene(doc.scene.get());
    view.resize(300, 300);
    view.show();
    view.fitInView(QRectF(-60, -60, 360, 360), Qt::KeepAspectRatio);
}

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A group of `count` drawings coming in pieces of 500, as a reader hands them over,
// complete (`named`: with the names of its drawings); the import has ended.
MV_GroupItem *groupInPieces(SceneImport *import, int count, bool named = true)
{
    auto *group = new MV_GroupItem({}, QStringLiteral("DXF"), QTransform(), nullptr, MV_GroupItem::AttachLater);
    import->addGroup(group, count);
    constexpr int PerPiece = 500;
    for (int first = 0; first < count; first += PerPiece) {
        QList<QPainterPath> paths;
        for (int i = first; i < qMin(count, first + PerPiece); ++i)
            paths << modeltest::rectPath((i % 100) * 3, (i / 100) * 3, 2, 2);
        import->addPiece(group, makeImportedPiece(paths, QStringLiteral("DXF"), first, count));
    }
    import->completeGroup(group, named);
    import->end();
    return group;
}

// Where the landing of a large group stands, as the document shows it.
enum class Landing { Joining, Joined, Shown, Committed, Selected };

Landing landingOf(const MV_GroupItem *group)
{
    if (group->isSelected())
        return Landing::Selected;
    if (group->treeItem->treeWidget())
        return Landing::Committed;
    if (!group->boundingRect().isEmpty())
        return Landing::Shown;
    return group->hasUnattachedChildren() ? Landing::Joining : Landing::Joined;
}

// The cost map against one made from the group's drawings as they are now.
void compareCosts(const grouppicture::DirectCostMap &map, const MV_GroupItem *group)
{
    const grouppicture::DirectCostMap fresh(group->boundingRect(), group->drawingChildren);
    const QRect device(0, 0, 400, 300);
    for (const grouppicture::Engine engine : {grouppicture::Engine::Raster, grouppicture::Engine::OpenGL}) {
        QCOMPARE(map.total(engine), fresh.total(engine));
        QCOMPARE(map.total(engine, true), fresh.total(engine, true));
        for (const QTransform &toDevice : {QTransform::fromScale(2, 2), QTransform::fromScale(8, 8).translate(-100, -20)})
            QCOMPARE(map.cost(engine, toDevice, device), fresh.cost(engine, toDevice, device));
    }
}

} // namespace

class TestSceneImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // Between two slices the event loop runs (here a zero timer of the test's own); the
    // group is only a picture meanwhile and lands at the end as one undo step, selected.
    void landsInSlicesAsOneStep()
    {
        modeltest::Document doc;
        MV_DrawingItem *before = modeltest::rectItem(0, -20, 5, 5);
        doc.scene->addPlotObject(before);
        doc.scene->undoStack->setClean();
        QSignalSpy cleanChanged(doc.scene->undoStack, &QUndoStack::cleanChanged);

        MV_GroupItem *group = importedGroup(3000);
        SceneImport *import = SceneImport::start(doc.scene.get(), {group}, 0);
        QSignalSpy finished(import, &SceneImport::finished);
        QCOMPARE(group->scene(), doc.scene.get());
        bool tickedBetweenSlices = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            // The last drawing joins the group when it lands.
            if (!group->hasUnattachedChildren())
                return;
            if (!group->childItems().isEmpty())
                tickedBetweenSlices = true;
            // Nothing that works on the document's objects sees the group yet.
            QVERIFY(!(group->flags() & QGraphicsItem::ItemIsSelectable));
            QCOMPARE(doc.rowObjects(), QList<MV_PlotObject *>{before});
            QCOMPARE(doc.scene->undoStack->count(), 1);
        });
        ticker.start(0);
        turnsUntilFinished(finished);
        ticker.stop();
        QVERIFY(tickedBetweenSlices);
        QCOMPARE(finished.size(), 1);

        QCOMPARE(doc.scene->undoStack->count(), 2);
        QCOMPARE(doc.scene->undoStack->text(1), QStringLiteral("Add Group"));
        QCOMPARE(cleanChanged.size(), 1);
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{before, group}));
        QCOMPARE(group->treeItem->childCount(), 3000);
        QCOMPARE(group->childItems().size(), 3000);
        QVERIFY(group->flags() & QGraphicsItem::ItemIsSelectable);
        QCOMPARE(doc.scene->selectionList, QList<QGraphicsItem *>{group});
        QCOMPARE(group->zValue(), 1.0);
        QCOMPARE(group->allChildren.at(0)->zValue(), 1 + 1.0 / 3001);
        QCOMPARE(group->allChildren.at(2999)->zValue(), 1 + 3000.0 / 3001);

        doc.scene->undoStack->undo();
        QVERIFY(!group->scene());
        QCOMPARE(doc.rowObjects(), QList<MV_PlotObject *>{before});
        doc.scene->undoStack->redo();
        QCOMPARE(group->scene(), doc.scene.get());
    }

    // The canvas shows the drawing once it has landed, not piece by piece.
    void shownWhenLanded()
    {
        modeltest::Document doc;
        MV_QGraphicsView view;
        showRasterView(view, doc);
        const QPointF onFirst(151, 0);
        const QColor empty = view.viewport()->grab().toImage().pixelColor(view.mapFromScene(onFirst));

        MV_GroupItem *group = importedGroup(3000);
        QSignalSpy finished(SceneImport::start(doc.scene.get(), {group}, 0), &SceneImport::finished);
        // The top edge of a drawing that joins the group in the first slice.
        auto shown = [&] {
            const QImage picture = view.viewport()->grab().toImage();
            return picture.pixelColor(view.mapFromScene(onFirst)) != empty;
        };
        QCoreApplication::processEvents();
        QVERIFY(group->allChildren.at(50)->parentItem() == group && group->hasUnattachedChildren());
        QVERIFY(!shown());
        turnsUntilFinished(finished);
        QVERIFY(shown());
    }

    // An import shows before it enters the document: entering it then repaints no view (a
    // repaint of the whole canvas held the window 60-100 ms for nothing). An object that
    // comes into the scene, or back into it, is repainted.
    void enteringTheDocumentShownRepaintsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("repainted");
        QTest::newRow("shown already") << "shown" << false;
        QTest::newRow("new to the scene") << "new" << true;
        QTest::newRow("undone, then redone") << "redo" << true;
    }
    void enteringTheDocumentShownRepaintsNothing()
    {
        QFETCH(QString, how);
        QFETCH(bool, repainted);
        modeltest::Document doc;
        MV_QGraphicsView view;
        showRasterView(view, doc);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        const QColor empty = view.viewport()->grab().toImage().pixelColor(view.mapFromScene(QPointF(10, 20)));
        MV_DrawingItem *drawing = modeltest::rectItem(10, 10, 20, 20);
        if (how != "new")
            doc.scene->addItem(drawing);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        if (how == "redo") {
            doc.scene->undoStack->push(new AddCommand(doc.scene.get(), drawing));
            doc.scene->undoStack->undo();
            for (int turn = 0; turn < 10; ++turn)
                QCoreApplication::processEvents();
            counter.paints = 0;
            doc.scene->undoStack->redo();
        } else {
            counter.paints = 0;
            doc.scene->undoStack->push(new AddCommand(doc.scene.get(), drawing));
        }
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repainted);
        QCOMPARE(doc.rowObjects(), QList<MV_PlotObject *>{drawing});
        QVERIFY(view.viewport()->grab().toImage().pixelColor(view.mapFromScene(QPointF(10, 20))) != empty);
    }

    // While its drawings join it, whole or piece by piece as a reader hands them over,
    // the canvas has nothing new to show and is not repainted for them (each repaint
    // would draw the whole view again); once landed the group shows, and the scene finds
    // it over all its drawings.
    void noRepaintWhileLanding_data()
    {
        QTest::addColumn<bool>("inPieces");
        QTest::newRow("whole") << false;
        QTest::newRow("piece by piece") << true;
    }
    void noRepaintWhileLanding()
    {
        QFETCH(bool, inPieces);
        modeltest::Document doc;
        MV_QGraphicsView view;
        showRasterView(view, doc);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintCounter counter;
        view.viewport()->installEventFilter(&counter);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();

        constexpr int Pieces = 30, PerPiece = 100;
        MV_GroupItem *group = nullptr;
        SceneImport *import = nullptr;
        if (inPieces) {
            import = SceneImport::begin(doc.scene.get(), 0);
            group = new MV_GroupItem({}, QStringLiteral("SVG Item"), QTransform(), nullptr, MV_GroupItem::AttachLater);
            import->addGroup(group, Pieces * PerPiece);
        } else {
            group = importedGroup(Pieces * PerPiece);
            import = SceneImport::start(doc.scene.get(), {group}, 0);
        }
        QSignalSpy finished(import, &SceneImport::finished);
        // The turn in which the group entered the scene.
        QCoreApplication::processEvents();
        counter.paints = 0;
        int turns = 0;
        for (int p = 0; inPieces && p < Pieces; ++p, ++turns) {
            QList<QPainterPath> paths;
            for (int i = 0; i < PerPiece; ++i)
                paths << modeltest::rectPath(i * 3, p * 8, 2, 2);
            import->addPiece(group, makeImportedPiece(paths, QStringLiteral("SVG Item"), p * PerPiece, Pieces * PerPiece));
            QCoreApplication::processEvents();
        }
        if (inPieces) {
            import->completeGroup(group);
            import->end();
        }
        while (group->hasUnattachedChildren() && finished.isEmpty()) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QVERIFY2(turns > 10, "the group landed in too few turns to tell");
        QCOMPARE(counter.paints, 0);
        turnsUntilFinished(finished);
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
        QRectF drawn;
        for (MV_PlotObject *child : qAsConst(group->allChildren))
            drawn |= child->mapRectToParent(child->boundingRect());
        QCOMPARE(group->boundingRect(), drawn);
        for (MV_PlotObject *child : {group->allChildren.first(), group->allChildren.last()})
            QVERIFY(doc.scene->items(child->sceneBoundingRect().center()).contains(group));
    }

    // Several groups of one import land as one step.
    void severalGroupsLandAsOneStep()
    {
        modeltest::Document doc;
        MV_GroupItem *a = importedGroup(10), *b = importedGroup(10, 50);
        QSignalSpy finished(SceneImport::start(doc.scene.get(), {a, b}), &SceneImport::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(doc.scene->undoStack->count(), 1);
        QCOMPARE(doc.scene->undoStack->text(0), QStringLiteral("Add Multiple"));
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{a, b}));
        QVERIFY(a->isSelected() && b->isSelected());
        doc.scene->undoStack->undo();
        QVERIFY(!a->scene() && !b->scene());
    }

    // An undo meanwhile undoes the step before; the import still lands.
    void undoMeanwhileUndoesTheStepBefore()
    {
        modeltest::Document doc;
        MV_DrawingItem *before = modeltest::rectItem(0, -20, 5, 5);
        doc.scene->addPlotObject(before);
        MV_GroupItem *group = importedGroup(2000);
        QSignalSpy finished(SceneImport::start(doc.scene.get(), {group}, 0), &SceneImport::finished);
        QCoreApplication::processEvents();
        QVERIFY(finished.isEmpty());
        doc.scene->undoStack->undo();
        QVERIFY(!before->scene());
        turnsUntilFinished(finished);
        QCOMPARE(doc.rowObjects(), QList<MV_PlotObject *>{group});
        QCOMPARE(doc.scene->undoStack->count(), 1);
        QCOMPARE(doc.scene->undoStack->text(0), QStringLiteral("Add Group"));
        doc.scene->undoStack->undo();
        QVERIFY(!group->scene());
    }

    // Another import meanwhile: each lands as its own step when it is done.
    void anotherImportMeanwhile()
    {
        modeltest::Document doc;
        MV_GroupItem *large = importedGroup(3000), *small = importedGroup(5, 50);
        QSignalSpy largeDone(SceneImport::start(doc.scene.get(), {large}, 0), &SceneImport::finished);
        QCoreApplication::processEvents();
        QSignalSpy smallDone(SceneImport::start(doc.scene.get(), {small}, 0), &SceneImport::finished);
        turnsUntilFinished(largeDone);
        turnsUntilFinished(smallDone);
        QCOMPARE(doc.scene->undoStack->count(), 2);
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{small, large}));
        QCOMPARE(small->zValue(), 0.0);
        QCOMPARE(large->zValue(), 1.0);
        QCOMPARE(large->allChildren.last()->zValue(), 1 + 3000.0 / 3001);
    }

    // Pieces that piled up while the window was busy are taken a part at a time, one part
    // per turn of the event loop, and land in the order they were handed over.
    void piledUpPiecesAreTakenInParts()
    {
        modeltest::Document doc;
        auto *import = new StreamedImport([&doc] { return doc.scene.get(); });
        QSignalSpy finished(import, &StreamedImport::finished);
        const std::shared_ptr<ImportFeed> feed = import->feed();
        constexpr int Pieces = 200, PerPiece = 500, Count = Pieces * PerPiece;
        const int id = feed->addGroup(QStringLiteral("SVG Item: %1 Paths").arg(Count), Count);
        for (int p = 0; p < Pieces; ++p) {
            feed->addPaths(
                id,
                [p] {
                    QList<QPainterPath> paths;
                    for (int i = 0; i < PerPiece; ++i)
                        paths << modeltest::rectPath(i * 3, p * 3, 2, 2);
                    return paths;
                },
                p * PerPiece, Count);
        }
        feed->endGroup(id);
        feed->finish(QString());
        // The window is busy until every piece has been made and handed over: the group, its
        // pieces, its end and the end of the reading all wait.
        constexpr int HandedOver = 1 + Pieces + 2;
        const QDeadlineTimer patience(60000);
        while (feed->waiting() < HandedOver && !patience.hasExpired())
            QThread::msleep(5);
        QCOMPARE(feed->waiting(), HandedOver);

        // Turn by turn, with nothing else of the event loop in between: each takes what it has
        // time for (one in which the window lost its time slice to other programs may take
        // none). The drawings in the group after each turn that took some:
        MV_GroupItem *group = nullptr;
        QList<int> taken;
        for (int turn = 0; turn < 100000 && (taken.isEmpty() || taken.last() < Count); ++turn) {
            QCoreApplication::sendPostedEvents(import, QEvent::MetaCall);
            for (QGraphicsItem *item : group ? QList<QGraphicsItem *>() : doc.scene->items()) {
                if (item->type() == ItemType::Group)
                    group = static_cast<MV_GroupItem *>(item);
            }
            if (group && group->allChildren.size() > (taken.isEmpty() ? 0 : taken.last()))
                taken << group->allChildren.size();
        }
        QVERIFY(group);
        QVERIFY2(taken.size() > 1, "every piece was taken in one turn");
        QCOMPARE(taken.last(), Count);

        turnsUntilFinished(finished);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(group->allChildren.size(), Count);
        QCOMPARE(group->childItems().size(), Count);
        for (int k = 0; k < Count; k += PerPiece / 2) {
            const QRectF r = group->allChildren.at(k)->path().boundingRect();
            QCOMPARE(r.topLeft(), QPointF((k % PerPiece) * 3, (k / PerPiece) * 3));
        }
        QCOMPARE(doc.scene->undoStack->count(), 1);
        QVERIFY(group->isSelected());
    }

    // Pieces made out of order, of two groups handed over in turn: each group's combined
    // path is joined from its pieces in the order they were handed over, as its drawings
    // give it one by one.
    void combinedPathsJoinInOrderWhenPiecesAreMadeOutOfOrder()
    {
        modeltest::Document doc;
        auto *import = new StreamedImport([&doc] { return doc.scene.get(); });
        QSignalSpy finished(import, &StreamedImport::finished);
        const std::shared_ptr<ImportFeed> feed = import->feed();
        constexpr int Pieces = 5, PerPiece = 40;
        const int first = feed->addGroup(QStringLiteral("first"), -1);
        const int second = feed->addGroup(QStringLiteral("second"), -1);
        for (int p = 0; p < Pieces; ++p) {
            for (const int group : {first, second}) {
                feed->addPaths(group, [p, group] {
                    // the first pieces are made last
                    QThread::msleep(unsigned(15 * (Pieces - p)));
                    QList<QPainterPath> paths;
                    for (int i = 0; i < PerPiece; ++i) {
                        QPainterPath path = modeltest::rectPath(i * 3, p * 3 + group, 2, 2);
                        if (i % 3 == 0)
                            path.moveTo(i * 3 + 1, p * 3 + group + 1); // a move the next join leaves out
                        paths << path;
                    }
                    return paths;
                });
            }
        }
        feed->endGroup(first);
        feed->endGroup(second);
        feed->finish(QString());
        // the pieces take a while to be made: waited for by the clock, not by turns
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

        QList<MV_GroupItem *> groups;
        for (QGraphicsItem *item : doc.scene->items(Qt::AscendingOrder)) {
            if (item->type() == ItemType::Group)
                groups << static_cast<MV_GroupItem *>(item);
        }
        QCOMPARE(groups.size(), 2);
        for (int g = 0; g < 2; ++g) {
            const MV_GroupItem *group = groups.at(g);
            QCOMPARE(group->allChildren.size(), Pieces * PerPiece);
            QPainterPath expected;
            for (int k = 0; k < group->allChildren.size(); ++k) {
                const QPainterPath path = group->allChildren.at(k)->mapToParent(group->allChildren.at(k)->path());
                QCOMPARE(path.boundingRect().topLeft(), QPointF((k % PerPiece) * 3, (k / PerPiece) * 3 + g));
                expected.addPath(path);
            }
            QCOMPARE(group->unitedPath().elementCount(), expected.elementCount());
            QVERIFY(group->unitedPath() == expected);
        }
        QCOMPARE(doc.scene->undoStack->count(), 1);
    }

    // A large group's combined path also comes in runs of whole pieces, which the workers of
    // its pictures draw side by side: in order, joined they give the combined path, each
    // no larger than a run is made (a piece larger than that is a run of its own), each
    // with a rectangle that holds its elements. The combined path is joined from them in one
    // allocation.
    void aLargeCombinedPathComesInRunsOfWholePaths_data()
    {
        QTest::addColumn<bool>("sizeKnown");
        QTest::newRow("size told") << true;
        QTest::newRow("size not told") << false;
    }
    void aLargeCombinedPathComesInRunsOfWholePaths()
    {
        QFETCH(bool, sizeKnown);
        constexpr int RunElements = 1 << 18;
        modeltest::Document doc;
        auto *import = new StreamedImport([&doc] { return doc.scene.get(); });
        QSignalSpy finished(import, &StreamedImport::finished);
        const std::shared_ptr<ImportFeed> feed = import->feed();
        // Polylines of 1 to 3,000 points, and one of 300,000 among them.
        QList<QList<QPainterPath>> pieces;
        qint64 elements = 0;
        QRandomGenerator random(11);
        for (int p = 0; p < 12; ++p) {
            QList<QPainterPath> paths;
            for (int i = 0; i < 60; ++i) {
                const int points = p == 5 && i == 7 ? 300000 : 1 + random.bounded(3000);
                QPainterPath path(QPointF(random.bounded(500.0), random.bounded(500.0)));
                for (int k = 1; k < points; ++k)
                    path.lineTo(random.bounded(500.0), random.bounded(500.0));
                if (i % 4 == 0)
                    path.moveTo(1, 1); // a move the next join leaves out
                elements += path.elementCount();
                paths << path;
            }
            pieces << paths;
        }
        const int count = 12 * 60;
        const int id = feed->addGroup(QStringLiteral("g"), count, sizeKnown ? elements : -1);
        for (int p = 0; p < pieces.size(); ++p) {
            feed->addPaths(id, [paths = pieces.at(p), p] {
                QThread::msleep(unsigned(3 * (12 - p))); // the first pieces are made last
                return paths;
            }, p * 60, count);
        }
        feed->endGroup(id);
        feed->finish(QString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        MV_GroupItem *group = nullptr;
        for (QGraphicsItem *item : doc.scene->items()) {
            if (item->type() == ItemType::Group)
                group = static_cast<MV_GroupItem *>(item);
        }
        QVERIFY(group);
        QTRY_VERIFY(group->hasUnitedPath());
        QPainterPath expected;
        QList<QPainterPath> piecesJoined;
        for (const QList<QPainterPath> &paths : qAsConst(pieces)) {
            piecesJoined << QPainterPath();
            for (const QPainterPath &path : paths) {
                expected.addPath(path);
                piecesJoined.last().addPath(path);
            }
        }
        QVERIFY(group->unitedPath() == expected);
        const QVector<MV_GroupItem::PathRun> &runs = group->unitedPathRuns();
        // (Each run may end with a move the join leaves out.)
        const int room = group->unitedPath().capacity();
        QVERIFY2(room > expected.elementCount() && room <= expected.elementCount() + runs.size() + 1,
                 qPrintable(QString::number(room)));
        QVERIFY2(runs.size() >= 4, qPrintable(QString::number(runs.size())));
        QPainterPath joined;
        bool bigOneAlone = false;
        for (const MV_GroupItem::PathRun &run : runs) {
            const int n = run.path.elementCount();
            if (n > RunElements) {
                QVERIFY2(piecesJoined.contains(run.path), qPrintable(QString::number(n)));
                bigOneAlone = true;
            }
            for (int i = 0; i < n; ++i) {
                const QPainterPath::Element e = run.path.elementAt(i);
                QVERIFY(e.x >= run.bounds.left() && e.x <= run.bounds.right() && e.y >= run.bounds.top()
                        && e.y <= run.bounds.bottom());
            }
            QVERIFY(run.bounds.width() < 501 && run.bounds.height() < 501);
            joined.addPath(run.path);
        }
        QVERIFY(bigOneAlone);
        QVERIFY(joined == expected);
    }

    // A large group lands in four turns of its own, each followed by the repaint of what it
    // changed: its last drawings join it (and Qt sorts them) unseen; it takes their area and
    // shows; it enters the document as one undo step, its row complete with its drawings'
    // rows; it becomes selectable and is selected. An undo or the document's close between
    // any two leaves a sound document. When a turn leaves time for the next step, that step
    // follows in it, but for entering the document when the group shows a picture: the
    // views paint the group shown first. A group whose names are still being made shows,
    // and enters the document once they are given. Dropped before it enters the document,
    // it goes and leaves the document as it was; dropped later, it lands.
    void largeGroupLandsInTurns_data()
    {
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("picture"); // the group shows a picture
        QTest::addColumn<int>("namesLate"); // turns it shows before its names are given (0: named)
        QTest::newRow("lands") << 0 << -1 << "" << false << 0;
        QTest::newRow("undo once joined") << 0 << int(Landing::Joined) << "undo" << false << 0;
        QTest::newRow("close once joined") << 0 << int(Landing::Joined) << "close" << false << 0;
        QTest::newRow("undo once shown") << 0 << int(Landing::Shown) << "undo" << false << 0;
        QTest::newRow("close once shown") << 0 << int(Landing::Shown) << "close" << false << 0;
        QTest::newRow("close once in the document") << 0 << int(Landing::Committed) << "close" << false << 0;
        QTest::newRow("lands as it joins, with time for it") << 100000 << -1 << "" << false << 0;
        QTest::newRow("lands as it joins, shown from a picture") << 100000 << -1 << "" << true << 0;
        QTest::newRow("lands, its names made meanwhile") << 0 << -1 << "" << false << 4;
        QTest::newRow("lands as it joins, its names made meanwhile") << 100000 << -1 << "" << true << 4;
        QTest::newRow("dropped while its drawings join") << 0 << int(Landing::Joining) << "drop" << false << 0;
        QTest::newRow("dropped once joined") << 0 << int(Landing::Joined) << "drop" << false << 0;
        QTest::newRow("dropped once shown") << 0 << int(Landing::Shown) << "drop" << false << 0;
        QTest::newRow("dropped once in the document: too late, it lands")
            << 0 << int(Landing::Committed) << "drop" << false << 0;
        QTest::newRow("dropped while its names are made") << 0 << int(Landing::Shown) << "drop" << false << 4;
        QTest::newRow("close while its names are made") << 0 << int(Landing::Shown) << "close" << false << 4;
    }
    void largeGroupLandsInTurns()
    {
        QFETCH(int, slice);
        QFETCH(int, at);
        QFETCH(QString, action);
        QFETCH(bool, picture);
        QFETCH(int, namesLate);
        const double budget = grouppicture::budget();
        const auto restoreBudget = qScopeGuard([budget] { grouppicture::setBudget(budget); });
        if (picture)
            grouppicture::setBudget(0);
        auto doc = std::make_unique<modeltest::Document>();
        // Undone, it goes with its step once the import's step replaces that one.
        QPointer<MV_DrawingItem> before = modeltest::rectItem(0, -20, 5, 5);
        doc->scene->addPlotObject(before);
        doc->scene->selectItems({before});
        doc->scene->undoStack->setClean();
        QSignalSpy cleanChanged(doc->scene->undoStack, &QUndoStack::cleanChanged);
        constexpr int Count = MV_GroupItem::MembersJoiningInSlices + 1000;
        QPointer<SceneImport> import = SceneImport::begin(doc->scene.get(), slice);
        QSignalSpy finished(import.data(), &SceneImport::finished);
        QPointer<MV_GroupItem> group = groupInPieces(import, Count, namesLate == 0);

        QList<Landing> seen;
        bool acted = false;
        bool dropped = false;
        int turnsShown = 0;
        for (int turn = 0; turn < 100000 && finished.isEmpty(); ++turn) {
            QCoreApplication::processEvents();
            // A dropped group is out of the document at once, and freed a part per turn.
            if (!group || dropped)
                break;
            const Landing now = landingOf(group);
            if (seen.isEmpty() || seen.last() != now)
                seen << now;
            if (now == Landing::Shown)
                ++turnsShown;
            if (namesLate > 0 && turnsShown == namesLate && now == Landing::Shown)
                import->namesGiven(group);
            // An undo of the step before takes out the object it added, and its selection.
            const QList<QGraphicsItem *> selectedBefore =
                before && before->scene() ? QList<QGraphicsItem *>{before.data()} : QList<QGraphicsItem *>();
            if (now != Landing::Selected) {
                // Nothing that works on the document's objects sees it yet, but for its step
                // and its row once it has entered the document; a click cannot select it.
                QVERIFY(!(group->flags() & QGraphicsItem::ItemIsSelectable));
                QCOMPARE(bool(group->treeItem->treeWidget()), now == Landing::Committed);
                if (now == Landing::Committed)
                    QCOMPARE(doc->scene->undoStack->text(doc->scene->undoStack->index() - 1), QStringLiteral("Add Group"));
                else
                    QCOMPARE(doc->scene->undoStack->count(), 1);
                QCOMPARE(doc->scene->selectionList, selectedBefore);
                QVERIFY(SceneImport::stillComingInto(doc->scene.get()));
            }
            // Waiting for the names, once shown.
            if (int(now) != at || acted || (namesLate > 0 && turnsShown < 2))
                continue;
            acted = true;
            if (action == QLatin1String("close"))
                doc.reset();
            else if (action == QLatin1String("drop")) {
                dropped = import->discard();
                QCOMPARE(dropped, now != Landing::Committed);
                if (dropped) {
                    // Out of the document at once, before a part of it is freed: nothing reads it.
                    QVERIFY(group.isNull() || !group->scene());
                    QVERIFY(!SceneImport::stillComingInto(doc->scene.get()));
                    QCOMPARE(doc->scene->undoStack->count(), 1);
                    QCOMPARE(doc->scene->selectionList, QList<QGraphicsItem *>{before.data()});
                }
            } else {
                doc->scene->undoStack->undo();
            }
        }
        QVERIFY(acted || at < 0);
        QTRY_COMPARE(finished.size(), 1);
        if (action == QLatin1String("close")) {
            QVERIFY(import.isNull());
            QVERIFY(group.isNull());
            return;
        }
        if (action == QLatin1String("drop") && at != int(Landing::Committed)) {
            QVERIFY(group.isNull() || !group->scene());
            QTRY_VERIFY(group.isNull());
            QCOMPARE(doc->scene->undoStack->count(), 1);
            QCOMPARE(doc->scene->selectionList, QList<QGraphicsItem *>{before.data()});
            QVERIFY(!SceneImport::stillComingInto(doc->scene.get()));
            return;
        }
        // It waited shown for its names.
        QVERIFY(turnsShown >= namesLate);
        QVERIFY(group->childItems().size() == Count);
        if (slice > 0) {
            // It landed in the turn its last drawings joined it; shown from a picture, it
            // showed in that turn, and entered the document and was selected in the next,
            // after a repaint.
            QVERIFY(!seen.contains(Landing::Joined));
            QVERIFY(!seen.contains(Landing::Committed));
            if (picture)
                QCOMPARE(seen.mid(seen.size() - 2), (QList<Landing>{Landing::Shown, Landing::Selected}));
            else
                QVERIFY(!seen.contains(Landing::Shown));
            QCOMPARE(seen.last(), Landing::Selected);
        } else {
            QCOMPARE(seen.first(), Landing::Joining);
            // Each of the four had a turn of its own (an undo took the step before).
            QCOMPARE(seen.mid(seen.size() - 4),
                     (QList<Landing>{Landing::Joined, Landing::Shown, Landing::Committed, Landing::Selected}));
        }
        QCOMPARE(doc->scene->selectionList, QList<QGraphicsItem *>{group.data()});
        QCOMPARE(group->treeItem->childCount(), Count);
        QCOMPARE(doc->scene->undoStack->text(doc->scene->undoStack->index() - 1), QStringLiteral("Add Group"));
        QCOMPARE(doc->rowObjects().last(), group.data());
        QCOMPARE(doc->scene->undoStack->index(), doc->scene->undoStack->count());
        QCOMPARE(before && before->scene(), action != QLatin1String("undo"));
        // The document was marked changed once.
        QCOMPARE(cleanChanged.size(), 1);
        QVERIFY(group->flags() & QGraphicsItem::ItemIsSelectable);
        // Stacked as its row stands, its drawings above it in order.
        const qreal z = doc->rowObjects().indexOf(group.data());
        QCOMPARE(group->zValue(), z);
        QCOMPARE(group->allChildren.last()->zValue(), z + double(Count) / (Count + 1));
        QCOMPARE(group->boundingRect(), QRectF(0, 0, 299, (Count - 1) / 100 * 3 + 2));
        compareCosts(group->drawingCosts(), group);
    }

    // What drawing an imported group costs is made from the costs its pieces brought,
    // once its area holds them all; a drawing hidden since counts as hidden, one gone
    // or one adopted has the map made from the drawings.
    void costsFromThePiecesAreThoseOfTheDrawings_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("none") << "";
        QTest::newRow("a drawing hidden") << "hide";
        QTest::newRow("a drawing gone") << "delete";
        QTest::newRow("a drawing adopted") << "adopt";
    }
    void costsFromThePiecesAreThoseOfTheDrawings()
    {
        QFETCH(QString, change);
        MV_GroupItem group({}, QStringLiteral("DXF"), QTransform(), nullptr, MV_GroupItem::AttachLater);
        for (int p = 0; p < 3; ++p) {
            QList<QPainterPath> paths;
            for (int i = 0; i < 50; ++i)
                paths << modeltest::rectPath(i * 4 - 30, p * 40 + i % 7, 2 + i % 3, 1 + p);
            group.adoptImportedPiece(makeImportedPiece(paths, QStringLiteral("DXF"), p * 50, 150));
        }
        group.takeJoinedBounds();
        if (change == QLatin1String("hide"))
            group.drawingChildren.at(70)->setVisible(false);
        else if (change == QLatin1String("delete"))
            delete group.allChildren.at(3);
        else if (change == QLatin1String("adopt"))
            group.adoptItems({modeltest::rectItem(500, 500, 10, 10)}, MV_GroupItem::AttachLater);
        compareCosts(group.drawingCosts(), &group);
    }

    // Closing the document meanwhile discards the import and tells so.
    void closingTheDocumentMeanwhile()
    {
        auto doc = std::make_unique<modeltest::Document>();
        MV_GroupItem *group = importedGroup(3000);
        QPointer<MV_PlotObject> child = group->allChildren.last();
        QPointer<SceneImport> import = SceneImport::start(doc->scene.get(), {group}, 0);
        QSignalSpy finished(import.data(), &SceneImport::finished);
        QCoreApplication::processEvents();
        QVERIFY(group->hasUnattachedChildren());
        doc.reset();
        QCOMPARE(finished.size(), 1);
        QVERIFY(import.isNull());
        QVERIFY(child.isNull());
        QCoreApplication::processEvents();
    }
};

VT_REGISTER_TEST(TestSceneImport);
#include "tst_sceneimport.moc"
