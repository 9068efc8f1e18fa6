#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_selectionbox.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/undocommands.h"

#include <QPointer>
#include <QTest>
#include <QUndoStack>
#include <algorithm>

using modeltest::Document;
using modeltest::press;
using modeltest::rectItem;
using modeltest::rectPath;

namespace {

QList<qreal> zValues(const QList<MV_PlotObject *> &objects)
{
    QList<qreal> z;
    for (MV_PlotObject *object : objects)
        z << object->zValue();
    return z;
}

QString lastText(const Document &doc)
{
    return doc.scene->undoStack->text(doc.scene->undoStack->index() - 1);
}

} // namespace

class TestUndoCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void historyTexts()
    {
        Document doc;
        MV_QGraphicsScene *scene = doc.scene.get();
        auto *image = new MV_ImageItem(QImage(5, 5, QImage::Format_RGB32), "i", QTransform());
        auto *text = new MV_TextItem("t", "t", QTransform());
        auto *group = new MV_GroupItem({rectItem(0, 0, 1, 1)}, "g", QTransform());
        MV_DrawingItem *drawing = rectItem(0, 0, 5, 5);
        scene->addPlotObject(image);
        QCOMPARE(lastText(doc), QStringLiteral("Add Image"));
        scene->addPlotObject(text);
        QCOMPARE(lastText(doc), QStringLiteral("Add Text"));
        scene->addPlotObject(group);
        QCOMPARE(lastText(doc), QStringLiteral("Add Group"));
        scene->addPlotObject(drawing);
        QCOMPARE(lastText(doc), QStringLiteral("Add Drawing"));
        scene->addItems({rectItem(0, 0, 1, 1)}, false);
        QCOMPARE(lastText(doc), QStringLiteral("Add Multiple"));
        scene->hideItems({drawing});
        QCOMPARE(lastText(doc), QString());
        scene->hideItem(drawing);
        QCOMPARE(lastText(doc), QStringLiteral("Hide Object"));
        scene->deleteItem(text);
        QCOMPARE(lastText(doc), QStringLiteral("Delete Text"));
        scene->deleteItems({image});
        QCOMPARE(lastText(doc), QString());
        QCOMPARE(scene->undoStack->count(), 9);
    }

    void transformKinds_data()
    {
        QTest::addColumn<QTransform>("from");
        QTest::addColumn<QTransform>("to");
        QTest::addColumn<QString>("text");
        const QTransform moved = QTransform::fromTranslate(3, 4);
        QTest::newRow("move") << QTransform() << moved << "Transform Move";
        QTest::newRow("scale") << QTransform() << QTransform::fromScale(2, 3) << "Transform Scale";
        QTest::newRow("flip") << QTransform() << QTransform::fromScale(-1, 1) << "Transform Scale";
        QTest::newRow("rotate with a move") << QTransform() << QTransform().translate(5, 5).rotate(30) << "Transform Rotate";
        QTest::newRow("shear") << QTransform() << QTransform().shear(0.5, 0) << "Transform Shear";
        QTest::newRow("no change") << moved << moved << "Transform ";
        QTest::newRow("move from a turned box")
            << QTransform().rotate(45) << QTransform().rotate(45) * QTransform::fromTranslate(10, 0) << "Transform Move";
    }

    void transformKinds()
    {
        QFETCH(QTransform, from);
        QFETCH(QTransform, to);
        Document doc;
        TransformCommand command(doc.scene.get(), {}, from, to);
        QTEST(command.text(), "text");
    }

    // Undoing a delete puts each object back where it stood: its row among the others in the
    // layers tree, and its place in the stacking order on the canvas (all the squares overlap at
    // (5, 5), so the canvas tells their stacking there). Many rows go and come back in one pass.
    void undoingADeletionRestoresThePlace_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("deleted");
        QTest::newRow("the middle one of three") << 3 << QList<int>{1};
        QTest::newRow("first and last of five") << 5 << QList<int>{4, 0};
        QTest::newRow("two in the middle, selected upwards") << 6 << QList<int>{3, 2};
        QList<int> everyThird;
        for (int i = 1; i < 90; i += 3)
            everyThird << i;
        QTest::newRow("every third of ninety") << 90 << everyThird;
        QList<int> all;
        for (int i = 39; i >= 0; --i)
            all << i;
        QTest::newRow("all forty") << 40 << all;
    }
    void undoingADeletionRestoresThePlace()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, deleted);
        Document doc;
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < count; ++i)
            objects << rectItem(i * 0.01, 0, 10, 10, QStringLiteral("R%1").arg(i));
        doc.scene->addItems(objects, false);
        auto stackingAtTheCommonPoint = [&doc] {
            QList<MV_PlotObject *> bottomUp;
            for (QGraphicsItem *item : doc.scene->items(QPointF(5, 5), Qt::IntersectsItemShape, Qt::AscendingOrder))
                if (auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
                    bottomUp << object;
            return bottomUp;
        };
        QCOMPARE(stackingAtTheCommonPoint(), objects);
        QList<MV_PlotObject *> gone, kept = objects;
        for (int i : deleted) {
            gone << objects.at(i);
            kept.removeOne(objects.at(i));
        }
        doc.scene->clearSelectedItems();
        doc.scene->selectItems(gone);
        doc.scene->deleteSelectedItems();
        QCOMPARE(doc.rowObjects(), kept);
        QCOMPARE(stackingAtTheCommonPoint(), kept);
        for (int round = 0; round < 2; ++round) {
            doc.scene->undoStack->undo();
            QCOMPARE(doc.rowObjects(), objects);
            QCOMPARE(stackingAtTheCommonPoint(), objects);
            doc.scene->undoStack->redo();
            QCOMPARE(doc.rowObjects(), kept);
        }
    }

    // Rows moved in the layers tree after the delete (which is not undone) keep their new order:
    // the object comes back at its row, and the stacking follows the rows as they are.
    void undoingADeletionAfterRowsMoved()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(1, 0, 10, 10), *c = rectItem(2, 0, 10, 10);
        doc.scene->addItems({a, b, c}, false);
        doc.scene->deleteItems({b});
        // c dragged above a, as the tree's drop does it.
        doc.tree->takeTopLevelItem(1);
        doc.tree->insertTopLevelItem(0, c->treeItem);
        c->setItemZValue(0, 1);
        a->setItemZValue(1, 1);
        doc.scene->undoStack->undo();
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{c, b, a}));
        QVERIFY2(c->zValue() < b->zValue() && b->zValue() < a->zValue(),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(c->zValue()).arg(b->zValue()).arg(a->zValue())));
    }

    void undoAndRedoOfAddMultiple()
    {
        Document doc;
        MV_DrawingItem *first = rectItem(10, 0, 1, 1);
        doc.scene->addPlotObject(first);
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1), *c = rectItem(4, 0, 1, 1);
        doc.scene->addItems({a, b, c}, false);
        QCOMPARE(doc.scene->selectionList.size(), 3);
        doc.scene->undoStack->undo();
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{first}));
        QVERIFY(!a->scene() && !b->scene() && !c->scene());
        QVERIFY(doc.scene->selectionList.isEmpty());
        QVERIFY(!doc.scene->selectionProperties.mergedProperties);
        doc.scene->undoStack->redo();
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{first, a, b, c}));
        QCOMPARE(zValues({first, a, b, c}), (QList<qreal>{0, 1, 2, 3}));
        QVERIFY(!a->isSelected());
    }

    void deletedGroupChildComesBackTopLevel()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        auto *group = new MV_GroupItem({a, b}, "g", QTransform());
        doc.scene->addPlotObject(group);
        doc.scene->deleteItems({a});
        QCOMPARE(group->treeItem->childCount(), 1);
        QVERIFY(!a->scene());
        doc.scene->undoStack->undo();
        QCOMPARE(a->parentItem(), nullptr);
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{group, a}));
        QCOMPARE(a->zValue(), 1.0);
    }

    void hideAndShow()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        doc.scene->addItems({a, b}, false);
        doc.scene->hideItems({a, b});
        QVERIFY(!a->isVisible() && !b->isVisible());
        QVERIFY(doc.scene->selectionList.isEmpty());
        doc.scene->undoStack->undo();
        QVERIFY(a->isVisible() && b->isVisible());
        doc.scene->undoStack->redo();
        QVERIFY(!a->isVisible() && !b->isVisible());
    }

    void transformFromTheBox()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(20, 0, 10, 10);
        doc.scene->addItems({a, b}, false);
        MV_SelectionBox *box = doc.scene->selectionBox;
        box->setBoxTransform(QTransform::fromTranslate(5, 5), false);
        emit box->selectionBoxTransformed(false);
        QCOMPARE(lastText(doc), QStringLiteral("Transform Move"));
        QCOMPARE(a->sceneBoundingRect(), QRectF(5, 5, 10, 10));
        QVERIFY(a->isSelected());

        doc.scene->undoStack->undo();
        QCOMPARE(a->sceneBoundingRect(), QRectF(0, 0, 10, 10));
        QCOMPARE(b->sceneBoundingRect(), QRectF(20, 0, 10, 10));
        QVERIFY(doc.scene->selectedItems().isEmpty());
        doc.scene->undoStack->redo();
        QCOMPARE(b->sceneBoundingRect(), QRectF(25, 5, 10, 10));
        QVERIFY(doc.scene->selectedItems().isEmpty());
    }

    void eachObjectKeepsItsOwnPlaceThroughABoxEdit()
    {
        // Objects turned and placed each its own way, framed together, in whatever order the
        // selection lists them: the box's edit, its undo and its redo give each object its own
        // place times the box's transform.
        Document doc;
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < 60; ++i)
            objects << new MV_DrawingItem(rectPath(0, 0, 4 + i % 7, 3), QStringLiteral("Rect"),
                                          QTransform().translate((13 * i) % 97, 7 * i).rotate(6 * i));
        doc.scene->addItems(objects, false);
        QCOMPARE(doc.scene->selectionList.size(), objects.size());
        QHash<MV_PlotObject *, QTransform> at;
        for (MV_PlotObject *object : qAsConst(objects))
            at.insert(object, object->sceneTransform());
        MV_SelectionBox *box = doc.scene->selectionBox;
        box->startTransform = box->sceneTransform();
        const QTransform edit = QTransform().translate(50, 20).rotate(30).scale(1.5, 1);
        auto eachAt = [&](const QTransform &box) {
            for (MV_PlotObject *object : qAsConst(objects))
                if (!qFuzzyCompare(object->sceneTransform(), at.value(object) * box))
                    return false;
            return true;
        };
        box->setBoxTransform(box->startTransform * edit, false);
        QVERIFY(eachAt(edit));
        emit box->selectionBoxTransformed(false);
        QVERIFY(eachAt(edit));
        doc.scene->undoStack->undo();
        QVERIFY(eachAt(QTransform()));
        doc.scene->undoStack->redo();
        QVERIFY(eachAt(edit));
    }

    void eachFinishedEditIsItsOwnStep()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(a);
        press(a);
        MV_SelectionBox *box = doc.scene->selectionBox;
        for (int step = 1; step <= 2; ++step) {
            box->startTransform = box->sceneTransform();
            box->setBoxTransform(box->startTransform * QTransform::fromTranslate(1, 0), false);
            emit box->selectionBoxTransformed(true);
        }
        box->startTransform = box->sceneTransform();
        emit box->selectionBoxTransformed(false);
        QCOMPARE(doc.scene->undoStack->count(), 4);
        QCOMPARE(lastText(doc), QStringLiteral("Transform "));
        QCOMPARE(a->sceneBoundingRect().x(), 2.0);
        doc.scene->undoStack->undo();
        doc.scene->undoStack->undo();
        QCOMPARE(a->sceneBoundingRect().x(), 1.0);
    }

    void alignmentUndoAndRedo()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(30, 10, 10, 10);
        doc.scene->addItems({a, b}, false);
        doc.scene->alignSelectedItems(Qt::AlignCenter);
        QCOMPARE(a->sceneBoundingRect().center(), QPointF(20, 10));
        QCOMPARE(b->sceneBoundingRect().center(), QPointF(20, 10));
        doc.scene->undoStack->undo();
        QVERIFY(doc.scene->selectedItems().isEmpty());
        QCOMPARE(a->sceneBoundingRect(), QRectF(0, 0, 10, 10));
        QCOMPARE(b->sceneBoundingRect(), QRectF(30, 10, 10, 10));
        doc.scene->undoStack->redo();
        QCOMPARE(a->sceneBoundingRect().center(), QPointF(20, 10));
        QVERIFY(doc.scene->selectedItems().isEmpty());
    }

    // A drag that was not followed by a reselection: undoing the alignment
    // returns to where the objects were just before it, and the drag stays done.
    void alignmentUndoKeepsAnEarlierDrag()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(30, 0, 10, 10);
        doc.scene->addItems({a, b}, false);
        MV_SelectionBox *box = doc.scene->selectionBox;
        box->startTransform = box->sceneTransform();
        box->setBoxTransform(QTransform::fromTranslate(0, 50), false);
        emit box->selectionBoxTransformed(false);
        doc.scene->alignSelectedItems(Qt::AlignLeft);
        QCOMPARE(b->sceneBoundingRect(), QRectF(0, 50, 10, 10));
        doc.scene->undoStack->undo();
        QCOMPARE(a->sceneBoundingRect(), QRectF(0, 50, 10, 10));
        QCOMPARE(b->sceneBoundingRect(), QRectF(30, 50, 10, 10));
    }

    void alignmentShifts_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QPointF>("shift");
        // r = (10, 20, 4, 6) towards R = (0, 0, 100, 50)
        QTest::newRow("left") << 1 << QPointF(-10, 0);
        QTest::newRow("right") << 2 << QPointF(86, 0);
        QTest::newRow("horizontal centre") << 4 << QPointF(38, 0);
        QTest::newRow("top") << 32 << QPointF(0, -20);
        QTest::newRow("bottom") << 64 << QPointF(0, 24);
        QTest::newRow("vertical centre") << 128 << QPointF(0, 2);
        QTest::newRow("centre") << 132 << QPointF(38, 2);
        QTest::newRow("other") << 3 << QPointF(0, 0);
    }

    void alignmentShifts()
    {
        QFETCH(int, alignment);
        QTEST(AlignCommand::alignmentShift(QRectF(10, 20, 4, 6), QRectF(0, 0, 100, 50), alignment), "shift");
    }

    void destroyedObjectsAreSkipped()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        doc.scene->addItems({a, b}, false);
        doc.scene->hideItems({a, b});
        delete a;
        doc.scene->undoStack->undo();
        QVERIFY(b->isVisible());
        doc.scene->undoStack->undo();
        QVERIFY(!b->scene());
        doc.scene->undoStack->redo();
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{b}));
    }

    void discardedCommandsFreeObjectsOutOfTheScene()
    {
        Document doc;
        QPointer<MV_PlotObject> undone = rectItem(0, 0, 1, 1);
        QPointer<MV_PlotObject> kept = rectItem(2, 0, 1, 1);
        doc.scene->addPlotObject(kept);
        doc.scene->addPlotObject(undone);
        doc.scene->undoStack->undo();
        QVERIFY(undone);
        doc.scene->hideItems({kept});
        QVERIFY(!undone);
        QVERIFY(kept);

        QPointer<MV_PlotObject> deleted = kept;
        doc.scene->deleteItems({kept});
        doc.scene.reset();
        QVERIFY(!deleted);
        QCOMPARE(doc.tree->topLevelItemCount(), 0);
    }

    // Thousands of objects of a discarded step are freed a part per turn, not in the turn of
    // the step that discards them, also when they are the members of one group (of a result
    // of a boolean, an import) with a group among them; those left when the document goes
    // are freed with it.
    void manyDiscardedObjectsAreFreedInParts_data()
    {
        QTest::addColumn<bool>("sceneGoesFirst");
        QTest::addColumn<bool>("inAGroup");
        QTest::newRow("in later turns") << false << false;
        QTest::newRow("with the scene") << true << false;
        QTest::newRow("a group's, in later turns") << false << true;
        QTest::newRow("a group's, with the scene") << true << true;
    }
    void manyDiscardedObjectsAreFreedInParts()
    {
        QFETCH(bool, sceneGoesFirst);
        QFETCH(bool, inAGroup);
        Document doc;
        MV_DrawingItem *kept = rectItem(0, 0, 1, 1);
        doc.scene->addPlotObject(kept);
        QList<MV_PlotObject *> many;
        QList<QPointer<MV_PlotObject>> guarded;
        for (int i = 0; i < 3000; ++i) {
            many << rectItem(i % 100, i / 100, 1, 1);
            guarded << many.last();
        }
        if (inAGroup) {
            auto *inner = new MV_GroupItem({rectItem(200, 0, 1, 1), rectItem(202, 0, 1, 1)}, "inner", QTransform());
            guarded << inner << inner->allChildren.first() << inner->allChildren.last();
            many.insert(1500, inner);
            many = {new MV_GroupItem(many, "g", QTransform())};
            guarded << many.first();
        }
        doc.scene->addItems(many, false);
        doc.scene->undoStack->undo();
        doc.scene->hideItems({kept});
        auto freed = [&guarded] {
            return std::all_of(guarded.cbegin(), guarded.cend(), [](const QPointer<MV_PlotObject> &p) { return !p; });
        };
        QVERIFY(!freed());
        if (sceneGoesFirst)
            doc.scene.reset();
        else
            QTRY_VERIFY(freed());
        QVERIFY(freed());
    }

    void sceneWithoutALayersTreeStillStacks()
    {
        MV_QGraphicsScene scene(QRectF(0, 0, 100, 100));
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        scene.addItems({a, b}, false);
        QCOMPARE(zValues({a, b}), (QList<qreal>{0, 1}));
        scene.deleteItems({a});
        scene.undoStack->undo();
        QCOMPARE(zValues({a, b}), (QList<qreal>{0, 1}));
    }

    // An object deleted again after its delete was undone: the first delete, dropped from the
    // history by the second, leaves the object to the second, whose undo brings it back. (The
    // first freed it, out of the scene by then, and the object was lost.)
    void deletingAgainAfterAnUndo()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        doc.scene->addItems({a, b}, false);
        QPointer<MV_PlotObject> guarded = a;
        doc.scene->deleteItems({a});
        doc.scene->undoStack->undo();
        doc.scene->deleteItems({a});
        QVERIFY(guarded);
        doc.scene->undoStack->undo();
        QVERIFY(guarded);
        QCOMPARE(a->scene(), doc.scene.get());
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{a, b}));
    }
};

VT_REGISTER_TEST(TestUndoCommands);
#include "tst_undocommands.moc"
